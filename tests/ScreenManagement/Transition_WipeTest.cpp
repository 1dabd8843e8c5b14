/*
 * Checks the path of the wipe's panel by stepping a transition by hand and reading its centre
 * after each step. A table pairs direction keys with three expected centres, and one loop drives
 * every row through the same five updates. The return values are checked along the way, so a row
 * also fails if the wipe changes phase too early or too late.
 */
#include "ScreenManagement/Transition_Wipe.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

using namespace Quendal;
using TransitionTest::keys;

namespace {

class Transition_WipeTest : public TransitionTest::KindTest {};

// The panel's centre on a 320 x 480 screen halfway through each half of a
// 1 s wipe (the ease is 0.5 there), and where it ends.
TEST_F(Transition_WipeTest, ThePanelCrossesInItsDirection) {
    struct Case {
        const char* name;
        PropertyList properties;
        // Midway between the start and the screen's centre: in the first row x = 320 lies between
        // 480, just off the right edge, and 160.
        Vector2 covering;
        Vector2 uncovering;
        // As far past the centre again as the uncovering point: in the first row x goes 160, 0,
        // -160.
        Vector2 end;
    };
    const Case cases[] = {
        {.name = "0: right to left",
         .properties = keys({{"wipeDirection", Property(0)}}),
         .covering = Vector2(320, 240),
         .uncovering = Vector2(0, 240),
         .end = Vector2(-160, 240)},
        {.name = "1: left to right",
         .properties = keys({{"wipeDirection", Property(1)}}),
         .covering = Vector2(0, 240),
         .uncovering = Vector2(320, 240),
         .end = Vector2(480, 240)},
        {.name = "2: bottom to top",
         .properties = keys({{"wipeDirection", Property(2)}}),
         .covering = Vector2(160, 480),
         .uncovering = Vector2(160, 0),
         .end = Vector2(160, -240)},
        {.name = "3: top to bottom",
         .properties = keys({{"wipeDirection", Property(3)}}),
         .covering = Vector2(160, 0),
         .uncovering = Vector2(160, 480),
         .end = Vector2(160, 720)},
        {.name = "rises from below, leaves to the left",
         .properties = keys({{"wipeDirection", Property(2)}, {"wipeDirectionOut", Property(0)}}),
         .covering = Vector2(160, 480),
         .uncovering = Vector2(0, 240),
         .end = Vector2(-160, 240)},
        {.name = "enters from the left, leaves upward",
         .properties = keys({{"wipeDirectionIn", Property(1)}, {"wipeDirectionOut", Property(2)}}),
         .covering = Vector2(0, 240),
         .uncovering = Vector2(160, 0),
         .end = Vector2(160, -240)},
        // By default the panel's lower edge reaches the top of the screen
        // halfway through the uncovering half.
        {.name = "no keys",
         .properties = PropertyList(),
         .covering = Vector2(160, 480),
         .uncovering = Vector2(160, -240),
         .end = Vector2(160, -720)},
        {.name = "unknown codes change nothing",
         .properties = keys({{"wipeDirection", Property(4)}, {"wipeDirectionOut", Property(-1)}}),
         .covering = Vector2(160, 480),
         .uncovering = Vector2(160, -240),
         .end = Vector2(160, -720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wipe for each row, so no direction or phase carries over from the row before.
        Transition_Wipe wipe;
        wipe.setup(1.0f, c.properties);
        EXPECT_EQ(1u, wipe.update(0.25f));
        EXPECT_NEAR(c.covering.X, wipe.mCurrent.X, 0.01f);
        EXPECT_NEAR(c.covering.Y, wipe.mCurrent.Y, 0.01f);
        // Half the duration has now passed and the panel covers the screen, yet this call still
        // returns 1.
        EXPECT_EQ(1u, wipe.update(0.25f));
        EXPECT_EQ(Vector2(160, 240), wipe.mCurrent);
        // The covered phase is reported by a call of its own, here with no time passing, so the
        // uncovering half still has its full 0.5 s.
        EXPECT_EQ(2u, wipe.update(0.0f));
        EXPECT_EQ(3u, wipe.update(0.25f));
        EXPECT_NEAR(c.uncovering.X, wipe.mCurrent.X, 0.01f);
        EXPECT_NEAR(c.uncovering.Y, wipe.mCurrent.Y, 0.01f);
        EXPECT_EQ(4u, wipe.update(0.25f));
        EXPECT_EQ(c.end, wipe.mCurrent);
    }
}

}  // namespace
