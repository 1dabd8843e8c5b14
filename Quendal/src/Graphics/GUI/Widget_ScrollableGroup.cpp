#include "Graphics/GUI/Widget_ScrollableGroup.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {
const char* kWidgetScrollableGroupTag = "Quendal";
// Within this many units of its limit a springing view snaps onto it.
const int kSnapDistance = 3;

// One axis of the drag: free inside the limits, half speed past them, and no
// further once overscroll past a limit.
float dragAxis(float offset, float delta, float minimum, float maximum, float overscroll) {
    // A group no larger than the view along this axis has nowhere to go.
    if (minimum == maximum) return offset;
    const float next = offset + delta;
    if (next > maximum) return next > maximum + overscroll ? offset : offset + delta / 2.0f;
    if (next < minimum) return next < minimum - overscroll ? offset : offset + delta / 2.0f;
    return next;
}

// One axis of the spring back after a release: halves the distance to the
// limit each frame, not scaled by the frame time.
float springAxis(float offset, float minimum, float maximum) {
    float limit = offset;
    if (offset > maximum) limit = maximum;
    else if (offset < minimum) limit = minimum;
    const float d = limit - offset;
    if (std::fabs(std::trunc(d)) > float(kSnapDistance)) return offset + d / 2.0f;
    return limit;
}
}  // namespace

Widget_ScrollableGroup::Widget_ScrollableGroup(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SCROLLABLE_GROUP, position, size, WO_PORTRAIT, 1), mHomePosition(position) {}

void Widget_ScrollableGroup::draw(SpriteBatch*) {}

void Widget_ScrollableGroup::setGroup(Widget_Group* group) {
    mGroup = group;
    if (group == nullptr) return;
    mGroupSize = group->getSize();
    const Vector2 d = mGroupSize - getSize();
    mMaxOffset = d * 0.5f;
    mMinOffset = d * -0.5f;
    // A group smaller than the view on an axis never moves along it.
    if (d.X < 0.0f) mMaxOffset.X = mMinOffset.X = 0.0f;
    if (d.Y < 0.0f) mMaxOffset.Y = mMinOffset.Y = 0.0f;
}

Vector2 Widget_ScrollableGroup::_clampOffset(Vector2 offset) const {
    return Vector2(std::clamp(offset.X, mMinOffset.X, mMaxOffset.X), std::clamp(offset.Y, mMinOffset.Y, mMaxOffset.Y));
}

Vector2 Widget_ScrollableGroup::_widgetPositionToOffset(int memberId, bool& found) {
    found = false;
    if (mGroup == nullptr) return Vector2();
    Widget* member = mGroup->getWidget(memberId);
    if (member == nullptr) return Vector2();
    found = true;
    return _clampOffset(-(member->getWorldPosition() - mGroup->getWorldPosition()));
}

Vector2 Widget_ScrollableGroup::_relativePositionToOffset(Vector2 relative) {
    return _clampOffset(-relative * (mGroupSize - getSize()) / 2.0f);
}

void Widget_ScrollableGroup::snapTo(int memberId) {
    bool found = false;
    const Vector2 offset = _widgetPositionToOffset(memberId, found);
    if (!found) {
        Logger::printf(kWidgetScrollableGroupTag, Logger::SEV_ERROR,
                       "Widget_ScrollableGroup %d: no member %d to snap to\n", getWidgetNameAsInt(), memberId);
        return;
    }
    mOffset = offset * mDirectionMask;
}

void Widget_ScrollableGroup::snapTo(Vector2 relative) {
    mOffset = _relativePositionToOffset(relative) * mDirectionMask;
}

bool Widget_ScrollableGroup::update(float dt, WidgetActionRet&) {
    if (mGroup == nullptr) return false;
    // The group shows the offset of the previous frame.
    mGroup->setLocalPosition(mHomePosition + mOffset);
    if (mFinger != nullptr) {
        if (dt > 0.0f) mVelocity = _finiteOrZero(mLastDelta / dt);
        return false;
    }
    mVelocity *= mFriction;
    mOffset = mOffset + mVelocity * dt;
    mOffset.X = springAxis(mOffset.X, mMinOffset.X, mMaxOffset.X);
    mOffset.Y = springAxis(mOffset.Y, mMinOffset.Y, mMaxOffset.Y);
    return false;
}

void Widget_ScrollableGroup::_updateFinger(bool isDown) {
    if (isDown || mFinger == nullptr) {
        mVelocity = Vector2();
        mLastDelta = Vector2();
        return;
    }
    mLastDelta = (mFinger->position - mFinger->lastPosition) * mDirectionMask;
    const float overscroll = float(mOverscroll);
    const Vector2 next(dragAxis(mOffset.X, mLastDelta.X, mMinOffset.X, mMaxOffset.X, overscroll),
                       dragAxis(mOffset.Y, mLastDelta.Y, mMinOffset.Y, mMaxOffset.Y, overscroll));
    mOffset = next * mDirectionMask;
}

bool Widget_ScrollableGroup::acceptNewFingerDown(int fingerId, FingerInfo*) {
    // Never takes the finger, so a tap reaches the list's buttons.
    if (mEnabled && mFingerId == -1) {
        mFingerId = fingerId;
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableGroup::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    if (!mEnabled || mFinger != nullptr) return false;
    mFinger = info;
    mFingerId = fingerId;
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableGroup::releaseFingerMoved(int, FingerInfo* info) {
    mFinger = info;
    _updateFinger(false);
    return false;
}

bool Widget_ScrollableGroup::releaseFingerStayed(int fingerId, FingerInfo* info) {
    return releaseFingerMoved(fingerId, info);
}

void Widget_ScrollableGroup::_releaseFinger() {
    mFinger = nullptr;
    mFingerId = -1;
}

void Widget_ScrollableGroup::releaseFingerUp(int, FingerInfo*) {
    _releaseFinger();
}

bool Widget_ScrollableGroup::releaseFingerLeft(int, FingerInfo*) {
    _releaseFinger();
    return true;
}

void Widget_ScrollableGroup::notifyFingerLost(int, FingerInfo*) {
    _releaseFinger();
}

}  // namespace Quendal
