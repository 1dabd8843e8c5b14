/*
 * Tests a view that scrolls a larger group of widgets behind it by drag, spring and direct jump.
 * The difference between the two sizes gives the offset limits, and a direction mask can switch
 * off an axis. Dragging past a limit goes at half speed up to a fixed distance, and after the lift
 * the offset springs back to the limit. The group takes over the view's offset during a frame, so
 * checks of world positions need a frame after the offset has changed.
 */
#include "Graphics/GUI/Widget_ScrollableGroup.h"

#include "FingerScript.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_PushButton.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// A 300 x 400 view (id 15) over a 300 x 600 list (group 150), both centred on
// (160, 240): the list may move 100 up or down. Button 151 sits 200 below
// the list's centre.
struct List {
    // The script receives the widgets, and the pointers below only refer to them, so they are
    // usable as long as this member lives.
    FingerScript script;
    Widget_ScrollableGroup* view = nullptr;
    Widget_Group* group = nullptr;
    Widget_PushButton* button = nullptr;

    explicit List(Vector2 mask = Vector2(0, 1), Vector2 viewSize = Vector2(300, 400),
                  Vector2 groupSize = Vector2(300, 600)) {
        view = script.add(new Widget_ScrollableGroup(15, Vector2(160, 240), viewSize));
        group = script.add(new Widget_Group(150, Vector2(160, 240), groupSize), 10);
        button = script.add(new Widget_PushButton(151, Vector2(160, 440), Vector2(100, 40)), 5);
        group->addWidget(button);
        view->setGroup(group);
        view->setDirectionMask(mask);
        // The lambda captures this, so a List must not be copied or moved once it is built.
        script.mSample = [this] {
            return "off=" + num(view->getOffset().X) + "," + num(view->getOffset().Y);
        };
    }
};

TEST(Widget_ScrollableGroupTest, LimitsFromTheSizes) {
    List list;
    // The limit is half the size difference: (600 - 400) / 2 = 100. Setting another group
    // recalculates it, so the 800 high one gives 200, while a width below the view's gives 0 and
    // not a negative limit.
    EXPECT_EQ(list.view->mMaxOffset, Vector2(0, 100));
    EXPECT_EQ(list.view->mMinOffset, Vector2(0, -100));
    // A group narrower than the view never moves across.
    Widget_Group narrow(160, Vector2(160, 240), Vector2(200, 800));
    list.view->setGroup(&narrow);
    EXPECT_EQ(list.view->mMaxOffset, Vector2(0, 200));
    EXPECT_EQ(list.view->mMinOffset, Vector2(0, -200));
}

TEST(Widget_ScrollableGroupTest, MaskAndSizeFreezeAnAxis) {
    struct Case {
        const char* name;
        Vector2 mask;
        Vector2 groupSize;
        Vector2 offset;
    };
    const Case cases[] = {
        {"mask (0, 1) keeps x at 0 on a wide list", Vector2(0, 1), Vector2(600, 600), Vector2(0, -51)},
        {"mask (1, 1) scrolls a wide list both ways", Vector2(1, 1), Vector2(600, 600), Vector2(-101, -51)},
        {"a list no wider than the view never moves across, rubber band included", Vector2(1, 1),
         Vector2(300, 600), Vector2(0, -51)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list(c.mask, Vector2(300, 400), c.groupSize);
        // The first move hands the finger over, so the drag runs from (201, 301) to (100, 250),
        // which is (-101, -51). On the wide list the limits are 150 across and 100 down, so this
        // stays free of the rubber band and any change comes from the mask or the size.
        list.script.play({down(200, 300), frame(), move(201, 301), frame(), move(100, 250), frame()});
        EXPECT_EQ(list.view->getOffset(), c.offset);
    }
}

// A tall view (y 10..470) over a list only 20 taller: limits of 10 leave room
// in the box to drag far past them.
TEST(Widget_ScrollableGroupTest, OverscrollHalfSpeedAndNeverPast200) {
    List list(Vector2(0, 1), Vector2(300, 460), Vector2(300, 480));
    // The refusal tests the full step, not the halved one: 150 + 100 = 250 exceeds 210 and the
    // offset stays put, although 150 + 50 would have fitted. The next move of 30 reaches only 180,
    // so half of it is added, giving 165, and 20 more give 175.
    expectLines(list.script.play({down(160, 15), frame(), move(160, 16), frame(), move(160, 116), frame(),
                                  move(160, 216), frame(), move(160, 316), frame(), move(160, 416), frame(),
                                  move(160, 446), frame(), move(160, 466), frame()}),
                {"frame 1", "off=0,0", "frame 2", "focus w15 ENTERED", "off=0,0",
                 // 100 would pass the limit of 10: half of it, and so on.
                 "frame 3", "off=0,50", "frame 4", "off=0,100", "frame 5", "off=0,150",
                 // 250 is beyond 10 + 200: refused.
                 "frame 6", "off=0,150", "frame 7", "off=0,165", "frame 8", "off=0,175"});
}

TEST(Widget_ScrollableGroupTest, SpringsBackByHalvesAndSnapsWithin3) {
    List list(Vector2(0, 1), Vector2(300, 460), Vector2(300, 480));
    // The last frame has no move before it. It brings the velocity to 0, which keeps the numbers
    // after the lift free of any throw.
    list.script.play({down(160, 15), frame(), move(160, 16), frame(), move(160, 116), frame(), move(160, 216),
                      frame(), move(160, 316), frame(), frame()});
    ASSERT_EQ(list.view->getOffset(), Vector2(0, 150));
    // The last frame rested, so the velocity is 0 and only the spring acts.
    list.script.mLog.clear();
    expectLines(list.script.play({up(), frame(7)}),
                {"focus w15 UP", "frame 7", "off=0,80", "frame 8", "off=0,45", "frame 9", "off=0,27.5", "frame 10",
                 "off=0,18.75", "frame 11", "off=0,14.375", "frame 12", "off=0,12.1875", "frame 13", "off=0,10"});
    // The group shows the offset one frame late.
    EXPECT_EQ(list.group->getWorldPosition(), Vector2(160, 252.1875f));
    list.script.play({frame()});
    EXPECT_EQ(list.group->getWorldPosition(), Vector2(160, 250));
}

// A relative position of -1 is the list's top edge and 1 its bottom edge. The offset has the
// opposite sign, since the list moves down to show its top: 0.5 with a limit of 100 gives -50.
TEST(Widget_ScrollableGroupTest, SnapTo) {
    struct Case {
        const char* name;
        Vector2 relative;
        Vector2 offset;
    };
    const Case cases[] = {
        {"top edge", Vector2(0, -1), Vector2(0, 100)},
        {"bottom edge", Vector2(0, 1), Vector2(0, -100)},
        {"centre", Vector2(0, 0), Vector2(0, 0)},
        {"beyond the top is clamped", Vector2(0, -3), Vector2(0, 100)},
        {"x is masked off", Vector2(-1, 0.5f), Vector2(0, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        list.view->snapTo(c.relative);
        EXPECT_EQ(list.view->getOffset(), c.offset);
    }
    List list;
    list.script.play({frame()});
    // Centring the button would need an offset of -200, but the limit stops it at -100.
    list.view->snapTo(151);  // 200 below the centre: as far up as the list goes
    EXPECT_EQ(list.view->getOffset(), Vector2(0, -100));
    list.view->snapTo(Vector2(0, 0));
    list.view->snapTo(777);  // not a member: logged, nothing moves
    EXPECT_EQ(list.view->getOffset(), Vector2(0, 0));
}

// The button lies inside the view's own area, yet a touch without movement must go to the button.
// The view therefore logs no focus, and the offset stays at -100 throughout.
TEST(Widget_ScrollableGroupTest, TapReachesAButtonInTheList) {
    List list;
    list.view->snapTo(Vector2(0, 1));
    list.script.play({frame()});
    // The button starts at y 440 and the scrolled list carries it up by 100. The frame played
    // before is what makes the new position visible here.
    ASSERT_EQ(list.button->getWorldPosition(), Vector2(160, 340));
    list.script.mLog.clear();
    expectLines(list.script.play({down(160, 340), frame(), up(), frame()}),
                {"frame 2", "focus w151 DOWN_ACCEPTED", "off=0,-100", "focus w151 UP", "frame 3",
                 "event w151 b1 i1=0 i2=0 f1=0 f2=0", "off=0,-100"});
}

// A drag and a jump to a widget id must both be harmless when no group is set: there are no sizes
// to derive limits from and no members to search.
TEST(Widget_ScrollableGroupTest, WithoutAGroupNothingMoves) {
    FingerScript script;
    auto* view = script.add(new Widget_ScrollableGroup(15, Vector2(160, 240), Vector2(300, 400)));
    script.play({down(160, 100), frame(), move(160, 101), frame(), move(160, 251), frame(), up(), frame()});
    EXPECT_EQ(view->getOffset(), Vector2(0, 0));
    view->snapTo(3);
    EXPECT_EQ(view->getOffset(), Vector2(0, 0));
}

}  // namespace
