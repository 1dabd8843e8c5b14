#include "World/Grid.h"

#include <cmath>

namespace Tovik {

using Quendal::Vector2;

namespace {

// Truncates q toward zero, then limits it to [0, last]. The limits are applied
// to the float first so that far-away positions never overflow the int
// conversion; for every finite q the result equals truncate-then-limit.
int clampedIndex(float q, int last) {
    float upper = static_cast<float>(last);
    if (!(q <= upper)) q = upper;  // also catches NaN
    if (!(q >= 0.0f)) q = 0.0f;
    return static_cast<int>(q);
}

}  // namespace

Grid::Grid(const Vector2& origin, float width, float height, int columns, int rows)
    : mOrigin(),
      mWidth(0.0f),
      mHeight(0.0f),
      mColumns(0),
      mRows(0),
      mCellWidth(0.0f),
      mCellHeight(0.0f),
      mCellWidthAbs(0.0f),
      mCellHeightAbs(0.0f),
      mHalfCellWidth(0.0f),
      mHalfCellHeight(0.0f) {
    _setGridResolution(origin, width, height, columns, rows);
}

Grid::~Grid() {}

void Grid::_setGridResolution(const Vector2& origin, float width, float height, int columns, int rows) {
    mOrigin = origin;
    mWidth = width;
    mHeight = height;
    mColumns = columns;
    mRows = rows;
    mCellWidth = width / static_cast<float>(columns);
    mCellHeight = height / static_cast<float>(rows);
    mCellWidthAbs = std::fabs(mCellWidth);
    mCellHeightAbs = std::fabs(mCellHeight);
    mHalfCellWidth = mCellWidth * 0.5f;
    mHalfCellHeight = mCellHeight * 0.5f;
}

GridCell Grid::getCellForPos(const Vector2& pos) const {
    return GridCell(clampedIndex((pos.X - mOrigin.X) / mCellWidth, mColumns - 1),
                    clampedIndex((pos.Y - mOrigin.Y) / mCellHeight, mRows - 1));
}

GridCell Grid::getCellForPosNoClip(const Vector2& pos) const {
    return GridCell(static_cast<int>((pos.X - mOrigin.X) / mCellWidth),
                    static_cast<int>((pos.Y - mOrigin.Y) / mCellHeight));
}

Vector2 Grid::getCellPos(const GridCell& cell) const {
    return Vector2((mOrigin.X + mHalfCellWidth) + static_cast<float>(cell.X) * mCellWidth,
                   (mOrigin.Y + mHalfCellHeight) + static_cast<float>(cell.Y) * mCellHeight);
}

}  // namespace Tovik
