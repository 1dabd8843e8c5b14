/*
 * Checks a round knob that turns with the angle of a finger around its centre. The table cases
 * play touch scripts and compare the full log, covering the direction, the limit for one event and
 * which touches are accepted. The last test leaves fingers out and calls update directly to follow
 * the knob's slowing down.
 */
#include "Graphics/GUI/Widget_Spinner.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// The knob is 200 x 200 around (160, 240); its id is 3. A turn event reports
// the position in degrees and the speed of the last event per 1/60 s frame.
struct SpinnerCase {
    const char* name;
    std::vector<Touch> script;
    Log expected;
};

// From 50 right of the centre to 50 above it is a turn of -90 degrees, and in 1/60 s that is -5400
// per second. The half turn is cut to the same 90. The corner touch is 90 off in both directions,
// about 127 from the centre and so outside the radius of 100; x 259 is 99 away and inside.
const SpinnerCase kSpinnerCases[] = {
    {.name = "a quarter turn in one event turns 90 degrees",
     .script = {down(210, 240), frame(), move(160, 190), frame()},
     .expected = {"frame 1", "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w3 b0 i1=0 i2=0 f1=-90 f2=-5400"}},
    {.name = "a half turn in one event also turns only 90 degrees",
     .script = {down(210, 240), frame(), move(110, 240), frame()},
     .expected = {"frame 1", "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w3 b0 i1=0 i2=0 f1=-90 f2=-5400"}},
    {.name = "the other way round turns the other way",
     .script = {down(210, 240), frame(), move(160, 290), frame()},
     .expected = {"frame 1", "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w3 b0 i1=0 i2=0 f1=90 f2=5400"}},
    {.name = "a touch in the corner of the box, outside the circle, is not taken",
     .script = {down(250, 330), frame(2)},
     .expected = {"frame 1", "frame 2"}},
    {.name = "a touch just inside the circle is taken",
     .script = {down(259, 240), frame()},
     .expected = {"frame 1", "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=0 f2=0"}},
    {.name = "after the lift the knob coasts without reporting",
     .script = {down(210, 240), frame(), move(160, 190), frame(), up(), frame(3)},
     .expected = {"frame 1", "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w3 b0 i1=0 i2=0 f1=-90 f2=-5400", "focus w3 UP", "frame 3", "frame 4", "frame 5"}},
};

TEST(Widget_SpinnerTest, FingerScripts) {
    for (const SpinnerCase& row : kSpinnerCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        script.add(new Widget_Spinner(3, Vector2(160, 240), Vector2(200, 200)));
        expectLines(script.play(row.script), row.expected);
    }
}

// The expected values are built up in float in the same order as the knob's own, so rounding stays
// within the comparison's tolerance.
TEST(Widget_SpinnerTest, CoastingLosesFivePercentOfItsSpeedEachFrame) {
    Widget_Spinner spinner(3, Vector2(160, 240), Vector2(200, 200));
    spinner.mSpeed = 600.0f;
    Widget::WidgetActionRet ret;
    float speed = 600.0f;
    float position = 0.0f;
    for (int frame = 1; frame <= 4; ++frame) {
        // The false return means a coasting knob has no action to report.
        EXPECT_FALSE(spinner.update(0.1f, ret)) << frame;
        // The speed drops before the position moves: 600 becomes 570 and the first step is 57, not
        // 60. The second frame gives 541.5 and 111.15.
        speed *= 0.95f;
        position += speed * 0.1f;
        EXPECT_FLOAT_EQ(spinner.mSpeed, speed) << frame;
        EXPECT_FLOAT_EQ(spinner.mPosition, position) << frame;
    }
}

}  // namespace
