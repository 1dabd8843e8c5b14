#include "TouchInput.h"

#include "Classes/EAGLView.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

using Quendal::Vector2;

namespace Tovik {

namespace {

// No SDL touch device has this id: SDL_MOUSE_TOUCHID is -1 and real ones are
// what the kernel gives, never the smallest 64-bit number.
const TouchInput::Key kMouseKey{INT64_MIN, 0};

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
                down_internal(kMouseKey, mousePoint_internal(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                moved_internal(kMouseKey, mousePoint_internal(event.motion.x, event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                up_internal(kMouseKey, mousePoint_internal(event.button.x, event.button.y));
            }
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
    for (const auto& entry : mLive) touches.push_back({entry.second.id, entry.second.location, entry.second.location});
    mLive.clear();
    mView.touchesCancelled(touches);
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
    if (found == mLive.end()) return;
    const Vector2 previous = found->second.location;
    found->second.location = location;
    mView.touchesMoved({{found->second.id, location, previous}});
}

void TouchInput::up_internal(Key key, Vector2 location) {
    auto found = mLive.find(key);
    if (found == mLive.end()) return;
    const int id = found->second.id;
    mLive.erase(found);
    mView.touchesEnded({{id, location, location}});
}

Vector2 TouchInput::fingerPoint_internal(float x, float y) const {
    return Vector2(std::clamp(x, 0.0f, 1.0f) * mView.boundsWidth(), std::clamp(y, 0.0f, 1.0f) * mView.boundsHeight());
}

Vector2 TouchInput::mousePoint_internal(int x, int y) const {
    return Vector2(std::clamp(float(x) / mScale, 0.0f, mView.boundsWidth()),
                   std::clamp(float(y) / mScale, 0.0f, mView.boundsHeight()));
}

int TouchInput::freeId_internal() const {
    std::set<int> used;
    for (const auto& entry : mLive) used.insert(entry.second.id);
    int id = 1;
    while (used.count(id) != 0) ++id;
    return id;
}

}  // namespace Tovik
