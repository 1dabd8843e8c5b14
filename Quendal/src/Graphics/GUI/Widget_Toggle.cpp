/*
 * Flips an on/off switch the moment a finger comes down on it. The touch changes mOn and raises
 * mChanged, and the next update reports the new state once; moving or lifting the finger has no
 * further effect. draw picks the texture for the current state and can add both captions next to
 * it.
 */
#include "Graphics/GUI/Widget_Toggle.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/TextRenderer.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Quendal {

namespace {
// Gap between the switch and a caption beside it, in screen units.
const float kCaptionGap = 16.0f;
}  // namespace

Widget_Toggle::Widget_Toggle(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_TOGGLE, position, size, WO_PORTRAIT, 1) {}

Widget_Toggle::~Widget_Toggle() = default;

void Widget_Toggle::setTextureOn(SharedPtr<Texture> texture) {
    mTextureOn = texture;
    if (mTextureOn) mUVOn = mTextureOn->getUVRect();
}

void Widget_Toggle::setTextureOff(SharedPtr<Texture> texture) {
    mTextureOff = texture;
    if (mTextureOff) mUVOff = mTextureOff->getUVRect();
}

void Widget_Toggle::draw(SpriteBatch* batch) {
    const float angle = _getAngle();
    const int layer = getLayer();
    const Vector2 centre = getWorldPosition();
    const Vector2 size = getSize();
    // Needs both textures before it shows either; captions do not depend on them.
    if (mTextureOn && mTextureOff) {
        batch->drawQuad(layer, mOn ? mTextureOn : mTextureOff, centre + mDrawOffset, angle, size,
                        mOn ? mUVOn : mUVOff, Color::White);
    }
    if (mFont == nullptr || (mAlign != TA_LEFT_RIGHT && mAlign != TA_RIGHT)) return;
    const Vector2 onSize = mFont->measureString(mTextOn, 1.0f) * mTextScale;
    const Vector2 offSize = mFont->measureString(mTextOff, 1.0f) * mTextScale;
    Vector2 onAt;
    Vector2 offAt;
    if (mAlign == TA_LEFT_RIGHT) {
        // The text is justified left, so the off caption is moved back by its own width. For a
        // switch 100 wide and an off caption 40 wide, on starts at 66 and off runs from -106 to
        // -66.
        onAt = Vector2(size.X / 2.0f + kCaptionGap, onSize.Y / 2.0f);
        offAt = Vector2(-size.X / 2.0f - offSize.X - kCaptionGap, offSize.Y / 2.0f);
    } else {
        // Both captions go on the same side here, starting a hundredth of the width past the
        // switch's edge.
        onAt = Vector2(0.51f * size.X, -0.5f * size.Y);
        offAt = Vector2(0.51f * size.X, 0.5f * size.Y - offSize.Y);
    }
    TextRenderer::drawString(*batch, layer, mFont, mTextOn, centre + onAt, angle, mTextScale, mTextColor,
                             SpriteBatch::JUSTIFY_LEFT);
    TextRenderer::drawString(*batch, layer, mFont, mTextOff, centre + offAt, angle, mTextScale, mTextColor,
                             SpriteBatch::JUSTIFY_LEFT);
}

bool Widget_Toggle::update(float, WidgetActionRet& ret) {
    if (!mChanged) return false;
    // Several taps between two updates make one report with the final state, so two quick taps
    // report the value it had before.
    mChanged = false;
    ret.valBool = mOn;
    return true;
}

bool Widget_Toggle::acceptNewFingerDown(int, FingerInfo*) {
    if (!mEnabled) return false;
    mOn = !mOn;
    mChanged = true;
    return true;
}

bool Widget_Toggle::acceptNewFingerEntered(int, FingerInfo*) {
    // A finger that slides onto the switch must not flip it; a new touch is required.
    return false;
}

bool Widget_Toggle::releaseFingerMoved(int, FingerInfo*) {
    return false;
}

bool Widget_Toggle::releaseFingerStayed(int, FingerInfo*) {
    return false;
}

void Widget_Toggle::releaseFingerUp(int, FingerInfo*) {}

bool Widget_Toggle::releaseFingerLeft(int, FingerInfo*) {
    return true;
}

void Widget_Toggle::notifyFingerLost(int, FingerInfo*) {}

}  // namespace Quendal
