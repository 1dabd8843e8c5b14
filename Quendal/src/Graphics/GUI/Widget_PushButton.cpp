/*
 * Draws a textured button with a caption fitted to its box, and turns finger callbacks into press
 * and release events. The callbacks don't report anything themselves: they set flags, and update
 * later hands these out one per call, with ret.valBool true for a press and false for a release. A
 * plain button fires when the finger that holds it goes up, while a react-on-down button fires at
 * touch and reports the release separately. The highlight set by the same callbacks selects the
 * texture, tint, text colour and text offset in draw.
 */
#include "Graphics/GUI/Widget_PushButton.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Fonts/TextRenderer.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include <algorithm>

namespace Quendal {

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_PUSH_BUTTON, position, size, WO_PORTRAIT, 1) {
    // Named as well, so a later reloadFont finds it again (fonts may come
    // after the layout, as they do while the title menu boots).
    mFontName = "normal";
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> normal,
                                     bool reactOnDown)
    : Widget_PushButton(id, position, size) {
    mNormalTexture = normal;
    mReactOnDown = reactOnDown;
    if (mNormalTexture) mNormalRect = mNormalTexture->getUVRect();
}

Widget_PushButton::Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> normal,
                                     bool reactOnDown, std::string caption, const std::string& font)
    : Widget(id, WT_PUSH_BUTTON, position, size, WO_PORTRAIT, 1), mNormalTexture(normal),
      mReactOnDown(reactOnDown), mCaption(std::move(caption)) {
    if (mNormalTexture) mNormalRect = mNormalTexture->getUVRect();
    // reloadFont fits the caption once the font is found.
    setFont(font);
}

Widget_PushButton::Widget_PushButton(const Widget_PushButton& other) : Widget(other) {
    // Labels and their group are not copied. The destructor deletes mLabelGroup, so sharing the
    // pointer would delete it twice; a copy-assigned button likewise keeps the labels it already
    // had.
    _copyLook(other);
}

Widget_PushButton& Widget_PushButton::operator=(const Widget_PushButton& other) {
    if (this == &other) return *this;
    Widget::operator=(other);
    _copyLook(other);
    return *this;
}

Widget_PushButton::~Widget_PushButton() {
    delete mLabelGroup;
}

// Shared by the copy constructor and the assignment. It also carries live press state, so a copy
// taken during a press holds the same finger id and any event not yet reported. A new field of the
// button has to be added here, or copies silently miss it.
void Widget_PushButton::_copyLook(const Widget_PushButton& other) {
    mPressingFinger = other.mPressingFinger;
    mNormalTexture = other.mNormalTexture;
    mHilightTexture = other.mHilightTexture;
    mNormalRect = other.mNormalRect;
    mHilightRect = other.mHilightRect;
    mTile = other.mTile;
    mTileAnimation = other.mTileAnimation;
    mReactOnDown = other.mReactOnDown;
    mFirePressed = other.mFirePressed;
    mFireReleased = other.mFireReleased;
    mHilighted = other.mHilighted;
    mAcceptEnteringFinger = other.mAcceptEnteringFinger;
    mColor = other.mColor;
    mTextOffset = other.mTextOffset;
    mTextHilightOffset = other.mTextHilightOffset;
    mPaddingH = other.mPaddingH;
    mPaddingV = other.mPaddingV;
    mTextScale = other.mTextScale;
    mCaption = other.mCaption;
    mTextColor = other.mTextColor;
    mTextHilightColor = other.mTextHilightColor;
    mDisabledColor = other.mDisabledColor;
    mDisabledTextColor = other.mDisabledTextColor;
    mHilightColor = other.mHilightColor;
}

// Restores interaction state and look to defaults, but leaves textures, caption, text scale and
// mReactOnDown as they are.
void Widget_PushButton::init() {
    mPressingFinger = -1;
    mFirePressed = mFireReleased = mHilighted = mAcceptEnteringFinger = false;
    mColor = Color::White;
    mTextColor = Color(0, 0, 0, 255);
    mTextHilightColor = mDisabledColor = mDisabledTextColor = mHilightColor = Color(127, 127, 127, 255);
    mTextOffset = mTextHilightOffset = Vector2();
    mPaddingH = 20.0f;
    mPaddingV = 5.0f;
    mTile = Vector2(1, 1);
    mTileAnimation = Vector2();
}

void Widget_PushButton::setLocalPosition(const Vector2& position) {
    if (mLabelGroup != nullptr) mLabelGroup->setLocalPosition(Vector2(position));
    Widget::setLocalPosition(position);
}

void Widget_PushButton::applyPositionOffset(const Vector2& offset) {
    if (mLabelGroup != nullptr) mLabelGroup->applyPositionOffset(offset);
    Widget::applyPositionOffset(offset);
}

void Widget_PushButton::setLocalScale(const Vector2& scale) {
    // The base class goes first because _resizeFont reads getSize() to fit the caption.
    Widget::setLocalScale(scale);
    _resizeFont();
}

void Widget_PushButton::reloadFont() {
    // The caption is fitted afterwards, against the font the base class leaves in mFont.
    Widget::reloadFont();
    _resizeFont();
}

void Widget_PushButton::reset() {
    // Drops the held finger and any event that update has not reported yet.
    mPressingFinger = -1;
    mHilighted = mFirePressed = mFireReleased = false;
}

// The paddings are totals, taken once per axis. A caption that measures no
// width keeps the scale it had: there is nothing to fit.
void Widget_PushButton::_resizeFont() {
    if (mFont == nullptr) return;
    const Vector2 box = getSize();
    const Vector2 text = mFont->measureString(mCaption, 1.0f);
    if (text.X == 0.0f) return;
    const float available = box.X - mPaddingH;
    // The caption aims for three quarters of the padded width. A 220 by 45 box with paddings 20
    // and 5 leaves 200 by 40, so a 300 by 40 caption gets 0.75 * 200 / 300 = 0.5 and draws 150
    // wide.
    mTextScale = 0.75f * available / text.X;
    if (available < text.X * mTextScale) mTextScale = available / text.X;
    const float innerHeight = box.Y - mPaddingV;
    // Height can only shrink the result. With an inner height of 10, the same caption at 0.5 would
    // be 20 high, so the scale drops to 10 / 40 = 0.25.
    if (text.Y > 0.0f && text.Y * mTextScale > innerHeight) mTextScale = std::min(mTextScale, innerHeight / text.Y);
}

// Rebuilds both source rectangles from the texture's own UV range, with the extent multiplied by
// mTile: a range of 0 to 1 with a tile of (2, 1) becomes 2 wide and 1 high. The corner returns to
// the minimum UV, so any scroll gathered by the tile animation starts over.
void Widget_PushButton::_applyTile() {
    for (auto [texture, rect] : {std::pair{&mNormalTexture, &mNormalRect}, std::pair{&mHilightTexture, &mHilightRect}}) {
        if (!*texture) continue;
        *rect = Rect((*texture)->getMinUV(), ((*texture)->getMaxUV() - (*texture)->getMinUV()) * mTile);
    }
}

void Widget_PushButton::setTileAnimation(const Vector2& step) {
    // The step is in UV units per update call and is not scaled by frame time.
    mTileAnimation = step;
}

void Widget_PushButton::addLabel(Widget_Label* label) {
    // The group is created with the first label, at the button's current world position, and is
    // owned by the button.
    if (mLabels.empty() && mLabelGroup == nullptr) {
        mLabelGroup = new Widget_Group(-1, getWorldPosition(), Vector2(1, 1));
    }
    // Each label is listed twice: the group updates and moves it, while mLabels lets draw push the
    // text offset and colour to it.
    mLabels.push_back(label);
    mLabelGroup->addWidget(label);
}

bool Widget_PushButton::acceptNewFingerDown(int fingerId, FingerInfo* info) {
    (void)info;
    mHilighted = true;
    // A disabled button that holds no finger still takes this one, but before _takeFinger can
    // raise an event. releaseFingerUp checks mEnabled again, so lifting the finger stays silent
    // too.
    if (!mEnabled && mPressingFinger == -1) {
        mPressingFinger = fingerId;
        return true;
    }
    return _takeFinger(fingerId);
}

// A react-on-down button fires at once and holds no finger; any other takes
// the finger unless one already presses it.
bool Widget_PushButton::_takeFinger(int fingerId) {
    if (mReactOnDown) {
        mFirePressed = true;
        mPressingFinger = -1;
        return true;
    }
    if (mPressingFinger != -1) return false;
    mPressingFinger = fingerId;
    return true;
}

bool Widget_PushButton::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    (void)info;
    if (!mAcceptEnteringFinger) return false;
    mHilighted = true;
    return _takeFinger(fingerId);
}

bool Widget_PushButton::releaseFingerMoved(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    // The press is left untouched, so a moving finger keeps holding the button until it goes up,
    // leaves or is lost.
    return false;
}

bool Widget_PushButton::releaseFingerStayed(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return false;
}

void Widget_PushButton::releaseFingerUp(int fingerId, FingerInfo* info) {
    (void)info;
    // A plain button fires here, on the finger that pressed it, and only if it is enabled at that
    // moment. A react-on-down button normally holds no finger, so it falls to the second branch
    // and reports its release.
    if (mPressingFinger == fingerId) {
        if (!mReactOnDown && mEnabled) mFirePressed = true;
        mPressingFinger = -1;
    } else if (mReactOnDown) {
        if (mEnabled) mFireReleased = true;
        mPressingFinger = -1;
    }
    mHilighted = false;
}

bool Widget_PushButton::releaseFingerLeft(int fingerId, FingerInfo* info) {
    (void)info;
    // Sliding off cancels a held press without an event. A react-on-down button has already fired,
    // so it reports a release instead.
    if (mPressingFinger == fingerId) {
        mPressingFinger = -1;
    } else if (mReactOnDown && mEnabled) {
        mFireReleased = true;
    }
    mHilighted = false;
    return true;
}

void Widget_PushButton::notifyFingerLost(int fingerId, FingerInfo* info) {
    (void)info;
    // A lost finger raises no event at all, not even the release of a react-on-down button.
    if (mPressingFinger == fingerId) mPressingFinger = -1;
    mHilighted = false;
}

bool Widget_PushButton::update(float dt, WidgetActionRet& ret) {
    // Each call reports at most one event, press first. If a touch begins and ends between two
    // updates, this call returns the press and the next one the release; label updates and tile
    // scrolling wait while events are reported.
    if (mFirePressed) {
        mFirePressed = false;
        ret.valBool = true;
        return true;
    }
    if (mFireReleased) {
        mFireReleased = false;
        ret.valBool = false;
        return true;
    }
    if (mLabelGroup != nullptr) mLabelGroup->update(dt, ret);
    if (mTileAnimation != Vector2()) {
        mNormalRect.UpperLeft += mTileAnimation;
        mHilightRect.UpperLeft += mTileAnimation;
    }
    return false;
}

Color Widget_PushButton::_currentTextColor() const {
    if (!mEnabled) return mDisabledTextColor;
    return mHilighted ? mTextHilightColor : mTextColor;
}

// Centres the scaled caption on the button, shifted by the draw offset and the current text
// offset. With a centre of (100, 50), no offsets, an 80 by 20 caption and scale 0.5, the box runs
// from (80, 45) to (120, 55). Without a font it shrinks to a point.
AABB Widget_PushButton::captionBox() {
    const Vector2 size = mFont != nullptr ? mFont->measureString(mCaption, 1.0f) * mTextScale : Vector2();
    const Vector2 topLeft =
        getWorldPosition() + mDrawOffset + (mHilighted ? mTextHilightOffset : mTextOffset) - size * 0.5f;
    return AABB(topLeft, topLeft + size);
}

Color Widget_PushButton::captionColor() const { return _scaleColor(_currentTextColor()); }

void Widget_PushButton::draw(SpriteBatch* batch) {
    // Without a normal texture nothing is drawn, the caption included, and the labels keep their
    // previous offset and colour.
    if (!mNormalTexture) return;
    const float angle = _getAngle();
    const int layer = getLayer();
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const bool showHilight = mHilighted && mHilightTexture;
    // Disabled wins over highlighted. A highlighted button without a highlight texture keeps the
    // normal one but still takes the highlight tint.
    const Color tint = !mEnabled ? mDisabledColor : mHilighted ? mHilightColor : mColor;
    batch->drawQuad(layer, showHilight ? mHilightTexture : mNormalTexture, centre, angle, getSize(),
                    showHilight ? mHilightRect : mNormalRect, _scaleColor(tint));

    if (mFont != nullptr && !mCaption.empty() && !sHideText) {
        batch->beginText();
        // captionBox has already centred the text, so it is drawn left-justified from the top-left
        // corner, one layer above the quad.
        TextRenderer::drawString(*batch, layer + 1, mFont, mCaption, captionBox().Min, angle, mTextScale,
                                 captionColor(), SpriteBatch::JUSTIFY_LEFT);
        batch->endText();
    }
    const Vector2 offset = mHilighted ? mTextHilightOffset : mTextOffset;
    const Color textColor = _currentTextColor();
    // The labels are not drawn here; they only receive the offset and colour that match the
    // button's state.
    for (Widget_Label* label : mLabels) {
        label->mDrawOffset = offset;
        label->mTextColor = textColor;
    }
}

}  // namespace Quendal
