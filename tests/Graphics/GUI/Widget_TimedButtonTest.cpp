#include "Graphics/GUI/Widget_TimedButton.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;

namespace {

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
        script.mDt = 0.5f;
        auto* button = script.add(new Widget_TimedButton(2, Vector2(160, 100), Vector2(60, 60)));
        button->setEnabled(row.enabled);
        button->setMaxTime(row.maxTime);
        button->setTimeLeft(row.timeLeft);
        expectLines(script.play(row.script), row.expected);
    }
}

TEST(Widget_TimedButtonTest, StartsDisabledAndTakesTimeOnlyWhenGiven) {
    Widget_TimedButton button(2, Vector2(160, 100), Vector2(60, 60));
    EXPECT_FALSE(button.isButtonEnabled());
    button.setTimeLeft(-4.0f);
    EXPECT_EQ(button.mTimeLeft, 0.0f);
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
    script.play({down(160, 100), frame(), up(), call([button] { button->setEnabled(false); }), frame()});
    EXPECT_FALSE(button->isActive());
    EXPECT_EQ(script.mEvents.size(), 1u);
}

}  // namespace
