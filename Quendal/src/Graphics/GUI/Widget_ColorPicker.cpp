/*
 * Lays out a grid of colour swatches, lets a finger pick one and draws the grid with the picked
 * swatch one layer higher. The layout step fills the colours and the swatch size from the row and
 * column counts, and touches and swatch drawing are skipped until such a grid exists. A touch
 * stores the selected cell and raises flags, which the next update turns into one report and
 * clears. With mFireOnUp the choice fires when the finger lifts, otherwise at each touch or move
 * that lands on a swatch.
 */
#include "Graphics/GUI/Widget_ColorPicker.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <cstdint>

namespace Quendal {

namespace {

const char* kWidgetColorPickerTag = "Quendal";
const Color kShade(0, 0, 0, 153);

}  // namespace

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_COLOR_PICKER, position, size, WO_PORTRAIT, 1) {}

bool Widget_ColorPicker::_hasGrid() const {
    // The size test covers counts changed after the layout: indexes made from the new counts would
    // otherwise run past the stored colours.
    return mColumns >= 2 && mRows >= 2 && int(mSwatchColors.size()) == mColumns * mRows;
}

void Widget_ColorPicker::_setupColorSwatches() {
    // Two is the least for each count, because the fractions below divide by mRows - 1 and
    // mColumns - 1.
    if (mColumns < 2 || mRows < 2) return;
    // Multiplied in 64 bits, since two large ints could overflow before the limit is tested.
    if (int64_t(mColumns) * int64_t(mRows) > kMaxSwatches) {
        Logger::printf(kWidgetColorPickerTag, Logger::SEV_ERROR,
                       "Colour picker %d: %d x %d swatches are more than %d; not laid out\n", getWidgetNameAsInt(),
                       mColumns, mRows, kMaxSwatches);
        mSwatchColors.clear();
        return;
    }
    mSwatchColors.assign(size_t(mColumns) * size_t(mRows), Color::Black);
    const Vector2 size = getSize();
    const float inset = 2.0f * float(mEdgePadding);
    // Padding comes off both sides: a width of 200 with padding 10 and 9 columns gives swatches
    // (200 - 20) / 9 = 20 wide.
    mSwatchSize = Vector2((size.X - inset) / float(mColumns), (size.Y - inset) / float(mRows));
    for (int r = 0; r < mRows; ++r) {
        const float t = float(r) / float(mRows - 1);
        // d runs from -1 in the top row to 1 in the bottom row. With 5 rows and mEdgeAmount 0.8,
        // the top row has saturation 0.2, the middle row is at full strength and the bottom row
        // has value 0.2.
        const float d = 2.0f * t - 1.0f;
        const float k = mEdgeAmount * d;
        for (int c = 0; c < mColumns; ++c) {
            const float hue = float(c) / float(mColumns - 1) * 360.0f;
            float saturation = 1.0f;
            float value = 1.0f;
            // The last column is a grey ramp from white at the top to black at the bottom; its hue
            // of 360 would only repeat the red of column 0.
            if (c == mColumns - 1) {
                saturation = 0.0f;
                value = 1.0f - t;
            } else if (d > 0.0f) {
                value = 1.0f - k;
            } else {
                saturation = 1.0f + k;
            }
            mSwatchColors[size_t(c + mColumns * r)] = Color::fromHSV(hue, saturation, value);
        }
    }
}

Color Widget_ColorPicker::getSwatchColor(int column, int row) const {
    if (!_hasGrid() || column < 0 || column >= mColumns || row < 0 || row >= mRows) return Color::Black;
    return mSwatchColors[size_t(column + mColumns * row)];
}

void Widget_ColorPicker::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
    // A null texture keeps the old UV rectangle, which does no harm because draw tests the texture
    // first.
    if (mBGTexture) mBGUV = mBGTexture->getUVRect();
}

void Widget_ColorPicker::setSwatchTexture(SharedPtr<Texture> texture) {
    mSwatchTexture = texture;
    if (mSwatchTexture) mSwatchUV = mSwatchTexture->getUVRect();
}

void Widget_ColorPicker::setSwatchHilightTexture(SharedPtr<Texture> texture) {
    mHilightTexture = texture;
    if (mHilightTexture) mHilightUV = mHilightTexture->getUVRect();
}

// Cells are floored, not truncated: a touch in the left or top padding is a
// negative cell and picks nothing, as one in the right or bottom padding does.
void Widget_ColorPicker::_updateFinger(FingerInfo* finger) {
    if (finger == nullptr || !_hasGrid()) return;
    const Vector2 p = _toWidgetFrame(finger->position);
    const Vector2 origin = getSize() * -0.5f + Vector2(mEdgePadding, mEdgePadding);
    const float column = std::floor((p.X - origin.X) / mSwatchSize.X);
    const float row = std::floor((p.Y - origin.Y) / mSwatchSize.Y);
    // Tested as floats before the casts, as a huge value does not fit an int. The negated form
    // also refuses NaN, which a swatch size of 0 can produce.
    if (!(column >= 0.0f && column < float(mColumns) && row >= 0.0f && row < float(mRows))) return;
    mSelectedColumn = int(column);
    mSelectedRow = int(row);
    // Set even if the finger stays in the same cell, so repeated moves are reported too.
    mSelectionChanged = true;
    if (!mFireOnUp) mFirePending = true;
}

bool Widget_ColorPicker::update(float, WidgetActionRet& ret) {
    if (!mSelectionChanged && !mFirePending) return false;
    // valBool tells a fired choice from a mere change of selection. The index counts along the
    // rows: column 3, row 2 of 8 columns is 3 + 8 * 2 = 19.
    ret.valBool = mFirePending;
    ret.valInt1 = mSelectedColumn + mColumns * mSelectedRow;
    mSelectionChanged = false;
    mFirePending = false;
    return true;
}

bool Widget_ColorPicker::acceptNewFingerDown(int, FingerInfo* info) {
    _updateFinger(info);
    return true;
}

bool Widget_ColorPicker::acceptNewFingerEntered(int, FingerInfo*) {
    return false;
}

bool Widget_ColorPicker::releaseFingerMoved(int, FingerInfo* info) {
    _updateFinger(info);
    return false;
}

bool Widget_ColorPicker::releaseFingerStayed(int, FingerInfo*) {
    return false;
}

void Widget_ColorPicker::releaseFingerUp(int, FingerInfo*) {
    // Fires the cell selected last; the place of the lift itself is not read.
    if (mFireOnUp) mFirePending = true;
}

bool Widget_ColorPicker::releaseFingerLeft(int, FingerInfo*) {
    return true;
}

void Widget_ColorPicker::notifyFingerLost(int, FingerInfo*) {}

Vector2 Widget_ColorPicker::_swatchCentre(int column, int row) {
    // The offset is built in the unrotated grid and then turned about the widget's centre, so the
    // swatches turn with the background.
    const Vector2 offset = getSize() * -0.5f + Vector2(mEdgePadding, mEdgePadding) + mSwatchSize * 0.5f +
                           Vector2(float(column) * mSwatchSize.X, float(row) * mSwatchSize.Y);
    return getWorldPosition() + mDrawOffset + VectorTools::rotate(offset, _getAngle());
}

void Widget_ColorPicker::draw(SpriteBatch* batch) {
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const float angle = _getAngle();
    const int layer = getLayer();
    if (mBGTexture) {
        batch->drawQuad(layer, mBGTexture, centre, angle, getSize(), mBGUV, Color::White);
    } else {
        batch->drawQuadColored(layer, centre, angle, getSize(), kShade);
    }
    if (!_hasGrid()) return;
    for (int r = 0; r < mRows; ++r) {
        for (int c = 0; c < mColumns; ++c) {
            const Vector2 at = _swatchCentre(c, r);
            const Color& color = mSwatchColors[size_t(c + mColumns * r)];
            if (mSwatchTexture) {
                batch->drawQuad(layer, mSwatchTexture, at, angle, mSwatchSize, mSwatchUV, color);
            } else {
                batch->drawQuadColored(layer, at, angle, mSwatchSize, color);
            }
        }
    }
    const Vector2 at = _swatchCentre(mSelectedColumn, mSelectedRow);
    const Color selected = getSwatchColor(mSelectedColumn, mSelectedRow);
    if (mHilightTexture) {
        batch->drawQuad(layer + 1, mHilightTexture, at, angle, mSwatchSize, mHilightUV, selected);
    } else {
        // The white quad is 4 larger than the swatch, which leaves a rim of 2 on each side.
        batch->drawQuadColored(layer + 1, at, angle, mSwatchSize + Vector2(4.0f, 4.0f), Color::White);
        batch->drawQuadColored(layer + 1, at, angle, mSwatchSize, selected);
    }
}

}  // namespace Quendal
