#include "Flow/Screen_PerformanceTest.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GraphicsGL.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/PlatformManager.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::ScreenManager;
using Tovik::GameSettings;
using Tovik::Screen_PerformanceTest;

namespace {

// A play screen that counts the rebuilds of its graphics.
class PlayStandIn : public Tovik::ZQScreen {
public:
    // Takes the identity of the real play screen, so that the performance test finds it on the
    // stack when it rebuilds the graphics or clears the stack.
    PlayStandIn() : ZQScreen(Tovik::ST_Game) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void recreateGraphicsContext() override { ++sRecreated; }
    // Static, because the tests hold no pointer to the play screen and it is gone by the end of
    // some of them. SetUp() puts it back to 0.
    static int sRecreated;
};
int PlayStandIn::sRecreated = 0;

// -1 without a row.
int setting(const char* name) {
    Quendal::DatabaseIterator row(1000, "SELECT Value FROM Settings WHERE Name = ?",
                                  {Quendal::DatabaseValue(std::string(name))});
    return row.next() ? row.getIntAtIndex(0) : -1;
}

// Frames of one length.
struct Frames {
    float dt;
    int count;
};

class PerformanceTestTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&build), 50);
        // 9 is a marker that the test screen does not store for either setting in these cases.
        // Finding it afterwards means that nothing was written.
        ASSERT_TRUE(mDatabase.openShipped("UPDATE Settings SET Value = 9 WHERE Name IN ('Graphics', 'TargetFramerate');"));
        mSavedRenderToTexture = Quendal::GraphicsGL::getExtensions().renderToTexture;
        // With render to texture the test begins at level 4; without it at level 1. The flag is
        // global, so the old value is kept for TearDown().
        Quendal::GraphicsGL::getExtensions().renderToTexture = true;
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        PlayStandIn::sRecreated = 0;
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        // Popping only queues the change. The commit and one more frame let the screens go before
        // the flags and settings they used are put back.
        ScreenManager::commitScreenChanges();
        mFrames.step();
        Quendal::GraphicsGL::getExtensions().renderToTexture = mSavedRenderToTexture;
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    static void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_PerformanceTest) request->screen = new Screen_PerformanceTest();
        if (request->name == Tovik::ST_Game) request->screen = new PlayStandIn();
    }

    // The test over a play screen, its layout loaded.
    Screen_PerformanceTest* openTest() {
        push(Tovik::ST_Game);
        mFrames.step();
        push(Tovik::ST_PerformanceTest);
        mFrames.step();
        return top<Screen_PerformanceTest>();
    }

    // Frames fed straight to the screen, so each lasts exactly as scripted.
    static void feed(Screen_PerformanceTest* screen, std::initializer_list<Frames> runs) {
        for (const Frames& run : runs) {
            for (int i = 0; i < run.count; ++i) screen->update(run.dt, true);
        }
    }

    // The cast is unchecked and a missing widget would be dereferenced, so this needs a layout
    // that has loaded.
    static std::string label(Screen_PerformanceTest* screen, int id) {
        return static_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(id))->getText();
    }

    static float bar(Screen_PerformanceTest* screen) {
        return static_cast<Quendal::Widget_ProgressBar*>(screen->mWidgetManager->getWidget(0))->getValue();
    }

    TestSupport::TestDatabase mDatabase;
    // Stands in for the screens that would follow and records each push. The record of 515 is how
    // the tests see that the hub was reached.
    TestSupport::StubScreenLoader mStandIns{{515, 520}};
    bool mSavedRenderToTexture = false;
};

// Four frames of a quarter second warm up; a window of 2 frames of half a
// second (the two left out) and 75 frames whose times add up to exactly 3 s.
const Frames kWarmUp = {0.25f, 4};

TEST_F(PerformanceTestTest, TheFrameThatEndsTheWarmUpShowsAnEmptyWindow) {
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->mStarted);
    // Starts from the value the empty window must change: a rate of 0 sets it to 0, and the next
    // frame at 64 sets it back to 1.
    GameSettings::TargetFramerate = 1;
    feed(screen, {{0.25f, 3}});
    EXPECT_FALSE(screen->mWarmedUp);
    feed(screen, {{0.25f, 1}});
    EXPECT_TRUE(screen->mWarmedUp);
    EXPECT_EQ(bar(screen), 0.0f);
    EXPECT_EQ(label(screen, Screen_PerformanceTest::W_RATE), "0");
    EXPECT_EQ(GameSettings::TargetFramerate, 0);
    // One frame of 1/64 s reads as 64 frames a second, so the live rate covers the new window
    // alone and none of the warm-up.
    feed(screen, {{1.0f / 64.0f, 1}});
    EXPECT_EQ(label(screen, Screen_PerformanceTest::W_RATE), "64");
    EXPECT_EQ(GameSettings::TargetFramerate, 1);
}

// The average must be above 25; above 35 as well for the full frame rate.
struct WindowCase {
    // Also becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    Frames shortA;
    Frames shortB;
    int level;            // after the window
    int graphics;         // stored, 9 untouched
    int targetFramerate;  // stored, 9 untouched
};

class PerformanceWindowTest : public PerformanceTestTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PerformanceWindowTest, TheAverageDecidesTheLevelAndTheFrameRate) {
    const WindowCase& c = GetParam();
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    // The two half-second frames are the longest of the window, so they are the ones left out of
    // both the count and the time. With shortB still to come the window has not reached its 4 s.
    feed(screen, {kWarmUp, {0.5f, 2}, c.shortA});
    EXPECT_FALSE(screen->mFinished);
    EXPECT_EQ(screen->mLevel, 4) << "the window is still open";
    feed(screen, {c.shortB});
    EXPECT_EQ(screen->mLevel, c.level);
    EXPECT_EQ(setting("Graphics"), c.graphics);
    EXPECT_EQ(setting("TargetFramerate"), c.targetFramerate);
    // A result is stored exactly when the test ends. A failed window at level 4 only steps down to
    // 2 and stores nothing yet.
    EXPECT_EQ(screen->mFinished, c.graphics != 9);
}

// All lengths are powers of two, so the sums reach 3 s without rounding and the averages 25 and 35
// fall exactly on the limits. That is what tells "above" from "at least".
INSTANTIATE_TEST_SUITE_P(
    Averages, PerformanceWindowTest,
    ::testing::Values(
        // 21/16 + 54/32 = 3 s: (77 - 2) / 3 = 25, which fails.
        WindowCase{.name = "25", .shortA = {1.0f / 16, 21}, .shortB = {1.0f / 32, 54}, .level = 2, .graphics = 9,
                   .targetFramerate = 9},
        // 87/32 + 18/64 = 3 s: (107 - 2) / 3 = 35, not above 35.
        WindowCase{.name = "35", .shortA = {1.0f / 32, 87}, .shortB = {1.0f / 64, 18}, .level = 4, .graphics = 4,
                   .targetFramerate = 0},
        // 191/64 + 1/64 = 3 s: (194 - 2) / 3 = 64.
        WindowCase{.name = "64", .shortA = {1.0f / 64, 191}, .shortB = {1.0f / 64, 1}, .level = 4, .graphics = 4,
                   .targetFramerate = 1}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string("average") + info.param.name; });

// Three slow windows: levels 4, 2 and 1 with memory classes 512, 128 and
// 64, each step rebuilding the play screen's graphics, then "Graphics" 0,
// the progress notice and the hub.
TEST_F(PerformanceTestTest, ThreeSlowWindowsStepDownToNothingAndLeaveForTheHub) {
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    auto* platform = Quendal::PlatformManager::getInstancePtr();
    EXPECT_EQ(platform->memoryClass, 512);
    EXPECT_EQ(platform->platformFlags,
              platform->resolutionClass | platform->deviceClass | platform->generationClass | 512);
    // Opening the test already rebuilt the play screen once, for level 4.
    EXPECT_EQ(PlayStandIn::sRecreated, 1);
    // Leaving out two frames gives 30 frames in 3.75 s, which is still 8 a second and far below
    // the limit of 25.
    const Frames slowWindow = {0.125f, 32};  // 4 s at 8 frames a second

    feed(screen, {kWarmUp, slowWindow});
    EXPECT_EQ(screen->mLevel, 2);
    EXPECT_EQ(platform->memoryClass, 128);
    EXPECT_EQ(label(screen, Screen_PerformanceTest::W_MESSAGE), "Lightening the effects to keep things smooth");
    // No second warm-up is fed: the next window opens as soon as the level has stepped down.
    feed(screen, {slowWindow});
    EXPECT_EQ(screen->mLevel, 1);
    EXPECT_EQ(platform->memoryClass, 64);
    EXPECT_EQ(label(screen, Screen_PerformanceTest::W_MESSAGE), "Fewest effects for the smoothest play");
    // One rebuild for each of the levels 4, 2 and 1. Ending the test does not add a fourth.
    EXPECT_EQ(PlayStandIn::sRecreated, 3);
    EXPECT_EQ(setting("Graphics"), 9);
    // Empties the record, so that the single notice counted below must come from the last window.
    mShell.clear();
    feed(screen, {slowWindow});
    EXPECT_TRUE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), 0);
    // The frame rate is stored only along with a passed window, so the marker is still there.
    EXPECT_EQ(setting("TargetFramerate"), 9);
    ASSERT_EQ(mShell.count(Tovik::MID_NotifyPerformanceTestProgress), 1);
    EXPECT_FLOAT_EQ(mShell.received(Tovik::MID_NotifyPerformanceTestProgress)[0]
                        .properties.getValueForKey("percent")->asFloat(),
                    0.85f);
    feed(screen, {slowWindow});
    EXPECT_EQ(mShell.count(Tovik::MID_NotifyPerformanceTestProgress), 1) << "finished: nothing more";
    // The frames fed by hand did not run the screen manager. These do, and they carry out the
    // queued change to the hub.
    mFrames.run(120);
    EXPECT_EQ(mStandIns.records(515).size(), 1u);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_PerformanceTest), nullptr);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_Game), nullptr);
}

TEST_F(PerformanceTestTest, WithoutRenderToTextureTheTestStartsAtLevelOne) {
    Quendal::GraphicsGL::getExtensions().renderToTexture = false;
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mLevel, 1);
    EXPECT_EQ(Quendal::PlatformManager::getInstancePtr()->memoryClass, 64);
    // At level 1 there is nothing left to step down to, so a single slow window ends the test with
    // 0.
    feed(screen, {kWarmUp, {0.125f, 32}});
    EXPECT_TRUE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), 0);
}

// The two frames left out fill the whole window: no division, the window
// fails and the level steps down; regainedTop then starts again at 4.
TEST_F(PerformanceTestTest, AWindowWithNothingLeftFailsAndRegainingTopRestartsAtFour) {
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    // Two frames of 2 s fill the 4 s. Leaving both out makes 0 frames in 0 s, which has no
    // average.
    feed(screen, {kWarmUp, {2.0f, 2}});
    EXPECT_EQ(screen->mLevel, 2);
    EXPECT_FALSE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), 9);
    // Switched off to show that coming back to the top restarts at 4 even where a fresh start
    // would choose level 1.
    Quendal::GraphicsGL::getExtensions().renderToTexture = false;
    screen->regainedTop();
    EXPECT_EQ(screen->mLevel, 4);
    EXPECT_FALSE(screen->mWarmedUp);
    EXPECT_EQ(screen->mTime, 0.0f);
    EXPECT_EQ(screen->mFrames, 0);
    EXPECT_EQ(screen->mLongestFrame, 0.0f);
    EXPECT_EQ(screen->mSecondLongestFrame, 0.0f);
}

TEST_F(PerformanceTestTest, TheBackKeyDoesNotLeave) {
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    for (int i = 0; i < 3; ++i) {
        backKey();
        mFrames.step();
    }
    EXPECT_EQ(top<Screen_PerformanceTest>(), screen);
}

// A layout that does not load leaves the test measuring unseen, and it
// still ends and leaves.
TEST_F(PerformanceTestTest, AFailedLayoutStillMeasuresAndEnds) {
    // Malformed on purpose: the second tag is cut off, so the parser fails and no widget is built.
    mFiles.mFiles[Screen_PerformanceTest::kLayout] = "<Widgets><Widget";
    Screen_PerformanceTest* screen = openTest();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mStarted);
    EXPECT_EQ(screen->mWidgetManager->getWidget(Screen_PerformanceTest::W_RATE), nullptr);
    // 192 frames of 1/64 s are 3 s; with the two long ones left out the average is 64, so level 4
    // passes although no label can show it.
    feed(screen, {kWarmUp, {0.5f, 2}, {1.0f / 64, 192}});
    EXPECT_TRUE(screen->mFinished);
    EXPECT_EQ(setting("Graphics"), 4);
    mFrames.run(120);
    EXPECT_EQ(mStandIns.records(515).size(), 1u);
}

}  // namespace
