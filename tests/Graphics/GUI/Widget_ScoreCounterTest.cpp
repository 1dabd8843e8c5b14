/*
 * Checks how a score counter rolls its digits to a new value, reacts to a finger and draws itself.
 * Setting a value fixes the number of digits and starts them at zero; repeated updates then step
 * one position after another until the value is shown. The finger cases run through a script and
 * its log. The drawing tests load a text table for the digits and inspect the quads waiting in the
 * sprite batch, so no pixels are read.
 */
#include "Graphics/GUI/Widget_ScoreCounter.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"
#include "QuadProbe.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// Expects single digits from 0 to 9, as other numbers would give characters that are not digits.
std::string digitsText(const std::vector<int>& digits) {
    std::string text;
    for (int digit : digits) text += char('0' + digit);
    return text;
}

// The digits roll one position at a time, from the last towards the first:
// the ones step up to 5, the tens stay at 0, the hundreds step up to 3.
TEST(Widget_ScoreCounterTest, ThreeHundredAndFiveRollsFromTheLastDigit) {
    Widget_ScoreCounter counter(18, Vector2(160, 240), Vector2(90, 30));
    counter.mSpeed = 200.0f;
    counter.mSettleTime = 0.1f;
    counter.setValue(305);
    EXPECT_EQ(digitsText(counter.mShownDigits), "000");
    // The index counts from the left, so 2 is the last of three digits, and rolling moves towards
    // index 0.
    EXPECT_EQ(counter.mCurrentDigit, 2);

    std::vector<std::string> shown{"000"};
    std::vector<int> statesOfTheFifthStep;
    Widget::WidgetActionRet ret;
    // Two thousand frames are about 33 seconds, ample time for the rolling to end. Every update
    // returns false, so the end of the rolling is not reported as an action.
    for (int frame = 0; frame < 2000; ++frame) {
        EXPECT_FALSE(counter.update(1.0f / 60.0f, ret));
        const std::string now = digitsText(counter.mShownDigits);
        // Only changes are recorded, so the list gives the order of the steps regardless of how
        // many frames each one takes.
        if (now != shown.back()) shown.push_back(now);
        // The text stays "005" while the tens are handled, so the position is checked as well.
        // What is collected are the states of the ones digit alone after it reaches 5: it slows
        // down first and then settles.
        const bool fifth = now == "005" && counter.mCurrentDigit == 2;
        if (fifth && (statesOfTheFifthStep.empty() || statesOfTheFifthStep.back() != counter.mState)) {
            statesOfTheFifthStep.push_back(counter.mState);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"000", "001", "002", "003", "004", "005", "105", "205", "305"}));
    EXPECT_EQ(statesOfTheFifthStep, (std::vector<int>{Widget_ScoreCounter::STATE_DECELERATING,
                                                      Widget_ScoreCounter::STATE_SETTLING}));
    EXPECT_EQ(counter.mCurrentDigit, -1);  // past the first digit: rolling is over
}

// A negative value must not leave a minus sign or an empty list: -42 becomes 0 and is shown as one
// digit.
TEST(Widget_ScoreCounterTest, NegativeValuesCountAsZero) {
    Widget_ScoreCounter counter(18, Vector2(160, 240), Vector2(90, 30));
    counter.setValue(-42);
    EXPECT_EQ(counter.mValue, 0);
    EXPECT_EQ(counter.mShownDigits, std::vector<int>{0});
}

struct CounterCase {
    const char* name;
    std::vector<Touch> script;
    Log expected;
};

// A lift is logged at once, but the event follows in the next frame. In the second row y 400 lies
// outside the counter (225..255), so the finger is released during that frame and the later lift
// adds nothing.
const CounterCase kCases[] = {
    {.name = "a tap fires once",
     .script = {down(160, 240), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w18 DOWN_ACCEPTED", "focus w18 UP", "frame 2",
                  "event w18 b1 i1=0 i2=0 f1=0 f2=0", "frame 3"}},
    {.name = "a finger that leaves before lifting does not fire",
     .script = {down(160, 240), frame(), move(160, 400), frame(), up(), frame()},
     .expected = {"frame 1", "focus w18 DOWN_ACCEPTED", "frame 2", "focus w18 RELEASED_ON_LEAVE", "frame 3"}},
};

TEST(Widget_ScoreCounterTest, FingerScripts) {
    for (const CounterCase& row : kCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        script.add(new Widget_ScoreCounter(18, Vector2(160, 240), Vector2(90, 30)));
        expectLines(script.play(row.script), row.expected);
    }
}

// The digit texts come from a text table: every digit reads "W", a 20 x 10
// block in the fixture font.
class Widget_ScoreCounterDrawTest : public LayoutTest::WidgetPixelFixture {
protected:
    // The tables are shared by the whole program, so they are emptied before loading and again in
    // TearDown, which keeps this table out of other tests.
    void SetUp() override {
        WidgetPixelFixture::SetUp();
        if (HasFatalFailure()) return;
        TextManager::clearTables();
        TextManager::loadScriptFromTSV(std::string(TOVIK_TEST_FIXTURES) + "/Text/digits.tsv", {});
    }
    void TearDown() override {
        TextManager::clearTables();
        WidgetPixelFixture::TearDown();
    }

    // The quads have to be copied between draw and flush, while the batch still holds them. The
    // flush then ends the batch so that the helper can be called again.
    std::vector<DrawnQuad> drawn(Widget_ScoreCounter& counter, int layer) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        counter.draw(&mBatch);
        std::vector<DrawnQuad> quads = quadsOnLayer(mBatch, layer);
        mBatch.flush();
        return quads;
    }
};

TEST_F(Widget_ScoreCounterDrawTest, DigitsAreDrawnInTheTextColourOrDimmedWhileDisabled) {
    Widget_ScoreCounter counter(18, Vector2(160, 240), Vector2(90, 30));
    counter.setFont("normal");
    counter.mTextColor = Color(10, 20, 30, 255);
    counter.setValue(42);
    EXPECT_EQ(counter.mDigitStrings[4].text, "W");
    EXPECT_EQ(counter.mDigitStrings[4].size, Vector2(20, 10));
    struct Case {
        const char* name;
        bool enabled;
        Color color;
    };
    const Case cases[] = {
        {.name = "enabled", .enabled = true, .color = Color(10, 20, 30, 255)},
        {.name = "disabled", .enabled = false, .color = Color(0, 0, 0, 96)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        counter.setEnabled(row.enabled);
        const std::vector<DrawnQuad> glyphs = drawn(counter, counter.getLayer());
        // The value 42 has two digits and each "W" is one quad. No background texture is set, so
        // nothing else is on the layer.
        ASSERT_EQ(glyphs.size(), 2u);
        for (const DrawnQuad& glyph : glyphs) EXPECT_EQ(glyph.color, row.color);
    }
}

// With no font the digit texts have no size and add no quads. The single quad is the background,
// and the layer above it, checked as well, stays empty.
TEST_F(Widget_ScoreCounterDrawTest, WithoutAFontOnlyTheBackgroundIsDrawn) {
    Widget_ScoreCounter counter(18, Vector2(160, 240), Vector2(90, 30));
    counter.setValue(42);
    EXPECT_EQ(counter.mDigitStrings[4].size, Vector2());
    counter.mBGTexture = solid(Color::White);
    EXPECT_EQ(drawn(counter, counter.getLayer()).size(), 1u);
    EXPECT_TRUE(drawn(counter, counter.getLayer() + 1).empty());
}

}  // namespace
