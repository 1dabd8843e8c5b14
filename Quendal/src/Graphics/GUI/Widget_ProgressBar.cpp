/*
 * Draws a background and, one layer above it, a fill whose width follows a value from 0 to 1.
 * Setting the value also moves the fill's centre so that it grows from the left, and raises a flag
 * that lets the next update report it. The fill mode decides whether the fill picture is
 * stretched, cropped or repeated.
 */
#include "Graphics/GUI/Widget_ProgressBar.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include <cmath>

namespace Quendal {

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_PROGRESS_BAR, position, size, WO_PORTRAIT, 1) {}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background,
                                       SharedPtr<Texture> fill, float padding, FillMode mode)
    : Widget(id, WT_PROGRESS_BAR, position, size, WO_PORTRAIT, 1) {
    setBGTexture(background);
    setFillTexture(fill);
    mFillMode = mode;
    // The padding is the total per axis, shared by both sides: 0.1 leaves a fill of 90 percent
    // with 5 percent at either end.
    mFillScale = Vector2(1.0f - padding, 1.0f - padding);
}

Widget_ProgressBar::~Widget_ProgressBar() = default;

// The fill offset depends on mFillScale and is only worked out in updateValue, so set the padding
// before the value.
void Widget_ProgressBar::setPadding(float left, float right, float top, float bottom) {
    const Vector2 size = getSize();
    mFillScale = Vector2(1.0f - left - right, 1.0f - top - bottom);
    mPaddingShift = Vector2((left - right) * size.X, (top - bottom) * size.Y);
}

void Widget_ProgressBar::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
    if (mBGTexture) mBGUV = mBGTexture->getUVRect();
}

void Widget_ProgressBar::setFillTexture(SharedPtr<Texture> texture) {
    mFillTexture = texture;
    if (mFillTexture) mFillUV = mFillTexture->getUVRect();
}

void Widget_ProgressBar::updateValue(float value) {
    // Written so that NaN, which fails every comparison, lands on 0.
    mValue = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // Keeps the left edge still. With a width of 200, a fill scale of 0.9 and a value of 0.25, the
    // fill is 45 wide and its centre moves by -67.5, so its left edge stays at -90.
    mFillOffset.X = -(1.0f - mValue) * getSize().X * mFillScale.X / 2.0f;
    mChanged = true;
}

// Several updateValue calls between two updates are reported once, with the last value.
bool Widget_ProgressBar::update(float, WidgetActionRet& ret) {
    if (!mChanged) return false;
    mChanged = false;
    ret.valFloat1 = mValue;
    return true;
}

Rect Widget_ProgressBar::_getFillUV() const {
    Rect uv = mFillUV;
    if (mFillMode == FM_REPEAT && mRepeatStep > 0.0f) {
        // At a value of 0.5 and a step of 0.1 the picture's width is repeated five times; cropping
        // would show its left half.
        uv.Size.X *= mValue / mRepeatStep;
    } else if (mFillMode != FM_STRETCH) {
        // Crop, and repeat with no step to repeat by.
        uv.Size.X *= mValue;
    }
    return uv;
}

void Widget_ProgressBar::draw(SpriteBatch* batch) {
    const Vector2 centre = getWorldPosition();
    const Vector2 size = getSize();
    const float angle = _getAngle();
    const int layer = getLayer();
    if (mBGTexture) batch->drawQuad(layer, mBGTexture, centre + mDrawOffset, angle, size, mBGUV, mColor);
    if (!mFillTexture) return;
    const Rect uv = _getFillUV();
    const Vector2 fillSize = Vector2(mValue * size.X, size.Y) * mFillScale;
    batch->drawQuad(layer + 1, mFillTexture, centre + mFillOffset + mPaddingShift, angle, fillSize, uv, mColor);
}

}  // namespace Quendal
