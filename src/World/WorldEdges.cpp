// The constant tables of the terrain: neighbour bits and the patterns the
// clean-up removes, the edge walk records, the strip end sides and the
// per-material drawing constants; and the edge masks of one cell.

#include "World/World.h"

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "World/GameConstants.h"
#include "World/IndexGrid.h"

namespace Tovik {

using Quendal::Color;
using Quendal::Vector2;

namespace {

// Bit of the neighbour at (dx, dy) is entry (dx + 1) + 3 (dy + 1): the row
// above 1, 2, 4, the own row 8, (self), 16, the row below 32, 64, 128.
const int kNeighborBits[9] = {1, 2, 4, 8, 0, 16, 32, 64, 128};

// Neighbourhood patterns of cells too thin to keep: lone cells, spurs, thin
// lines and diagonal bridges.
const int kRemovablePatterns[] = {
    0,   1,   2,   3,   4,   5,   6,   8,   9,   10,  12,  13,  16,  17,  18,  19,  20,  24,  30,  32,  33,  34,
    36,  40,  42,  48,  54,  57,  60,  62,  64,  65,  66,  68,  71,  72,  75,  80,  84,  96,  102, 108, 110, 120,
    126, 128, 129, 130, 132, 136, 139, 144, 153, 156, 160, 189, 192, 195, 200, 203, 209, 210, 219, 226, 231,
};
static_assert(sizeof(kRemovablePatterns) / sizeof(kRemovablePatterns[0]) == 65, "65 removable patterns");

// One row of the edge walk table, turnSense being (0, 1) throughout.
struct EdgeWalkRow {
    int forward, backward;
    float startX, startY, endX, endY;
    int runBefore, runAfter;
};

// Forward runs clockwise around solid terrain as seen on screen; a corner
// leaves by the side after its two exposed sides, a tip turns back.
const EdgeWalkRow kEdgeWalk[16] = {
    {1, 1, 1, 1, 1, 1, -1, -1},    {2, 8, -1, 1, 1, 1, 8, 1},     {4, 1, 1, 1, 1, -1, 1, 2},
    {4, 8, 1, 1, 1, 1, 1, -1},     {8, 2, 1, -1, -1, -1, 2, 4},   {2, 8, -1, 1, 1, 1, 8, 1},
    {8, 1, 1, -1, 1, -1, 2, -1},   {8, 8, 1, -1, 1, 1, 2, -1},    {1, 4, -1, -1, -1, 1, 4, 8},
    {2, 4, -1, 1, -1, 1, 8, -1},   {4, 1, 1, 1, 1, -1, 1, -1},    {4, 4, 1, 1, -1, 1, 1, -1},
    {1, 2, -1, -1, -1, -1, 4, -1}, {2, 2, -1, 1, -1, -1, 8, -1},  {1, 1, -1, -1, 1, -1, 4, -1},
    {1, 1, 1, 1, 1, 1, -1, -1},
};

const char* const kOutlineTextures[4] = {
    nullptr,
    "/Tovik/Textures/material_outline_dirt.webp",
    "/Tovik/Textures/material_outline_rock.webp",
    "/Tovik/Textures/material_outline_ice.webp",
};

}  // namespace

const int World::kStripEndForward[15] = {1, 2, 2, 4, 1, 4, 4, 8, 1, 2, 2, 8, 1, 8, 0};
const int World::kStripEndBackward[15] = {1, 2, 1, 4, 1, 2, 1, 8, 8, 2, 8, 4, 4, 2, 0};

int World::_stripEndSide(int lastMask, int pass) {
    if (lastMask < 1 || lastMask > 15) return 0;
    return pass == 0 ? kStripEndForward[lastMask - 1] : kStripEndBackward[lastMask - 1];
}

// Filled afresh, so that a second call cannot list the bits twice.
void World::_initLookupTables() {
    mNeighborBits.assign(kNeighborBits, kNeighborBits + 9);
    mRemovablePatterns.clear();
    for (int pattern : kRemovablePatterns) mRemovablePatterns.insert(pattern);

    for (int mask = 0; mask < 16; ++mask) {
        const EdgeWalkRow& row = kEdgeWalk[mask];
        EdgeWalkInfo& info = mEdgeLookup[mask];
        info.walkDir[0] = row.forward;
        info.walkDir[1] = row.backward;
        info.turnSense[0] = 0;
        info.turnSense[1] = 1;
        info.cornerStart = Vector2(row.startX, row.startY);
        info.cornerEnd = Vector2(row.endX, row.endY);
        info.runSide[0] = row.runBefore;
        info.runSide[1] = row.runAfter;
    }

    const int spans[7] = {0, 5, 1, 1, 1, 1, 2};
    for (int m = 0; m < 7; ++m) mSmoothingSpan[m] = spans[m];
    const float widths[4] = {0.0f, 0.9f, 0.85f, 0.85f};
    const Vector2 offsets[4] = {Vector2(0, 0), Vector2(-7.2f, 6.0f), Vector2(12.0f, -8.0f), Vector2(0, 0)};
    const float angles[4] = {0.0f, 0.0087266f, -0.015708f, 0.0f};
    const Color colors[4] = {Color::White, Color(140, 140, 140, 255), Color(200, 200, 200, 255), Color::White};
    for (int m = 0; m < 4; ++m) {
        mOutlineWidth[m] = widths[m];
        mRockTexOffset[m] = offsets[m];
        mRockTexAngle[m] = angles[m];
        mMaterialColors[m] = colors[m];
    }

    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (int m = 1; m < 4; ++m) mOutlineTextures[m] = textures->getTexture(kOutlineTextures[m]);
}

// The neighbours in the order top, bottom, left, right; only those inside
// the grid are read.
template <typename SmoothPolicy, typename OutlinePolicy, typename CollisionPolicy>
void World::_getGridEdgeValue(GridCell cell, int material, int columns, int rows, SmoothPolicy, OutlinePolicy,
                              CollisionPolicy, uint8_t& smooth, uint8_t& outline, uint8_t& collision) {
    smooth = 0;
    outline = 0;
    collision = 0;
    struct Side {
        bool inside;
        int dx, dy;
        uint8_t bit;
    };
    const Side sides[4] = {
        {cell.Y > 0, 0, -1, D_TOP},
        {cell.Y < rows - 1, 0, 1, D_BOTTOM},
        {cell.X > 0, -1, 0, D_LEFT},
        {cell.X < columns - 1, 1, 0, D_RIGHT},
    };
    for (const Side& side : sides) {
        if (!side.inside) continue;
        const int n = mMaterialGrid->mData[(cell.X + side.dx) + (cell.Y + side.dy) * mMaterialGrid->mWidth].mMaterial;
        if (SmoothPolicy::exposes(material, n)) smooth |= side.bit;
        if (OutlinePolicy::exposes(material, n)) outline |= side.bit;
        if (CollisionPolicy::exposes(material, n)) collision |= side.bit;
    }
}

template <typename SmoothPolicy, typename CollisionPolicy>
void World::_getGridEdgeValue(GridCell cell, int material, int columns, int rows, SmoothPolicy s, CollisionPolicy c,
                              uint8_t& smooth, uint8_t& outline, uint8_t& collision) {
    _getGridEdgeValue(cell, material, columns, rows, s, s, c, smooth, outline, collision);
    outline = smooth;
}

// The forms the terrain uses.
template void World::_getGridEdgeValue(GridCell, int, int, int, ConsiderEdgeDirt, ConsiderEdgeCollision, uint8_t&,
                                       uint8_t&, uint8_t&);
template void World::_getGridEdgeValue(GridCell, int, int, int, ConsiderEdgeIce, ConsiderEdgeCollision, uint8_t&,
                                       uint8_t&, uint8_t&);
template void World::_getGridEdgeValue(GridCell, int, int, int, ConsiderEdgeDefault, ConsiderEdgeCollision,
                                       uint8_t&, uint8_t&, uint8_t&);
template void World::_getGridEdgeValue(GridCell, int, int, int, ConsiderEdgeRockSmoothing, ConsiderEdgeRockOutline,
                                       ConsiderEdgeCollision, uint8_t&, uint8_t&, uint8_t&);

}  // namespace Tovik
