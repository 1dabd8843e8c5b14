/*
 * Runs small hand-drawn worlds through the passes that handle particle collisions, object
 * collisions and fluid reactions, and checks where the particles end up. A typical test turns rows
 * of characters into a world, adds particles by position and previous position, calls one pass
 * directly and reads the fluid set back through the particle's fluid and index. Cells are 1 wide
 * unless a test says otherwise, with the origin in the middle of the level and row 0 at the top.
 * The last test plays whole frames instead, so that digging, flow and collision rebuilds act on
 * each other.
 */
#include "WorldDiggingSupport.h"

#include "Interactive/InteractiveObject.h"
#include "World/GameState.h"

#include <cmath>

using namespace DigTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;
using Tovik::Fluids;
using Tovik::InteractiveObject;
using Tovik::ParticleDescription;

namespace {

class WorldParticleCollisionsTest : public DigGLTest {
protected:
    // The previous position carries the motion: position minus previous is the displacement of one
    // step, so a test sets a particle moving by choosing where it came from. A negative index
    // fails the check but does not stop the test.
    static ParticleDescription add(World& world, int fluid, const Vector2& pos, const Vector2& previous,
                                   float temperature = 0.0f) {
        const int index = world.mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, previous,
                                                     temperature);
        EXPECT_GE(index, 0);
        return ParticleDescription(fluid, index);
    }
    // Equal positions mean a displacement of zero, so this overload adds a particle at rest.
    static ParticleDescription add(World& world, int fluid, const Vector2& pos, float temperature = 0.0f) {
        return add(world, fluid, pos, pos, temperature);
    }
    // Reads the flag by index, which also works for a particle that has been removed, so a
    // description can still be asked about after its particle died.
    static bool alive(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mAlive[size_t(d.index)] != 0;
    }
    static Vector2 pos(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mPos[size_t(d.index)];
    }
    static Vector2 oldPos(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mOldPos[size_t(d.index)];
    }
    static float& temperature(World& world, const ParticleDescription& d) {
        return fluidSet(world, d.fluid).mTemperature[size_t(d.index)];
    }
    // Makes a cell an edge cell holding the segment a-b.
    static void makeEdge(World& world, int x, int y, const Vector2& a, const Vector2& b, int segmentMaterial) {
        // Only the collision fields change. mMaterial keeps what the level drew, so an edge can
        // differ in material from its own cell. The order of a and b matters: the normal points to
        // the left of the way from a to b, so a segment from left to right faces up, with the
        // normal (0, 1).
        World::MaterialInfo& info = cellAt(world, x, y);
        info.mCollisionStatus = World::CS_EDGE;
        info.mSegmentStart = a;
        info.mSegmentEnd = b;
        info.mSegmentMaterial = uint8_t(segmentMaterial);
    }
};

// ---------------------------------------------------------------------------
// Leaving the level

struct ExitCase {
    const char* what;
    int fluid;
    Vector2 position;
    bool bonus;
    bool removeAtTop;
    // A height in world coordinates, not a distance above the top. The level's top is at 5, so a
    // limit of 6 leaves steam at 5.5 alone and takes it at 6.5.
    float topRemovalHeight;
    bool removed;
    bool waterLost;
    // Leads from the exit point back into the level: for a particle at (5.5, 0) the offset (-3.5,
    // 1.5) puts the splash around (2, 1.5), and the check allows up to 3 either way on each axis.
    Vector2 splashOffset;
};

// Ten cells of size 1 reach from -5 to 5, so 5.5 is just outside. The table covers one rule per
// side: the bottom takes water and ooze but steam only in a bonus level, while the top takes steam
// beyond its limit and water only in a bonus level. The flag for removal at the top lowers the
// steam limit to the top itself and does nothing to water in a normal level.
TEST_F(WorldParticleCollisionsTest, ParticlesLeavingTheLevel) {
    const ExitCase cases[] = {
        {"water out of the right side", TK::FT_Water, Vector2(5.5f, 0), false, false, 99, true, true,
         Vector2(-3.5f, 1.5f)},
        {"ooze out of the right side", TK::FT_BlackOoze, Vector2(5.5f, 0), false, false, 99, true, false,
         Vector2(-3.5f, 1.5f)},
        {"steam out of the left side", TK::FT_Steam, Vector2(-5.5f, 1), false, false, 99, true, false,
         Vector2(3.5f, 1.5f)},
        {"water out of the bottom", TK::FT_Water, Vector2(0, -5.5f), false, false, 99, true, true, Vector2(0, 3.5f)},
        {"ooze out of the bottom", TK::FT_BlackOoze, Vector2(1, -5.5f), false, false, 99, true, false,
         Vector2(0, 3.5f)},
        {"steam below the bottom stays", TK::FT_Steam, Vector2(0, -5.5f), false, false, 99, false, false, Vector2()},
        {"steam out of a bonus level's bottom", TK::FT_Steam, Vector2(0, -5.5f), true, false, 99, true, false,
         Vector2(0, 3.5f)},
        {"steam just above the top stays", TK::FT_Steam, Vector2(0, 5.5f), false, false, 6.0f, false, false, Vector2()},
        {"steam above the removal height", TK::FT_Steam, Vector2(0, 6.5f), false, false, 6.0f, true, false,
         Vector2(0, -3.5f)},
        {"steam above the top with removal at the top", TK::FT_Steam, Vector2(0, 5.5f), false, true, 6.0f, true, false,
         Vector2(0, -3.5f)},
        {"water thrown above the top stays", TK::FT_Water, Vector2(0, 9.0f), false, true, 6.0f, false, false,
         Vector2()},
        {"water above a bonus level's top", TK::FT_Water, Vector2(0, 5.5f), true, true, 6.0f, true, false,
         Vector2(0, -3.5f)},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, ".........."));
        world->mEffectParticles = new Quendal::ParticleSet(200);
        world->mBonusLevel = c.bonus;
        world->mRemoveAtTop = c.removeAtTop;
        world->mTopRemovalHeight = c.topRemovalHeight;
        world->mSplashTimer = 2.0f;  // a quiet second: every exit splashes
        // Half the level's width is 5, so a larger |X| is out at a side. Water lost there sets the
        // timer back to 0, while water lost at the bottom leaves it at 2 and must still splash,
        // which is why the two are told apart.
        const bool sideWater = c.fluid == TK::FT_Water && std::fabs(c.position.X) > 5.0f;
        const ParticleDescription d = add(*world, c.fluid, c.position);
        world->_resolveParticleCollisions();

        EXPECT_EQ(alive(*world, d), !c.removed);
        EXPECT_EQ(world->mWaterLost, c.waterLost);
        EXPECT_EQ(world->mSplashTimer, sideWater ? 0.0f : 2.0f);
        const Quendal::ParticleSet& effects = *world->mEffectParticles;
        if (!c.removed) {
            EXPECT_EQ(pos(*world, d), c.position) << "left alone";
            EXPECT_EQ(effects.mCount, 0);
            continue;
        }
        // Water from a side restarts the quiet second: its splash is left to
        // chance.
        if (sideWater) continue;
        // Has to stop the test on failure, because the next line indexes by mHighestIndex. With
        // exactly one effect that index is the splash.
        ASSERT_EQ(effects.mCount, 1);
        const Quendal::Particle& splash = effects.mParticles[size_t(effects.mHighestIndex)];
        const Vector2 jitter = splash.mPos - (c.position + c.splashOffset);
        EXPECT_LE(std::fabs(jitter.X), 3.0f);
        EXPECT_LE(std::fabs(jitter.Y), 3.0f);
        EXPECT_EQ(splash.mOldPos, splash.mPos);
        EXPECT_EQ(splash.mTextureIndex, 32);
        EXPECT_FALSE(splash.mUserFlag) << "splashes do not fall";
    }
}

// ---------------------------------------------------------------------------
// Terrain

TEST_F(WorldParticleCollisionsTest, ParticleInSolidTerrainReturnsToItsTrail) {
    std::unique_ptr<World> world = makeWorld({"....", "....", "dddd", "dddd"});
    // The particle sits in cell (2, 3), which is solid. Trail points 0 and 1 both lie in empty
    // cells, so the expected result also shows that the newer one is taken. Equal current and old
    // positions afterwards mean that no motion is left to carry it back into the dirt.
    const ParticleDescription d = add(*world, TK::FT_Water, Vector2(0.3f, -1.5f), Vector2(0.3f, -1.0f));
    FluidParticleSet::Trail& trail = fluidSet(*world, TK::FT_Water).mTrail[size_t(d.index)];
    trail[0] = Vector2(0.3f, 0.6f);  // an empty cell
    trail[1] = Vector2(0.3f, 1.6f);
    world->_resolveParticleCollisions();
    EXPECT_EQ(pos(*world, d), Vector2(0.3f, 0.6f));
    EXPECT_EQ(oldPos(*world, d), Vector2(0.3f, 0.6f)) << "stopped there";

    // The newest trail point in solid terrain, the next in an edge cell: the
    // particle collides with that cell's segment instead.
    const ParticleDescription e = add(*world, TK::FT_Water, Vector2(-1.5f, -1.6f), Vector2(-1.5f, -1.5f));
    makeEdge(*world, 0, 2, Vector2(-2.0f, -0.5f), Vector2(-1.0f, -0.5f), TK::MT_Dirt);
    FluidParticleSet::Trail& trailE = fluidSet(*world, TK::FT_Water).mTrail[size_t(e.index)];
    trailE[0] = Vector2(-1.5f, -1.2f);  // cell (0, 3): solid
    trailE[1] = Vector2(-1.5f, -0.7f);  // cell (0, 2): edge
    world->_resolveParticleCollisions();
    // The segment's line is at y = -0.5 with the normal (0, 1), so the particle ends at -0.5 + 0.1
    // = -0.4. The push goes along the normal, which leaves X as it was.
    EXPECT_NEAR(pos(*world, e).Y, -0.4f, 1e-5f) << "0.1 in front of the segment's line";
    EXPECT_NEAR(pos(*world, e).X, -1.5f, 1e-5f);
}

TEST_F(WorldParticleCollisionsTest, ParticleWithNoWayOutIsSetBackOnItsOldestSearchedTrailPoint) {
    std::unique_ptr<World> world = makeWorld({"dddd", "dddd", "dddd", "dddd"});
    // The own cell's segment lies far behind the particle, so it does not
    // push; every cell is solid and has no nearby edge.
    for (int i = 0; i < 16; ++i) world->mMaterialGrid->mData[i].mNearestEdgeCell = -1;
    // The point p lies in cell (2, 2). A line at y = -10 that faces up has p 9.5 in front of it,
    // far out of contact, so the pass has to go on to the trail.
    World::MaterialInfo& own = cellAt(*world, 2, 2);
    own.mSegmentStart = Vector2(-10.0f, -10.0f);
    own.mSegmentEnd = Vector2(10.0f, -10.0f);
    const Vector2 p(0.5f, -0.5f);
    const ParticleDescription d = add(*world, TK::FT_Water, p, p);
    FluidParticleSet::Trail& trail = fluidSet(*world, TK::FT_Water).mTrail[size_t(d.index)];
    // The points climb through y = -0.4, -0.2, 0 and 0.2, all within solid cells, so none of them
    // offers a way out. The fourth is where the search ends and where the particle is put.
    for (int k = 0; k < 4; ++k) trail[size_t(k)] = Vector2(0.5f, -0.4f + 0.2f * float(k));
    world->_resolveParticleCollisions();
    const Vector2 t = trail[3];
    EXPECT_EQ(pos(*world, d), t);
    // The old position is p mirrored about t. With t.y = 0.2 and p.y = -0.5 it is 0.9, so the
    // displacement is 0.2 - 0.9 = -0.7, the same as from t to p.
    EXPECT_EQ(oldPos(*world, d), t + (t - p)) << "still moving from t towards p";

    // With a nearby edge recorded for the fourth point's cell, that edge is
    // used and the particle is not set back.
    const ParticleDescription e = add(*world, TK::FT_Water, p, p);
    FluidParticleSet::Trail& trailE = fluidSet(*world, TK::FT_Water).mTrail[size_t(e.index)];
    for (int k = 0; k < 4; ++k) trailE[size_t(k)] = Vector2(0.5f, -0.4f + 0.2f * float(k));
    const GridCell fourth = world->mGrid->getCellForPos(trailE[3]);
    // The field holds an index into the grid's data, row times width plus column, so 1 is column 1
    // of row 0; -1 stands for no edge nearby.
    cellAt(*world, fourth.X, fourth.Y).mNearestEdgeCell = 1;  // cell (1, 0)
    makeEdge(*world, 1, 0, Vector2(-5.0f, 0.0f), Vector2(5.0f, 0.0f), TK::MT_Dirt);
    world->_resolveParticleCollisions();
    // The line of the recorded edge is at y = 0 and p is 0.5 behind it, so the particle comes out
    // 0.1 in front, at y = 0.1, instead of on its fourth trail point.
    EXPECT_NEAR(pos(*world, e).Y, 0.1f, 1e-5f);
    EXPECT_NEAR(pos(*world, e).X, 0.5f, 1e-5f);
}

struct PushCase {
    const char* what;
    float behind;  // distance of the particle behind the line (negative: in front)
    Vector2 displacement;
    bool pushed;
    Vector2 newDisplacement;
};

// An edge whose normal is (0, 1): the segment runs left to right.
TEST_F(WorldParticleCollisionsTest, ParticlesArePushedOutOfTheEdge) {
    // The line is at y = 0.2, and a particle in contact always lands at 0.3. In the first case it
    // starts at 0.15 with a displacement of -1 and leaves with 0.2 upwards. The part along the
    // edge, 0.5 in the second case, is not touched, and a particle already leaving at 0.4 keeps
    // that instead of being slowed to 0.2. At 0.35, in the last case, it is 0.15 in front and
    // nothing changes.
    const PushCase cases[] = {
        {"straight into the edge", 0.05f, Vector2(0, -1), true, Vector2(0, 0.2f)},
        {"slanting into it: the slide is kept", 0.05f, Vector2(0.5f, -1), true, Vector2(0.5f, 0.2f)},
        {"already moving out: the motion is kept", 0.05f, Vector2(0.3f, 0.4f), true, Vector2(0.3f, 0.4f)},
        {"0.05 in front, within the collision radius", -0.05f, Vector2(0, -1), true, Vector2(0, 0.2f)},
        {"0.15 in front: no contact", -0.15f, Vector2(0, -1), false, Vector2(0, -1)},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = makeWorld({"...", ".d.", "..."});
        const float lineY = 0.2f;
        makeEdge(*world, 1, 1, Vector2(-0.5f, lineY), Vector2(0.5f, lineY), TK::MT_Dirt);
        const Vector2 p(0.1f, lineY - c.behind);
        // Previous is worked back from the wanted displacement, so that position minus previous
        // gives exactly the motion named in the case.
        const ParticleDescription d = add(*world, TK::FT_Water, p, p - c.displacement);
        world->_resolveParticleCollisions();
        const Vector2 expected = c.pushed ? Vector2(0.1f, lineY + 0.1f) : p;
        EXPECT_NEAR(pos(*world, d).X, expected.X, 1e-5f);
        EXPECT_NEAR(pos(*world, d).Y, expected.Y, 1e-5f);
        const Vector2 moved = pos(*world, d) - oldPos(*world, d);
        EXPECT_NEAR(moved.X, c.newDisplacement.X, 1e-5f);
        EXPECT_NEAR(moved.Y, c.newDisplacement.Y, 1e-5f);
    }
}

// The particle is 0.1 behind the leftover line at y = 0.2 and moving down, so an edge cell would
// push it to 0.3. The status of the cell decides, not whether a segment is stored in it.
TEST_F(WorldParticleCollisionsTest, EmptyCellsDoNotCollide) {
    std::unique_ptr<World> world = makeWorld({"...", "...", "..."});
    cellAt(*world, 1, 1).mSegmentStart = Vector2(-0.5f, 0.2f);  // stale data of a cleared cell
    cellAt(*world, 1, 1).mSegmentEnd = Vector2(0.5f, 0.2f);
    const ParticleDescription d = add(*world, TK::FT_Water, Vector2(0.1f, 0.1f), Vector2(0.1f, 1.1f));
    world->_resolveParticleCollisions();
    EXPECT_EQ(pos(*world, d), Vector2(0.1f, 0.1f));
}

// The algae in cell (2, 1) has dirt on three sides and one empty cell below, (2, 2), so there is a
// single place to grow into. Steam and ooze go through first, while the level is still unchanged,
// and water comes last.
TEST_F(WorldParticleCollisionsTest, AlgaeFeedsOnWaterAndGrows) {
    std::unique_ptr<World> world = makeWorld({"ddddd", "ddadd", "dd.dd", "ddddd"});
    world->mEffectParticles = new Quendal::ParticleSet(200);
    const Vector2 inAlgae = world->mGrid->getCellPos(GridCell(2, 1));
    const ParticleDescription steam = add(*world, TK::FT_Steam, inAlgae);
    const ParticleDescription ooze = add(*world, TK::FT_BlackOoze, inAlgae);
    world->_resolveParticleCollisions();
    EXPECT_TRUE(alive(*world, steam)) << "steam drifts through";
    EXPECT_EQ(pos(*world, steam), inAlgae);
    EXPECT_FALSE(alive(*world, ooze));
    EXPECT_EQ(cellAt(*world, 2, 2).mMaterial, TK::MT_Empty) << "ooze feeds nothing";
    EXPECT_EQ(world->mEffectParticles->mCount, 0);

    const ParticleDescription water = add(*world, TK::FT_Water, inAlgae);
    world->_resolveParticleCollisions();
    EXPECT_FALSE(alive(*world, water));
    EXPECT_EQ(cellAt(*world, 2, 2).mMaterial, TK::MT_Algae) << "grown into the nearest empty cell";
    EXPECT_EQ(world->mAlgaeDots.count(GridCell(2, 2)), 1u);
    // One water particle was enough to make the algae grow, and the growth leaves no feed behind
    // in the cell that took it.
    EXPECT_EQ(cellAt(*world, 2, 1).mAlgaeFeed, 0);
    ASSERT_EQ(world->mEffectParticles->mCount, 1);
    const Quendal::Particle& drop = world->mEffectParticles->mParticles[size_t(world->mEffectParticles->mHighestIndex)];
    EXPECT_EQ(drop.mTextureIndex, 36);
    EXPECT_EQ(drop.mPos, inAlgae);
    EXPECT_TRUE(drop.mUserFlag) << "droplets fall";
}

// Slow water or steam touching ice cools by 0.2 per pass; water freezes its
// pool once it reaches -4.
TEST_F(WorldParticleCollisionsTest, SlowParticlesCoolOnIce) {
    std::unique_ptr<World> world = makeWorld({"...", ".i.", "..."});
    // The ice's edge lies below the particles, well clear of them.
    makeEdge(*world, 1, 1, Vector2(-0.5f, -0.45f), Vector2(0.5f, -0.45f), TK::MT_Ice);
    cellAt(*world, 1, 1).mMaterial = TK::MT_Empty;  // the edge alone says ice
    const ParticleDescription fast = add(*world, TK::FT_Water, Vector2(0.1f, 0.3f));
    // The velocity is written by hand and lasts, because no fluid step runs in this test to work
    // it out again. It is what keeps this particle from cooling beside the slow one.
    fluidSet(*world, TK::FT_Water).mVel[size_t(fast.index)] = Vector2(3.0f, 0.0f);
    world->_resolveParticleCollisions();
    EXPECT_FLOAT_EQ(temperature(*world, fast), 0.0f) << "speed 3 is too fast to cool";
    EXPECT_FALSE(world->mGameState->mSteamTouchedIce);

    const ParticleDescription slow = add(*world, TK::FT_Water, Vector2(0.0f, 0.3f));
    world->_resolveParticleCollisions();
    EXPECT_FLOAT_EQ(temperature(*world, slow), -0.2f);
    EXPECT_FLOAT_EQ(temperature(*world, fast), 0.0f);
    EXPECT_TRUE(world->mGameState->mSteamTouchedIce) << "the game state hears of the contact";
    // The slow particle has had one pass; 18 more make 19, and 19 x 0.2 = 3.8. The pass after this
    // loop is the twentieth and brings it to -4.
    for (int pass = 1; pass < 19; ++pass) world->_resolveParticleCollisions();
    EXPECT_NEAR(temperature(*world, slow), -3.8f, 1e-4f);
    world->_resolveParticleCollisions();
    // At -4 the particle's own temperature returns to 0 and its pool is
    // cooled, which freezes water (and so may take the particle).
    EXPECT_TRUE(!alive(*world, slow) || temperature(*world, slow) == 0.0f);

    // Starting at -1, another 0.2 would give only -1.2, far from the -4 that water needs. A
    // temperature back at 0 after one pass therefore shows that steam does not wait for that
    // limit.
    const ParticleDescription steam = add(*world, TK::FT_Steam, Vector2(-0.1f, 0.3f), -1.0f);
    world->_resolveParticleCollisions();
    EXPECT_TRUE(!alive(*world, steam) || temperature(*world, steam) == 0.0f) << "steam cools its pool at once";
}

TEST_F(WorldParticleCollisionsTest, ObjectsTakeInTheParticlesInsideThem) {
    // A drain that takes every particle inside its square.
    class Drain : public InteractiveObject {
    public:
        // Builds the square from its centre c and half size h: 1.5 around (2, 2) covers 0.5 to 3.5
        // on both axes. The global shape is brought up to date once the shape has been added. The
        // flag set last makes the object take part in the fluid, and the second drain has it
        // cleared again.
        Drain(const Vector2& c, float h) : InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false) {
            addShape({c + Vector2(-h, -h), c + Vector2(-h, h), c + Vector2(h, h), c + Vector2(h, -h)});
            _updateGlobalShape(true);
            mFluidsCollide = true;
        }
        // The remove argument is the handler's answer to the world: set to true, it has the
        // particle taken out. The shape argument is the index of the shape that was hit, 0 here
        // because a drain has only one.
        void particleHasCollided(Tovik::Fluids*, const ParticleDescription& d, int shape, bool& remove) override {
            mSeen.push_back(d);
            EXPECT_EQ(shape, 0);
            remove = true;
        }
        std::vector<ParticleDescription> mSeen;
    };
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    Drain* drain = new Drain(Vector2(2.0f, 2.0f), 1.5f);
    Drain* asleep = new Drain(Vector2(-5.0f, -5.0f), 1.5f);
    asleep->mFluidsCollide = false;
    world->mObjects = {drain, asleep};
    const ParticleDescription in = add(*world, TK::FT_Water, Vector2(2.0f, 2.0f));
    const ParticleDescription out = add(*world, TK::FT_Water, Vector2(6.0f, 2.0f));
    const ParticleDescription inAsleep = add(*world, TK::FT_Water, Vector2(-5.0f, -5.0f));
    // Without gravity the step that fills the fluid cells leaves the particles where they were
    // put, so they are still inside or outside the squares as the checks expect.
    world->mFluids->mGravity = Vector2(0.0f, 0.0f);
    world->mFluids->update(TK::PhysicsUpdateRate);  // lists the particles in their cells

    world->_resolveObjectCollisions();
    EXPECT_EQ(drain->mSeen.size(), 1u);
    EXPECT_FALSE(alive(*world, in));
    EXPECT_TRUE(alive(*world, out));
    EXPECT_TRUE(alive(*world, inAsleep)) << "only objects that take part in the fluid";
}

// ---------------------------------------------------------------------------
// Reactions between fluids

TEST_F(WorldParticleCollisionsTest, MixExplosionGrowsWithBothPools) {
    // Strength is flat up to 4 particles, grows in a straight line to 50 and is flat again above.
    // At 27 the fraction is (27 - 4) / 46 = 0.5, so the radius is 4 + 0.5 x 11 = 9.5 and the power
    // 50 + 0.5 x 450 = 275.
    struct Case {
        unsigned particles;
        float radius, power;
    } cases[] = {{0, 4.0f, 50.0f}, {4, 4.0f, 50.0f}, {27, 9.5f, 275.0f}, {50, 15.0f, 500.0f}, {400, 15.0f, 500.0f}};
    for (const Case& c : cases) {
        float radius = 0.0f;
        float power = 0.0f;
        World::_mixExplosionStrength(c.particles, radius, power);
        EXPECT_FLOAT_EQ(radius, c.radius) << c.particles;
        EXPECT_FLOAT_EQ(power, c.power) << c.particles;
    }
}

TEST_F(WorldParticleCollisionsTest, NeutralOozeAndDeadParticlesDoNotReact) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, '.')));
    const ParticleDescription water = add(*world, TK::FT_Water, Vector2(0.0f, 0.0f));
    const ParticleDescription neutral = add(*world, TK::FT_BlackOoze, Vector2(0.5f, 0.0f), 0.0f);
    const ParticleDescription hot = add(*world, TK::FT_BlackOoze, Vector2(-6.0f, 0.0f), TK::TEMP_THRESHOLD);
    const ParticleDescription cold = add(*world, TK::FT_BlackOoze, Vector2(6.0f, 0.0f), -TK::TEMP_THRESHOLD);
    const ParticleDescription gone = add(*world, TK::FT_BlackOoze, Vector2(6.5f, 0.0f), -TK::TEMP_THRESHOLD);
    // Removed before the records are built, so they hold an index whose particle is already dead.
    // A batch of records can get into this state when one reaction kills particles that a later
    // record names.
    world->mFluids->removeParticle(gone);

    std::vector<Fluids::FluidCollisionRecord> records = {{water, neutral, Vector2(0.25f, 0.0f)}};
    world->_fluidCollisionCallback_WaterVsBlackOoze(&records);
    EXPECT_TRUE(alive(*world, water));
    EXPECT_TRUE(alive(*world, neutral));
    EXPECT_EQ(temperature(*world, water), 0.0f);

    // An earlier record killed one side of these: no pool search from it, no
    // second explosion.
    records = {{gone, hot, Vector2(0.0f, 0.0f)}, {hot, gone, Vector2(0.0f, 0.0f)}};
    world->_fluidCollisionCallback_BlackOozeVsBlackOoze(&records);
    world->_fluidCollisionCallback_WaterVsBlackOoze(&records);
    EXPECT_TRUE(alive(*world, hot));
    EXPECT_EQ(temperature(*world, hot), TK::TEMP_THRESHOLD);
    EXPECT_TRUE(alive(*world, cold));

    // Two neutral oozes, or two of one sign: nothing.
    const ParticleDescription hot2 = add(*world, TK::FT_BlackOoze, Vector2(-6.5f, 0.0f), TK::TEMP_THRESHOLD);
    records = {{hot, hot2, Vector2(-6.25f, 0.0f)}};
    world->_fluidCollisionCallback_BlackOozeVsBlackOoze(&records);
    EXPECT_TRUE(alive(*world, hot));
    EXPECT_TRUE(alive(*world, hot2));
    // A null list has to be accepted. There is nothing to compare afterwards; the test only needs
    // the call to return.
    world->_fluidCollisionCallback_BlackOozeVsBlackOoze(nullptr);
}

// ---------------------------------------------------------------------------
// A level run: a finger digs a channel through a dirt wall and the water
// held behind it flows through, never ending a step inside solid terrain.

class WorldDigRunTest : public WorldParticleCollisionsTest {
protected:
    // 48 x 30 cells of 0.8: a basin of water on the left behind a dirt wall
    // four cells thick, an empty chamber on the right, rock around.
    static std::vector<std::string> level() {
        // Rows 0 to 3 are open from side to side, so the wall, in columns 21 to 24 of rows 4 to
        // 19, does not reach the top of the level. Rows 20 to 26 form a dirt floor over three rows
        // of rock.
        std::vector<std::string> rows;
        for (int y = 0; y < 30; ++y) {
            std::string row(48, '.');
            row[0] = row[1] = row[46] = row[47] = 'r';
            if (y >= 4 && y < 20) {
                for (int x = 21; x < 25; ++x) row[size_t(x)] = 'd';
            }
            if (y >= 20) {
                for (int x = 2; x < 46; ++x) row[size_t(x)] = y >= 27 ? 'r' : 'd';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The terrain's collision data as a rebuild leaves it: statuses reset,
    // clean-up and edge masks, a segment along every side that fluid can
    // touch (traced cell by cell here, clockwise so that each normal points
    // out of the terrain), then the nearest edges of the solid cells.
    static void rebuildCollision(World& world) {
        // The order is needed: the masks are worked out from the statuses, segments are laid along
        // the sides named in the masks, and the search for nearest edges needs the finished edge
        // cells. The whole level is done again, whichever part changed.
        const int columns = world.mMaterialGrid->mWidth;
        const int rows = world.mMaterialGrid->mHeight;
        for (int i = 0; i < columns * rows; ++i) {
            World::MaterialInfo& info = world.mMaterialGrid->mData[i];
            info.mCollisionStatus = info.mMaterial != 0 ? World::CS_SOLID : World::CS_EMPTY;
            info.mSegmentMaterial = 0;
        }
        world._calculateCollisionGrid(GridCell(0, 0), GridCell(columns - 1, rows - 1));
        const float h = world.mCellSize * 0.5f;
        // Corners are relative to the cell's centre. Going clockwise, the top runs left to right
        // and faces up, then the right side runs down and faces right. Swapping the two ends of a
        // side would turn its normal into the terrain and push fluid inwards.
        const Vector2 topLeft(-h, h), topRight(h, h), bottomRight(h, -h), bottomLeft(-h, -h);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const World::MaterialInfo& info = cellAt(world, x, y);
                const GridCell cell(x, y);
                const Vector2 c = world.mGrid->getCellPos(cell);
                const Vector2 unused;
                if (info.mCollisionEdges & World::D_TOP)
                    world._considerOutlineForCollision(cell, c + topLeft, c + topRight, unused, info.mMaterial);
                if (info.mCollisionEdges & World::D_RIGHT)
                    world._considerOutlineForCollision(cell, c + topRight, c + bottomRight, unused, info.mMaterial);
                if (info.mCollisionEdges & World::D_BOTTOM)
                    world._considerOutlineForCollision(cell, c + bottomRight, c + bottomLeft, unused, info.mMaterial);
                if (info.mCollisionEdges & World::D_LEFT)
                    world._considerOutlineForCollision(cell, c + bottomLeft, c + topLeft, unused, info.mMaterial);
            }
        }
        for (int by = 0; by < world.mVisBlockRedraw->mHeight; ++by) {
            for (int bx = 0; bx < world.mVisBlockRedraw->mWidth; ++bx)
                world._calculateClosestEdgeCellsForVisBlock(GridCell(bx, by));
        }
    }

    // One display frame the way the world runs it: the fluid's frame work,
    // the touches, then the fixed steps with their collision passes; a frame
    // that changed terrain rebuilds its collision data at the end.
    static void runFrame(World& world, int steps) {
        // Cleared before anything else, so that a flag found at the end of the frame comes from a
        // change made in this frame.
        clearRedrawFlags(world);
        world.mFluids->updatePerFrame(steps * TK::PhysicsUpdateRate / TK::PhysicsUpdateScaleFactor);
        world._processTouchQueue();
        for (int s = 0; s < steps; ++s) {
            world.mFluids->update(TK::PhysicsUpdateRate);
            // In each round the collision pass follows the constraints, so a particle that they
            // moved into terrain is put out again before the step ends.
            for (int pass = 0; pass < 2; ++pass) {
                world.mFluids->applyParticleConstraints();
                world._resolveParticleCollisions();
            }
            world._resolveObjectCollisions();
        }
        bool changed = false;
        for (int i = 0; i < world.mVisBlockRedraw->mWidth * world.mVisBlockRedraw->mHeight; ++i)
            changed = changed || world.mVisBlockRedraw->mData[i] != 0;
        if (changed) rebuildCollision(world);
    }

    // Live water particles inside solid cells, and those right of the wall.
    // Water thrown above the level stays there until it falls back; it lies
    // in no cell.
    static void census(World& world, int& inSolid, int& pastWall, int& alive) {
        inSolid = pastWall = alive = 0;
        const FluidParticleSet& set = fluidSet(world, TK::FT_Water);
        // The right face of the wall: the centre of its last column, 24, plus half of a 0.8 cell.
        // Only X is compared later, so a particle in the air above the chamber counts as past the
        // wall too.
        const float wallRight = world.mGrid->getCellPos(GridCell(24, 0)).X + 0.4f;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[size_t(i)]) continue;
            ++alive;
            // Comes before the cell lookup, because a position outside the level has no cell to
            // index. The particle has already been counted as alive, so it does not look lost.
            if (!world.mBounds.contains(set.mPos[size_t(i)])) continue;
            const GridCell c = world.mGrid->getCellForPos(set.mPos[size_t(i)]);
            if (cellAt(world, c.X, c.Y).mMaterial != TK::MT_Empty) ++inSolid;
            if (set.mPos[size_t(i)].X > wallRight) ++pastWall;
        }
    }
};

TEST_F(WorldDigRunTest, WaterFlowsThroughTheDugChannel) {
    std::unique_ptr<World> world = makeWorld(level(), 0.8f);
    rebuildCollision(*world);
    // Loose enough that the basin settles rather than bursting out of the
    // level's top.
    const Vector2 floor = world->mGrid->getCellPos(GridCell(3, 19));
    // Seven rows of twelve make 84 particles, 1.2 apart. The block is 13.2 wide, or 16.5 cells, so
    // from column 3 it ends short of the wall at column 21. Its height of 7.2 is nine cells, which
    // keeps it well below the top of the wall.
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 12; ++column)
            add(*world, TK::FT_Water, floor + Vector2(1.2f * float(column), 1.2f * float(row)));
    }
    int inSolid = 0, pastWall = 0, alive = 0;
    census(*world, inSolid, pastWall, alive);
    const int count = alive;

    // Settle against the wall for a while: nothing gets through.
    for (int frame = 0; frame < 60; ++frame) {
        // One and two steps take turns, so 60 frames run 90 steps. The solid check stops at the
        // first bad frame, which names the moment when a particle got in.
        runFrame(*world, frame % 2 == 0 ? 1 : 2);
        census(*world, inSolid, pastWall, alive);
        ASSERT_EQ(inSolid, 0) << "frame " << frame;
    }
    EXPECT_EQ(pastWall, 0);

    // A swipe across the wall near the basin floor.
    const Vector2 from = world->mGrid->getCellPos(GridCell(18, 17));
    const Vector2 to = world->mGrid->getCellPos(GridCell(28, 17));
    world->handleTouchDown(1, from);
    world->handleTouchMoved(1, to, from);
    world->handleTouchUp(1, to);
    runFrame(*world, 1);
    EXPECT_EQ(world->getMaterialForPosition(world->mGrid->getCellPos(GridCell(23, 17))), TK::MT_Empty);
    // Seven rows above the swipe the wall still stands, so the cut is a channel and not a collapse
    // of the whole wall.
    EXPECT_EQ(world->getMaterialForPosition(world->mGrid->getCellPos(GridCell(23, 10))), TK::MT_Dirt);
    EXPECT_EQ(world->mCutCount, 1);

    for (int frame = 0; frame < 240; ++frame) {
        runFrame(*world, frame % 2 == 0 ? 1 : 2);
        census(*world, inSolid, pastWall, alive);
        ASSERT_EQ(inSolid, 0) << "frame " << frame;
    }
    EXPECT_EQ(alive, count) << "the level is closed: no water is lost";
    EXPECT_FALSE(world->mWaterLost);
    // With 84 particles, more than 21 must have reached the far side after these 360 steps.
    EXPECT_GT(pastWall, count / 4) << "the water found the channel";
}

}  // namespace
