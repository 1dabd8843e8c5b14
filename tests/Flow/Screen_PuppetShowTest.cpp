#include "Flow/Screen_PuppetShow.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game_AgentsStory.h"
#include "Flow/StoryScreenTestSupport.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Label.h"
#include "ScreenManagement/Transition.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "support/PresentFiles.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Widget;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_PuppetShow;

namespace {

// The screen ids are copied to plain unsigned so they compare directly with request names and with
// the vectors from stackIds().
const unsigned kShow = Tovik::ST_PuppetShow;
const unsigned kBackdrop = Tovik::ST_MenuBackground;
const unsigned kWorld = Tovik::ST_WorldSelect;
const unsigned kLevels = Tovik::ST_LevelSelect;
const unsigned kGame = Tovik::ST_Game;

// A show that plays until its screen leaves, and one that lasts a tenth of a second.
const char* const kEndless = "<PuppetShow><Scene><Camera isMainCamera=\"\"/></Scene></PuppetShow>";
const char* const kShort =
    "<PuppetShow><Scene><Camera isMainCamera=\"\"/><Duration value=\"0.1\"/></Scene></PuppetShow>";

class PuppetShowScreenTest : public MenuScreenTest::Fixture {
protected:
    // The base fixture goes first because the later steps use its frame stepper. The settings are
    // static, so they are reset here as well as in TearDown; otherwise a storyline or pack index
    // from another test would steer where a show leads.
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&buildShow), 50);
        ASSERT_TRUE(mDatabase.openShipped());
        GameSettings::resetToDefaults();
        serve("/Test/endless.ps", kEndless);
        serve("/Test/short.ps", kShort);
    }
    // The screens go before the settings are reset and before the base fixture is torn down, since
    // a living screen may still use both. The extra frame after the commit lets the removal run
    // its course.
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The game's loader lives in the menus library; this suite builds the show screen itself.
    static void buildShow(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == kShow) request->screen = new Screen_PuppetShow();
    }

    // A script needs both entries, its text and its path in the list of present files. A test that
    // wants a missing file simply doesn't serve it, as with /Test/missing.ps.
    void serve(const std::string& path, const std::string& text) {
        mFiles.mFiles[path] = text;
        mPresent.mPresent.insert(path);
    }

    // Opens the show with its script path added to the caller's properties, and returns the screen
    // found on top. Callers check the result for null before they use it.
    Screen_PuppetShow* openShow(const std::string& file, Quendal::PropertyList more = {}) {
        more.setValueForKey("PuppetShowFile", file);
        open(kShow, more);
        return top<Screen_PuppetShow>();
    }

    // Hands the canvas event straight to the screen, past touch input, so the tap takes effect at
    // once and no frame passes. That keeps the gaps between taps exact.
    static void tapCanvas(Screen_PuppetShow* screen) {
        Widget::WidgetActionRet ret;
        ret.valInt1 = Quendal::Widget_Canvas::CE_TAP;
        screen->handleEvent(Screen_PuppetShow::W_CANVAS, ret, screen->mWidgetManager->getWidget(0));
    }
    static bool hintShown(Screen_PuppetShow* screen) {
        return screen->mWidgetManager->getWidget(Screen_PuppetShow::W_SKIP_HINT)->mVisible;
    }
    // Runs frames of dt until the show's clock reaches t.
    void runUntil(Screen_PuppetShow* screen, float t, float dt = 0.05f) {
        // The margin of 0.0001 absorbs float rounding: 38 steps of 0.05 may add up to slightly
        // under 1.9, and without it one more frame would run and the gap would be 1.95. The limit
        // of 1000 frames ends the loop if the show's clock stands still.
        for (int i = 0; i < 1000 && screen->mShow.mTime < t - 0.0001f; ++i) mFrames.step(dt);
    }
    // Frames until the show screen is stacked (under the cover of its transition).
    void waitForShow() {
        // Gives up after 200 frames, so callers still have to check that the screen is there.
        for (int i = 0; i < 200 && ScreenManager::getScreenWithName(kShow) == nullptr; ++i) mFrames.step();
    }
    // Frames until the screen manager is idle, at most count.
    void settle(int count = 240) {
        // The loop has no early exit: each call runs the full count, and the clocks of the screens
        // move on by all those frames.
        for (int i = 0; i < count; ++i) mFrames.step();
    }

    TestSupport::TestDatabase mDatabase;
    TestSupport::PresentFiles mPresent{1};
    // The show's own id isn't in this list, because buildShow has to supply the real screen for
    // it.
    TestSupport::StubScreenLoader mStandIns{{kBackdrop, kWorld, kLevels, kGame, Tovik::ST_MenuOverlay}};
};

// The two gaps lie just either side of the two-second limit. At 1.9 s the hint is still up and the
// second tap finishes the show; at 2.1 s the hint has gone, so the same tap counts as a first one
// and brings the hint back.
TEST_F(PuppetShowScreenTest, ATapShowsTheHintAndASecondWithinTwoSecondsSkips) {
    const struct {
        const char* name;
        float gap;  // seconds between the taps
        bool skips;
    } cases[] = {{"1.9 s later", 1.9f, true}, {"2.1 s later", 2.1f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_PuppetShow* screen = openShow("/Test/endless.ps");
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(hintShown(screen));
        tapCanvas(screen);
        EXPECT_TRUE(hintShown(screen));
        EXPECT_FALSE(screen->mFinished);
        // The gap is measured on the show's clock from the moment of the first tap, as the clock
        // may already have moved while the screen opened.
        const float from = screen->mShow.mTime;
        runUntil(screen, from + c.gap);
        EXPECT_EQ(hintShown(screen), c.skips);
        tapCanvas(screen);
        EXPECT_EQ(screen->mFinished, c.skips);
        EXPECT_TRUE(hintShown(screen));
        // The frames give a skipped show time to hand over to world select. In the other case they
        // show that a lone second tap doesn't make the show leave later.
        settle(80);
        EXPECT_EQ(FrameStepper::stackIds().back(), c.skips ? kWorld : kShow);
        // Each case starts from an empty stack, so the show of one case can't be taken for that of
        // the next.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// Covers the path that tapCanvas goes round: a touch at a screen position has to reach the canvas
// and come back as its tap event.
TEST_F(PuppetShowScreenTest, ARealTapOnTheCanvasShowsTheHint) {
    Screen_PuppetShow* screen = openShow("/Test/endless.ps");
    ASSERT_NE(screen, nullptr);
    // The tap is set for the next frame, and three frames are run so that it is delivered and
    // handled.
    mFrames.tap(mFrames.frame() + 1, {160, 300});
    mFrames.run(3);
    EXPECT_TRUE(hintShown(screen));
    EXPECT_FALSE(screen->mFinished);
}

TEST_F(PuppetShowScreenTest, ATitleWithoutADurationFadesInAndOutOverThreeSeconds) {
    Screen_PuppetShow* screen = openShow("/Test/endless.ps", props({{"TitleText", "Once upon a time"}}));
    ASSERT_NE(screen, nullptr);
    auto* title = static_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(Screen_PuppetShow::W_TITLE));
    EXPECT_EQ(title->getText(), "Once upon a time");
    // The values fit linear fades of half a second at each end of the three seconds: at 0.25 s,
    // 0.25 / 0.5 * 255 = 127.5, cut to 127, and at 2.75 s the remaining 0.25 s gives the same. At
    // 3.0 s the title is hidden, so its colour isn't checked.
    const struct {
        float t;
        bool visible;
        unsigned char channel;  // every channel, alpha included
    } cases[] = {{0.25f, true, 127}, {1.0f, true, 255}, {2.75f, true, 127}, {3.0f, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // The clock is set by hand and the title updated directly, so each sample is taken at an
        // exact time rather than at a frame boundary.
        screen->mShow.mTime = c.t;
        screen->_updateTitle();
        EXPECT_EQ(title->mVisible, c.visible);
        if (c.visible) {
            EXPECT_EQ(title->mTextColor, Quendal::Color(c.channel, c.channel, c.channel, c.channel));
        }
    }
    // And the clock is the show's own.
    screen->mShow.mTime = 0.0f;
    // The last case above hid the title, so it is shown again before the clock restarts from zero.
    title->mVisible = true;
    // 29 frames of 0.1 s reach 2.9 s, with the title still up; two more reach 3.1 s, past its end.
    // Stopping short of 3.0 keeps float rounding out of the result.
    mFrames.run(29, 0.1f);
    EXPECT_TRUE(title->mVisible);
    mFrames.run(2, 0.1f);
    EXPECT_FALSE(title->mVisible);
}

TEST_F(PuppetShowScreenTest, TheHeldTransitionGoesOnOnceTheShowHasLoaded) {
    // Eight sections: the read parses the first, each frame one more.
    serve("/Test/slow.ps", "<PuppetShow><Scene><Camera isMainCamera=\"\"/></Scene><Scene/><Scene/><Scene/>"
                           "<Scene/><Scene/><Scene/><Scene/></PuppetShow>");
    // The opener gives the transition a screen to start from.
    push(MenuScreenTest::kOpener);
    mFrames.step();
    ScreenManager::pushScreen(kShow, props({{"PuppetShowFile", "/Test/slow.ps"}}));
    ScreenManager::commitScreenChanges(1, 0.5f);
    waitForShow();
    auto* screen = top<Screen_PuppetShow>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mPauseTransitions);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    // The elapsed time is kept to prove the hold. It is compared for exact equality after four
    // frames, since a held transition may not gain even a little.
    const float held = ScreenManager::mTransitions.front()->mElapsed;
    // One section from the read and one for each of these four frames still leave some of the
    // eight unparsed, so the show can't have loaded yet.
    mFrames.run(4);
    EXPECT_FALSE(screen->mShow.mLoaded);
    EXPECT_FALSE(screen->mTransitionsResumed);
    EXPECT_EQ(ScreenManager::mTransitions.front()->mElapsed, held);
    // The loop stops on the frame that completes the load, and the screen must have released the
    // transition by then. The transition itself gets one more frame before its time is expected to
    // have moved.
    for (int i = 0; i < 5 && !screen->mShow.mLoaded; ++i) mFrames.step();
    EXPECT_TRUE(screen->mShow.mLoaded);
    EXPECT_TRUE(screen->mTransitionsResumed);
    mFrames.step();
    EXPECT_GT(ScreenManager::mTransitions.front()->mElapsed, held);
    // Under the transition the show gets a hundredth of the time.
    const float clock = screen->mShow.mTime;
    // A frame of 0.1 s may move the show by 0.1 / 100 = 0.001 s. The transition must still be
    // running afterwards, or the reduced rate would not have applied to the whole frame.
    mFrames.step(0.1f);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    EXPECT_NEAR(screen->mShow.mTime - clock, 0.001f, 1e-5f);
}

TEST_F(PuppetShowScreenTest, AShowThatEndsUnderATransitionLeavesOnlyAfterIt) {
    // At a hundredth of the speed, 0.0005 s of show takes 0.05 s of frames, while the transition
    // lasts 2 s. The show is therefore over early on, and the screen has to wait.
    serve("/Test/tiny.ps", "<PuppetShow><Scene><Camera isMainCamera=\"\"/><Duration value=\"0.0005\"/></Scene>"
                           "</PuppetShow>");
    push(MenuScreenTest::kOpener);
    mFrames.step();
    ScreenManager::pushScreen(kShow, props({{"PuppetShowFile", "/Test/tiny.ps"}}));
    ScreenManager::commitScreenChanges(1, 2.0f);
    waitForShow();
    auto* screen = top<Screen_PuppetShow>();
    ASSERT_NE(screen, nullptr);
    int frames = 0;
    // mFinished is checked after each frame, so a failure names the frame on which the screen
    // left. The limit of 300 ends the loop if the transition hangs.
    while (ScreenManager::isTransitioning() && frames < 300) {
        mFrames.step();
        ++frames;
        ASSERT_FALSE(screen->mFinished) << "left under the transition at frame " << frames;
    }
    // The show's own time ran out long before the cover lifted.
    EXPECT_GT(screen->mShow.mTime, 0.0005f);
    // Tells the two ways out of the loop apart: the transition has really ended, and the frame
    // limit wasn't what stopped it.
    EXPECT_FALSE(ScreenManager::isTransitioning());
    mFrames.step();
    EXPECT_TRUE(screen->mFinished);
    settle(80);
    EXPECT_EQ(FrameStepper::stackIds().back(), kWorld);
}

// Each row sets up a place in the story, ends the show and checks three results: the screen on
// top, the pack index and the number of interstitial messages.
TEST_F(PuppetShowScreenTest, AfterTheShowTheGameGoesWhereTheStoryLeads) {
    // The rows use designated initializers, which must follow the order in which the fields are
    // declared. Fields a row leaves out keep the defaults given here.
    const struct {
        const char* name;
        int storyline = 1000;
        int packIndex = 0;
        bool atPreoff = false;
        bool payoffIntro = false;
        bool skipped = false;
        bool lastLevelOfLastPack = false;
        unsigned top;
        std::string nextShow = "";  // for a show on top
        // The index moves on just in the rows that start at pack 2 of storyline 1002, where 2
        // becomes 3 whether or not the show was skipped. The other rows expect the index they
        // started with.
        int packIndexAfter;
        int interstitials = 0;
    } cases[] = {
        {.name = "a preoff plays its level", .storyline = 1001, .atPreoff = true, .top = kGame, .packIndexAfter = 0},
        {.name = "an unskipped payoff intro plays the payoff", .storyline = 1002, .payoffIntro = true, .top = kShow,
         .nextShow = "/Tovik/Payoffs/agents_payoff_0.puppetshow", .packIndexAfter = 0},
        {.name = "a skipped payoff intro goes on to world select", .storyline = 1002, .payoffIntro = true,
         .skipped = true, .top = kWorld, .packIndexAfter = 0},
        {.name = "a skipped payoff intro at the agents' third pack goes on to the fourth's payoff",
         .storyline = 1002, .packIndex = 2, .payoffIntro = true, .skipped = true, .top = kWorld, .packIndexAfter = 3},
        {.name = "the agents' third pack: the fourth's payoff", .storyline = 1002, .packIndex = 2, .top = kWorld,
         .packIndexAfter = 3},
        {.name = "the last level of the last pack", .storyline = 1000, .packIndex = 8, .lastLevelOfLastPack = true,
         .top = kWorld, .packIndexAfter = 8, .interstitials = 1},
        {.name = "the last pack, not its last level", .storyline = 1000, .packIndex = 8, .top = kWorld,
         .packIndexAfter = 8},
        {.name = "otherwise world select", .storyline = 1001, .packIndex = 1, .skipped = true, .top = kWorld,
         .packIndexAfter = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings::resetToDefaults();
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.packIndex;
        GameSettings::currentLevelPackName = "LP_ONE";
        // Level indices start at zero, so the last level is the count minus one. Index 0 serves
        // the row that is in the last pack but not at its last level.
        GameSettings::currentLevelIndex =
            c.lastLevelOfLastPack ? GameSettings::getLevelCountForChapter("LP_ONE") - 1 : 0;
        GameSettings::mAtPreoff = c.atPreoff;
        // The level is set for each row, but mAtPreoff is true in just one. A row that went to the
        // level without that flag would end with the wrong screen on top.
        GameSettings::mLevelAfterPreoff = "/Tovik/Levels/zorb_drop_shaft";
        Quendal::PropertyList more;
        if (c.payoffIntro) more.setValueForKey("IsPayoffIntro", 1);
        Screen_PuppetShow* screen = openShow("/Test/endless.ps", more);
        ASSERT_NE(screen, nullptr);
        // Messages sent while the show opened are dropped, so the count and the first id below
        // belong to the hand-over alone.
        mShell.clear();
        screen->_nextScreen(c.skipped);
        // If the second call took effect, the row that expects one interstitial would count two.
        screen->_nextScreen(c.skipped);  // asked once only
        settle(100);
        const std::vector<unsigned> stack = FrameStepper::stackIds();
        ASSERT_FALSE(stack.empty());
        EXPECT_EQ(stack.back(), c.top);
        // The old and the new show share one id, so the script path is what proves that the payoff
        // has replaced the show just left.
        if (c.top == kShow) {
            EXPECT_EQ(top<Screen_PuppetShow>()->mShow.mPath, c.nextShow);
        } else if (c.top == kWorld) {
            // The whole stack is compared, which also rules out a show left lying under world
            // select.
            EXPECT_EQ(stack, (std::vector<unsigned>{kBackdrop, kWorld}));
        }
        EXPECT_EQ(GameSettings::currentLevelPackIndex, c.packIndexAfter);
        EXPECT_EQ(mShell.count(Tovik::MID_ShowLevelInterstitial), c.interstitials);
        if (c.interstitials > 0) {
            const std::vector<int> ids = mShell.ids();
            EXPECT_EQ(ids.front(), Tovik::MID_ShowLevelInterstitial);
        }
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(PuppetShowScreenTest, AMissingOrUnplayableScriptLeavesForWorldSelectBeforeAnythingShows) {
    // Each script fails at a different point: this one is cut off and not well-formed, the next
    // has the wrong root element, and the third has no scene. The missing file in the list below
    // fails before there is any text to parse.
    serve("/Test/broken.ps", "<PuppetShow><Scene></PuppetShow");
    serve("/Test/other.ps", "<Show><Scene/></Show>");
    serve("/Test/empty.ps", "<PuppetShow/>");
    // Its camera's curve file is not there: the curves never give the camera
    // animation a length.
    serve("/Test/no_curve.ps", "<PuppetShow><Scene><Camera isMainCamera=\"\"/><CameraCurves"
                               " pos_x=\"/Test/gone_x.xml\" pos_y=\"/Tovik/Curves/show_pan_y.xml\""
                               " height=\"/Tovik/Curves/show_zoom_height.xml\"/></Scene><Scene/></PuppetShow>");
    for (const char* file :
         {"/Test/missing.ps", "/Test/broken.ps", "/Test/other.ps", "/Test/empty.ps", "/Test/no_curve.ps"}) {
        SCOPED_TRACE(file);
        push(MenuScreenTest::kOpener);
        mFrames.step();
        // As the rules push a show: under an iris.
        ScreenManager::pushScreen(kShow, props({{"PuppetShowFile", file}}));
        ScreenManager::commitScreenChanges(4, 0.5f);
        int frames = 0;
        // A failed load must not leave the transition held for good. The loop runs until no
        // transition is active and the show is off the top, and reaching 300 frames counts as
        // frozen.
        while (frames < 300 && (ScreenManager::isTransitioning() || FrameStepper::stackIds().back() == kShow)) {
            mFrames.step();
            ++frames;
            // The screen is looked up again after each frame because it may be destroyed during
            // any of them, and a kept pointer would then dangle. Once it is gone the lookup gives
            // null and the check is passed over.
            if (auto* screen = dynamic_cast<Screen_PuppetShow*>(ScreenManager::getScreenWithName(kShow))) {
                EXPECT_FALSE(screen->mShow.mLoaded);
            }
        }
        EXPECT_LT(frames, 300) << "frozen";
        const std::vector<unsigned> stack = FrameStepper::stackIds();
        // Counts through the whole stack, since a failed show could also remain below the top
        // screen.
        EXPECT_EQ(std::count(stack.begin(), stack.end(), kShow), 0);
        EXPECT_EQ(stack.back(), kWorld);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(PuppetShowScreenTest, TheBackKeyGoesToLevelSelectOnce) {
    Screen_PuppetShow* screen = openShow("/Test/endless.ps");
    ASSERT_NE(screen, nullptr);
    backKey();
    mFrames.step();
    // The second press comes one frame later, while the screen is already leaving. It must not ask
    // for level select again, which is why a single record is expected.
    backKey();
    settle(80);
    EXPECT_EQ(FrameStepper::stackIds().back(), kLevels);
    EXPECT_EQ(mStandIns.records(kLevels).size(), 1u);
}

TEST_F(PuppetShowScreenTest, TheIntroButtonRebuildsTheStackWithTheIntro) {
    Screen_PuppetShow* screen = openShow("/Test/endless.ps");
    ASSERT_NE(screen, nullptr);
    // The button's event goes directly to the screen, with the button itself as the sender.
    screen->handleEvent(Screen_PuppetShow::W_INTRO, Widget::WidgetActionRet(),
                        screen->mWidgetManager->getWidget(Screen_PuppetShow::W_INTRO));
    settle(80);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, kShow}));
    // The top screen is fetched anew, as the old pointer belongs to the show that was replaced.
    // Both have the same id, so the path shows that this one is the intro.
    auto* rebuilt = top<Screen_PuppetShow>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->mShow.mPath, "/PuppetShows/intro_01.ps");
    EXPECT_TRUE(rebuilt->mShow.mLoaded);
}

TEST_F(PuppetShowScreenTest, TheSoundtrackPausesUnderAPushedScreenAndIsFreedOnExit) {
    // Any sound manager left from earlier is torn down first, so that init starts afresh with this
    // sound list.
    Quendal::SoundManager::teardown();
    ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    Quendal::SharedPtr<Quendal::SoundEffectInstance> soundtrack;
    {
        Screen_PuppetShow* screen = openShow("/Test/endless.ps", props({{"SoundtrackID", 420}}));
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->mShow.mSoundtrack);
        // The test keeps its own reference, so the instance can still be asked for its state
        // whatever the screen does with its own.
        soundtrack = screen->mShow.mSoundtrack;
        EXPECT_EQ(soundtrack->getState(), Quendal::SoundEffectInstance::SS_PLAYING);
        push(Tovik::ST_MenuOverlay);
        mFrames.step();
        EXPECT_EQ(soundtrack->getState(), Quendal::SoundEffectInstance::SS_PAUSED);
        ScreenManager::popScreen(true);
        ScreenManager::commitScreenChanges();
        mFrames.step();
        EXPECT_EQ(soundtrack->getState(), Quendal::SoundEffectInstance::SS_PLAYING);
        // The first pop removed the overlay and let the soundtrack play on; this one removes the
        // show itself.
        ScreenManager::popScreen(true);
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
    const Quendal::SoundManager::SoundGroup* group = Quendal::SoundManager::getInstancePtr()->getSoundGroup(420);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->sounds.size(), 1u);
    // The group's resource must be gone although the test still holds the instance, so the release
    // can't depend on the last reference being dropped.
    EXPECT_TRUE(group->sounds[0].resource.isNull());
    // The test's reference is given up before the teardown, so the instance doesn't outlive the
    // manager.
    soundtrack = Quendal::SharedPtr<Quendal::SoundEffectInstance>();
    Quendal::SoundManager::teardown();
}

// Follows the whole way from choosing a level, through the show that comes before it, to the play
// screen, using the shipped show instead of a test script.
TEST_F(PuppetShowScreenTest, TheVillainsFirstLevelPlaysItsShowAndThenTheLevel) {
    push(kBackdrop);
    mFrames.step();
    push(kLevels);
    mFrames.step();
    // The level tile's tap.
    GameSettings::goPlayLevel("/Tovik/Levels/zorb_drop_shaft", false, -1);
    settle(60);
    auto* screen = top<Screen_PuppetShow>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mShow.mPath, "/Tovik/Payoffs/zorb_preoff_0.puppetshow");
    EXPECT_TRUE(screen->mShow.mLoaded);
    EXPECT_TRUE(screen->mShow.mPlaying);
    // The show plays to its end; then the level.
    for (int i = 0; i < 60 * 10 && FrameStepper::stackIds().back() == kShow; ++i) mFrames.step();
    // The wait above ends when the show leaves the top or after 600 frames; these frames let the
    // change to the play screen finish.
    settle(60);
    EXPECT_EQ(FrameStepper::stackIds().back(), kGame);
    ASSERT_FALSE(mStandIns.records(kGame).empty());
    // The level was asked for without an extension, and the play screen receives it with .png
    // added.
    EXPECT_EQ(mStandIns.records(kGame).back()->properties["Level"].asString(), "/Tovik/Levels/zorb_drop_shaft.png");
    // The flag has to be cleared on the way, because a show that ends while it is set leads to the
    // level again.
    EXPECT_FALSE(GameSettings::mAtPreoff);
}

}  // namespace

// ---------------------------------------------------------------------------
// The characters of the screens a show replaces


namespace {

class PuppetShowCharactersTest : public StoryTest::StoryLevelTest {
protected:
    // The character source is a static pointer, so the old value is kept for TearDown to restore.
    void SetUp() override {
        StoryLevelTest::SetUp();
        mSavedSource = Tovik::WorldCharacterSource::sSource;
        Tovik::WorldCharacterSource::sSource = &mSource;
    }
    // The order matters: the screens go first, while their characters still exist, then the
    // characters, and then the source, which must stop pointing at mSource before this fixture is
    // destroyed. mFrames is null if the test stopped before creating it.
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        if (mFrames) mFrames->run(2);
        Quendal::CharacterManager::getInstancePtr()->flush();
        Tovik::WorldCharacterSource::sSource = mSavedSource;
        StoryLevelTest::TearDown();
    }

    static void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == kShow) request->screen = new Screen_PuppetShow();
        if (request->name == kGame) request->screen = new Tovik::Screen_Game_AgentsStory();
    }

    Tovik::SkeletonCharacterSource mSource;
    Tovik::WorldCharacterSource* mSavedSource = nullptr;
};

// The rule pops the play screen and its pause menu before it pushes the show,
// whose arrival flushes every character: nothing may touch one afterwards
// (the sanitizers watch).
TEST_F(PuppetShowCharactersTest, TheShowFlushesTheCharactersOfTheScreensItReplaces) {
    mFrames = std::make_unique<TestSupport::FrameStepper>();
    ASSERT_TRUE(mFrames->hasGL());
    // With drawing on, the draw code runs too, so a screen that kept a flushed character would
    // touch it there as well as in its updates.
    mFrames->setDrawing(true);
    ScreenManager::addScreenLoader(Quendal::makeCallback(&build), 50);
    TestSupport::StubScreenLoader standIns({Tovik::ST_MenuOverlay, kBackdrop, kWorld});
    GameSettings::currentStoryline = 1002;
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelIndex = 0;
    GameSettings::loadFluidTextures();
    ScreenManager::pushScreen(kGame, props({{"Level", "/Tovik/Levels/agents_tube_run.png"}}));
    ScreenManager::commitScreenChanges();
    mFrames->run(30);
    auto* game = dynamic_cast<Tovik::Screen_Game*>(ScreenManager::peekTop());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->mLoadComplete);
    // Shows that the character exists before the show arrives; without this, the null check at the
    // end would prove nothing.
    ASSERT_NE(Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1002), nullptr);
    // The overlay stands in for the pause menu, so the payoff starts with two screens to clear
    // away.
    ScreenManager::pushScreen(Tovik::ST_MenuOverlay);
    ScreenManager::commitScreenChanges();
    mFrames->run(2);

    Tovik::ScreenSettings::goPayoff(0);
    mFrames->run(120);
    // The show must be alone on the stack, with both the play screen and the overlay gone.
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{kShow}));
    auto* show = dynamic_cast<Screen_PuppetShow*>(ScreenManager::peekTop());
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->mShow.mPath, "/Tovik/Payoffs/agents_payoff_0.puppetshow");
    EXPECT_TRUE(show->mShow.mPlaying);
    EXPECT_EQ(Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1002), nullptr);
}

}  // namespace
