#pragma once

// Shared by the digging, edge, collision-grid and particle-collision tests: a
// world whose terrain is painted from strings in the test, without a level
// file, so that each test states its cells where it checks them.

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/World.h"
#include "support/GLTestContext.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace DigTest {

using Tovik::GridCell;
using Tovik::World;

// '.' empty, 'd' dirt, 'r' rock, 'i' ice, 'a' algae, 'c' coal, 'y' the sixth
// material.
inline int materialFor(char ch) {
    switch (ch) {
        case 'd': return TK::MT_Dirt;
        case 'r': return TK::MT_Rock;
        case 'i': return TK::MT_Ice;
        case 'a': return TK::MT_Algae;
        case 'c': return TK::MT_Coal;
        case 'y': return TK::MT_Material6;
        default: return TK::MT_Empty;
    }
}

// A level of rows.size() x rows[0].size() cells of the given size, centred on
// the origin like a loaded level, every cell as the terrain image leaves it,
// with the lookup tables, fluids and finger digging dirt.
inline std::unique_ptr<World> makeWorld(const std::vector<std::string>& rows, float cellSize = 1.0f) {
    std::unique_ptr<World> world(new World(cellSize, 90));
    const int columns = int(rows[0].size());
    const int count = int(rows.size());
    const Quendal::Vector2 half(float(columns) * cellSize * 0.5f, float(count) * cellSize * 0.5f);
    world->mBounds = Quendal::AABB(Quendal::Vector2(-half.X, -half.Y), half);
    const Quendal::Vector2 topLeft(-half.X, half.Y);
    world->mGrid = new Tovik::Grid(topLeft, float(columns) * cellSize, -float(count) * cellSize, columns, count);
    world->mMaterialGrid = new Tovik::IndexGrid<World::MaterialInfo>(columns, count);
    world->mCollisionGrid = new Tovik::IndexGrid<int>(columns, count);
    const int blockColumns = (columns >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
    const int blockRows = (count >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
    world->mVisBlockGrid = new Tovik::Grid(topLeft, 32.0f * cellSize * float(blockColumns),
                                           -32.0f * cellSize * float(blockRows), blockColumns, blockRows);
    world->mVisBlockRedraw = new Tovik::IndexGrid<int>(blockColumns, blockRows);
    world->mFluids = new Tovik::Fluids(TK::NUM_PARTICLES, world->mBounds);
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < columns; ++x) {
            World::MaterialInfo& info = world->mMaterialGrid->mData[x + y * columns];
            info.mMaterial = uint8_t(materialFor(rows[size_t(y)][size_t(x)]));
            info.mCollisionStatus = info.mMaterial != 0 ? World::CS_SOLID : World::CS_EMPTY;
            info.mSegmentStart = world->mGrid->getCellPos(GridCell(x, y));
            info.mNearestEdgeCell = x + y * columns;
        }
    }
    world->mDiggableMaterials = {TK::MT_Dirt};
    return world;
}

inline World::MaterialInfo& cellAt(World& world, int x, int y) {
    return world.mMaterialGrid->mData[x + y * world.mMaterialGrid->mWidth];
}

// The materials back as strings, in the characters of makeWorld.
inline std::vector<std::string> materialRows(World& world) {
    std::vector<std::string> rows;
    for (int y = 0; y < world.mMaterialGrid->mHeight; ++y) {
        std::string row;
        for (int x = 0; x < world.mMaterialGrid->mWidth; ++x) row += ".driacy"[cellAt(world, x, y).mMaterial];
        rows.push_back(row);
    }
    return rows;
}

inline int redrawFlag(World& world, int bx, int by) {
    return world.mVisBlockRedraw->mData[bx + by * world.mVisBlockRedraw->mWidth];
}

inline void clearRedrawFlags(World& world) {
    std::memset(world.mVisBlockRedraw->mData, 0,
                sizeof(int) * size_t(world.mVisBlockRedraw->mWidth) * size_t(world.mVisBlockRedraw->mHeight));
}

inline Quendal::FluidParticleSet& fluidSet(World& world, int fluid) {
    return *world.mFluids->mFluids[size_t(fluid)].mParticles;
}

// Terrain tables load textures through the texture manager, which needs a
// current GL context.
class DigGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        std::srand(4321);
    }
};

}  // namespace DigTest
