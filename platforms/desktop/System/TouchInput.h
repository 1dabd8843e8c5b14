#pragma once

#include "Math/Vector2.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace Tovik {

class EAGLView;

// Turns SDL's fingers and the left mouse button into the view's touches.
// Each live touch has a small id of its own, the smallest free one from 1,
// given back when the touch ends: the phone used the touch object's address,
// which two touches can share once truncated to an int. The mouse events SDL
// makes up for a finger, and the fingers it makes up for the mouse, are
// skipped, so a finger or the mouse is one touch, not two. A
// window that loses focus or is minimised ends every live touch through
// touchesCancelled, so no screen is left holding a finger that went away.
//
// A mouse has one finger; the screens that twist and pinch want two. With
// Ctrl held, the left button puts down two touches mirrored about the point
// where it went down: finger 1 under the pointer, finger 2 opposite, so
// circling the pointer twists and moving away spreads. Each wheel notch is a
// short pinch about the pointer, two fingers 40 points apart spreading by 10 %
// (up) or closing by as much (down). A pinch needs frames between its down,
// its move and its up, or the screens see a tap: the notches are queued and
// refresh plays one step a display refresh.
class TouchInput {
public:
    typedef std::pair<int64_t, int64_t> Key;  // touch device and finger; the mouse has its own

    // scale: window pixels per point.
    TouchInput(EAGLView& view, float scale) : mView(view), mScale(scale) {}

    void handleEvent(const SDL_Event& event);
    void cancelAll();
    // One queued step of the wheel's pinches; once a display refresh.
    void refresh();
    int liveTouchCount() const { return int(mLive.size()); }

    static constexpr float kWheelHalfSpan = 20.0f;  // points from the pointer to each finger
    static constexpr float kWheelSpread = 1.1f;     // the span's change per notch

private:
    struct Live {
        int id;
        Quendal::Vector2 location;  // points
    };

    void down_internal(Key key, Quendal::Vector2 location);
    void moved_internal(Key key, Quendal::Vector2 location);
    void up_internal(Key key, Quendal::Vector2 location);
    Quendal::Vector2 fingerPoint_internal(float x, float y) const;
    Quendal::Vector2 mousePoint_internal(int x, int y) const;
    int freeId_internal() const;
    Quendal::Vector2 clampToView_internal(Quendal::Vector2 point) const;
    void wheel_internal(int notches);

    EAGLView& mView;
    float mScale;
    std::map<Key, Live> mLive;
    bool mCtrlDown = false;       // from the key events; SDL's own state as well
    bool mMirrored = false;       // the left button went down with Ctrl
    Quendal::Vector2 mAnchor;     // where it went down, points
    Quendal::Vector2 mPointer;    // the mouse's last place, points
    // The wheel's pinches still to play: both fingers' places, and whether
    // the step puts them down, moves them or lifts them.
    struct PinchStep {
        enum Phase { Down, Move, Up } phase;
        Quendal::Vector2 first;
        Quendal::Vector2 second;
    };
    std::deque<PinchStep> mPinchSteps;
};

}  // namespace Tovik
