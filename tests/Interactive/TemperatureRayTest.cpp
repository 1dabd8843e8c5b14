/*
 * Checks beams that are traced through a level, cut or changed by one another, and then act on
 * what they reached. A ray's preUpdate traces its path into mPath and notes what stopped it;
 * postUpdate then finds crossings with other rays and applies the effect on particles, terrain or
 * star seeds. Rays that may cross therefore all need their preUpdate before the world's postUpdate
 * runs. The fixture puts rays, mirrors and other objects into the world's object list, where the
 * traces and the world's passes find them. mFirePending shows afterwards whether a ray has fired.
 */
#include "World/WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Mirror.h"
#include "Interactive/MirrorStopper.h"
#include "Interactive/StarSeed.h"
#include "Interactive/TemperatureRay.h"
#include "World/Fluids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const float kRayStep = 1.0f / 60.0f;

// A box from (x0, y0) to (x1, y1) whose first edge is the left side, facing -x.
std::vector<Vector2> box(float x0, float y0, float x1, float y1) {
    // Point order matters to a Mirror: edge 0 joins the first point to the second, and by default
    // it is the one edge that reflects. box(0, 0, 4, 4) therefore reflects on x = 0 and not on its
    // top.
    return {Vector2(x0, y0), Vector2(x0, y1), Vector2(x1, y1), Vector2(x1, y0)};
}

// A box whose first edge is its top, facing +y.
std::vector<Vector2> topFirst(float x0, float y0, float x1, float y1) {
    // For the floor mirror below, topFirst(-10, 89, 400, 90), edge 0 runs from (400, 90) to (-10,
    // 90), the side that meets the beam.
    return {Vector2(x1, y1), Vector2(x0, y1), Vector2(x0, y0), Vector2(x1, y0)};
}

// A box whose first edge is its bottom, facing -y.
std::vector<Vector2> bottomFirst(float x0, float y0, float x1, float y1) {
    return {Vector2(x0, y0), Vector2(x1, y0), Vector2(x1, y1), Vector2(x0, y1)};
}

// Counts explosion callbacks and ignores their argument.
struct Explosions {
    int calls = 0;
    void record(void*) { ++calls; }
};

class TemperatureRayTest : public WorldGLTest {
protected:
    // Some tests call this again for each case to get an empty world, so it has to rebuild or
    // reset what a case may have changed. Pointers to rays and objects of the former world must
    // not be used afterwards.
    void SetUp() override {
        WorldGLTest::SetUp();
        GameSettings::resetToDefaults();
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel(std::vector<std::string>(20, std::string(40, '0'))), done.callback());
        ASSERT_EQ(done.calls, 1);
        // Assigning resets the count but keeps the address, which the callback set on the next
        // line holds on to.
        mExplosions = Explosions();
        mWorld->mExplosionCallback = Quendal::makeCallback(&mExplosions, &Explosions::record);
    }

    // A ray at position shooting along angle (radians), from its position.
    TemperatureRay* ray(const Vector2& at, float angle, int type, bool on = true) {
        // Fields are set directly instead of through properties, and the start offset is cleared
        // so that the beam begins exactly at the given point. The ray goes into mObjects because
        // mWorld->postUpdate has to reach it; the tests keep just a plain pointer.
        TemperatureRay* r = new TemperatureRay(at, 0.0f, Vector2(1.0f, 1.0f), mWorld->mFluids);
        r->mWorld = mWorld.get();
        r->mTemperatureType = type;
        r->mStartOffset = Vector2();
        r->mRayAngle = angle;
        r->mActive = on;
        mWorld->mObjects.push_back(r);
        return r;
    }

    template <typename T>
    T* place(T* object, const std::vector<Vector2>& shape) {
        // Objects are built at the origin with no rotation, so the shape's points can be read as
        // level positions.
        object->mWorld = mWorld.get();
        object->addShape(shape);
        mWorld->mObjects.push_back(object);
        return object;
    }
    Mirror* mirror(const std::vector<Vector2>& shape) { return place(new Mirror(Vector2(), 0.0f, Vector2(1, 1)), shape); }

    ParticleDescription add(int fluid, const Vector2& p, float temperature = 0.0f) {
        // The particle gets its own fluid's mass from the table, and the returned description
        // names its slot for later lookups.
        return ParticleDescription(
            fluid, mWorld->mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, temperature));
    }
    int count(int fluid) { return mWorld->mFluids->getParticlesForFluid(fluid)->mCount; }

    std::unique_ptr<World> mWorld;
    Explosions mExplosions;
};

}  // namespace

// The number of path points tells the outcomes apart: 2 are a start and an end, 3 add one bounce.
// A beam that meets nothing ends 500 units out.
TEST_F(TemperatureRayTest, TracesStopReflectAndPass) {
    struct Case {
        const char* what;
        int type;
        bool live;
        std::vector<std::vector<Vector2>> mirrors, stoppers, plain;
        std::vector<std::pair<int, Vector2>> particles;
        size_t points;
        Vector2 end;
    };
    const float y = 100.0f;  // well above the empty level's cells
    // A blocked beam ends 0.8 short of what it met, so a surface at x = 20 gives 19.2 and one at x
    // = 10 gives 9.2. The slanted mirror's first edge climbs at 45 degrees and crosses the beam's
    // height at x = 20, which turns the beam straight up from there. Steam and water stand at the
    // same spot before the same mirror, so the differing ends come from the fluid alone.
    const Case cases[] = {
        {"nothing in the way", TemperatureRay::TT_COLD, true, {}, {}, {}, {}, 2, Vector2(500.0f, y)},
        {"head-on mirror ends the beam", TemperatureRay::TT_COLD, true, {box(20, y - 5, 21, y + 5)}, {}, {}, {}, 2,
         Vector2(19.2f, y)},
        {"a slanted mirror turns it up", TemperatureRay::TT_COLD, true,
         {{Vector2(18.5f, y - 1.5f), Vector2(21.5f, y + 1.5f), Vector2(22.2f, y + 0.8f), Vector2(19.2f, y - 2.2f)}},
         {}, {}, {}, 3, Vector2(20.0f, y + 500.01f)},
        {"mirror's back edge stops it", TemperatureRay::TT_COLD, true, {box(20, y + 5, 21, y - 5)}, {}, {}, {}, 2,
         Vector2(19.2f, y)},
        {"live beam crosses a stopper", TemperatureRay::TT_HOT, true, {}, {box(10, y - 2, 12, y + 2)},
         {box(30, y - 2, 32, y + 2)}, {}, 2, Vector2(29.2f, y)},
        {"preview ends at a stopper", TemperatureRay::TT_HOT, false, {}, {box(10, y - 2, 12, y + 2)},
         {box(30, y - 2, 32, y + 2)}, {}, 2, Vector2(9.2f, y)},
        {"hot passes steam before a mirror", TemperatureRay::TT_HOT, true, {box(20, y - 5, 21, y + 5)}, {}, {},
         {{TK::FT_Steam, Vector2(10.0f, y)}}, 2, Vector2(19.2f, y)},
        {"water stops hot before a mirror", TemperatureRay::TT_HOT, true, {box(20, y - 5, 21, y + 5)}, {}, {},
         {{TK::FT_Water, Vector2(10.0f, y)}}, 2, Vector2(9.2f, y)},
    };
    for (const Case& c : cases) {
        // Gives each case an empty world, or the mirrors and particles of the previous one would
        // still be in the way.
        SetUp();
        TemperatureRay* r = ray(Vector2(0.0f, y), 0.0f, c.type, c.live);
        for (const auto& m : c.mirrors) mirror(m);
        for (const auto& s : c.stoppers) place(new MirrorStopper(Vector2(), 0.0f, Vector2(1, 1)), s);
        for (const auto& p : c.plain) place(new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false), p);
        for (const auto& p : c.particles) add(p.first, p.second);
        r->preUpdate(kRayStep);
        ASSERT_EQ(r->mPath.size(), c.points) << c.what;
        // X is checked loosely, as the stopping point along the beam may be off by a fraction of a
        // unit. Y has to match closely: a horizontal beam must not leave its height.
        EXPECT_NEAR(r->mPath.back().X, c.end.X, 0.35f) << c.what;
        EXPECT_NEAR(r->mPath.back().Y, c.end.Y, 1e-3f) << c.what;
    }
}

// Between a floor and a ceiling mirror the beam zig-zags until its 12th contact.
TEST_F(TemperatureRayTest, FacingMirrorsEndTheBeamAtTheTwelfthContact) {
    const float y = 100.0f;
    mirror(topFirst(-10, y - 11, 400, y - 10));
    mirror(bottomFirst(-10, y + 10, 400, y + 11));
    // The angle of -1 radian sends the beam down to the floor first. It advances about 6.4 units
    // to the first contact and 12.8 between later ones, so twelve contacts take about 148 units,
    // well within mirrors that reach to x = 400.
    TemperatureRay* r = ray(Vector2(0.0f, y), -1.0f, TemperatureRay::TT_MATTER);
    r->preUpdate(kRayStep);
    // The start plus twelve contacts.
    EXPECT_EQ(r->mPath.size(), 13u);
    EXPECT_TRUE(r->mReflected);
}

// A run starts at edge MirrorStartPoint and covers MirrorPointCount edges. Start 1 with count 2
// covers the top and the right side, so (4, 2) reflects. Start 2 with count 9 covers the right
// side and the bottom and ends there, so (0, 2) on edge 0 does not.
TEST_F(TemperatureRayTest, MirrorEdgesReflectOnlyOnTheirRun) {
    struct Case {
        const char* what;
        int shape, start, count;
        Vector2 point;
        bool reflects;
    };
    // Square (0,0) (0,4) (4,4) (4,0): edge 0 left, 1 top, 2 right, 3 bottom.
    const Case cases[] = {
        {"defaults: edge 0", 0, 0, 1, Vector2(0.0f, 2.0f), true},
        {"defaults: not edge 1", 0, 0, 1, Vector2(2.0f, 4.0f), false},
        {"run of two", 0, 1, 2, Vector2(4.0f, 2.0f), true},
        {"run past the last vertex stops there", 0, 2, 9, Vector2(2.0f, 0.0f), true},
        {"... before wrapping to edge 0", 0, 2, 9, Vector2(0.0f, 2.0f), false},
        {"no reflecting shape", -1, 0, 1, Vector2(0.0f, 2.0f), false},
        {"a shape it does not have", 3, 0, 1, Vector2(0.0f, 2.0f), false},
        {"just off the edge", 0, 0, 1, Vector2(-0.02f, 2.0f), false},
    };
    for (const Case& c : cases) {
        // This is plain geometry on one mirror, so it needs neither a world nor a ray.
        Mirror m(Vector2(), 0.0f, Vector2(1, 1));
        m.addShape(box(0, 0, 4, 4));
        Quendal::PropertyList properties;
        properties.setValueForKey("MirrorShapeIndex", Quendal::Property(c.shape));
        properties.setValueForKey("MirrorStartPoint", Quendal::Property(c.start));
        properties.setValueForKey("MirrorPointCount", Quendal::Property(c.count));
        m.setProperties(properties);
        EXPECT_EQ(m.pointIsOnMirror(c.point), c.reflects) << c.what;
    }
}

// A hot and a cold beam crossing end at the crossing, explode once there and
// both switch off at the next frame.
TEST_F(TemperatureRayTest, HotAndColdCrossingExplodesOnce) {
    TemperatureRay* hot = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_HOT);
    // The angle is a quarter turn, so the cold beam rises along x = 20 and meets the hot one at
    // (20, 100).
    TemperatureRay* cold = ray(Vector2(20.0f, 80.0f), 1.5707964f, TemperatureRay::TT_COLD);
    hot->preUpdate(kRayStep);
    cold->preUpdate(kRayStep);
    // Both paths have to be traced before this, since the crossing is looked for between finished
    // paths. Two rays share the crossing, yet it must count as one explosion.
    mWorld->postUpdate(kRayStep);
    EXPECT_EQ(mExplosions.calls, 1);
    EXPECT_NEAR(hot->mPath.back().X, 20.0f, 1e-3f);
    EXPECT_NEAR(cold->mPath.back().Y, 100.0f, 1e-3f);
    // The shutdown is seen in the following preUpdate, where the fade timer is then running.
    hot->preUpdate(kRayStep);
    cold->preUpdate(kRayStep);
    EXPECT_FALSE(hot->mActive);
    EXPECT_FALSE(cold->mActive);
    EXPECT_GT(hot->mFadeTimer, 0.0f);
}

// Past a sludge beam the hot beam is sludge: the water it reaches becomes
// neutral black ooze instead of being heated; the passes then settle.
TEST_F(TemperatureRayTest, SludgeCrossingCorruptsTheBeamAndSettles) {
    TemperatureRay* hot = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_HOT);
    // Rises along x = 10, so it crosses the hot beam before the water at x = 20.
    TemperatureRay* sludge = ray(Vector2(10.0f, 80.0f), 1.5707964f, TemperatureRay::TT_SLUDGE);
    add(TK::FT_Water, Vector2(20.0f, 100.0f));
    hot->preUpdate(kRayStep);
    sludge->preUpdate(kRayStep);
    hot->update(kRayStep);
    // True reports that this pass found a new crossing and changed the path.
    EXPECT_TRUE(hot->worldRecheckForCorruptions());
    // The crossing splits the hot path into start, crossing and end. mPathTypes[1] belongs to the
    // stretch that begins at point 1, which is now sludge.
    ASSERT_EQ(hot->mPath.size(), 3u);
    EXPECT_NEAR(hot->mPath[1].X, 10.0f, 1e-3f);
    EXPECT_EQ(hot->mPathTypes[1], TemperatureRay::TT_SLUDGE);
    EXPECT_TRUE(hot->mSludgeSoundPlayed);
    // Found again on the shortened segment, the crossing is not new.
    hot->rayIntersectCheck();
    // False here is what lets repeated passes come to an end: a crossing already in the path must
    // neither count as new nor add another point.
    EXPECT_FALSE(hot->worldRecheckForCorruptions());
    EXPECT_EQ(hot->mPath.size(), 3u);

    mWorld->postUpdate(kRayStep);
    EXPECT_EQ(count(TK::FT_Water), 0);
    ASSERT_EQ(count(TK::FT_BlackOoze), 1);
    // The converted particle is the first ooze in this world, so it sits in slot 0.
    EXPECT_EQ(mWorld->mFluids->getParticlesForFluid(TK::FT_BlackOoze)->mTemperature[0], 0.0f);
    // The hot ray fires for what its corrupted beam did to the water, while the sludge ray isn't
    // used up by being crossed.
    EXPECT_TRUE(hot->mFirePending);
    EXPECT_FALSE(sludge->mFirePending);
}

// Two beams of the same kind cross at (10, 100) here, and the two-point paths show that neither
// was split there.
TEST_F(TemperatureRayTest, SludgeBeamsDoNotCorruptEachOther) {
    TemperatureRay* a = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_SLUDGE);
    TemperatureRay* b = ray(Vector2(10.0f, 80.0f), 1.5707964f, TemperatureRay::TT_SLUDGE);
    a->preUpdate(kRayStep);
    b->preUpdate(kRayStep);
    a->update(kRayStep);
    b->update(kRayStep);
    mWorld->postUpdate(kRayStep);
    EXPECT_EQ(a->mPath.size(), 2u);
    EXPECT_EQ(b->mPath.size(), 2u);
    EXPECT_FALSE(a->mFirePending || b->mFirePending);
    EXPECT_EQ(mExplosions.calls, 0);
}

TEST_F(TemperatureRayTest, MatterBeamCutsAHotBeamAndStaysWhole) {
    TemperatureRay* hot = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_HOT);
    TemperatureRay* matter = ray(Vector2(15.0f, 80.0f), 1.5707964f, TemperatureRay::TT_MATTER);
    hot->preUpdate(kRayStep);
    matter->preUpdate(kRayStep);
    mWorld->postUpdate(kRayStep);
    EXPECT_NEAR(hot->mPath.back().X, 15.0f, 1e-3f);
    EXPECT_EQ(matter->mPath.size(), 2u);
    // The matter beam starts at y = 80 and keeps its full 500 units, ending at 580 although it
    // crosses the hot beam at y = 100.
    EXPECT_NEAR(matter->mPath.back().Y, 580.0f, 1e-3f);
    EXPECT_FALSE(matter->mFirePending);
}

// What a beam does to the first particle on it.
TEST_F(TemperatureRayTest, ParticleEffects) {
    struct Case {
        const char* what;
        int fluid;
        int ray;
        float temperature;
        // Ice is a terrain cell and not a particle, so the freezing case expects zero in all three
        // counts.
        int water, steam, ooze;  // particles left of each
        float oozeTemperature;   // of the first ooze slot, when there is ooze
        int explosions;
        // Reaching a particle is not enough to fire: a cold beam on ooze that is already cold
        // stops there and leaves it as it was.
        bool fired;
    };
    // The threshold is used with both signs: T makes ooze hot, -T makes it cold, and 0 is neutral.
    const float T = TK::TEMP_THRESHOLD;
    const Case cases[] = {
        {"hot boils water", TK::FT_Water, TemperatureRay::TT_HOT, 0.0f, 0, 1, 0, 0.0f, 0, true},
        {"cold freezes water", TK::FT_Water, TemperatureRay::TT_COLD, 0.0f, 0, 0, 0, 0.0f, 0, true},
        {"sludge turns water to neutral ooze", TK::FT_Water, TemperatureRay::TT_SLUDGE, 0.0f, 0, 0, 1, 0.0f, 0, true},
        {"sludge leaves neutral ooze", TK::FT_BlackOoze, TemperatureRay::TT_SLUDGE, 0.0f, 0, 0, 1, 0.0f, 0, false},
        {"cold stops on cold ooze", TK::FT_BlackOoze, TemperatureRay::TT_COLD, -T, 0, 0, 1, -T, 0, false},
        {"cold explodes hot ooze", TK::FT_BlackOoze, TemperatureRay::TT_COLD, T, 0, 0, 0, 0.0f, 1, true},
        {"hot explodes cold ooze", TK::FT_BlackOoze, TemperatureRay::TT_HOT, -T, 0, 0, 0, 0.0f, 1, true},
        {"turf on neutral ooze, option 1", TK::FT_BlackOoze, TemperatureRay::TT_TURF, 0.0f, 0, 0, 1, 0.0f, 0, false},
        {"turf on hot ooze, option 1", TK::FT_BlackOoze, TemperatureRay::TT_TURF, T, 0, 0, 0, 0.0f, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        TemperatureRay* r = ray(Vector2(0.0f, 100.0f), 0.0f, c.ray);
        // Ten units along the beam and exactly on its line, so the trace is sure to meet it.
        add(c.fluid, Vector2(10.0f, 100.0f), c.temperature);
        r->preUpdate(kRayStep);
        mWorld->postUpdate(kRayStep);
        EXPECT_EQ(count(TK::FT_Water), c.water) << c.what;
        EXPECT_EQ(count(TK::FT_Steam), c.steam) << c.what;
        EXPECT_EQ(count(TK::FT_BlackOoze), c.ooze) << c.what;
        // Slot 0 holds a meaningful temperature just when ooze is left.
        if (c.ooze > 0) {
            EXPECT_EQ(mWorld->mFluids->getParticlesForFluid(TK::FT_BlackOoze)->mTemperature[0], c.oozeTemperature)
                << c.what;
        }
        EXPECT_EQ(mExplosions.calls, c.explosions) << c.what;
        EXPECT_EQ(r->mFirePending, c.fired) << c.what;
    }
}

// The ray starts switched off. A touch down on the device toggles it, and the touch up merely
// releases the button.
TEST_F(TemperatureRayTest, TouchRayTogglesOnTapsButNotOnItsMatterBeam) {
    TemperatureRay* r = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_MATTER, false);
    Quendal::PropertyList properties;
    properties.setValueForKey("RayBeamType", Quendal::Property(std::string("touch")));
    r->setProperties(properties);
    r->addShape(box(-2, -2, 2, 2));
    ASSERT_TRUE(r->mInteractive);
    r->handleTouchDown(Vector2(0.0f, 100.0f));
    EXPECT_TRUE(r->mActive);
    EXPECT_TRUE(r->mButtonHeld);
    r->handleTouchUp(Vector2(0.0f, 100.0f));
    EXPECT_FALSE(r->mButtonHeld);
    // Traces the beam and runs the world's pass, after which the ray has a beam shape besides its
    // device shape.
    r->preUpdate(kRayStep);
    mWorld->postUpdate(kRayStep);
    // Without a beam shape the next touch would hit nothing and the test would pass for the wrong
    // reason.
    ASSERT_GT(r->mLastShapeIndex, 0);
    r->handleTouchDown(Vector2(50.0f, 100.0f));  // on its own beam
    EXPECT_TRUE(r->mActive);
    void* owner = nullptr;
    // Digging goes on as usual along the beam, because the ray does not claim the touch there.
    EXPECT_EQ(mWorld->_getTouchOwnerForPos(Vector2(50.0f, 100.0f), owner), World::TouchOwner::TO_DIGGING);
    r->handleTouchDown(Vector2(0.5f, 100.5f));  // on the device
    EXPECT_FALSE(r->mActive);
}

// Water falling on a matter beam is set on its surface and keeps its speed
// along it and 5 % of its speed into it, bounced back.
TEST_F(TemperatureRayTest, WaterSlidesOnAMatterBeam) {
    TemperatureRay* r = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_COLD);
    Quendal::PropertyList properties;
    // Replaces the cold type given to ray() above, so the matter type comes in through the
    // property.
    properties.setValueForKey("TemperatureType", Quendal::Property(std::string("matter")));
    r->setProperties(properties);
    r->addShape(box(-1, -1, 1, 1));
    r->preUpdate(kRayStep);
    mWorld->postUpdate(kRayStep);
    // Shape 0 is the device box and shape 1 the beam. The contact below is reported on shape 1.
    ASSERT_EQ(r->mLocalShapes.size(), 2u);
    const ParticleDescription water = add(TK::FT_Water, Vector2(30.0f, 101.0f));
    FluidParticleSet& set = *mWorld->mFluids->getParticlesForFluid(TK::FT_Water);
    // Speed is stored as the difference between the current and the old position, in units per
    // step. Subtracting (0.1, -0.2) gives a particle that moves right by 0.1 and falls by 0.2.
    set.mOldPos[size_t(water.index)] = set.mPos[size_t(water.index)] - Vector2(0.1f, -0.2f);
    bool absorbed = true;
    r->particleHasCollided(mWorld->mFluids, water, 1, absorbed);
    EXPECT_FALSE(absorbed);
    // The surface lies at 100 + 0.8 * 2.3 = 101.84. The particle at 101 is already inside the beam
    // and is lifted to 101.85, a hair above the surface.
    const float top = 100.0f + 0.8f * 2.3f;
    EXPECT_NEAR(set.mPos[size_t(water.index)].Y, top + 0.01f, 1e-3f);
    // The old position has to move along with the new one, or the lift itself would show up as
    // upward speed. Of the 0.2 downwards, 0.01 comes back upwards.
    const Vector2 v = set.mPos[size_t(water.index)] - set.mOldPos[size_t(water.index)];
    EXPECT_NEAR(v.X, 0.1f, 1e-4f);
    EXPECT_NEAR(v.Y, 0.2f * 0.05f, 1e-4f);
    // The pool search sees the beam as a wall.
    float radius = 0.0f;
    EXPECT_TRUE(mWorld->_matterBeamRadius(r, radius));
    EXPECT_EQ(radius, 0.8f);
}

namespace {

}  // namespace

// What a beam ending on terrain does, by the cell's material and the kind.
TEST_F(TemperatureRayTest, TerrainEffects) {
    struct Case {
        const char* what;
        char cell;  // level palette code: 1 dirt, 2 rock, 3 ice
        int ray;
        bool corrupted;
        int materialAfter;  // of the struck cell
        int water, ooze;
        bool fired;
    };
    // The cases differ in what becomes of the cell, what it releases and whether the ray fires.
    // Matter on ice empties the cell but releases no water or ooze and doesn't fire, which is why
    // that ray stays on.
    const Case cases[] = {
        {"turf melts dirt to water", '1', TemperatureRay::TT_TURF, false, TK::MT_Empty, 1, 0, true},
        {"hot leaves dirt", '1', TemperatureRay::TT_HOT, false, TK::MT_Dirt, 0, 0, false},
        {"sludge turns ice to ooze", '3', TemperatureRay::TT_SLUDGE, false, TK::MT_Empty, 0, 1, true},
        {"a corrupted cold beam too", '3', TemperatureRay::TT_COLD, true, TK::MT_Empty, 0, 1, true},
        {"turf turns ice to dirt", '3', TemperatureRay::TT_TURF, false, TK::MT_Dirt, 0, 0, true},
        {"matter breaks one ice cell and stays on", '3', TemperatureRay::TT_MATTER, false, TK::MT_Empty, 0, 0, false},
        {"cold leaves ice", '3', TemperatureRay::TT_COLD, false, TK::MT_Ice, 0, 0, false},
        {"rock stops every beam", '2', TemperatureRay::TT_TURF, false, TK::MT_Rock, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows(20, std::string(40, '0'));
        rows[10][30] = c.cell;
        // The world is built here and not through SetUp, because each case needs its own cell
        // painted into the level.
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel(rows), done.callback());
        restorePaintedTerrain(*mWorld, rows);
        // The cell holds the particle that froze or packed into it.
        (c.cell == '3' ? mWorld->mIceParticleCells : mWorld->mDirtParticleCells)[GridCell(30, 10)] = 1;
        // The ray starts in the struck cell's row, 25 columns to its left, so a level beam runs
        // straight into it.
        TemperatureRay* r = ray(mWorld->mGrid->getCellPos(GridCell(5, 10)), 0.0f, c.ray);
        r->preUpdate(kRayStep);
        ASSERT_TRUE(r->mTerrainHit) << c.what;
        // Set by hand between the trace and its effect, this stands in for a crossing with a
        // sludge beam.
        r->mCorrupted = c.corrupted;
        r->postUpdate(kRayStep);
        // The grid is flat and 40 cells wide, so column 30 of row 10 is entry 430.
        EXPECT_EQ(mWorld->mMaterialGrid->mData[30 + 10 * 40].mMaterial, c.materialAfter) << c.what;
        EXPECT_EQ(count(TK::FT_Water), c.water) << c.what;
        EXPECT_EQ(count(TK::FT_BlackOoze), c.ooze) << c.what;
        if (c.ooze > 0) {
            EXPECT_EQ(mWorld->mFluids->getParticlesForFluid(TK::FT_BlackOoze)->mTemperature[0], 0.0f) << c.what;
        }
        EXPECT_EQ(r->mFirePending, c.fired) << c.what;
    }
}

// A live star seed on the beam is killed without firing the ray; a dead one
// just stops it. The record goes with the star when the world removes it.
TEST_F(TemperatureRayTest, StarSeedsOnTheBeam) {
    // The star's near side is at x = 20 and it spans the beam's height of 100.
    StarSeed* star = place(new StarSeed(Vector2(), 0.0f, Vector2(1, 1)), box(20, 99, 22, 101));
    TemperatureRay* r = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_HOT);
    r->preUpdate(kRayStep);
    EXPECT_EQ(r->mStarHit, star);
    // The star is not really destroyed here, the ray is merely told so. That lets the test check
    // that the following postUpdate leaves the forgotten star alive.
    r->notifyObjectDestroyed(star);
    EXPECT_EQ(r->mStarHit, nullptr);
    r->postUpdate(kRayStep);
    EXPECT_FALSE(star->mDead);
    // A new trace records the star again, and this time the record lasts until postUpdate acts on
    // it.
    r->preUpdate(kRayStep);
    r->postUpdate(kRayStep);
    EXPECT_TRUE(star->mDead);
    EXPECT_FALSE(r->mFirePending);
    r->preUpdate(kRayStep);
    // The dead star is no longer recorded as a hit, yet the beam still ends 0.8 before its side at
    // x = 20.
    EXPECT_EQ(r->mStarHit, nullptr);
    EXPECT_NEAR(r->mPath.back().X, 19.2f, 1e-3f);
}

// A crossing partner removed between the crossing search and its
// resolution leaves nothing behind to reach.
TEST_F(TemperatureRayTest, RemovedPartnerDropsTheCrossing) {
    TemperatureRay* hot = ray(Vector2(0.0f, 100.0f), 0.0f, TemperatureRay::TT_HOT);
    TemperatureRay* cold = ray(Vector2(20.0f, 80.0f), 1.5707964f, TemperatureRay::TT_COLD);
    hot->preUpdate(kRayStep);
    cold->preUpdate(kRayStep);
    // Runs the ray's own postUpdate, which finds the crossing and leaves it pending. The world's
    // postUpdate would go on to resolve it, with no gap in which to remove the partner.
    hot->postUpdate(kRayStep);
    ASSERT_TRUE(hot->mCrossing.pending);
    hot->notifyObjectDestroyed(cold);
    EXPECT_FALSE(hot->mCrossing.pending);
    EXPECT_EQ(hot->mCrossing.partner, nullptr);
    // With the crossing dropped there is nothing to resolve, so no explosion is counted.
    hot->resolveRayCollisions();
    EXPECT_EQ(mExplosions.calls, 0);
}
