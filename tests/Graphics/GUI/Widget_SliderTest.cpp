/*
 * Checks a slider from touch to reported value, the limits that protect its arithmetic, and the
 * pixels it draws. mValue holds the handle's place as a fraction from 0 to 1, while getValue
 * scales it to the range and cuts it down to whole steps. The scripted cases log both next to the
 * events, so a difference between them is visible. The last test draws the slider and samples
 * pixels around the handle, the marks and the line.
 */
#include "Graphics/GUI/Widget_Slider.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;
using TestSupport::rgba;

namespace {

// 200 x 40 around (160, 100), handle 20 x 40: the track runs from x 70
// (value 0) to x 250 (value 1), 180 units; values 0..10 in steps of 0.5.
Widget_Slider* addSlider(FingerScript& script) {
    auto* slider = script.add(new Widget_Slider(9, Vector2(160, 100), Vector2(200, 40)));
    slider->setMaxValue(10.0f);
    slider->setStep(0.5f);
    // The handle's width shortens the track: 200 - 20 leaves 180 units for its centre to travel.
    slider->setHandleSize(Vector2(20, 40));
    return slider;
}

std::string sliderSample(Widget_Slider* slider) {
    // Both numbers are needed to see the rounding: a touch can store 0.43 while 4 is reported.
    return "v=" + num(slider->mValue) + " value=" + num(slider->getValue());
}

struct SliderCase {
    const char* name;
    // The most that the fraction may change in one finger event; 0.1 is 1 on the 0 to 10 range.
    float maxChange;
    std::vector<Touch> script;
    Log expected;
};

// A touch gives (x - 70) / 180: x 115 is 45 / 180 = 0.25, reported as 2.5. A grab at 73 is 3 off
// the handle's centre, and that offset is kept, so x 172 gives (172 - 3 - 70) / 180 = 0.55. A held
// finger sends an event in every frame, even at rest, which is how the limited slider keeps
// creeping.
const SliderCase kSliderCases[] = {
    {.name = "a touch at 43 % of the track reports 4 (whole steps)",
     .maxChange = 1.0f,
     .script = {down(70 + 0.43f * 180, 100), frame()},
     .expected = {"frame 1", "focus w9 DOWN_ACCEPTED", "event w9 b0 i1=0 i2=0 f1=4 f2=0", "v=0.43 value=4"}},
    {.name = "a touch on the handle keeps its 3-unit grab offset",
     .maxChange = 1.0f,
     .script = {down(73, 100), frame(), move(172, 100), frame()},
     .expected = {"frame 1", "focus w9 DOWN_ACCEPTED", "event w9 b0 i1=0 i2=0 f1=0 f2=0", "v=0 value=0",
                  "frame 2", "event w9 b0 i1=0 i2=0 f1=5.5 f2=0", "v=0.55 value=5.5"}},
    {.name = "a touch on the track away from the handle brings the handle under it",
     .maxChange = 1.0f,
     .script = {down(115, 100), frame()},
     .expected = {"frame 1", "focus w9 DOWN_ACCEPTED", "event w9 b0 i1=0 i2=0 f1=2.5 f2=0", "v=0.25 value=2.5"}},
    {.name = "with a largest change of 0.1 a jump to the far end creeps 0.1 per finger event",
     .maxChange = 0.1f,
     .script = {down(250, 100), frame(3)},
     .expected = {"frame 1", "focus w9 DOWN_ACCEPTED", "event w9 b0 i1=0 i2=0 f1=1 f2=0", "v=0.1 value=1",
                  "frame 2", "event w9 b0 i1=0 i2=0 f1=2 f2=0", "v=0.2 value=2", "frame 3",
                  "event w9 b0 i1=0 i2=0 f1=3 f2=0", "v=0.3 value=3"}},
    {.name = "a held slider follows its finger outside its box, up to the track's end",
     .maxChange = 1.0f,
     .script = {down(160, 100), frame(), move(205, 300), frame(), move(400, 300), frame(), up(), frame()},
     .expected = {"frame 1", "focus w9 DOWN_ACCEPTED", "event w9 b0 i1=0 i2=0 f1=5 f2=0", "v=0.5 value=5",
                  "frame 2", "event w9 b0 i1=0 i2=0 f1=7.5 f2=0", "v=0.75 value=7.5", "frame 3",
                  "event w9 b0 i1=0 i2=0 f1=10 f2=0", "v=1 value=10", "focus w9 UP", "frame 4",
                  "v=1 value=10"}},
    {.name = "a finger that goes down elsewhere and slides on is not taken",
     .maxChange = 1.0f,
     .script = {down(160, 300), frame(), move(160, 100), frame()},
     .expected = {"frame 1", "v=0 value=0", "frame 2", "v=0 value=0"}},
};

TEST(Widget_SliderTest, FingerScripts) {
    for (const SliderCase& row : kSliderCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        auto* slider = addSlider(script);
        slider->setMaxChange(row.maxChange);
        script.mSample = [slider] { return sliderSample(slider); };
        expectLines(script.play(row.script), row.expected);
    }
}

TEST(Widget_SliderTest, DisabledSliderIgnoresFingers) {
    FingerScript script;
    auto* slider = addSlider(script);
    slider->setEnabled(false);
    // The missing focus and event lines are the result; no sampler is set, so the frame line
    // stands alone.
    expectLines(script.play({down(200, 100), frame()}), {"frame 1"});
}

TEST(Widget_SliderTest, RefusesAStepOfZeroOrLess) {
    Widget_Slider slider(9, Vector2(160, 100), Vector2(200, 40));
    EXPECT_EQ(slider.mStepCount, 1000);
    // NaN is in the list because a plain test for step <= 0 is false for it and would let it
    // through.
    for (float step : {0.0f, -0.5f, NAN}) {
        EXPECT_FALSE(slider.setStep(step));
        // A refused step leaves the initial 0.001 in place.
        EXPECT_EQ(slider.mStep, 0.001f);
    }
    EXPECT_TRUE(slider.setStep(0.25f));
    EXPECT_EQ(slider.mStep, 0.25f);
}

TEST(Widget_SliderTest, SetValueTruncatesAndFiresNothing) {
    FingerScript script;
    auto* slider = addSlider(script);
    slider->setValue(7.3f);
    // Unlike a touch, setValue stores the rounded fraction: 7.3 is cut to 7.0 before it becomes
    // 0.7.
    EXPECT_FLOAT_EQ(slider->mValue, 0.7f);
    EXPECT_FLOAT_EQ(slider->getValue(), 7.0f);
    expectLines(script.play({frame()}), {"frame 1"});
}

TEST(Widget_SliderTest, NoRangeOrNoTrackLeavesTheValue) {
    {
        FingerScript script;
        auto* slider = addSlider(script);
        slider->setValue(5.0f);
        // The minimum now equals the maximum of 10, so the range is 0 and setValue has nothing to
        // divide by. The fraction stays at 0.5.
        slider->setMinValue(10.0f);
        slider->setValue(2.0f);
        EXPECT_FLOAT_EQ(slider->mValue, 0.5f);
    }
    {
        FingerScript script;
        auto* slider = addSlider(script);
        // A handle as wide as the box leaves a track of length 0. The touch must neither change
        // the value nor produce an infinite or NaN handle position.
        slider->setHandleSize(Vector2(200, 40));
        script.play({down(200, 100), frame()});
        EXPECT_EQ(slider->mValue, 0.0f);
        EXPECT_TRUE(std::isfinite(slider->_getHandleCentre().X));
    }
}

class Widget_SliderPixelTest : public LayoutTest::WidgetPixelFixture {};

TEST_F(Widget_SliderPixelTest, HandleSitsOnTheWholeStepAndMarksSpanTheTrack) {
    // 200 x 40 around (128, 128): the track runs from x 38 to x 218.
    Widget_Slider slider(9, Vector2(128, 128), Vector2(200, 40));
    slider.setMaxValue(10.0f);
    slider.setStep(0.5f);
    slider.setHandleSize(Vector2(20, 40));
    slider.setBGTexture(solid(Color(0, 0, 255, 255)));
    slider.setHandleTexture(solid(Color::White));
    slider.setStepTexture(solid(Color(255, 0, 0, 255)));
    slider.setLineTexture(solid(Color(0, 255, 0, 255)));
    slider.setStepSize(Vector2(4, 12));
    // Four intervals make five marks, 45 units apart. They do not affect the value step of 0.5, so
    // the handle may rest between two marks.
    slider.setStepCount(4);
    // Written directly, since setValue would already round it and the drawing would have nothing
    // left to round.
    slider.mValue = 0.43f;  // 4.3, drawn at 4.0: 40 % of the track, x 110
    draw([&](SpriteBatch& batch) { slider.draw(&batch); });
    const uint32_t white = rgba(255, 255, 255, 255);
    const uint32_t blue = rgba(0, 0, 255, 255);
    const uint32_t red = rgba(255, 0, 0, 255);
    const uint32_t green = rgba(0, 255, 0, 255);
    // The handle covers x 100 to 120. At y 140 it is clear of the marks, which end at y 134, and
    // of the line, so only handle or background can show.
    EXPECT_EQ(pixelAt({101, 140}), white);
    EXPECT_EQ(pixelAt({119, 140}), white);
    EXPECT_EQ(pixelAt({98, 140}), blue);
    EXPECT_EQ(pixelAt({122, 140}), blue);  // white if drawn at 43 %
    // Marks at 38, 83, 128, 173, 218; a line 4 high between the ends.
    EXPECT_EQ(pixelAt({83, 124}), red);
    EXPECT_EQ(pixelAt({173, 124}), red);
    EXPECT_EQ(pixelAt({60, 128}), green);
    // x 60 lies between two marks and y 132 is below the line, so the background shows.
    EXPECT_EQ(pixelAt({60, 132}), blue);
}

}  // namespace
