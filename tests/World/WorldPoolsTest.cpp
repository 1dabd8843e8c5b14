/*
 * Exercises the pool operations of World: starting at a seed particle, a search gathers nearby
 * particles of the same fluid, and an operation then heats, cools, converts, solidifies or removes
 * that pool. The tests build a fresh level of empty cells, place particles and materials by hand,
 * call an operation and compare the returned pool size with the particle sets and the material
 * grid. Particles are named by fluid and slot, and a fresh world fills its slots from 0, which the
 * checks on fixed slots rely on. The last test compares the search itself with a slow recursive
 * reference.
 */
#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/VectorTools.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <functional>
#include <memory>
#include <set>

using namespace Tovik;
using namespace WorldTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

// Reach scale for most pools here. Multiplied by the fluid's mH it gives the distance below which
// two particles are neighbours, as referencePool spells out.
const float kStandard = TK::POOL_H_SCALE_STANDARD;

// Holds no world of its own. Tests that loop over cases call emptyWorld once per case, so
// particles, materials and slot numbers never carry over from one case to the next.
class WorldPoolsTest : public WorldGLTest {
protected:
    // A loaded level of empty cells, columns x rows, without particles.
    std::unique_ptr<World> emptyWorld(int columns = 24, int rows = 14) {
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        // One string per row and one character per cell, so the defaults give 14 strings of 24
        // characters.
        world->loadLevel(writeLevel(std::vector<std::string>(size_t(rows), std::string(size_t(columns), '0'))),
                         done.callback());
        // Loading has to be finished when loadLevel returns, because callers use the grid at once.
        // An ASSERT cannot be used here: it returns without a value, and this function returns the
        // world.
        EXPECT_EQ(done.calls, 1);
        return world;
    }
};

// World position at (column, row) in cell units from the top-left corner.
Vector2 at(World& world, float column, float row) {
    // Whole numbers fall on cell edges and halves on centres: (5.5, 5.5) is the middle of cell (5,
    // 5).
    return world.mGrid->mOrigin + Vector2(column * world.mGrid->mCellWidth, row * world.mGrid->mCellHeight);
}

ParticleDescription addPoolParticle(World& world, int fluid, const Vector2& pos, float temperature = 0.0f) {
    // The slot returned by addParticle, paired with the fluid, is the form in which the pool
    // operations take their seed.
    return ParticleDescription(
        fluid, world.mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, temperature));
}

// The reference leads to the world's own set, so changes made by an operation show through it, and
// writes through it move real particles.
FluidParticleSet& poolParticles(World& world, int fluid) { return *world.mFluids->getParticlesForFluid(fluid); }

int poolMaterial(World& world, int column, int row) {
    // Cells are stored row by row: with a width of 24, cell (6, 4) is entry 6 + 4 * 24 = 102.
    // Nothing is clipped, so column and row must lie inside the grid.
    return world.mMaterialGrid->mData[column + row * world.mMaterialGrid->mWidth].mMaterial;
}

void setMaterial(World& world, int column, int row, int m) {
    // Writes just the cell's material, with none of the bookkeeping that a pool operation does.
    // The cell stores a uint8_t, so m has to fit in 0 to 255.
    world.mMaterialGrid->mData[column + row * world.mMaterialGrid->mWidth].mMaterial = uint8_t(m);
}

// A row of water particles one cell apart, all at temperature t.
std::vector<ParticleDescription> waterRow(World& world, int count, float row, float t = 0.0f) {
    std::vector<ParticleDescription> out;
    // Particle i sits in the middle of cell 3 + i. In a fresh world its place in the returned list
    // is also its slot.
    for (int i = 0; i < count; ++i) out.push_back(addPoolParticle(world, TK::FT_Water, at(world, 3.5f + float(i), row), t));
    return out;
}

// The pool as the plain definition gives it: every slot scanned for every
// member, depth first, with the terrain test for far pairs. The search
// under test must find exactly this set while looking at far fewer slots.
void referencePool(World& world, int fluid, int d, float hScale, std::set<unsigned>& pool,
                   const std::function<bool(float)>& joins) {
    // Marked before its neighbours are visited. Two neighbours reach each other, so without this
    // the recursion would not end. The seed enters here without passing joins, whatever its
    // temperature.
    pool.insert(unsigned(d));
    FluidParticleSet& set = poolParticles(world, fluid);
    // A particle counts as the segment from its old to its current position, so two that passed
    // close to each other during a step are near even if they ended further apart.
    const Vector2 a = set.mPos[size_t(d)], a0 = set.mOldPos[size_t(d)];
    const float reach = hScale * TK::FluidDescriptions[fluid].mH;
    const float far = 2.0f * world.mCellSize;
    // mHighestIndex is itself a slot in use, hence <=. Slots below it may be dead and are skipped.
    for (int g = 0; g <= set.mHighestIndex; ++g) {
        if (g == d || !set.mAlive[size_t(g)]) continue;
        const float s = Quendal::VectorTools::distanceBetweenLineSegmentsSquared(a, a0, set.mPos[size_t(g)],
                                                                                set.mOldPos[size_t(g)]);
        // Both sides are squares, which saves the root. A pair exactly at the reach is not joined.
        if (s >= reach * reach) continue;
        if (s > far * far) {
            // The midpoint is taken between the current positions, although the distance was
            // measured between the paths. For columns 5.25 and 8.25 it is 6.75, so cell 6 decides.
            const GridCell m = world.mGrid->getCellForPos(set.mPos[size_t(g)] + (a - set.mPos[size_t(g)]) * 0.5f);
            if (poolMaterial(world, m.X, m.Y) != 0) continue;
        }
        // A particle that joins refuses is not remembered. It may be asked again from another
        // member, with the same answer, and its own neighbours are not visited through it.
        if (pool.count(unsigned(g)) == 0 && joins(set.mTemperature[size_t(g)]))
            referencePool(world, fluid, g, hScale, pool, joins);
    }
}

// ---------------------------------------------------------------------------

TEST_F(WorldPoolsTest, LoneWaterParticleIsAPoolOfOneAndBoilsIntoSteamInPlace) {
    auto world = emptyWorld();
    const Vector2 p = at(*world, 5.5f, 5.5f);
    const ParticleDescription seed = addPoolParticle(*world, TK::FT_Water, p);
    addPoolParticle(*world, TK::FT_Water, at(*world, 15.5f, 5.5f));  // far off: another pool

    // The last argument is the limit on temperature; false lets particles of any temperature join.
    // The result is the number of particles in the pool.
    EXPECT_EQ(world->changePoolTemperature(seed, World::TC_HEAT, kStandard, false), 1u);
    EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, 1);
    // Stops the test here if no steam was made, since slot 0 is read next.
    ASSERT_EQ(poolParticles(*world, TK::FT_Steam).mCount, 1);
    EXPECT_EQ(poolParticles(*world, TK::FT_Steam).mPos[0], p);
    EXPECT_EQ(poolParticles(*world, TK::FT_Steam).mTemperature[0], 0.0f);
}

// Pairs more than two cells apart are split by a solid cell at their
// midpoint; closer pairs are never tested against the terrain.
TEST_F(WorldPoolsTest, TerrainSplitsOnlyPairsMoreThanTwoCellsApart) {
    struct Case {
        const char* what;
        float left, right;  // columns, on row 5.5
        int rockColumn;     // -1: none
        unsigned pool;
    };
    // Three cells apart is more than two, so the cell at 6.75 is tested and rock in column 6
    // splits the pair. At 4.6 and 6.1 the midpoint 5.35 lies in the rock of column 5, but 1.5
    // cells is too close for the test. The last pair, 4.75 cells apart, is out of reach even in
    // the open.
    const Case cases[] = {
        {"3 cells apart, open", 5.25f, 8.25f, -1, 2},
        {"3 cells apart, rock at the midpoint", 5.25f, 8.25f, 6, 1},
        {"1.5 cells apart, rock at the midpoint", 4.6f, 6.1f, 5, 2},
        {"beyond reach", 5.25f, 10.0f, -1, 1},
    };
    for (const Case& c : cases) {
        auto world = emptyWorld();
        if (c.rockColumn >= 0) setMaterial(*world, c.rockColumn, 5, TK::MT_Rock);
        const ParticleDescription seed = addPoolParticle(*world, TK::FT_Water, at(*world, c.left, 5.5f));
        addPoolParticle(*world, TK::FT_Water, at(*world, c.right, 5.5f));
        EXPECT_EQ(world->removePool(seed, kStandard), c.pool) << c.what;
        // Of the two particles, those outside the pool must survive: a pool of 1 leaves 1, a pool
        // of 2 leaves none.
        EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, int(2 - c.pool)) << c.what;
    }
}

// With the limit, only particles past the threshold join (besides the seed),
// and what lies beyond a particle left out is not reached through it.
TEST_F(WorldPoolsTest, LimitedPoolsStopAtParticlesShortOfTheThreshold) {
    struct Case {
        const char* what;
        World::TempChange change;
        // Starting temperatures in slot order, 0 to 3, which is also the order along the row.
        float seed, near, gate, beyond;
        unsigned pool;
    };
    // In the first case the seed counts despite its 0, near joins at -4, and the gate at -3.9
    // stops the search. The last particle is cold enough but can be reached only through the gate,
    // so the pool is 2. A gate at exactly -4 lets it through, giving 4.
    const Case cases[] = {
        {"cooling, gate at -3.9", World::TC_COOL, 0.0f, -4.0f, -3.9f, -4.0f, 2},
        {"cooling, gate at -4", World::TC_COOL, 0.0f, -4.0f, -4.0f, -4.0f, 4},
        {"heating, gate at 3.9", World::TC_HEAT, 0.0f, 4.0f, 3.9f, 4.0f, 2},
        {"heating, gate at 4", World::TC_HEAT, 0.0f, 4.0f, 4.0f, 4.0f, 4},
    };
    for (const Case& c : cases) {
        auto world = emptyWorld();
        // Four black ooze particles in a row, 3 units apart: each reaches
        // only its neighbours.
        const ParticleDescription seed = addPoolParticle(*world, TK::FT_BlackOoze, Vector2(-6.0f, 0.0f), c.seed);
        addPoolParticle(*world, TK::FT_BlackOoze, Vector2(-3.0f, 0.0f), c.near);
        addPoolParticle(*world, TK::FT_BlackOoze, Vector2(0.0f, 0.0f), c.gate);
        addPoolParticle(*world, TK::FT_BlackOoze, Vector2(3.0f, 0.0f), c.beyond);
        EXPECT_EQ(world->changePoolTemperature(seed, c.change, kStandard, true), c.pool) << c.what;
        const float expected = c.change == World::TC_HEAT ? TK::TEMP_THRESHOLD : -TK::TEMP_THRESHOLD;
        EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mTemperature[0], expected) << c.what;
        // Slot 2 is the gate. Left out of the pool, it must keep the temperature it started with.
        EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mTemperature[2], c.pool == 4 ? expected : c.gate) << c.what;
    }
}

// Each frozen particle turns the empty cells around its own into ice and is
// held by its cell; the game state hears of the ice.
TEST_F(WorldPoolsTest, CoolingWaterFreezesThePoolIntoIceCellsThatHoldIt) {
    auto world = emptyWorld();
    // Lies within the ring of cells that will freeze, to show that ice does not replace a solid
    // cell.
    setMaterial(*world, 6, 4, TK::MT_Rock);
    // Three particles in cell (5, 5), one in the next cell over.
    const ParticleDescription seed = addPoolParticle(*world, TK::FT_Water, at(*world, 5.2f, 5.2f));
    addPoolParticle(*world, TK::FT_Water, at(*world, 5.5f, 5.5f));
    addPoolParticle(*world, TK::FT_Water, at(*world, 5.8f, 5.8f));
    addPoolParticle(*world, TK::FT_Water, at(*world, 6.5f, 5.5f));
    addPoolParticle(*world, TK::FT_Steam, at(*world, 5.5f, 5.6f));  // another fluid stays

    EXPECT_EQ(world->changePoolTemperature(seed, World::TC_COOL, kStandard, false), 4u);
    EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, 0);
    EXPECT_EQ(poolParticles(*world, TK::FT_Steam).mCount, 1);
    // The map counts frozen particles per cell: those at 5.2, 5.5 and 5.8 share cell (5, 5).
    EXPECT_EQ(world->mIceParticleCells[GridCell(5, 5)], 3);
    EXPECT_EQ(world->mIceParticleCells[GridCell(6, 5)], 1);
    // Cells that turned to ice around the particles are not listed; just the two that held
    // particles are.
    EXPECT_EQ(world->mIceParticleCells.size(), 2u);
    // The block around (5, 5) covers columns 4 to 6 and the one around (6, 5) columns 5 to 7, both
    // on rows 4 to 6. The scan goes one cell further on each side to catch ice that spread too
    // far.
    for (int x = 3; x <= 8; ++x) {
        for (int y = 3; y <= 7; ++y) {
            const bool around = x >= 4 && x <= 7 && y >= 4 && y <= 6;
            const int expected = (x == 6 && y == 4) ? TK::MT_Rock : (around ? TK::MT_Ice : TK::MT_Empty);
            EXPECT_EQ(poolMaterial(*world, x, y), expected) << x << "," << y;
        }
    }
    EXPECT_TRUE(world->mGameState->mMadeIce);
}

// The block around cell (0, 0) would begin at column -1 and row -1. Since cells are stored row by
// row, column -1 of row 1 would land on the last cell of row 0, so the spread has to be clipped by
// column and row.
TEST_F(WorldPoolsTest, FreezingAtTheGridCornerStaysInsideTheGrid) {
    auto world = emptyWorld(6, 4);
    const ParticleDescription seed = addPoolParticle(*world, TK::FT_Water, at(*world, 0.5f, 0.5f));
    EXPECT_EQ(world->changePoolTemperature(seed, World::TC_COOL, kStandard, false), 1u);
    EXPECT_EQ(poolMaterial(*world, 0, 0), TK::MT_Ice);
    EXPECT_EQ(poolMaterial(*world, 1, 1), TK::MT_Ice);
    // Two columns from the particle, so outside the 3 x 3 block.
    EXPECT_EQ(poolMaterial(*world, 2, 0), TK::MT_Empty);
}

// What each change does to a pool of each fluid.
TEST_F(WorldPoolsTest, TemperatureChangesByFluid) {
    struct Case {
        const char* what;
        int fluid;
        World::TempChange change;
        int steam, water, ooze;  // live particles afterwards
        float oozeTemperature;
    };
    const Case cases[] = {
        {"heat steam: nothing", TK::FT_Steam, World::TC_HEAT, 3, 0, 0, 0.0f},
        {"cool steam: condenses", TK::FT_Steam, World::TC_COOL, 0, 3, 0, 0.0f},
        {"heat water: boils", TK::FT_Water, World::TC_HEAT, 3, 0, 0, 0.0f},
        {"heat ooze: hot", TK::FT_BlackOoze, World::TC_HEAT, 0, 0, 3, TK::TEMP_THRESHOLD},
        {"cool ooze: cold", TK::FT_BlackOoze, World::TC_COOL, 0, 0, 3, -TK::TEMP_THRESHOLD},
        {"neutral ooze", TK::FT_BlackOoze, World::TC_NEUTRAL, 0, 0, 3, 0.0f},
    };
    for (const Case& c : cases) {
        auto world = emptyWorld();
        std::vector<ParticleDescription> pool;
        // Starting at 2 makes the neutral case meaningful: its final 0 must have been written by
        // the change.
        for (int i = 0; i < 3; ++i) pool.push_back(addPoolParticle(*world, c.fluid, at(*world, 5.5f + float(i), 5.5f), 2.0f));
        // The result is the size of the pool found, not the number of particles changed: heating
        // steam does nothing and still returns 3.
        EXPECT_EQ(world->changePoolTemperature(pool[0], c.change, kStandard, false), 3u) << c.what;
        EXPECT_EQ(poolParticles(*world, TK::FT_Steam).mCount, c.steam) << c.what;
        EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, c.water) << c.what;
        EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mCount, c.ooze) << c.what;
        if (c.ooze > 0) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mTemperature[size_t(i)], c.oozeTemperature) << c.what;
        }
    }
}

// Neutral is asked only of black ooze; a water seed must not write into the
// ooze's slots.
TEST_F(WorldPoolsTest, NeutralOnAnotherFluidLeavesTheOozeAlone) {
    auto world = emptyWorld();
    // Water and ooze both occupy slot 0 of their own sets and both start away from 0, so a write
    // to the wrong set would show.
    const ParticleDescription water = addPoolParticle(*world, TK::FT_Water, at(*world, 5.5f, 5.5f), -2.0f);
    addPoolParticle(*world, TK::FT_BlackOoze, at(*world, 15.5f, 5.5f), TK::TEMP_THRESHOLD);
    EXPECT_EQ(world->changePoolTemperature(water, World::TC_NEUTRAL, kStandard, false), 1u);
    EXPECT_EQ(poolParticles(*world, TK::FT_Water).mTemperature[0], 0.0f);
    EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mTemperature[0], TK::TEMP_THRESHOLD);
}

TEST_F(WorldPoolsTest, ChangingThePoolTypeOnlyMakesBlackOoze) {
    for (int target : {TK::FT_Steam, TK::FT_Water, TK::FT_BlackOoze}) {
        auto world = emptyWorld();
        std::vector<ParticleDescription> pool = waterRow(*world, 4, 5.5f, -3.0f);
        // The seed is the second particle, so the search has to go both ways along the row. The
        // count is 4 even for targets that change nothing.
        EXPECT_EQ(world->changePoolType(pool[1], TK::FluidType(target)), 4u) << target;
        const bool made = target == TK::FT_BlackOoze;
        EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, made ? 0 : 4) << target;
        ASSERT_EQ(poolParticles(*world, TK::FT_BlackOoze).mCount, made ? 4 : 0) << target;
        if (!made) continue;
        FluidParticleSet& ooze = poolParticles(*world, TK::FT_BlackOoze);
        for (int i = 0; i < 4; ++i) {
            // The water was at -3, so the new ooze does not inherit its temperature.
            EXPECT_EQ(ooze.mTemperature[size_t(i)], 0.0f);
            // Slot i holds the place of water particle i although the seed was particle 1: the
            // pool is converted in slot order, not in the order in which the search found it.
            EXPECT_EQ(ooze.mPos[size_t(i)], at(*world, 3.5f + float(i), 5.5f));
        }
    }
}

// Steam spreads over 5 x 5 cells per particle, water and ooze over 3 x 3;
// any material but dirt changes nothing.
TEST_F(WorldPoolsTest, PoolIntoDirtFillsTheEmptyCellsAroundEachParticle) {
    struct Case {
        int fluid;
        TK::MaterialType material;
        int span;  // cells each side; 0: nothing made
    };
    const Case cases[] = {{TK::FT_Steam, TK::MT_Dirt, 2},
                          {TK::FT_Water, TK::MT_Dirt, 1},
                          {TK::FT_BlackOoze, TK::MT_Dirt, 1},
                          {TK::FT_Water, TK::MT_Rock, 0}};
    for (const Case& c : cases) {
        auto world = emptyWorld();
        // The particle's own cell is already solid, so the dirt has to go around it.
        setMaterial(*world, 9, 7, TK::MT_Ice);
        const ParticleDescription seed = addPoolParticle(*world, c.fluid, at(*world, 9.5f, 7.5f));
        EXPECT_EQ(world->changePoolToMaterial(seed, c.material, kStandard), 1u);
        EXPECT_EQ(poolParticles(*world, c.fluid).mCount, c.span == 0 ? 1 : 0);
        EXPECT_EQ(poolMaterial(*world, 9, 7), TK::MT_Ice) << "a solid cell keeps its material";
        int dirt = 0;
        for (int x = 0; x < 24; ++x) {
            for (int y = 0; y < 14; ++y) {
                if (poolMaterial(*world, x, y) != TK::MT_Dirt) continue;
                ++dirt;
                // These bounds, together with the count below, prove that the block is filled
                // completely and nothing outside it is touched.
                EXPECT_LE(std::abs(x - 9), c.span);
                EXPECT_LE(std::abs(y - 7), c.span);
            }
        }
        const int side = 2 * c.span + 1;
        // The missing cell is the ice in the middle: steam gives 5 * 5 - 1 = 24 cells of dirt,
        // water and ooze 3 * 3 - 1 = 8.
        EXPECT_EQ(dirt, c.span == 0 ? 0 : side * side - 1) << c.fluid;
        // The particle is recorded in its own cell even though that cell stayed ice.
        EXPECT_EQ(world->mDirtParticleCells.count(GridCell(9, 7)), c.span == 0 ? 0u : 1u);
    }
}

// The smoke and bubbles of a dying ooze pool follow its temperature.
TEST_F(WorldPoolsTest, KillingOozeSmokesWithBubblesOfItsTemperature) {
    struct Case {
        float temperature;
        int first;
    };
    for (const Case& c : {Case{0.0f, 52}, Case{TK::TEMP_THRESHOLD, 67}, Case{-TK::TEMP_THRESHOLD, 65}}) {
        auto world = emptyWorld();
        std::vector<ParticleDescription> pool;
        // Three rows of ten, half a cell apart: columns 2.5 to 7.0 on rows 4.5, 5.5 and 6.5. The
        // row comes from the integer division i / 10.
        for (int i = 0; i < 30; ++i)
            pool.push_back(addPoolParticle(*world, TK::FT_BlackOoze, at(*world, 2.5f + float(i % 10) * 0.5f, 4.5f + float(i / 10)),
                               c.temperature));
        const int before = world->mEffectParticles->mCount;
        EXPECT_EQ(world->_killFluidPool(pool[7], TK::POOL_H_SCALE_GENEROUS), 30u);
        EXPECT_EQ(poolParticles(*world, TK::FT_BlackOoze).mCount, 0);
        ASSERT_GT(world->mEffectParticles->mCount, before);
        std::set<int> textures;
        for (const Quendal::Particle& p : world->mEffectParticles->mParticles) {
            if (!p.mAlive) continue;
            textures.insert(p.mTextureIndex);
            EXPECT_FALSE(p.mUserFlag) << "effect particles do not fall";
        }
        // The set must be exactly the pair, so both textures have to turn up and no other:
        // temperature 0 gives 52 and 53.
        EXPECT_EQ(textures, (std::set<int>{c.first, c.first + 1})) << c.temperature;
    }
}

// Every operation refuses a seed that is no live particle.
TEST_F(WorldPoolsTest, EveryOperationRefusesABadOrDeadSeed) {
    auto world = emptyWorld();
    addPoolParticle(*world, TK::FT_Water, at(*world, 5.5f, 5.5f));
    const ParticleDescription dead = addPoolParticle(*world, TK::FT_Water, at(*world, 6.0f, 5.5f));
    world->mFluids->removeParticle(dead);
    // A negative slot, a slot whose particle is gone, a slot number equal to NUM_PARTICLES, and a
    // fluid number of 7 whose slot 0 would be alive if it were looked up in the water.
    const std::vector<ParticleDescription> bad = {ParticleDescription(TK::FT_Water, -1), dead,
                                                  ParticleDescription(TK::FT_Water, TK::NUM_PARTICLES),
                                                  ParticleDescription(7, 0)};
    for (const ParticleDescription& seed : bad) {
        EXPECT_EQ(world->changePoolTemperature(seed, World::TC_HEAT, kStandard, false), 0u);
        EXPECT_EQ(world->_killFluidPool(seed, kStandard), 0u);
        EXPECT_EQ(world->removePool(seed, kStandard), 0u);
        EXPECT_EQ(world->changePoolType(seed, TK::FT_BlackOoze), 0u);
        EXPECT_EQ(world->changePoolToMaterial(seed, TK::MT_Dirt, kStandard), 0u);
        EXPECT_EQ(world->explodePool(seed, kStandard), 0u);
    }
    // The live particle half a cell from the dead one must come through all the calls untouched.
    EXPECT_EQ(poolParticles(*world, TK::FT_Water).mCount, 1);
    EXPECT_EQ(poolMaterial(*world, 5, 5), TK::MT_Empty);
}

// The search asks the fluid's neighbour grid instead of scanning the fluid,
// so particles the grid lists elsewhere (new ones, moved ones) are the risk:
// after real steps, fresh additions and hand-made jumps, every pool must be
// the one the plain definition gives.
TEST_F(WorldPoolsTest, GridSearchFindsThePoolsOfThePlainDefinition) {
    auto world = emptyWorld(40, 24);
    // Walls at columns 0, 7, 14, 21, 28 and 35, on rows 4 to 19. Far pairs are split across them,
    // while the open rows above and below let pools go around.
    for (int x = 0; x < 40; x += 7) {
        for (int y = 4; y < 20; ++y) setMaterial(*world, x, y, TK::MT_Rock);
    }
    // A fixed seed repeats the same layout on each run with the same library.
    std::srand(77);
    FluidParticleSet& water = poolParticles(*world, TK::FT_Water);
    for (int i = 0; i < 260; ++i) {
        // Whole degrees from -4 to 4, so some particles can join a freezing pool and most cannot.
        // Columns run from 0.5 to 39.4 and rows from 0.5 to 23.4, inside the 40 x 24 grid.
        const float t = float(std::rand() % 9) - 4.0f;
        const float column = 0.5f + float(std::rand() % 390) * 0.1f;
        const float row = 0.5f + float(std::rand() % 230) * 0.1f;
        addPoolParticle(*world, TK::FT_Water, at(*world, column, row), t);
    }
    for (int step = 0; step < 3; ++step) world->mFluids->update(TK::PhysicsUpdateRate);
    // Moved since the grid was kept: some far, into another cell.
    for (int i = 0; i < 260; i += 9) {
        // The old position becomes the start of the jump, so the particle counts as the whole
        // segment it crossed. For i = 9 the jump is (4.6, -2.3).
        water.mOldPos[size_t(i)] = water.mPos[size_t(i)];
        water.mPos[size_t(i)] += Vector2(float(i % 5) - 2.0f, float(i % 3) - 1.0f) * 2.3f;
    }
    for (int i = 0; i < 30; ++i)
        addPoolParticle(*world, TK::FT_Water, at(*world, 0.5f + float(std::rand() % 390) * 0.1f, 8.0f + float(i % 5)));

    const auto any = [](float) { return true; };
    std::set<unsigned> first;
    // Run for the strays it leaves in mPoolSearch; the pool itself is not looked at. The 29 jumps
    // and 30 late additions make 59 particles placed since the last update.
    world->_addParticleAndNeighbors(ParticleDescription(TK::FT_Water, 0), 1.0f, first, &water,
                                    World::ConsiderPoolAny());
    EXPECT_GT(world->mPoolSearch.strays.size(), 40u) << "the case the grid cannot answer alone";
    // Has to state the same condition as ConsiderPoolFreezing, or the two searches would answer
    // different questions.
    const auto freezing = [](float t) { return t <= -TK::TEMP_THRESHOLD; };
    int checked = 0;
    for (int seed = 0; seed <= water.mHighestIndex; seed += 5) {
        if (!water.mAlive[size_t(seed)]) continue;
        for (float h : {TK::POOL_H_SCALE_STANDARD, TK::POOL_H_SCALE_GENEROUS}) {
            std::set<unsigned> expected, found;
            referencePool(*world, TK::FT_Water, seed, h, expected, any);
            world->_addParticleAndNeighbors(ParticleDescription(TK::FT_Water, seed), h, found, &water,
                                            World::ConsiderPoolAny());
            EXPECT_EQ(found, expected) << "seed " << seed << " h " << h;
            // Both sets must start empty: referencePool takes what is already in its set as
            // visited and would not search from it again.
            expected.clear();
            found.clear();
            referencePool(*world, TK::FT_Water, seed, h, expected, freezing);
            world->_addParticleAndNeighbors(ParticleDescription(TK::FT_Water, seed), h, found, &water,
                                            World::ConsiderPoolFreezing());
            EXPECT_EQ(found, expected) << "freezing, seed " << seed << " h " << h;
            checked += int(expected.size());
        }
    }
    // Guards against a hollow pass: the freezing pools compared above must add up to more than 200
    // members.
    EXPECT_GT(checked, 200);
}

}  // namespace
