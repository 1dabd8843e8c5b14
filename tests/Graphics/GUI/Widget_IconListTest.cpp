/*
 * Checks a scrolling grid of icons in three parts: the layout and scroll limit that follow from
 * the icon count, the reaction to taps and drags, and the drawing. The scroll offset ties them
 * together: it is 0 at the top, negative further down and limited by mMinScroll, and it shifts the
 * icons when they are drawn. Fingers may pull it beyond its limits at half speed, and later
 * updates bring it back. The drawing tests set the offset or the selection by hand and then
 * inspect the batched quads, in one case also the pixels.
 */
#include "Graphics/GUI/Widget_IconList.h"

#include "FingerScript.h"
#include "WidgetPixelFixture.h"
#include "QuadProbe.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;
using TestSupport::rgba;

namespace {

// 4 icons of 50 x 50 per row, 10 apart, 5 from the edges, 150 high: the list
// is 240 wide around (160, 240), so its box runs from (40, 165) to (280, 315).
Widget_IconList* makeList(int icons) {
    auto* list = new Widget_IconList(5, Vector2(160, 240), Vector2(1, 1));
    // Replaces the size given to the constructor: the width is 2 * 5 + 4 * 50 + 3 * 10 = 240 and
    // the height is the 150 passed in.
    list->setIconListSizes(Vector2(50, 50), 4, 150, 5, 10);
    // Ids start at 100 so that the checks can tell an icon's id from its index.
    for (int i = 0; i < icons; ++i) list->addIcon("icon" + std::to_string(i), 100 + i);
    return list;
}

TEST(Widget_IconListTest, GridSizeAndScrollLimitFollowTheIcons) {
    struct Case {
        const char* name;
        int perRow;
        int icons;
        float width;
        // The inner height less the content height, but not above 0: 3 rows of 60 in 150 - 2 * 5 =
        // 140 give -40, while 2 rows need 120 and leave nothing to scroll.
        float minScroll;
    };
    const Case cases[] = {
        {.name = "10 icons: 3 rows of 60, content 180 in 140", .perRow = 4, .icons = 10, .width = 240,
         .minScroll = -40},
        {.name = "8 icons: 2 rows fit", .perRow = 4, .icons = 8, .width = 240, .minScroll = 0},
        {.name = "no icons", .perRow = 4, .icons = 0, .width = 240, .minScroll = 0},
        {.name = "0 per row is taken as 1: 3 rows", .perRow = 0, .icons = 3, .width = 60, .minScroll = -40},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Widget_IconList list(5, Vector2(160, 240), Vector2(1, 1));
        list.setIconListSizes(Vector2(50, 50), row.perRow, 150, 5, 10);
        // Icons are added after the sizes are set, so the limit has to be brought up to date by
        // the adding itself.
        for (int i = 0; i < row.icons; ++i) list.addIcon("icon", i);
        EXPECT_FLOAT_EQ(list.mBaseSize.X, row.width);
        EXPECT_FLOAT_EQ(list.mBaseSize.Y, 150.0f);
        EXPECT_FLOAT_EQ(list.mMinScroll, row.minScroll);
    }
}

struct ListCase {
    const char* name;
    // Cells are 60 x 60 and start at the inner corner (45, 170). So x 100 still belongs to column
    // 0, and (250, 310) falls in column 3, row 2, which is cell 11 and beyond the ten icons.
    std::vector<Touch> script;
    // The tap is sent once, in the first frame after the lift; rows with a second frame show that
    // it is not repeated.
    Log expected;
};

// Icon 0 is centred at (70, 195), icon 5 (second row, second column) at (130, 255).
const ListCase kIconListCases[] = {
    {.name = "a tap reports the icon's id when the finger lifts",
     .script = {down(130, 255), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w5 DOWN_ACCEPTED", "focus w5 UP", "frame 2",
                  "event w5 b1 i1=105 i2=0 f1=0 f2=0", "frame 3"}},
    {.name = "a finger that moves by one unit reports nothing",
     .script = {down(70, 195), frame(), move(70, 196), frame(), up(), frame(2)},
     .expected = {"frame 1", "focus w5 DOWN_ACCEPTED", "frame 2", "focus w5 UP", "frame 3", "frame 4"}},
    {.name = "a tap in the gap right of icon 0 counts as icon 0",
     .script = {down(100, 195), frame(), up(), frame()},
     .expected = {"frame 1", "focus w5 DOWN_ACCEPTED", "focus w5 UP", "frame 2",
                  "event w5 b1 i1=100 i2=0 f1=0 f2=0"}},
    {.name = "a tap below the last icon reports nothing",
     .script = {down(250, 310), frame(), up(), frame()},
     .expected = {"frame 1", "focus w5 DOWN_ACCEPTED", "focus w5 UP", "frame 2"}},
};

TEST(Widget_IconListTest, TapsReportTheIconAndAnyMoveCancels) {
    for (const ListCase& row : kIconListCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        Widget_IconList* list = script.add(makeList(10));
        expectLines(script.play(row.script), row.expected);
        if (!script.mEvents.empty()) {
            // The selection is an index into the icons while the event carries the id, hence the
            // 100 between them.
            EXPECT_EQ(list->mSelectedIcon, script.mEvents.back().valInt1 - 100);
        }
    }
}

TEST(Widget_IconListTest, DraggingOutOfRangeGoesAtHalfSpeed) {
    struct Case {
        const char* name;
        float start;
        float drag;
        float end;
    };
    const Case cases[] = {
        {.name = "inside the range the list follows", .start = 0, .drag = -20, .end = -20},
        {.name = "past the bottom end, half", .start = -40, .drag = -20, .end = -50},
        {.name = "past the top, half", .start = 0, .drag = 10, .end = 5},
        {.name = "back towards the range, full", .start = 5, .drag = -10, .end = -5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Widget_IconList> list(makeList(10));
        list->mScrollOffset = row.start;
        FingerInfo finger;
        // The last position starts equal to the current one, so the row's drag is the whole
        // movement.
        finger.position = finger.lastPosition = Vector2(70, 195);
        ASSERT_TRUE(list->acceptNewFingerDown(1, &finger));
        finger.position.Y += row.drag;
        // The offset at the start decides the speed of the whole step: from 5, a drag of -10 heads
        // back into the range and counts in full, ending at -5 although it crosses 0.
        list->releaseFingerMoved(1, &finger);
        EXPECT_FLOAT_EQ(list->mScrollOffset, row.end);
    }
}

// Each update halves the distance to the limit: from -60 towards -40 the distance goes 20, 10, 5,
// 2.5. Once it is that small the next step lands on the limit, so the list comes to rest instead
// of creeping closer.
TEST(Widget_IconListTest, ReleasedBeyondTheEndItSpringsBackByHalves) {
    std::unique_ptr<Widget_IconList> list(makeList(10));
    list->mScrollOffset = -60.0f;
    Widget::WidgetActionRet ret;
    std::vector<float> offsets;
    for (int i = 0; i < 5; ++i) {
        // Springing back is not an event, so the update reports nothing to its caller.
        EXPECT_FALSE(list->update(1.0f / 60.0f, ret));
        offsets.push_back(list->mScrollOffset);
    }
    EXPECT_EQ(offsets, (std::vector<float>{-50, -45, -42.5f, -40, -40}));

    // The distance to 1 goes 8, 4, 2 and then 0, the last step again landing on the rest position.
    list->mScrollOffset = 9.0f;  // above the top rest position of 1
    offsets.clear();
    for (int i = 0; i < 3; ++i) {
        list->update(1.0f / 60.0f, ret);
        offsets.push_back(list->mScrollOffset);
    }
    EXPECT_EQ(offsets, (std::vector<float>{5, 3, 1}));
}

// Adds nothing of its own; it gives the drawing tests their own suite name on top of the shared
// fixture.
class Widget_IconListDrawTest : public LayoutTest::WidgetPixelFixture {};

// The icon's top half lies above the inner box: only its lower half is drawn,
// with the lower half of its texture (red over green, 2 x 2 texels).
TEST_F(Widget_IconListDrawTest, AnIconHalfAboveTheInnerBoxLosesItsTopHalf) {
    SharedPtr<ProgrammaticTexture2D> texture = createProgrammaticTexture2D("halves", 2, 2, TIMC_R8G8B8A8);
    auto texels = SharedPtr<std::vector<Color>>(new std::vector<Color>{Color::Red, Color::Red, Color(0, 255, 0, 255),
                                                                       Color(0, 255, 0, 255)});
    texture->setData(texels);
    Widget_IconList list(5, Vector2(128, 128), Vector2(1, 1));
    list.setIconListSizes(Vector2(40, 40), 1, 100, 10, 0);  // 60 x 100, inner box y 88..168
    list.addIcon(static_pointer_cast<Texture>(texture), 7);
    // Written by hand, since one icon of 40 fits the inner height of 80 and there is nothing to
    // scroll. No update runs before the drawing, so the list does not spring back.
    list.mScrollOffset = -20.0f;  // the icon spans y 68..108

    draw([&](SpriteBatch& batch) {
        list.draw(&batch);
        // Icons are drawn one layer above the list's background, which lets them be picked out by
        // layer.
        const std::vector<DrawnQuad> icons = quadsOnLayer(batch, list.getLayer() + 1);
        ASSERT_EQ(icons.size(), 1u);
        // Of y 68..108 the part 88..108 is left: centre 98 and height 20. Texture coordinates must
        // shrink with the quad, from 0.5 on, or the whole texture would be squeezed into the half
        // that shows.
        EXPECT_FLOAT_EQ(icons[0].centre.Y, 98.0f);
        EXPECT_FLOAT_EQ(icons[0].size.Y, 20.0f);
        EXPECT_FLOAT_EQ(icons[0].uv.UpperLeft.Y, 0.5f);
        EXPECT_FLOAT_EQ(icons[0].uv.Size.Y, 0.5f);
    });
    // The middle of what shows samples the middle of the green texel row.
    const uint32_t middle = pixelAt(Vector2(128, 98));
    // Red is the lowest byte of a pixel and green the next one. At y 98 the texture coordinate is
    // 0.75, the centre of the green row, so filtering mixes in no red.
    EXPECT_LT(middle & 0xFF, 16u);
    EXPECT_GT((middle >> 8) & 0xFF, 240u);
    // Above the inner box only the list's dark background shows: no red.
    const uint32_t above = pixelAt(Vector2(128, 80));
    // y 80 lies in the list's padding, between its edge at 78 and the inner box at 88, where an
    // unclipped icon would show its red half.
    EXPECT_LT(above & 0xFF, 16u);
    EXPECT_LT((above >> 8) & 0xFF, 16u);
}

TEST_F(Widget_IconListDrawTest, TheSelectedIconIsHighlightedInRed) {
    std::unique_ptr<Widget_IconList> list(makeList(2));
    list->mIcons[1].texture = solid(Color::White);
    list->mIcons[0].texture = solid(Color::White);
    list->mSelectedIcon = 1;
    draw([&](SpriteBatch& batch) {
        list->draw(&batch);
        // Without this flag the test would pass when no red quad is drawn, as the checks in the
        // loop would not run.
        bool found = false;
        // The highlight is looked for on the list's own layer, below the icons, and is recognised
        // by its tint. Icon 1 is centred at 70 + 60 = 130, and the width is 50 + 2 * 10 = 70.
        for (const DrawnQuad& quad : quadsOnLayer(batch, list->getLayer())) {
            if (quad.color.r == 255 && quad.color.g == 0 && quad.color.b == 0) {
                found = true;
                EXPECT_FLOAT_EQ(quad.centre.X, 130.0f);
                EXPECT_FLOAT_EQ(quad.size.X, 70.0f);  // the icon and its padding on both sides
            }
        }
        EXPECT_TRUE(found);
    });
}

}  // namespace
