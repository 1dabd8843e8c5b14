// Vacuum zones: the zone's rim, its ray pass against terrain, the ray
// filter, the force law and the fade of its drawing.

#include "Interactive/InteractiveObject.h"

#include "Graphics/Particles/Particle.h"
#include "Interactive/StarSeed.h"
#include "World/Fluids.h"
#include "World/ParticleDescription.h"
#include "Graphics/SpriteBatch.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::World;
using namespace WorldTest;

namespace {

const float kVacuumStep = 1.0f / 60.0f;

PropertyList vacuumProps(const std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyList list;
    for (const auto& e : entries) list.setValueForKey(e.first, Property(e.second));
    return list;
}

// A plain object with a vacuum built from keys, as loading would leave it.
std::unique_ptr<InteractiveObject> vacuum(const std::vector<std::pair<std::string, std::string>>& keys,
                                          const Vector2& position = Vector2(0, 0)) {
    std::unique_ptr<InteractiveObject> object(new InteractiveObject(position, 0.0f, Vector2(1, 1), true, false));
    object->setProperties(vacuumProps(keys));
    object->_updateGlobalShape(true);
    object->_buildVaccuum();
    return object;
}

class Occluder : public InteractiveObject {
public:
    explicit Occluder(bool occludes) : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false), mOccludes(occludes) {}
    bool shouldOccludeVacuums() override { return mOccludes; }
    bool mOccludes;
};

class VacuumZoneTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        InteractiveObject::resetVacuumStagger();
    }
};

TEST_F(VacuumZoneTest, RimPointCountFollowsTheAngleSpan) {
    struct Case {
        const char* name;
        const char* minAngle;
        const char* maxAngle;
        int rimPoints;
    };
    const Case cases[] = {
        {"plus or minus 45 degrees", "-45", "45", 20},
        {"plus or minus 10 degrees", "-10", "10", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = vacuum({{"VacuumMinAngle", c.minAngle}, {"VacuumMaxAngle", c.maxAngle}});
        ASSERT_EQ(0, object->mVacuumShapeIndex);
        EXPECT_EQ(1, object->mVacuumRimStart);
        EXPECT_EQ(c.rimPoints, object->mVacuumRimCount);
        const std::vector<Vector2>& zone = object->mLocalShapes[0];
        ASSERT_EQ(size_t(c.rimPoints + 1), zone.size());
        // The rim sweeps from the maximum to the minimum angle at the reach.
        const float maxAngle = std::stof(c.maxAngle) * 0.017453292f;
        EXPECT_NEAR(8.0f * std::cos(maxAngle), zone[1].X, 1e-4f);
        EXPECT_NEAR(8.0f * std::sin(maxAngle), zone[1].Y, 1e-4f);
        EXPECT_NEAR(-8.0f * std::sin(maxAngle), zone.back().Y, 1e-4f);
        EXPECT_EQ(size_t(2 * c.rimPoints), object->mVacuumColors.size());
    }
}

TEST_F(VacuumZoneTest, MouthSegmentStartsTheRimAtItsSecondEnd) {
    auto object = vacuum({{"VacuumForce", "20"}, {"VacuumCenterOffsetA", "0 -1"}, {"VacuumCenterOffsetB", "0 1"}});
    EXPECT_EQ(2, object->mVacuumRimStart);
    const std::vector<Vector2>& zone = object->mLocalShapes[0];
    EXPECT_EQ(Vector2(0, -1), zone[0]);
    EXPECT_EQ(Vector2(0, 1), zone[1]);
    // First rim point leaves from B, the last from A.
    EXPECT_NEAR(1.0f + 8.0f * std::sin(45.0f * 0.017453292f), zone[2].Y, 1e-4f);
    EXPECT_NEAR(-1.0f - 8.0f * std::sin(45.0f * 0.017453292f), zone.back().Y, 1e-4f);
}

TEST_F(VacuumZoneTest, NoReachOrIgnoreVacuumLeavesNoZone) {
    auto noReach = vacuum({{"VacuumMaxD", "0"}});
    EXPECT_EQ(-1, noReach->mVacuumShapeIndex);
    EXPECT_TRUE(noReach->mLocalShapes.empty());

    auto dropped = vacuum({{"VacuumForce", "30"}});
    ASSERT_EQ(0, dropped->mVacuumShapeIndex);
    dropped->setProperties(vacuumProps({{"IgnoreVacuum", "1"}, {"VacuumForce", "30"}}));
    EXPECT_EQ(-1, dropped->mVacuumShapeIndex);
    EXPECT_TRUE(dropped->mLocalShapes.empty());
    EXPECT_TRUE(dropped->mWorldShapes.empty());
}

// A reach-8 vacuum facing a rock wall 3.2 units away: the ray pass stops the
// rim at the wall, so a particle behind it is no longer in the zone.
TEST_F(VacuumZoneTest, WallCutsTheRimOnTheNextRayPass) {
    std::vector<std::string> rows(11, std::string(20, '0'));
    for (std::string& row : rows) row[8] = '2';
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter done;
    world->loadLevel(writeLevel(rows), done.callback());
    ASSERT_EQ(1, done.calls);
    restorePaintedTerrain(*world, rows);

    const Vector2 mouth = world->mGrid->getCellPos(Tovik::GridCell(4, 5));
    const Vector2 wall = world->mGrid->getCellPos(Tovik::GridCell(8, 5));
    auto object = vacuum({{"VacuumMinAngle", "-10"}, {"VacuumMaxAngle", "10"}, {"VacuumOn", "1"}}, mouth);
    object->mWorld = world.get();
    const Vector2 behind = mouth + Vector2(6.0f, 0.0f);
    EXPECT_TRUE(object->shapeContains(behind, object->mVacuumShapeIndex));

    object->update(kVacuumStep);
    const std::vector<Vector2>& zone = object->mWorldShapes[object->mVacuumShapeIndex];
    // Terrain hits count to the centre of the cell hit.
    const float halfCell = 0.5f * world->mGrid->mCellWidthAbs;
    for (size_t i = 1; i < zone.size(); ++i) {
        EXPECT_LE(zone[i].X, wall.X + halfCell) << "rim point " << i;
        EXPECT_GT(zone[i].X, wall.X - halfCell) << "rim point " << i;
    }
    EXPECT_FALSE(object->shapeContains(behind, object->mVacuumShapeIndex));
    EXPECT_TRUE(object->shapeContains(mouth + Vector2(2.0f, 0.0f), object->mVacuumShapeIndex));
    // Between passes the cut rim stays.
    object->update(kVacuumStep);
    EXPECT_FALSE(object->shapeContains(behind, object->mVacuumShapeIndex));
    object->mWorld = nullptr;
}

TEST_F(VacuumZoneTest, RayFilterLetsOwnParentPoppingAndNonOccludingObjectsPass) {
    auto object = vacuum({{"VacuumOn", "1"}});
    Occluder parent(true);
    parent.addChild(object.get());
    Occluder popper(true);
    popper.mPopsBalloons = true;
    Occluder grate(false);
    Occluder wall(true);
    struct Case {
        const char* name;
        InteractiveObject* hit;
        bool passes;
    };
    const Case cases[] = {
        {"own object", object.get(), true},
        {"its parent", &parent, true},
        {"pops balloons", &popper, true},
        {"does not occlude", &grate, true},
        {"occluding object", &wall, false},
    };
    for (const Case& c : cases) {
        World::RaycastFilterParameters p = {c.hit, !c.passes};
        object->vacuumRaycastFilterCallback(&p);
        EXPECT_EQ(c.passes, p.reject) << c.name;
    }
    parent.removeChild(object.get());
}

TEST_F(VacuumZoneTest, ForceLawIsCappedNearTheMouthZeroAtTheReachAndReversedWhenBlowing) {
    struct Case {
        const char* name;
        const char* blows;
        Vector2 position;
        float expectedX;  // force on a unit mass; the mouth is at the origin
    };
    // Force 20, maximum 50, reach 8: (1/r^2 - 1) x 20.
    const Case cases[] = {
        {"at the mouth, capped", "0", Vector2(0.001f, 0), -50.0f},
        {"half the reach, 60 capped", "0", Vector2(4, 0), -50.0f},
        {"six units, below the cap", "0", Vector2(6, 0), -(1.0f / (0.75f * 0.75f) - 1.0f) * 20.0f},
        {"at the reach", "0", Vector2(8, 0), 0.0f},
        {"beyond the reach", "0", Vector2(12, 0), 0.0f},
        {"blowing at the mouth", "1", Vector2(0.001f, 0), 50.0f},
        {"blowing at six units", "1", Vector2(6, 0), (1.0f / (0.75f * 0.75f) - 1.0f) * 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = vacuum({{"VacuumForce", "20"}, {"VacuumBlows", c.blows}, {"VacuumFriction", "0"}});
        Quendal::Particle point;
        point.mPos = c.position;
        point.mOldPos = c.position;
        point.mMass = 1.0f;
        object->applyVacuumForce(point);
        EXPECT_NEAR(c.expectedX, point.mForce.X, 1e-3f);
        EXPECT_FLOAT_EQ(0.0f, point.mForce.Y);
    }
}

TEST_F(VacuumZoneTest, FrictionTakesItsShareOfTheSidewaysVelocity) {
    auto object = vacuum({{"VacuumForce", "20"}, {"VacuumFriction", "0.5"}});
    Quendal::Particle point;
    point.mPos = Vector2(4, 0);
    point.mOldPos = Vector2(4.5f, -1.0f);  // moving up and towards the mouth
    point.mMass = 2.0f;
    object->applyVacuumForce(point);
    EXPECT_NEAR(-50.0f * 2.0f, point.mForce.X, 1e-3f);
    // Half the sideways step (1 along y) is gone; the step along x stays.
    EXPECT_NEAR(4.5f, point.mOldPos.X, 1e-5f);
    EXPECT_NEAR(-0.5f, point.mOldPos.Y, 1e-5f);
}

// The mouth vertices' grey rises to 85 over 0.5 s when switched on, falls
// over 0.5 s when switched off, and the zone is not drawn after 1 s off.
TEST_F(VacuumZoneTest, ZoneFadesInAndOutOverHalfASecond) {
    // A mouth 4 units wide: every inner mouth vertex takes the full grey.
    auto object = vacuum({{"VacuumOn", "1"},
                          {"VacuumMinAngle", "-10"},
                          {"VacuumMaxAngle", "10"},
                          {"VacuumCenterOffsetA", "0 -2"},
                          {"VacuumCenterOffsetB", "0 2"}});
    Quendal::SpriteBatch batch;
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    auto mouthGrey = [&]() {
        object->mVacuumColors[2] = Quendal::Color(7, 7, 7, 7);
        object->drawBackground(&batch, InteractiveObject::DL_BACK, false, 0.2f);
        return int(object->mVacuumColors[2].a);
    };
    struct Case {
        const char* name;
        bool on;
        float stateTime;
        int grey;  // 7: not drawn
    };
    const Case cases[] = {
        {"just switched on", true, 0.0f, 0},
        {"a quarter second on", true, 0.25f, 42},
        {"half a second on", true, 0.5f, 85},
        {"long on", true, 3.0f, 85},
        {"just switched off", false, 0.0f, 85},
        {"a quarter second off", false, 0.25f, 42},
        {"half a second off", false, 0.5f, 0},
        {"a second off", false, 1.0f, 7},
    };
    for (const Case& c : cases) {
        object->mVacuumOn = c.on;
        object->mStateTime = c.stateTime;
        EXPECT_EQ(c.grey, mouthGrey()) << c.name;
        // The ends of the mouth and every rim vertex stay clear.
        if (c.grey != 7) {
            EXPECT_EQ(0, int(object->mVacuumColors[0].a)) << c.name;
            EXPECT_EQ(0, int(object->mVacuumColors[3].a)) << c.name;
        }
    }
    batch.flush();
}

// Kinds that clear or rebuild their own shapes while playing: a matter beam
// re-adds its solid every step, a full star seed drops its body. A zone they
// carry must stay the last shape (or go with the body), never left on a
// polygon that is gone.
TEST_F(VacuumZoneTest, ZoneOutlivesTheShapeChangesOfMatterBeamsAndFullSeeds) {
    const std::string vacuumKeys =
        "<Property name=\"VacuumMaxD\" value=\"5\"/><Property name=\"VacuumOn\" value=\"1\"/>";
    const std::string objects =
        "<Objects>"
        "<Object name=\"beam\"><GridLocation value=\"8,18\"/><Properties>"
        "<Property name=\"Type\" value=\"temperatureray\"/>"
        "<Property name=\"Filename\" value=\"/Tovik/Objects/temperature_ray.hs\"/>"
        "<Property name=\"TemperatureType\" value=\"matter\"/><Property name=\"StartActive\" value=\"1\"/>" +
        vacuumKeys +
        "</Properties></Object>"
        "<Object name=\"seed\"><GridLocation value=\"30,10\"/><Properties>"
        "<Property name=\"Type\" value=\"star\"/><Property name=\"Filename\" value=\"/Tovik/Objects/star.hs\"/>" +
        vacuumKeys + "</Properties></Object></Objects>";
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter done;
    world->loadLevel(writeLevel(std::vector<std::string>(20, std::string(40, '0')), objects), done.callback());
    ASSERT_EQ(1, done.calls);
    InteractiveObject* beam = objectNamed(*world, "beam");
    auto* seed = dynamic_cast<Tovik::StarSeed*>(objectNamed(*world, "seed"));
    ASSERT_NE(nullptr, beam);
    ASSERT_NE(nullptr, seed);
    auto zoneIsLast = [](InteractiveObject& object) {
        const size_t last = object.mLocalShapes.size() - 1;
        return object.hasVacuum() && object.mVacuumShapeIndex == int(last) &&
               object.mWorldShapes.size() == object.mLocalShapes.size() &&
               object.mWorldShapes[last].size() == size_t(object.mVacuumRimStart + object.mVacuumRimCount);
    };
    ASSERT_TRUE(zoneIsLast(*beam));
    ASSERT_TRUE(zoneIsLast(*seed));

    // The beam's solid goes in on the first step, before the zone's rays.
    playFrames(*world, 16);
    EXPECT_GT(beam->mLocalShapes.size(), 2u) << "device, beam solid and zone";
    EXPECT_TRUE(zoneIsLast(*beam));

    for (int i = 0; i < 5; ++i) {
        playFrames(*world, 12);
        const Vector2 at = seed->getWorldPosition();
        const Tovik::ParticleDescription water(
            TK::FT_Water, world->mFluids->addParticle(TK::FT_Water, 1.0f, at, at, 0.0f));
        bool absorbed = false;
        seed->particleHasCollided(world->mFluids, water, 0, absorbed);
        if (!absorbed) world->mFluids->removeParticle(water);
    }
    ASSERT_EQ(Tovik::StarSeed::SS_FULL, seed->mState);
    EXPECT_TRUE(seed->mLocalShapes.empty());
    EXPECT_FALSE(seed->hasVacuum()) << "the zone went with the body";
    // Still there for a quarter second: its vacuum steps must find nothing.
    playFrames(*world, 10);
    EXPECT_EQ(seed, objectNamed(*world, "seed"));
    playFrames(*world, 16);
    EXPECT_TRUE(zoneIsLast(*beam));
}

}  // namespace
