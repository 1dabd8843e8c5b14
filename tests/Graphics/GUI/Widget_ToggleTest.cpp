/*
 * Drives an on/off switch with scripted touches and checks its log, then draws it and checks the
 * switch and its two captions pixel by pixel. The script test takes a new toggle for a table row,
 * so a row starts from the off state. The pixel tests set the state directly with setOn and need
 * no touches.
 */
#include "Graphics/GUI/Widget_Toggle.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;
using TestSupport::rgba;

namespace {

// One row: whether the toggle takes touches, the script, and the log it must give. The b value of
// an event is the state after the flip, so the first press logs b1 and the next b0.
struct ToggleCase {
    const char* name;
    bool enabled;
    std::vector<Touch> script;
    Log expected;
};

// 80 x 40 around (160, 100); id 8.
const ToggleCase kToggleCases[] = {
    {.name = "flips on touch-down and reports once, however long the finger stays",
     .enabled = true,
     .script = {down(160, 100), frame(3), up(), frame(), down(150, 100), frame()},
     .expected = {"frame 1", "focus w8 DOWN_ACCEPTED", "event w8 b1 i1=0 i2=0 f1=0 f2=0", "frame 2", "frame 3",
                  "focus w8 UP", "frame 4", "frame 5", "focus w8 DOWN_ACCEPTED",
                  "event w8 b0 i1=0 i2=0 f1=0 f2=0"}},
    {.name = "a finger that slides off is let go without flipping back",
     .enabled = true,
     .script = {down(160, 100), frame(), move(160, 300), frame(), move(160, 100), frame()},
     .expected = {"frame 1", "focus w8 DOWN_ACCEPTED", "event w8 b1 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "focus w8 RELEASED_ON_LEAVE", "frame 3"}},
    {.name = "a disabled toggle ignores the finger",
     .enabled = false,
     .script = {down(160, 100), frame(2)},
     .expected = {"frame 1", "frame 2"}},
};

// The toggle is not switched on or off here, so the first flip reporting b1 also shows that it
// starts off. In the second row the finger comes back after RELEASED_ON_LEAVE and is not taken
// again: that needs a new touch-down.
TEST(Widget_ToggleTest, FingerScripts) {
    for (const ToggleCase& row : kToggleCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        auto* toggle = script.add(new Widget_Toggle(8, Vector2(160, 100), Vector2(80, 40)));
        toggle->setEnabled(row.enabled);
        expectLines(script.play(row.script), row.expected);
    }
}

class Widget_TogglePixelTest : public LayoutTest::WidgetPixelFixture {};

TEST_F(Widget_TogglePixelTest, SwitchByStateAndCaptionsBesideIt) {
    // 40 x 20 around (128, 128); "W" is a 20 x 10 block in the fixture font.
    const uint32_t green = rgba(0, 255, 0, 255);
    const uint32_t red = rgba(255, 0, 0, 255);
    const uint32_t black = rgba(0, 0, 0, 255);
    const uint32_t blue = rgba(0, 0, 255, 255);
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        Widget_Toggle toggle(8, Vector2(128, 128), Vector2(40, 20));
        toggle.setTextureOn(solid(Color(0, 255, 0, 255)));
        toggle.setTextureOff(solid(Color(255, 0, 0, 255)));
        toggle.setFont("normal");
        toggle.setTextOn("W");
        toggle.setTextOff("W");
        toggle.setTextColor(Color(0, 0, 255, 255));
        // With this alignment the "on" caption stands right of the switch and the "off" caption
        // left of it.
        toggle.setAlign(Widget_Toggle::TA_LEFT_RIGHT);
        toggle.setOn(on);
        draw([&](SpriteBatch& batch) { toggle.draw(&batch); });
        EXPECT_EQ(pixelAt({128, 128}), on ? green : red);
        // "on" from x 128 + 20 + 16, "off" ending 16 left of the switch; both
        // whatever the state, from y 128 + 5 down.
        EXPECT_EQ(pixelAt({170, 137}), blue);
        // The left caption is 20 wide and ends at 128 - 20 - 16 = 92, so it covers x 72 to 92 and
        // 86 falls inside.
        EXPECT_EQ(pixelAt({86, 137}), blue);
        // Both 16-pixel gaps must stay empty: x 148 to 164 on the right, read at 160, and x 92 to
        // 108 on the left, read at 96.
        EXPECT_EQ(pixelAt({160, 137}), black);
        EXPECT_EQ(pixelAt({96, 137}), black);
    }
}

TEST_F(Widget_TogglePixelTest, OneTextureAloneDrawsNoSwitch) {
    Widget_Toggle toggle(8, Vector2(128, 128), Vector2(40, 20));
    toggle.setTextureOn(solid(Color::White));
    // The texture rectangle is taken over when the texture is set, before any drawing.
    EXPECT_EQ(toggle.mUVOn, toggle.mTextureOn->getUVRect());
    // A null texture is accepted and puts the stored rectangle back to an empty one.
    toggle.setTextureOff(SharedPtr<Texture>());
    EXPECT_EQ(toggle.mUVOff, Rect());
    // The state is on and the "on" texture is there, yet the centre must stay black: the switch
    // needs both textures before it draws either.
    toggle.setOn(true);
    draw([&](SpriteBatch& batch) { toggle.draw(&batch); });
    EXPECT_EQ(pixelAt({128, 128}), rgba(0, 0, 0, 255));
}

}  // namespace
