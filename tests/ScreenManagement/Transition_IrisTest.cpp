/*
 * Checks the iris transition first by its numbers, then by its pixels. Setup builds a ring of
 * blades around the screen's centre, and update turns the elapsed time into one angle and one
 * scale shared by the whole ring. The drawing test works out from those same fields which blade
 * should be on top at each sample point and compares that with the screen.
 */
#include "ScreenManagement/Transition_Iris.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quendal;
using TransitionTest::keys;

namespace {

class Transition_IrisTest : public TransitionTest::KindTest {};
class Transition_IrisGLTest : public TransitionTest::KindGLTest {};

TEST_F(Transition_IrisTest, ASlowFrameAdvancesTheClockByAThirtiethOnly) {
    Transition_Iris iris;
    iris.setup(0.5f);
    // Seven steps count as 7/30 = 0.233 s, just short of the 0.25 s covering half. Counted in
    // full, the third would already pass it.
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(1u, iris.update(0.1f));
        EXPECT_LT(iris.mCurrentAngle, 90.0f);
    }
    EXPECT_NEAR(7.0f / 30.0f, iris.mElapsed, 1e-5f);
    // The share covered is 0.2333 / 0.25 = 0.933, which gives an angle of 84 degrees and a scale
    // of 1.8 - 0.747 = 1.053.
    EXPECT_NEAR(90.0f * (7.0f / 30.0f) / 0.25f, iris.mCurrentAngle, 1e-3f);
    EXPECT_NEAR(1.8f - 0.8f * (7.0f / 30.0f) / 0.25f, iris.mCurrentScale, 1e-5f);
    // The eighth update completes the covering half: the covered frame, then the report.
    EXPECT_EQ(1u, iris.update(0.1f));
    EXPECT_EQ(90.0f, iris.mCurrentAngle);
    EXPECT_EQ(1.0f, iris.mCurrentScale);
    EXPECT_EQ(2u, iris.update(0.1f));
    // No time, or negative time, does not move the clock.
    const float elapsed = iris.mElapsed;
    iris.update(0.0f);
    iris.update(-1.0f);
    EXPECT_EQ(elapsed, iris.mElapsed);
}

TEST_F(Transition_IrisTest, FourBladesHangOnTheCircleOfHalfTheDiagonal) {
    Transition_Iris iris;
    iris.setup(0.5f, keys({{"irisBladeCount", Property(4)}}));
    ASSERT_EQ(4u, iris.mBlades.size());
    // The centre is (160, 240), so the radius is sqrt(83200), about 288.4, and the first anchor
    // lies at x = 448.4.
    const float r = std::sqrt(160.0f * 160.0f + 240.0f * 240.0f);
    const struct {
        Vector2 anchor;
        float angle;
    } expected[] = {
        {.anchor = Vector2(160 + r, 240), .angle = 0.0f},
        {.anchor = Vector2(160, 240 + r), .angle = float(M_PI) / 2},
        {.anchor = Vector2(160 - r, 240), .angle = float(M_PI)},
        {.anchor = Vector2(160, 240 - r), .angle = -float(M_PI) / 2},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(expected[i].anchor.X, iris.mBlades[i].anchor.X, 1e-3f);
        EXPECT_NEAR(expected[i].anchor.Y, iris.mBlades[i].anchor.Y, 1e-3f);
        // pi and -pi are the same blade.
        EXPECT_NEAR(std::cos(expected[i].angle), std::cos(iris.mBlades[i].angle), 1e-5f);
        // Cosine alone cannot tell pi / 2 from -pi / 2, so the sine is compared too.
        EXPECT_NEAR(std::sin(expected[i].angle), std::sin(iris.mBlades[i].angle), 1e-5f);
    }
}

// Blade counts outside 1 to 1,024 would make a ring as long as the number
// written: they are refused and the ring keeps its blades.
TEST_F(Transition_IrisTest, BladeCountsOutsideTheRangeKeepTheRing) {
    const struct {
        const char* name;
        Property count;
        size_t blades;
    } cases[] = {
        {.name = "two billion", .count = Property(2000000000), .blades = 8},
        {.name = "1,025", .count = Property(1025), .blades = 8},
        {.name = "negative", .count = Property(-3), .blades = 8},
        {.name = "zero", .count = Property(0), .blades = 8},
        {.name = "not a number", .count = Property(std::string("nan")), .blades = 8},
        {.name = "one", .count = Property(1), .blades = 1},
        {.name = "1,024", .count = Property(1024), .blades = 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transition_Iris iris;
        iris.setup(0.5f, keys({{"irisBladeCount", c.count}}));
        EXPECT_EQ(c.blades, iris.mBlades.size());
        EXPECT_EQ(int(c.blades), iris.mBladeCount);
        iris.update(0.1f);
    }
}

TEST_F(Transition_IrisTest, APauseKeepsTheBladesShutWhileReportingUncovering) {
    Transition_Iris iris;
    iris.setup(0.2f, keys({{"pauseLength", Property(0.5f)}, {"irisMaxAngle", Property(60.0f)}}));
    while (iris.update(1.0f / 30) != 2) ASSERT_LT(iris.mElapsed, 0.2f);
    // Reported at 4/30 s; the pause lasts until 0.6 s.
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        // Steps of 1/30 s count in full. Thirteen after the report reach 17/30 = 0.567 s, before
        // the pause ends, so the phase is already 3 while the angle and scale stay at their
        // covered values.
        EXPECT_EQ(3u, iris.update(1.0f / 30));
        EXPECT_EQ(60.0f, iris.mCurrentAngle);
        EXPECT_EQ(1.0f, iris.mCurrentScale);
    }
    while (iris.mElapsed < 0.65f) iris.update(1.0f / 30);
    EXPECT_LT(iris.mCurrentAngle, 60.0f);
    EXPECT_GT(iris.mCurrentScale, 1.0f);
}

// Every sample point away from a blade's edges shows the grey of the last
// blade drawn over it, or the background: the drawing is checked against a
// point-in-square search over the blades.
TEST_F(Transition_IrisGLTest, BladesAreGreySquaresHangingFromTheirAnchors) {
    Transition_Iris iris;
    iris.setup(0.4f, keys({{"irisBladeCount", Property(4)}}));
    // Each 0.1 s counts as 1/30, so three steps make 0.1 s, half of the 0.2 s covering half.
    for (int i = 0; i < 3; ++i) iris.update(0.1f);  // t = 0.5: 45 degrees, scale 1.4
    ASSERT_NEAR(45.0f, iris.mCurrentAngle, 1e-3f);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    iris.draw();

    // Half the diagonal of the 256 x 256 screen is 181.0; at scale 1.4 the side is 253.4 pixels.
    const float side = std::sqrt(2.0f * 128.0f * 128.0f) * iris.mCurrentScale;
    const float margin = 1.5f;
    const uint32_t background = TestSupport::rgba(0, 0, 255, 255);
    std::vector<int> seen(5, 0);
    for (int y = 2; y < 256; y += 6) {
        for (int x = 2; x < 256; x += 6) {
            const Vector2 point(float(x) + 0.5f, float(y) + 0.5f);
            int top = -1;
            bool nearEdge = false;
            for (size_t i = 0; i < iris.mBlades.size(); ++i) {
                const float r = iris.mBlades[i].angle + iris.mCurrentAngle * float(M_PI) / 180.0f;
                // Into the blade's own frame, its corner at the anchor.
                const Vector2 d = point - iris.mBlades[i].anchor;
                const float u = d.X * std::cos(r) + d.Y * std::sin(r);
                const float v = -d.X * std::sin(r) + d.Y * std::cos(r);
                // Later blades replace earlier ones in top, which mirrors the drawing order. A
                // point within 1.5 pixels of an edge of any blade is skipped, as rounding may put
                // it on either side.
                if (u > margin && u < side - margin && v > margin && v < side - margin) top = int(i);
                else if (u > -margin && u < side + margin && v > -margin && v < side + margin) nearEdge = true;
            }
            if (nearEdge) continue;
            // Blades 0 to 3 give 128, 144, 160 and 176. With top at -1 the grey is unused.
            const uint8_t grey = uint8_t(128 + 16 * top);
            const uint32_t expected = top < 0 ? background : TestSupport::rgba(grey, grey, grey, 255);
            ASSERT_EQ(expected, at(x, y)) << "at " << x << ", " << y << ", blade " << top;
            ++seen[size_t(top + 1)];
        }
    }
    // Slot 0 counts the background and slots 1 to 4 the blades; without this check the test could
    // pass with a blade hidden or most points skipped.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_GT(seen[i], 10) << "blade " << int(i) - 1;
}

}  // namespace
