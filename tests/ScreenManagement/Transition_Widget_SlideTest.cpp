#include "ScreenManagement/Transition_Widget_Slide.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/TransitionLoader.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quendal;
using TransitionTest::keys;

namespace {

// Screen 1, the old one: two plain widgets, a group, a widget renamed to 5
// and one renamed to 900 after they were added, so the manager's highest id
// stays 4. Screen 2, the new one: three plain widgets. Screen 3 has no widget
// manager. All widgets are 20 x 20 points on a 320 x 480 screen.
class WidgetScreen : public GameScreen {
public:
    explicit WidgetScreen(unsigned name) : GameScreen(name) {
        if (name == 3) return;
        mWidgetManager = new WidgetManager(nullptr, ScreenCoord::sScreenSize);
        const Vector2 size(20, 20);
        if (name == 1) {
            add(new Widget(0, WT_PUSH_BUTTON, Vector2(160, 100), size, WO_PORTRAIT, 1));
            add(new Widget(1, WT_LABEL, Vector2(100, 400), size, WO_PORTRAIT, 1));
            add(new Widget_Group(2, Vector2(160, 240), size));
            add(new Widget(3, WT_LABEL, Vector2(200, 200), size, WO_PORTRAIT, 1))->setName("5");
            add(new Widget(4, WT_LABEL, Vector2(60, 300), size, WO_PORTRAIT, 1))->setName("900");
        } else {
            add(new Widget(0, WT_PUSH_BUTTON, Vector2(160, 50), size, WO_PORTRAIT, 1));
            add(new Widget(1, WT_LABEL, Vector2(250, 300), size, WO_PORTRAIT, 1));
            add(new Widget(2, WT_LABEL, Vector2(30, 450), size, WO_PORTRAIT, 1));
        }
    }
    ~WidgetScreen() override { delete mWidgetManager; }
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}

    Widget* add(Widget* widget) {
        mWidgetManager->addWidget(widget, 1);
        return widget;
    }
    Vector2 at(int id) const { return mWidgetManager->getWidget(id)->getWorldPosition(); }
};

void loadWidgetScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new WidgetScreen(parameters->name);
}

const float kFrame = 1.0f / 64.0f;

class Transition_Widget_SlideTest : public TransitionTest::KindTest {
protected:
    void SetUp() override { ScreenManager::addScreenLoader(makeCallback(&loadWidgetScreen), 50); }

    // Screen `from` on the stack, `to` pushed under a 1 s widget slide with
    // the game's keys and any others given.
    void start(unsigned from, unsigned to, PropertyList properties) {
        ScreenManager::pushScreen(from);
        ScreenManager::update(0.0f);
        properties.setValueForKey("slideDirection", Property(Vector2(0, 1)));
        properties.setValueForKey("numScreensInStack", Property(1));
        properties.setValueForKey("highestWidgetIndex", Property(5));
        ScreenManager::pushScreen(to);
        ScreenManager::commitScreenChanges(TT_WIDGET_SLIDE, 1.0f, properties);
        ASSERT_EQ(1u, ScreenManager::mTransitions.size());
    }
    static WidgetScreen* screen(int index) { return static_cast<WidgetScreen*>(ScreenManager::getScreenAt(index)); }

    // Frames until the covered report, noting the frame each watched widget
    // of the top screen first moved in.
    static int coverWatching(const std::vector<int>& ids, std::map<int, int>& firstMove) {
        return runWatching(ids, firstMove, [] { return ScreenManager::mCurrentTransitionPhase == 2; });
    }
    // Frames until the transition is gone, likewise.
    static int finishWatching(const std::vector<int>& ids, std::map<int, int>& firstMove) {
        return runWatching(ids, firstMove, [] { return !ScreenManager::isTransitioning(); });
    }

    template <typename Done>
    static int runWatching(const std::vector<int>& ids, std::map<int, int>& firstMove, Done done) {
        int frame = 0;
        while (!done()) {
            std::map<int, Vector2> before;
            WidgetScreen* top = static_cast<WidgetScreen*>(ScreenManager::peekTop());
            for (int id : ids) before[id] = top->at(id);
            ScreenManager::update(kFrame);
            ++frame;
            // The frame of the exchange moves the new widgets off at once.
            if (ScreenManager::peekTop() != top) continue;
            for (int id : ids) {
                if (!firstMove.count(id) && !(top->at(id) == before[id])) firstMove[id] = frame;
            }
            if (frame > 200) {
                ADD_FAILURE() << "the transition does not end";
                break;
            }
        }
        return frame;
    }

    static void expectNear(const Vector2& expected, const Vector2& actual) {
        EXPECT_NEAR(expected.X, actual.X, 1e-3f);
        EXPECT_NEAR(expected.Y, actual.Y, 1e-3f);
    }
};

TEST_F(Transition_Widget_SlideTest, OldWidgetsLeaveDownwardAndNewOnesComeDownFromAboveLowestFirst) {
    start(1, 2, PropertyList());
    std::map<int, int> left;
    coverWatching({0, 1, 2, 5, 900}, left);
    // The sweep comes up from below: the lower widget leaves first.
    ASSERT_TRUE(left.count(0) && left.count(1));
    EXPECT_LT(left[1], left[0]);
    WidgetScreen* old = screen(0);
    expectNear(Vector2(160, 580), old->at(0));
    expectNear(Vector2(100, 880), old->at(1));
    expectNear(Vector2(200, 680), old->at(5));
    // A group never moves by itself; an id above both limits is not touched.
    EXPECT_EQ(Vector2(160, 240), old->at(2));
    EXPECT_EQ(Vector2(60, 300), old->at(900));

    // The exchange: the new widgets jump 480 points up.
    ScreenManager::update(kFrame);
    WidgetScreen* fresh = screen(1);
    ASSERT_EQ(ScreenManager::peekTop(), fresh);
    expectNear(Vector2(160, 50 - 480), fresh->at(0));
    std::map<int, int> arrived;
    finishWatching({0, 1, 2}, arrived);
    ASSERT_EQ(3u, arrived.size());
    EXPECT_LT(arrived[2], arrived[1]);
    EXPECT_LT(arrived[1], arrived[0]);
    expectNear(Vector2(160, 50), fresh->at(0));
    expectNear(Vector2(250, 300), fresh->at(1));
    expectNear(Vector2(30, 450), fresh->at(2));
    // The old screen's widgets stayed where the covering left them.
    expectNear(Vector2(160, 580), old->at(0));
}

// Without stagger the new widgets all start with the uncovering and each
// takes half the duration: a quarter of a second in, all are halfway.
TEST_F(Transition_Widget_SlideTest, WithoutStaggerEveryWidgetSlidesForHalfTheDuration) {
    start(1, 2, keys({{"slideStagger", Property(0)}}));
    std::map<int, int> left;
    coverWatching({0, 1}, left);
    for (int i = 0; i < 16; ++i) ScreenManager::update(kFrame);
    WidgetScreen* fresh = screen(1);
    expectNear(Vector2(160, 50 - 240), fresh->at(0));
    expectNear(Vector2(250, 300 - 240), fresh->at(1));
    expectNear(Vector2(30, 450 - 240), fresh->at(2));
    // They started two frames into the uncovering half (the covered frame
    // and the report take the first two), so the end cuts off the last frame
    // of their slide, and a widget stays where its slide got to.
    std::map<int, int> arrived;
    finishWatching({}, arrived);
    EXPECT_NEAR(50.0f, fresh->at(0).Y, 1.2f);
    EXPECT_LT(fresh->at(0).Y, 50.0f);
    EXPECT_NEAR(450.0f, fresh->at(2).Y, 1.2f);
}

// With the in flag clear nothing of the old screen moves, to the end.
TEST_F(Transition_Widget_SlideTest, WithTheInFlagClearOnlyTheNewWidgetsSlide) {
    start(1, 2, keys({{"widgetSlideIn", Property(0)}}));
    std::map<int, int> left;
    coverWatching({0, 1, 5}, left);
    EXPECT_TRUE(left.empty());
    std::map<int, int> arrived;
    finishWatching({0, 1, 2}, arrived);
    EXPECT_EQ(3u, arrived.size());
    EXPECT_EQ(Vector2(160, 100), screen(0)->at(0));
    EXPECT_EQ(Vector2(100, 400), screen(0)->at(1));
    expectNear(Vector2(160, 50), screen(1)->at(0));
}

TEST_F(Transition_Widget_SlideTest, WithoutAWidgetManagerThePhasesStillRun) {
    start(3, 3, PropertyList());
    const Transition_Widget_Slide& slide = *static_cast<Transition_Widget_Slide*>(ScreenManager::mTransitions[0]);
    EXPECT_TRUE(slide.mWidgetTimes.empty());
    std::vector<unsigned> phases;
    for (int frame = 0; frame < 100 && ScreenManager::isTransitioning(); ++frame) {
        ScreenManager::update(kFrame);
        if (phases.empty() || phases.back() != ScreenManager::mCurrentTransitionPhase)
            phases.push_back(ScreenManager::mCurrentTransitionPhase);
    }
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 4}), phases);
    EXPECT_EQ(2u, ScreenManager::mScreenStack.size());
}

// Behind another transition, whose covered report has the screens
// exchanged, the slide must neither touch the old screen's widgets once that
// screen is deleted nor take the old screen for the new one: it reports
// covered only after the exchange, and the new widgets end at rest even when
// the first transition's end cuts the slide short.
TEST_F(Transition_Widget_SlideTest, BehindAnotherTransitionItWaitsForTheExchangeAndLeavesTheNewWidgetsAtRest) {
    struct Case {
        const char* name;
        unsigned first;
        float frame;
        int framesBeforeTheSlide;
    };
    const Case cases[] = {
        {.name = "committed four frames into a fade", .first = TT_FADE, .frame = kFrame, .framesBeforeTheSlide = 4},
        {.name = "with an iris at 15 frames a second", .first = TT_IRIS, .frame = 1.0f / 15.0f,
         .framesBeforeTheSlide = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(makeCallback(&loadWidgetScreen), 50);
        ScreenManager::pushScreen(1);
        ScreenManager::update(0.0f);
        ScreenManager::popScreen(true);
        ScreenManager::pushScreen(2);
        ScreenManager::commitScreenChanges(c.first, 1.0f);
        for (int i = 0; i < c.framesBeforeTheSlide; ++i) ScreenManager::update(c.frame);
        ScreenManager::commitScreenChanges(TT_WIDGET_SLIDE, 1.0f,
                                           keys({{"slideDirection", Property(Vector2(0, 1))},
                                                 {"numScreensInStack", Property(1)},
                                                 {"highestWidgetIndex", Property(5)}}));
        ASSERT_EQ(2u, ScreenManager::mTransitions.size());
        const Transition_Widget_Slide* slide =
            static_cast<Transition_Widget_Slide*>(ScreenManager::mTransitions.back());
        bool coveredBeforeTheExchange = false;
        for (int frame = 0; ScreenManager::isTransitioning(); ++frame) {
            ASSERT_LT(frame, 200) << "the transitions do not end";
            ScreenManager::update(c.frame);
            if (!ScreenManager::isTransitioning()) break;
            const bool exchanged = ScreenManager::peekTop() != nullptr && ScreenManager::peekTop()->mName == 2;
            if (!slide->mSlidingIn && !exchanged) coveredBeforeTheExchange = true;
        }
        EXPECT_FALSE(coveredBeforeTheExchange);
        ASSERT_EQ(1u, ScreenManager::mScreenStack.size());
        WidgetScreen* fresh = screen(0);
        expectNear(Vector2(160, 50), fresh->at(0));
        expectNear(Vector2(250, 300), fresh->at(1));
        expectNear(Vector2(30, 450), fresh->at(2));
    }
}

}  // namespace
