/*
 * Checks a box whose strings travel across it, as a touch target and as something drawn. Finger
 * scripts play touches frame by frame and compare the log of focus changes and events. The drawing
 * tests set direction and speed directly, step `update` by fixed times and read the text offset
 * and current string. The last one reads the background colour from the quads queued in the batch.
 */
#include "Graphics/GUI/Widget_MovingTextBox.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// The box is 200 x 40 around (160, 240); its id is 12.
struct TickerCase {
    const char* name;
    std::vector<Touch> script;
    Log expected;
};

// A down or a move is logged after the line of the frame that handles it, a lift before the next
// frame's line. The event waits for the update after the lift. In the second row y 300 is 60 below
// the centre, outside the half height of 20.
const TickerCase kMovingTextBoxCases[] = {
    {.name = "down and up inside fires once, on the next update",
     .script = {down(160, 240), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w12 DOWN_ACCEPTED", "focus w12 UP", "frame 2",
                  "event w12 b1 i1=0 i2=0 f1=0 f2=0", "frame 3"}},
    {.name = "a finger that slides off fires nothing",
     .script = {down(160, 240), frame(), move(160, 300), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w12 DOWN_ACCEPTED", "frame 2", "focus w12 RELEASED_ON_LEAVE", "frame 3",
                  "frame 4"}},
    {.name = "a second finger is refused while one holds the box",
     .script = {down(160, 240, 1), frame(), down(170, 240, 2), frame(), up(1), frame()},
     .expected = {"frame 1", "focus w12 DOWN_ACCEPTED", "frame 2", "focus w12 UP", "frame 3",
                  "event w12 b1 i1=0 i2=0 f1=0 f2=0"}},
};

TEST(Widget_MovingTextBoxTest, FingerScripts) {
    for (const TickerCase& row : kMovingTextBoxCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        Widget_MovingTextBox* box = script.add(new Widget_MovingTextBox(12, Vector2(160, 240), Vector2(200, 40)));
        expectLines(script.play(row.script), row.expected);
        EXPECT_EQ(box->mFingerId, -1);  // released again whatever happened
    }
}

class Widget_MovingTextBoxDrawTest : public LayoutTest::WidgetPixelFixture {
protected:
    // "W" in the fixture font is 20 x 10.
    std::unique_ptr<Widget_MovingTextBox> makeBox(int direction, float speed) {
        auto box = std::make_unique<Widget_MovingTextBox>(12, Vector2(160, 240), Vector2(200, 40));
        box->setFont("normal");
        box->mDirection = direction;
        box->mSpeed = speed;
        box->setPadding(0, 0, 0, 0);
        return box;
    }
};

TEST_F(Widget_MovingTextBoxDrawTest, ALoneStringRestartsFromItsEntrySideOnceItHasLeft) {
    std::unique_ptr<Widget_MovingTextBox> box = makeBox(Widget_MovingTextBox::DIR_LEFT, 80.0f);
    box->addString("W");
    // (200 + 20) / 2 = 110 puts the text just outside the right edge, and -5 is half its height.
    EXPECT_EQ(box->mTextOffset, Vector2(110, -5));
    Widget::WidgetActionRet ret;
    int restartedAt = 0;
    // Each step moves 80 x 0.125 = 10 points, which floats hold exactly. The limit of 30 ends the
    // loop if no restart comes.
    for (int step = 1; step <= 30 && restartedAt == 0; ++step) {
        const float before = box->mTextOffset.X;
        EXPECT_FALSE(box->update(0.125f, ret));
        // Text moving left lowers X, so a rise can only be the restart.
        if (box->mTextOffset.X > before) restartedAt = step;
    }
    // The clip rectangle's left edge is 60: the text's right edge passes it
    // once its centre is past 50, after 23 steps of 10.
    EXPECT_EQ(restartedAt, 23);
    EXPECT_EQ(box->mTextOffset, Vector2(110, -5));
    EXPECT_EQ(box->mCurrentString, 0);
}

TEST_F(Widget_MovingTextBoxDrawTest, UpwardTextRisesAtItsSpeedAndTheNextStartsBelow) {
    std::unique_ptr<Widget_MovingTextBox> box = makeBox(Widget_MovingTextBox::DIR_UP, 30.0f);
    box->addString("W");
    box->addString("WW");
    EXPECT_EQ(box->mTextOffset, Vector2(-10, 25));
    Widget::WidgetActionRet ret;
    // Rising lowers Y: 25 - 30 x 0.5 = 10, then 10 - 30 = -20.
    box->update(0.5f, ret);
    EXPECT_FLOAT_EQ(box->mTextOffset.Y, 10.0f);
    box->update(1.0f, ret);
    EXPECT_FLOAT_EQ(box->mTextOffset.Y, -20.0f);
    // Advancing by hand places the next string afresh, with X at minus half of its 40 points.
    // After the last string the index wraps to 0.
    box->advanceToNextString();
    EXPECT_EQ(box->mCurrentString, 1);
    EXPECT_EQ(box->mTextOffset, Vector2(-20, 25));  // (h + th) / 2 below the centre
    box->advanceToNextString();
    EXPECT_EQ(box->mCurrentString, 0);
}

TEST_F(Widget_MovingTextBoxDrawTest, TheBackgroundIsTintedWhileHeld) {
    std::unique_ptr<Widget_MovingTextBox> box = makeBox(Widget_MovingTextBox::DIR_LEFT, 0.0f);
    box->setBGTexture(solid(Color::White));
    box->mBGBlendColor = Color(10, 20, 30, 255);
    // Without exactly one quad on the layer it returns a colour that no check expects, so the
    // comparison fails. No string is added, which leaves the background alone there.
    auto backgroundColor = [&]() {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        box->draw(&mBatch);
        const std::vector<DrawnQuad> quads = quadsOnLayer(mBatch, box->getLayer());
        mBatch.flush();
        return quads.size() == 1 ? quads[0].color : Color(1, 2, 3, 4);
    };
    EXPECT_EQ(backgroundColor(), Color(10, 20, 30, 255));
    ASSERT_TRUE(box->acceptNewFingerDown(4, nullptr));
    // The held colour replaces the blend colour instead of multiplying it, and `mBGBlendColor`
    // keeps its value for the release.
    EXPECT_EQ(backgroundColor(), Color(128, 128, 128, 255));
    box->releaseFingerUp(4, nullptr);
    EXPECT_EQ(backgroundColor(), Color(10, 20, 30, 255));
}

}  // namespace
