/*
 * Feeds fingers, the mouse and the wheel through one path: handleEvent converts a place to points
 * and calls down_internal, moved_internal or up_internal with a key, and these keep mLive in step
 * with what the view is told. The mouse, its mirror and the wheel have reserved keys, so to the
 * view they are just further fingers. Wheel notches only fill mPinchSteps; nothing of them reaches
 * the view until refresh is called.
 */
#include "TouchInput.h"

#include "Classes/EAGLView.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <vector>

using Quendal::Vector2;

namespace Tovik {

namespace {

// No SDL touch device has this id: SDL_MOUSE_TOUCHID is -1 and real ones are
// what the kernel gives, never the smallest 64-bit number.
const TouchInput::Key kMouseKey{INT64_MIN, 0};
// The mouse's second finger (Ctrl) and the wheel's two fingers.
const TouchInput::Key kMirrorKey{INT64_MIN, 1};
const TouchInput::Key kWheelKeys[2] = {{INT64_MIN, 2}, {INT64_MIN, 3}};

bool isCtrl(SDL_Keycode key) { return key == SDLK_LCTRL || key == SDLK_RCTRL; }

}  // namespace

void TouchInput::handleEvent(const SDL_Event& event) {
    // A finger SDL made up from the mouse duplicates the mouse's own touch.
    const bool fingerFromMouse =
        (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION || event.type == SDL_FINGERUP) &&
        event.tfinger.touchId == SDL_MOUSE_TOUCHID;
    if (fingerFromMouse) return;
    switch (event.type) {
        case SDL_FINGERDOWN:
            down_internal({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint_internal(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            moved_internal({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint_internal(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            up_internal({event.tfinger.touchId, event.tfinger.fingerId}, fingerPoint_internal(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                mPointer = mousePoint_internal(event.button.x, event.button.y);
                // Either source is enough. The choice is made here for the whole drag, so pressing
                // or releasing Ctrl later changes nothing until the next press.
                mMirrored = mCtrlDown || (SDL_GetModState() & KMOD_CTRL) != 0;
                mAnchor = mPointer;
                down_internal(kMouseKey, mPointer);
                // Both fingers start on the same point and part with the first motion.
                if (mMirrored) down_internal(kMirrorKey, mPointer);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                // Kept up to date with no button down as well, because the wheel pinches about it;
                // moved_internal then drops the motion, as kMouseKey is not live.
                mPointer = mousePoint_internal(event.motion.x, event.motion.y);
                moved_internal(kMouseKey, mPointer);
                // A reflection about the anchor: anchor (100, 100) and pointer (130, 90) put the
                // second finger at (70, 110). It is clamped because the opposite point can fall
                // outside the view.
                if (mMirrored) moved_internal(kMirrorKey, clampToView_internal(mAnchor * 2.0f - mPointer));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                mPointer = mousePoint_internal(event.button.x, event.button.y);
                up_internal(kMouseKey, mPointer);
                if (mMirrored) {
                    auto mirror = mLive.find(kMirrorKey);
                    // The mirror is lifted where its last motion left it.
                    if (mirror != mLive.end()) up_internal(kMirrorKey, mirror->second.location);
                    mMirrored = false;
                }
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID) {
                // SDL reports a flipped wheel with the opposite sign; negating it makes positive
                // mean up again.
                wheel_internal(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (isCtrl(event.key.keysym.sym)) mCtrlDown = event.type == SDL_KEYDOWN;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                event.window.event == SDL_WINDOWEVENT_HIDDEN) {
                cancelAll();
            }
            break;
        default:
            break;
    }
}

void TouchInput::cancelAll() {
    if (mLive.empty()) return;
    std::vector<EAGLView::Touch> touches;
    // The list is built before mLive is cleared, and the view is told last, when no touch is live
    // and no pinch step is waiting.
    for (const auto& entry : mLive) touches.push_back({entry.second.id, entry.second.location, entry.second.location});
    mLive.clear();
    mMirrored = false;
    mPinchSteps.clear();
    mView.touchesCancelled(touches);
}

void TouchInput::wheel_internal(int notches) {
    // A pinch under a held button would meet the button's finger halfway.
    if (mLive.count(kMouseKey) != 0) return;
    // Up turns the half span of 20 into 22: with the pointer at x = 200 the fingers go from 180
    // and 220 to 178 and 222. Down divides instead, giving about 18.2. Zero notches queue nothing.
    const float factor = notches > 0 ? kWheelSpread : 1.0f / kWheelSpread;
    const Quendal::Vector2 span(kWheelHalfSpan, 0.0f);
    for (int i = 0; i < std::abs(notches); ++i) {
        const Quendal::Vector2 moved = span * factor;
        const Vector2 from[2] = {clampToView_internal(mPointer - span), clampToView_internal(mPointer + span)};
        const Vector2 to[2] = {clampToView_internal(mPointer - moved), clampToView_internal(mPointer + moved)};
        // Three steps a notch, so three quick notches take nine refreshes to play.
        mPinchSteps.push_back({PinchStep::Down, from[0], from[1]});
        mPinchSteps.push_back({PinchStep::Move, to[0], to[1]});
        mPinchSteps.push_back({PinchStep::Up, to[0], to[1]});
    }
}

void TouchInput::refresh() {
    if (mPinchSteps.empty()) return;
    // Copied and popped before the view is called, so a cancelAll reached from there could empty
    // the queue without harming this step.
    const PinchStep step = mPinchSteps.front();
    mPinchSteps.pop_front();
    const Vector2 places[2] = {step.first, step.second};
    for (int i = 0; i < 2; ++i) {
        switch (step.phase) {
            case PinchStep::Down: down_internal(kWheelKeys[i], places[i]); break;
            case PinchStep::Move: moved_internal(kWheelKeys[i], places[i]); break;
            case PinchStep::Up: up_internal(kWheelKeys[i], places[i]); break;
        }
    }
}

Vector2 TouchInput::clampToView_internal(Vector2 point) const {
    // std::clamp needs its limits in order, so the view's bounds must not be negative.
    return Vector2(std::clamp(point.X, 0.0f, mView.boundsWidth()), std::clamp(point.Y, 0.0f, mView.boundsHeight()));
}

void TouchInput::down_internal(Key key, Vector2 location) {
    // A second down for a live touch (a lost up) ends the old one first.
    if (mLive.count(key) != 0) up_internal(key, mLive[key].location);
    const Live live{freeId_internal(), location};
    mLive[key] = live;
    mView.touchesBegan({{live.id, location, location}});
}

void TouchInput::moved_internal(Key key, Vector2 location) {
    auto found = mLive.find(key);
    // Motion without a live touch is dropped: a mouse with no button down, or a finger whose touch
    // was cancelled.
    if (found == mLive.end()) return;
    const Vector2 previous = found->second.location;
    found->second.location = location;
    mView.touchesMoved({{found->second.id, location, previous}});
}

void TouchInput::up_internal(Key key, Vector2 location) {
    auto found = mLive.find(key);
    if (found == mLive.end()) return;
    // Copied first, because erase invalidates found. The touch is gone from mLive before the view
    // hears of it, so its id is already free during touchesEnded.
    const int id = found->second.id;
    mLive.erase(found);
    mView.touchesEnded({{id, location, location}});
}

Vector2 TouchInput::fingerPoint_internal(float x, float y) const {
    // SDL gives a finger's place as a fraction: 0.25 across a view 480 points wide is 120.
    return Vector2(std::clamp(x, 0.0f, 1.0f) * mView.boundsWidth(), std::clamp(y, 0.0f, 1.0f) * mView.boundsHeight());
}

Vector2 TouchInput::mousePoint_internal(int x, int y) const {
    // Window pixels to points: 300 at a scale of 2 is 150. mScale must not be zero.
    return Vector2(std::clamp(float(x) / mScale, 0.0f, mView.boundsWidth()),
                   std::clamp(float(y) / mScale, 0.0f, mView.boundsHeight()));
}

int TouchInput::freeId_internal() const {
    // Gathered afresh from mLive, so nothing has to be handed back when a touch ends. With 1 and 3
    // in use the answer is 2.
    std::set<int> used;
    for (const auto& entry : mLive) used.insert(entry.second.id);
    int id = 1;
    while (used.count(id) != 0) ++id;
    return id;
}

}  // namespace Tovik
