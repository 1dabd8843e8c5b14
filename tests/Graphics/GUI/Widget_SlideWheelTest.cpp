/*
 * Checks a wheel that turns with a finger's motion along its own axis, first through its events
 * and then through the quads it draws. The table cases rotate the wheel, play a touch script and
 * compare the whole log, where f1 is the position and f2 the speed. The drawing tests set the
 * members directly and read the quads back from the sprite batch, either one flat quad or 16
 * strips that imitate a cylinder.
 */
#include "Graphics/GUI/Widget_SlideWheel.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;

namespace {

// The wheel is 100 x 200 around (160, 240); its id is 13.
struct WheelCase {
    const char* name;
    // Set before the script runs. At 0 only vertical motion counts; at 90 a move of +30 in x turns
    // the wheel by -30.
    float degrees;
    std::vector<Touch> script;
    Log expected;
};

// The speed mixes 0.2 of the old value with 0.8 of the newest motion: 30 units in 1/60 s are 1800,
// of which 1440 is reported. A finger at rest adds nothing, so 288, 57.6 and 11.52 follow. After
// the lift only frame lines appear.
const WheelCase kSlideWheelCases[] = {
    {.name = "a resting finger's speed falls to a fifth each frame, reported every frame",
     .degrees = 0,
     .script = {down(160, 240), frame(), move(160, 270), frame(), frame(3)},
     .expected = {"frame 1", "focus w13 DOWN_ACCEPTED", "event w13 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w13 b0 i1=0 i2=0 f1=30 f2=1440", "frame 3", "event w13 b0 i1=0 i2=0 f1=30 f2=288",
                  "frame 4", "event w13 b0 i1=0 i2=0 f1=30 f2=57.6", "frame 5",
                  "event w13 b0 i1=0 i2=0 f1=30 f2=11.52"}},
    {.name = "upright, sideways motion does not turn it",
     .degrees = 0,
     .script = {down(160, 240), frame(), move(190, 240), frame()},
     .expected = {"frame 1", "focus w13 DOWN_ACCEPTED", "event w13 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w13 b0 i1=0 i2=0 f1=0 f2=0"}},
    {.name = "turned 90 degrees it follows horizontal motion",
     .degrees = 90,
     .script = {down(160, 240), frame(), move(190, 240), frame()},
     .expected = {"frame 1", "focus w13 DOWN_ACCEPTED", "event w13 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w13 b0 i1=0 i2=0 f1=-30 f2=-1440"}},
    {.name = "let go, it coasts silently",
     .degrees = 0,
     .script = {down(160, 240), frame(), move(160, 270), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w13 DOWN_ACCEPTED", "event w13 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w13 b0 i1=0 i2=0 f1=30 f2=1440", "focus w13 UP", "frame 3", "frame 4"}},
};

TEST(Widget_SlideWheelTest, FingerScripts) {
    for (const WheelCase& row : kSlideWheelCases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own script and wheel, so frames count from 1 and no speed is carried
        // over.
        FingerScript script;
        auto* wheel = script.add(new Widget_SlideWheel(13, Vector2(160, 240), Vector2(100, 200)));
        wheel->setRotation(row.degrees);
        expectLines(script.play(row.script), row.expected);
    }
}

class Widget_SlideWheelDrawTest : public LayoutTest::WidgetPixelFixture {
protected:
    std::vector<DrawnQuad> drawn(Widget_SlideWheel& wheel) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        wheel.draw(&mBatch);
        // The quads are read after draw and before flush, while the batch still holds them.
        std::vector<DrawnQuad> quads = quadsOnLayer(mBatch, wheel.getLayer());
        mBatch.flush();
        return quads;
    }
};

TEST_F(Widget_SlideWheelDrawTest, FlatQuadSlidesItsWindowTowardsLargerV) {
    Widget_SlideWheel wheel(13, Vector2(100, 100), Vector2(80, 160));
    wheel.mTexture = solid(Color::White);
    wheel.mWarpUV = false;
    wheel.mUVScale = Vector2(1.0f, 2.0f);
    wheel.mUVPerUnit = 0.01f;
    wheel.mPosition = 30.0f;
    // The first value takes 10 off the width and moves the centre by half of it, to 105. The third
    // takes 20 off the height and moves the centre down by 10.
    wheel.setPadding(10, 0, 20, 0);
    const std::vector<DrawnQuad> quads = drawn(wheel);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].centre.X, 105.0f);  // the padding offset moves it
    EXPECT_FLOAT_EQ(quads[0].centre.Y, 110.0f);
    EXPECT_FLOAT_EQ(quads[0].size.X, 70.0f);
    EXPECT_FLOAT_EQ(quads[0].size.Y, 140.0f);
    // The window starts at mPosition x mUVPerUnit = 30 x 0.01.
    EXPECT_FLOAT_EQ(quads[0].uv.UpperLeft.Y, 0.3f);
    EXPECT_FLOAT_EQ(quads[0].uv.Size.X, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].uv.Size.Y, 2.0f);
}

// The strips divide half a turn, -90 to 90 degrees, into 16 equal angles of 11.25, and the sine of
// each boundary gives its height on the wheel. The bottom strip is about 1.5 units high and those
// next to the middle about 15.6.
TEST_F(Widget_SlideWheelDrawTest, StripsAreThinAtTheEdgesAndScrollTowardsSmallerV) {
    Widget_SlideWheel wheel(13, Vector2(100, 100), Vector2(80, 160));
    wheel.mTexture = solid(Color::White);
    wheel.mUVScale = Vector2(1.0f, 1.6f);
    wheel.mPosition = 0.5f;
    const std::vector<DrawnQuad> quads = drawn(wheel);
    // The loop indexes 16 quads, so a wrong count has to end the test here.
    ASSERT_EQ(quads.size(), 16u);
    float total = 0.0f;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i + 1);
        const float below = 160.0f * (std::sin(float(i) * 3.14159265f / 16 - 3.14159265f / 2) + 1) / 2;
        const float above = 160.0f * (std::sin(float(i + 1) * 3.14159265f / 16 - 3.14159265f / 2) + 1) / 2;
        EXPECT_NEAR(quads[size_t(i)].size.Y, above - below, 1e-3);
        // Strip 0 lies at the bottom, y 180, and the following ones stack upwards, towards smaller
        // y.
        EXPECT_NEAR(quads[size_t(i)].centre.Y, 100.0f + 80.0f - below - (above - below) / 2, 1e-3);
        // Equal angles show equal shares of the texture, 1.6 / 16 = 0.1 each. The position shifts
        // all of them by -0.5, so strip 15 starts at -2.0.
        EXPECT_NEAR(quads[size_t(i)].uv.UpperLeft.Y, -float(i) / 16 * 1.6f - 0.5f, 1e-5);
        EXPECT_NEAR(quads[size_t(i)].uv.Size.Y, 0.1f, 1e-6);
        total += quads[size_t(i)].size.Y;
    }
    // Neighbouring strips share a boundary, so the heights must add up to the full 160 without
    // gaps or overlaps.
    EXPECT_NEAR(total, 160.0f, 1e-3);
    EXPECT_LT(quads[0].size.Y, quads[7].size.Y);  // the bottom strip is thin, the middle tall
    EXPECT_NEAR(quads[0].size.Y, quads[15].size.Y, 1e-3);
}

TEST_F(Widget_SlideWheelDrawTest, WithoutATextureNothingIsDrawn) {
    Widget_SlideWheel wheel(13, Vector2(100, 100), Vector2(80, 160));
    EXPECT_TRUE(drawn(wheel).empty());
}

}  // namespace
