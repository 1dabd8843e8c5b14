/*
 * Checks the geometry of InteractiveObject without loading any files: turning local polygons into
 * world space, point and segment tests, nearest points, and pushing a fluid particle out of a
 * shape. makeObject gives each test an object with known shapes, mostly a square of side 2, so the
 * expected values can be worked out by hand. The queries work on the world copies of the shapes,
 * so these must be brought up to date after an object moves or its local points are replaced.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "World/Fluids.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Quendal::AABB;
using Quendal::Vector2;
using Tovik::Fluids;
using Tovik::InteractiveObject;
using Tovik::ParticleDescription;

namespace {

const float kHalfPi = 1.5707964f;

// Side 2 about the origin, clockwise with y up: every edge normal points out.
const std::vector<Vector2> kSquare = {Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)};

// Shapes keep the order in which they are given, and that order is the shape index used by the
// queries. The world copies are refreshed last, so the object can be queried as soon as it is
// returned.
std::unique_ptr<InteractiveObject> makeObject(const Vector2& position, float angle, const Vector2& scale,
                                              const std::vector<std::vector<Vector2>>& shapes) {
    std::unique_ptr<InteractiveObject> object(new InteractiveObject(position, angle, scale, true, false));
    for (const auto& shape : shapes) object->addShape(shape);
    object->_updateGlobalShape(true);
    return object;
}

void expectNear(const Vector2& expected, const Vector2& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.X, actual.X, tolerance);
    EXPECT_NEAR(expected.Y, actual.Y, tolerance);
}

// The first corner shows the order of steps: (-1, -1) is scaled to (-2, -1), turned to (1, -2) and
// moved by (3, 4) to (4, 2). Turning before scaling would stretch the wrong axis and give a box 4
// wide and 2 high.
TEST(InteractiveObjectShapesTest, WorldShapesFollowRotationScaleAndPosition) {
    auto object = makeObject(Vector2(3, 4), kHalfPi, Vector2(2, 1), {kSquare});
    // Scaled along the object's own axes first, then turned a quarter.
    const std::vector<Vector2> expected = {Vector2(4, 2), Vector2(2, 2), Vector2(2, 6), Vector2(4, 6)};
    ASSERT_EQ(1u, object->mWorldShapes.size());
    ASSERT_EQ(4u, object->mWorldShapes[0].size());
    for (size_t i = 0; i < expected.size(); ++i) expectNear(expected[i], object->mWorldShapes[0][i]);
    expectNear(Vector2(2, 2), object->mBoundingBox.Min);
    expectNear(Vector2(4, 6), object->mBoundingBox.Max);
    // The local points stay as they were given. Writing world values back into them would apply
    // the transform again at the next update.
    EXPECT_EQ(kSquare, object->mLocalShapes[0]);
}

TEST(InteractiveObjectShapesTest, WorldShapesFollowTheObjectWhenItMoves) {
    auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {kSquare});
    object->setLocalPosition(Vector2(10, 0));
    // Moving the object is followed by this call before the world shape and the box are read.
    object->_updateGlobalShape(false);
    expectNear(Vector2(9, -1), object->mWorldShapes[0][0]);
    expectNear(Vector2(11, 1), object->mBoundingBox.Max);

    // Replaced local shapes reach the world copy through updateShapes.
    object->mLocalShapes[0] = {Vector2(0, 0), Vector2(0, 2), Vector2(2, 0)};
    // The points were replaced directly in mLocalShapes while the object stood still, so no
    // movement tells it that its world copy is out of date.
    object->updateShapes();
    // The shape went from four points to three, so the world copy must change its length as well
    // as its values.
    ASSERT_EQ(3u, object->mWorldShapes[0].size());
    expectNear(Vector2(10, 2), object->mWorldShapes[0][1]);

    // A shape added later is in world space at once, though nothing moved.
    object->addShape({Vector2(5, 5), Vector2(5, 6), Vector2(6, 5)});
    ASSERT_EQ(2u, object->mWorldShapes.size());
    expectNear(Vector2(15, 6), object->mWorldShapes[1][1]);
    expectNear(Vector2(16, 6), object->mBoundingBox.Max);
}

// An arrow-head pointing up: the notch between its barbs is outside.
TEST(InteractiveObjectShapesTest, WindingNumberOnAConcavePolygon) {
    // The last point, (0, 0), is the tip of the notch. Hence (0, 0.01) just above it is inside and
    // (0, -0.01) just below it is outside, although both lie within the bounding box.
    const std::vector<Vector2> arrow = {Vector2(-2, -2), Vector2(0, 2), Vector2(2, -2), Vector2(0, 0)};
    // The same outline walked the other way round turns the sign of the winding number, which must
    // not change what counts as inside.
    std::vector<Vector2> reversed(arrow.rbegin(), arrow.rend());
    const struct {
        Vector2 p;
        bool inside;
    } cases[] = {
        {Vector2(0, 1), true},       {Vector2(-1, -0.5f), true},  {Vector2(1, -0.5f), true},
        {Vector2(0, -1), false},     {Vector2(0, -0.01f), false},  {Vector2(0, 0.01f), true},
        {Vector2(-1.9f, 1), false},  {Vector2(3, 0), false},       {Vector2(0, 2.5f), false},
    };
    for (const auto& shape : {arrow, reversed}) {
        auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {shape});
        for (const auto& c : cases) {
            EXPECT_EQ(c.inside, object->shapeContains(c.p, 0)) << "(" << c.p.X << ", " << c.p.Y << ")";
        }
    }
}

TEST(InteractiveObjectShapesTest, ContainsGivesTheFirstShapeHoldingThePoint) {
    const std::vector<Vector2> wide = {Vector2(-3, -3), Vector2(-3, 3), Vector2(3, 3), Vector2(3, -3)};
    auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {{}, kSquare, wide});
    // Starts with a value that no query here returns, so the checks prove that contains wrote to
    // it.
    int shape = 99;
    EXPECT_TRUE(object->contains(Vector2(0.5f, 0.5f), shape));
    // (0.5, 0.5) lies in both the square and the wide shape, and the lower index wins. The empty
    // shape at index 0 is passed over but still takes up its number.
    EXPECT_EQ(1, shape);
    EXPECT_TRUE(object->contains(Vector2(2, 2), shape));
    EXPECT_EQ(2, shape);
    EXPECT_FALSE(object->contains(Vector2(5, 5), shape));
    // A miss resets the index to -1 and does not leave the 2 from the query before.
    EXPECT_EQ(-1, shape);
    EXPECT_FALSE(object->shapeContains(Vector2(0, 0), 0));  // an empty shape holds nothing
    // An index past the end is answered with false, like a miss.
    EXPECT_FALSE(object->shapeContains(Vector2(0, 0), 7));
}

TEST(InteractiveObjectShapesTest, RayIntersectFindsTheNearestCrossing) {
    auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {kSquare});
    float distance = 0.0f;
    Vector2 point;
    Vector2 normal;
    ASSERT_TRUE(object->rayIntersect(Vector2(-5, 0.5f), Vector2(5, 0.5f), distance, point, normal, false));
    // The segment crosses the square at x = -1 and x = 1, which are 4 and 6 from its start; the
    // nearer one is reported, with the normal of the edge where it enters.
    EXPECT_NEAR(4.0f, distance, 1e-5f);
    expectNear(Vector2(-1, 0.5f), point);
    expectNear(Vector2(-1, 0), normal);

    ASSERT_TRUE(object->rayIntersect(Vector2(0.25f, 6), Vector2(0.25f, -6), distance, point, normal, false));
    EXPECT_NEAR(5.0f, distance, 1e-5f);
    expectNear(Vector2(0, 1), normal);

    EXPECT_FALSE(object->rayIntersect(Vector2(-5, 3), Vector2(5, 3), distance, point, normal, false));
    // On a miss the outputs are still set: the distance is the full length of the segment, 10, and
    // the point is its end.
    EXPECT_NEAR(10.0f, distance, 1e-5f);
    EXPECT_EQ(Vector2(5, 3), point);
}

TEST(InteractiveObjectShapesTest, ClosestPointsOnEdgesAndShapes) {
    auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {kSquare});
    Vector2 point;
    Vector2 normal;
    int edge = -1;
    float t = -1.0f;
    EXPECT_NEAR(0.2f, object->getClosestPointOnShape(Vector2(0.8f, 0.5f), 0, point, normal, edge, t), 1e-5f);
    // Edge i runs from corner i to corner i + 1, so edge 2 is the right side.
    EXPECT_EQ(2, edge);  // (1, 1) -> (1, -1)
    expectNear(Vector2(1, 0.5f), point);
    expectNear(Vector2(1, 0), normal);
    // The fraction along the edge from its first corner: from y = 1 down to 0.5 is 0.5 of a length
    // of 2, so 0.25.
    EXPECT_NEAR(0.25f, t, 1e-5f);

    // Beyond an edge's end the end point is nearest.
    EXPECT_NEAR(1.0f, object->getClosestPointOnEdge(Vector2(-2, 1), 0, 1, point, normal, t), 1e-5f);
    expectNear(Vector2(-1, 1), point);
    // Compared exactly, because the fraction is clamped to the end of the edge and not merely
    // close to it.
    EXPECT_EQ(0.0f, t);

    EXPECT_NEAR(0.5f, object->getClosestPoint(Vector2(0, -1.5f), point, normal), 1e-5f);
    expectNear(Vector2(0, -1), point);
    expectNear(Vector2(0, -1), normal);

    auto empty = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {});
    // Filled with 7 beforehand, so the zeros below show that the outputs are written even when
    // there is no shape. The 1000 is the distance returned in that case.
    point = normal = Vector2(7, 7);
    EXPECT_EQ(1000.0f, empty->getClosestPoint(Vector2(1, 1), point, normal));
    EXPECT_EQ(Vector2(0, 0), point);
    EXPECT_EQ(Vector2(0, 0), normal);
}

// A particle inside the square just below its top edge.
TEST(InteractiveObjectShapesTest, ParticleIsPushedOutKeepingItsSlideAndFivePercentOfItsApproach) {
    // A particle's motion is the gap between its previous and its current position, so the
    // response to a hit shows up as a changed previous position.
    struct Case {
        const char* name;
        Vector2 previous;  // the particle is at (0.5, 0.9)
        Vector2 expectedPrevious;
    };
    const Case cases[] = {
        // Moving in by (0.2, -0.2): leaves along the edge at 0.2 and out at 0.01.
        {"moving in", Vector2(0.3f, 1.1f), Vector2(0.3f, 0.99f)},
        // Already moving out: only put on the surface.
        {"moving out", Vector2(0.5f, 0.8f), Vector2(0.5f, 0.8f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fluids fluids(8, AABB(Vector2(-10, -10), Vector2(10, 10)));
        const int index = fluids.addParticle(1, 1.0f, Vector2(0.5f, 0.9f), c.previous, 0.0f);
        ASSERT_GE(index, 0);
        auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {kSquare});
        // Starts as true so that the check below proves that the call sets it to false.
        bool absorbed = true;
        object->particleHasCollided(&fluids, ParticleDescription(1, index), 0, absorbed);
        EXPECT_FALSE(absorbed);
        Quendal::FluidParticleSet* set = fluids.getParticlesForFluid(1);
        expectNear(Vector2(0.5f, 1.0f), set->mPos[index]);
        // For the particle moving in, the gap from (0.3, 0.99) to (0.5, 1) is (0.2, 0.01): the
        // slide is kept whole and 5 percent of the 0.2 approach is turned outward. The one moving
        // out keeps its previous position untouched.
        expectNear(c.expectedPrevious, set->mOldPos[index]);
    }
}

// The object has shapes but no sprites, so index 0 is already past the end of both lists, and -1
// lies before them.
TEST(InteractiveObjectShapesTest, SpriteWorldSizeOfAnIndexInNeitherListIsZero) {
    auto object = makeObject(Vector2(0, 0), 0.0f, Vector2(1, 1), {kSquare});
    EXPECT_EQ(Vector2(0, 0), object->getSpriteWorldSizeAt(0));
    EXPECT_EQ(Vector2(0, 0), object->getSpriteWorldSizeAt(-1));
}

}  // namespace
