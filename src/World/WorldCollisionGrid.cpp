// The terrain's collision data per cell: the clean-up of terrain too thin to
// keep, the edge masks, the collision segments offered by the outline walk,
// the link from interior cells to a nearby edge cell, the nearest-cell
// searches and the redraw flags of the visual blocks.

#include "World/World.h"

#include "Math/VectorTools.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Vector2;

namespace {

const int kBlockCells = 1 << TK::VIS_BLOCK_SHIFT_SIZE;
// How near a block's side a changed cell must lie for its outline to reach
// into the neighbouring block.
const int kRedrawMargin = 10;

bool isOpen(int m) { return m == TK::MT_Empty || m == TK::MT_Algae; }
bool isSoft(int m) { return m == TK::MT_Empty || m == TK::MT_Algae || m == TK::MT_Coal; }

// The cell grid as the clean-up reads it.
struct Cells {
    IndexGrid<World::MaterialInfo>& grid;
    int columns;
    int rows;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < columns && y < rows; }
    World::MaterialInfo& at(int x, int y) const { return grid.mData[x + y * columns]; }
    int material(int x, int y) const { return at(x, y).mMaterial; }
    // Cells outside the grid are never soft.
    bool softAt(int x, int y) const { return inside(x, y) && isSoft(material(x, y)); }
    // Another cell of the 3 x 3 block around (x, y) holds material m.
    bool neighbourOf(int x, int y, int m) const {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && inside(x + dx, y + dy) && material(x + dx, y + dy) == m) return true;
            }
        }
        return false;
    }
};

}  // namespace

void World::calculateCollisionForGrid(std::vector<Quendal::PositionTwoTextureColorVert>&,
                                      std::vector<Quendal::PositionTwoTextureColorVert>&, GridCell block) {
    if (mMaterialGrid == nullptr) return;
    const int columns = mMaterialGrid->mWidth;
    const int rows = mMaterialGrid->mHeight;
    _calculateCollisionGrid(GridCell(block.X * kBlockCells, block.Y * kBlockCells),
                            GridCell(std::min(columns, (block.X + 1) * kBlockCells),
                                     std::min(rows, (block.Y + 1) * kBlockCells)));
}

// The neighbourhood pattern: the bits of the non-empty cells around (x, y).
static int neighbourhoodPattern(const Cells& cells, const std::vector<int>& bits, int x, int y) {
    int pattern = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (cells.inside(x + dx, y + dy) && cells.material(x + dx, y + dy) != TK::MT_Empty)
                pattern += bits[size_t((dx + 1) + 3 * (dy + 1))];
        }
    }
    return pattern;
}

void World::_calculateCollisionGrid(GridCell from, GridCell to) {
    if (mMaterialGrid == nullptr || mNeighborBits.size() != 9) return;
    Cells cells{*mMaterialGrid, mMaterialGrid->mWidth, mMaterialGrid->mHeight};
    from.X = std::max(from.X, 0);
    from.Y = std::max(from.Y, 0);
    to.X = std::min(to.X, cells.columns - 1);
    to.Y = std::min(to.Y, cells.rows - 1);

    // Clean-up, column by column. A clear that can expose new thin terrain
    // steps the scan back up and left, so the cells it uncovered are judged
    // again; every step back follows a clear, so the scan ends.
    int x = from.X;
    int y = from.Y;
    while (x <= to.X) {
        while (y <= to.Y) {
            bool stepBack = false;
            const int m = cells.material(x, y);
            if (m == TK::MT_Empty) {
                stepBack = _cleanUpEmptyCell(GridCell(x, y), from, to);
            } else if (m == TK::MT_Coal || m == TK::MT_Algae) {
                if (!cells.neighbourOf(x, y, m)) _clearCell(GridCell(x, y));
            } else {
                stepBack = _cleanUpSolidCell(GridCell(x, y));
            }
            if (stepBack) {
                x = x > 1 ? x - 2 : x;
                y = y > 1 ? y - 1 : y + 1;
            } else {
                ++y;
            }
        }
        ++x;
        y = from.Y;
    }

    for (int cx = from.X; cx <= to.X; ++cx) {
        for (int cy = from.Y; cy <= to.Y; ++cy) _setEdgeMasks(GridCell(cx, cy));
    }
}

// An empty cell: a sealed hole takes the dirt around it; a dead end or a
// straight tunnel one cell wide is widened through dirt along its direction.
bool World::_cleanUpEmptyCell(const GridCell& cell, const GridCell& from, const GridCell& to) {
    Cells cells{*mMaterialGrid, mMaterialGrid->mWidth, mMaterialGrid->mHeight};
    const int x = cell.X;
    const int y = cell.Y;
    const bool up = cells.inside(x, y - 1) && isOpen(cells.material(x, y - 1));
    const bool down = cells.inside(x, y + 1) && isOpen(cells.material(x, y + 1));
    const bool left = cells.inside(x - 1, y) && isOpen(cells.material(x - 1, y));
    const bool right = cells.inside(x + 1, y) && isOpen(cells.material(x + 1, y));
    const int open = int(up) + int(down) + int(left) + int(right);

    if (open == 0) {
        bool cleared = false;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (cells.inside(x + dx, y + dy) && cells.material(x + dx, y + dy) == TK::MT_Dirt) {
                    _clearCell(GridCell(x + dx, y + dy));
                    cleared = true;
                }
            }
        }
        return cleared;
    }

    int dir = 0;
    if (open == 1) {
        dir = up ? D_TOP : down ? D_BOTTOM : left ? D_LEFT : D_RIGHT;
    } else if (open == 2 && up && down) {
        dir = D_TOP;
    } else if (open == 2 && left && right) {
        dir = D_LEFT;
    }
    if (dir == 0) return false;

    const Direction direction = Direction(dir);
    GridCell walk = cell;
    while (_expandTunnel(walk, direction, cells.columns, cells.rows)) {
        if (dir == D_TOP) --walk.Y;
        else if (dir == D_BOTTOM) ++walk.Y;
        else if (dir == D_RIGHT) ++walk.X;
        else --walk.X;
        if (walk.X < from.X || walk.X >= to.X || walk.Y < from.Y || walk.Y >= to.Y) break;
    }
    return false;
}

// A solid cell of material 1, 2, 3 or 6 away from the grid border: cleared
// when its neighbourhood is too thin, or forced at corners that would leave a
// one-cell notch. Returns whether it was cleared.
bool World::_cleanUpSolidCell(const GridCell& cell) {
    Cells cells{*mMaterialGrid, mMaterialGrid->mWidth, mMaterialGrid->mHeight};
    const int x = cell.X;
    const int y = cell.Y;
    if (x == 0 || y == 0 || x == cells.columns - 1 || y == cells.rows - 1) return false;
    const int m = cells.material(x, y);
    const int p = neighbourhoodPattern(cells, mNeighborBits, x, y);
    bool force = false;
    if (m == TK::MT_Dirt || m == TK::MT_Rock || m == TK::MT_Ice) {
        if (p == 11) {
            force = x > 1 && y > 1 && (!cells.softAt(x, y - 2) || !cells.softAt(x - 2, y));
        } else if (p == 22) {
            force = x < cells.columns - 2 && y > 1 && (!cells.softAt(x + 2, y) || !cells.softAt(x, y - 2));
        } else if (p == 104) {
            force = x > 1 && y < cells.rows - 2 && (!cells.softAt(x - 2, y) || !cells.softAt(x, y + 2));
        } else if (p == 208) {
            force = true;
            // A lone 2 x 2 block of dirt goes as a whole.
            if (m == TK::MT_Dirt && x < cells.columns - 2 && y < cells.rows - 2 &&
                neighbourhoodPattern(cells, mNeighborBits, x + 1, y) == 104 &&
                neighbourhoodPattern(cells, mNeighborBits, x, y + 1) == 22 &&
                neighbourhoodPattern(cells, mNeighborBits, x + 1, y + 1) == 11) {
                _clearCell(GridCell(x, y));
                _clearCell(GridCell(x, y + 1));
                _clearCell(GridCell(x + 1, y));
                _clearCell(GridCell(x + 1, y + 1));
            }
        }
        if (m == TK::MT_Rock && cells.material(x, y - 1) != TK::MT_Rock && cells.material(x, y + 1) != TK::MT_Rock &&
            cells.material(x - 1, y) != TK::MT_Rock && cells.material(x + 1, y) != TK::MT_Rock) {
            force = true;
        }
    }
    if (!force && mRemovablePatterns.count(p) == 0) return false;
    _clearCell(cell);
    return true;
}

void World::_setEdgeMasks(const GridCell& cell) {
    const int columns = mMaterialGrid->mWidth;
    const int rows = mMaterialGrid->mHeight;
    MaterialInfo& info = mMaterialGrid->mData[cell.X + cell.Y * columns];
    const int m = info.mMaterial;
    switch (m) {
        case TK::MT_Dirt:
            _getGridEdgeValue(cell, m, columns, rows, ConsiderEdgeDirt(), ConsiderEdgeCollision(), info.mSmoothEdges,
                              info.mOutlineEdges, info.mCollisionEdges);
            break;
        case TK::MT_Rock:
            _getGridEdgeValue(cell, m, columns, rows, ConsiderEdgeRockSmoothing(), ConsiderEdgeRockOutline(),
                              ConsiderEdgeCollision(), info.mSmoothEdges, info.mOutlineEdges, info.mCollisionEdges);
            break;
        case TK::MT_Ice:
            _getGridEdgeValue(cell, m, columns, rows, ConsiderEdgeIce(), ConsiderEdgeCollision(), info.mSmoothEdges,
                              info.mOutlineEdges, info.mCollisionEdges);
            break;
        case TK::MT_Coal:
        case TK::MT_Material6:
            _getGridEdgeValue(cell, m, columns, rows, ConsiderEdgeDefault(), ConsiderEdgeCollision(),
                              info.mSmoothEdges, info.mOutlineEdges, info.mCollisionEdges);
            break;
        case TK::MT_Algae: {
            // Algae is drawn with an outline towards empty cells only and
            // never collides.
            Cells cells{*mMaterialGrid, columns, rows};
            uint8_t outline = 0;
            if (cells.inside(cell.X, cell.Y - 1) && cells.material(cell.X, cell.Y - 1) == TK::MT_Empty)
                outline |= D_TOP;
            if (cells.inside(cell.X, cell.Y + 1) && cells.material(cell.X, cell.Y + 1) == TK::MT_Empty)
                outline |= D_BOTTOM;
            if (cells.inside(cell.X - 1, cell.Y) && cells.material(cell.X - 1, cell.Y) == TK::MT_Empty)
                outline |= D_LEFT;
            if (cells.inside(cell.X + 1, cell.Y) && cells.material(cell.X + 1, cell.Y) == TK::MT_Empty)
                outline |= D_RIGHT;
            info.mSmoothEdges = 0;
            info.mCollisionEdges = 0;
            info.mOutlineEdges = outline;
            break;
        }
        default:
            info.mSmoothEdges = 0;
            info.mOutlineEdges = 0;
            info.mCollisionEdges = 0;
            break;
    }
}

// Each edge cell keeps the segment whose point nearest the cell centre lies
// nearest that segment's middle: the segment that really passes the cell,
// rather than one that only grazes its corner.
void World::_considerOutlineForCollision(const GridCell& cell, const Vector2& a, const Vector2& b, const Vector2&,
                                         uint8_t material) {
    if (mMaterialGrid == nullptr || mGrid == nullptr) return;
    if (cell.X < 0 || cell.Y < 0 || cell.X >= mMaterialGrid->mWidth || cell.Y >= mMaterialGrid->mHeight) return;
    MaterialInfo& info = mMaterialGrid->mData[cell.X + cell.Y * mMaterialGrid->mWidth];
    const uint8_t was = info.mCollisionStatus;
    info.mCollisionStatus = CS_EDGE;
    if (was != CS_EDGE) {
        info.mSegmentStart = a;
        info.mSegmentEnd = b;
        info.mSegmentMaterial = material;
        return;
    }
    const Vector2 centre = mGrid->getCellPos(cell);
    float heldT = 0.0f;
    float offeredT = 0.0f;
    Quendal::VectorTools::closestPointOnLineSegment(info.mSegmentStart, info.mSegmentEnd, centre, heldT);
    Quendal::VectorTools::closestPointOnLineSegment(a, b, centre, offeredT);
    if (std::fabs(0.5f - offeredT) < std::fabs(0.5f - heldT)) {
        info.mSegmentStart = a;
        info.mSegmentEnd = b;
        info.mSegmentMaterial = material;
    }
}

void World::_calculateClosestEdgeCellsForVisBlock(GridCell block) {
    if (mMaterialGrid == nullptr) return;
    const int columns = mMaterialGrid->mWidth;
    const int rows = mMaterialGrid->mHeight;
    const int x1 = std::min(columns, (block.X + 1) * kBlockCells);
    const int y1 = std::min(rows, (block.Y + 1) * kBlockCells);
    for (int y = std::max(0, block.Y * kBlockCells); y < y1; ++y) {
        for (int x = std::max(0, block.X * kBlockCells); x < x1; ++x) {
            MaterialInfo& info = mMaterialGrid->mData[x + y * columns];
            if (info.mCollisionStatus != CS_SOLID) continue;
            const GridCell cell(x, y);
            const GridCell edge =
                _getClosestGridCellFromColStatus(cell, TK::GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS, CS_EDGE);
            info.mNearestEdgeCell = edge == cell ? -1 : edge.X + edge.Y * columns;
        }
    }
}

// Rings of growing size around the cell; on the first and last row of a ring
// the columns from the middle outwards, right before left, on the rows
// between only the two ends. A radius of 1 or less searches nothing.
template <typename Match>
static GridCell ringSearch(const IndexGrid<World::MaterialInfo>& grid, const GridCell& cell, int radius, Match match) {
    for (int i = 1; i < radius; ++i) {
        for (int dy = -i; dy <= i; ++dy) {
            const int y = cell.Y + dy;
            if (y < 0 || y >= grid.mHeight) continue;
            const bool fullRow = dy == -i || dy == i;
            for (int k = fullRow ? 0 : 2 * i - 1; k <= 2 * i; ++k) {
                // k = 0, 1, 2, ... gives dx = 0, +1, -1, +2, -2, ...
                const int dx = k == 0 ? 0 : (k % 2 == 1 ? (k + 1) / 2 : -(k / 2));
                const int x = cell.X + dx;
                if (x < 0 || x >= grid.mWidth) continue;
                if (match(grid.mData[x + y * grid.mWidth])) return GridCell(x, y);
            }
        }
    }
    return cell;
}

GridCell World::_getClosestGridCell(const GridCell& cell, int radius, int material) {
    if (mMaterialGrid == nullptr) return cell;
    const int r = std::min(radius, TK::GRID_NEAREST_SEARCH_MAX_RADIUS);
    return ringSearch(*mMaterialGrid, cell, r, [material](const MaterialInfo& info) {
        return info.mMaterial == material;
    });
}

GridCell World::_getClosestGridCellFromColStatus(const GridCell& cell, int radius, CollisionStatus status) {
    if (mMaterialGrid == nullptr) return cell;
    const int r = std::min(radius, TK::GRID_NEAREST_EDGE_SEARCH_MAX_RADIUS);
    return ringSearch(*mMaterialGrid, cell, r, [status](const MaterialInfo& info) {
        return info.mCollisionStatus == status;
    });
}

// The outline of a changed cell can reach 11 cells into the block on its left
// or above and 10 into the block on its right or below.
void World::_flagCellForRedraw(GridCell cell) {
    if (mVisBlockRedraw == nullptr || mVisBlockRedraw->mData == nullptr) return;
    const int blockColumns = mVisBlockRedraw->mWidth;
    const int blockRows = mVisBlockRedraw->mHeight;
    const int bx = cell.X >> TK::VIS_BLOCK_SHIFT_SIZE;
    const int by = cell.Y >> TK::VIS_BLOCK_SHIFT_SIZE;
    if (bx < 0 || by < 0 || bx >= blockColumns || by >= blockRows) return;
    const int ox = cell.X - bx * kBlockCells;
    const int oy = cell.Y - by * kBlockCells;
    const bool left = ox <= kRedrawMargin && bx >= 1;
    const bool right = (bx + 1) * kBlockCells - cell.X <= kRedrawMargin && bx < blockColumns - 1;
    const bool top = oy <= kRedrawMargin && by >= 1;
    const bool bottom = (by + 1) * kBlockCells - cell.Y <= kRedrawMargin && by < blockRows - 1;
    int* flags = mVisBlockRedraw->mData;
    flags[bx + by * blockColumns] = 1;
    if (top) flags[bx + (by - 1) * blockColumns] = 1;
    if (top && left) flags[(bx - 1) + (by - 1) * blockColumns] = 1;
    if (top && right) flags[(bx + 1) + (by - 1) * blockColumns] = 1;
    if (left) flags[(bx - 1) + by * blockColumns] = 1;
    if (right) flags[(bx + 1) + by * blockColumns] = 1;
    if (bottom) flags[bx + (by + 1) * blockColumns] = 1;
    if (bottom && left) flags[(bx - 1) + (by + 1) * blockColumns] = 1;
    if (bottom && right) flags[(bx + 1) + (by + 1) * blockColumns] = 1;
}

}  // namespace Tovik
