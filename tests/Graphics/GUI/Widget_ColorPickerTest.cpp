/*
 * Checks the colours a picker computes for its grid and the choices it reports for touches. The
 * swatch table is built once from the column, row and edge settings, and a touch is then mapped to
 * a cell of the area inside the padding. The chosen cell goes out as an index counted row by row,
 * with a flag that tells a final choice from a provisional one. A grid with fewer than two rows
 * has no swatches, yet the widget still takes the finger.
 */
#include "Graphics/GUI/Widget_ColorPicker.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quendal;
using namespace GuiTest;

namespace {

// Channels within 1 of each other: a value of one half lands on 127 or 128.
void expectNear(const Color& got, const Color& expected, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_LE(std::abs(int(got.r) - int(expected.r)), 1) << int(got.r);
    EXPECT_LE(std::abs(int(got.g) - int(expected.g)), 1) << int(got.g);
    EXPECT_LE(std::abs(int(got.b) - int(expected.b)), 1) << int(got.b);
    // Alpha has no tolerance and must be opaque whatever the expected colour holds.
    EXPECT_EQ(got.a, 255);
}

Widget_ColorPicker* makePicker(int columns, int rows, float edgeAmount, bool fireOnUp) {
    // 200 x 120 around (160, 240) with 10 of padding: swatches of 36 x 33.3.
    auto* picker = new Widget_ColorPicker(4, Vector2(160, 240), Vector2(200, 120));
    picker->mColumns = columns;
    picker->mRows = rows;
    picker->mEdgeAmount = edgeAmount;
    picker->mEdgePadding = 10;
    picker->mFireOnUp = fireOnUp;
    // Has to come after the fields above, because the swatch table and swatch size are worked out
    // from them: (200 - 20) / 5 = 36 wide and (120 - 20) / 3 = 33.3 high.
    picker->_setupColorSwatches();
    return picker;
}

TEST(Widget_ColorPickerTest, FiveByThreeSwatchesWithTheirGreyColumn) {
    std::unique_ptr<Widget_ColorPicker> picker(makePicker(5, 3, 0.5f, false));
    ASSERT_EQ(picker->mSwatchColors.size(), 15u);
    EXPECT_FLOAT_EQ(picker->mSwatchSize.X, 36.0f);
    struct Case {
        const char* name;
        int column;
        int row;
        Color color;
    };
    // The last column is grey, so the other four share the hue circle in steps of 360 / 4 = 90
    // degrees. The middle row holds the pure hue; the rows above and below are moved towards white
    // and black by the edge amount, so at 0.5 the red (255, 0, 0) becomes (255, 128, 128) at the
    // top.
    const Case cases[] = {
        {.name = "grey column top: white", .column = 4, .row = 0, .color = Color(255, 255, 255, 255)},
        {.name = "grey column middle: mid grey", .column = 4, .row = 1, .color = Color(128, 128, 128, 255)},
        {.name = "grey column bottom: black", .column = 4, .row = 2, .color = Color(0, 0, 0, 255)},
        {.name = "middle row, hue 0: full red", .column = 0, .row = 1, .color = Color(255, 0, 0, 255)},
        {.name = "middle row, hue 90", .column = 1, .row = 1, .color = Color(128, 255, 0, 255)},
        {.name = "middle row, hue 180: full cyan", .column = 2, .row = 1, .color = Color(0, 255, 255, 255)},
        {.name = "middle row, hue 270", .column = 3, .row = 1, .color = Color(128, 0, 255, 255)},
        {.name = "top row: lightened by half", .column = 0, .row = 0, .color = Color(255, 128, 128, 255)},
        {.name = "bottom row: darkened by half", .column = 2, .row = 2, .color = Color(0, 128, 128, 255)},
    };
    for (const Case& row : cases) expectNear(picker->getSwatchColor(row.column, row.row), row.color, row.name);
}

TEST(Widget_ColorPickerTest, FewerThanTwoRowsOrColumnsPicksNothing) {
    for (const int rows : {-1, 0, 1}) {
        SCOPED_TRACE(rows);
        std::unique_ptr<Widget_ColorPicker> picker(makePicker(5, rows, 0.5f, false));
        EXPECT_TRUE(picker->mSwatchColors.empty());
        FingerInfo finger;
        finger.position = Vector2(160, 240);
        // The finger is accepted even without swatches; what must not happen is an event from the
        // update that follows.
        EXPECT_TRUE(picker->acceptNewFingerDown(1, &finger));
        Widget::WidgetActionRet ret;
        EXPECT_FALSE(picker->update(1.0f / 60.0f, ret));
    }
}

struct PickerCase {
    const char* name;
    // When false, a touch is final at once (b1) and the lift stays silent. When true, choices are
    // sent with b0 while the finger is down, and the lift repeats the last one with b1.
    bool fireOnUp;
    std::vector<Touch> script;
    // i1 is row * columns + column: the touch at (124, 250) lies in column 1, row 1, which gives 1
    // * 5 + 1 = 6.
    Log expected;
};

// Swatch (0, 0) is centred at (88, 206.7), swatch (1, 0) at (124, 206.7);
// x below 70 is the left padding.
const PickerCase kColorPickerCases[] = {
    {.name = "a touch reports a final choice at once",
     .fireOnUp = false,
     .script = {down(88, 206), frame(), up(), frame()},
     .expected = {"frame 1", "focus w4 DOWN_ACCEPTED", "event w4 b1 i1=0 i2=0 f1=0 f2=0", "focus w4 UP",
                  "frame 2"}},
    {.name = "with fireOnUp each new choice reports false and the lift true",
     .fireOnUp = true,
     .script = {down(88, 206), frame(), move(124, 206), frame(), move(124, 250), frame(), up(), frame()},
     .expected = {"frame 1", "focus w4 DOWN_ACCEPTED", "event w4 b0 i1=0 i2=0 f1=0 f2=0", "frame 2",
                  "event w4 b0 i1=1 i2=0 f1=0 f2=0", "frame 3", "event w4 b0 i1=6 i2=0 f1=0 f2=0", "focus w4 UP",
                  "frame 4", "event w4 b1 i1=6 i2=0 f1=0 f2=0"}},
    {.name = "a touch in the padding is taken but picks nothing",
     .fireOnUp = false,
     .script = {down(65, 240), frame(), down(160, 295, 2), frame()},
     .expected = {"frame 1", "focus w4 DOWN_ACCEPTED", "frame 2", "focus w4 DOWN_ACCEPTED"}},
};

TEST(Widget_ColorPickerTest, FingerScripts) {
    for (const PickerCase& row : kColorPickerCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        script.add(makePicker(5, 3, 0.5f, row.fireOnUp));
        expectLines(script.play(row.script), row.expected);
    }
}

}  // namespace
