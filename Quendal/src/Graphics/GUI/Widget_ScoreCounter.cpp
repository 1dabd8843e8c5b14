/*
 * Shows a number as a row of digits that roll into place one position at a time, and reports taps
 * on itself. Setting a value resets the row to zeros; update then moves the current digit through
 * rolling, decelerating and settling, and advanceToNextString picks the next digit or position
 * between these phases. Positions count from the left, and direction 0 means upwards on a Y axis
 * that grows downwards. A tap is stored by releaseFingerUp and returned by the next update.
 */
#include "Graphics/GUI/Widget_ScoreCounter.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"

#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

const float kScoreCounterPi = 3.14159265f;
const Color kHeldColor(128, 128, 128, 255);
const Color kScoreCounterDisabledText(0, 0, 0, 96);

int decimalDigits(int value) {
    int count = 1;
    // Both signs are tested, so no negation is needed that could overflow on the smallest int.
    // Zero counts as one digit, and 1234 takes three divisions to give 4.
    while (value >= 10 || value <= -10) {
        value /= 10;
        ++count;
    }
    return count;
}

}  // namespace

Widget_ScoreCounter::Widget_ScoreCounter(int id, const Vector2& position, const Vector2& size)
    : Widget(id, WT_SCORE_COUNTER, position, size, WO_PORTRAIT, 1) {
    init();
    // A clip box of no size would count every digit as gone at once.
    _updateBorders();
}

void Widget_ScoreCounter::init() {
    mDigitStrings.assign(10, DigitString());
    for (int d = 0; d < 10; ++d) {
        DigitString& digit = mDigitStrings[size_t(d)];
        digit.text = TextManager::getString(StringHelper::intToStr(d));
        // Sizes are measured at the current font and text scale; without a font they are zero.
        digit.size = mFont != nullptr ? mFont->measureString(digit.text, mTextScale) : Vector2();
    }
    // This is an index, not a count: 407 has three digits, so it is 2. Depending on the mode,
    // rolling starts at the leftmost position or at this one.
    mLastDigit = decimalDigits(mValue) - 1;
    mCurrentDigit = mMode == MODE_FIRST_LAST ? 0 : mLastDigit;
    mShownDigits.assign(size_t(mLastDigit + 1), 0);
    mDirection = 0;
}

void Widget_ScoreCounter::setValue(int value) {
    // Negative values show as 0. init puts every digit back to 0, so setting the same value again
    // restarts the row.
    mValue = value < 0 ? 0 : value;
    init();
}

void Widget_ScoreCounter::setBaseSize(Vector2 size) {
    Widget::setBaseSize(size);
    _updateBorders();
}

// Insets the widget's box by the margins, in world coordinates. A 60 by 40 counter centred at
// (100, 50) with margins of 5 gets a clip box at (75, 35) sized 50 by 30.
void Widget_ScoreCounter::_updateBorders() {
    const Vector2 size = getSize();
    mClipBox = Rect(getWorldPosition() - size * 0.5f + Vector2(mMarginLeft, mMarginTop),
                    size - Vector2(mMarginLeft + mMarginRight, mMarginTop + mMarginBottom));
}

// A digit that rolls up starts half the height below the centre, and one that rolls down starts
// the same distance above it.
void Widget_ScoreCounter::_setTextStartingPos() {
    const float half = getSize().Y / 2.0f;
    mTextOffset = Vector2(0.0f, mDirection == 0 ? half : -half);
}

// For 407, position 0 divides by 100 and gives 4, position 1 gives 40 % 10 = 0, and position 2
// gives 7.
int Widget_ScoreCounter::_targetDigit(int position) const {
    int divisor = 1;
    for (int i = 0; i < mLastDigit - position; ++i) divisor *= 10;
    return (mValue / divisor) % 10;
}

// Moves the shown digit one step towards its target, or goes to the next position once they match.
// A target of 3 therefore passes 1 and 2 first, and the deceleration starts as soon as 3 is
// chosen.
void Widget_ScoreCounter::advanceToNextString() {
    if (!_rolling()) return;
    int& shown = mShownDigits[size_t(mCurrentDigit)];
    const int target = _targetDigit(mCurrentDigit);
    if (target < shown) {
        --shown;
        mDirection = 1;
    } else if (target > shown) {
        ++shown;
        mDirection = 0;
    } else {
        mCurrentDigit += mMode == MODE_FIRST_LAST ? 1 : -1;
    }
    // _rolling() is asked again because mCurrentDigit may just have moved, and it guards the index
    // that follows.
    if (_rolling() && mShownDigits[size_t(mCurrentDigit)] == _targetDigit(mCurrentDigit)) {
        mState = STATE_DECELERATING;
        mTime = 0.0f;
        const float height = mClipBox.Size.Y;
        // Chosen so that the speed reaches zero after exactly one clip height: speed 100 and
        // height 50 give 100, which stops after 1 second and 100 - 50 = 50 units.
        mDeceleration = height > 0.0f ? mSpeed * mSpeed / (2.0f * height) : 0.0f;
    }
    if (!mDigitStrings.empty()) _setTextStartingPos();
}

void Widget_ScoreCounter::reset() {
    mFingerId = -1;
}

bool Widget_ScoreCounter::update(float dt, WidgetActionRet& ret) {
    const float height = mClipBox.Size.Y;
    const float sign = mDirection == 0 ? -1.0f : 1.0f;
    const float halfText = mDigitStrings.empty() ? 0.0f : mDigitStrings[0].size.Y / 2.0f;
    const float y = getWorldPosition().Y;
    if (mState == STATE_ROLLING) {
        mTextOffset.Y += sign * mSpeed * dt;
        // The digit is gone once its trailing edge has passed the clip box, which is why half the
        // text height is added going up and subtracted going down.
        const bool goneUp = mDirection == 0 && y + mTextOffset.Y + halfText < mClipBox.UpperLeft.Y;
        const bool goneDown = mDirection == 1 && y + mTextOffset.Y - halfText > mClipBox.UpperLeft.Y + height;
        if (goneUp || goneDown) advanceToNextString();
    } else if (mState == STATE_DECELERATING) {
        mTime += dt;
        if (mSpeed - mTime * mDeceleration >= 0.0f) {
            // Carries the digit from half a height before the centre to half a height past it,
            // where the settling phase picks it up.
            mTextOffset.Y = sign * (mTime * mSpeed - mDeceleration * mTime * mTime / 2.0f - height / 2.0f);
        } else {
            mState = STATE_SETTLING;
            mTime = 0.0f;
        }
    } else if (mState == STATE_SETTLING) {
        mTime += dt;
        // A settle time of zero or less ends the phase at once, which also keeps the division
        // below from meeting zero.
        if (mTime > mSettleTime || mSettleTime <= 0.0f) {
            mTime = 0.0f;
            mState = STATE_ROLLING;
            advanceToNextString();
        } else {
            // ease runs from 0 to -1, so the offset glides from half a height past the centre back
            // to 0. With height 50 rolling up, it goes from -25 through -12.5 at half time to 0.
            const float ease = std::cos(kScoreCounterPi * mTime / mSettleTime) * 0.5f - 0.5f;
            mTextOffset.Y = sign * (height / 2.0f + height / 2.0f * ease);
        }
    }
    // The flag is cleared as it is reported, so one tap yields one true result.
    if (!mTouched) return false;
    std::printf("firing touch event\n");
    mTouched = false;
    ret.valBool = true;
    return true;
}

void Widget_ScoreCounter::draw(SpriteBatch* batch) {
    int layer = getLayer();
    const float angle = _getAngle();
    const Vector2 size = getSize();
    if (mBGTexture) {
        batch->drawQuad(layer, mBGTexture, getWorldPosition() + mDrawOffset, angle, size,
                        mFingerId == -1 ? mBGColor : kHeldColor);
        // Digits go one layer up only when a background was drawn beneath them.
        ++layer;
    }
    if (mFont != nullptr && mDigitStrings.size() == 10) {
        const Color color = mEnabled ? mTextColor : kScoreCounterDisabledText;
        const float restY = -mDigitStrings[0].size.Y / 2.0f;
        for (int i = 0; i < int(mShownDigits.size()); ++i) {
            const int shown = mShownDigits[size_t(i)];
            const DigitString& digit = mDigitStrings[size_t(shown >= 0 && shown <= 9 ? shown : 0)];
            const float w = digit.size.X;
            // Each digit has a cell of left margin, glyph width and right margin. With w 20,
            // margins 5 and size.X 60, the first two centres lie at -15 and 15.
            const float x = float(i) * (mMarginRight + w / 2.0f) + float(i + 1) * (mMarginLeft + w / 2.0f) -
                            size.X / 2.0f;
            // Only the current digit follows the animated offset; the others stay at restY.
            const Vector2 at = getWorldPosition() + (i == mCurrentDigit ? mTextOffset + Vector2(x, 0.0f)
                                                                         : Vector2(x, restY));
            batch->drawStringClipped(layer, mFont, digit.text, at, mClipBox, angle, mTextScale, color,
                                     SpriteBatch::JUSTIFY_CENTER);
        }
    }
    Widget::draw(batch);
}

// The diagnostic lines on standard output are the counter's own and are kept.
bool Widget_ScoreCounter::acceptNewFingerDown(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::acceptfinger( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    if (mFingerId != -1) return false;
    std::printf("accepted.\n");
    mFingerId = fingerId;
    return true;
}

void Widget_ScoreCounter::releaseFingerUp(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::releaseFingerUp( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    if (fingerId != mFingerId) return;
    std::printf("setting touched flag!\n");
    // Only the finger that was accepted can complete a tap, and update delivers it.
    mTouched = true;
    mFingerId = -1;
}

bool Widget_ScoreCounter::releaseFingerLeft(int fingerId, FingerInfo*) {
    std::printf("MovinxBox::releaseFingerLeft( %d )  mFingerId[%d]\n", fingerId, mFingerId);
    if (fingerId != mFingerId) return false;
    std::printf("released!\n");
    // Leaving frees the counter without setting mTouched, so sliding off cancels the tap.
    mFingerId = -1;
    return true;
}

bool Widget_ScoreCounter::releaseFingerMoved(int fingerId, FingerInfo*) {
    // The holding finger is kept while it moves; a finger the counter does not hold is let go.
    return fingerId != mFingerId;
}

bool Widget_ScoreCounter::releaseFingerStayed(int fingerId, FingerInfo*) {
    return fingerId != mFingerId;
}

void Widget_ScoreCounter::notifyFingerLost(int fingerId, FingerInfo*) {
    if (fingerId == mFingerId) mFingerId = -1;
}

}  // namespace Quendal
