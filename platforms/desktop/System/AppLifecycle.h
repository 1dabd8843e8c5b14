#pragma once

#include <SDL2/SDL.h>

#include <functional>

namespace Tovik {

// The application's state as the phone's system keeps it, driven here by the
// window's events: focus lost resigns, minimising goes to the background,
// restoring comes back, focus regained activates. Each step is announced once,
// in the order the system would, and repeats of an event change nothing.
//
// Two ways to end: a quit event terminates at once, whoever sent it (a
// signal, which SDL turns into one, or the game's own "quit?" question); the
// window's close button is the player asking to leave, and a close guard may
// hold it while the game asks about what leaving would drop (the level
// editor's edits not saved). The phone has no close button; its system ends
// an application only through the terminate notice. SDL is kept from adding
// a quit to the close (App::start), so a held close leaves no quit behind.
class AppLifecycle {
public:
    enum State { Active = 0, Inactive = 1, Background = 2 };
    enum Call { WillResignActive, DidEnterBackground, WillEnterForeground, DidBecomeActive, WillTerminate };

    explicit AppLifecycle(std::function<void(Call)> deliver) : mDeliver(std::move(deliver)) {}

    // Launching leaves the application inactive until its first activation.
    State state() const { return mState; }
    bool terminated() const { return mTerminated; }

    void resign();
    void enterBackground();
    void enterForeground();
    void activate();
    void terminate();

    // True when the event was one of the window's lifecycle events.
    bool handleEvent(const SDL_Event& event);

    // Asked at each close of the window: true holds the close, and whoever
    // held it ends the program later through requestQuit, or not at all.
    // Without a guard, or when it returns false, the close terminates.
    void setCloseGuard(std::function<bool()> holdsClose) { mHoldsClose = std::move(holdsClose); }

    // Ends the application the way closing its window does: a quit event on
    // the window's queue, which the loop hands to handleEvent (the terminate
    // notice, progress written) before it stops with exit code 0. The game's
    // own "quit?" question comes here, so no second way out can skip what
    // the window's close does. False, logged, when the queue refuses it.
    static bool requestQuit();

    // What the window's close button sends, on the queue it comes by: the
    // window's close event, and the quit event SDL adds after it when it is
    // left to end the program at its last window's close. For play scripts,
    // whose closes must meet what a player's do. False, logged, when the
    // queue refuses either.
    static bool requestClose(SDL_Window* window);

private:
    void deliver_internal(Call call);

    std::function<void(Call)> mDeliver;
    std::function<bool()> mHoldsClose;
    State mState = Inactive;
    bool mTerminated = false;
};

}  // namespace Tovik
