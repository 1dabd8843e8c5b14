#pragma once

#include "Math/Vector2.h"
#include "World/GridCell.h"

namespace Tovik {

// A uniform grid laid over world space. The extents are signed so a grid can
// run either way from its origin: the world's grids start at the level's
// top-left corner with a negative height, so row 0 is the top row and rows grow
// downward like the rows of the level image, while world Y points up. Anything
// that needs a distance uses the absolute cell sizes.
class Grid {
public:
    Grid(const Quendal::Vector2& origin, float width, float height, int columns, int rows);
    ~Grid();

    void _setGridResolution(const Quendal::Vector2& origin, float width, float height, int columns, int rows);

    // The cell holding pos, limited to the grid (upper limit first, then 0).
    GridCell getCellForPos(const Quendal::Vector2& pos) const;
    // The same without limits. Quotients truncate toward zero, so up to one cell
    // before the origin still maps to index 0; only further out gives -1, -2...
    GridCell getCellForPosNoClip(const Quendal::Vector2& pos) const;
    // Centre of a cell; cells outside the grid give positions outside it.
    Quendal::Vector2 getCellPos(const GridCell& cell) const;

    Quendal::Vector2 mOrigin;
    float mWidth;
    float mHeight;
    int mColumns;
    int mRows;
    float mCellWidth;
    float mCellHeight;
    float mCellWidthAbs;
    float mCellHeightAbs;
    float mHalfCellWidth;
    float mHalfCellHeight;
};

}  // namespace Tovik
