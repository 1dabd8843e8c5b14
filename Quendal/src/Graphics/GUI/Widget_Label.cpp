/*
 * Draws a box with an optional background picture and a piece of text fitted inside it. Text is
 * measured once at scale 1, and that size together with the box and padding gives the text scale,
 * which in turn gives the offset from the label's centre; drawing and textBox both read these
 * stored results. Setters that change text, size or font therefore have to redo the fit in that
 * order. The background keeps its own UV rectangle, which tiling stretches and the tile animation
 * shifts.
 */
#include "Graphics/GUI/Widget_Label.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Fonts/TextRenderer.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cstdio>

namespace Quendal {

namespace {

const char* kWidgetLabelTag = "Quendal";
// Replaces the label's own text colour entirely while the label is disabled.
const Color kDisabledTextColor(0, 0, 0, 96);

}  // namespace

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_LABEL, position, size, WO_PORTRAIT, 1) {
    // Named as well, so a later reloadFont finds it again.
    mFontName = "normal";
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background)
    : Widget_Label(id, position, size) {
    mBGTexture = background;
    _setBackgroundRect();
}

Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                           const std::string& text, const std::string& font, float padding, VAlign vAlign,
                           HAlign hAlign)
    : Widget_Label(id, position, size, background, text, font, padding, padding, padding, padding, vAlign, hAlign) {}

// Paddings come in as fractions of the box and are stored in its units: 0.1 on a box 200 wide
// becomes 20. The order here is right, left, top, bottom, whereas setPadding takes left first.
Widget_Label::Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                           const std::string& text, const std::string& font, float paddingR, float paddingL,
                           float paddingT, float paddingB, VAlign vAlign, HAlign hAlign)
    : Widget(id, WT_LABEL, position, size, WO_PORTRAIT, 1), mBGTexture(background), mVAlign(vAlign),
      mHAlign(hAlign) {
    const Vector2 box = getSize();
    mPaddingL = paddingL * box.X;
    mPaddingR = paddingR * box.X;
    mPaddingT = paddingT * box.Y;
    mPaddingB = paddingB * box.Y;
    setFont(font);
    init();
    // The font must be set by now, because measuring dereferences it. Without a font the text is
    // not stored at all.
    if (!text.empty() && mFont != nullptr) {
        mText = text;
        _measureAndFit();
    }
    _setBackgroundRect();
}

// Leaves padding, alignment, font and texture untouched, which lets the constructor call it after
// those are set.
void Widget_Label::init() {
    mBGBlendColor = Color::White;
    mTile = Vector2(1, 1);
    mTileAnimation = Vector2();
    mTextColor = Color(0, 0, 0, 255);
    mBaseTextScale = 1.0f;
    mTextScale = 1.0f;
}

void Widget_Label::_setBackgroundRect() {
    if (mBGTexture) mBGRect = mBGTexture->getUVRect();
}

// Callers must have checked mFont. The scale comes before the offset, because the vertical offset
// depends on the scaled text height.
void Widget_Label::_measureAndFit() {
    mTextSize = mFont->measureString(mText, 1.0f);
    _setTextScale();
    _setTextTopLeft();
}

// Empty text, or a label without a font, keeps the previous measurements; draw and textBox test
// for both before using them.
void Widget_Label::setText(const std::string& text) {
    mText = text;
    if (mFont == nullptr || mText.empty()) return;
    // Text that measures no width leaves _setTextScale early, so without this it would inherit the
    // scale fitted to the previous text.
    mTextScale = mBaseTextScale;
    _measureAndFit();
}

// The text size was taken at scale 1 and does not depend on the box, so only the fit is redone.
// Padding stays in the units worked out from the earlier size.
void Widget_Label::setBaseSize(Vector2 size) {
    Widget::setBaseSize(size);
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::reloadFont() {
    Widget::reloadFont();
    if (mFont != nullptr) _measureAndFit();
}

void Widget_Label::setPadding(float left, float right, float top, float bottom) {
    const Vector2 box = getSize();
    mPaddingL = left * box.X;
    mPaddingR = right * box.X;
    mPaddingT = top * box.Y;
    mPaddingB = bottom * box.Y;
    _setTextScale();
    _setTextTopLeft();
}

// Only stores the padding; scale and offset take it up at the next fit, for example in setText or
// setBaseSize.
void Widget_Label::setTextEdgePaddingPercentSize(float fraction) {
    const Vector2 box = getSize();
    mPaddingL = mPaddingR = fraction * box.X;
    mPaddingT = mPaddingB = fraction * box.Y;
}

void Widget_Label::setTextEdgeTBPaddingPercentSize(float top, float bottom) {
    const Vector2 box = getSize();
    mPaddingT = top * box.Y;
    mPaddingB = bottom * box.Y;
}

// The tile counts survive a change of texture, but any scrolled or set offset starts again at the
// new texture's minimum UV.
void Widget_Label::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
    _setBackgroundRect();
    _applyTile();
}

void Widget_Label::setTile(const Vector2& tile) {
    mTile = tile;
    _applyTile();
}

// Takes the columns from tile.X and derives the rows, ignoring tile.Y. With 4 columns, aspect 1
// and a box of 200 by 100, the rows become 4 * 100 / 200 = 2.
void Widget_Label::setTile(const Vector2& tile, float aspect) {
    const Vector2 box = getSize();
    mTile.X = tile.X;
    // A box without width has no aspect to keep: the rows stay as they were.
    if (box.X != 0.0f) mTile.Y = tile.X * (aspect * box.Y) / box.X;
    _applyTile();
}

void Widget_Label::_applyTile() {
    if (!mBGTexture) return;
    const Vector2 span = mBGTexture->getMaxUV() - mBGTexture->getMinUV();
    // A tile of (3, 2) makes the rectangle three spans wide and two high, so it reaches past the
    // texture's own region.
    mBGRect = Rect(mBGTexture->getMinUV(), span * mTile);
}

// An absolute UV position, not one relative to the texture's minimum UV.
void Widget_Label::setTileOffset(const Vector2& offset) {
    mBGRect.UpperLeft = offset;
}

void Widget_Label::setTileAnimation(const Vector2& step) {
    mTileAnimation = step;
}

// Returns the size of the current UV rectangle, tiling included, and prints the values behind it.
// Without a texture it logs an error and returns a default vector.
Vector2 Widget_Label::getTileOffsetBySize() {
    if (!mBGTexture) {
        Logger::printf(kWidgetLabelTag, Logger::SEV_ERROR, "Label %s has no background texture to measure\n",
                       getName());
        return Vector2();
    }
    const Vector2 box = getSize();
    std::printf("Rect info - upperleft: %f, %f -- size: %f, %f\n", mBGRect.UpperLeft.X, mBGRect.UpperLeft.Y,
                mBGRect.Size.X, mBGRect.Size.Y);
    std::printf("Tile: %f, %f\n", mTile.X, mTile.Y);
    std::printf("Texture size: %f, %f\n", mBGTexture->getSize().X, mBGTexture->getSize().Y);
    std::printf("Widget size: %f, %f\n", box.X, box.Y);
    return mBGRect.Size;
}

// Three quarters of the inner width at most, less when the height is short.
// Text that measures no width keeps the scale it had: there is nothing to fit.
void Widget_Label::_setTextScale() {
    const Vector2 box = getSize();
    if (mTextSize.X == 0.0f) return;
    const float available = box.X - (mPaddingL + mPaddingR);
    // The scale can enlarge as well as shrink. With a share of three quarters, text 100 wide in an
    // unpadded box 200 wide gets 1.5; if it is 40 high and the inner height is 30, the height test
    // below lowers that to 0.75.
    mTextScale = TEXT_WIDTH_SHARE * available / mTextSize.X;
    if (available < mTextSize.X * mTextScale) mTextScale = available / mTextSize.X;
    const float innerHeight = box.Y - (mPaddingT + mPaddingB);
    if (mTextSize.Y > 0.0f && mTextSize.Y * mTextScale > innerHeight) mTextScale = std::min(mTextScale, innerHeight / mTextSize.Y);
}

// The offset is subtracted from the centre, so positive values move the text up and left. In a box
// 100 high with a top padding of 10 it is 40, which puts the top of the text 10 below the box's
// edge.
void Widget_Label::_setTextTopLeft() {
    const Vector2 box = getSize();
    const float height = mTextSize.Y * mTextScale;
    switch (mVAlign) {
        case VA_TOP: mTextOffset = Vector2(0.0f, box.Y * 0.5f - mPaddingT); break;
        case VA_CENTER: mTextOffset = Vector2(0.0f, height * 0.5f); break;
        case VA_BOTTOM: mTextOffset = Vector2(0.0f, height + mPaddingB - box.Y * 0.5f); break;
    }
    // X marks the point the text is justified from: left edge, right edge or middle. This switch
    // adjusts the X that the vertical one has just set, so it must come second. Centred text with
    // 20 of left padding and none on the right moves 10 to the right.
    switch (mHAlign) {
        case HA_LEFT: mTextOffset.X += box.X * 0.5f - mPaddingL; break;
        case HA_RIGHT: mTextOffset.X -= box.X * 0.5f - mPaddingR; break;
        default: mTextOffset.X -= (mPaddingL - mPaddingR) * 0.5f; break;
    }
}

bool Widget_Label::update(float dt, WidgetActionRet& ret) {
    (void)dt;
    (void)ret;
    // The step is applied once per update, whatever dt is, so scrolling speed follows the update
    // rate.
    if (mTileAnimation != Vector2()) mBGRect.UpperLeft += mTileAnimation;
    return false;
}

Vector2 Widget_Label::_textAnchor() { return getWorldPosition() + mDrawOffset - mTextOffset; }

// Uses the smaller axis so that text keeps its proportions when the label is scaled unevenly.
float Widget_Label::_drawnTextScale() const {
    const Vector2 scale = getLocalScale();
    return mTextScale * std::min(scale.X, scale.Y);
}

Color Widget_Label::textColor() const { return _scaleColor(mEnabled ? mTextColor : kDisabledTextColor); }

float Widget_Label::textLineHeight() const { return mFont != nullptr ? mFont->getLineHeight() * _drawnTextScale() : 0.0f; }

// With no font or text the box collapses to the anchor point. The label's angle is not taken into
// account.
AABB Widget_Label::textBox() {
    const Vector2 at = _textAnchor();
    if (mFont == nullptr || mText.empty()) return AABB(at, at);
    const float scale = _drawnTextScale();
    // Measured whole, as drawing measures it: the font ends a line at "\n",
    // "\r" and U+2028 alike, and every line of a centred piece starts where
    // its widest does, so the widest line is the box's width.
    const float width = mFont->measureString(mText, scale).X;
    float left = at.X;
    if (mHAlign == HA_RIGHT) left -= width;
    else if (mHAlign == HA_CENTER) left -= 0.5f * width;
    return AABB(Vector2(left, at.Y), Vector2(left + width, at.Y + mTextSize.Y * scale));
}

// The background takes the label's layer and the text the one above it; without a background the
// text uses the label's layer itself. An untextured label treats a white blend colour as having no
// background.
void Widget_Label::draw(SpriteBatch* batch) {
    const float angle = _getAngle();
    int layer = getLayer();
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    if (mBGTexture) {
        batch->drawQuad(layer, mBGTexture, centre, angle, getSize(), mBGRect, _scaleColor(mBGBlendColor));
        ++layer;
    } else if (mBGBlendColor != Color::White) {
        batch->drawQuadColored(layer, centre, angle, getSize(), _scaleColor(mBGBlendColor));
        ++layer;
    }
    if (mFont == nullptr || mText.empty() || sHideText) return;
    // Has to agree with the horizontal case in _setTextTopLeft, since the anchor is the point this
    // justification works from.
    const SpriteBatch::Justification justification = mHAlign == HA_LEFT    ? SpriteBatch::JUSTIFY_LEFT
                                                     : mHAlign == HA_RIGHT ? SpriteBatch::JUSTIFY_RIGHT
                                                                           : SpriteBatch::JUSTIFY_CENTER;
    const Vector2 scale = getLocalScale();
    const float ownScale = std::min(scale.X, scale.Y);
    // A label draws what lies in its box; one without a box (an anchor of
    // bare text) has nothing to keep its text within. The text is drawn at
    // the label's own scale and the box at its world scale (a group's
    // included), so the box is the larger of the two: text fitted to the
    // label is never cut while a group around it grows or shrinks.
    const Vector2 drawn = getSize();
    const Vector2 size(std::max(drawn.X, mBaseSize.X * ownScale), std::max(drawn.Y, mBaseSize.Y * ownScale));
    // The early return lies above this line, so each beginText is matched by the endText below.
    batch->beginText();
    if (size.X > 0.0f && size.Y > 0.0f) {
        TextRenderer::drawStringInBox(*batch, layer, mFont, mText, _textAnchor(), {centre, size}, angle,
                                      _drawnTextScale(), textColor(), justification);
    } else {
        TextRenderer::drawString(*batch, layer, mFont, mText, _textAnchor(), angle, _drawnTextScale(), textColor(),
                                 justification);
    }
    batch->endText();
}

}  // namespace Quendal
