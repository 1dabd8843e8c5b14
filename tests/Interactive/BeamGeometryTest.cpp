#include "Interactive/BeamGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

bool finite(const Vector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// Twice the signed area; a polygon whose edges do not cross has the same
// sign over every fan triangle when it is convex, which beam pieces are.
float twiceArea(const std::vector<Vector2>& polygon) {
    float sum = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % polygon.size()];
        sum += a.X * b.Y - a.Y * b.X;
    }
    return sum;
}

bool segmentsCross(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d) {
    auto side = [](const Vector2& p, const Vector2& q, const Vector2& r) {
        return (q.X - p.X) * (r.Y - p.Y) - (q.Y - p.Y) * (r.X - p.X);
    };
    return side(a, b, c) * side(a, b, d) < 0.0f && side(c, d, a) * side(c, d, b) < 0.0f;
}

bool selfIntersecting(const std::vector<Vector2>& polygon) {
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            if (segmentsCross(polygon[i], polygon[(i + 1) % n], polygon[j], polygon[(j + 1) % n])) return true;
        }
    }
    return false;
}

}  // namespace

TEST(BeamGeometryTest, FadeSwellsToTwiceTheWidthAndVanishes) {
    struct Case {
        float timer, expected;
    };
    const Case cases[] = {
        {0.0f, 0.8f},    // not fading
        {0.5f, 0.8f},    // the fade just began
        {0.375f, 0.8f * (1.0f + std::sin(3.14159265f * 0.25f))},
        {0.25f, 1.6f},   // half way: twice as wide
        {0.125f, 1.6f * std::sin(3.14159265f * 0.75f)},
        {1e-6f, 0.0f},   // at the end nothing is left
    };
    for (const Case& c : cases) EXPECT_NEAR(BeamGeometry::fadeWidth(0.8f, c.timer, 0.5f), c.expected, 1e-4f) << c.timer;
}

TEST(BeamGeometryTest, StripFollowsTheProfileAndScrollsItsTexture) {
    BeamGeometry::StripInput in;
    in.from = Vector2(0.0f, 0.0f);
    in.to = Vector2(0.0f, 10.0f);  // vertical: along +y, the normal is -x
    in.width = 1.0f;
    in.widthFactor = 2.0f;
    in.offset = Vector2(0.25f, 0.5f);
    Vector2 p[12], uv[12];
    BeamGeometry::segmentStrip(in, p, uv);
    EXPECT_NEAR(p[0].Y, -1.0f, 1e-6f);  // the rounded start reaches one width back
    EXPECT_NEAR(p[0].X, -0.2f, 1e-6f);
    EXPECT_NEAR(p[4].X, -2.0f, 1e-6f);  // full width times the factor
    EXPECT_NEAR(p[5].X, 2.0f, 1e-6f);
    EXPECT_NEAR(p[11].Y, 11.0f, 1e-6f);
    EXPECT_NEAR(uv[0].X, 1.0f * (0.0f + (1.0f / 16.0f)) + 0.25f, 1e-6f);
    EXPECT_NEAR(uv[0].Y, 0.5f, 1e-6f);
    EXPECT_NEAR(uv[1].Y, 1.5f, 1e-6f);
    // Mirrored texture: u0 -1, u1 1.
    in.u0 = -1.0f;
    in.u1 = 1.0f;
    BeamGeometry::segmentStrip(in, p, uv);
    EXPECT_NEAR(uv[0].X, (1.0f - (1.0f / 16.0f)) - 0.25f, 1e-6f);
}

TEST(BeamGeometryTest, LinesMeetEvenWhenVerticalAndNeverWhenParallel) {
    Vector2 out(7.0f, 7.0f);
    ASSERT_TRUE(BeamGeometry::lineCrossing(Vector2(2.0f, -5.0f), Vector2(0.0f, 1.0f), Vector2(0.0f, 3.0f),
                                           Vector2(1.0f, 0.0f), out));
    EXPECT_NEAR(out.X, 2.0f, 1e-6f);
    EXPECT_NEAR(out.Y, 3.0f, 1e-6f);
    out = Vector2(7.0f, 7.0f);
    EXPECT_FALSE(BeamGeometry::lineCrossing(Vector2(0.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 0.0f),
                                            Vector2(0.0f, -2.0f), out));
    EXPECT_EQ(out, Vector2(7.0f, 7.0f));

    // Parallel neighbours: form 1 writes nothing, form 2 fails.
    Vector2 a(0, 1), b(0, -1), c(5, 1), d(5, -1);
    Vector2 plus(9, 9), minus(9, 9), four[4];
    EXPECT_FALSE(BeamGeometry::matterRayShapePt(a, b, c, d, Vector2(5, 0), Vector2(10, 0), 1.0f, plus, minus));
    EXPECT_EQ(plus, Vector2(9, 9));
    EXPECT_FALSE(BeamGeometry::matterRayShapePt(a, b, c, d, Vector2(5, 0), Vector2(10, 0), 1.0f, four));
}

// Beams reflected by mirrors, straight and vertical: every piece is a closed
// polygon of finite points whose edges do not cross, and neighbouring pieces
// meet at the joint.
TEST(BeamGeometryTest, MatterPiecesAreClosedFiniteAndMeetAtJoints) {
    struct Case {
        const char* what;
        std::vector<Vector2> path;
        bool reflected;
    };
    const Case cases[] = {
        {"straight", {Vector2(0, 0), Vector2(30, 0)}, false},
        {"vertical", {Vector2(0, 0), Vector2(0, -40)}, false},
        {"twice reflected", {Vector2(0, 0), Vector2(20, -20), Vector2(40, 0), Vector2(40, 30)}, true},
        {"reflected onto a vertical", {Vector2(0, 0), Vector2(20, 0), Vector2(20, 25)}, true},
    };
    const float h = 0.8f * 2.3f;
    for (const Case& c : cases) {
        for (size_t i = 0; i + 1 < c.path.size(); ++i) {
            const std::vector<Vector2> piece = BeamGeometry::matterSegmentShape(c.path, i, c.reflected, h);
            ASSERT_GE(piece.size(), 4u) << c.what << " piece " << i;
            for (const Vector2& v : piece) EXPECT_TRUE(finite(v)) << c.what << " piece " << i;
            EXPECT_GT(std::fabs(twiceArea(piece)), 1.0f) << c.what << " piece " << i;
            EXPECT_FALSE(selfIntersecting(piece)) << c.what << " piece " << i;
            if (i == 0) continue;
            // The start corners of this piece lie on the previous piece's
            // edge lines through the joint: the solid has no gap there.
            const Vector2 joint = c.path[i];
            EXPECT_LT((piece[0] - joint).length(), 3.0f * h) << c.what << " piece " << i;
            EXPECT_LT((piece[1] - joint).length(), 3.0f * h) << c.what << " piece " << i;
        }
    }
}
