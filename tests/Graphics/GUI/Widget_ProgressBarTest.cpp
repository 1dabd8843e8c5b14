/*
 * Drives a progress bar by script and by pixel to pin down how a value becomes a clamped fill, an
 * event and a texture window. The first test goes through a finger script, whose log shows events
 * and focus changes frame by frame. The UV test calls the bar directly, and the pixel tests draw
 * it through the shared fixture and read single points back.
 */
#include "Graphics/GUI/Widget_ProgressBar.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;
using TestSupport::rgba;

namespace {

// NAN has to end at 0, which a plain min and max clamp does not guarantee because comparisons with
// NAN are false. The script runs two frames after the update and the event shows in the first
// alone. The touch logs no focus line, so the bar does not take the finger.
TEST(Widget_ProgressBarTest, ValuesAreLimitedAndReportedOnce) {
    struct Case {
        float given;
        float kept;
    };
    const Case cases[] = {{0.25f, 0.25f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        FingerScript script;
        auto* bar = script.add(new Widget_ProgressBar(11, Vector2(160, 100), Vector2(200, 40)));
        // Without paddings the full fill is the whole 200 width, which gives the factor 100 below.
        // At 0.25 the fill is 50 wide and its centre lies 75 left of the bar's.
        bar->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
        bar->updateValue(c.given);
        expectLines(script.play({frame(2), down(160, 100), frame()}),
                    {"frame 1", "event w11 b0 i1=0 i2=0 f1=" + num(c.kept) + " f2=0", "frame 2", "frame 3"});
        // Full width less the part not filled, halved: the left end stays put.
        EXPECT_FLOAT_EQ(bar->mFillOffset.X, -(1.0f - c.kept) * 100.0f);
    }
}

// With a value of 0.4, repeat gives 0.4 / 0.1 = 4 texture widths. A step of zero or less cannot be
// divided by sensibly, so those rows expect the crop width instead.
TEST(Widget_ProgressBarTest, FillUVFollowsTheMode) {
    struct Case {
        const char* name;
        Widget_ProgressBar::FillMode mode;
        float repeatStep;
        float width;
    };
    const Case cases[] = {
        {"stretch keeps the whole texture", Widget_ProgressBar::FM_STRETCH, 0.1f, 1.0f},
        {"crop cuts it at the value", Widget_ProgressBar::FM_CROP, 0.1f, 0.4f},
        {"repeat counts steps", Widget_ProgressBar::FM_REPEAT, 0.1f, 4.0f},
        {"repeat with no step crops", Widget_ProgressBar::FM_REPEAT, 0.0f, 0.4f},
        {"repeat with a negative step crops", Widget_ProgressBar::FM_REPEAT, -0.2f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_ProgressBar bar(11, Vector2(160, 100), Vector2(200, 40));
        bar.mFillUV = Rect(0, 0, 1, 1);
        bar.setFillMode(c.mode);
        bar.setRepeatStep(c.repeatStep);
        bar.updateValue(0.4f);
        EXPECT_FLOAT_EQ(bar._getFillUV().Size.X, c.width);
        EXPECT_EQ(bar._getFillUV().Size.Y, 1.0f);
    }
}

class Widget_ProgressBarPixelTest : public LayoutTest::WidgetPixelFixture {};

TEST_F(Widget_ProgressBarPixelTest, PaddedFillAtHalfGrowsFromTheLeft) {
    // 200 x 40 around (128, 128), paddings 0.1: the fill is 0.4 x 200 = 80
    // wide, centred 40 left of the bar's centre (x 48..128), 32 high.
    Widget_ProgressBar bar(11, Vector2(128, 128), Vector2(200, 40));
    bar.setBGTexture(solid(Color(0, 0, 255, 255)));
    bar.setFillTexture(solid(Color::White));
    bar.setPadding(0.1f, 0.1f, 0.1f, 0.1f);
    bar.updateValue(0.5f);
    draw([&](SpriteBatch& batch) { bar.draw(&batch); });
    const uint32_t white = rgba(255, 255, 255, 255);
    const uint32_t blue = rgba(0, 0, 255, 255);
    // The points lie 2 pixels either side of the fill's edges, x 48 and 128. The last two do the
    // same for the top edge at y 112, where 128 - 16 begins the 32 high fill.
    EXPECT_EQ(pixelAt({50, 128}), white);
    EXPECT_EQ(pixelAt({126, 128}), white);
    EXPECT_EQ(pixelAt({46, 128}), blue);
    EXPECT_EQ(pixelAt({130, 128}), blue);
    EXPECT_EQ(pixelAt({88, 114}), white);
    EXPECT_EQ(pixelAt({88, 110}), blue);
}

TEST_F(Widget_ProgressBarPixelTest, MissingTexturesAreSkipped) {
    Widget_ProgressBar bar(11, Vector2(128, 128), Vector2(200, 40), SharedPtr<Texture>(), solid(Color::White), 0.2f,
                           Widget_ProgressBar::FM_STRETCH);
    // The constructor's single padding is the total for both sides: 0.2 leaves 0.8, the same scale
    // that four paddings of 0.1 give.
    EXPECT_EQ(bar.mFillScale, Vector2(0.8f, 0.8f));
    bar.updateValue(1.0f);
    draw([&](SpriteBatch& batch) { bar.draw(&batch); });
    EXPECT_EQ(pixelAt({128, 128}), rgba(255, 255, 255, 255));
    // x 36 is inside the bar (28..228) but left of the full fill (48..208), so it stays black when
    // there is no background to draw.
    EXPECT_EQ(pixelAt({36, 128}), rgba(0, 0, 0, 255));
}

}  // namespace
