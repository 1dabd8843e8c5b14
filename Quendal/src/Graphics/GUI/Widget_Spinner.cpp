/*
 * Turns a round knob by the angle a finger sweeps around its centre, and lets it spin on after
 * release. mPosition is kept in degrees: _updateFinger adds the swept angle, and update divides
 * the latest one by dt to get mSpeed. Without a finger, update adds mSpeed to mPosition while
 * mFriction scales it.
 */
#include "Graphics/GUI/Widget_Spinner.h"

#include "Graphics/CircleHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

const float kRadToDeg = 57.295776f;
const float kDegToRad = 0.017453292f;

Vector2 unitOrAsIs(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

}  // namespace

Widget_Spinner::Widget_Spinner(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SPINNER, position, size, WO_PORTRAIT, 1) {}

void Widget_Spinner::setTexture(SharedPtr<Texture> texture) {
    mTexture = texture;
    if (mTexture) mUV = mTexture->getUVRect();
}

void Widget_Spinner::draw(SpriteBatch* batch) {
    if (!mTexture) return;
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    batch->drawQuad(getLayer(), mTexture, centre, _getAngle() + mPosition * kDegToRad, getSize(), mUV, Color::White);
    if (mFinger != nullptr) {
        CircleHelper::drawFilledCircleSegment(centre, 0.0f, 0.48f * getSize().X, 360.0f, true, mTouchColor);
    }
}

void Widget_Spinner::reset() {
    mFinger = nullptr;
}

bool Widget_Spinner::update(float dt, WidgetActionRet& ret) {
    // A step of no time moves nothing.
    if (mFinger != nullptr) {
        if (dt > 0.0f) mSpeed = _finiteOrZero(mLastDelta / dt);
        ret.valFloat1 = mPosition;
        ret.valFloat2 = mSpeed;
        return true;
    }
    if (!(dt > 0.0f)) return false;
    mSpeed *= mFriction;
    mPosition = _finiteOrZero(mPosition + mSpeed * dt);
    return false;
}

void Widget_Spinner::_updateFinger() {
    if (mFinger == nullptr) return;
    const Vector2 centre = getWorldPosition();
    const Vector2 cur = unitOrAsIs(mFinger->position - centre);
    const Vector2 prev = unitOrAsIs(mFinger->lastPosition - centre);
    // Rounding can push the dot product of two unit vectors just over 1, where acos gives NaN. The
    // floor of 0 caps one step at a quarter turn.
    const float c = std::clamp(cur.dot(prev), 0.0f, 1.0f);
    // Finds the direction of the turn, which acos cannot tell: from (1, 0) to (0, 1) s is -1 and
    // the step is +90 degrees, and the way back gives -90.
    const float s = prev.dot(Vector2(-cur.Y, cur.X));
    const float sign = s >= 0.0f ? -1.0f : 1.0f;
    mLastDelta = std::acos(c) * sign * kRadToDeg;
    mPosition += mLastDelta;
}

// Speed and last delta are kept: until the next finger event a newly held
// knob reports the speed of its last drag.
bool Widget_Spinner::_take(FingerInfo* info) {
    if (mFinger != nullptr || info == nullptr) return false;
    // Tests a circle of half the width, so touches in the corners of the widget's box are turned
    // away.
    if ((info->position - getWorldPosition()).length() > getSize().X * 0.5f) return false;
    mFinger = info;
    return true;
}

bool Widget_Spinner::acceptNewFingerDown(int, FingerInfo* info) {
    return _take(info);
}

bool Widget_Spinner::acceptNewFingerEntered(int, FingerInfo* info) {
    return _take(info);
}

bool Widget_Spinner::releaseFingerMoved(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

bool Widget_Spinner::releaseFingerStayed(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

void Widget_Spinner::releaseFingerUp(int, FingerInfo*) {
    mFinger = nullptr;
}

bool Widget_Spinner::releaseFingerLeft(int, FingerInfo* info) {
    if (info == mFinger) {
        // The last sweep still goes into mPosition; the spin then goes on from the mSpeed of the
        // latest update.
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

void Widget_Spinner::notifyFingerLost(int, FingerInfo*) {
    mFinger = nullptr;
}

}  // namespace Quendal
