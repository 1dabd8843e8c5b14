/*
 * Checks how rays and explosions act on terrain, level objects and fluids in small worlds painted
 * as rows of characters. A test loads such a world through the fixture, adds objects and particles
 * by hand, makes a call on the world and then reads its grids, lists, forces and flags directly.
 * Small recorder structs hooked in as callbacks catch what the world reports, and must outlive the
 * calls that use them. Several tests place things just inside and just outside a limit, so the
 * distances in them are part of the test. The last one lets the simulation itself set off the
 * blast.
 */
#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <cmath>
#include <memory>

using namespace Tovik;
using namespace WorldTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

// A square level object of the given type, side 1 around its position.
class SquareObject : public InteractiveObject {
public:
    SquareObject(const Vector2& position, int type = OT_PLAIN, float side = 1.0f)
        : InteractiveObject(position, 0.0f, Vector2(1.0f, 1.0f), true, false) {
        // Setting the type makes the world treat the square as a heater, a spout and so on,
        // without the class that normally goes with it.
        mObjectType = type;
        const float h = side * 0.5f;
        mLocalShapes.push_back({Vector2(-h, -h), Vector2(-h, h), Vector2(h, h), Vector2(h, -h)});
        // Has to follow the push_back: it works from the local corners, and the world's tests look
        // at the result.
        updateShapes();
    }
};

struct ExplosionRecorder {
    void record(void* parameters) {
        // Counting the calls lets a test tell a single report from a repeated one; the flag keeps
        // only the latest value.
        ++calls;
        exploded = static_cast<World::ExplosionCallbackParameters*>(parameters)->exploded;
    }
    int calls = 0;
    bool exploded = false;
};

struct RejectAll {
    // The ray cast reads this flag back from the record, so a rejected object is passed over and
    // the ray goes on to what lies behind it.
    void filter(void* parameters) { static_cast<World::RaycastFilterParameters*>(parameters)->reject = true; }
};

class WorldExplosionsTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        // Explosions set the static GameSettings::didExplode, so each test starts from the
        // defaults.
        Tovik::GameSettings::resetToDefaults();
    }

    // The terrain as painted, lone cells kept.
    std::unique_ptr<World> world(const std::vector<std::string>& rows) {
        std::unique_ptr<World> w(new World(0.8f, 90));
        DoneCounter done;
        w->loadLevel(writeLevel(rows), done.callback());
        // The load must have finished, and reported so exactly once, by the time loadLevel
        // returns; the next line works on the loaded grid.
        EXPECT_EQ(done.calls, 1);
        // Must come after the load, which would otherwise have the last word on lone cells such as
        // the single rock of the ray cast test.
        restorePaintedTerrain(*w, rows);
        return w;
    }

    std::unique_ptr<World> emptyWorld(int columns, int rows) {
        return world(std::vector<std::string>(size_t(rows), std::string(size_t(columns), '0')));
    }
};

Vector2 centreOf(World& w, int column, int row) { return w.mGrid->getCellPos(GridCell(column, row)); }

int explosionMaterial(World& w, int column, int row) {
    // Cells are stored row by row: in a grid 9 wide, column 4 of row 2 is entry 22.
    return w.mMaterialGrid->mData[column + row * w.mMaterialGrid->mWidth].mMaterial;
}

ParticleDescription addExplosionParticle(World& w, int fluid, const Vector2& pos, float temperature = 0.0f) {
    // A particle is named by its fluid and its index within that fluid's set, so both are needed
    // to find it again after the blast.
    return ParticleDescription(fluid,
                               w.mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, temperature));
}

FluidParticleSet& explosionParticles(World& w, int fluid) { return *w.mFluids->getParticlesForFluid(fluid); }

// ---------------------------------------------------------------------------
// Ray casts

TEST_F(WorldExplosionsTest, RaycastsAgainstTerrainAndObjects) {
    // The only rock is at column 6 of row 2, and most rays run along that row.
    const std::vector<std::string> level = {"000000000000", "000000000000", "000000200000", "000000000000"};
    // Unlikely values are put into the results beforehand, so that a field the ray cast leaves
    // alone can be recognised.
    const Vector2 sentinel(7.0f, 7.0f);
    struct Case {
        const char* what;
        Vector2 from, to;           // in cells: column, row of cell centres (fractions allowed)
        float radius;
        bool passRock;
        float objectColumn;         // < 0: no object
        bool rejectObjects;
        bool hit;
        const char* expect;         // "rock", "object", "none"
        float distanceCells;        // expected distance in cells (ignored for "none")
    };
    // A cell reaches half a cell to either side of its centre, so 5.8 and 6.2 both lie in column
    // 6. With 0.8 cells, a start at 6.125 is 0.1 from the centre of the rock: radius 0 still hits
    // it, while radius 0.2 covers that distance and finds nothing.
    const Case cases[] = {
        {"rock on the way", {1, 2}, {10, 2}, 0.0f, false, -1, false, true, "rock", 5.0f},
        {"rock passed", {1, 2}, {10, 2}, 0.0f, true, -1, false, false, "none", 0},
        {"start and end in the rock cell", {5.8f, 2}, {6.2f, 2}, 0.0f, false, -1, false, false, "none", 0},
        {"end cell never tested", {1, 2}, {6, 2}, 0.0f, false, -1, false, false, "none", 0},
        {"start inside rock, radius 0", {6.125f, 2}, {10, 2}, 0.0f, false, -1, false, true, "rock", 0.125f},
        {"start inside rock, wider radius", {6.125f, 2}, {10, 2}, 0.2f, false, -1, false, false, "none", 0},
        {"object before the rock", {1, 2}, {10, 2}, 0.0f, false, 3.5f, false, true, "object", 2.5f - 0.625f},
        {"object behind the rock", {1, 2}, {10, 2}, 0.0f, false, 8.5f, false, true, "rock", 5.0f},
        {"object rejected by the filter", {1, 2}, {10, 2}, 0.0f, false, 3.5f, true, true, "rock", 5.0f},
        {"object off the line", {1, 0}, {10, 0}, 0.0f, false, 3.5f, false, false, "none", 0},
    };
    for (const Case& c : cases) {
        // Each case gets a world of its own, so no object is left over from the one before.
        auto w = world(level);
        const float cell = w->mCellSize;
        auto pos = [&](const Vector2& v) {
            // The added 0.5 makes whole numbers mean cell centres: column 6 lies 6.5 cell widths
            // from the origin.
            return w->mGrid->mOrigin +
                   Vector2((v.X + 0.5f) * w->mGrid->mCellWidth, (v.Y + 0.5f) * w->mGrid->mCellHeight);
        };
        SquareObject* object = nullptr;
        if (c.objectColumn >= 0.0f) {
            // The square has side 1, so its near face is 0.5 or 0.625 cells before its centre.
            // From column 1 to an object at 3.5 that leaves 2.5 - 0.625 = 1.875 cells, or 1.5
            // units.
            object = new SquareObject(pos(Vector2(c.objectColumn, 2)));
            w->mObjects.push_back(object);
        }
        RejectAll rejecter;
        Quendal::SharedPtr<Quendal::Callback> filter;
        if (c.rejectObjects) filter = Quendal::makeCallback(&rejecter, &RejectAll::filter);
        std::vector<TK::MaterialType> pass;
        if (c.passRock) pass.push_back(TK::MT_Rock);
        World::RaycastResults r;
        r.normal = sentinel;
        r.cell = GridCell(-9, -9);
        const Vector2 from = pos(c.from), to = pos(c.to);
        EXPECT_EQ(w->raycast(from, to, c.radius, filter, pass, r, false), c.hit) << c.what;
        const std::string expect = c.expect;
        if (expect == "rock") {
            EXPECT_EQ(r.object, nullptr) << c.what;
            EXPECT_EQ(r.material, TK::MT_Rock) << c.what;
            EXPECT_EQ(r.cell, GridCell(6, 2)) << c.what;
            // A terrain hit is reported at the centre of the cell, not at its edge, so the
            // distance from column 1 is a full 5 cells.
            EXPECT_EQ(r.point, centreOf(*w, 6, 2)) << c.what;
            EXPECT_NEAR(r.distance, c.distanceCells * cell, 1e-4) << c.what;
            // The normal is written only by the crossing of an object, even
            // one that the terrain then hides.
            if (c.objectColumn < 0.0f || c.rejectObjects) {
                EXPECT_EQ(r.normal, sentinel) << c.what << ": a terrain hit leaves the normal";
            }
        } else if (expect == "object") {
            EXPECT_EQ(r.object, object) << c.what;
            EXPECT_EQ(r.material, 0) << c.what;
            EXPECT_NEAR(r.distance, c.distanceCells * cell, 1e-4) << c.what;
            EXPECT_NEAR(r.point.X, object->getWorldPosition().X - 0.5f, 1e-4) << c.what;
            // The ray comes from the left and meets the left face, whose normal points back at it.
            EXPECT_NEAR(r.normal.X, -1.0f, 1e-5) << c.what;
            EXPECT_EQ(r.cell, GridCell(-9, -9)) << c.what;
        } else {
            EXPECT_EQ(r.object, nullptr) << c.what;
            EXPECT_EQ(r.material, 0) << c.what;
            EXPECT_EQ(r.point, to) << c.what;
            // A miss reports slightly more than the full length, so it is farther than any hit on
            // the way could be.
            EXPECT_NEAR(r.distance, (to - from).length() + 0.01f, 1e-5) << c.what;
        }
    }
}

// ---------------------------------------------------------------------------
// Explosions

// A pool explodes at its centre, with a radius and a power that grow with
// its size from 4 and 50 (4 particles or fewer) to 15 and 500 (50 or more).
// Probes of another fluid just inside and just outside the radius show both.
TEST_F(WorldExplosionsTest, ExplodingAPoolScalesWithItsSize) {
    struct Case {
        int size;
        float radius, power;
    };
    // A pool of 27 is halfway, t = 23 / 46 = 0.5, which gives a radius of 4 + 5.5 = 9.5 and a
    // power of 50 + 225 = 275. The sizes 1 and 64 show that both ends are clamped.
    for (const Case& c : {Case{1, 4.0f, 50.0f}, Case{4, 4.0f, 50.0f}, Case{27, 9.5f, 275.0f},
                          Case{50, 15.0f, 500.0f}, Case{64, 15.0f, 500.0f}}) {
        auto w = emptyWorld(60, 50);
        Vector2 sum;
        std::vector<ParticleDescription> pool;
        for (int i = 0; i < c.size; ++i) {
            // Rows of eight, 0.5 apart, close enough to count as one pool; the return value of
            // explodePool confirms that.
            const Vector2 p(-4.0f + float(i % 8) * 0.5f, 3.0f + float(i / 8) * 0.5f);
            pool.push_back(addExplosionParticle(*w, TK::FT_BlackOoze, p));
            sum += p;
        }
        // The blast starts at the mean position of the particles, which the probes below are
        // measured from.
        const Vector2 centre = sum * (1.0f / float(c.size));
        // Steam and water are not part of the ooze pool, so the probes survive the blast and keep
        // their indices.
        const ParticleDescription inside = addExplosionParticle(*w, TK::FT_Steam, centre + Vector2(c.radius - 0.05f, 0.0f));
        const ParticleDescription outside = addExplosionParticle(*w, TK::FT_Steam, centre - Vector2(c.radius + 0.05f, 0.0f));
        const ParticleDescription middle = addExplosionParticle(*w, TK::FT_Water, centre);

        // One particle is enough to name the pool. The result is the number of particles that went
        // up, and the ooze set must be empty afterwards.
        EXPECT_EQ(w->explodePool(pool[0], TK::POOL_H_SCALE_STANDARD), unsigned(c.size));
        EXPECT_EQ(explosionParticles(*w, TK::FT_BlackOoze).mCount, 0);
        FluidParticleSet& steam = explosionParticles(*w, TK::FT_Steam);
        // The probe sits only 0.05 inside the radius and still gets the full power, so the push
        // doesn't weaken with distance.
        EXPECT_NEAR(steam.mForce[size_t(inside.index)].X, c.power, c.power * 1e-5) << c.size;
        EXPECT_NEAR(steam.mForce[size_t(inside.index)].Y, 0.0f, 1e-3) << c.size;
        EXPECT_EQ(steam.mForce[size_t(outside.index)], Vector2()) << c.size;
        EXPECT_EQ(explosionParticles(*w, TK::FT_Water).mForce[size_t(middle.index)], Vector2())
            << "no direction at the very centre";
    }
}

// The blast is told to the play screen and the game state, marks the rock
// drawing, makes its flash and cuts every diggable material, rock, coal and
// ice strictly within the radius.
TEST_F(WorldExplosionsTest, ExplosionCutsTheTerrainAndTellsEveryone) {
    auto w = world({"222222222",
                    "211153312",
                    "211464112",
                    "211152312",
                    "222222222"});
    ExplosionRecorder recorder;
    w->mExplosionCallback = Quendal::makeCallback(&recorder, &ExplosionRecorder::record);
    // Cleared first, so that a set flag afterwards can only come from the blast.
    w->mRockTargetDirty = false;
    const int mixBefore = w->mGameState->mMixExplosions;

    // Diagonal neighbours are 1.41 cells away and fall within 1.5, while cells two columns or rows
    // away do not.
    w->goExplosion(centreOf(*w, 4, 2), 1.5f * w->mCellSize, 100.0f, false, false);

    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(recorder.exploded);
    EXPECT_TRUE(GameSettings::didExplode);
    EXPECT_TRUE(w->mRockTargetDirty);
    EXPECT_EQ(w->mGameState->mMixExplosions, mixBefore + 1);
    int flashes = 0;
    for (const Quendal::Particle& p : w->mEffectParticles->mParticles) {
        // The set keeps its dead slots, so the alive flag is checked first.
        if (p.mAlive && (p.mTextureIndex == 33 || p.mTextureIndex == 34) && !p.mUserFlag) ++flashes;
    }
    EXPECT_EQ(flashes, 5);
    // The 3 x 3 cells around the centre lie within 1.5 cells: rock, coal,
    // ice and dirt go; algae and the sixth material stay.
    std::vector<std::string> after;
    for (int y = 0; y < 5; ++y) {
        std::string row;
        // Writes the material number as one digit, the same way the level was painted, so the two
        // pictures can be compared row by row.
        for (int x = 0; x < 9; ++x) row += char('0' + explosionMaterial(*w, x, y));
        after.push_back(row);
    }
    EXPECT_EQ(after, (std::vector<std::string>{"222222222", "211000312", "211464112", "211000312",
                                               "222222222"}));
}

TEST_F(WorldExplosionsTest, ExplosionWithNothingInReachStillCounts) {
    auto w = emptyWorld(10, 10);
    ExplosionRecorder recorder;
    w->mExplosionCallback = Quendal::makeCallback(&recorder, &ExplosionRecorder::record);
    w->mRockTargetDirty = false;
    delete w->mEffectParticles;  // no flash, and nothing else changes
    // Set to null after the delete, so that the world neither draws into the freed set nor deletes
    // it again. The blast has to manage without its flash.
    w->mEffectParticles = nullptr;
    // The grid is 10 cells wide, so a blast at (100, 100) lies far outside it; the reports must
    // still go out.
    w->goExplosion(Vector2(100.0f, 100.0f), 1.0f, 10.0f, false, false);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_TRUE(GameSettings::didExplode);
    EXPECT_TRUE(w->mRockTargetDirty);
}

// The reasons balloons report, with the balloon.
struct PopRecorder {
    void record(void* parameters) {
        const World::WaterBalloonCallbackParameters& r = *static_cast<World::WaterBalloonCallbackParameters*>(parameters);
        // The order of the pops is kept, and a balloon reported twice would show up twice.
        popped.push_back({r.balloon, r.reason});
    }
    std::vector<std::pair<Tovik::WaterBalloon*, int>> popped;
};

Tovik::WaterBalloon* squareBalloon(const Vector2& position, PopRecorder& recorder) {
    Tovik::WaterBalloon* balloon = new Tovik::WaterBalloon(position, 0.0f, Vector2(1.0f, 1.0f));
    balloon->mLocalShapes.push_back({Vector2(-0.5f, -0.5f), Vector2(-0.5f, 0.5f), Vector2(0.5f, 0.5f), Vector2(0.5f, -0.5f)});
    balloon->updateShapes();
    // Sends the balloon's reports to the recorder, so the tests see them directly.
    balloon->mBalloonCallback = Quendal::makeCallback(&recorder, &PopRecorder::record);
    return balloon;
}

// Heaters and coolers die strictly inside the radius and leave their list;
// spouts are destroyed only when asked, up to and including the radius;
// bombs go off at once strictly inside the radius plus their own blast
// radius, star seeds die up to four cells further than the radius, and
// balloons pop strictly inside the radius; the exploding bomb leaves the
// burning list once and is not set off again.
TEST_F(WorldExplosionsTest, ExplosionFlagsTheObjectsInReach) {
    auto w = emptyWorld(30, 20);
    const Vector2 p(0.0f, 0.0f);
    const float radius = 4.0f;
    // At 3.9 the heater is inside the radius of 4 and dies; its partner at exactly 4 survives,
    // because the test is strict.
    SquareObject* heaterIn = new SquareObject(p + Vector2(3.9f, 0.0f), InteractiveObject::OT_ICY_HOT);
    SquareObject* heaterEdge = new SquareObject(p + Vector2(0.0f, radius), InteractiveObject::OT_ICY_HOT);
    SquareObject* spoutEdge = new SquareObject(p - Vector2(radius, 0.0f), InteractiveObject::OT_SPOUT);
    SquareObject* spoutOut = new SquareObject(p + Vector2(0.0f, -4.1f), InteractiveObject::OT_SPOUT);
    SquareObject* plain = new SquareObject(p + Vector2(1.0f, 1.0f));
    Bomb* bomb = new Bomb(p + Vector2(0.5f, 0.0f), 0.0f, Vector2(1.0f, 1.0f));
    Bomb* bombIn = new Bomb(p + Vector2(4.9f, 0.0f), 0.0f, Vector2(1.0f, 1.0f));
    Bomb* bombEdge = new Bomb(p - Vector2(5.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f));
    // This bomb keeps its default blast radius. It lies 18.9 away and is expected to go off, so
    // that default has to be larger than 14.9.
    Bomb* bombWide = new Bomb(p + Vector2(0.0f, 18.9f), 0.0f, Vector2(1.0f, 1.0f));
    // With a blast radius of 1 the reach is 5: the bomb at 4.9 goes off and the one at exactly 5
    // does not.
    bombIn->mBlastRadius = 1.0f;
    bombEdge->mBlastRadius = 1.0f;
    // With 0.8 cells this is 4 + 3.2 = 7.2.
    const float starReach = radius + 4.0f * w->mCellSize;
    StarSeed* starIn = new StarSeed(p + Vector2(0.0f, starReach - 0.05f), 0.0f, Vector2(1.0f, 1.0f));
    StarSeed* starEdge = new StarSeed(p - Vector2(0.0f, starReach), 0.0f, Vector2(1.0f, 1.0f));
    PopRecorder pops;
    Tovik::WaterBalloon* balloonIn = squareBalloon(p + Vector2(-3.9f, 0.1f), pops);
    Tovik::WaterBalloon* balloonEdge = squareBalloon(p + Vector2(0.0f, -radius), pops);
    Tovik::WaterBalloon* balloonDead = squareBalloon(p + Vector2(1.0f, 0.0f), pops);
    // Already dead and well within reach, it must not report a second pop.
    balloonDead->mDead = true;
    for (InteractiveObject* o : std::vector<InteractiveObject*>{heaterIn, heaterEdge, spoutEdge, spoutOut, plain, bomb,
                                                               bombIn, bombEdge, bombWide, balloonIn, balloonEdge,
                                                               balloonDead, starIn, starEdge})
        w->mObjects.push_back(o);
    // The lists hold the objects by their own classes; an object has one
    // address whatever class it is seen as.
    w->mIcyHots = {reinterpret_cast<IcyHot*>(heaterIn), reinterpret_cast<IcyHot*>(heaterEdge)};
    // The bomb is listed twice to show that one blast takes off one entry, not all of them.
    w->mBombs = {bomb, bomb};
    const auto lit = [&] {
        std::vector<Bomb*> armed;
        // The bombs are looked at in this fixed order, and the expected lists below are written in
        // the same one.
        for (Bomb* b : {bomb, bombIn, bombEdge, bombWide}) {
            if (b->mState == Bomb::BS_ARMED) armed.push_back(b);
        }
        return armed;
    };

    // This form names the bomb that explodes, which is how the blast knows to leave it unarmed
    // although it lies at 0.5. It is counted as a bomb explosion.
    w->_goExplosion(p, radius, 10.0f, bomb, false, false);
    EXPECT_TRUE(heaterIn->mDead);
    EXPECT_FALSE(heaterEdge->mDead);
    EXPECT_EQ(w->mIcyHots, (std::vector<IcyHot*>{reinterpret_cast<IcyHot*>(heaterEdge)}));
    EXPECT_FALSE(spoutEdge->mDead) << "spouts stay unless the blast destroys them";
    EXPECT_FALSE(plain->mDead);
    EXPECT_EQ(lit(), (std::vector<Bomb*>{bombIn, bombWide}));
    EXPECT_TRUE(starIn->mDead);
    EXPECT_EQ(starIn->mState, StarSeed::SS_DEAD);
    EXPECT_FALSE(starEdge->mDead);
    // Reason 6 is a pop by a blast.
    EXPECT_EQ(pops.popped, (std::vector<std::pair<Tovik::WaterBalloon*, int>>{{balloonIn, 6}}));
    EXPECT_TRUE(balloonIn->mDead);
    EXPECT_FALSE(balloonEdge->mDead);
    EXPECT_EQ(w->mBombs.size(), 1u);
    EXPECT_EQ(w->mGameState->mBombExplosions, 1);

    // The last argument asks for spouts to be destroyed: the one at exactly 4 goes, the one at 4.1
    // stays.
    w->goExplosion(p, radius, 10.0f, false, true);
    EXPECT_TRUE(spoutEdge->mDead);
    EXPECT_FALSE(spoutOut->mDead);
    EXPECT_FALSE(plain->mDead);
    // The other two are still armed from the first blast, so bomb is the only new one.
    EXPECT_EQ(lit(), (std::vector<Bomb*>{bomb, bombIn, bombWide}))
        << "without a bomb of its own, a blast sets off every bomb in reach";
    EXPECT_EQ(w->mObjects.size(), 14u) << "the blast only flags";
}

// The push is the same everywhere in reach and points away from the blast.
TEST_F(WorldExplosionsTest, BombForcePushesEveryFluidOutwardWithinTheRadius) {
    auto w = emptyWorld(30, 20);
    const ParticleDescription steam = addExplosionParticle(*w, TK::FT_Steam, Vector2(0.0f, 2.0f));
    const ParticleDescription water = addExplosionParticle(*w, TK::FT_Water, Vector2(-1.0f, -1.0f));
    // (3, 4) is exactly 5 away and inside 5.05, while (3, 4.1) is about 5.08 away and stays
    // outside.
    const ParticleDescription ooze = addExplosionParticle(*w, TK::FT_BlackOoze, Vector2(3.0f, 4.0f));
    const ParticleDescription far = addExplosionParticle(*w, TK::FT_Water, Vector2(3.0f, 4.1f));
    // The force already there shows that the push is added and does not replace it: X ends at 1 -
    // 7.07 = -6.07.
    explosionParticles(*w, TK::FT_Water).mForce[size_t(water.index)] = Vector2(1.0f, 0.0f);

    w->_applyBombForce(Vector2(0.0f, 0.0f), 5.05f, 10.0f);
    EXPECT_NEAR(explosionParticles(*w, TK::FT_Steam).mForce[size_t(steam.index)].Y, 10.0f, 1e-4);
    const Vector2 f = explosionParticles(*w, TK::FT_Water).mForce[size_t(water.index)];
    EXPECT_NEAR(f.X, 1.0f - 10.0f / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(f.Y, -10.0f / std::sqrt(2.0f), 1e-4);
    // The direction is (3, 4) / 5, so a power of 10 splits into 6 and 8.
    EXPECT_NEAR(explosionParticles(*w, TK::FT_BlackOoze).mForce[size_t(ooze.index)].X, 6.0f, 1e-4);
    EXPECT_NEAR(explosionParticles(*w, TK::FT_BlackOoze).mForce[size_t(ooze.index)].Y, 8.0f, 1e-4);
    EXPECT_EQ(explosionParticles(*w, TK::FT_Water).mForce[size_t(far.index)], Vector2());
}

// Hot and cold black ooze meeting in a pocket of dirt blow up with the
// radius their number gives: (4 + 11 t) with t = (n - 4) / 46. The blast
// clears the dirt in a disc, whose area shows the radius.
TEST_F(WorldExplosionsTest, HotAndColdOozeMeetingExplodeWithTheRadiusOfTheirNumber) {
    // The rock frame is 48 by 44 cells, large enough that the expected disc does not reach it.
    std::vector<std::string> rows(44, "2" + std::string(46, '1') + "2");
    rows.front() = rows.back() = std::string(48, '2');
    // The pocket takes rows 19 to 24 and columns 18 to 29, half of it a and half b. These 72 cells
    // yield the 24 particles asserted below.
    for (int y = 19; y <= 24; ++y) rows[size_t(y)].replace(18, 12, "aaaaaabbbbbb");
    auto w = world(rows);
    ExplosionRecorder recorder;
    w->mExplosionCallback = Quendal::makeCallback(&recorder, &ExplosionRecorder::record);

    FluidParticleSet& ooze = explosionParticles(*w, TK::FT_BlackOoze);
    ASSERT_EQ(ooze.mCount, 24);
    int before = 0;
    // The blast comes from the simulation, so its step isn't known in advance; 120 updates are the
    // limit.
    for (int step = 0; step < 120 && recorder.calls == 0; ++step) {
        // Taken before each update, because the ooze is gone once the step with the blast has
        // ended.
        before = ooze.mCount;
        w->update(TK::PhysicsUpdateRate);
    }
    ASSERT_EQ(recorder.calls, 1);
    EXPECT_EQ(ooze.mCount, 0) << "both pools died";
    // With all 24 particles t is 20 / 46, about 0.43, and the radius about 8.8.
    const float t = std::min(1.0f, std::max(0.0f, float(before - 4) / 46.0f));
    const float radius = 4.0f + 11.0f * t;

    int empty = 0;
    for (int y = 0; y < 44; ++y) {
        for (int x = 0; x < 48; ++x) empty += explosionMaterial(*w, x, y) == TK::MT_Empty;
    }
    // Solves the area of a disc for its radius: n empty cells cover n times the cell area. A
    // radius of 8.8 with 0.8 cells means about 380 empty cells. The pocket itself lies within the
    // disc and adds nothing.
    const float measured = std::sqrt(float(empty) / float(M_PI)) * w->mCellSize;
    // The allowance is half a cell, since the edge of the disc follows whole cells.
    EXPECT_NEAR(measured, radius, 0.4f) << before << " particles";
}

}  // namespace
