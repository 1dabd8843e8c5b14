/*
 * Runs a list of strings through a box one at a time, like a ticker, and reports taps on it. The
 * update step moves the current string in the chosen direction and, once it has left the padded
 * text rectangle, starts the next one, going back to the first after the last. Touch handling runs
 * beside this: one finger is held at a time, and lifting it raises a flag that the next update
 * passes on to the caller.
 */
#include "Graphics/GUI/Widget_MovingTextBox.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include <cstdio>

namespace Quendal {

namespace {

const Color kHeldTint(128, 128, 128, 255);
const Color kDisabledText(0, 0, 0, 96);

}  // namespace

Widget_MovingTextBox::Widget_MovingTextBox(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_MOVING_TEXT_BOX, position, size, WO_PORTRAIT, 1) {}

void Widget_MovingTextBox::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
}

// Paddings are in the same units as the box size, not fractions of it.
void Widget_MovingTextBox::setPadding(float left, float right, float top, float bottom) {
    mPaddingLeft = left;
    mPaddingRight = right;
    mPaddingTop = top;
    mPaddingBottom = bottom;
    _updateBorders();
}

void Widget_MovingTextBox::setBaseSize(Vector2 size) {
    Widget::setBaseSize(size);
    _updateBorders();
}

// The rectangle is in world coordinates, taken from the widget's position at the time of the call.
// A box 200 wide centred at X 100 with 10 of padding on both sides gives a left edge of 10 and a
// width of 180.
void Widget_MovingTextBox::_updateBorders() {
    const Vector2 size = getSize();
    mTextRect = Rect(getWorldPosition() - size * 0.5f + Vector2(mPaddingLeft, mPaddingTop),
                     size - Vector2(mPaddingLeft + mPaddingRight, mPaddingTop + mPaddingBottom));
}

// The size is measured once, with the font and scale in force now, so both should be set before
// strings are added. Without a font it stays zero. A negative mCurrentString means that nothing is
// running yet, so the first string starts at once and later ones wait their turn.
void Widget_MovingTextBox::addString(const std::string& text) {
    Line line{.text = text, .size = Vector2()};
    if (mFont != nullptr) line.size = mFont->measureString(text, mTextScale);
    mStrings.push_back(line);
    if (mCurrentString < 0) {
        mCurrentString = 0;
        _setTextStartingPos();
    }
}

void Widget_MovingTextBox::advanceToNextString() {
    if (mStrings.empty()) return;
    // A list of one string wraps to itself and simply runs again.
    mCurrentString = mCurrentString + 1 >= int(mStrings.size()) ? 0 : mCurrentString + 1;
    _setTextStartingPos();
}

// Places the string just outside the side it enters from. Moving left through a box 200 wide, text
// 60 wide starts with its middle at 130, so its left edge touches the box's edge at 100.
void Widget_MovingTextBox::_setTextStartingPos() {
    if (mCurrentString < 0 || mCurrentString >= int(mStrings.size())) return;
    const Vector2 size = getSize();
    const Vector2 text = mStrings[size_t(mCurrentString)].size;
    switch (mDirection) {
        case DIR_RIGHT: mTextOffset = Vector2(-(size.X + text.X) / 2.0f, -text.Y / 2.0f); break;
        case DIR_UP: mTextOffset = Vector2(-text.X / 2.0f, (size.Y + text.Y) / 2.0f); break;
        case DIR_DOWN: mTextOffset = Vector2(-text.X / 2.0f, -(size.Y + text.Y) / 2.0f); break;
        default: mTextOffset = Vector2((size.X + text.X) / 2.0f, -text.Y / 2.0f); break;
    }
}

// Lets go of the finger but keeps a tap that has already been recorded, which the next update
// still reports.
void Widget_MovingTextBox::reset() {
    mFingerId = -1;
}

bool Widget_MovingTextBox::update(float dt, WidgetActionRet& ret) {
    if (mCurrentString >= 0 && mCurrentString < int(mStrings.size())) {
        const float step = mSpeed * dt;
        const Vector2 text = mStrings[size_t(mCurrentString)].size;
        // Taken before the offset moves, which is why each exit test below adds or subtracts the
        // step again.
        const Vector2 at = getWorldPosition() + mTextOffset;
        bool gone = false;
        switch (mDirection) {
            case DIR_RIGHT:
                mTextOffset.X += step;
                gone = at.X + step - text.X / 2.0f > mTextRect.UpperLeft.X + mTextRect.Size.X;
                break;
            case DIR_UP:
                mTextOffset.Y -= step;
                gone = at.Y - step + text.Y / 2.0f < mTextRect.UpperLeft.Y;
                break;
            case DIR_DOWN:
                mTextOffset.Y += step;
                gone = at.Y + step - text.Y / 2.0f > mTextRect.UpperLeft.Y + mTextRect.Size.Y;
                break;
            default:
                mTextOffset.X -= step;
                // The string is gone when its trailing edge passes the rectangle: with a left edge
                // at 10, text 60 wide must have its middle below -20.
                gone = at.X - step + text.X / 2.0f < mTextRect.UpperLeft.X;
                break;
        }
        if (gone) advanceToNextString();
    }
    if (!mTouched) return false;
    std::printf("firing touch event\n");
    // Cleared before reporting, so one tap is returned by one update only.
    mTouched = false;
    ret.valBool = true;
    return true;
}

// The diagnostic lines on standard output are the box's own and are kept.
bool Widget_MovingTextBox::acceptNewFingerDown(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::acceptfinger( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    // -1 stands for no finger; while one is held, others are turned down.
    if (mFingerId != -1) return false;
    std::printf("accepted.\n");
    mFingerId = fingerId;
    return true;
}

// False only for the held finger, so moving does not end its hold.
bool Widget_MovingTextBox::releaseFingerMoved(int fingerId, FingerInfo*) {
    return fingerId != mFingerId;
}

bool Widget_MovingTextBox::releaseFingerStayed(int fingerId, FingerInfo*) {
    return fingerId != mFingerId;
}

// Lifting the held finger is what counts as a tap. Leaving the box or losing the finger frees it
// without setting the flag.
void Widget_MovingTextBox::releaseFingerUp(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::releaseFingerUp( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    if (fingerId != mFingerId) return;
    std::printf("setting touched flag!\n");
    mTouched = true;
    mFingerId = -1;
}

bool Widget_MovingTextBox::releaseFingerLeft(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::releaseFingerLeft( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    if (fingerId != mFingerId) return false;
    std::printf("released!\n");
    mFingerId = -1;
    return true;
}

void Widget_MovingTextBox::notifyFingerLost(int fingerId, FingerInfo*) {
    if (fingerId == mFingerId) mFingerId = -1;
}

void Widget_MovingTextBox::draw(SpriteBatch* batch) {
    int layer = getLayer();
    const float angle = _getAngle();
    if (mBGTexture) {
        // While a finger is held, the tint replaces the blend colour rather than combining with
        // it.
        const Color tint = mFingerId == -1 ? mBGBlendColor : kHeldTint;
        batch->drawQuad(layer, mBGTexture, getWorldPosition() + mDrawOffset, angle, getSize(), tint);
        ++layer;
    }
    if (mFont == nullptr || mCurrentString < 0 || mCurrentString >= int(mStrings.size())) return;
    // Clipping to the text rectangle lets a string slide in and out at the padding instead of
    // showing outside the box. The scale is the one addString measures with.
    batch->drawStringClipped(layer, mFont, mStrings[size_t(mCurrentString)].text, getWorldPosition() + mTextOffset,
                             mTextRect, angle, mTextScale, mEnabled ? mTextColor : kDisabledText,
                             SpriteBatch::JUSTIFY_CENTER);
}

}  // namespace Quendal
