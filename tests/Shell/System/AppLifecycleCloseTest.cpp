// The window's close may be held by the game's close guard; a quit event
// (a signal's, the game's own quit question's) never is.

#include "System/AppLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::AppLifecycle;

namespace {

// One row: the event sent, the guard installed and what must follow. guardAsked is the exact
// number of guard calls, so a quit that consulted the guard and then ignored its answer would
// still fail.
struct CloseCase {
    const char* name;
    SDL_Event event;
    enum Guard { NoGuard, Holds, LetsGo } guard;
    bool terminates;
    int guardAsked;
};

// A window's close is a subtype of SDL_WINDOWEVENT, while a quit has an event type of its own;
// this tells the two apart.
SDL_Event windowCloseEvent() {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    return close;
}

SDL_Event quitEvent() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    return quit;
}

TEST(AppLifecycleCloseTest, OnlyTheWindowsCloseAsksTheGuardAndAHeldCloseEndsNothing) {
    const std::vector<CloseCase> cases = {
        {.name = "close, no guard", .event = windowCloseEvent(), .guard = CloseCase::NoGuard, .terminates = true,
         .guardAsked = 0},
        {.name = "close, the guard lets go", .event = windowCloseEvent(), .guard = CloseCase::LetsGo,
         .terminates = true, .guardAsked = 1},
        {.name = "close, the guard holds", .event = windowCloseEvent(), .guard = CloseCase::Holds,
         .terminates = false, .guardAsked = 1},
        {.name = "quit, the guard would hold", .event = quitEvent(), .guard = CloseCase::Holds, .terminates = true,
         .guardAsked = 0},
    };
    for (const CloseCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<AppLifecycle::Call> calls;
        AppLifecycle lifecycle([&calls](AppLifecycle::Call call) { calls.push_back(call); });
        // Activated first, so that a held close has an active state to preserve. This is also why
        // DidBecomeActive leads the expected calls in each row.
        lifecycle.activate();
        int asked = 0;
        if (row.guard != CloseCase::NoGuard) {
            // The guard returns true to hold the close and false to let it go.
            const bool holds = row.guard == CloseCase::Holds;
            lifecycle.setCloseGuard([&asked, holds]() {
                ++asked;
                return holds;
            });
        }
        // Even a held close counts as handled.
        EXPECT_TRUE(lifecycle.handleEvent(row.event));
        EXPECT_EQ(lifecycle.terminated(), row.terminates);
        EXPECT_EQ(asked, row.guardAsked);
        // A held close adds no call, so its list is DidBecomeActive alone; the other rows go
        // straight on to WillTerminate.
        std::vector<AppLifecycle::Call> expected = {AppLifecycle::DidBecomeActive};
        if (row.terminates) expected.push_back(AppLifecycle::WillTerminate);
        EXPECT_EQ(calls, expected);
        // A held close leaves the application as it was.
        EXPECT_EQ(lifecycle.state(), AppLifecycle::Active);
    }
}

}  // namespace
