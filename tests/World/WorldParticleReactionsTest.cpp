// The fluid reactions through the pool, block and explosion operations they
// call: what the player sees when water meets hot or cold ooze, two oozes
// meet, or fluids touch ice and coal.

#include "WorldDiggingSupport.h"

#include <cmath>

using namespace DigTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;
using Tovik::Fluids;
using Tovik::ParticleDescription;

namespace {

class WorldParticleReactionsTest : public DigGLTest {
protected:
    // The temperature sets the kind of ooze: TEMP_THRESHOLD makes it hot, the negative value cold,
    // and the default of 0 neutral.
    static ParticleDescription add(World& world, int fluid, const Vector2& pos, float temperature = 0.0f) {
        const int index =
            world.mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, temperature);
        EXPECT_GE(index, 0);
        return ParticleDescription(fluid, index);
    }
    static bool alive(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mAlive[size_t(d.index)] != 0;
    }
    static float temperature(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mTemperature[size_t(d.index)];
    }
    static int count(World& world, int fluid) { return fluidSet(world, fluid).mCount; }
    // Compares the material of each cell, not its collision status, so cells that a test turns
    // into edges by hand are still counted as what they are made of.
    static int cellsOf(World& world, int material) {
        int n = 0;
        for (int i = 0; i < world.mMaterialGrid->mWidth * world.mMaterialGrid->mHeight; ++i)
            n += world.mMaterialGrid->mData[i].mMaterial == material;
        return n;
    }
    // One step without gravity: the particles stay put and are listed in
    // their fluid cells, where the pool searches look for them.
    static void listParticles(World& world) {
        // Gravity stays off in this world afterwards, so later steps do not pull the particles
        // down either.
        world.mFluids->mGravity = Vector2(0.0f, 0.0f);
        world.mFluids->update(TK::PhysicsUpdateRate);
    }

    // The void pointer is there to fit the signature of the explosion callback. The callback is
    // made from the counter's address, so the counter has to be alive whenever the world explodes
    // something.
    struct ExplosionCounter {
        int calls = 0;
        void exploded(void*) { ++calls; }
    };
};

TEST_F(WorldParticleReactionsTest, HotOozeBoilsTheWaterPoolAndDies) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    const ParticleDescription water = add(*world, TK::FT_Water, Vector2(0.0f, 0.0f));
    add(*world, TK::FT_Water, Vector2(1.0f, 0.0f));
    const ParticleDescription ooze = add(*world, TK::FT_BlackOoze, Vector2(1.5f, 0.5f), TK::TEMP_THRESHOLD);
    add(*world, TK::FT_BlackOoze, Vector2(2.0f, 0.5f), TK::TEMP_THRESHOLD);
    listParticles(*world);

    // The record names one water and one ooze particle, with the contact halfway between them. The
    // second of each kind is in no record, so it can only be reached by the search through the
    // pool, which is why the particles had to be listed first.
    std::vector<Fluids::FluidCollisionRecord> records = {{water, ooze, Vector2(0.75f, 0.25f)}};
    world->_fluidCollisionCallback_WaterVsBlackOoze(&records);
    EXPECT_EQ(count(*world, TK::FT_Water), 0);
    EXPECT_EQ(count(*world, TK::FT_Steam), 2) << "the whole water pool boiled";
    EXPECT_EQ(count(*world, TK::FT_BlackOoze), 0) << "the ooze pool died";
}

// Registered with the level's fluids, the handlers hear the contacts the
// fluid step finds.
TEST_F(WorldParticleReactionsTest, FluidContactsReachTheReactions) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    world->_setupFluidCollisions();
    Fluids& fluids = *world->mFluids;
    // The table is indexed by first fluid times 3 plus second fluid. Water against water has no
    // handler and stays null.
    EXPECT_NE(fluids.mBehaviorTable[TK::FT_Water * 3 + TK::FT_BlackOoze], nullptr);
    EXPECT_NE(fluids.mBehaviorTable[TK::FT_Steam * 3 + TK::FT_BlackOoze], nullptr);
    EXPECT_NE(fluids.mBehaviorTable[TK::FT_BlackOoze * 3 + TK::FT_BlackOoze], nullptr);
    EXPECT_EQ(fluids.mBehaviorTable[TK::FT_Water * 3 + TK::FT_Water], nullptr);

    add(*world, TK::FT_Water, Vector2(0.0f, 0.0f));
    add(*world, TK::FT_BlackOoze, Vector2(0.5f, 0.0f), TK::TEMP_THRESHOLD);
    listParticles(*world);
    // No handler is called by hand here: the reaction has to come out of the fluid steps
    // themselves. The first step lists the particles, and the second runs with them already in
    // their cells.
    world->mFluids->update(TK::PhysicsUpdateRate);
    EXPECT_EQ(count(*world, TK::FT_Water), 0);
    EXPECT_EQ(count(*world, TK::FT_Steam), 1) << "hot ooze boiled the water";
    EXPECT_EQ(count(*world, TK::FT_BlackOoze), 0);
}

TEST_F(WorldParticleReactionsTest, ColdOozeFreezesTheWaterPoolAndDies) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    const ParticleDescription water = add(*world, TK::FT_Water, Vector2(0.0f, 0.0f));
    const ParticleDescription ooze = add(*world, TK::FT_BlackOoze, Vector2(0.6f, 0.0f), -TK::TEMP_THRESHOLD);
    listParticles(*world);
    std::vector<Fluids::FluidCollisionRecord> records = {{water, ooze, Vector2(0.3f, 0.0f)}};
    world->_fluidCollisionCallback_WaterVsBlackOoze(&records);
    EXPECT_EQ(count(*world, TK::FT_Water), 0);
    // A single water particle turns nine cells to ice, so freezing adds far more ice than there
    // was water.
    EXPECT_EQ(cellsOf(*world, TK::MT_Ice), 9) << "the water froze into the 3 x 3 cells around it";
    EXPECT_FALSE(alive(*world, ooze));
}

TEST_F(WorldParticleReactionsTest, NeutralOozeTakesTheTemperatureItTouches) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    const ParticleDescription neutral = add(*world, TK::FT_BlackOoze, Vector2(-6.0f, 0.0f), 0.0f);
    const ParticleDescription neutral2 = add(*world, TK::FT_BlackOoze, Vector2(-5.0f, 0.0f), 0.0f);
    const ParticleDescription cold = add(*world, TK::FT_BlackOoze, Vector2(6.0f, 0.0f), -TK::TEMP_THRESHOLD);
    listParticles(*world);
    // The cold particle is at x = 6 and the neutral ones are at -6 and -5, too far apart to touch.
    // Only the record joins them, so the change of temperature has to come from the handler. The
    // second neutral particle is in no record and gets it through its pool.
    std::vector<Fluids::FluidCollisionRecord> records = {{cold, neutral, Vector2(0.0f, 0.0f)}};
    world->_fluidCollisionCallback_BlackOozeVsBlackOoze(&records);
    EXPECT_EQ(temperature(*world, neutral), -TK::TEMP_THRESHOLD);
    EXPECT_EQ(temperature(*world, neutral2), -TK::TEMP_THRESHOLD) << "its whole pool";
    EXPECT_TRUE(alive(*world, cold));
}

struct MixCase {
    const char* what;
    int perSide;  // hot particles, and as many cold ones
    // Follows from the total on both sides: 1 + 1 = 2 particles are below the lower limit of 4 and
    // give the smallest radius, while 30 + 30 = 60 are above 50 and give the largest.
    float radius;
};

// Hot and cold ooze destroy each other in one explosion that cuts the
// terrain with a radius growing with both pools; later records of the same
// contact find their particles dead and explode nothing.
TEST_F(WorldParticleReactionsTest, HotAndColdOozeExplodeOnce) {
    const MixCase cases[] = {{"two particles", 1, 4.0f}, {"sixty particles", 30, 15.0f}};
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> rows(40, std::string(40, 'r'));
        // Opens a cavity 16 wide and 4 high in the rock, from -8 to 8 and from -2 to 2. Rock
        // therefore begins 2 above the centre, close enough for even the blast of radius 4 to cut
        // some.
        for (int y = 18; y < 22; ++y) rows[size_t(y)].replace(12, 16, std::string(16, '.'));
        std::unique_ptr<World> world = makeWorld(rows);
        ExplosionCounter explosions;
        world->mExplosionCallback = Quendal::makeCallback(&explosions, &ExplosionCounter::exploded);
        ParticleDescription hot, cold;
        for (int i = 0; i < c.perSide; ++i) {
            // Fifteen to a row, 0.5 apart: x runs from -0.3 to -7.3, and the integer division
            // moves the next fifteen down by 0.5. The cold ones mirror this at +x, so the two
            // pools face each other across a gap of 0.6. After the loop hot and cold name the last
            // pair added, and the records use just that pair.
            const float x = -0.3f - 0.5f * float(i % 15);
            const float y = 0.5f - 0.5f * float(i / 15);
            hot = add(*world, TK::FT_BlackOoze, Vector2(x, y), TK::TEMP_THRESHOLD);
            cold = add(*world, TK::FT_BlackOoze, Vector2(-x, y), -TK::TEMP_THRESHOLD);
        }
        listParticles(*world);
        const Vector2 at(0.0f, 0.0f);
        // The same contact three times, once with its sides swapped. The first record uses up both
        // pools, and the other two must not set off another blast.
        std::vector<Fluids::FluidCollisionRecord> records = {{hot, cold, at}, {cold, hot, at}, {hot, cold, at}};
        world->_fluidCollisionCallback_BlackOozeVsBlackOoze(&records);
        EXPECT_EQ(explosions.calls, 1);
        EXPECT_EQ(count(*world, TK::FT_BlackOoze), 0);
        // The blast cuts rock whose centre lies within the radius.
        float nearestKept = 1e9f;
        float farthestCut = 0.0f;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Cells that were open from the start tell nothing about the blast and are left
                // out.
                if (rows[size_t(y)][size_t(x)] != 'r') continue;
                const float d = (world->mGrid->getCellPos(GridCell(x, y)) - at).length();
                if (cellAt(*world, x, y).mMaterial == TK::MT_Rock) nearestKept = std::min(nearestKept, d);
                else farthestCut = std::max(farthestCut, d);
            }
        }
        EXPECT_LT(farthestCut, c.radius);
        // Together the three checks pin the radius down: no rock is cut at or beyond it, none is
        // kept inside it, and the cut comes within 1 of it, so a blast that is too small fails as
        // well.
        EXPECT_GT(farthestCut, c.radius - 1.0f);
        EXPECT_GE(nearestKept, c.radius);
    }
}

TEST_F(WorldParticleReactionsTest, HotOozeMeltsTheIceItTouchesAndDies) {
    std::unique_ptr<World> world = makeWorld({"........", "........", "..iiii..", "..iiii..", "........"});
    const int iceBefore = cellsOf(*world, TK::MT_Ice);
    ASSERT_EQ(iceBefore, 8);
    const Vector2 inIce = world->mGrid->getCellPos(GridCell(3, 2));
    const ParticleDescription ooze = add(*world, TK::FT_BlackOoze, inIce, TK::TEMP_THRESHOLD);
    // It came from the empty cell above.
    fluidSet(*world, TK::FT_BlackOoze).mTrail[size_t(ooze.index)].fill(inIce + Vector2(0.0f, 1.0f));
    listParticles(*world);
    world->_resolveParticleCollisions();
    EXPECT_FALSE(alive(*world, ooze));
    EXPECT_EQ(cellsOf(*world, TK::MT_Ice), 0) << "the whole block melted";
}

TEST_F(WorldParticleReactionsTest, SlowWaterOnIceFreezesItsPoolAtMinusFour) {
    std::unique_ptr<World> world = makeWorld({"......", "......", "..ii..", "......"});
    World::MaterialInfo& edge = cellAt(*world, 2, 2);
    edge.mCollisionStatus = World::CS_EDGE;
    const Vector2 c = world->mGrid->getCellPos(GridCell(2, 2));
    edge.mSegmentStart = c + Vector2(-0.5f, -0.45f);  // well below the particle
    edge.mSegmentEnd = c + Vector2(0.5f, -0.45f);
    edge.mSegmentMaterial = TK::MT_Ice;
    const ParticleDescription water = add(*world, TK::FT_Water, c + Vector2(0.0f, 0.3f));
    listParticles(*world);
    // Set after the step that lists the particles, so that the pass sees a particle at rest
    // whatever velocity the step left behind.
    fluidSet(*world, TK::FT_Water).mVel[size_t(water.index)] = Vector2(0.0f, 0.0f);
    const int iceBefore = cellsOf(*world, TK::MT_Ice);
    // Nineteen passes at 0.2 each reach -3.8, still short of the limit, so the water lives and no
    // ice has been added. The twentieth, below, reaches -4 and freezes it.
    for (int pass = 0; pass < 19; ++pass) world->_resolveParticleCollisions();
    EXPECT_TRUE(alive(*world, water));
    EXPECT_EQ(cellsOf(*world, TK::MT_Ice), iceBefore);
    world->_resolveParticleCollisions();
    EXPECT_FALSE(alive(*world, water)) << "frozen";
    // Only an increase is asked for, as some of the cells around the water are ice already and do
    // not add to the count.
    EXPECT_GT(cellsOf(*world, TK::MT_Ice), iceBefore);
}

TEST_F(WorldParticleReactionsTest, SlowWaterOnCoalBoils) {
    std::unique_ptr<World> world = makeWorld({"......", "......", "..cc..", "......"});
    World::MaterialInfo& edge = cellAt(*world, 2, 2);
    edge.mCollisionStatus = World::CS_EDGE;
    const Vector2 c = world->mGrid->getCellPos(GridCell(2, 2));
    edge.mSegmentStart = c + Vector2(-0.5f, -0.45f);
    edge.mSegmentEnd = c + Vector2(0.5f, -0.45f);
    edge.mSegmentMaterial = TK::MT_Coal;
    const ParticleDescription slow = add(*world, TK::FT_Water, c + Vector2(0.0f, 0.3f));
    listParticles(*world);
    fluidSet(*world, TK::FT_Water).mVel[size_t(slow.index)] = Vector2(0.0f, 0.0f);
    // One pass is enough on coal: unlike the slow cooling on ice, no temperature has to build up
    // over many passes before the water turns to steam.
    world->_resolveParticleCollisions();
    EXPECT_EQ(count(*world, TK::FT_Water), 0);
    EXPECT_EQ(count(*world, TK::FT_Steam), 1);
}

}  // namespace
