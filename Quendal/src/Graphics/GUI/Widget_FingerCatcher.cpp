/*
 * Holds any number of fingers by id and tells the screen how many are caught and how many were
 * lost. A lift, a leave or a loss moves a caught id to the lost list, where it stays until
 * lostFingerHandled is called for it. Last positions are kept apart from both, so the screen can
 * still ask where a lost finger was.
 */
#include "Graphics/GUI/Widget_FingerCatcher.h"

#include <algorithm>

namespace Quendal {

Widget_FingerCatcher::Widget_FingerCatcher(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_FINGER_CATCHER, position, size, WO_PORTRAIT, 1) {}

void Widget_FingerCatcher::reset() {
    // Lost fingers and last positions stay for the screen to handle.
    mCaughtFingers.clear();
}

bool Widget_FingerCatcher::update(float, WidgetActionRet& ret) {
    ret.valInt1 = int(mCaughtFingers.size());
    ret.valInt2 = int(mLostFingers.size());
    return true;
}

void Widget_FingerCatcher::_catchFinger(int fingerId, FingerInfo* info) {
    // The count starts at 0 and grows with each moved or stayed call; catching the same id again
    // starts it over.
    mCaughtFingers[fingerId] = CaughtFinger(0, info);
    mLastPositions[fingerId] = info->position;
}

bool Widget_FingerCatcher::acceptNewFingerDown(int fingerId, FingerInfo* info) {
    _catchFinger(fingerId, info);
    return true;
}

bool Widget_FingerCatcher::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    if (!mAcceptEntering) return false;
    _catchFinger(fingerId, info);
    return true;
}

bool Widget_FingerCatcher::releaseFingerMoved(int fingerId, FingerInfo* info) {
    mLastPositions[fingerId] = info->position;
    auto caught = mCaughtFingers.find(fingerId);
    if (caught != mCaughtFingers.end()) caught->second.first += 1;
    return false;
}

bool Widget_FingerCatcher::releaseFingerStayed(int fingerId, FingerInfo* info) {
    return releaseFingerMoved(fingerId, info);
}

void Widget_FingerCatcher::_releaseFinger(int fingerId, FingerInfo* info) {
    auto caught = mCaughtFingers.find(fingerId);
    // Only a caught finger enters the lost list, so releasing an id twice lists it once, and a
    // finger dropped by reset is not listed when it lifts.
    if (caught != mCaughtFingers.end()) {
        mCaughtFingers.erase(caught);
        mLostFingers.push_back(fingerId);
    }
    mLastPositions[fingerId] = info->position;
}

void Widget_FingerCatcher::releaseFingerUp(int fingerId, FingerInfo* info) {
    _releaseFinger(fingerId, info);
}

bool Widget_FingerCatcher::releaseFingerLeft(int fingerId, FingerInfo* info) {
    _releaseFinger(fingerId, info);
    return true;
}

void Widget_FingerCatcher::notifyFingerLost(int fingerId, FingerInfo* info) {
    _releaseFinger(fingerId, info);
}

Vector2 Widget_FingerCatcher::getLostFingerPosition(int fingerId) const {
    auto found = mLastPositions.find(fingerId);
    // An id that was never seen gives a default Vector2.
    return found != mLastPositions.end() ? found->second : Vector2();
}

void Widget_FingerCatcher::lostFingerHandled(int fingerId) {
    auto found = std::find(mLostFingers.begin(), mLostFingers.end(), fingerId);
    // Removes one entry, so an id lost twice before it is handled needs two calls.
    if (found != mLostFingers.end()) mLostFingers.erase(found);
}

}  // namespace Quendal
