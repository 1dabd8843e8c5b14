/*
 * Paints small levels from rows of digits, runs the world's operations on connected blocks of one
 * material, and compares the whole grid with the rows expected afterwards. In the rows 0 is empty,
 * 1 dirt, 2 rock and 3 ice; a cell is given as column, then row, counted from the top left of the
 * text. Beside the grid, the world keeps maps from ice and dirt cells to the number of fluid
 * particles frozen or soaked into them. The tests fill these maps by hand after loading, then
 * check both what is left in them and which particles were released.
 */
#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "World/Fluids.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <memory>
#include <set>

using namespace Tovik;
using namespace WorldTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

class WorldBlocksTest : public WorldGLTest {
protected:
    // A level painted from rows of terrain codes, lone cells kept; the cells
    // that hold frozen fluid are set by each test itself.
    std::unique_ptr<World> world(const std::vector<std::string>& rows) {
        // Returns a new World at each call, so a test can run several cases without one changing
        // the terrain of the next.
        std::unique_ptr<World> w(new World(0.8f, 90));
        DoneCounter done;
        w->loadLevel(writeLevel(rows), done.callback());
        EXPECT_EQ(done.calls, 1);
        // Loading may alter the painted cells, so they are written again once it is done;
        // otherwise single cells and thin shapes could differ from the rows a test shows.
        restorePaintedTerrain(*w, rows);
        // Cleared after the load, so that only the entries a test makes itself are counted.
        w->mIceParticleCells.clear();
        w->mDirtParticleCells.clear();
        return w;
    }
};

// Reads the row-by-row array directly and checks no bounds, so column and row must lie inside the
// grid.
int material(World& w, int column, int row) {
    return w.mMaterialGrid->mData[column + row * w.mMaterialGrid->mWidth].mMaterial;
}

// Hands out the world's own set by reference, so counts read through it later include particles
// added in the meantime.
FluidParticleSet& particles(World& w, int fluid) { return *w.mFluids->getParticlesForFluid(fluid); }

// The map of cells to their material codes, for whole-grid comparisons.
std::vector<std::string> picture(World& w) {
    std::vector<std::string> rows;
    for (int y = 0; y < w.mGrid->mRows; ++y) {
        std::string row;
        // One digit per cell, which works while the codes stay between 0 and 9, and gives back the
        // same form the levels are painted in.
        for (int x = 0; x < w.mGrid->mColumns; ++x) row += char('0' + material(w, x, y));
        rows.push_back(row);
    }
    return rows;
}

// ---------------------------------------------------------------------------

// Every cell of the block goes; each cell that held frozen water gives back
// one particle, whatever its count, and only such cells throw shards and
// puffs. The diagonal ice cell is not part of the block.
TEST_F(WorldBlocksTest, HeatingIceMeltsTheBlockAndGivesBackOneParticlePerHoldingCell) {
    auto w = world({"000000000000",
                    "033333333000",
                    "000000000300",
                    "000000000000"});
    // Three kinds of entry inside the block: several particles, one, and a count of 0. The fourth
    // lies on the diagonal ice cell at (9, 2) and must survive.
    w->mIceParticleCells[GridCell(1, 1)] = 3;
    w->mIceParticleCells[GridCell(4, 1)] = 1;
    w->mIceParticleCells[GridCell(6, 1)] = 0;
    w->mIceParticleCells[GridCell(9, 2)] = 1;
    const int effectsBefore = w->mEffectParticles->mCount;

    // Starts from a cell that holds nothing itself, so the melt has to reach the holders through
    // the block. The result is the number of cells, columns 1 to 8.
    EXPECT_EQ(w->changeMaterialPoolTemperature(GridCell(5, 1), World::TC_HEAT), 8);
    EXPECT_EQ(picture(*w), (std::vector<std::string>{"000000000000", "000000000000", "000000000300",
                                                       "000000000000"}));
    FluidParticleSet& water = particles(*w, TK::FT_Water);
    // Two particles, not the four that the counts add up to: the cell with 3 gives one, the cell
    // with 1 gives one, and the cell with 0 gives none.
    ASSERT_EQ(water.mCount, 2);
    EXPECT_EQ(water.mPos[0], w->mGrid->getCellPos(GridCell(1, 1)));
    EXPECT_EQ(water.mPos[1], w->mGrid->getCellPos(GridCell(4, 1)));
    EXPECT_EQ(water.mTemperature[0], 0.0f);
    // Entries of melted cells are erased, the one with count 0 included, so no count stays behind
    // on a cell that is now empty.
    EXPECT_EQ(w->mIceParticleCells, (std::map<GridCell, int>{{GridCell(9, 2), 1}}));

    // The cell with count 0 is listed as well: it releases no water, but having an entry is enough
    // for it to throw effects. Three cells with at most two particles each give the limit of 6.
    const std::set<std::pair<float, float>> holders = {
        {w->mGrid->getCellPos(GridCell(1, 1)).X, w->mGrid->getCellPos(GridCell(1, 1)).Y},
        {w->mGrid->getCellPos(GridCell(4, 1)).X, w->mGrid->getCellPos(GridCell(4, 1)).Y},
        {w->mGrid->getCellPos(GridCell(6, 1)).X, w->mGrid->getCellPos(GridCell(6, 1)).Y}};
    EXPECT_LE(w->mEffectParticles->mCount - effectsBefore, 6);
    for (const Quendal::Particle& p : w->mEffectParticles->mParticles) {
        if (!p.mAlive) continue;
        EXPECT_EQ(holders.count({p.mPos.X, p.mPos.Y}), 1u) << p.mPos.X << "," << p.mPos.Y;
        EXPECT_TRUE(p.mTextureIndex == 36 || p.mTextureIndex == 59 || p.mTextureIndex == 60);
    }
}

// Only heat on ice melts; anything else answers the block's size and
// changes nothing.
TEST_F(WorldBlocksTest, OtherTemperatureChangesOnlyMeasureTheBlock) {
    struct Case {
        const char* what;
        GridCell cell;
        World::TempChange change;
        int size;
    };
    // The sizes can be read off the rows: four 3s joined in the left corner, two 2s, and a block
    // of six empty cells on the right.
    const Case cases[] = {
        {"cooling ice", GridCell(1, 0), World::TC_COOL, 4},
        {"neutral on ice", GridCell(1, 0), World::TC_NEUTRAL, 4},
        {"heating rock", GridCell(1, 1), World::TC_HEAT, 2},
        {"heating empty", GridCell(5, 1), World::TC_HEAT, 6},
    };
    for (const Case& c : cases) {
        auto w = world({"333000", "322000"});
        w->mIceParticleCells[GridCell(0, 0)] = 2;
        EXPECT_EQ(w->changeMaterialPoolTemperature(c.cell, c.change), c.size) << c.what;
        EXPECT_EQ(picture(*w), (std::vector<std::string>{"333000", "322000"})) << c.what;
        EXPECT_EQ(w->mIceParticleCells.size(), 1u) << c.what;
        EXPECT_EQ(particles(*w, TK::FT_Water).mCount, 0) << c.what;
    }
}

TEST_F(WorldBlocksTest, BlockIntoFluidGivesOneParticleOfThatFluidPerHoldingCell) {
    struct Case {
        const char* what;
        GridCell cell;
        TK::MaterialType material;
        TK::FluidType fluid;
        int size;
        int made;
        std::vector<std::string> after;
    };
    // The dirt block has five cells, of which (0, 0) and (1, 1) hold particles, so two come out
    // although the counts add up to 6. Of the three ice cells only (3, 1) holds any. Rock has no
    // map of held particles, so it makes nothing and stays in place.
    const Case cases[] = {
        {"dirt into ooze", GridCell(0, 0), TK::MT_Dirt, TK::FT_BlackOoze, 5, 2, {"000322", "003322"}},
        {"ice into water", GridCell(3, 0), TK::MT_Ice, TK::FT_Water, 3, 1, {"111022", "110022"}},
        {"rock: nothing", GridCell(4, 0), TK::MT_Rock, TK::FT_Water, 4, 0, {"111322", "113322"}},
    };
    for (const Case& c : cases) {
        auto w = world({"111322", "113322"});
        w->mDirtParticleCells[GridCell(0, 0)] = 1;
        w->mDirtParticleCells[GridCell(1, 1)] = 5;
        w->mIceParticleCells[GridCell(3, 1)] = 2;
        EXPECT_EQ(w->changeMaterialToPoolType(c.cell, c.material, c.fluid), c.size) << c.what;
        EXPECT_EQ(picture(*w), c.after) << c.what;
        FluidParticleSet& made = particles(*w, c.fluid);
        EXPECT_EQ(made.mCount, c.made) << c.what;
        for (int i = 0; i < c.made; ++i) EXPECT_EQ(made.mTemperature[size_t(i)], 0.0f);
        // Only the map of the converted material is checked, since the other material's cells are
        // untouched and keep their entry.
        if (c.material == TK::MT_Dirt) {
            EXPECT_TRUE(w->mDirtParticleCells.empty()) << c.what;
        }
        if (c.material == TK::MT_Ice) {
            EXPECT_TRUE(w->mIceParticleCells.empty()) << c.what;
        }
    }
}

// Held particles follow the cells into dirt: an ice cell's count moves over,
// an empty cell made dirt holds one more.
TEST_F(WorldBlocksTest, BlockIntoAnotherMaterialCarriesTheHeldParticles) {
    {
        auto w = world({"3330", "0000"});
        w->mIceParticleCells[GridCell(0, 0)] = 2;
        // A leftover dirt count on a cell that is still ice. The ice count replaces it, so the
        // cell ends with 2, neither 7 nor 9.
        w->mDirtParticleCells[GridCell(0, 0)] = 7;
        EXPECT_EQ(w->changeMaterialToDifferentMaterialType(GridCell(2, 0), TK::MT_Ice, TK::MT_Dirt), 3);
        EXPECT_EQ(picture(*w), (std::vector<std::string>{"1110", "0000"}));
        EXPECT_TRUE(w->mIceParticleCells.empty());
        EXPECT_EQ(w->mDirtParticleCells, (std::map<GridCell, int>{{GridCell(0, 0), 2}}));
    }
    {
        auto w = world({"2200", "0002"});
        w->mDirtParticleCells[GridCell(3, 0)] = 1;
        // The block runs from (0, 1) along the lower row and up through (2, 0) to (3, 0), five
        // cells. Each gains one particle, and (3, 0) had 1 already, so it ends with 2.
        EXPECT_EQ(w->changeMaterialToDifferentMaterialType(GridCell(0, 1), TK::MT_Empty, TK::MT_Dirt), 5);
        EXPECT_EQ(picture(*w), (std::vector<std::string>{"2211", "1112"}));
        EXPECT_EQ(w->mDirtParticleCells, (std::map<GridCell, int>{{GridCell(2, 0), 1},
                                                                  {GridCell(3, 0), 2},
                                                                  {GridCell(0, 1), 1},
                                                                  {GridCell(1, 1), 1},
                                                                  {GridCell(2, 1), 1}}));
    }
    {
        auto w = world({"33", "00"});
        w->mIceParticleCells[GridCell(0, 0)] = 1;
        // Rock holds no particles, so the count of the ice cell must not turn up in the dirt map.
        EXPECT_EQ(w->changeMaterialToDifferentMaterialType(GridCell(0, 0), TK::MT_Ice, TK::MT_Rock), 2);
        EXPECT_EQ(picture(*w), (std::vector<std::string>{"22", "00"}));
        EXPECT_TRUE(w->mDirtParticleCells.empty());
    }
}

// Blocks are 4-connected: a diagonal neighbour never joins; the start joins
// whatever its material.
TEST_F(WorldBlocksTest, BlockSearchSpreadsOnlyAcrossSides) {
    auto w = world({"00100",
                    "11010",
                    "00100"});
    std::set<GridCell> block;
    // The first two cells of the top row are closed in by dirt below and to the right, so the
    // block is just these two.
    w->_findMaterialPool(GridCell(0, 0), TK::MT_Empty, block);
    EXPECT_EQ(block, (std::set<GridCell>{GridCell(0, 0), GridCell(1, 0)}));
    block.clear();
    // This empty cell has dirt on its four sides and empty cells only at its corners, so it stays
    // alone.
    w->_findMaterialPool(GridCell(2, 1), TK::MT_Empty, block);
    EXPECT_EQ(block, (std::set<GridCell>{GridCell(2, 1)}));
    block.clear();
    // The start is dirt while rock is asked for: it is entered without a test, but no neighbour
    // matches.
    w->_findMaterialPool(GridCell(2, 0), TK::MT_Rock, block);
    EXPECT_EQ(block, (std::set<GridCell>{GridCell(2, 0)}));
}

TEST_F(WorldBlocksTest, CellsOutsideTheGridAreRefused) {
    auto w = world({"333", "333"});
    // On a grid of 3 by 2 these are one step too far left, the first column past the right edge,
    // the first row past the bottom, and far above the top. Each call has to answer 0 before it
    // reads a cell.
    for (const GridCell& cell : {GridCell(-1, 0), GridCell(3, 0), GridCell(0, 2), GridCell(0, -5)}) {
        EXPECT_EQ(w->changeMaterialPoolTemperature(cell, World::TC_HEAT), 0);
        EXPECT_EQ(w->changeMaterialToPoolType(cell, TK::MT_Ice, TK::FT_Water), 0);
        EXPECT_EQ(w->changeMaterialToDifferentMaterialType(cell, TK::MT_Ice, TK::MT_Dirt), 0);
    }
    EXPECT_EQ(picture(*w), (std::vector<std::string>{"333", "333"}));
}

// A disc fills only the empty cells whose centres lie strictly within the
// radius; with dirt, cells on the diagonals hold a particle.
TEST_F(WorldBlocksTest, AreaOfMaterialFillsEmptyCellsStrictlyInsideTheRadius) {
    auto w = world({"000000000",
                    "000000000",
                    "000000000",
                    "000000000",
                    "000020000",
                    "000000000",
                    "000000000",
                    "000000000",
                    "000000000"});
    const Vector2 centre = w->mGrid->getCellPos(GridCell(4, 4));
    // Strictly inside means that a radius of 0 reaches nothing, not even the cell at the centre.
    w->createAreaOfMaterialAtPosition(centre, TK::MT_Dirt, 0.0f);
    EXPECT_EQ(picture(*w)[4], "000020000");

    // 2.5 cells: offsets (2, 1) lie 2.24 cells away, (2, 2) 2.83 and (0, 3) 3.
    w->createAreaOfMaterialAtPosition(centre, TK::MT_Dirt, 2.5f * 0.8f);
    EXPECT_EQ(picture(*w), (std::vector<std::string>{"000000000",
                                                     "000000000",
                                                     "000111000",
                                                     "001111100",
                                                     "001121100",
                                                     "001111100",
                                                     "000111000",
                                                     "000000000",
                                                     "000000000"}));
    // Particles go to cells whose column and row leave the same remainder by 3, such as (5, 2),
    // where both leave 2. The centre (4, 4) fits the pattern too, but it is rock and was never
    // filled, so it has no entry.
    for (const auto& held : w->mDirtParticleCells) {
        EXPECT_EQ(held.first.X % 3, held.first.Y % 3);
        EXPECT_EQ(held.second, 1);
        EXPECT_EQ(material(*w, held.first.X, held.first.Y), TK::MT_Dirt);
    }
    EXPECT_EQ(w->mDirtParticleCells.size(), 6u);  // (3,3) (5,5) (2,5) (3,6) (5,2) (6,3)
}

}  // namespace
