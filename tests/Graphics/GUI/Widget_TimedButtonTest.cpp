/*
 * Plays scripted touches and frames on a countdown button and compares the log of focus changes
 * and events, then draws the button and reads pixels back. The script test takes a new script and
 * button for a table row, so no countdown carries over from one row to the next. Two shorter tests
 * set the button up by hand to cover bad values and disabling in mid-run. The pixel test draws
 * single states of the button and checks one pixel on its face and one beside it.
 */
#include "Graphics/GUI/Widget_TimedButton.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;

namespace {

// One row: the button's setup, the touches and frames it gets, and the log they must give. In an
// event f1 is the time left after the frame and f2 that time over maxTime, so 3 s less one 0.5 s
// frame logs f1=2.5 and f2=2.5/3=0.833333. b1 marks the frame that accepts a press, and i1 drops
// to 0 in the event that ends the run.
struct TimedCase {
    const char* name;
    bool enabled;
    float timeLeft;
    float maxTime;
    std::vector<Touch> script;
    Log expected;
};

// 60 x 60 around (160, 100); id 2; half a second a frame.
const TimedCase kCases[] = {
    {.name = "given 3 s and pressed it fires every frame, pressed again once more with 0",
     .enabled = true,
     .timeLeft = 3.0f,
     .maxTime = 3.0f,
     .script = {down(160, 100), frame(), frame(), up(), frame(), down(160, 100), frame(), up(), frame()},
     .expected = {"frame 1", "focus w2 DOWN_ACCEPTED", "event w2 b1 i1=1 i2=0 f1=2.5 f2=0.833333", "frame 2",
                  "focus w2 RELEASED_ON_HOLD", "event w2 b0 i1=1 i2=0 f1=2 f2=0.666667", "frame 3",
                  "event w2 b0 i1=1 i2=0 f1=1.5 f2=0.5", "frame 4", "focus w2 DOWN_ACCEPTED",
                  "event w2 b1 i1=0 i2=0 f1=1 f2=0.333333", "focus w2 UP", "frame 5"}},
    {.name = "running out it reports 0 and disables itself; a later press is refused",
     .enabled = true,
     .timeLeft = 1.0f,
     .maxTime = 3.0f,
     .script = {down(160, 100), frame(3), up(), down(160, 100), frame()},
     .expected = {"frame 1", "focus w2 DOWN_ACCEPTED", "event w2 b1 i1=1 i2=0 f1=0.5 f2=0.166667", "frame 2",
                  "focus w2 RELEASED_ON_HOLD", "event w2 b0 i1=0 i2=0 f1=0 f2=0", "frame 3", "frame 4"}},
    {.name = "enabled with no time left it takes the finger and does nothing",
     .enabled = true,
     .timeLeft = 0.0f,
     .maxTime = 3.0f,
     .script = {down(160, 100), frame(2)},
     .expected = {"frame 1", "focus w2 DOWN_ACCEPTED", "frame 2", "focus w2 RELEASED_ON_HOLD"}},
    {.name = "disabled it refuses the finger",
     .enabled = false,
     .timeLeft = 3.0f,
     .maxTime = 3.0f,
     .script = {down(160, 100), frame()},
     .expected = {"frame 1"}},
    {.name = "a countdown length of 0 reports a fraction of 0, not NaN",
     .enabled = true,
     .timeLeft = 3.0f,
     .maxTime = 0.0f,
     .script = {down(160, 100), frame()},
     .expected = {"frame 1", "focus w2 DOWN_ACCEPTED", "event w2 b1 i1=1 i2=0 f1=2.5 f2=0"}},
};

TEST(Widget_TimedButtonTest, FingerScripts) {
    for (const TimedCase& row : kCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        // Halves are exact in binary floating point, so 3, 2.5, 2 and so on carry no rounding and
        // can be matched as text.
        script.mDt = 0.5f;
        auto* button = script.add(new Widget_TimedButton(2, Vector2(160, 100), Vector2(60, 60)));
        button->setEnabled(row.enabled);
        button->setMaxTime(row.maxTime);
        // The time left is not capped by the length: the last row gives 3 s against a length of 0
        // and still logs f1=2.5 after one frame.
        button->setTimeLeft(row.timeLeft);
        expectLines(script.play(row.script), row.expected);
    }
}

TEST(Widget_TimedButtonTest, StartsDisabledAndTakesTimeOnlyWhenGiven) {
    Widget_TimedButton button(2, Vector2(160, 100), Vector2(60, 60));
    EXPECT_FALSE(button.isButtonEnabled());
    // A negative time is stored as 0, so a countdown cannot start below its end.
    button.setTimeLeft(-4.0f);
    EXPECT_EQ(button.mTimeLeft, 0.0f);
    // A negative length has to count as no countdown: a plain division would give 2 / -1 = -2, but
    // the fraction must be 0.
    button.setMaxTime(-1.0f);
    button.setTimeLeft(2.0f);
    EXPECT_EQ(button._getFractionLeft(), 0.0f);
}

TEST(Widget_TimedButtonTest, DisablingStopsTheCountdown) {
    FingerScript script;
    auto* button = script.add(new Widget_TimedButton(2, Vector2(160, 100), Vector2(60, 60)));
    button->setEnabled(true);
    button->setMaxTime(3.0f);
    button->setTimeLeft(3.0f);
    // The call step runs at its place in the script, so the button is switched off after its first
    // event and before the last frame.
    script.play({down(160, 100), frame(), up(), call([button] { button->setEnabled(false); }), frame()});
    EXPECT_FALSE(button->isActive());
    // The one event comes from the first frame; a countdown still running would add another in the
    // last.
    EXPECT_EQ(script.mEvents.size(), 1u);
}

class Widget_TimedButtonPixelTest : public LayoutTest::WidgetPixelFixture {};

// Red, green and blue of a pixel within 3 of the expected.
void expectRgb(uint32_t pixel, int r, int g, int b) {
    // Red sits in the lowest byte, then green and blue; the top byte is left out of the
    // comparison.
    const int got[3] = {int(pixel & 0xff), int((pixel >> 8) & 0xff), int((pixel >> 16) & 0xff)};
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 3) << "channel " << i;
}

// The expected colours follow from the alphas. The ring at 127/255 = 0.498 over black leaves 127 x
// 0.498 = 63, 114 x 0.498 = 57 and 38 x 0.498 = 19. The spent part at 153/255 = 0.6 over white
// leaves 255 x 0.4 = 102.
TEST_F(Widget_TimedButtonPixelTest, RingAndDimShowTheTimeLeft) {
    struct Case {
        const char* name;
        bool enabled;
        float timeLeft;
        float maxTime;
        int centre[3];
        int ring[3];  // just outside the button, to its right
    };
    // The ring (127, 114, 38, 127) over black; the spent part (0, 0, 0, 153)
    // over the white button.
    const Case cases[] = {
        {"all the time left: a full ring, no dimming", true, 2.0f, 2.0f, {255, 255, 255}, {63, 57, 19}},
        {"no time left: no ring, all dimmed", true, 0.0f, 2.0f, {102, 102, 102}, {0, 0, 0}},
        {"no countdown length: drawn as no time left", true, 2.0f, 0.0f, {102, 102, 102}, {0, 0, 0}},
        {"disabled: the inactive face alone", false, 2.0f, 2.0f, {255, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget_TimedButton button(2, Vector2(128, 128), Vector2(40, 40));
        // White against red lets the centre pixel tell which face was drawn, as dimming turns
        // white to grey and not to red.
        button.setActiveTexture(solid(Color::White));
        button.setInactiveTexture(solid(Color(255, 0, 0, 255)));
        button.setEnabled(c.enabled);
        button.setMaxTime(c.maxTime);
        button.setTimeLeft(c.timeLeft);
        button.mBlinkCounter = 8;  // off the blink
        draw([&](SpriteBatch& batch) { button.draw(&batch); });
        expectRgb(pixelAt({128, 128}), c.centre[0], c.centre[1], c.centre[2]);
        // The button's right edge is at 128 + 20 = 148, so x 150 reads the ring and not the face.
        expectRgb(pixelAt({150, 128}), c.ring[0], c.ring[1], c.ring[2]);
    }
}

}  // namespace
