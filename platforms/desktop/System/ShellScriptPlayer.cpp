/*
 * Plays the script by turning its commands into calls on the target's callbacks, paced by display
 * refreshes. Each refresh() runs commands from mNext on until run_internal answers false; that
 * command then stays current and mElapsed grows by one, while a finished command sets it back to 0
 * for the next. Fingers and keys become SDL events for the event callback, the rest go to
 * callbacks of their own, and a callback that isn't set is skipped. Once Finished or Failed, the
 * player runs nothing more.
 */
#include "ShellScriptPlayer.h"

#include <cmath>

namespace Tovik {

namespace {

const SDL_TouchID kScriptTouchDevice = 1;
const SDL_FingerID kSecondFinger = 2;

}  // namespace

// Rounds to the nearest refresh instead of cutting: 0.7 as a float is slightly less than 0.7, so
// times 60 it falls just short of 42 and a cut would give 41. Times under half a refresh become 0.
int ShellScriptPlayer::refreshesFor(float seconds) {
    return int(std::lround(double(seconds) * kRefreshesPerSecond));
}

// The event starts zeroed and its dx and dy stay 0 even for a move, so a receiver has to work from
// the positions.
void ShellScriptPlayer::finger_internal(Uint32 type, float x, float y, SDL_FingerID finger) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = kScriptTouchDevice;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    event.tfinger.pressure = 1.0f;
    if (mTarget.event) mTarget.event(event);
}

// Called again each refresh with mElapsed one higher until it answers true. The numbers are
// indexed without looking at their count, so each command must arrive with as many as its case
// reads.
bool ShellScriptPlayer::run_internal(const ShellScript::Command& command) {
    const std::vector<float>& n = command.numbers;
    switch (command.kind) {
        case ShellScript::Wait:
            // "wait 0.5" needs 30: it answers false with mElapsed 0 to 29, and the next command
            // runs 30 refreshes after the wait began. "wait 0" passes at once.
            return mElapsed >= refreshesFor(n[0]);
        case ShellScript::Down:
            finger_internal(SDL_FINGERDOWN, n[0], n[1]);
            return true;
        case ShellScript::Move:
            finger_internal(SDL_FINGERMOTION, n[0], n[1]);
            return true;
        case ShellScript::Up:
            finger_internal(SDL_FINGERUP, n[0], n[1]);
            return true;
        case ShellScript::Down2:
            finger_internal(SDL_FINGERDOWN, n[0], n[1], kSecondFinger);
            return true;
        case ShellScript::Move2:
            finger_internal(SDL_FINGERMOTION, n[0], n[1], kSecondFinger);
            return true;
        case ShellScript::Up2:
            finger_internal(SDL_FINGERUP, n[0], n[1], kSecondFinger);
            return true;
        case ShellScript::Swipe: {
            // Down now, one move a refresh along the line, up at the end.
            const int steps = std::max(1, refreshesFor(n[4]));
            if (mElapsed == 0) {
                finger_internal(SDL_FINGERDOWN, n[0], n[1]);
                return false;
            }
            // "swipe 0.2 0.5 0.8 0.5 0.1" has 6 steps, so at mElapsed 3 t is 0.5 and x is 0.5.
            // Having at least one step keeps the division valid; a swipe of 0 seconds still spans
            // two refreshes.
            const float t = float(std::min(mElapsed, steps)) / float(steps);
            const float x = n[0] + (n[2] - n[0]) * t;
            const float y = n[1] + (n[3] - n[1]) * t;
            if (mElapsed < steps) {
                finger_internal(SDL_FINGERMOTION, x, y);
                return false;
            }
            finger_internal(SDL_FINGERMOTION, x, y);
            finger_internal(SDL_FINGERUP, x, y);
            return true;
        }
        case ShellScript::UntilTop: {
            const int top = mTarget.topScreen ? mTarget.topScreen() : -1;
            // Tested before the time limit, so a screen that arrives on the last refresh still
            // counts.
            if (top == int(n[0])) return true;
            if (mElapsed >= refreshesFor(n[1])) {
                mFailure = "script:" + std::to_string(command.line) + ": screen " + std::to_string(int(n[0])) +
                           " not on top after " + std::to_string(n[1]) + " s; on top: " +
                           (top < 0 ? std::string("none") : std::to_string(top));
                // Ends the loop in refresh(), with mNext still at this command.
                mStatus = Failed;
            }
            return false;
        }
        case ShellScript::OpenURL:
            if (mTarget.openURL) mTarget.openURL(command.text);
            return true;
        case ShellScript::Network:
            if (mTarget.network) mTarget.network(int(n[0]));
            return true;
        case ShellScript::Tilt:
            if (mTarget.tilt) mTarget.tilt(n[0], n[1], n[2]);
            return true;
        case ShellScript::Orient:
            if (mTarget.orient) mTarget.orient(int(n[0]));
            return true;
        case ShellScript::Dump:
            if (mTarget.dump) mTarget.dump(command.text);
            return true;
        case ShellScript::Widgets:
            if (mTarget.widgets) mTarget.widgets();
            return true;
        case ShellScript::Notify:
            if (mTarget.notify) mTarget.notify(command.text);
            return true;
        case ShellScript::Push:
            if (mTarget.push) mTarget.push(int(n[0]), command.properties);
            return true;
        case ShellScript::AlertAnswer:
            if (mTarget.alertAnswer) mTarget.alertAnswer(int(n[0]));
            return true;
        case ShellScript::Key: {
            // Pressed and let go, as a keyboard would.
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            // Only the key symbol is filled in, not the scancode. The release reuses the event, so
            // it carries the same key, within the same refresh.
            event.key.keysym.sym = SDL_GetKeyFromName(command.text.c_str());
            if (mTarget.event) mTarget.event(event);
            event.type = SDL_KEYUP;
            event.key.state = SDL_RELEASED;
            if (mTarget.event) mTarget.event(event);
            return true;
        }
        case ShellScript::GuidedAccessSwitch:
            if (mTarget.guidedAccess) mTarget.guidedAccess(command.text == "on");
            return true;
        case ShellScript::Quit:
            if (mTarget.lifecycle) mTarget.lifecycle(command.kind);
            // The loop in refresh() tests the status before each command, so anything after "quit"
            // is not run.
            mStatus = Finished;
            return true;
        case ShellScript::Resign:
        case ShellScript::Background:
        case ShellScript::Foreground:
        case ShellScript::Activate:
        case ShellScript::MemoryWarning:
        case ShellScript::Close:
            if (mTarget.lifecycle) mTarget.lifecycle(command.kind);
            return true;
    }
    return true;
}

ShellScriptPlayer::Status ShellScriptPlayer::refresh() {
    while (mStatus == Running && mNext < mScript.commands().size()) {
        if (!run_internal(mScript.commands()[mNext])) {
            ++mElapsed;
            return mStatus;
        }
        ++mNext;
        mElapsed = 0;
    }
    // Still Running here means the commands ran out; an empty script therefore finishes on its
    // first refresh.
    if (mStatus == Running) mStatus = Finished;
    return mStatus;
}

}  // namespace Tovik
