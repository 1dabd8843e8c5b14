/*
 * Shows a drum of numbers that a finger can drag and that coasts on after release. Finger events
 * add movement to mOffset, the distance of the selected entry from the centre; update turns that
 * distance into index steps, keeps the remainder and reports a changed value. Drawing uses the
 * same index and offset to place the neighbouring rows, and cuts every cell and digit to the
 * padded band by hand.
 */
#include "Graphics/GUI/Widget_NumberSpinner.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/VectorTools.h"

#include <cmath>

namespace Quendal {

// The drum's top speed is tied to the size given here: 3.5 widget heights per unit of dt.
Widget_NumberSpinner::Widget_NumberSpinner(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_NUMBER_SPINNER, position, size, WO_PORTRAIT, 1), mMaxSpeed(3.5f * size.Y) {
    setRange(1, 99, true);
}

// The blank entry is stored as -1 at index 0. The selection is kept by index, not by value: index
// 5 is the value 5 in a blank-first list from 1, but 14 in a blank-first list from 10. A maximum
// below the minimum adds no numbers.
void Widget_NumberSpinner::setRange(int minimum, int maximum, bool blankFirst) {
    mMinimum = minimum;
    mMaximum = maximum;
    mBlankFirst = blankFirst;
    mEntries.clear();
    if (blankFirst) mEntries.push_back(-1);
    for (int value = minimum; value <= maximum && maximum >= minimum; ++value) {
        mEntries.push_back(value);
        if (value == maximum) break;  // maximum may be INT_MAX
    }
    // An empty list gives -1 here, which the next line raises to 0, so the index is never left
    // negative.
    if (mSelectedIndex >= int(mEntries.size())) mSelectedIndex = int(mEntries.size()) - 1;
    if (mSelectedIndex < 0) mSelectedIndex = 0;
}

// A value that is not in the list leaves the selection alone. The change is not reported by
// update, which compares only against the index it starts with.
void Widget_NumberSpinner::setSelection(int value) {
    for (size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i] == value) {
            mSelectedIndex = int(i);
            return;
        }
    }
}

// Given as fractions of the widget and stored in its units, so a later resize does not rescale it.
void Widget_NumberSpinner::setPadding(float x, float y) {
    mPadding = Vector2(x, y) * getSize();
}

// The width is relative to the digit's height: 0.5 makes a digit half as wide as it is high.
void Widget_NumberSpinner::setNumberRect(int digit, Rect uv, float width) {
    if (digit < 0 || digit > 9) return;
    mDigitRects[digit] = uv;
    mDigitWidths[digit] = width;
}

void Widget_NumberSpinner::setNumberTexture(int digit, const SharedPtr<Texture>& texture) {
    if (digit < 0 || digit > 9) return;
    mDigitTextures[digit] = texture;
}

// -1 means either the blank entry or an empty list.
int Widget_NumberSpinner::getSelectedValue() const {
    if (mSelectedIndex < 0 || mSelectedIndex >= int(mEntries.size())) return -1;
    return mEntries[size_t(mSelectedIndex)];
}

// A widget 100 high with a padding of 5 and 3 visible rows has cells 30 high.
Vector2 Widget_NumberSpinner::_getCellSize() {
    const Vector2 inner = getSize() - mPadding * 2.0f;
    return Vector2(inner.X, inner.Y / mVisibleRows);
}

// The unit vector along which the drum turns: (0, 1) for an upright widget, turned with the
// widget's angle. Projecting onto it ignores sideways finger movement.
Vector2 Widget_NumberSpinner::_axis() {
    const float a = _getAngle();
    return Vector2(-std::sin(a), std::cos(a));
}

// The offset follows the finger directly, while the delta is kept for update to derive a speed
// from. The finger record is not owned here, so it has to stay valid until one of the release or
// reset paths clears the pointer.
void Widget_NumberSpinner::_updateFinger() {
    if (mFinger == nullptr) return;
    mFingerDelta = _axis().dot(mFinger->position - mFinger->lastPosition);
    mOffset += mFingerDelta;
}

void Widget_NumberSpinner::reset() {
    mFinger = nullptr;
}

bool Widget_NumberSpinner::update(float dt, WidgetActionRet& ret) {
    const int before = mSelectedIndex;
    // A step of no time (the shell's first update) moves nothing.
    const bool moves = dt > 0.0f;
    if (moves && mFinger != nullptr) {
        // Moves four fifths of the way to the finger's speed, which smooths jitter. From rest, a
        // movement of 10 in a step of 0.02 is a speed of 500 and gives 400.
        mVelocity += (mFingerDelta / dt - mVelocity) * 0.8f;
        if (std::fabs(mVelocity) > mMaxSpeed) mVelocity = std::copysign(mMaxSpeed, mVelocity);
    } else if (moves) {
        // Friction applies per update, not per unit of time.
        mVelocity *= mFriction;
        mOffset += mVelocity * dt;
        if (std::fabs(mVelocity) < mMinSpeed) {
            mVelocity = 0.0f;
            // Once the drum is slow it settles on the nearest entry, losing a fifth of the offset
            // each update: 10, 8, 6.4.
            mOffset *= 0.8f;
        }
    }
    // Both values feed into their own next value, so a single NaN would otherwise persist through
    // later updates.
    mVelocity = _finiteOrZero(mVelocity);
    mOffset = _finiteOrZero(mOffset);
    const float cell = _getCellSize().Y;
    const int count = int(mEntries.size());
    // A cell of no height would never bring the offset back within half a cell.
    if (cell <= 0.0f || count == 0) return false;
    // Whole turns of the drum bring every entry back to where it was: skipping
    // them keeps a wild offset from stepping cell by cell for ever.
    const float turn = cell * float(count);
    // With 10 cells of 30 a turn is 300, and an offset of 650 becomes 50.
    if (std::fabs(mOffset) > turn) mOffset = std::fmod(mOffset, turn);
    // Each cell the offset gives back brings the neighbour on the other side
    // to the centre, so the index steps against the offset's sign. For one
    // crossing that is the sign the offset has afterwards; an offset of more
    // than a cell (a fast drag) keeps stepping the same way.
    while (std::fabs(mOffset) > cell / 2.0f) {
        // With cells 30 high, an offset of 50 goes to 20 and then to -10, taking the index back by
        // two.
        const float sign = mOffset > 0.0f ? 1.0f : -1.0f;
        mOffset -= cell * sign;
        mSelectedIndex -= int(sign);
        if (mSelectedIndex >= count) mSelectedIndex = 0;
        if (mSelectedIndex < 0) mSelectedIndex = count - 1;
    }
    // Only the entry reached at the end is reported, not those passed on the way.
    if (mSelectedIndex == before) return false;
    ret.valInt1 = mEntries[size_t(mSelectedIndex)];
    return true;
}

bool Widget_NumberSpinner::acceptNewFingerDown(int, FingerInfo* info) {
    if (mFinger != nullptr || info == nullptr) return false;
    mFinger = info;
    // Clears the movement left from an earlier drag, which would otherwise feed into the new one's
    // speed.
    mFingerDelta = 0.0f;
    return true;
}

bool Widget_NumberSpinner::acceptNewFingerEntered(int, FingerInfo* info) {
    if (mFinger != nullptr || info == nullptr) return false;
    mFinger = info;
    return true;
}

bool Widget_NumberSpinner::releaseFingerMoved(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

// A resting finger must refresh the delta too, or update would go on steering by its last
// movement.
bool Widget_NumberSpinner::releaseFingerStayed(int, FingerInfo* info) {
    if (info == mFinger) _updateFinger();
    return false;
}

bool Widget_NumberSpinner::releaseFingerLeft(int, FingerInfo* info) {
    if (info == mFinger) {
        // The last movement is counted before the finger is let go.
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

// The velocity is kept, so the drum coasts on in update.
void Widget_NumberSpinner::releaseFingerUp(int, FingerInfo*) {
    mFinger = nullptr;
}

void Widget_NumberSpinner::notifyFingerLost(int, FingerInfo*) {
    mFinger = nullptr;
}

// Cells lie on the widget's layer, digits one above and the frame two above, so the frame covers
// rows that are sliding past.
void Widget_NumberSpinner::draw(SpriteBatch* batch) {
    const float angle = _getAngle();
    const int layer = getLayer();
    if (mFrameTexture) {
        batch->drawQuad(layer + 2, mFrameTexture, getWorldPosition() + mDrawOffset, angle, getSize(), Color::White);
    }
    const int count = int(mEntries.size());
    const Vector2 cell = _getCellSize();
    if (count > 0 && cell.Y > 0.0f) {
        // Rows are drawn evenly on both sides of the selection: 3 visible rows give k from -1 to
        // 1.
        const int n = int(mVisibleRows / 2.0f);
        for (int k = -n; k <= n; ++k) {
            const Vector2 centre(0.0f, float(k) * cell.Y + mOffset);
            if (mCellTexture) {
                _drawLocalQuad(batch, layer, mCellTexture, angle, centre, cell, mCellTexture->getUVRect(),
                               Color::White);
            }
            // The list is joined end to end: with 100 entries and index 0 selected, the row above
            // shows entry 99.
            int index = mSelectedIndex + k;
            if (index >= count) index -= count;
            if (index < 0) index += count;
            if (index < 0 || index >= count) continue;  // a list shorter than the visible rows
            const bool blank = mBlankFirst && index == 0;
            if (!blank) _drawNumber(batch, mEntries[size_t(index)], centre, cell.Y, angle);
        }
    }
    Widget::draw(batch);
}

// The place values from the ten-thousands down; leading zeros are skipped,
// so 0 draws nothing.
void Widget_NumberSpinner::_drawNumber(SpriteBatch* batch, int number, Vector2 centre, float cellHeight,
                                       float angle) {
    // Negative numbers must stop here, because their remainders are negative and would index
    // before the start of the digit tables.
    if (number <= 0) return;
    int digits[kMaxDigits];
    int used = 0;
    bool leading = true;
    // Five places are handled, so digits needs room for five. Higher places are dropped: 123456
    // would show as 23456.
    for (int place = 10000; place >= 1; place /= 10) {
        const int digit = (number / place) % 10;
        if (leading && digit == 0) continue;
        leading = false;
        digits[used++] = digit;
    }
    const float h = cellHeight * mDigitScale;
    float total = 0.0f;
    // Spacing is counted after the last digit too. With h at 20, widths of 0.5 and spacing of 0.1,
    // two digits take 24 and start 12 left of the centre.
    for (int i = 0; i < used; ++i) total += h * mDigitWidths[digits[i]] + h * mDigitSpacing;
    Vector2 cursor = centre + Vector2(-total / 2.0f, -h / 2.0f);
    for (int i = 0; i < used; ++i) {
        const Vector2 size(h * mDigitWidths[digits[i]], h);
        // A digit's own texture goes before the shared one; if neither is set, _drawLocalQuad
        // skips the digit.
        const SharedPtr<Texture>& page = mDigitTextures[digits[i]] ? mDigitTextures[digits[i]] : mDigitTexture;
        _drawLocalQuad(batch, getLayer() + 1, page, angle, cursor + size * 0.5f, size, mDigitRects[digits[i]],
                       mDigitColor);
        cursor.X += size.X + h * mDigitSpacing;
    }
}

// Cuts the quad at the top and bottom in the widget's unrotated coordinates and only then rotates
// it, so the cut edges turn with the widget. Width is not cut.
void Widget_NumberSpinner::_drawLocalQuad(SpriteBatch* batch, int layer, const SharedPtr<Texture>& texture,
                                          float angle, Vector2 centre, Vector2 size, Rect uv, const Color& color) {
    if (!texture || size.Y <= 0.0f) return;
    const float bandTop = -getSize().Y / 2.0f + mPadding.Y;
    const float bandBottom = getSize().Y / 2.0f - mPadding.Y;
    float top = centre.Y - size.Y / 2.0f;
    float bottom = centre.Y + size.Y / 2.0f;
    if (bottom <= bandTop || top >= bandBottom) return;
    // The picture keeps its texture coordinates per point: each cut side
    // loses as much of the rectangle as of the quad.
    const float uvPerPoint = uv.Size.Y / size.Y;
    if (top < bandTop) {
        uv.UpperLeft.Y += (bandTop - top) * uvPerPoint;
        uv.Size.Y -= (bandTop - top) * uvPerPoint;
        top = bandTop;
    }
    if (bottom > bandBottom) {
        uv.Size.Y -= (bottom - bandBottom) * uvPerPoint;
        bottom = bandBottom;
    }
    const Vector2 clipped(centre.X, (top + bottom) / 2.0f);
    batch->drawQuad(layer, texture, getWorldPosition() + VectorTools::rotate(clipped, angle), angle,
                    Vector2(size.X, bottom - top), uv, color, VCBM_MODULATE);
}

}  // namespace Quendal
