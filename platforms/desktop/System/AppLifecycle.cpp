/*
 * Turns SDL's window and quit events into an ordered run of lifecycle notices. handleEvent picks a
 * transition; each transition checks mState and mTerminated, records the new state, then delivers
 * its notice. The two request functions change no state themselves: they queue events, which act
 * once the loop hands them to handleEvent.
 */
#include "AppLifecycle.h"

#include "Utilities/Logger.h"

namespace Tovik {

void AppLifecycle::deliver_internal(Call call) {
    if (mDeliver) mDeliver(call);
}

void AppLifecycle::resign() {
    if (mTerminated || mState != Active) return;
    mState = Inactive;
    deliver_internal(WillResignActive);
}

void AppLifecycle::enterBackground() {
    if (mTerminated || mState == Background) return;
    // From Active this delivers WillResignActive first, so the background notice never comes
    // straight from the active state; from Inactive it does nothing.
    resign();
    mState = Background;
    deliver_internal(DidEnterBackground);
}

void AppLifecycle::enterForeground() {
    if (mTerminated || mState != Background) return;
    mState = Inactive;
    deliver_internal(WillEnterForeground);
}

void AppLifecycle::activate() {
    if (mTerminated || mState == Active) return;
    // From Background this announces WillEnterForeground before DidBecomeActive, even when focus
    // arrives without a restore event.
    enterForeground();
    mState = Active;
    deliver_internal(DidBecomeActive);
}

void AppLifecycle::terminate() {
    if (mTerminated) return;
    // Set before the notice, so a terminate called from inside the callback returns at once.
    mTerminated = true;
    deliver_internal(WillTerminate);
}

bool AppLifecycle::requestQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    quit.quit.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&quit) == 1) return true;
    Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "the quit could not be queued: %s\n", SDL_GetError());
    return false;
}

bool AppLifecycle::requestClose(SDL_Window* window) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.timestamp = SDL_GetTicks();
    close.window.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    if (SDL_PushEvent(&close) != 1) {
        Quendal::Logger::printf("Shell", Quendal::Logger::SEV_ERROR, "the close could not be queued: %s\n",
                                SDL_GetError());
        return false;
    }
    // An unset hint counts as true, so the quit is queued behind the close and handled after it.
    return !SDL_GetHintBoolean(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, SDL_TRUE) || requestQuit();
}

bool AppLifecycle::handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        terminate();
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            resign();
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            enterForeground();
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            activate();
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            // After termination the guard is no longer asked.
            if (!mTerminated && !(mHoldsClose && mHoldsClose())) terminate();
            return true;
        default:
            return false;
    }
}

}  // namespace Tovik
