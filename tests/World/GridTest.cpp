/*
 * Checks how a grid turns positions into cells and back, how cells sort, and how a flat array
 * stands for a two-dimensional one. Most Grid cases share one level-shaped grid whose cell height
 * is negative, so rows count downward while y grows upward. Positions are tried inside, at the
 * edges and far outside, in a limited and an unlimited form. The IndexGrid cases cover element
 * order and what a resize leaves behind.
 */
#include "World/Grid.h"
#include "World/GridCell.h"
#include "World/IndexGrid.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using Quendal::Vector2;
using Tovik::Grid;
using Tovik::GridCell;
using Tovik::IndexGrid;

namespace {

// The world's shape of grid: origin at the top-left corner, negative height,
// so row 0 is the top row.
Grid makeLevelGrid() { return Grid(Vector2(-10.0f, 5.0f), 20.0f, -10.0f, 20, 10); }

}  // namespace

// The signed size is the extent over the count: 20 / 20 = 1 across and -10 / 10 = -1 down. The
// centre of cell (0, 0) is then half a cell in from the origin, at (-10 + 0.5, 5 - 0.5).
TEST(GridTest, CellSizesAreSignedWithAbsoluteCopies) {
    Grid grid = makeLevelGrid();
    EXPECT_EQ(grid.mCellWidth, 1.0f);
    EXPECT_EQ(grid.mCellHeight, -1.0f);
    EXPECT_EQ(grid.mCellWidthAbs, 1.0f);
    EXPECT_EQ(grid.mCellHeightAbs, 1.0f);
    EXPECT_EQ(grid.mHalfCellWidth, 0.5f);
    EXPECT_EQ(grid.mHalfCellHeight, -0.5f);
    EXPECT_EQ(grid.getCellPos(GridCell(0, 0)), Vector2(-9.5f, 4.5f));
    // Cells outside the grid are not limited.
    EXPECT_EQ(grid.getCellPos(GridCell(-1, 10)), Vector2(-10.5f, -5.5f));
}

TEST(GridTest, PositionToCellAtEdgesAndOutside) {
    Grid grid = makeLevelGrid();
    struct Case {
        Vector2 pos;
        GridCell clipped;
        GridCell unclipped;
    } cases[] = {
        {Vector2(0.0f, 0.0f), GridCell(10, 5), GridCell(10, 5)},
        {Vector2(-9.99f, 4.99f), GridCell(0, 0), GridCell(0, 0)},
        {Vector2(9.99f, -4.99f), GridCell(19, 9), GridCell(19, 9)},
        // Truncation toward zero: up to one cell before the origin is still 0.
        {Vector2(-10.5f, 5.5f), GridCell(0, 0), GridCell(0, 0)},
        {Vector2(-11.5f, 6.5f), GridCell(0, 0), GridCell(-1, -1)},
        // Beyond the far corner.
        {Vector2(10.0f, -5.0f), GridCell(19, 9), GridCell(20, 10)},
        {Vector2(100.0f, -100.0f), GridCell(19, 9), GridCell(110, 105)},
    };
    // Both forms divide the offset from the origin by the signed cell size: (100, -100) gives 110
    // / 1 and -105 / -1, so (110, 105) unlimited and (19, 9) limited.
    for (const Case& c : cases) {
        EXPECT_EQ(grid.getCellForPos(c.pos), c.clipped) << c.pos.X << ", " << c.pos.Y;
        EXPECT_EQ(grid.getCellForPosNoClip(c.pos), c.unclipped) << c.pos.X << ", " << c.pos.Y;
    }
    // Far beyond the int range the limited form still answers the last cell.
    EXPECT_EQ(grid.getCellForPos(Vector2(1e30f, -1e30f)), GridCell(19, 9));
    // Converting a float beyond the int range to int is undefined in C++, so the limit has to
    // apply before the conversion.
    EXPECT_EQ(grid.getCellForPos(Vector2(-1e30f, 1e30f)), GridCell(0, 0));
}

TEST(GridTest, CellCentreMapsBackToItsCell) {
    Grid grid = makeLevelGrid();
    for (int y = 0; y < grid.mRows; ++y) {
        for (int x = 0; x < grid.mColumns; ++x) {
            GridCell cell(x, y);
            EXPECT_EQ(grid.getCellForPos(grid.getCellPos(cell)), cell);
        }
    }
}

TEST(GridTest, EmptyGridGivesIndexZero) {
    // With no columns or rows, a last index of count - 1 would be -1; the answer expected is 0.
    Grid grid(Vector2(0.0f, 0.0f), 10.0f, -10.0f, 0, 0);
    EXPECT_EQ(grid.getCellForPos(Vector2(5.0f, -5.0f)), GridCell(0, 0));
}

TEST(GridTest, ResolutionCanChange) {
    Grid grid = makeLevelGrid();
    grid._setGridResolution(Vector2(0.0f, 0.0f), 8.0f, -4.0f, 4, 2);
    EXPECT_EQ(grid.mCellWidth, 2.0f);
    EXPECT_EQ(grid.mCellHeight, -2.0f);
    // Uses the new sizes: 7 / 2 = 3.5 and -3 / -2 = 1.5 truncate to (3, 1).
    EXPECT_EQ(grid.getCellForPos(Vector2(7.0f, -3.0f)), GridCell(3, 1));
}

TEST(GridCellTest, OrdersByRowThenColumn) {
    EXPECT_TRUE(GridCell(5, 0) < GridCell(0, 1));
    EXPECT_FALSE(GridCell(0, 1) < GridCell(5, 0));
    EXPECT_TRUE(GridCell(1, 3) < GridCell(2, 3));
    EXPECT_FALSE(GridCell(2, 3) < GridCell(2, 3));

    // The set sorts with operator<, so this also checks that the order works as a container key.
    std::set<GridCell> cells = {GridCell(1, 1), GridCell(0, 2), GridCell(5, 0), GridCell(0, 1)};
    std::vector<GridCell> ordered(cells.begin(), cells.end());
    EXPECT_EQ(ordered, (std::vector<GridCell>{GridCell(5, 0), GridCell(0, 1), GridCell(1, 1), GridCell(0, 2)}));
}

TEST(IndexGridTest, RowMajorAndValueInitialised) {
    IndexGrid<int> grid(3, 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(grid.mData[i], 0);
    grid.mData[2 + 1 * grid.mWidth] = 7;  // element (2, 1)
    EXPECT_EQ(grid.mData[5], 7);
}

TEST(IndexGridTest, ResizeDropsOldContents) {
    IndexGrid<std::vector<int>> grid(2, 2);
    grid.mData[3].push_back(1);
    grid.resize(4, 3);
    EXPECT_EQ(grid.mWidth, 4);
    EXPECT_EQ(grid.mHeight, 3);
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(grid.mData[i].empty());

    IndexGrid<int> ints(2, 2);
    ints.mData[0] = 9;
    // Resizing to the same size must clear the values too.
    ints.resize(2, 2);
    EXPECT_EQ(ints.mData[0], 0);
}
