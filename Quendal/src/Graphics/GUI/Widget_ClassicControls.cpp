/*
 * Turns one held finger into a direction and a second one into a pinch amount. The callbacks only
 * fill and empty the two slots, while update reads the positions through the stored pointers and
 * writes the results. It returns true at each call, so an untouched control reports zeros.
 */
#include "Graphics/GUI/Widget_ClassicControls.h"

namespace Quendal {

Widget_ClassicControls::Widget_ClassicControls(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_CLASSIC_CONTROLS, position, size, WO_PORTRAIT, 1) {
    mCustomizable = false;
}

void Widget_ClassicControls::reset() {
    mFinger = nullptr;
    mSecondFinger = nullptr;
}

bool Widget_ClassicControls::update(float, WidgetActionRet& ret) {
    ret.valFloat1 = 0.0f;
    ret.valFloat2 = 0.0f;
    if (mFinger == nullptr) return true;
    const Vector2 d = mFinger->position - getWorldPosition();
    switch (mOrientation) {
        case WO_LANDSCAPE_DOWN:
        case WO_LANDSCAPE_UP: {
            // In landscape the screen's Y axis decides. A finger at d.Y = 30 has side 1, reported
            // as -1 for WO_LANDSCAPE_DOWN and as 1 for WO_LANDSCAPE_UP; exactly 0 counts as side
            // -1.
            const float side = d.Y > 0.0f ? 1.0f : -1.0f;
            ret.valFloat1 = mOrientation == WO_LANDSCAPE_DOWN ? -side : side;
            break;
        }
        case WO_PORTRAIT_DOWN:
        case WO_PORTRAIT: {
            const float side = d.X > 0.0f ? 1.0f : -1.0f;
            ret.valFloat1 = mOrientation == WO_PORTRAIT_DOWN ? -side : side;
            break;
        }
    }
    if (mSecondFinger != nullptr) {
        const float now = (mFinger->position - mSecondFinger->position).length();
        const float before = (mFinger->lastPosition - mSecondFinger->lastPosition).length();
        // Fingers that go from 100 to 90 apart give -10.
        ret.valFloat2 = now - before;
    }
    return true;
}

bool Widget_ClassicControls::_takeFinger(FingerInfo* info) {
    if (mFinger == nullptr) {
        mFinger = info;
        return true;
    }
    if (mSecondFinger == nullptr) {
        mSecondFinger = info;
        return true;
    }
    return false;
}

void Widget_ClassicControls::_releaseFinger(FingerInfo* info) {
    if (info == nullptr) return;
    if (info == mFinger) {
        // The second finger takes over the direction, and with it gone from its slot the pinch
        // stops. Without a second finger this copies null and empties both slots.
        mFinger = mSecondFinger;
        mSecondFinger = nullptr;
    } else if (info == mSecondFinger) {
        mSecondFinger = nullptr;
    }
}

bool Widget_ClassicControls::acceptNewFingerDown(int, FingerInfo* info) {
    return _takeFinger(info);
}

bool Widget_ClassicControls::acceptNewFingerEntered(int, FingerInfo* info) {
    return _takeFinger(info);
}

// Moves need no work here, because update looks at the finger itself.
bool Widget_ClassicControls::releaseFingerMoved(int, FingerInfo*) {
    return false;
}

bool Widget_ClassicControls::releaseFingerStayed(int, FingerInfo*) {
    return false;
}

void Widget_ClassicControls::releaseFingerUp(int, FingerInfo* info) {
    _releaseFinger(info);
}

bool Widget_ClassicControls::releaseFingerLeft(int, FingerInfo* info) {
    _releaseFinger(info);
    return true;
}

void Widget_ClassicControls::notifyFingerLost(int, FingerInfo* info) {
    _releaseFinger(info);
}

}  // namespace Quendal
