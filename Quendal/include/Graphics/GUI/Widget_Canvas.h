#pragma once

#include "Graphics/GUI/Widget.h"
#include "Math/Vector2.h"

namespace Quendal {

// An invisible drawing surface that follows up to two fingers and turns them
// into one event a frame for its screen: down, drag, tap, release or pinch
// (valInt1, see CanvasEvent; valInt2 is always the first finger's id). The
// level editor draws on one.
//
// Only the latest finger callback of a frame is reported: a later callback
// overwrites the pending event. Taps are told apart by distance alone: the tap
// timer is set when a finger goes down (0) or is taken over (-1) and compared
// with mTapDuration at release, but nothing advances it, so a held finger
// stays a tap candidate for as long as it stays near where it went down.
//
// The finger pointers are the manager's records; the canvas never owns them.
// mEnabled is not read: a disabled canvas still takes fingers.
class Widget_Canvas : public Widget {
public:
    enum CanvasEvent {
        CE_DOWN = 1,     // a finger went down (first or second): valFloat1/2 its position
        CE_DRAG = 2,     // the only finger moved or rested: its movement since the last frame
        CE_TAP = 3,      // the first finger ended near where it went down: the release position
        CE_RELEASE = 4,  // the first finger ended elsewhere, none other held: the release position
        CE_PINCH = 5,    // two fingers held: valFloat1 the change of their distance
    };

    Widget_Canvas(int id, Vector2 position, Vector2 size);

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void setAcceptEntering(bool accept) { mAcceptEntering = accept; }
    void setTapDuration(float seconds) { mTapDuration = seconds; }
    void setTapDistance(float distance) { mTapDistance = distance; }

    FingerInfo* mFinger = nullptr;
    FingerInfo* mSecondFinger = nullptr;
    float mTapTimer = 0.0f;
    Vector2 mEventPosition;  // the last finger-down, later the last release
    int mFingerId = 0;
    int mSecondFingerId = 0;
    int mPendingEvent = 0;  // a CanvasEvent for the next update, 0 for none
    bool mAcceptEntering = true;
    float mTapDuration = 0.25f;  // seconds; kept for layouts, see the class comment
    float mTapDistance = 10.0f;  // screen units

private:
    // Fills the first free slot; false when both are taken.
    bool _takeFinger(int fingerId, FingerInfo* info);
    bool _releaseFinger(int fingerId, FingerInfo* info);
    // The second finger becomes the first and its slot empties.
    void _promoteSecondFinger();
};

}  // namespace Quendal
