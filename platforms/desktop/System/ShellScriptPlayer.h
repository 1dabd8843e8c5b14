#pragma once

#include "ShellScript.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>

namespace Tovik {

// Plays a parsed script against the running application, one display
// refresh at a time: every command due now runs, up to one that waits (a
// wait, a swipe still moving, a screen not yet on top). What the commands
// reach is given as callbacks, so the player knows nothing of the window.
class ShellScriptPlayer {
public:
    struct Target {
        std::function<void(const SDL_Event&)> event;        // touches and window events
        std::function<void(ShellScript::Kind)> lifecycle;   // resign .. activate, memory-warning, quit, close
        std::function<void(const std::string&)> openURL;
        std::function<void(int)> network;
        std::function<void(float, float, float)> tilt;
        std::function<void(int)> orient;
        std::function<void(const std::string&)> dump;       // the next frame drawn
        std::function<void()> widgets;                      // listed with the next frame drawn
        std::function<int()> topScreen;                     // -1 with no screen
        std::function<void(bool)> guidedAccess;             // on or off
        std::function<void(const std::string&)> notify;     // a remote notification's command
        std::function<void(int)> alertAnswer;               // the next alert's button
        // A developer's push: screen id and its properties, committed at once.
        std::function<void(int, const std::vector<std::pair<std::string, std::string>>&)> push;
    };
    enum Status { Running, Finished, Failed };

    static constexpr int kRefreshesPerSecond = 60;

    ShellScriptPlayer(const ShellScript& script, Target target) : mScript(script), mTarget(std::move(target)) {}

    // One refresh of the script.
    Status refresh();
    // "script:LINE: ..." once the script failed.
    const std::string& failure() const { return mFailure; }

    static int refreshesFor(float seconds);

private:
    // True when the command is done and the next may run in this refresh.
    bool run_internal(const ShellScript::Command& command);
    void finger_internal(Uint32 type, float x, float y, SDL_FingerID finger = 1);

    ShellScript mScript;
    Target mTarget;
    size_t mNext = 0;
    int mElapsed = 0;  // refreshes spent on the current command
    std::string mFailure;
    Status mStatus = Running;
};

}  // namespace Tovik
