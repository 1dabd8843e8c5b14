/*
 * Turns up to two fingers into canvas events: down, drag, tap, release and pinch. The finger
 * callbacks fill or empty two slots and set a single pending event, which update reports once and
 * clears; a later callback overwrites an event not yet reported. When no event waits and both
 * slots are full, update reports a pinch at each call. The finger pointers are read again in
 * update, so they must stay valid until the finger is released or reset is called.
 */
#include "Graphics/GUI/Widget_Canvas.h"

namespace Quendal {

Widget_Canvas::Widget_Canvas(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_CANVAS, position, size, WO_PORTRAIT, 1) {}

void Widget_Canvas::reset() {
    // The ids stay: the pinch and the events that follow still name the old finger.
    mFinger = nullptr;
    mSecondFinger = nullptr;
}

bool Widget_Canvas::update(float, WidgetActionRet& ret) {
    if (mPendingEvent >= CE_DOWN && mPendingEvent <= CE_RELEASE) {
        ret.valInt1 = mPendingEvent;
        ret.valInt2 = mFingerId;
        // A drag reports the movement since the finger's last position, the other events the
        // position stored with them.
        if (mPendingEvent == CE_DRAG) {
            // A finger dropped by a reset since its callback has not moved.
            const Vector2 delta = mFinger != nullptr ? mFinger->position - mFinger->lastPosition : Vector2();
            ret.valFloat1 = delta.X;
            ret.valFloat2 = delta.Y;
        } else {
            ret.valFloat1 = mEventPosition.X;
            ret.valFloat2 = mEventPosition.Y;
        }
        mPendingEvent = 0;
        return true;
    }
    if (mFinger != nullptr && mSecondFinger != nullptr) {
        const float now = (mFinger->position - mSecondFinger->position).length();
        const float before = (mFinger->lastPosition - mSecondFinger->lastPosition).length();
        ret.valInt1 = CE_PINCH;
        ret.valInt2 = mFingerId;
        // Positive when the fingers spread: 120 apart now and 100 before gives 20.
        ret.valFloat1 = now - before;
        return true;
    }
    mPendingEvent = 0;
    return false;
}

// The first slot fills before the second, and a third finger is refused.
bool Widget_Canvas::_takeFinger(int fingerId, FingerInfo* info) {
    if (mFinger == nullptr) {
        mFinger = info;
        mFingerId = fingerId;
        return true;
    }
    if (mSecondFinger == nullptr) {
        mSecondFinger = info;
        mSecondFingerId = fingerId;
        return true;
    }
    return false;
}

bool Widget_Canvas::acceptNewFingerDown(int fingerId, FingerInfo* info) {
    if (!_takeFinger(fingerId, info)) return false;
    mTapTimer = 0.0f;
    // _releaseFinger measures the tap distance from this point.
    mEventPosition = info->position;
    mPendingEvent = CE_DOWN;
    return true;
}

// An entering finger takes a slot without raising an event of its own.
bool Widget_Canvas::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    if (!mAcceptEntering) return false;
    if (!_takeFinger(fingerId, info)) return false;
    mTapTimer = -1.0f;
    return true;
}

bool Widget_Canvas::releaseFingerMoved(int, FingerInfo* info) {
    // With two fingers held no drag is raised, which leaves update free to report the pinch.
    if (info == mFinger && mSecondFinger == nullptr) mPendingEvent = CE_DRAG;
    return false;
}

bool Widget_Canvas::releaseFingerStayed(int fingerId, FingerInfo* info) {
    return releaseFingerMoved(fingerId, info);
}

void Widget_Canvas::releaseFingerUp(int fingerId, FingerInfo* info) {
    _releaseFinger(fingerId, info);
}

bool Widget_Canvas::releaseFingerLeft(int fingerId, FingerInfo* info) {
    return _releaseFinger(fingerId, info);
}

void Widget_Canvas::notifyFingerLost(int fingerId, FingerInfo* info) {
    _releaseFinger(fingerId, info);
}

// The remaining finger becomes the first, so later events carry its id and its moves count as
// drags.
void Widget_Canvas::_promoteSecondFinger() {
    mFinger = mSecondFinger;
    mFingerId = mSecondFingerId;
    mSecondFinger = nullptr;
    mSecondFingerId = 0;
}

// Fingers are matched by pointer, not by id, and the result tells whether this one held a slot.
// After a reset no slot matches, so the lift of an old finger raises nothing.
bool Widget_Canvas::_releaseFinger(int, FingerInfo* info) {
    if (info != nullptr && info == mFinger) {
        const bool tap =
            mTapTimer < mTapDuration && (info->position - mEventPosition).length() < mTapDistance;
        if (tap) {
            mPendingEvent = CE_TAP;
            mEventPosition = info->position;
            mFinger = nullptr;
            if (mSecondFinger != nullptr) _promoteSecondFinger();
        } else if (mSecondFinger != nullptr) {
            // The lift of one finger of a pinch is not news to the screen.
            mPendingEvent = 0;
            _promoteSecondFinger();
        } else {
            mPendingEvent = CE_RELEASE;
            mEventPosition = info->position;
            mFinger = nullptr;
        }
        return true;
    }
    // The second finger goes without an event; the first keeps its slot and can drag again.
    if (info != nullptr && info == mSecondFinger) {
        mSecondFinger = nullptr;
        return true;
    }
    return false;
}

}  // namespace Quendal
