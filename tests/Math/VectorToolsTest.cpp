/*
 * Checks the box and segment geometry on small coordinates whose answers can be worked out by
 * hand. The box tests build a state from corners or by expanding, then query it. The segment tests
 * call static VectorTools functions, some of which also write line parameters through reference
 * arguments, with 0 at a segment's start and 1 at its end.
 */
#include "Math/AABB.h"
#include "Math/VectorTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;

TEST(AABBTest, ExpandFromClearedAndUnsortedCorners) {
    AABB box;
    box.clear();
    box.expandToInclude(Vector2(3, 4));
    EXPECT_EQ(box.Valid, 1);
    EXPECT_EQ(box.Min, Vector2(3, 4));
    EXPECT_EQ(box.Max, Vector2(3, 4));
    box.expandToInclude(Vector2(-1, 6));
    EXPECT_EQ(box.Min, Vector2(-1, 4));
    EXPECT_EQ(box.Max, Vector2(3, 6));

    // Corners are stored as given, so Min is 5 and Max is 0 on both axes and no point can satisfy
    // both bounds, not even a corner.
    AABB unsorted(Vector2(5, 5), Vector2(0, 0));
    EXPECT_FALSE(unsorted.contains(Vector2(2, 2)));
    EXPECT_FALSE(unsorted.contains(Vector2(5, 5)));

    // A point with a NaN coordinate must not turn an empty box into a valid one.
    AABB nan;
    nan.expandToInclude(Vector2(NAN, 1));
    EXPECT_EQ(nan.Valid, 0);
}

TEST(AABBTest, EdgesTouchAndInvalidContainsNothing) {
    AABB a(Vector2(0, 0), Vector2(1, 1));
    // b shares just the edge x = 1 with a, so the overlap holds only while the bounds are
    // inclusive.
    AABB b(Vector2(1, 0), Vector2(2, 1));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_TRUE(a.contains(Vector2(1, 1)));
    a.Valid = 0;
    EXPECT_FALSE(a.contains(Vector2(0.5f, 0.5f)));
}

TEST(AABBTest, CenterIsHalfwayBetweenTheCornersAsStored) {
    EXPECT_EQ(AABB(Vector2(-2, 1), Vector2(4, 5)).getCenter(), Vector2(1, 3));
    EXPECT_EQ(AABB(Vector2(4, 5), Vector2(-2, 1)).getCenter(), Vector2(1, 3));  // unsorted corners
}

TEST(VectorToolsTest, LineIntersectReportsParametersEvenWhenOutside) {
    Vector2 p;
    float ta = -1, tb = -1;
    // These lines are parallel. The preset -1 shows that both parameters are written as 0 and not
    // left alone.
    EXPECT_FALSE(VectorTools::lineIntersect({0, 0}, {1, 0}, {0, 1}, {1, 1}, p, ta, tb));
    EXPECT_EQ(ta, 0.0f);
    EXPECT_EQ(tb, 0.0f);

    // Lines cross at x = 2, beyond the end of the first segment.
    EXPECT_FALSE(VectorTools::lineIntersect({0, 0}, {1, 0}, {2, -1}, {2, 1}, p, ta, tb));
    EXPECT_FLOAT_EQ(ta, 2.0f);
    EXPECT_FLOAT_EQ(tb, 0.5f);
    // On a miss p reads zero; the crossing at (2, 0) can be told only from ta.
    EXPECT_EQ(p, Vector2::Zero);

    EXPECT_TRUE(VectorTools::lineIntersect({0, 0}, {2, 0}, {1, -1}, {1, 1}, p, ta, tb));
    EXPECT_EQ(p, Vector2(1, 0));
}

TEST(VectorToolsTest, SegmentDistances) {
    float t;
    // Signed perpendicular distance inside; end distances outside.
    EXPECT_FLOAT_EQ(VectorTools::distToLineSegment({0, 0}, {4, 0}, {2, 3}, t), 3.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(VectorTools::distToLineSegment({0, 0}, {4, 0}, {2, -3}, t), -3.0f);
    // The foot of the perpendicular would lie at x = 7, so t is held at 1 and the distance runs
    // from (4, 0): offset (3, 4), length 5.
    EXPECT_FLOAT_EQ(VectorTools::distToLineSegment({0, 0}, {4, 0}, {7, 4}, t), 5.0f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(VectorTools::distToLineSegment({0, 0}, {4, 0}, {-3, 4}, t), 5.0f);
    EXPECT_EQ(t, 0.0f);

    Vector2 c = VectorTools::closestPointOnLineSegment({0, 0}, {4, 0}, {1, 5}, t);
    EXPECT_EQ(c, Vector2(1, 0));
    EXPECT_FLOAT_EQ(t, 0.25f);
}

TEST(VectorToolsTest, DistanceBetweenSegments) {
    // Crossing.
    EXPECT_EQ(VectorTools::distanceBetweenLineSegmentsSquared({0, 0}, {2, 2}, {0, 2}, {2, 0}), 0.0f);
    // Disjoint, no crossing: squared distance between the start points.
    EXPECT_FLOAT_EQ(VectorTools::distanceBetweenLineSegmentsSquared({0, 0}, {1, 0}, {3, 4}, {3, 5}), 25.0f);
    // Touching at an end point.
    EXPECT_FLOAT_EQ(VectorTools::distanceBetweenLineSegmentsSquared({0, 0}, {1, 0}, {1, 0}, {1, 1}), 0.0f);
}

TEST(VectorToolsTest, SpringAndBezier) {
    // Both points coincide, so the spring has no direction and the force is zero even though the
    // velocities differ.
    EXPECT_EQ(VectorTools::calculateSpringForce({1, 1}, {0, 0}, {1, 1}, {3, 3}, 1, 10, 1), Vector2::Zero);
    // Stretched along X: pulled back toward B.
    Vector2 f = VectorTools::calculateSpringForce({3, 0}, {0, 0}, {0, 0}, {0, 0}, 1, 2, 0);
    // The length 3 exceeds the rest length 1 by 2; times stiffness 2 that gives 4, negative
    // because it points from A to B.
    EXPECT_FLOAT_EQ(f.X, -4.0f);
    EXPECT_FLOAT_EQ(f.Y, 0.0f);

    Vector2 mid = VectorTools::bezierInterp({0, 0}, {0, 1}, {1, 1}, {1, 0}, 0.5f);
    EXPECT_FLOAT_EQ(mid.X, 0.5f);
    EXPECT_FLOAT_EQ(mid.Y, 0.5f);
}
