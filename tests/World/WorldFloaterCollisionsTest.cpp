// Floaters against the level, the terrain, objects and each other. The
// floaters here are the real soft-body kinds with a ring of point masses put
// in directly, whose world outline follows the points as a soft body's
// does. Balloons report their pops through a recording callback; the other
// kinds (bombs, switches, rays) are the real ones too.

#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/Floater.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Switch.h"
#include "Interactive/TemperatureBall.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/World.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::Particle;
using Quendal::ParticleSet;
using Quendal::Vector2;
using Tovik::GridCell;
using Tovik::Bomb;
using Tovik::InteractiveObject;
using Tovik::Switch;
using Tovik::World;

// A soft body of kind Body whose points are the ring given, at rest.
template <typename Body>
class TestBody : public Body {
public:
    TestBody(const std::vector<Vector2>& ring, float mass = 1.0f) : Body(Vector2(), 0.0f, Vector2(1.0f, 1.0f)) {
        this->mPointMasses = new ParticleSet(unsigned(ring.size()));
        for (const Vector2& p : ring) {
            int index = -1;
            this->mPointMasses->addParticle(mass, p, 0.0f, Vector2(1.0f, 1.0f), index);
        }
        this->addShape(ring);
    }

    // As a soft body's outline: shape 0 runs through the points, the box
    // holds them and the object sits at their centre.
    void _updateGlobalShape(bool force) override {
        ++mShapeRefreshes;
        ParticleSet& points = *this->mPointMasses;
        if (this->mWorldShapes.empty() || this->mWorldShapes[0].size() != size_t(points.mCount)) {
            InteractiveObject::_updateGlobalShape(force);
            return;
        }
        this->mBoundingBox.clear();
        Vector2 sum;
        for (int k = 0; k < points.mCount; ++k) {
            this->mWorldShapes[0][size_t(k)] = points.mParticles[size_t(k)].mPos;
            this->mBoundingBox.expandToInclude(points.mParticles[size_t(k)].mPos);
            sum += points.mParticles[size_t(k)].mPos;
        }
        this->setLocalPosition(sum / float(points.mCount));
    }

    void objectHasCollided(int shape, InteractiveObject* other) override { mHits.push_back({shape, other}); }

    Particle& point(int k) { return this->mPointMasses->mParticles[size_t(k)]; }
    // Gives point k the displacement v for its last step.
    void setMotion(int k, const Vector2& position, const Vector2& v) {
        point(k).mPos = position;
        point(k).mOldPos = position - v;
        _updateGlobalShape(false);
    }

    int mShapeRefreshes = 0;
    std::vector<std::pair<int, InteractiveObject*>> mHits;
};

typedef TestBody<Tovik::Floater> TestFloater;
typedef TestBody<Tovik::WaterBalloon> TestBalloon;
typedef TestBody<Tovik::TemperatureBall> TestBall;

// A body of the kind the type number names.
InteractiveObject* bodyOfType(int type, const std::vector<Vector2>& ring) {
    if (type == InteractiveObject::OT_WATER_BALLOON) return new TestBalloon(ring);
    if (type == InteractiveObject::OT_TEMPERATURE_BALL) return new TestBall(ring);
    return new TestFloater(ring);
}

class TestObject : public InteractiveObject {
public:
    TestObject(int type, const std::vector<std::vector<Vector2>>& shapes)
        : InteractiveObject(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, false) {
        mObjectType = type;
        for (const std::vector<Vector2>& shape : shapes) addShape(shape);
    }
    void objectHasCollided(int shape, InteractiveObject* other) override { mHits.push_back({shape, other}); }
    std::vector<std::pair<int, InteractiveObject*>> mHits;
};

// What the world asked of the kinds, and what balloons reported, in order.
class RecordingKinds {
public:
    void balloonReport(void* parameters) {
        log.push_back("pop " + std::to_string(static_cast<World::WaterBalloonCallbackParameters*>(parameters)->reason));
    }
    TestBalloon* listenTo(TestBalloon* balloon) {
        balloon->mBalloonCallback = Quendal::makeCallback(this, &RecordingKinds::balloonReport);
        return balloon;
    }

    std::vector<std::string> log;
};

// '.' empty, 'r' rock and 'i' ice (solid), 'a' algae, 'c' coal; cells of size 1, the
// level centred on the origin, each solid cell solid with no edge, as the
// terrain image leaves it.
std::unique_ptr<World> terrainWorld(const std::vector<std::string>& rows) {
    std::unique_ptr<World> world(new World(1.0f, 90));
    const int columns = int(rows[0].size());
    const int count = int(rows.size());
    const Vector2 half(float(columns) * 0.5f, float(count) * 0.5f);
    world->mBounds = Quendal::AABB(Vector2(-half.X, -half.Y), half);
    world->mGrid = new Tovik::Grid(Vector2(-half.X, half.Y), float(columns), -float(count), columns, count);
    world->mMaterialGrid = new Tovik::IndexGrid<World::MaterialInfo>(columns, count);
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < columns; ++x) {
            World::MaterialInfo& info = world->mMaterialGrid->mData[x + y * columns];
            const char ch = rows[size_t(y)][size_t(x)];
            info.mMaterial = uint8_t(ch == 'r'   ? TK::MT_Rock
                                     : ch == 'i' ? TK::MT_Ice
                                     : ch == 'a' ? TK::MT_Algae
                                     : ch == 'c' ? TK::MT_Coal
                                                 : 0);
            info.mCollisionStatus = ch == 'r' || ch == 'i' ? World::CS_SOLID : World::CS_EMPTY;
            info.mSegmentStart = world->mGrid->getCellPos(GridCell(x, y));
            info.mNearestEdgeCell = -1;
        }
    }
    return world;
}

World::MaterialInfo& cellAt(World& world, int x, int y) {
    return world.mMaterialGrid->mData[x + y * world.mMaterialGrid->mWidth];
}

void makeEdge(World& world, int x, int y, const Vector2& a, const Vector2& b) {
    World::MaterialInfo& cell = cellAt(world, x, y);
    cell.mCollisionStatus = World::CS_EDGE;
    cell.mSegmentStart = a;
    cell.mSegmentEnd = b;
}

void expectNear(const Vector2& expected, const Vector2& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
}

// Corners listed clockwise with y up, so their edge normals point out.
std::vector<Vector2> box(float left, float bottom, float right, float top) {
    return {Vector2(left, bottom), Vector2(left, top), Vector2(right, top), Vector2(right, bottom)};
}

class WorldFloaterTest : public TestSupport::GLTest {
protected:
    template <typename T>
    T* add(World& world, T* object) {
        world.mObjects.push_back(object);
        return object;
    }

    RecordingKinds mKinds;
};

// A 10 x 10 level of empty cells.
std::unique_ptr<World> openWorld() { return terrainWorld(std::vector<std::string>(10, "..........")); }

TEST_F(WorldFloaterTest, FloatersOutsideTheLevelDieBySideAndLevelKind) {
    struct Case {
        const char* name;
        Vector2 offset;
        int type;
        bool bonus;
        bool dies;
    };
    const Case cases[] = {
        {"off the left side", Vector2(-8.0f, 0.0f), InteractiveObject::OT_FLOATER, false, true},
        {"off the right side", Vector2(8.0f, 0.0f), InteractiveObject::OT_TEMPERATURE_BALL, false, true},
        {"below a normal level", Vector2(0.0f, -8.0f), InteractiveObject::OT_FLOATER, false, false},
        {"below a bonus level", Vector2(0.0f, -8.0f), InteractiveObject::OT_FLOATER, true, true},
        {"a balloon off the side", Vector2(-8.0f, 0.0f), InteractiveObject::OT_WATER_BALLOON, false, false},
        {"a balloon off a bonus level", Vector2(0.0f, -8.0f), InteractiveObject::OT_WATER_BALLOON, true, false},
        {"partly inside", Vector2(-5.2f, 0.0f), InteractiveObject::OT_FLOATER, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = openWorld();
        world->mBonusLevel = c.bonus;
        const Vector2 o = c.offset;
        InteractiveObject* floater =
            add(*world, bodyOfType(c.type, box(o.X - 0.5f, o.Y - 0.5f, o.X + 0.5f, o.Y + 0.5f)));
        world->_resolveFloaterCollisions();
        EXPECT_EQ(c.dies, floater->mDead);
        EXPECT_TRUE(mKinds.log.empty());
    }
}

TEST_F(WorldFloaterTest, PointSunkIntoRockFromAnEmptyCellStopsWhereItCameFrom) {
    std::unique_ptr<World> world = terrainWorld({"....", "....", "rrrr", "rrrr"});
    TestFloater* floater =
        add(*world, new TestFloater(
                                    {Vector2(0.5f, -0.5f), Vector2(0.3f, 0.9f), Vector2(0.7f, 0.9f)}));
    floater->setMotion(0, Vector2(0.5f, -0.5f), Vector2(0.0f, -0.8f));
    world->_resolveFloaterCollisions();
    expectNear(Vector2(0.5f, 0.3f), floater->point(0).mPos);
    expectNear(Vector2(0.5f, 0.3f), floater->point(0).mOldPos);
}

// The edge along y = 0 faces up; a point 0.05 behind it ends 0.1 in front.
TEST_F(WorldFloaterTest, PointMeetingAnEdgeLeavesWithHalfItsReflectedMotion) {
    struct Case {
        const char* name;
        Vector2 motion;
        Vector2 leaving;
    };
    const Case cases[] = {
        {"moving into the edge", Vector2(0.2f, -1.0f), Vector2(0.1f, 0.5f)},
        {"already leaving", Vector2(0.0f, 0.01f), Vector2(0.0f, 0.01f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = terrainWorld({"....", "....", "rrrr", "rrrr"});
        makeEdge(*world, 2, 2, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
        TestFloater* floater =
            add(*world, new TestFloater(
                                        {Vector2(0.5f, -0.05f), Vector2(0.3f, 0.9f), Vector2(0.7f, 0.9f)}));
        floater->setMotion(0, Vector2(0.5f, -0.05f), c.motion);
        const int refreshes = floater->mShapeRefreshes;
        world->_resolveFloaterCollisions();
        expectNear(Vector2(0.5f, 0.1f), floater->point(0).mPos);
        expectNear(c.leaving, floater->point(0).mPos - floater->point(0).mOldPos);
        EXPECT_GT(floater->mShapeRefreshes, refreshes);
        expectNear(Vector2(0.5f, 0.1f), floater->mWorldShapes[0][0]);
    }
}

// A point inside rock whose previous position is itself inside rock finds
// its edge through that cell: its own edge, the nearest edge cell's, or,
// with neither, the segment of the cell it sank into after one step back.
TEST_F(WorldFloaterTest, PointDeepInRockCollidesWithTheEdgeItsPreviousCellNames) {
    enum Source { PREVIOUS_IS_EDGE, NEAREST_EDGE, OWN_SEGMENT };
    for (Source source : {PREVIOUS_IS_EDGE, NEAREST_EDGE, OWN_SEGMENT}) {
        SCOPED_TRACE(int(source));
        std::unique_ptr<World> world = terrainWorld({"....", "....", "rrrr", "rrrr"});
        // The point sinks into cell (2, 3) from cell (2, 2).
        const Vector2 sunk(0.5f, -1.5f);
        const Vector2 from(0.5f, -0.6f);
        const Vector2 edgeA(0.0f, -0.5f);
        const Vector2 edgeB(1.0f, -0.5f);
        if (source == PREVIOUS_IS_EDGE) makeEdge(*world, 2, 2, edgeA, edgeB);
        if (source == NEAREST_EDGE) {
            makeEdge(*world, 0, 1, edgeA, edgeB);
            cellAt(*world, 2, 2).mNearestEdgeCell = 0 + 1 * 4;
        }
        if (source == OWN_SEGMENT) {
            cellAt(*world, 2, 3).mSegmentStart = edgeA;
            cellAt(*world, 2, 3).mSegmentEnd = edgeB;
        }
        TestFloater* floater = add(
            *world, new TestFloater({sunk, Vector2(0.3f, 1.9f), Vector2(0.7f, 1.9f)}));
        floater->setMotion(0, sunk, sunk - from);
        world->_resolveFloaterCollisions();
        expectNear(Vector2(0.5f, -0.4f), floater->point(0).mPos);
        // Moving down by 0.9 (from the sunk position, or again from one step
        // back) and leaving with half of it reversed.
        expectNear(Vector2(0.0f, 0.45f), floater->point(0).mPos - floater->point(0).mOldPos);
    }
}

TEST_F(WorldFloaterTest, AlgaeGetsATemporaryEdgeOnTheSideItsOutlineOrTheFloaterSays) {
    struct Case {
        int mask;
        Vector2 floater;  // relative to the cell centre
        Vector2 normal;   // of the edge written, half a cell out
    };
    const float k = 0.707107f;
    const Case cases[] = {
        {1, Vector2(0.0f, 3.0f), Vector2(0.0f, 1.0f)},
        {2, Vector2(3.0f, 0.0f), Vector2(1.0f, 0.0f)},
        {4, Vector2(0.0f, -3.0f), Vector2(0.0f, -1.0f)},
        {8, Vector2(-3.0f, 0.0f), Vector2(-1.0f, 0.0f)},
        {3, Vector2(3.0f, 3.0f), Vector2(k, k)},
        {12, Vector2(-3.0f, -3.0f), Vector2(-k, -k)},
        {5, Vector2(0.0f, 3.0f), Vector2(0.0f, 1.0f)},
        {5, Vector2(0.0f, -3.0f), Vector2(0.0f, -1.0f)},
        {10, Vector2(3.0f, 0.0f), Vector2(1.0f, 0.0f)},
        {10, Vector2(-3.0f, 0.0f), Vector2(-1.0f, 0.0f)},
        // Facing away from the floater, the mask's own side is used...
        {7, Vector2(-3.0f, 0.0f), Vector2(1.0f, 0.0f)},
        {0, Vector2(0.0f, -3.0f), Vector2(0.0f, 1.0f)},
        // ...else the edge faces the floater.
        {13, Vector2(-3.0f, 4.0f), Vector2(-0.6f, 0.8f)},
        {15, Vector2(0.0f, 2.0f), Vector2(0.0f, 1.0f)},
    };
    std::unique_ptr<World> world = terrainWorld({"...", ".a.", "..."});
    const Vector2 centre = world->mGrid->getCellPos(GridCell(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        World::MaterialInfo& cell = cellAt(*world, 1, 1);
        cell.mOutlineEdges = uint8_t(c.mask);
        world->_setAlgaeEdge(cell, GridCell(1, 1), centre + c.floater);
        const Vector2 d = cell.mSegmentEnd - cell.mSegmentStart;
        EXPECT_NEAR(0.5f, d.length(), 1e-4f);
        // The edge's normal, as edge collisions take it.
        const Vector2 u = d / d.length();
        expectNear(c.normal, Vector2(-u.Y, u.X));
        expectNear(centre + c.normal * 0.5f, (cell.mSegmentStart + cell.mSegmentEnd) * 0.5f);
    }
}

TEST_F(WorldFloaterTest, FloaterPointInAlgaeIsPushedOutOfItsTopEdge) {
    std::unique_ptr<World> world = terrainWorld({"....", "....", "..a.", "...."});
    cellAt(*world, 2, 2).mOutlineEdges = World::D_TOP;
    // Cell (2, 2) spans x 0..1, y -1..0: its temporary edge runs along its top.
    TestFloater* floater =
        add(*world, new TestFloater(
                                    {Vector2(0.5f, -0.6f), Vector2(0.4f, 1.5f), Vector2(0.6f, 1.5f)}));
    floater->setMotion(0, Vector2(0.5f, -0.6f), Vector2(0.0f, -0.2f));
    world->_resolveFloaterCollisions();
    expectNear(Vector2(0.5f, 0.1f), floater->point(0).mPos);
    expectNear(Vector2(0.0f, 0.1f), floater->point(0).mPos - floater->point(0).mOldPos);
}

TEST_F(WorldFloaterTest, BalloonOnCoalPopsOnceAtTheEndOfTheTerrainStage) {
    std::unique_ptr<World> world = terrainWorld({"....", "....", ".cc.", "...."});
    // Two points on coal; coal has no edge for them to meet.
    TestBalloon* balloon = add(*world, mKinds.listenTo(new TestBalloon(
                                           {Vector2(-0.4f, -0.6f), Vector2(0.0f, 1.5f), Vector2(0.6f, -0.6f)})));
    world->_resolveFloaterCollisions();
    EXPECT_EQ(std::vector<std::string>{"pop 7"}, mKinds.log);
    EXPECT_TRUE(balloon->mDead);
}

// The ball hears of every terrain cell its points touch; a hot one keeps
// the last ice cell as its hit, a cold one keeps none.
TEST_F(WorldFloaterTest, TemperatureBallRecordsTheIceItsPointsTouch) {
    for (const bool cold : {false, true}) {
        SCOPED_TRACE(cold ? "cold" : "hot");
        std::unique_ptr<World> world = terrainWorld({"....", "....", ".i..", "...."});
        makeEdge(*world, 2, 1, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
        cellAt(*world, 2, 1).mMaterial = TK::MT_Rock;
        TestBall* ball =
            add(*world, new TestBall({Vector2(-0.5f, -0.5f), Vector2(0.5f, 0.5f), Vector2(-1.5f, 1.5f)}));
        ball->mCold = cold ? 1 : 0;
        world->_resolveFloaterCollisions();
        EXPECT_EQ(!cold, ball->mHitPending);
        if (cold) continue;
        EXPECT_FALSE(ball->mParticleHit);
        EXPECT_EQ(GridCell(1, 2), ball->mHitCell);
        EXPECT_EQ(int(TK::MT_Ice), ball->mHitMaterial);
    }
}

// An edge end inside the floater pushes the floater's nearest edge out, split
// between that edge's two points by where the corner lies along it.
TEST_F(WorldFloaterTest, TerrainCornerInsideAFloaterPushesItsEdgeOutAndIsReported) {
    std::unique_ptr<World> world = openWorld();
    makeEdge(*world, 5, 5, Vector2(0.25f, -0.9f), Vector2(2.0f, -0.9f));
    TestFloater* floater = add(*world, new TestFloater(box(0.0f, -1.0f, 1.0f, 1.0f)));
    const int saved = Quendal::Logger::mMinimalSeverityToLog;
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_VERBOSE;
    testing::internal::CaptureStderr();
    world->_resolveFloaterCollisions();
    const std::string log = testing::internal::GetCapturedStderr();
    Quendal::Logger::mMinimalSeverityToLog = saved;

    const std::string line = "penetration: 0.100000  edgeD:0.750000\n";
    EXPECT_NE(std::string::npos, log.find(line));
    EXPECT_EQ(log.find("penetration"), log.rfind("penetration"));
    // The bottom edge is edge 3, from (1, -1) to (0, -1), facing down; the
    // corner lies 0.75 along it. Only positions move.
    expectNear(Vector2(1.0f, -1.0f + 0.075f), floater->point(3).mPos);
    expectNear(Vector2(0.0f, -1.0f + 0.025f), floater->point(0).mPos);
    expectNear(Vector2(1.0f, -1.0f), floater->point(3).mOldPos);
    EXPECT_TRUE(mKinds.log.empty());
}

TEST_F(WorldFloaterTest, PointInsideAnObjectMovesToItsSurfaceAndBouncesWithFrictionAndElasticity) {
    std::unique_ptr<World> world = openWorld();
    TestObject* block = add(*world, new TestObject(InteractiveObject::OT_PLAIN, {box(-1.0f, -1.0f, 1.0f, 1.0f)}));
    block->mVelocity = Vector2(0.0f, -6.0f);
    TestFloater* floater =
        add(*world, new TestFloater(
                                    {Vector2(0.0f, 0.9f), Vector2(-0.5f, 2.0f), Vector2(0.5f, 2.0f)}));
    floater->mCollisionElasticityWorld = 0.5f;
    floater->setMotion(0, Vector2(0.0f, 0.9f), Vector2(0.3f, -0.2f));
    world->_resolveFloaterCollisions();

    // v = (0.3, -0.2) - (0, -6) / 60 = (0.3, -0.1), reflected (0.3, 0.1), scaled
    // by 0.5 x 0.3 x -1 (tangent (-1, 0)) + 0.5 x 0.1.
    expectNear(Vector2(0.0f, 1.0f), floater->point(0).mPos);
    expectNear(Vector2(0.0f, 1.0f) - Vector2(0.3f, 0.1f) * (-0.15f + 0.05f), floater->point(0).mOldPos);
    ASSERT_EQ(1u, block->mHits.size());
    EXPECT_EQ(floater, block->mHits[0].second);
}

// The bomb and the switches are the real kinds; the floater's point at
// (0, 0.9) lies inside each one's square.
TEST_F(WorldFloaterTest, FloaterSetsOffBombsPressesMomentarySwitchesAndMeetsVacuums) {
    struct Case {
        const char* name;
        const char* switchType;  // null: not a switch
        bool bomb;
        bool switchOn;
        bool vacuum;
        bool armed;    // the bomb armed, flashing
        bool on;       // the switch on afterwards
        bool pressed;  // its timeout restarted
    };
    const Case cases[] = {
        {.name = "bomb", .switchType = nullptr, .bomb = true, .switchOn = false, .vacuum = false, .armed = true,
         .on = false, .pressed = false},
        {.name = "momentary switch off", .switchType = "momentary", .bomb = false, .switchOn = false,
         .vacuum = false, .armed = false, .on = true, .pressed = true},
        {.name = "momentary switch on", .switchType = "momentary", .bomb = false, .switchOn = true, .vacuum = false,
         .armed = false, .on = true, .pressed = true},
        {.name = "flip switch", .switchType = "flip", .bomb = false, .switchOn = false, .vacuum = false,
         .armed = false, .on = false, .pressed = false},
        {.name = "running vacuum", .switchType = nullptr, .bomb = false, .switchOn = false, .vacuum = true,
         .armed = false, .on = false, .pressed = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = openWorld();
        Bomb* bomb = nullptr;
        Switch* pressedSwitch = nullptr;
        if (c.bomb) {
            bomb = add(*world, new Bomb(Vector2(), 0.0f, Vector2(1.0f, 1.0f)));
            bomb->addShape(box(-1.0f, -1.0f, 1.0f, 1.0f));
        } else if (c.switchType != nullptr) {
            pressedSwitch = add(*world, new Switch(Vector2(), 0.0f, Vector2(1.0f, 1.0f)));
            pressedSwitch->addShape(box(-1.0f, -1.0f, 1.0f, 1.0f));
            Quendal::PropertyList properties;
            properties.setValueForKey("SwitchType", Quendal::Property(std::string(c.switchType)));
            properties.setValueForKey("MomentaryTimeout", Quendal::Property(std::string("0.75")));
            pressedSwitch->setProperties(properties);
            pressedSwitch->mOn = c.switchOn;
        } else {
            TestObject* object = add(*world, new TestObject(InteractiveObject::OT_PLAIN, {box(-1.0f, -1.0f, 1.0f, 1.0f)}));
            object->mVacuumShapeIndex = 0;
            object->mMotorOn = true;
        }
        TestFloater* floater =
            add(*world, new TestFloater(
                                        {Vector2(0.0f, 0.9f), Vector2(-0.5f, 2.0f), Vector2(0.5f, 2.0f)}));
        world->_resolveFloaterCollisions();
        if (bomb != nullptr) {
            EXPECT_EQ(c.armed ? Bomb::BS_ARMED : Bomb::BS_IDLE, bomb->mState);
        }
        if (pressedSwitch != nullptr) {
            EXPECT_EQ(c.on, pressedSwitch->mOn);
            EXPECT_EQ(c.pressed ? 0.75f : 0.0f, pressedSwitch->mMomentaryTimer);
        }
        // A vacuum zone is no wall; it pulls the point towards its mouth, the
        // zone's first point (-1, -1).
        EXPECT_EQ(c.vacuum ? 0.9f : 1.0f, floater->point(0).mPos.Y);
        if (c.vacuum) {
            EXPECT_LT(floater->point(0).mForce.X, 0.0f);
            EXPECT_LT(floater->point(0).mForce.Y, 0.0f);
        }
    }
}

TEST_F(WorldFloaterTest, BalloonTouchingAnObjectThatPopsBalloonsPopsAtOnce) {
    std::unique_ptr<World> world = openWorld();
    TestObject* spike = add(*world, new TestObject(InteractiveObject::OT_PLAIN, {box(-1.0f, -1.0f, 1.0f, 1.0f)}));
    spike->mPopsBalloons = true;
    // Two points inside: the first pops the balloon and ends the contact.
    TestBalloon* balloon = add(*world, mKinds.listenTo(new TestBalloon(
                                           {Vector2(-0.5f, 0.9f), Vector2(0.0f, 2.0f), Vector2(0.5f, 0.9f)})));
    world->_resolveFloaterCollisions();
    EXPECT_EQ(std::vector<std::string>{"pop 8"}, mKinds.log);
    EXPECT_TRUE(balloon->mDead);
    EXPECT_EQ(0.9f, balloon->point(0).mPos.Y);
    EXPECT_TRUE(spike->mHits.empty());
}

// A corner of the object inside the floater pushes the floater edge it faces,
// both of that edge's points by the corner's distance; a matter beam passes.
TEST_F(WorldFloaterTest, ObjectCornerInsideAFloaterPushesTheEdgeItFaces) {
    for (bool matterBeam : {false, true}) {
        SCOPED_TRACE(matterBeam);
        mKinds.log.clear();
        std::unique_ptr<World> world = openWorld();
        // A wedge pointing up, its tip 0.2 into the floater's bottom edge.
        const std::vector<Vector2> wedge = {Vector2(-1.0f, -2.0f), Vector2(0.0f, 0.2f), Vector2(1.0f, -2.0f)};
        if (matterBeam) {
            Tovik::TemperatureRay* ray = new Tovik::TemperatureRay(Vector2(), 0.0f, Vector2(1.0f, 1.0f), nullptr);
            ray->mTemperatureType = Tovik::TemperatureRay::TT_MATTER;
            ray->addShape(wedge);
            add(*world, ray);
        } else {
            add(*world, new TestObject(InteractiveObject::OT_PLAIN, {wedge}));
        }
        TestFloater* floater =
            add(*world, new TestFloater(box(-2.0f, 0.0f, 2.0f, 2.0f)));
        world->_resolveFloaterCollisions();
        // Edge 3 runs from (2, 0) to (-2, 0), facing down onto the tip.
        const float bottom = matterBeam ? 0.0f : 0.2f;
        EXPECT_NEAR(bottom, floater->point(3).mPos.Y, 1e-5f);
        EXPECT_NEAR(bottom, floater->point(0).mPos.Y, 1e-5f);
        EXPECT_NEAR(2.0f, floater->point(1).mPos.Y, 1e-5f);
    }
}

TEST_F(WorldFloaterTest, OverlappingFloatersShareThePushByMass) {
    struct Case {
        const char* name;
        float pointMass;
        float edgeMass;
        float pointMove;  // in units of the depth, plus the constant
        float edgeMove;
        float extra;
    };
    const Case cases[] = {
        {"equal point masses", 1.0f, 1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f},
        {"pinned edge", 1.0f, 0.0f, 1.0f, 0.0f, 0.001f},
        {"pinned point", 0.0f, 1.0f, 0.0f, 1.0f, 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<World> world = openWorld();
        // b's top edge (edge 1, from (-1, 1) to (1, 1)) and a's point 0 0.3 below it.
        TestFloater* b =
            add(*world, new TestFloater(box(-1.0f, -1.0f, 1.0f, 1.0f), c.edgeMass));
        TestFloater* a =
            add(*world, new TestFloater(
                                        {Vector2(0.5f, 0.7f), Vector2(0.0f, 3.0f), Vector2(1.0f, 3.0f)}, c.pointMass));
        world->_handleFloaterVsFloaterCollision(a, b);
        const float d = 0.3f;
        EXPECT_NEAR(0.7f + d * c.pointMove + (c.pointMass != 0.0f ? c.extra : 0.0f), a->point(0).mPos.Y, 1e-5f);
        // w = 0.75 along the edge: point 1 takes a quarter, point 2 three quarters.
        const float edge = d * c.edgeMove + (c.edgeMass != 0.0f ? c.extra : 0.0f);
        EXPECT_NEAR(1.0f - edge * 0.25f, b->point(1).mPos.Y, 1e-5f);
        EXPECT_NEAR(1.0f - edge * 0.75f, b->point(2).mPos.Y, 1e-5f);
        ASSERT_EQ(1u, b->mHits.size());
        EXPECT_EQ(a, b->mHits[0].second);
    }
}

TEST_F(WorldFloaterTest, ApproachingFloatersExchangeAnImpulse) {
    std::unique_ptr<World> world = openWorld();
    TestFloater* b = add(*world, new TestFloater(box(-1.0f, -1.0f, 1.0f, 1.0f)));
    TestFloater* a = add(*world, new TestFloater(
                                                 {Vector2(0.5f, 0.7f), Vector2(0.0f, 3.0f), Vector2(1.0f, 3.0f)}));
    a->setMotion(0, Vector2(0.5f, 0.7f), Vector2(0.3f, -0.3f));
    world->_handleFloaterVsFloaterCollision(a, b);
    // vr = (0.3, -0.3); G = 1 + 1/2; j = 1.2 x 0.3 / 1.5; jt = 0.5 x -0.3 / 1.5
    // along t = (-1, 0): the point gains j n - jt t = (-0.1, 0.24), both edge
    // points lose it.
    const Vector2 change(-0.1f, 0.24f);
    expectNear(Vector2(0.2f, 1.0f) - change, a->point(0).mOldPos);
    expectNear(Vector2(-1.0f, 1.0f) + change, b->point(1).mOldPos);
    expectNear(Vector2(1.0f, 1.0f) + change, b->point(2).mOldPos);
}

TEST_F(WorldFloaterTest, EachPairMeetsOnceAndFloatersPassCollectibles) {
    std::unique_ptr<World> world = openWorld();
    TestFloater* first = add(*world, new TestFloater(box(-1.0f, -1.0f, 1.0f, 1.0f)));
    TestObject* collectible =
        add(*world, new TestObject(InteractiveObject::OT_COLLECTIBLE, {box(-0.5f, -0.5f, 0.5f, 0.5f)}));
    TestFloater* second = add(*world, new TestFloater(
                                                      {Vector2(0.5f, 0.7f), Vector2(0.0f, 3.0f), Vector2(1.0f, 3.0f)}));
    world->_resolveFloaterCollisions();
    ASSERT_EQ(1u, first->mHits.size());
    EXPECT_EQ(second, first->mHits[0].second);
    EXPECT_TRUE(collectible->mHits.empty());
}

}  // namespace
