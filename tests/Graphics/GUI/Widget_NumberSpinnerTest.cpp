#include "Graphics/GUI/Widget_NumberSpinner.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace GuiTest;

namespace {

// 60 x 300: six cells of 50.
std::unique_ptr<Widget_NumberSpinner> makeSpinner() {
    return std::make_unique<Widget_NumberSpinner>(21, Vector2(160, 240), Vector2(60, 300));
}

// Updates until the drum is at rest, collecting what it fires.
std::vector<int> runToRest(Widget_NumberSpinner& spinner) {
    std::vector<int> fired;
    for (int frame = 0; frame < 600; ++frame) {
        Widget::WidgetActionRet ret;
        if (spinner.update(1.0f / 60.0f, ret)) fired.push_back(ret.valInt1);
    }
    return fired;
}

TEST(Widget_NumberSpinnerTest, TheDefaultRangeIsABlankAndOneToNinetyNine) {
    std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
    ASSERT_EQ(spinner->mEntries.size(), 100u);
    EXPECT_EQ(spinner->mEntries.front(), -1);
    EXPECT_EQ(spinner->mEntries[1], 1);
    EXPECT_EQ(spinner->mEntries.back(), 99);
    EXPECT_EQ(spinner->getSelectedValue(), -1);
}

TEST(Widget_NumberSpinnerTest, SelectionAndRange) {
    struct Case {
        const char* name;
        int selectFirst;
        int minimum, maximum;
        bool blank;
        int select;
        int value;
        size_t entries;
    };
    const Case cases[] = {
        {.name = "42 is centred", .selectFirst = 0, .minimum = 1, .maximum = 99, .blank = true, .select = 42,
         .value = 42, .entries = 100},
        {.name = "150 is not in the list: unchanged", .selectFirst = 7, .minimum = 1, .maximum = 99, .blank = true,
         .select = 150, .value = 7, .entries = 100},
        {.name = "5 to 15 without a blank: 5 at index 0", .selectFirst = 0, .minimum = 5, .maximum = 15,
         .blank = false, .select = 999, .value = 5, .entries = 11},
        {.name = "a selection past a shorter list moves to its end", .selectFirst = 50, .minimum = 5,
         .maximum = 15, .blank = false, .select = 999, .value = 15, .entries = 11},
        {.name = "an empty range", .selectFirst = 50, .minimum = 10, .maximum = 5, .blank = false, .select = 7,
         .value = -1, .entries = 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
        spinner->setSelection(row.selectFirst);
        spinner->setRange(row.minimum, row.maximum, row.blank);
        spinner->setSelection(row.select);
        EXPECT_EQ(spinner->mEntries.size(), row.entries);
        EXPECT_EQ(spinner->getSelectedValue(), row.value);
    }
}

TEST(Widget_NumberSpinnerTest, AFlingPastTheLastEntryWrapsToTheBlankAndFiresItOnce) {
    std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
    spinner->setSelection(99);
    spinner->mOffset = -30.0f;  // carried more than half a cell upwards
    spinner->mVelocity = -25.0f;
    EXPECT_EQ(runToRest(*spinner), std::vector<int>{-1});
    EXPECT_EQ(spinner->mSelectedIndex, 0);
    EXPECT_NEAR(spinner->mOffset, 0.0f, 1e-3);
    EXPECT_EQ(spinner->mVelocity, 0.0f);
}

TEST(Widget_NumberSpinnerTest, ComingToRestOnTheFirstOfARangeFiresIt) {
    std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
    spinner->setRange(5, 15, false);
    spinner->setSelection(6);
    spinner->mOffset = 35.0f;  // dragged down past half a cell: the entry above comes in
    EXPECT_EQ(runToRest(*spinner), std::vector<int>{5});
    EXPECT_EQ(spinner->getSelectedValue(), 5);
}

// A third of a cell dragged, the finger rests until the speed has died down
// (a fifth each frame), then lifts: the drum settles back without firing.
TEST(Widget_NumberSpinnerTest, AFingerLiftedAfterRestingSettlesBackWithoutFiring) {
    FingerScript script;
    auto* spinner = script.add(new Widget_NumberSpinner(21, Vector2(160, 240), Vector2(60, 300)));
    spinner->setSelection(42);
    const Log& log =
        script.play({down(160, 240), frame(), move(160, 256.7f), frame(), frame(4), up(), frame(120)});
    for (const std::string& line : log) EXPECT_EQ(line.find("event"), std::string::npos) << line;
    EXPECT_EQ(spinner->getSelectedValue(), 42);
    EXPECT_NEAR(spinner->mOffset, 0.0f, 1e-3);
}

// A held drum dragged by more than a cell in one frame moves one entry per
// cell, the same way as a drag of one cell; whole turns are skipped, so an
// offset of a million points (200 turns of 100 cells of 50) plus 20 cells
// ends 20 entries on at once.
TEST(Widget_NumberSpinnerTest, DragsOfManyCellsMoveOneEntryPerCell) {
    const struct {
        const char* name;
        float offset;
        int value;
    } cases[] = {
        {"a little over half a cell up", -30.0f, 11},
        {"two cells up", -100.0f, 12},
        {"two and a half cells down", 130.0f, 7},
        {"a million points and 20 cells up", -(1e6f + 20 * 50.0f), 30},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
        spinner->setSelection(10);
        FingerInfo finger;
        ASSERT_TRUE(spinner->acceptNewFingerDown(1, &finger));
        spinner->mOffset = row.offset;
        Widget::WidgetActionRet ret;
        EXPECT_TRUE(spinner->update(1.0f / 60.0f, ret));
        EXPECT_EQ(ret.valInt1, row.value);
        EXPECT_LE(std::fabs(spinner->mOffset), 25.0f);
    }
}

TEST(Widget_NumberSpinnerTest, DegenerateDrumsNeitherHangNorFire) {
    struct Case {
        const char* name;
        Vector2 size;
        int minimum, maximum;
    };
    const Case cases[] = {
        {.name = "no height: cells of 0", .size = Vector2(60, 0), .minimum = 1, .maximum = 9},
        {.name = "no entries", .size = Vector2(60, 300), .minimum = 9, .maximum = 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Widget_NumberSpinner spinner(21, Vector2(160, 240), row.size);
        spinner.setRange(row.minimum, row.maximum, false);
        spinner.mOffset = 40.0f;
        spinner.mVelocity = 500.0f;
        EXPECT_TRUE(runToRest(spinner).empty());
    }
}

class Widget_NumberSpinnerDrawTest : public LayoutTest::WidgetPixelFixture {};

// Padding 0.1 of 300 leaves the band -120..120 around the centre and cells of
// 40; the cells three above and below reach 20 past it and lose that half.
TEST_F(Widget_NumberSpinnerDrawTest, CellsAreCutAtTheBandWithTheirPictures) {
    std::unique_ptr<Widget_NumberSpinner> spinner = makeSpinner();
    spinner->setPadding(0.1f, 0.1f);
    spinner->mCellTexture = solid(Color::White);
    spinner->mDigitTexture = spinner->mCellTexture;
    for (int digit = 0; digit < 10; ++digit) spinner->setNumberRect(digit, Rect(0.1f * digit, 0, 0.1f, 1), 0.5f);
    spinner->setSelection(3);
    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    spinner->draw(&mBatch);
    const std::vector<DrawnQuad> cells = quadsOnLayer(mBatch, spinner->getLayer());
    const std::vector<DrawnQuad> digits = quadsOnLayer(mBatch, spinner->getLayer() + 1);
    mBatch.flush();

    ASSERT_EQ(cells.size(), 7u);
    EXPECT_FLOAT_EQ(cells[0].centre.Y, 240.0f - 110.0f);
    EXPECT_FLOAT_EQ(cells[0].size.Y, 20.0f);
    EXPECT_FLOAT_EQ(cells[0].uv.UpperLeft.Y, 0.5f);
    EXPECT_FLOAT_EQ(cells[0].uv.Size.Y, 0.5f);
    EXPECT_FLOAT_EQ(cells[3].size.Y, 40.0f);
    EXPECT_FLOAT_EQ(cells[6].centre.Y, 240.0f + 110.0f);
    EXPECT_FLOAT_EQ(cells[6].uv.UpperLeft.Y, 0.0f);
    EXPECT_FLOAT_EQ(cells[6].uv.Size.Y, 0.5f);

    // Entries 0..6 around index 3: the blank draws nothing, 1..6 one digit each.
    ASSERT_EQ(digits.size(), 6u);
    EXPECT_FLOAT_EQ(digits[0].uv.UpperLeft.X, 0.1f);  // the top cell shows 1 (its picture cut too)
    EXPECT_FLOAT_EQ(digits[2].uv.UpperLeft.X, 0.3f);  // the centre shows 3
    EXPECT_FLOAT_EQ(digits[2].size.Y, 32.0f);         // digit scale 0.8 of 40
    EXPECT_FLOAT_EQ(digits[2].centre.Y, 240.0f);
}

}  // namespace
