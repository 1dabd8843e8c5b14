/*
 * Plays finger scripts against a canvas widget and compares the resulting log of focus changes and
 * events line by line. A script mixes touches with frames, and the canvas turns what its two
 * finger slots hold into at most one event per frame in these scripts. One finger gives a down,
 * drags and then a tap or a release, while two fingers give pinches. The tests after the table
 * read the slots, ids and tap timer directly, for states that the log does not show.
 */
#include "Graphics/GUI/Widget_Canvas.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

struct CanvasCase {
    const char* name;
    // Touches without an id belong to finger 1. Two touch-downs before the same frame share one
    // down event, which carries the first finger's id but the second finger's position.
    std::vector<Touch> script;
    // In an event line i1 is the kind (1 down, 2 drag, 3 tap, 4 release, 5 pinch) and i2 the id of
    // the finger in the first slot. f1 and f2 hold a position for down, tap and release and a
    // movement for a drag. A pinch puts the change of distance in f1: fingers 100 apart that move
    // to 130 apart give 30. The focus line of a lift stands before the next frame line, that of a
    // touch-down after it.
    Log expected;
};

// The canvas covers the whole 320 x 480 screen; its id is 6.
const CanvasCase kCanvasCases[] = {
    {.name = "lifting 4 units from the touch-down is a tap at the release position",
     .script = {down(100, 100), frame(), move(104, 100), frame(), up(), frame()},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "event w6 b0 i1=1 i2=1 f1=100 f2=100", "frame 2",
                  "event w6 b0 i1=2 i2=1 f1=4 f2=0", "focus w6 UP", "frame 3",
                  "event w6 b0 i1=3 i2=1 f1=104 f2=100"}},
    {.name = "lifting 12 units away is a release",
     .script = {down(100, 100), frame(), move(112, 100), frame(), up(), frame(), frame()},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "event w6 b0 i1=1 i2=1 f1=100 f2=100", "frame 2",
                  "event w6 b0 i1=2 i2=1 f1=12 f2=0", "focus w6 UP", "frame 3",
                  "event w6 b0 i1=4 i2=1 f1=112 f2=100", "frame 4"}},
    {.name = "a finger at rest drags by (0, 0) every frame",
     .script = {down(50, 60), frame(3)},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "event w6 b0 i1=1 i2=1 f1=50 f2=60", "frame 2",
                  "event w6 b0 i1=2 i2=1 f1=0 f2=0", "frame 3", "event w6 b0 i1=2 i2=1 f1=0 f2=0"}},
    {.name = "two fingers pinch every frame by the change of their distance",
     .script = {down(100, 100, 1), down(200, 100, 2), frame(), frame(), move(230, 100, 2), frame(),
                move(90, 100, 1), frame()},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "focus w6 DOWN_ACCEPTED",
                  "event w6 b0 i1=1 i2=1 f1=200 f2=100", "frame 2", "event w6 b0 i1=5 i2=1 f1=0 f2=0",
                  "frame 3", "event w6 b0 i1=5 i2=1 f1=30 f2=0", "frame 4",
                  "event w6 b0 i1=5 i2=1 f1=10 f2=0"}},
    {.name = "the second finger becomes the first when the first lifts, silently",
     .script = {down(100, 100, 1), down(200, 100, 2), frame(), up(1), frame(), move(205, 100, 2), frame()},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "focus w6 DOWN_ACCEPTED",
                  "event w6 b0 i1=1 i2=1 f1=200 f2=100", "focus w6 UP", "frame 2",
                  "event w6 b0 i1=2 i2=2 f1=0 f2=0", "frame 3", "event w6 b0 i1=2 i2=2 f1=5 f2=0"}},
    {.name = "a third finger is refused",
     .script = {down(10, 10, 1), down(20, 10, 2), down(30, 10, 3), frame()},
     .expected = {"frame 1", "focus w6 DOWN_ACCEPTED", "focus w6 DOWN_ACCEPTED",
                  "event w6 b0 i1=1 i2=1 f1=20 f2=10"}},
};

TEST(Widget_CanvasTest, FingerScripts) {
    for (const CanvasCase& row : kCanvasCases) {
        SCOPED_TRACE(row.name);
        // A new script and canvas for each row, so no finger or frame count carries over.
        FingerScript script;
        script.add(new Widget_Canvas(6, Vector2(160, 240), Vector2(320, 480)));
        expectLines(script.play(row.script), row.expected);
    }
}

TEST(Widget_CanvasTest, ThirdFingerStaysFree) {
    FingerScript script;
    auto* canvas = script.add(new Widget_Canvas(6, Vector2(160, 240), Vector2(320, 480)));
    script.play({down(10, 10, 1), down(20, 10, 2), down(30, 10, 3), frame(), up(3), frame()});
    EXPECT_EQ(canvas->mFingerId, 1);
    EXPECT_EQ(canvas->mSecondFingerId, 2);
    // Lifting the refused finger reaches no slot of the canvas: it still pinches.
    EXPECT_EQ(script.mEvents.back().valInt1, Widget_Canvas::CE_PINCH);
}

TEST(Widget_CanvasTest, EnteringFingersFollowTheSwitch) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        FingerScript script;
        // The box spans x 210..310 and y 190..290, so the touch starts outside at x 100 and is
        // inside at x 250.
        auto* canvas = script.add(new Widget_Canvas(6, Vector2(260, 240), Vector2(100, 100)));
        canvas->setAcceptEntering(accept);
        // Goes down outside, then moves in.
        script.play({down(100, 240), frame(), move(250, 240), frame()});
        EXPECT_EQ(canvas->mFinger != nullptr, accept);
        if (accept) {
            // Taken over, not put down: no event, and the tap timer says so.
            EXPECT_EQ(canvas->mTapTimer, -1.0f);
            EXPECT_TRUE(script.mEvents.empty());
        }
    }
}

TEST(Widget_CanvasTest, ResetEmptiesTheSlotsButKeepsTheIds) {
    FingerScript script;
    auto* canvas = script.add(new Widget_Canvas(6, Vector2(160, 240), Vector2(320, 480)));
    script.play({down(10, 10, 4), down(20, 10, 5), frame()});
    canvas->reset();
    EXPECT_EQ(canvas->mFinger, nullptr);
    EXPECT_EQ(canvas->mSecondFinger, nullptr);
    // The id outlives the finger: whether a slot is taken must be read from the pointer, not from
    // the id.
    EXPECT_EQ(canvas->mFingerId, 4);
}

}  // namespace
