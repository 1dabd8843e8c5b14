/*
 * Draws a textured drum that a finger can drag and that coasts on after release. Finger events go
 * through _updateFinger, which moves mPosition and leaves the step in mLastDelta; update turns
 * that step into mSpeed while the finger is held, and lets mSpeed carry mPosition once it has
 * gone. draw turns mPosition into a texture shift, on one flat quad or on strips that imitate a
 * curved surface.
 */
#include "Graphics/GUI/Widget_SlideWheel.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/VectorTools.h"

#include <cmath>

namespace Quendal {

namespace {

const float kSlideWheelPi = 3.14159265f;

// Share of the drum's height below strip boundary i: a half sine from 0 to 1.
float stripFraction(int i) {
    if (i == 0) return 0.0f;
    // The sine makes strips thin at the ends and thick in the middle, like a cylinder seen from
    // the side: a quarter of the way through the count gives about 0.146, halfway gives 0.5.
    return (std::sin(float(i) * kSlideWheelPi / Widget_SlideWheel::kStripCount - kSlideWheelPi / 2.0f) + 1.0f) / 2.0f;
}

}  // namespace

Widget_SlideWheel::Widget_SlideWheel(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SLIDEWHEEL, position, size, WO_PORTRAIT, 1) {}

void Widget_SlideWheel::setPadding(float left, float right, float top, float bottom) {
    // Left 10 and right 4 give a total of 14 and an offset of 3, so the two edges come in by 10
    // and 4.
    mPaddingTotal = Vector2(left + right, top + bottom);
    mPaddingOffset = Vector2((left - right) / 2.0f, (top - bottom) / 2.0f);
}

void Widget_SlideWheel::draw(SpriteBatch* batch) {
    if (!mTexture) return;
    const Vector2 centre = getWorldPosition() + mPaddingOffset;
    const float angle = _getAngle();
    if (mWarpUV) {
        _drawWarped(batch, centre, angle);
    } else {
        _drawFlat(batch, centre, angle);
    }
}

void Widget_SlideWheel::_drawFlat(SpriteBatch* batch, const Vector2& centre, float angle) {
    const Vector2 size = getSize() - mPaddingTotal;
    const Rect uv(0.0f, mPosition * mUVPerUnit, mUVScale.X, mUVScale.Y);
    batch->drawQuad(getLayer(), mTexture, centre, angle, size, uv, Color::White);
}

// The height used is the size minus the padding offset, not the padding
// total, which is how the warped drum has always been laid out.
void Widget_SlideWheel::_drawWarped(SpriteBatch* batch, const Vector2& centre, float angle) {
    const Vector2 size = getSize();
    const float height = size.Y - mPaddingOffset.Y;
    for (int i = 1; i <= kStripCount; ++i) {
        const float below = height * stripFraction(i - 1);
        const float strip = height * stripFraction(i) - below;
        // Strips are stacked from the +Y end. With a size and height of 100 and four strips, the
        // first is 14.6 high and centred at 42.7.
        const Vector2 offset(0.0f, size.Y / 2.0f - below - strip / 2.0f);
        // The texture is cut into equal slices, so the unequal strip heights squeeze the picture
        // near the ends.
        const Rect uv(0.0f, -(float(i - 1) / kStripCount) * mUVScale.Y - mPosition * mUVPerUnit, 1.0f,
                      mUVScale.Y / kStripCount);
        batch->drawQuad(getLayer(), mTexture, centre + VectorTools::rotate(offset, angle), angle,
                        Vector2(size.X - mPaddingTotal.X, strip), uv, Color::White);
    }
}

void Widget_SlideWheel::reset() {
    mFinger = nullptr;
}

bool Widget_SlideWheel::update(float dt, WidgetActionRet& ret) {
    // A step of no time moves nothing.
    if (mFinger != nullptr) {
        // Moves four fifths of the way to the newest speed, which evens out jerky steps: from 0, a
        // delta of 10 over 0.02 gives 400, then 480 if repeated.
        if (dt > 0.0f) mSpeed = _finiteOrZero(mSpeed + (mLastDelta / dt - mSpeed) * 0.8f);
        ret.valFloat1 = mPosition;
        ret.valFloat2 = mSpeed;
        return true;
    }
    if (!(dt > 0.0f)) return false;
    mSpeed *= mFriction;
    mPosition = _finiteOrZero(mPosition + mSpeed * dt);
    return false;
}

void Widget_SlideWheel::_updateFinger() {
    if (mFinger == nullptr) return;
    const float a = _getAngle();
    // Keeps just the movement along the drum's own Y axis; at angle 0 a move of (3, 5) counts as
    // 5.
    mLastDelta = Vector2(-std::sin(a), std::cos(a)).dot(mFinger->position - mFinger->lastPosition);
    mPosition += mLastDelta;
}

// A finger that comes down resting lets the speed fall towards zero.
bool Widget_SlideWheel::acceptNewFingerDown(int, FingerInfo* info) {
    if (mFinger != nullptr || info == nullptr) return false;
    mFinger = info;
    mLastDelta = 0.0f;
    return true;
}

bool Widget_SlideWheel::acceptNewFingerEntered(int, FingerInfo* info) {
    if (mFinger != nullptr || info == nullptr) return false;
    mFinger = info;
    return true;
}

bool Widget_SlideWheel::releaseFingerMoved(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

bool Widget_SlideWheel::releaseFingerStayed(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

void Widget_SlideWheel::releaseFingerUp(int, FingerInfo*) {
    mFinger = nullptr;
}

bool Widget_SlideWheel::releaseFingerLeft(int, FingerInfo* info) {
    if (info == mFinger) {
        // Counts the last stretch of movement before letting go; mSpeed keeps its last held value
        // and starts the coasting.
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

void Widget_SlideWheel::notifyFingerLost(int, FingerInfo*) {
    mFinger = nullptr;
}

}  // namespace Quendal
