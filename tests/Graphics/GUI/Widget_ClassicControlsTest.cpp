/*
 * Drives the classic controls with finger scripts and checks the one event they send every frame,
 * with or without a finger. f1 tells on which side of the centre the first finger lies, as seen in
 * the widget's orientation, and f2 how much the distance between two fingers changed since the
 * last frame. Slots are filled in order of touch, and the second finger moves up when the first
 * one lifts.
 */
#include "Graphics/GUI/Widget_ClassicControls.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// A square, so landscape orientations keep the same box; id 3, centre (160, 240).
Widget_ClassicControls* addControls(FingerScript& script, WidgetOrientation orientation) {
    auto* controls = script.add(new Widget_ClassicControls(3, Vector2(160, 240), Vector2(200, 200)));
    controls->mOrientation = orientation;
    return controls;
}

TEST(Widget_ClassicControlsTest, SideOfTheCentreByOrientation) {
    struct Case {
        const char* name;
        WidgetOrientation orientation;
        Vector2 at;
        float side;
    };
    // Portrait compares x with the centre and landscape compares y; the two down orientations flip
    // the sign. A finger exactly on the deciding axis counts as -1, which is why a touch straight
    // below the centre gives -1 in portrait.
    const Case cases[] = {
        {"portrait, on the centre", WO_PORTRAIT, {160, 240}, -1},
        {"portrait, right", WO_PORTRAIT, {170, 240}, 1},
        {"portrait, left", WO_PORTRAIT, {150, 240}, -1},
        {"portrait, below only", WO_PORTRAIT, {160, 250}, -1},
        {"portrait down, right", WO_PORTRAIT_DOWN, {170, 240}, -1},
        {"portrait down, left", WO_PORTRAIT_DOWN, {150, 240}, 1},
        {"landscape up, below", WO_LANDSCAPE_UP, {160, 250}, 1},
        {"landscape up, above", WO_LANDSCAPE_UP, {160, 230}, -1},
        {"landscape up, right only", WO_LANDSCAPE_UP, {170, 240}, -1},
        {"landscape down, below", WO_LANDSCAPE_DOWN, {160, 250}, -1},
        {"landscape down, above", WO_LANDSCAPE_DOWN, {160, 230}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FingerScript script;
        addControls(script, c.orientation);
        // The first frame runs without a finger to show that the side is then 0, a value no touch
        // in the table produces.
        expectLines(script.play({frame(), down(c.at.X, c.at.Y), frame()}),
                    {"frame 1", "event w3 b0 i1=0 i2=0 f1=0 f2=0", "frame 2", "focus w3 DOWN_ACCEPTED",
                     "event w3 b0 i1=0 i2=0 f1=" + num(c.side) + " f2=0"});
    }
}

TEST(Widget_ClassicControlsTest, TwoFingersReportTheChangeOfTheirDistance) {
    FingerScript script;
    addControls(script, WO_PORTRAIT);
    // Finger 2 moves from 100 to 80 while finger 1 stays at 200, so the distance grows from 100 to
    // 120 and f2 is 20. In the frame where a pair forms, f2 is 0 because there is no earlier
    // distance to compare with.
    const Log& log = script.play({down(200, 240, 1), down(100, 240, 2), frame(), move(80, 240, 2), frame(), up(1),
                                  frame(), down(150, 240, 3), down(155, 240, 4), frame()});
    expectLines(log, {"frame 1", "focus w3 DOWN_ACCEPTED", "focus w3 DOWN_ACCEPTED",
                      "event w3 b0 i1=0 i2=0 f1=1 f2=0", "frame 2", "event w3 b0 i1=0 i2=0 f1=1 f2=20",
                      "focus w3 UP", "frame 3",
                      // Finger 2 is first now: left of the centre.
                      "event w3 b0 i1=0 i2=0 f1=-1 f2=0", "frame 4",
                      // Finger 3 fills the second slot; finger 4 finds both taken.
                      "focus w3 DOWN_ACCEPTED", "event w3 b0 i1=0 i2=0 f1=-1 f2=0"});
}

TEST(Widget_ClassicControlsTest, KeepsItsFingersAndIsNotCustomizable) {
    FingerScript script;
    auto* controls = addControls(script, WO_PORTRAIT);
    EXPECT_FALSE(controls->mCustomizable);
    // The box spans x 60..260 and y 140..340, so (210, 250) is still inside and the finger is
    // held.
    script.play({down(200, 240), frame(), move(210, 250), frame(), frame()});
    EXPECT_NE(controls->mFinger, nullptr);
    // Leaving the box lets go.
    script.play({move(10, 10), frame()});
    EXPECT_EQ(controls->mFinger, nullptr);
    // With the finger gone the event is still sent, now with side 0.
    EXPECT_EQ(script.mEvents.back().valFloat1, 0.0f);
}

}  // namespace
