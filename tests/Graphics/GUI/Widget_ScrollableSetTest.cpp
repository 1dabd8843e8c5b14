/*
 * Plays scripted touches and frames against a horizontally paged container and compares its log,
 * scroll offset and page index with values worked out by hand. Pager builds the set and its pages
 * and hooks a sampler into the script, so the log shows offset and index after a frame's focus and
 * event lines. With Pager's spacing, offset 0 shows page 0 and page 2 rests at -200. Linked adds a
 * slider tied to the set in both directions. setIndex takes effect at once, while a release or a
 * dolly needs further frames to settle.
 */
#include "Graphics/GUI/Widget_ScrollableSet.h"

#include "FingerScript.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Slider.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// A set (id 14) over the whole 320 x 480 screen with pages 100 apart; page i
// is group 100 + i, 80 x 80, its own y 0 (a page's y counts from the set's).
struct Pager {
    FingerScript script;
    Widget_ScrollableSet* set = nullptr;
    std::vector<Widget_Group*> pages;

    // The spacing is set before the first addGroup, so the pages get their home positions from 100
    // and not from the spacing the set was constructed with.
    explicit Pager(int pageCount) {
        set = script.add(new Widget_ScrollableSet(14, Vector2(160, 240), Vector2(320, 480)));
        set->setDistanceBetween(100.0f);
        for (int i = 0; i < pageCount; ++i) {
            pages.push_back(script.add(new Widget_Group(100 + i, Vector2(0, 0), Vector2(80, 80)), 10));
            set->addGroup(pages.back());
        }
        // The sampler captures this, so a Pager must stay where it was built; a copy's script
        // would still sample the first object's set.
        script.mSample = [this] {
            return "off=" + num(set->getInternalScrollPosition()) + " idx=" + std::to_string(set->getIndex());
        };
    }
};

TEST(Widget_ScrollableSetTest, PagesArePlacedByTheSpacingInForce) {
    Pager pager(3);
    // Home x is the set's centre plus 100 per page and leaves the scroll offset out: 160, 260,
    // 360.
    EXPECT_EQ(pager.set->mPageHomeX, std::vector<int>({160, 260, 360}));
    pager.script.play({frame()});
    EXPECT_EQ(pager.pages[2]->getWorldPosition(), Vector2(360, 240));
    pager.set->setIndex(1);
    pager.script.play({frame()});
    // Home 360 plus the offset of -100 gives 260. The y is the set's 240 plus the page's own 0.
    EXPECT_EQ(pager.pages[2]->getWorldPosition(), Vector2(260, 240));
}

TEST(Widget_ScrollableSetTest, SwipeMovesOnePageAndSettles) {
    Pager pager(3);
    // The speed drops to three quarters in each frame after the lift: 200, 150, 112.5, 84.375.
    // Frame 6 therefore goes from -101.25 by 84.375 x 0.15 to -113.906, and 0.75 of the 13.906
    // overshoot comes back, which leaves -103.477.
    pager.script.mDt = 0.15f;
    // The first move only hands the finger over; the second is the -30 drag,
    // at 0.15 s a frame a velocity of -200 per second.
    expectLines(pager.script.play({down(200, 240), frame(), move(190, 240), frame(), move(160, 240), frame(), up(),
                                   frame(3)}),
                {"frame 1", "off=0 idx=0", "frame 2", "focus w14 ENTERED", "off=0 idx=0", "frame 3",
                 "off=-30 idx=0", "focus w14 UP", "frame 4",
                 // -30 - 150 x 0.15 = -52.5, the index stepped in the direction of
                 // motion, then the settle spring's 5 x 0.15 of the way to -100.
                 "off=-88.125 idx=1", "frame 5",
                 // -88.125 - 112.5 x 0.15 = -105, then 0.75 of the 5 back.
                 "off=-101.25 idx=1", "frame 6", "off=-103.477 idx=1"});
    pager.script.play({frame(30)});
    // Compared exactly, so the spring has to land on -100 and not merely come close.
    EXPECT_EQ(pager.set->getInternalScrollPosition(), -100.0f);
    EXPECT_EQ(pager.set->getIndex(), 1);
    // Page 1's home 260 less 100 puts it on the set's centre.
    EXPECT_EQ(pager.pages[1]->getWorldPosition().X, 160.0f);
}

TEST(Widget_ScrollableSetTest, FirstFrameAfterReleaseStepsOnlyFromTheTouchDownPage) {
    struct Case {
        const char* name;
        float dragTo;  // from 200, after the hand-over move
        // Checked twice, one frame after the lift and again at rest, so a late second step would
        // show up too.
        int indexAfterRelease;
        float restingAt;
    };
    // The drag to 140 passes the halfway point of -50, so the index is 1 before the lift and a
    // step from there would wrongly end on page 2. The drag to 230 moves towards a page before 0,
    // which does not exist.
    const Case cases[] = {
        {"a 2-unit drag still turns the page", 198, 1, -100},
        {"a drag right on page 0 springs back to page 0", 230, 0, 0},
        {"a drag that already reached page 1 does not step again", 140, 1, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Pager for each case keeps offset, speed and index from leaking into the next one.
        Pager pager(3);
        pager.script.play({down(200, 240), frame(), move(200.5f, 240), frame(), move(c.dragTo, 240), frame(), up(),
                           frame()});
        if (c.dragTo > 200) {
            EXPECT_EQ(pager.set->getIndex(), 0);
        } else {
            EXPECT_EQ(pager.set->getIndex(), c.indexAfterRelease);
        }
        pager.script.play({frame(200)});
        EXPECT_EQ(pager.set->getInternalScrollPosition(), c.restingAt);
        EXPECT_EQ(pager.set->getIndex(), c.indexAfterRelease);
    }
}

TEST(Widget_ScrollableSetTest, RubberBandAndEdgeSpring) {
    Pager pager(3);
    // The 40-unit move shifts the offset by only 20, but the speed comes from the finger's full
    // motion: 40 / 0.1 = 400. Three quarters of that, 300, drives the first frame after the lift,
    // and 225 the second. The spring takes 7.5 x 0.1 = 0.75 of the excess each time.
    pager.script.mDt = 0.1f;
    // Right from page 0 at half speed; resting keeps the last velocity, and
    // after the lift the edge spring (7.5 a second) pulls back to 0.
    expectLines(pager.script.play({down(100, 240), frame(), move(101, 240), frame(), move(141, 240), frame(), up(),
                                   frame(2)}),
                {"frame 1", "off=0 idx=0", "frame 2", "focus w14 ENTERED", "off=0 idx=0", "frame 3",
                 "off=20 idx=0", "focus w14 UP", "frame 4",
                 // 20 + 300 x 0.1 = 50, then 50 - 50 x 0.75.
                 "off=12.5 idx=0", "frame 5",
                 // 12.5 + 225 x 0.1 = 35, then 35 x 0.25.
                 "off=8.75 idx=0"});
    pager.script.play({frame(60)});
    EXPECT_EQ(pager.set->getInternalScrollPosition(), 0.0f);
}

TEST(Widget_ScrollableSetTest, DragPastTheLastPageSpringsBackToIt) {
    Pager pager(3);
    pager.set->setIndex(2);
    pager.script.play({down(200, 240), frame(), move(201, 240), frame(), move(161, 240), frame()});
    // Page 2 rests at -200; the 40 units dragged beyond it count half, so the offset is -200 - 20.
    EXPECT_EQ(pager.set->getInternalScrollPosition(), -220.0f);
    pager.script.play({up(), frame(100)});
    EXPECT_EQ(pager.set->getInternalScrollPosition(), -200.0f);
    EXPECT_EQ(pager.set->getIndex(), 2);
}

TEST(Widget_ScrollableSetTest, DollyLastsOneUpdateThenTheSpringTravels) {
    Pager pager(3);
    pager.set->dollyTo(2, 2.0f);
    EXPECT_TRUE(pager.set->isDollying());
    pager.script.play({frame()});
    // One frame ends the dolly whatever its duration: the index is already 2 while the offset has
    // not moved yet. The 2 seconds are only kept in mDollyDuration.
    EXPECT_FALSE(pager.set->isDollying());
    EXPECT_EQ(pager.set->getIndex(), 2);
    EXPECT_EQ(pager.set->getInternalScrollPosition(), 0.0f);
    EXPECT_EQ(pager.set->mDollyDuration, 2.0f);
    pager.script.play({frame()});
    // From the second frame on the settle spring carries the offset towards page 2.
    EXPECT_LT(pager.set->getInternalScrollPosition(), 0.0f);
    pager.script.play({frame(300)});
    EXPECT_EQ(pager.set->getInternalScrollPosition(), -200.0f);
    // A touch-down is not recorded while a dolly is pending.
    pager.set->dollyFromTo(0, 1, 1.0f);
    // dollyFromTo jumps to its starting page at once: the offset goes from -200 to 0 before a
    // frame is played.
    EXPECT_EQ(pager.set->getInternalScrollPosition(), 0.0f);
    pager.script.play({down(100, 100), frame()});
    // -1 means that the set holds no finger.
    EXPECT_EQ(pager.set->mFingerId, -1);
}

TEST(Widget_ScrollableSetTest, SetIndexClamps) {
    // Each pair is the index asked for and the index expected; 7 is cut to the last page and -1
    // raised to the first.
    const int cases[][2] = {{7, 2}, {-1, 0}, {1, 1}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        Pager pager(3);
        pager.set->setIndex(c[0]);
        EXPECT_EQ(pager.set->getIndex(), c[1]);
        // No frame is played, so the offset must follow in the call itself. For page 0 the product
        // is -0, which compares equal to 0.
        EXPECT_EQ(pager.set->getInternalScrollPosition(), -100.0f * float(c[1]));
    }
}

TEST(Widget_ScrollableSetTest, ZeroSpacingIsRefused) {
    // A set of width 0 starts with spacing 0, a value that setDistanceBetween itself turns down.
    Widget_ScrollableSet set(14, Vector2(160, 240), Vector2(0, 480));
    EXPECT_EQ(set.getDistanceBetween(), 0.0f);
    EXPECT_FALSE(set.setDistanceBetween(0.0f));
    EXPECT_TRUE(set.setDistanceBetween(50.0f));
    EXPECT_FALSE(set.setDistanceBetween(0.0f));
    // A refused call leaves the earlier spacing of 50 in force.
    EXPECT_EQ(set.getDistanceBetween(), 50.0f);
}

// Nothing sets the spacing here, so it stays 0 and an offset cannot be divided by it to find a
// page. The index must still name one of the two pages.
TEST(Widget_ScrollableSetTest, ZeroWidthSetKeepsItsIndex) {
    FingerScript script;
    auto* set = script.add(new Widget_ScrollableSet(14, Vector2(160, 240), Vector2(0, 480)));
    for (int i = 0; i < 2; ++i) set->addGroup(script.add(new Widget_Group(100 + i, Vector2(), Vector2(80, 80))));
    // A zero-width box holds no finger: drive the drag slots as the manager would.
    FingerInfo finger;
    // The finger has moved 10 units to the left since its last position, which gives the set a
    // real drag to work on.
    finger.position = Vector2(150, 240);
    finger.lastPosition = Vector2(160, 240);
    EXPECT_TRUE(set->acceptNewFingerEntered(1, &finger));
    set->releaseFingerMoved(1, &finger);
    EXPECT_EQ(set->getIndex(), 0);
    set->releaseFingerUp(1, &finger);
    script.play({frame(30)});
    EXPECT_EQ(set->getInternalScrollPosition(), 0.0f);
    // With spacing 0 both pages rest at offset 0, so the offset is fixed while either index is
    // accepted.
    EXPECT_GE(set->getIndex(), 0);
    EXPECT_LE(set->getIndex(), 1);
}

// The slider's box covers y 420 to 460, inside the set's area. Touches at y 440 go to the slider,
// those at y 240 to the set.
struct Linked {
    Pager pager;
    Widget_Slider* slider;
    explicit Linked(int pageCount) : pager(pageCount) {
        slider = pager.script.add(new Widget_Slider(9, Vector2(160, 440), Vector2(200, 40)));
        slider->setHandleSize(Vector2(20, 40));
        // Linking comes after the pages are added, because the slider's step count is taken from
        // the number of pages.
        pager.set->linkSlider(slider);
    }
};

TEST(Widget_ScrollableSetTest, LinkedSliderFollowsThePages) {
    Linked linked(3);
    EXPECT_FLOAT_EQ(linked.slider->mStep, 0.005f);
    // Three pages have two gaps between them.
    EXPECT_EQ(linked.slider->mStepCount, 2);
    EXPECT_EQ(linked.slider->mScrollSet, linked.pager.set);
    linked.pager.set->setIndex(1);
    // Page 1 of 0 to 2 is the value 0.5. The slider reports whole steps, so the result may be off
    // by one step of 0.005.
    EXPECT_NEAR(linked.slider->getValue(), 0.5f, 0.005f);
    linked.pager.set->setIndex(2);
    EXPECT_NEAR(linked.slider->getValue(), 1.0f, 0.005f);
    // Springing back from past the first page: 0 while beyond it.
    linked.pager.set->setIndex(0);
    // The 40-unit drag leaves the offset at +20. Unclamped, that would be a value of -0.1.
    linked.pager.script.play({down(100, 240), frame(), move(101, 240), frame(), move(141, 240), frame()});
    EXPECT_EQ(linked.slider->getValue(), 0.0f);
}

TEST(Widget_ScrollableSetTest, SliderDrivesTheSet) {
    Linked linked(3);
    // The handle at the track's right end: value 1, the last page at once.
    linked.pager.script.play({down(250, 440, 2), frame()});
    // One step of 0.005 on the 200 units of travel is 1 unit, hence the tolerance.
    EXPECT_NEAR(linked.pager.set->getInternalScrollPosition(), -200.0f, 1.0f);
    EXPECT_EQ(linked.pager.set->getIndex(), 2);
    // The slider places the set directly, so no speed may remain that would carry it on.
    EXPECT_EQ(linked.pager.set->mVelocity, 0.0f);
    // Another slider is not listened to.
    Widget_Slider stranger(99, Vector2(160, 440), Vector2(200, 40));
    // A new slider stands at 0, so heeding it would send the set back to page 0.
    linked.pager.set->sliderMoved(&stranger);
    EXPECT_EQ(linked.pager.set->getIndex(), 2);
}

// A single page has no gap to divide by: the value must be 0 and the set must not move, whichever
// of the two is touched.
TEST(Widget_ScrollableSetTest, OnePageLeavesALinkedSliderAtZero) {
    Pager lone(1);
    auto* moved = lone.script.add(new Widget_Slider(9, Vector2(160, 440), Vector2(200, 40)));
    moved->setValue(0.7f);
    lone.set->linkSlider(moved);
    // The raw mValue is read, since a rounded getValue could hide a small remainder. Linking has
    // replaced the 0.7.
    EXPECT_EQ(moved->mValue, 0.0f);
    EXPECT_EQ(moved->mStepCount, 0);

    Linked linked(1);
    EXPECT_EQ(linked.slider->mStep, 0.001f);
    linked.pager.set->setIndex(0);
    linked.pager.script.play({down(250, 440, 2), frame(), up(2), frame(3)});
    EXPECT_EQ(linked.pager.set->getInternalScrollPosition(), 0.0f);
    EXPECT_EQ(linked.pager.set->getIndex(), 0);
    // A swipe of 51 units would turn the page if there were a second one; here it springs back.
    linked.pager.script.play({down(200, 240), frame(), move(201, 240), frame(), move(150, 240), frame(), up(),
                              frame(60)});
    EXPECT_EQ(linked.pager.set->getInternalScrollPosition(), 0.0f);
    EXPECT_EQ(linked.slider->mValue, 0.0f);
}

TEST(Widget_ScrollableSetTest, TapReachesAButtonOnAPage) {
    Pager pager(2);
    auto* button = pager.script.add(new Widget_PushButton(31, Vector2(260, 240), Vector2(60, 40)), 5);
    pager.pages[1]->addWidget(button);
    pager.set->setIndex(1);
    pager.script.play({frame()});
    // Page 1's shift of -100 takes the button from 260 to 160. The test stops here if that fails,
    // because the taps below would miss it.
    ASSERT_EQ(button->getWorldPosition(), Vector2(160, 240));
    pager.script.mLog.clear();
    expectLines(pager.script.play({down(165, 245), frame(), up(), frame()}),
                {"frame 2", "focus w31 DOWN_ACCEPTED", "off=-100 idx=1", "focus w31 UP", "frame 3",
                 "event w31 b1 i1=0 i2=0 f1=0 f2=0", "off=-100 idx=1"});
    // A drag that starts on the button is taken over by the set.
    pager.script.mLog.clear();
    // x 150 is still inside the button's 130 to 190, so it is the drag, not leaving the box, that
    // moves the finger to the set.
    pager.script.play({down(165, 245, 2), frame(), move(150, 245, 2), frame()});
    // Entries 0 and 3 are the frame lines and entry 2 is the sample. The button loses the finger
    // before the set reports it.
    EXPECT_EQ(pager.script.mLog[1], "focus w31 DOWN_ACCEPTED");
    EXPECT_EQ(pager.script.mLog[4], "focus w31 LOST");
    EXPECT_EQ(pager.script.mLog[5], "focus w14 ENTERED");
}

}  // namespace
