#include "Flow/Screen_Game.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/Screen_ComicStrip.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/DeepPushHandler.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Achievements/Achievement.h"
#include "Achievements/AchievementManager.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/Transition_Iris.h"
#include "Utilities/DatabaseIterator.h"
#include "Graphics/Camera.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Sound/SoundManagerFixture.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/ParticleDescription.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_Game;
using Tovik::World;

namespace {

// Tests that count frames rely on this length: 60 calls make one second of play, and 30 make half
// a second.
const float kFrame = 1.0f / 60.0f;

PropertyList props(std::initializer_list<std::pair<const char*, Property>> values) {
    PropertyList list;
    for (const auto& v : values) list.setValueForKey(v.first, v.second);
    return list;
}

// The hero story's screen, counting the hooks the tests watch.
class WatchedPlayScreen : public Tovik::Screen_Game_TovikStory {
public:
    // Counts before it forwards, so the number also covers a step that is entered but fails
    // inside. The loading test needs exactly one call, whichever half of the loading ends last.
    void _finalLoadStep() override {
        ++finalSteps;
        Screen_Game_TovikStory::_finalLoadStep();
    }
    // With realOutcome off, the base hook does not run and the screen does not note the win. The
    // next update then reports it again, so two updates with the state won give a count of 2.
    void _gameWon() override {
        ++won;
        if (realOutcome) Screen_Game_TovikStory::_gameWon();
    }
    void _gameLost() override {
        ++lost;
        if (realOutcome) Screen_Game_TovikStory::_gameLost();
    }
    // The force flag is stored in the order of the calls and the base still runs, so a test can
    // compare the whole series, for example {true} for one forced remark.
    void _goIdleEvent(bool force) override {
        idleEvents.push_back(force);
        Screen_Game_TovikStory::_goIdleEvent(force);
    }
    // Both talk hooks replace the base and do not call it: no animation is touched, and the list
    // keeps the order of starts and stops as "play <name>" and "stop".
    void _playTalkAnimation(std::string& name) override { talk.push_back("play " + name); }
    void _stopTalkAnimation(bool) override { talk.push_back("stop"); }
    Quendal::WidgetManager* widgets() { return mWidgetMgr; }
    int finalSteps = 0;
    int won = 0;
    int lost = 0;
    // The outcome hooks run for real (the rules tests), not only counted.
    bool realOutcome = false;
    std::vector<bool> idleEvents;
    std::vector<std::string> talk;
};

// The game's loader builds the storyline screen for 513; these tests play
// the hero story, so this one builds that screen.
struct PlayScreenLoader {
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Game) request->screen = new WatchedPlayScreen();
    }
};

// Base of the play screen tests. A screen made by open() belongs to mScreen and is updated by
// hand; one made by push() belongs to the screen manager and runs with mFrames, and mScreen stays
// out of it. A test should not mix the two for one screen, since each owner destroys what it
// holds.
class PlayScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        // The log threshold is global. It is saved before it is raised to fatal, and TearDown
        // writes the saved value back.
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        ASSERT_TRUE(mDatabase.openShipped());
        GameSettings::resetToDefaults();
        // The defaults are the hero story, its second pack and that pack's third level, both
        // indices counting from 0. This keeps the special rules for the first level, such as the
        // finger hint, out of a test that does not ask for them.
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackIndex = 1;
        GameSettings::currentLevelIndex = 2;
        GameSettings::currentLevelName = "L_GOAL_BASIN";
        // A fixed seed makes the random draws of a test repeat from run to run. Tests that depend
        // on particular draws seed again right before them.
        std::srand(7);
    }

    void TearDown() override {
        // The screen goes before the frame stepper, because its textures and widgets were made
        // while the stepper's GL context was up.
        mScreen.reset();
        mFrames.reset();
        // The fluid table is global and keeps its textures after the test. Dropping all three
        // references of each fluid stops the next test from starting with textures that belong to
        // a context that is gone.
        for (TK::FluidDescription& d : TK::FluidDescriptions) {
            d.mTexture = d.mTexture2 = d.mTexture3 = Quendal::SharedPtr<Quendal::Texture>();
        }
        GameSettings::resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The engine for a screen of that size: GL, screen size, an empty stack.
    bool start(Vector2 screen = Vector2(320, 480)) {
        // May be called again within a test: each call replaces the stepper, so a table of cases
        // can run on different screen sizes. The false return is for machines without a GL
        // context, where the test is skipped and not failed.
        mFrames = std::make_unique<FrameStepper>(screen);
        if (!mFrames->hasGL()) return false;
        ScreenManager::mLayerCount = 2;  // as the shell sets it: the world, then the displays
        GameSettings::loadFluidTextures();
        return true;
    }

    // A screen built and loaded as the screen manager does: properties, then enter.
    WatchedPlayScreen& open(const PropertyList& properties) {
        // The new screen is built before the old one is destroyed by the assignment, so for a
        // moment two exist. The reference returned holds only until the next open() or until
        // mScreen is reset.
        mScreen = std::make_unique<WatchedPlayScreen>();
        mScreen->loadPropertyList(properties);
        mScreen->enter();
        return *mScreen;
    }

    // 513 pushed through the screen manager and one frame run.
    WatchedPlayScreen* push(const PropertyList& properties) {
        // Returns null when 513 is not on the stack after the frame, or when another loader built
        // it as a different class. The callers assert on that before using the pointer, which the
        // screen manager owns and which dies when the screen is popped.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &PlayScreenLoader::build), 50);
        ScreenManager::pushScreen(Tovik::ST_Game, properties);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        return dynamic_cast<WatchedPlayScreen*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    }

    // Calls the screen's update alone: no touches are fed, nothing is drawn and the screen manager
    // does not run. Tests that need those use mFrames instead.
    static void frames(Screen_Game& screen, int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) screen.update(dt, true);
    }

    // Null when the layout has no widget with that id or when it is not a label, so a test of a
    // doubtful widget asserts on the result first.
    static Widget_Label* label(WatchedPlayScreen& screen, int id) {
        return dynamic_cast<Widget_Label*>(screen.widgets()->getWidget(id));
    }

    std::unique_ptr<FrameStepper> mFrames;
    std::unique_ptr<WatchedPlayScreen> mScreen;
    PlayScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    int mSavedSeverity = 0;
};

// This has to be a macro in the test body: GTEST_SKIP returns from the function it stands in, and
// from a helper it would only leave the helper. Inside a loop it ends the whole test and not just
// the case. The arguments go on to start(), and without any the default screen of 320 x 480 is
// used.
#define START_OR_SKIP(...) \
    if (!start(__VA_ARGS__)) GTEST_SKIP() << "no GL context"

const std::string kTallLevel = "/Tovik/Levels/test.png";    // 80 x 132 cells: taller than a screen
const std::string kShortLevel = "/Tovik/Levels/goal_basin.png";  // 80 x 120 cells: one screen
const std::string kVillainLevel = "/Tovik/Levels/zorb_drop_shaft.png";  // the villain's first level

// A level of plain dirt under an open top, columns x rows cells; its object
// file carries the level properties given.
std::string paintedLevel(int columns, int rows, const std::string& properties = "", const std::string& objects = "") {
    // The picture starts as all dirt, then the top quarter is opened, rounded down: 130 rows give
    // 32 open rows above 98 of dirt, and 40 rows give 10 above 30.
    std::vector<std::string> picture(size_t(rows), std::string(size_t(columns), '1'));
    for (int r = 0; r < rows / 4; ++r) picture[size_t(r)] = std::string(size_t(columns), '0');
    // Properties and objects are pasted in as ready markup without escaping, so the caller has to
    // pass well-formed elements. Left empty, they give a level without goals or special rules.
    return WorldTest::writeLevel(picture, "<Objects><Properties>" + properties + "</Properties>" + objects + "</Objects>");
}

// Builds the markup of one object for paintedLevel's last argument; several are simply joined. The
// place is given in grid cells and not in world units, and moreProperties lands inside the
// object's own property list, which is how a seed gets its StarType.
std::string object(const std::string& name, const std::string& type, const std::string& file, int column, int row,
                   const std::string& moreProperties = "") {
    return "<Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(column) + "," + std::to_string(row) +
           "\"/><Properties><Property name=\"Type\" value=\"" + type + "\"/><Property name=\"Filename\" value=\"" +
           file + "\"/>" + moreProperties + "</Properties></Object>";
}

// ---------------------------------------------------------------------------
// Loading

TEST(PlayScreenColumnsTest, OneColumnPer120thOfTheHeightAcrossTheWidthFrom80To90) {
    struct Case {
        const char* name;
        Vector2 screen;
        int columns;
    };
    // The count is width * 120 / height, held between 80 and 90. 340 x 480 gives 85, inside the
    // range; 1024 x 1024 would give 120 and is cut to 90; 320 x 640 would give 60 and is raised to
    // 80. A height of 0 must not be divided by and gives the lower limit.
    const Case cases[] = {
        {.name = "2:3 phone", .screen = Vector2(320, 480), .columns = 80},
        {.name = "3:4 tablet", .screen = Vector2(768, 1024), .columns = 90},
        {.name = "wider than 3:4", .screen = Vector2(1024, 1024), .columns = 90},
        {.name = "very wide", .screen = Vector2(4000, 480), .columns = 90},
        {.name = "narrower than 2:3", .screen = Vector2(320, 640), .columns = 80},
        {.name = "between", .screen = Vector2(340, 480), .columns = 85},
        {.name = "no height", .screen = Vector2(320, 0), .columns = 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Screen_Game::worldColumns(c.screen), c.columns);
    }
}

TEST_F(PlayScreenTest, TheWorldIsBuiltWithTheScreensColumns) {
    // The picture has 100 columns, more than the grid's 80 or 90, so the count found can only come
    // from the screen's shape and not from the image.
    for (Vector2 screen : {Vector2(320, 480), Vector2(768, 1024)}) {
        SCOPED_TRACE(screen.X);
        START_OR_SKIP(screen);
        // A level image wider than the grid is cropped to the grid's columns.
        WatchedPlayScreen& s = open(props({{"Level", paintedLevel(100, 140)}}));
        ASSERT_NE(s.mWorld->mGrid, nullptr);
        EXPECT_EQ(s.mWorld->mGrid->mColumns, Screen_Game::worldColumns(screen));
    }
}

TEST_F(PlayScreenTest, OnlyTheHeightOfCameraSizeIsUsedTheWidthFollowsTheScreen) {
    struct Case {
        Vector2 screen;
        Vector2 expected;
    };
    // The width is the given height times the screen's ratio: 60 * 320 / 480 = 40 and 60 * 768 /
    // 1024 = 45. The 999 in the property must leave no trace.
    for (const Case& c : {Case{Vector2(320, 480), Vector2(40, 60)}, Case{Vector2(768, 1024), Vector2(45, 60)}}) {
        SCOPED_TRACE(c.screen.X);
        START_OR_SKIP(c.screen);
        // Only the properties are loaded and enter() is not called: camera size and home position
        // have to be right from the level half alone, before any layout is there.
        mScreen = std::make_unique<WatchedPlayScreen>();
        mScreen->loadPropertyList(
            props({{"Level", kTallLevel}, {"CameraSize", Vector2(999, 60)}, {"CameraPos", Vector2(3, 4)}}));
        EXPECT_NEAR(mScreen->mCamera->getSize().X, c.expected.X, 1e-4);
        EXPECT_NEAR(mScreen->mCamera->getSize().Y, c.expected.Y, 1e-4);
        EXPECT_NEAR(mScreen->mCameraHomeSize.X, c.expected.X, 1e-4);
        EXPECT_EQ(mScreen->mCameraHomePos.X, 3.0f);
        EXPECT_EQ(mScreen->mCamera->getPosition().Y, 4.0f);
    }
}

TEST_F(PlayScreenTest, TheTwoLoadingHalvesMayEndInEitherOrderAndTheFinalStepRunsOnce) {
    START_OR_SKIP();
    const PropertyList level = props({{"Level", kTallLevel}});
    {
        WatchedPlayScreen& s = open(level);  // level first, then the layout
        EXPECT_EQ(s.finalSteps, 1);
        EXPECT_TRUE(s.mLoadComplete);
        EXPECT_TRUE(s.finishedLoading());
    }
    // The reverse order: enter() brings the layout while no level is known. The final step must
    // hold back until loadPropertyList supplies the level, and the update between the two must not
    // trigger it.
    mScreen = std::make_unique<WatchedPlayScreen>();
    mScreen->enter();  // the layout first
    EXPECT_EQ(mScreen->finalSteps, 0);
    EXPECT_FALSE(mScreen->mLoadComplete);
    mScreen->update(kFrame, true);  // nothing runs before loading ends
    EXPECT_FALSE(mScreen->mLoadComplete);
    mScreen->loadPropertyList(level);
    EXPECT_EQ(mScreen->finalSteps, 1);
    EXPECT_TRUE(mScreen->mLoadComplete);
    // The hook must not run again once loading is complete, so a few ordinary updates follow and
    // the count has to stay at 1.
    frames(*mScreen, 3);
    EXPECT_EQ(mScreen->finalSteps, 1);
}

TEST_F(PlayScreenTest, JustWatchingPlaysNoMusicHidesTheSliderAndNeverJudgesTheLevel) {
    START_OR_SKIP();
    for (int watching : {0, 1}) {
        SCOPED_TRACE(watching);
        // The manager is torn down and started anew for each case, so that music left from the
        // playable round cannot be taken for music of the watched one.
        Quendal::SoundManager::teardown();
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
        WatchedPlayScreen& s = open(props({{"Level", kTallLevel}, {"JustWatching", watching}}));
        ASSERT_NE(s.mWorld->mGameState, nullptr);
        for (int i = 0; i < 2; ++i) {
            // The won flag is set anew before each of the two updates. The watched hook only
            // counts here, so a playable level reports both times and a watched one not at all.
            s.mWorld->mGameState->mWon = true;
            s.update(kFrame, true);
        }
        Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
        EXPECT_EQ(s.mIsPlayable, watching == 1 ? 0 : 1);
        EXPECT_EQ(sound->isMusicPlaying(), watching == 0);
        EXPECT_EQ(s.widgets()->getWidget(230)->mVisible, watching == 0);
        EXPECT_EQ(s.won, watching == 1 ? 0 : 2);
        // The screen is let go before the next round, or the line after the loop, tears down the
        // sound manager it was using.
        mScreen.reset();
    }
    Quendal::SoundManager::teardown();
}

TEST_F(PlayScreenTest, TheAgentsFirstLevelWaitsTenSecondsForTheWin) {
    struct Case {
        const char* name;
        int storyline;
        int pack;
        int level;
        const char* given;
        std::string expected;
    };
    const Case cases[] = {
        {.name = "agents 0/0", .storyline = 1002, .pack = 0, .level = 0, .given = "", .expected = "winwait:10"},
        {.name = "with its own", .storyline = 1002, .pack = 0, .level = 0, .given = "steamgnomes",
         .expected = "steamgnomes winwait:10"},
        {.name = "agents 0/1", .storyline = 1002, .pack = 0, .level = 1, .given = "", .expected = ""},
        {.name = "agents 1/0", .storyline = 1002, .pack = 1, .level = 0, .given = "", .expected = ""},
        {.name = "hero 0/0", .storyline = 1000, .pack = 0, .level = 0, .given = "", .expected = ""},
    };
    START_OR_SKIP();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level;
        PropertyList p = props({{"Level", kTallLevel}});
        // The property is left out, not set to an empty string, when the case has none. The wait
        // is added behind the level's own requirements with a space: "steamgnomes" becomes
        // "steamgnomes winwait:10", and without any it stands alone.
        if (*c.given != '\0') p.setValueForKey("LevelRequirements", c.given);
        mScreen = std::make_unique<WatchedPlayScreen>();
        // The requirements are already joined while the properties load, so the screen is not
        // entered. The storyline and both indices must be set before this call, as the rule reads
        // them here.
        mScreen->loadPropertyList(p);
        EXPECT_EQ(mScreen->mWorld->mRequirements, c.expected);
    }
}

TEST_F(PlayScreenTest, ABonusLevelHidesSliderAndGoalsAndTheCameraClimbsSixUnitsASecond) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", paintedLevel(80, 300, R"(<Property name="BonusLevel" value="1"/>)")}}));
    ASSERT_TRUE(s.mWorld->mBonusLevel);
    ASSERT_EQ(s.mWorld->mWaterBalloon, nullptr);
    EXPECT_FALSE(s.mSliderShown);
    for (int id : {240, 100, 101, 102}) EXPECT_FALSE(s.widgets()->getWidget(id)->mVisible) << id;
    // Without a balloon the target lies a screen below the camera: it climbs.
    s.mCamera->setPosition(Vector2(0, -60));
    // Measured from where the camera was just put. 30 frames of 1/60 s at six units a second make
    // a climb of 3 units.
    const float before = s.mCamera->getPosition().Y;
    frames(s, 30);
    EXPECT_NEAR(s.mCamera->getPosition().Y - before, 30 * kFrame * 6.0f, 1e-3);
}

TEST_F(PlayScreenTest, TheLastLevelOfTheStoryCachesTheInterstitialAndEveryLoadReportsReady) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelPackIndex = 8;  // the hero story's last pack
    // Index 0 is not the pack's last level, so this first load may only report ready. The second
    // half of the test moves to the last one to get the other message as well.
    GameSettings::currentLevelIndex = 0;
    WatchedPlayScreen* s = push(props({{"Level", kShortLevel}}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shell.count(Tovik::MID_LevelReady), 1);
    EXPECT_EQ(shell.count(Tovik::MID_CacheLevelInterstitial), 0);  // not the pack's last level
    shell.clear();
    // The first screen is popped and given a frame to go, so that the second push builds a new one
    // and looking up 513 by name cannot return the old.
    ScreenManager::popScreen(true);
    ScreenManager::commitScreenChanges();
    mFrames->run(1);
    // The number of levels is read from the catalogue instead of being written here, so the test
    // still hits the last index when levels are added to the pack.
    const int levels = Quendal::DatabaseManager::numResults(1000, "ID", "LevelInfo", "PackName = 'LP_ONE'");
    ASSERT_GT(levels, 0);
    GameSettings::currentLevelIndex = levels - 1;
    ASSERT_NE(push(props({{"Level", kShortLevel}})), nullptr);
    EXPECT_EQ(shell.count(Tovik::MID_CacheLevelInterstitial), 1);
    EXPECT_EQ(shell.count(Tovik::MID_LevelReady), 1);
}

TEST_F(PlayScreenTest, TheTitleIsTheLevelsNameItsFileNameOrTheChallenge) {
    ASSERT_TRUE(mDatabase.run("INSERT INTO ZorbChallengeInfo (ID, Desc) VALUES (900, 'TEST_DESC');"));
    struct Case {
        const char* name;
        const char* levelName;
        std::list<std::string> levelList;
        int challenge;
        std::string title;
    };
    // The loaded file is the same for all cases, test.png, so "test" is the fallback from its file
    // name. With a list the title comes from the third entry, which fits SetUp's level index 2,
    // and not from the loaded file. The challenge case shows the challenge's description although
    // the level has a name of its own.
    const Case cases[] = {
        {.name = "catalogue name", .levelName = "L_GOAL_BASIN", .levelList = {}, .challenge = 0,
         .title = Quendal::TextManager::getString("L_GOAL_BASIN")},
        {.name = "NULL, no list", .levelName = "NULL", .levelList = {}, .challenge = 0, .title = "test"},
        {.name = "NULL, listed", .levelName = "NULL",
         .levelList = {"/Tovik/Levels/a.png", "/Tovik/Levels/b.png", "/Tovik/Levels/goal_basin.png"}, .challenge = 0,
         .title = "goal_basin"},
        {.name = "challenge", .levelName = "L_GOAL_BASIN", .levelList = {}, .challenge = 900,
         .title = Quendal::TextManager::getString("TEST_DESC")},
    };
    START_OR_SKIP();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameSettings::currentLevelName = c.levelName;
        GameSettings::mLevelList = c.levelList;
        // The settings have to stand before open(), because the title is chosen while the screen
        // loads. The list is also set to empty for the other cases, or it would carry over from
        // the listed one.
        GameSettings::currentLevelIsChallenge = c.challenge != 0;
        GameSettings::currentLevelChallengeID = c.challenge;
        GameSettings::currentChallengeStoryLine = 1001;
        WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
        EXPECT_EQ(label(s, 110)->getText(), c.title);
        EXPECT_FALSE(s.widgets()->getWidget(212)->mVisible);  // a challenge shows no banner for itself
    }
}

// ---------------------------------------------------------------------------
// The loop

TEST_F(PlayScreenTest, SixtyFramesASecondRunOneThenTwoStepsAndALongFrameIsCapped) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    ASSERT_EQ(s.mPhysicsAccumulator, 0.0f);
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        s.update(kFrame, true);
        steps.push_back(s.mLastSteps);
    }
    // One and a half steps a frame on average, so 90 steps a second: the first frame runs one step
    // and leaves half a step over, the second adds its one and a half and runs two.
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 2}));
    // The two names must share one address. The test resets the stepper by writing
    // mPhysicsAccumulator, which would do nothing if that were a copy.
    EXPECT_FLOAT_EQ(&s.mPhysicsAccumulator == &s.mStepper.mAccumulator ? 1.0f : 0.0f, 1.0f);

    s.mPhysicsAccumulator = 0.0f;
    // 1/15 s is the longest frame that counts. At 90 steps a second it holds 6 steps, or 5 when
    // rounding leaves the last one just short, hence the range below. A frame of 0.2 s would hold
    // 18, yet must give the same steps and the same rest.
    s.update(1.0f / 15.0f, true);
    const int capped = s.mLastSteps;
    const float left = s.mPhysicsAccumulator;
    s.mPhysicsAccumulator = 0.0f;
    s.update(0.2f, true);
    EXPECT_EQ(s.mLastSteps, capped);
    EXPECT_FLOAT_EQ(s.mPhysicsAccumulator, left);
    EXPECT_GE(capped, 5);
    EXPECT_LE(capped, 6);
}

TEST_F(PlayScreenTest, TheSliderIsOfferedFromFiveUnitsTallerThanTheCamera) {
    struct Case {
        float cameraHeight;
        bool slider;
    };
    // 70 x 125 cells: 56 x 100 units, narrower than the camera so its size stays.
    START_OR_SKIP();
    // A cell is 0.8 units, so the level is 100 units high. A camera of 95 leaves exactly the 5
    // units the slider needs; one of 95.1 leaves 4.9 and gets none.
    const std::string level = paintedLevel(70, 125);
    for (const Case& c : {Case{95.0f, true}, Case{95.1f, false}}) {
        SCOPED_TRACE(c.cameraHeight);
        // The width of 0 is ignored, as it follows the screen: a height of 95 on 320 x 480 gives
        // 63.3 units, wider than the level's 56.
        WatchedPlayScreen& s = open(props({{"Level", level}, {"CameraSize", Vector2(0, c.cameraHeight)}}));
        ASSERT_FLOAT_EQ(s.mWorld->mBounds.Max.Y - s.mWorld->mBounds.Min.Y, 100.0f);
        EXPECT_EQ(s.mSliderShown, c.slider);
        EXPECT_EQ(s.mSlider->mVisible, c.slider);
        if (!c.slider) {
            // Resting at the bottom left corner of the level.
            const Vector2 expected(s.mWorld->mBounds.Min.X + s.mCameraHomeSize.X / 2,
                                   s.mWorld->mBounds.Min.Y + c.cameraHeight / 2);
            EXPECT_NEAR(s.mCamera->getPosition().X, expected.X, 1e-4);
            EXPECT_NEAR(s.mCamera->getPosition().Y, expected.Y, 1e-4);
            EXPECT_EQ(s.mCameraHomePos.Y, s.mCamera->getPosition().Y);
        }
    }
}

TEST_F(PlayScreenTest, TheCameraIsClippedBackIntoTheWorld) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    const Quendal::AABB bounds = s.mWorld->mBounds;
    // The camera's position is its centre, so it may come no closer to an edge of the world than
    // half its own size. The cases below are written as offsets from that limit.
    const Vector2 half = s.mCamera->getSize() * 0.5f;
    struct Case {
        const char* name;
        Vector2 start;
        Vector2 after;  // one frame later
    };
    // Height and width are corrected differently: 7 units too low are put right in one frame,
    // while 4 units too far left become 2 after one frame and would halve again in the next.
    const Case cases[] = {
        {.name = "below the bottom: all at once",
         .start = Vector2(0, bounds.Min.Y + half.Y - 7),
         .after = Vector2(0, bounds.Min.Y + half.Y)},
        {.name = "above the top: all at once",
         .start = Vector2(0, bounds.Max.Y - half.Y + 3),
         .after = Vector2(0, bounds.Max.Y - half.Y)},
        {.name = "past the left: half the overshoot",
         .start = Vector2(bounds.Min.X + half.X - 4, 0),
         .after = Vector2(bounds.Min.X + half.X - 2, 0)},
        {.name = "past the right: half the overshoot",
         .start = Vector2(bounds.Max.X - half.X + 4, 0),
         .after = Vector2(bounds.Max.X - half.X + 2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.mCamera->setPosition(c.start);
        s.update(kFrame, true);
        EXPECT_NEAR(s.mCamera->getPosition().X, c.after.X, 1e-3);
        EXPECT_NEAR(s.mCamera->getPosition().Y, c.after.Y, 1e-3);
    }
    // The slider follows a camera put back at the bottom: value 0 there.
    s.mCamera->setPosition(Vector2(0, bounds.Min.Y - 50));
    s.update(kFrame, true);
    // The slider's value is the camera's height as a share of its range, 0 at low and 1 at high.
    // It is computed here from the screen's own range after the clip, so the test shows that the
    // slider was moved along with the corrected camera.
    float low = 0, high = 0;
    s._sliderRange(low, high);
    EXPECT_NEAR(s.mSlider->getValue(), (s.mCamera->getPosition().Y - low) / (high - low), 2e-3);
}

TEST_F(PlayScreenTest, TheTitleShowsThreeSecondsFadingInAndOutAndWaitsForTheCamera) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget_Label* title = label(s, 110);
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(s.mTitleTimer, 3.0f);
    EXPECT_FALSE(title->mVisible);
    // While the camera controller plays a shot the title does not count down.
    s.mCameraController->queueMovement(Vector2(0, 0), s.mCameraHomeSize, 0.5f, 0.0f, 0.0f, false);
    // Five frames run with a shot queued, and the title's timer has to keep its full 3 seconds.
    // Otherwise part of the title would pass while the player watches the camera move.
    frames(s, 5);
    EXPECT_FLOAT_EQ(s.mTitleTimer, 3.0f);
    // Queue, running movement and the camera's own animations are ended one by one. If any of them
    // were still going, the title would go on waiting and the times below would be off.
    s.mCameraController->clearQueue();
    s.mCameraController->endMovement(true);
    s.mCamera->endAnimations(true);
    ASSERT_FALSE(s.mCameraController->isAnimating());

    struct Case {
        float at;  // seconds shown
        int alpha;
    };
    // Each fade lasts 0.15 s. At 0.05 s a third of it is done, 255 / 3 = 85, and at 0.1 s two
    // thirds, 170. At the end it mirrors: 2.9 s leaves 0.1 s, again 170, and 2.95 s leaves 0.05 s,
    // again 85.
    const Case cases[] = {{0.05f, 85}, {0.1f, 170}, {0.5f, 255}, {2.9f, 170}, {2.95f, 85}};
    float shown = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // A single update covers the gap to the next moment, up to 2.4 s at once. The title has to
        // count the full frame time and not the shortened time that the physics gets.
        s.update(c.at - shown, true);
        shown = c.at;
        EXPECT_TRUE(title->mVisible);
        EXPECT_NEAR(title->mTextColor.a, c.alpha, 2);
    }
    // 2.95 s and 0.06 s pass the third second, so the title and widget 120 must both be gone,
    // while the hint's fade has not started and holds its full 0.25 s.
    s.update(0.06f, true);
    EXPECT_FALSE(title->mVisible);
    EXPECT_FALSE(s.widgets()->getWidget(120)->mVisible);
    EXPECT_FLOAT_EQ(s.mHintFade, 0.25f);
}

TEST_F(PlayScreenTest, GoalIconsShowTheSecondaryGoalsAndFillAsTheyAreMet) {
    START_OR_SKIP();
    // The portal gives the level its main goal, and the two stars become the two secondary goals
    // that the counter follows.
    const std::string level =
        paintedLevel(80, 130, "",
                     object("goal", "portal", "/Tovik/Objects/portal.hs", 40, 110) +
                         object("star1", "star", "/Tovik/Objects/star.hs", 20, 10) +
                         object("star2", "star", "/Tovik/Objects/star.hs", 60, 10));
    WatchedPlayScreen& s = open(props({{"Level", level}}));
    Tovik::GameState* state = s.mWorld->mGameState;
    ASSERT_NE(state, nullptr);
    const int goals = int(state->mSecondaryGoals.size());
    ASSERT_EQ(goals, 2);
    EXPECT_EQ(label(s, 102)->mBGTexture.get(), s.mEmptyGoalTextures[0].get());  // the layout's, not set
    for (int i = 0; i < std::min(3, goals); ++i) {
        EXPECT_EQ(label(s, 100 + i)->mBGTexture.get(), s.mEmptyGoalTextures[0].get()) << i;
    }
    // The goal's state is set by hand and the counter is refreshed directly, so no fluid has to
    // reach a star.
    state->mSecondaryGoals[0].success = 1;
    s._updateStarCounter();
    EXPECT_EQ(s.mStars, 1);
    EXPECT_EQ(label(s, 100)->mBGTexture.get(), s.mFullGoalTextures[1].get());
    if (goals >= 2) {
        // A failed goal shows at icon 102 while the met one shows at icon 100: they fill from
        // opposite ends, even though this level has only two goals for the three icons.
        state->mSecondaryGoals[1].failure = 1;
        s._updateStarCounter();
        EXPECT_EQ(s.mFailedGoals, 1);
        EXPECT_EQ(label(s, 102)->mBGTexture.get(), s.mFailedGoalTextures[1].get());
    }
}

// A plain, a mega and a baby seed: one goal of each kind, and each icon
// shows its own kind's empty head (the baby's is the third set's).
TEST_F(PlayScreenTest, GoalIconsFollowEachSeedsKind) {
    START_OR_SKIP();
    auto seed = [](const char* name, int column, const char* kind) {
        return object(name, "star", "/Tovik/Objects/star.hs", column, 10,
                      std::string("<Property name=\"StarType\" value=\"") + kind + "\"/>");
    };
    const std::string level =
        paintedLevel(80, 130, "",
                     object("goal", "portal", "/Tovik/Objects/portal.hs", 40, 110) + seed("plain", 15, "plain") +
                         seed("mega", 40, "mega") + seed("baby", 65, "baby"));
    WatchedPlayScreen& s = open(props({{"Level", level}}));
    Tovik::GameState* state = s.mWorld->mGameState;
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->mSecondaryGoals.size(), 3u);
    // Asserted before the icons: the three seeds must have been read as three different kinds, or
    // equal textures below would prove nothing.
    for (int type = 0; type < 3; ++type) EXPECT_EQ(state->getNumSecondaryGoalsOfType(type), 1) << type;
    // If two sets shared a texture, an icon of the wrong kind would pass the comparison that
    // follows.
    ASSERT_NE(s.mEmptyGoalTextures[2].get(), s.mEmptyGoalTextures[0].get());
    for (int type = 0; type < 3; ++type) {
        EXPECT_EQ(label(s, 100 + type)->mBGTexture.get(), s.mEmptyGoalTextures[size_t(type)].get()) << type;
    }
}

TEST_F(PlayScreenTest, ACollectibleFliesInForTwoSecondsAndASecondPickUpReplacesIt) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget* spot = s.widgets()->getWidget(105);
    Widget* icon = s.widgets()->getWidget(106);
    // The callback is called as the world would call it, at the camera's centre, which makes the
    // expected start on the screen easy to state: half of 320 x 480.
    World::CollectedCallbackParameters first{.collectibleId = "kettle",
                                             .position = s.mCamera->getPosition(),
                                             .spriteSize = Vector2(4, 4),
                                             .color = Quendal::Color(255, 200, 0, 255)};
    s.mWorld->mCollectedCallback->invoke(&first);
    EXPECT_EQ(s.mCollectedName, "kettle");
    EXPECT_FLOAT_EQ(s.mCollectibleTimer, 2.0f);
    EXPECT_TRUE(icon->mVisible);
    s.update(kFrame, true);
    // It starts on the collectible: the camera's centre is the screen's.
    EXPECT_NEAR(icon->getLocalPosition().X, 160.0f, 1.0f);
    EXPECT_NEAR(icon->getLocalPosition().Y, 240.0f, 1.0f);

    // The second find comes half a second into the first one's flight. It must take over the name
    // and start again with the full 2 seconds, not wait in line.
    World::CollectedCallbackParameters second = first;
    second.collectibleId = "lantern";
    frames(s, 30);
    s.mWorld->mCollectedCallback->invoke(&second);
    EXPECT_EQ(s.mCollectedName, "lantern");
    EXPECT_FLOAT_EQ(s.mCollectibleTimer, 2.0f);
    // 119 frames are just under 2 s, so the icon is still on its way. Two further updates pass the
    // end with room for rounding, and the timer must then stop at exactly 0.
    frames(s, 119);
    EXPECT_GT(s.mCollectibleTimer, 0.0f);
    s.update(kFrame, true);
    s.update(kFrame, true);
    EXPECT_EQ(s.mCollectibleTimer, 0.0f);
    EXPECT_FALSE(spot->mVisible);
    // Landed on the spot, at the icon's own size.
    EXPECT_NEAR(icon->getLocalPosition().X, spot->getLocalPosition().X, 1e-3);
    EXPECT_NEAR(icon->getLocalPosition().Y, spot->getLocalPosition().Y, 1e-3);
    EXPECT_NEAR(icon->mBaseSize.X, s.mCollectibleIconSize.X, 1e-3);
}

// The icon that flies to the slot is the find's own, as its row names it,
// whatever place the find holds in its line.
TEST_F(PlayScreenTest, TheFlyingIconIsTheFindsOwnIcon) {
    START_OR_SKIP();
    struct Case {
        const char* level;
        const char* find;
    };
    // Each find is paired with the level that holds it. The two levels are there so that the icon
    // is tested for more than one place in the list of finds.
    for (const Case& c : {Case{"drain_away", "COLL_BUCKET"}, Case{"stars_and_switches", "COLL_KETTLE"}}) {
        SCOPED_TRACE(c.level);
        WatchedPlayScreen& s = open(props({{"Level", std::string("/Tovik/Levels/") + c.level + ".png"}}));
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID,
                                      std::string("SELECT IconTexture FROM CollectibleInfo WHERE BaseName='") + c.find + "'");
        ASSERT_TRUE(row.next());
        // The expected texture is read from the find's row, so the test follows the catalogue if
        // an icon is renamed.
        const std::string own = row.getStringAtIndex(0);
        World::CollectedCallbackParameters found{.collectibleId = c.find,
                                                 .position = s.mCamera->getPosition(),
                                                 .spriteSize = Vector2(4, 4),
                                                 .color = Quendal::Color(255, 255, 255, 255)};
        s.mWorld->mCollectedCallback->invoke(&found);
        s.update(kFrame, true);
        Widget_Label* icon = label(s, 106);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->mVisible);
        ASSERT_FALSE(icon->mBGTexture.isNull());
        const std::string shown = icon->mBGTexture->getFileName();
        // Only the ends are compared, as the texture's file name may carry folders in front of the
        // name stored in the row. The length is checked first, because compare would throw if the
        // start lay beyond the shorter string.
        EXPECT_TRUE(shown.size() >= own.size() && shown.compare(shown.size() - own.size(), own.size(), own) == 0)
            << "shows " << shown << ", its row names " << own;
    }
}

TEST_F(PlayScreenTest, AnExplosionShakesTheCameraLargeOrSmallByItsFlag) {
    START_OR_SKIP();
    struct Case {
        bool large;
        float amplitude;
    };
    std::vector<float> widths;
    for (const Case& c : {Case{true, 0.35f}, Case{false, 0.175f}}) {
        SCOPED_TRACE(c.large);
        WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
        // Two ordinary updates settle the camera before its resting height is read; a camera still
        // being moved into place would be counted as part of the shake.
        frames(s, 2);
        const float rest = s.mCamera->getPosition().Y;
        World::ExplosionCallbackParameters blast{.exploded = c.large};
        s.mWorld->mExplosionCallback->invoke(&blast);
        float widest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            // Only the camera is updated, not the screen. The screen's own update could pull the
            // camera back to its limits and hide part of the swing.
            s.mCamera->update(kFrame);
            widest = std::max(widest, std::fabs(s.mCamera->getPosition().Y - rest));
        }
        // The widest swing caught at 60 samples a second may miss the true peak, so half the
        // amplitude is enough here. The sharper check is the ratio of the two shakes after the
        // loop, which relies on the large case running first.
        EXPECT_GT(widest, c.amplitude * 0.5f);
        widths.push_back(widest);
    }
    // The large shake swings twice as far.
    EXPECT_NEAR(widths[0], 2.0f * widths[1], 0.05f * widths[0]);
}

TEST_F(PlayScreenTest, TheFirstLevelsHintFadesInAfterFifteenSecondsAndLoops) {
    START_OR_SKIP();
    // Pack 0 and level 0 of the hero story, set before open(): the hint's widgets are made ready
    // only while the level loads.
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelIndex = 0;
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget_Label* finger = label(s, 291);
    ASSERT_NE(finger, nullptr);
    EXPECT_TRUE(finger->mVisible);
    EXPECT_FLOAT_EQ(s.mHintTimer, 3.125f);
    EXPECT_EQ(finger->mTextColor.a, 0);
    frames(s, 60 * 15);  // the title has gone, but 15 s of play have not passed
    EXPECT_FLOAT_EQ(s.mHintTimer, 3.125f);
    EXPECT_EQ(label(s, 290)->mTextColor.a, 0);
    // The fade-in: a quarter of a second, rising all the way.
    int last = 0, fadeFrames = 0;
    // The count of 60 only keeps the test from hanging if the fade does not run. A quarter of a
    // second is 15 frames, and a frame or so passes until the 15 seconds of play are full, so
    // about 16 are expected.
    while (s.mHintFade > 0.0f && fadeFrames < 60) {
        s.update(kFrame, true);
        ++fadeFrames;
        EXPECT_GE(label(s, 290)->mTextColor.a, last);
        last = label(s, 290)->mTextColor.a;
    }
    EXPECT_NEAR(fadeFrames, 16, 2);
    EXPECT_EQ(label(s, 290)->mTextColor.a, 255);
    s.update(kFrame, true);
    // Then the finger's loop: it glides from home to the target.
    EXPECT_NEAR(finger->getLocalPosition().X, s.mHintFingerHome.X, 1e-3);
    // The timer counts down. It is set so that this one frame brings it to 0.875 s, the point of
    // the loop at which the finger has reached its target.
    s.mHintTimer = 0.875f + kFrame;
    s.update(kFrame, true);
    EXPECT_NEAR(finger->getLocalPosition().X, s.mHintFingerTarget.X, 1e-2);
    // Half a frame is left, so this update runs the timer out and the loop begins again at 3.75 s
    // with the finger invisible. The very first round starts lower, at 3.125 s.
    s.mHintTimer = kFrame / 2;
    s.update(kFrame, true);
    EXPECT_FLOAT_EQ(s.mHintTimer, 3.75f);
    EXPECT_EQ(finger->mTextColor.a, 0);
}

TEST_F(PlayScreenTest, AChallengeBannerWaitsASecondThenBouncesIn) {
    START_OR_SKIP();
    // An id without currentLevelIsChallenge means an offer on an ordinary level. With that flag
    // set the level is the challenge itself and shows no banner.
    GameSettings::currentLevelChallengeID = 5;  // a challenge is offered on this level
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget* banner = s.widgets()->getWidget(212);
    ASSERT_TRUE(banner->mVisible);
    EXPECT_FLOAT_EQ(s.mBannerTime, -1.0f);
    EXPECT_GT(s.mBannerStart.Y, s.mBannerEnd.Y);  // it rises from below
    // The banner's clock starts at -1 and stands still on the screen until it reaches 0. 59 frames
    // end just before that; 62 more bring it to 121, past the end at 1, where it has to stop.
    frames(s, 59);
    EXPECT_NEAR(banner->getLocalPosition().Y, s.mBannerStart.Y, 1e-3);
    frames(s, 62);
    EXPECT_NEAR(banner->getLocalPosition().Y, s.mBannerEnd.Y, 1e-3);
    EXPECT_FLOAT_EQ(s.mBannerTime, 1.0f);
}

// ---------------------------------------------------------------------------
// Music

class PlayScreenMusicTest : public PlayScreenTest {
protected:
    void TearDown() override {
        // The base teardown destroys the screen first. Only then may the sound manager go, since
        // the screen has been using it for its music.
        PlayScreenTest::TearDown();
        Quendal::SoundManager::teardown();
    }
};

TEST_F(PlayScreenMusicTest, TheLevelMusicFadesInWhileTheTitleShows) {
    START_OR_SKIP();
    ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    GameSettings::musicOn = true;
    // Set before open(), as the track is picked from the level index while loading: 3 modulo 2
    // tracks gives track 1.
    GameSettings::currentLevelIndex = 3;
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    EXPECT_TRUE(sound->isMusicPlaying());
    EXPECT_EQ(sound->mCurrentMusicGroup, 2);
    EXPECT_EQ(sound->getMusicGroup(2)->currentTrack, 1);  // index 3 of two tracks
    EXPECT_FALSE(s.mMusicRetry);
    // The fade lasts 1.5 s. The three updates add up to 0.15, 0.75 and 1.5 s, which are a tenth,
    // half and all of the music volume.
    s.update(0.15f, true);
    EXPECT_NEAR(sound->getMusicVolume(), TK::MUSIC_VOL * 0.1f, 1e-4);
    s.update(0.6f, true);
    EXPECT_NEAR(sound->getMusicVolume(), TK::MUSIC_VOL * 0.5f, 1e-4);
    s.update(0.75f, true);
    EXPECT_NEAR(sound->getMusicVolume(), TK::MUSIC_VOL, 1e-4);
    EXPECT_FALSE(s.mMusicFadeIn);
}

TEST_F(PlayScreenMusicTest, WithoutTracksThereIsNoMusicAndNothingToRetry) {
    struct Case {
        const char* name;
        bool soundUp;
        int levelIndex;
    };
    // The two cases end differently: without a sound system nothing plays, while a secret level
    // does get music. What they share is that no retry may stay pending.
    const Case cases[] = {
        {.name = "no sound system", .soundUp = false, .levelIndex = 2},
        {.name = "a secret level", .soundUp = true, .levelIndex = -1},
    };
    START_OR_SKIP();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quendal::SoundManager::teardown();
        if (c.soundUp) {
            ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
        }
        GameSettings::currentLevelIndex = c.levelIndex;
        WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
        frames(s, 3);
        EXPECT_FALSE(s.mMusicRetry);
        EXPECT_EQ(Quendal::SoundManager::getInstancePtr()->isMusicPlaying(), c.soundUp);
        // Both start with values the call has to replace. An index of -1 taken modulo the track
        // count would stay negative in C++, so a track of at least 0 shows that this was dealt
        // with, and group and track are filled in even when the call returns false.
        int group = 0, track = -5;
        EXPECT_EQ(Screen_Game::levelMusic(group, track), c.soundUp);
        EXPECT_EQ(group, 2);
        EXPECT_GE(track, 0);
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(PlayScreenTest, ALevelThatFailsToLoadIsLeftForTheLevelSelectOrTheEditor) {
    struct Case {
        const char* name;
        bool fromEditor;
        std::vector<unsigned> stack;
    };
    const Case cases[] = {
        {.name = "from a level select", .fromEditor = false, .stack = {508, 517, 506}},
        {.name = "from the editor", .fromEditor = true, .stack = {508, 506}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        // A remembered launch stack would be put back instead of going to the level select, so it
        // is emptied before each case.
        Tovik::ScreenSettings::mLaunchStack.clear();
        TestSupport::StubScreenLoader stubs({506, 508, 517});
        ScreenManager::pushScreen(508);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        PropertyList p = props({{"Level", "/Tovik/Levels/no_such_level.png"}});
        if (c.fromEditor) p.setValueForKey("CameFromEditor", 1);
        WatchedPlayScreen* s = push(p);
        ASSERT_NE(s, nullptr);
        // A level that did not load must not count as played, and the screen must not pass for
        // loaded.
        EXPECT_EQ(s->mLoadCount, 0);
        EXPECT_FALSE(s->mLoadComplete);
        // Level select comes under the navigation's transition, within 1.2 s.
        mFrames->run(72);
        // For the level select only the two topmost screens are compared, the notice and what lies
        // under it; for the editor the whole stack must match.
        const std::vector<unsigned> stack = FrameStepper::stackIds();
        ASSERT_GE(stack.size(), 2u);
        EXPECT_EQ(stack.back(), c.stack.back()) << "the notice on top";
        EXPECT_EQ(stack[stack.size() - 2], c.stack[c.stack.size() - 2]);
        if (c.fromEditor) {
            EXPECT_EQ(stack, c.stack);
        }
        ASSERT_FALSE(stubs.records(506).empty());
        EXPECT_EQ(stubs.records(506).back()->properties["ID"].asInt(), Screen_Game::kLoadFailedNoticeId);
        EXPECT_EQ(stubs.records(506).back()->properties["DialogueType"].asInt(), 0);
    }
}

// Started from a menu, a level that cannot be loaded puts back the stack it
// was started from, with the notice on top, once: a second failed level
// started from a level has no stack to go back to and goes to level select.
TEST_F(PlayScreenTest, ALevelThatFailsToLoadPutsBackTheStackItWasStartedFrom) {
    START_OR_SKIP();
    TestSupport::StubScreenLoader stubs({506, 515, 517, 520});
    ScreenManager::pushScreen(520);
    ScreenManager::pushScreen(515);
    ScreenManager::commitScreenChanges();
    mFrames->run(1);
    Tovik::ScreenSettings::rememberLaunchStack();
    EXPECT_EQ(Tovik::ScreenSettings::mLaunchStack, (std::vector<unsigned>{520, 515}));
    // The menus leave the stack after it was remembered, as they do when a level starts. What
    // stands there after the failure can therefore only come from the saved list.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    mFrames->run(1);
    ASSERT_NE(push(props({{"Level", "/Tovik/Levels/no_such_level.png"}})), nullptr);
    // Within 1.2 s both menus must be back in their old order with the notice above them, and the
    // saved list must be empty, so that a later failure cannot restore it again.
    mFrames->run(72);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 515, 506}));
    ASSERT_EQ(stubs.records(506).size(), 1u);
    EXPECT_TRUE(Tovik::ScreenSettings::mLaunchStack.empty()) << "used once";
    mFrames->run(72);
    EXPECT_EQ(stubs.records(506).size(), 1u) << "one notice";

    // A level started over another level records no stack.
    ScreenManager::pushScreen(Tovik::ST_Game, props({{"Level", kShortLevel}}));
    ScreenManager::commitScreenChanges();
    mFrames->run(2);
    // With the play screen on the stack nothing may be saved, or a failure would put a level back
    // underneath the notice.
    Tovik::ScreenSettings::rememberLaunchStack();
    EXPECT_TRUE(Tovik::ScreenSettings::mLaunchStack.empty());
}

// The comic strip over a level: its corner button lies where the level's
// pause button does, and the level's interface would draw over the strip's
// pictures. The level stays undrawn while the strip is up, and draws again
// once it is gone.
TEST_F(PlayScreenTest, TheComicStripOverALevelLeavesTheLevelUndrawnUntilItGoes) {
    START_OR_SKIP();
    // A local loader for the strip alone. The object has to outlive the pushes below, since the
    // callback holds its address.
    struct StripLoader {
        void build(void* data) {
            auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
            if (request->name == Tovik::ST_ComicStrip) request->screen = new Tovik::Screen_ComicStrip();
        }
    } strips;
    ScreenManager::addScreenLoader(Quendal::makeCallback(&strips, &StripLoader::build), 40);
    WatchedPlayScreen* s = push(props({{"Level", kShortLevel}}));
    ASSERT_NE(s, nullptr);
    // Half a second lets the level finish its entry before the strip covers it; the draw pause is
    // checked as off first, so that the later check shows a change.
    mFrames->run(30);
    ASSERT_TRUE(s->mLoadComplete);
    EXPECT_FALSE(s->isDrawPause());
    ScreenManager::pushScreen(Tovik::ST_ComicStrip);
    ScreenManager::commitScreenChanges();
    mFrames->run(2);
    auto* strip = dynamic_cast<Tovik::Screen_ComicStrip*>(ScreenManager::getScreenWithName(Tovik::ST_ComicStrip));
    ASSERT_NE(strip, nullptr);
    Quendal::Widget* corner = strip->mWidgetManager->getWidget(Tovik::Screen_ComicStrip::W_RESTACK);
    Quendal::Widget* pause = s->widgets()->getWidget(200);
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(pause, nullptr);
    // Two boxes overlap when their centres are closer than half the sum of their sizes on both
    // axes. With widths of 40 and 60, for example, that is anything under 50. This keeps the
    // reason for the rule tested: if the layouts move the buttons apart, the assertion says so.
    const Vector2 gap = corner->getWorldPosition() - pause->getWorldPosition();
    const Vector2 reach = (corner->getSize() + pause->getSize()) * 0.5f;
    ASSERT_TRUE(std::fabs(gap.X) < reach.X && std::fabs(gap.Y) < reach.Y) << "the two buttons share a corner";
    EXPECT_TRUE(s->isDrawPause()) << "the level's pause button would show beside the strip's";
    // The strip is left by its back key, and two frames later it must be off the stack and the
    // level drawn again.
    strip->backKeyPressed();
    mFrames->run(2);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_ComicStrip), nullptr);
    EXPECT_FALSE(s->isDrawPause());
}

// Over the editor (a test play), the screen below leaves premultiplied
// blending behind; the level's banner and buttons are straight-alpha
// pictures and glyphs, drawn with their own blending, or every glyph of the
// banner shows as a block.
TEST_F(PlayScreenTest, TheDisplayIsDrawnWithStraightAlphaWhateverTheScreenBelowLeft) {
    START_OR_SKIP();
    WatchedPlayScreen* s = push(props({{"Level", kShortLevel}, {"CameFromEditor", 1}}));
    ASSERT_NE(s, nullptr);
    mFrames->run(30);
    ASSERT_TRUE(s->mLoadComplete);
    // Sets by hand the blending a screen below could have left, then draws only layer 1, the
    // display. The state read afterwards must be the display's own choice; if it relied on what it
    // found, GL_ONE would still stand there.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    s->draw(1);
    EXPECT_EQ(Quendal::GraphicsGL::getState().blendSrc, unsigned(GL_SRC_ALPHA));
    EXPECT_EQ(Quendal::GraphicsGL::getState().blendDst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(PlayScreenTest, ALayoutThatFailsStillOpensThePlay) {
    START_OR_SKIP();
    mScreen = std::make_unique<WatchedPlayScreen>();
    // The level half is loaded as usual, but enter() is not called: the callback for the layout is
    // called directly with a file-not-found result. Loading must still complete, with the widgets
    // missing.
    mScreen->loadPropertyList(props({{"Level", kTallLevel}}));
    int notFound = Quendal::FileManager::RC_FILE_NOT_FOUND;
    mScreen->_finishedLoadingWidgets(&notFound);
    EXPECT_TRUE(mScreen->mLoadComplete);
    EXPECT_EQ(mScreen->mSlider, nullptr);
    // From here each path that would touch a widget is run without one: the title, the find's
    // flight and the explosion. 230 frames in all, about 3.8 s, go past the title's 3 seconds, and
    // the physics must have kept stepping.
    GameSettings::currentLevelIndex = 0;
    frames(*mScreen, 30);
    World::CollectedCallbackParameters found{
        .collectibleId = "kettle", .position = Vector2(), .spriteSize = Vector2(1, 1), .color = Quendal::Color()};
    mScreen->mWorld->mCollectedCallback->invoke(&found);
    World::ExplosionCallbackParameters blast{.exploded = true};
    mScreen->mWorld->mExplosionCallback->invoke(&blast);
    frames(*mScreen, 200);
    EXPECT_GT(mScreen->mPlayTime, 3.0f);
    EXPECT_GT(mScreen->mLastSteps, 0);
    EXPECT_EQ(mScreen->mCollectedName, "kettle");
}

// ---------------------------------------------------------------------------
// Drawing

TEST_F(PlayScreenTest, LayerZeroDrawsTheWorldAndItsEndCapLayerOneTheDisplay) {
    START_OR_SKIP();
    struct Case {
        const char* name;
        const char* properties;
        bool watching;
    };
    // A short level rests with the camera's bottom below the level: the end
    // cap shows there unless the level turns it off.
    const Case cases[] = {
        {.name = "end cap and display", .properties = "", .watching = false},
        {.name = "no end cap", .properties = R"(<Property name="ShowBottomEdge" value="0"/>)", .watching = false},
        {.name = "no display", .properties = "", .watching = true},
    };
    // One entry is added for each case, so the indices below are those of the table: 0 with cap
    // and display, 1 without the cap, 2 without the display.
    std::vector<uint32_t> capPixels, iconPixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new stepper, so no pixel of the case before can be left in the picture.
        START_OR_SKIP();
        WatchedPlayScreen* s = push(props({{"Level", paintedLevel(80, 40, c.properties)},
                                           {"JustWatching", c.watching ? 1 : 0}}));
        ASSERT_NE(s, nullptr);
        mFrames->run(2);
        // The level's lower edge on the screen. Screen y grows downwards, so 30 points more lie
        // inside the end cap, below the level.
        const float capTop = s->_worldToScreen(Vector2(0, s->mWorld->mBounds.Min.Y)).Y;
        // Left of the title's plates, which the display draws over the level.
        capPixels.push_back(mFrames->pixelAt(Vector2(40, capTop + 30)));
        iconPixels.push_back(mFrames->pixelAt(s->widgets()->getWidget(200)->getLocalPosition()));
    }
    // The first pair shows that the property removes the cap and the last that watching removes
    // the display. Comparing cases with each other avoids writing down colours that belong to the
    // art.
    EXPECT_NE(capPixels[0], capPixels[1]);
    EXPECT_EQ(capPixels[0], capPixels[2]);  // the cap is the world's layer, drawn while watching too
    EXPECT_NE(iconPixels[0], iconPixels[2]);
}

// ---------------------------------------------------------------------------
// Outcome and records

int cellInt(const std::string& sql) {
    // A missing row gives -999, which cannot be mistaken for a count or flag of 0 in the
    // expectations.
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, sql);
    return row.next() ? row.getIntAtIndex(0) : -999;
}

std::string cellText(const std::string& sql) {
    // A missing row gives a text that no column holds, so it differs from a row with an empty
    // value.
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, sql);
    return row.next() ? row.getStringAtIndex(0) : "<no row>";
}

// The catalogue stores file names without ".png", unlike the path the screen is given to load.
int levelColumn(const std::string& column, const std::string& file = "/Tovik/Levels/goal_basin") {
    return cellInt("SELECT " + column + " FROM LevelInfo WHERE Filename='" + file + "'");
}

// Stand-ins for the overlays and the places the rules lead to.
const std::vector<unsigned> kOverlays = {500, 506, 517, 521, 523, 524, 532, 535};

class PlayRulesTest : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        GameSettings::currentLevelPackName = "LP_ONE";
        GameSettings::currentLevelPackIndex = 0;
        GameSettings::currentLevelIndex = 0;
        // The achievements are read from this test's own database, so progress earned in a test
        // before this one does not count here.
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(Quendal::MAIN_DATABASE_ID, "Achievements");
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
    }
    void TearDown() override {
        mStandIns.reset();
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
        Quendal::PushCommand::Get().resetToDefaults();
        PlayScreenTest::TearDown();
    }

    // goal_basin played through the screen manager, its outcome real.
    WatchedPlayScreen* play(const std::string& level = kShortLevel) {
        mStandIns = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>(kOverlays.begin(), kOverlays.end()));
        WatchedPlayScreen* s = push(props({{"Level", level}}));
        // The real hooks are switched on only after the push has run its first frame. A null
        // screen is passed on for the test to assert on.
        if (s != nullptr) s->realOutcome = true;
        return s;
    }

    std::vector<std::shared_ptr<TestSupport::StubScreenLoader::Record>> records(unsigned id) const {
        return mStandIns->records(id);
    }

    // An unknown achievement gives -1 and not 0, so a misspelt id fails the test instead of
    // looking like one that is not earned yet.
    static float achieved(const std::string& id) {
        const Quendal::Achievement* a = Quendal::AchievementManager::getInstancePtr()->getAchievement(id);
        return a != nullptr ? a->mPercentComplete : -1.0f;
    }

    // A finger from one point to the other (screen points) over eight moves,
    // starting in the next frame, fed through the screen manager.
    void swipePoints(Vector2 a, Vector2 b) {
        // The finger goes down in frame f, moves in f + 1 to f + 8 and lifts in f + 9, so the
        // caller must run at least ten frames for the whole swipe. Each move carries the point
        // before it, because digging works along the line between the two.
        const int frame = mFrames->frame() + 1;
        mFrames->touchDown(frame, 1, a);
        Vector2 previous = a;
        for (int i = 1; i <= 8; ++i) {
            const Vector2 p = a + (b - a) * (float(i) / 8.0f);
            mFrames->touchMoved(frame + i, 1, p, previous);
            previous = p;
        }
        mFrames->touchUp(frame + 9, 1, b);
    }

    std::unique_ptr<TestSupport::StubScreenLoader> mStandIns;
};

TEST_F(PlayRulesTest, AWinWritesTheRowSendsTheScoresAndHandsTheResultsTheirProperties) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    // A par time of 40 makes the numbers below easy to check, whatever the catalogue says.
    ASSERT_TRUE(mDatabase.run("UPDATE LevelInfo SET ParTime=40 WHERE Filename='/Tovik/Levels/goal_basin'"));
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->mStars = 3;
    // 27.9 s count as 27 whole seconds for the score, (40 - 27) * 20 = 260, but the bonus is taken
    // from the exact time: 40 - 27.9 = 12.1, shown as 12. Three stars at 500 each give 1500.
    s->mPlayTime = 27.9f;
    s->_pushLevelResultsScreen();
    mFrames->run(90);  // the popup comes under an iris

    ASSERT_EQ(records(523).size(), 1u);
    const PropertyList& r = records(523)[0]->properties;
    const int overflow = s->mWorld->mGameState->getGoalOverflow();
    EXPECT_EQ(r.getValueForKey("ScoreTime")->asInt(), 260);
    EXPECT_EQ(r.getValueForKey("ScoreStars")->asInt(), 1500);
    EXPECT_EQ(r.getValueForKey("ScoreOverflow")->asInt(), overflow * 20);
    EXPECT_EQ(r.getValueForKey("BonusTime")->asInt(), 12);
    EXPECT_EQ(r.getValueForKey("Stars")->asInt(), 3);
    EXPECT_EQ(r.getValueForKey("IsFirstTrignome")->asInt(), 1);
    EXPECT_EQ(r.getValueForKey("IsHighScore")->asInt(), 1);
    EXPECT_EQ(r.getValueForKey("IsFirstCollectible")->asInt(), 0);
    EXPECT_EQ(r.getValueForKey("LocationTag")->asString(), "goal_basin");
    // Nothing was picked up and no agent is involved, so these keys must be absent altogether, not
    // present with an empty value.
    EXPECT_FALSE(r.keyExists("CollectibleID"));
    EXPECT_FALSE(r.keyExists("EvilAgentName"));
    EXPECT_TRUE(s->mSuspended);
    EXPECT_TRUE(s->mResultsPushed);

    EXPECT_EQ(levelColumn("TimesPlayed"), 1);
    EXPECT_EQ(levelColumn("TimesFinished"), 1);
    EXPECT_EQ(levelColumn("PlayTime"), 27);
    EXPECT_EQ(levelColumn("Stars"), 3);
    // The stored best score is the sum of the three parts the results screen was given. The load
    // counter is 0 again, because the play it stood for has been written to the row and must not
    // be added twice.
    EXPECT_EQ(levelColumn("BestScore"), 260 + 1500 + overflow * 20);
    EXPECT_EQ(s->mLoadCount, 0);

    std::vector<std::string> types;
    for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
        // Starting a level and other actions are logged too, so only the events of a success are
        // kept. Their level number is the index plus one.
        if (m.properties.getValueForKey("action")->asString() != "success") continue;
        types.push_back(m.properties.getValueForKey("type")->asString());
        EXPECT_EQ(m.properties.getValueForKey("context")->asString(), "LP_ONE");
        EXPECT_EQ(m.properties.getValueForKey("level")->asInt(), 1);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"score_stars", "score_time", "score_overflow"}));
}

TEST_F(PlayRulesTest, ASwipeThroughThePlugWinsTheLevelAndRecordsIt) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelIndex = 3;
    GameSettings::currentLevelName = "L_FIRST_GOAL";
    const std::string file = "/Tovik/Levels/first_goal";
    WatchedPlayScreen* s = play(file + ".png");
    ASSERT_NE(s, nullptr);
    mFrames->run(30);
    ASSERT_FALSE(s->mHasWon);

    // A finger down through the plug, fed as screen touches.
    const Vector2 top = s->_worldToScreen(s->mWorld->mGrid->getCellPos(Tovik::GridCell{15, 12}));
    const Vector2 bottom = s->_worldToScreen(s->mWorld->mGrid->getCellPos(Tovik::GridCell{15, 19}));
    const Vector2 screen = mFrames->screenSize();
    // Without this check a changed camera or layout would make the swipe miss the plug, and the
    // test would fail a minute later without saying why.
    ASSERT_TRUE(top.X > 0 && top.X < screen.X && bottom.Y > 0 && bottom.Y < screen.Y) << "the plug is on screen";
    swipePoints(top, bottom);

    int frames = 0;
    // Stops at the first results record or after 3600 frames, a minute of play. How long the fluid
    // takes is not fixed, so no exact frame is expected.
    while (records(523).empty() && frames < 60 * 60) {
        mFrames->run(1);
        ++frames;
    }
    ASSERT_TRUE(s->mHasWon) << "not won in a minute";
    ASSERT_EQ(records(523).size(), 1u);
    const PropertyList& r = records(523)[0]->properties;
    EXPECT_EQ(r.getValueForKey("LocationTag")->asString(), "first_goal");
    EXPECT_EQ(r.getValueForKey("Stars")->asInt(), s->mStars);
    EXPECT_EQ(FrameStepper::stackIds().back(), 523u);
    int successes = 0;
    for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
        successes += m.properties.getValueForKey("action")->asString() == "success";
    }
    // A hero win without a find logs three successes: stars, time and overflow.
    EXPECT_EQ(successes, 3);
    EXPECT_EQ(levelColumn("TimesPlayed", file), 1);
    EXPECT_EQ(levelColumn("TimesFinished", file), 1);
    EXPECT_GT(levelColumn("PlayTime", file), 0);
    // The row's best score has to agree with what the popup was told, which is the only fixed
    // relation here, as the time and overflow depend on the fluid.
    EXPECT_EQ(levelColumn("BestScore", file),
              r.getValueForKey("ScoreTime")->asInt() + r.getValueForKey("ScoreStars")->asInt() +
                  r.getValueForKey("ScoreOverflow")->asInt());
}

// The shipped catalogue's two short levels, started as the level select
// starts them and played with the finger the player would use: one swipe
// down the middle of the screen, fed as touches through the screen manager.
class PlayedLevelTest : public PlayRulesTest {
protected:
    // goPlayLevel of the level; the play screen once it is on top and playing.
    WatchedPlayScreen* launch(const std::string& file) {
        mStandIns = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>(kOverlays.begin(), kOverlays.end()));
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &PlayScreenLoader::build), 50);
        GameSettings::goPlayLevel(file, true, -1);
        return waitForPlay();
    }
    WatchedPlayScreen* waitForPlay() {
        WatchedPlayScreen* s = nullptr;
        // Waits up to 600 frames, ten seconds, until the screen is loaded, on top and no
        // transition runs; a swipe sent earlier could be lost. The real outcome is switched on as
        // soon as the screen exists, so that no early result is merely counted.
        for (int i = 0; i < 600; ++i) {
            mFrames->run(1);
            s = dynamic_cast<WatchedPlayScreen*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
            if (s != nullptr) s->realOutcome = true;
            if (s != nullptr && s->finishedLoading() && !ScreenManager::isTransitioning() &&
                FrameStepper::stackIds().back() == Tovik::ST_Game) {
                return s;
            }
        }
        return nullptr;
    }
    // A finger from one point to the other (fractions of the screen).
    void swipe(Vector2 from, Vector2 to) {
        // Fractions of the screen are turned into points, so the same swipe fits any size: 0.5,
        // 0.4 on 320 x 480 is 160, 192.
        const Vector2 screen = mFrames->screenSize();
        swipePoints(Vector2(from.X * screen.X, from.Y * screen.Y), Vector2(to.X * screen.X, to.Y * screen.Y));
    }
    // Frames until the condition holds, at most a minute of them; whether it did.
    template <class Condition>
    bool runUntil(Condition condition) {
        // The condition is tested before each frame, so one that already holds runs no frame. It
        // is called once more for the result, and has to allow being called repeatedly.
        for (int i = 0; i < 60 * 60 && !condition(); ++i) mFrames->run(1);
        return condition();
    }
    // The results popup's arrival: whether an iris covered the change.
    bool runUntilTheResults(size_t count) {
        // The iris has to be noted while it runs: by the time the popup stands and the transition
        // is over, it is gone from the list. The condition is called between frames, so it serves
        // as the place to look.
        bool iris = false;
        const bool arrived = runUntil([&] {
            for (Quendal::Transition* t : ScreenManager::mTransitions) {
                iris = iris || dynamic_cast<Quendal::Transition_Iris*>(t) != nullptr;
            }
            return records(523).size() >= count && !ScreenManager::isTransitioning();
        });
        return arrived && iris;
    }
    static std::vector<std::string> successTypes(const TestSupport::FakeShell& shell) {
        std::vector<std::string> types;
        for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
            if (m.properties.getValueForKey("action")->asString() != "success") continue;
            types.push_back(m.properties.getValueForKey("type")->asString());
        }
        return types;
    }
    static int total(const PropertyList& r) {
        return r.getValueForKey("ScoreTime")->asInt() + r.getValueForKey("ScoreStars")->asInt() +
               r.getValueForKey("ScoreOverflow")->asInt();
    }

    // Straight down the middle of the screen, from two fifths to seven tenths of its height, which
    // crosses the plug in both shipped levels.
    const Vector2 kPlugTop = Vector2(0.5f, 0.4f);
    const Vector2 kPlugBottom = Vector2(0.5f, 0.7f);
};

TEST_F(PlayedLevelTest, DigToGoalIsWonRecordedWithItsFindAndAWorseWinLowersNothing) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    const std::string file = "/Tovik/Levels/dig_to_goal";
    WatchedPlayScreen* s = launch(file);
    ASSERT_NE(s, nullptr) << "the level did not start";
    EXPECT_EQ(GameSettings::currentLevelName, "L_DIG_TO_GOAL");
    mFrames->run(30);
    swipe(kPlugTop, kPlugBottom);
    ASSERT_TRUE(runUntilTheResults(1)) << "no results under an iris in a minute";
    ASSERT_TRUE(s->mHasWon);
    EXPECT_EQ(FrameStepper::stackIds().back(), 523u);
    EXPECT_TRUE(s->mSuspended);

    const PropertyList& first = records(523)[0]->properties;
    // The time actually played is read back from the row, and the expected scores are worked out
    // from it, since the fluid decides how long the win takes.
    const int playTime = levelColumn("PlayTime", file);
    EXPECT_GT(playTime, 0);
    // The bonus is taken from the unrounded play time, the time score from whole seconds.
    const int bonus = first.getValueForKey("BonusTime")->asInt();
    // With a par time of 30 and 12.4 s played, the row holds 12 and the bonus is 17.6, cut to 17,
    // which is 29 - 12. Exactly 12.0 s would give 18, which is 30 - 12. Both are right.
    EXPECT_TRUE(bonus == 30 - playTime || bonus == 29 - playTime) << bonus << " after " << playTime << " s";
    EXPECT_EQ(first.getValueForKey("ScoreTime")->asInt(), (30 - playTime) * 20);
    EXPECT_EQ(first.getValueForKey("Stars")->asInt(), s->mStars);
    EXPECT_EQ(first.getValueForKey("ScoreStars")->asInt(), s->mStars * 500);
    EXPECT_EQ(first.getValueForKey("ScoreOverflow")->asInt(), s->mWorld->mGameState->getGoalOverflow() * 20);
    EXPECT_EQ(first.getValueForKey("LocationTag")->asString(), "dig_to_goal");
    EXPECT_EQ(first.getValueForKey("CollectibleID")->asString(), "COLL_TROWEL");
    EXPECT_EQ(first.getValueForKey("IsFirstCollectible")->asInt(), 1);
    EXPECT_EQ(first.getValueForKey("IsHighScore")->asInt(), 1);
    EXPECT_EQ(first.getValueForKey("IsBonus")->asInt(), 0);
    EXPECT_EQ(first.getValueForKey("IsSecret")->asInt(), 0);
    EXPECT_FALSE(first.keyExists("EvilAgentName"));
    // The find adds its own event, and it comes before the three scores.
    EXPECT_EQ(successTypes(shell), (std::vector<std::string>{"collectible", "score_stars", "score_time", "score_overflow"}));
    for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
        if (m.properties.getValueForKey("action")->asString() != "success") continue;
        EXPECT_EQ(m.properties.getValueForKey("context")->asString(), "LP_ONE");
        EXPECT_EQ(m.properties.getValueForKey("level")->asInt(), GameSettings::currentLevelIndex + 1);
    }
    EXPECT_EQ(levelColumn("TimesPlayed", file), 1);
    EXPECT_EQ(levelColumn("TimesFinished", file), 1);
    EXPECT_EQ(levelColumn("Stars", file), s->mStars);
    const int best = total(first);
    EXPECT_EQ(levelColumn("BestScore", file), best);
    EXPECT_EQ(cellText("SELECT CollectibleFound FROM LevelInfo WHERE Filename='" + file + "'"), "COLL_TROWEL");
    EXPECT_EQ(cellInt("SELECT Unlocked FROM CollectibleInfo WHERE BaseName='COLL_TROWEL'"), 1);
    // The second row shows that only the find of this level was unlocked and not the whole table.
    EXPECT_EQ(cellInt("SELECT Unlocked FROM CollectibleInfo WHERE BaseName='COLL_BUCKET'"), 0);

    // Replayed from the results and dug again, ten seconds later: a lower
    // score that lowers nothing stored.
    s->replayLevel(false);
    Tovik::ScreenSettings::goGame(PropertyList());
    // The same screen object is used again, so the test waits for the win flag to clear as well as
    // for the load. Looking only at the load could catch the state of the first round.
    ASSERT_TRUE(runUntil([&] { return !s->mHasWon && s->finishedLoading() && !ScreenManager::isTransitioning(); }));
    // Ten idle seconds cost at least 200 points of time score at 20 a second, provided the par
    // time is not passed first, so the second total is below the first.
    mFrames->run(600);
    swipe(kPlugTop, kPlugBottom);
    ASSERT_TRUE(runUntilTheResults(2)) << "the second win's results did not come";
    const PropertyList& second = records(523)[1]->properties;
    EXPECT_LT(total(second), best);
    EXPECT_EQ(second.getValueForKey("IsHighScore")->asInt(), 0);
    EXPECT_EQ(second.getValueForKey("IsFirstCollectible")->asInt(), 0);
    EXPECT_EQ(levelColumn("BestScore", file), best);
    EXPECT_EQ(levelColumn("Stars", file), s->mStars);
    // The number of wins still rises with a worse result; only the best score and stars keep their
    // old values, and the find is no longer reported as the first.
    EXPECT_EQ(levelColumn("TimesFinished", file), 2);
    EXPECT_EQ(cellText("SELECT CollectibleFound FROM LevelInfo WHERE Filename='" + file + "'"), "COLL_TROWEL");
    EXPECT_EQ(cellInt("SELECT Unlocked FROM CollectibleInfo WHERE BaseName='COLL_TROWEL'"), 1);
}

TEST_F(PlayedLevelTest, DrainAwayIsLostByDrainingAndReplayedAfterItsLoseTime) {
    START_OR_SKIP();
    const std::string file = "/Tovik/Levels/drain_away";
    WatchedPlayScreen* s = launch(file);
    ASSERT_NE(s, nullptr) << "the level did not start";
    EXPECT_EQ(GameSettings::currentLevelName, "L_DRAIN_AWAY");
    mFrames->run(30);
    swipe(kPlugTop, kPlugBottom);
    // Waits for either outcome, so that an unexpected win fails on the next line at once and not
    // after a minute.
    ASSERT_TRUE(runUntil([&] { return s->mHasLost || s->mHasWon; })) << "no outcome in a minute";
    ASSERT_TRUE(s->mHasLost);
    EXPECT_EQ(s->mWorld->mGameState->mLoseReason, Tovik::GameState::LR_NO_FLUID);
    // Retry and pause are both switched off after the loss, since the replay is coming by itself
    // and must not be started twice.
    EXPECT_FALSE(s->widgets()->getWidget(210)->mEnabled);
    EXPECT_FALSE(s->widgets()->getWidget(200)->mEnabled);

    // LOSE_DURATION of frames after the loss the level is replayed, not before.
    const int lose = int(Screen_Game::LOSE_DURATION * 60.0f);
    // Three frames before the time nothing may have happened, three frames after it the retry must
    // be counted. The margin allows for rounding in the timer.
    mFrames->run(lose - 3);
    EXPECT_EQ(s->mRetryCount, 0);
    mFrames->run(6);
    EXPECT_EQ(s->mRetryCount, 1);
    ASSERT_TRUE(runUntil([&] { return !s->mHasLost && s->finishedLoading(); })) << "not reloaded";
    EXPECT_TRUE(records(523).empty());

    // One TimesPlayed per load and the retry, written when the screen goes.
    s->exit();
    // Two plays, the first load and the replay, but one retry and no finish. The counters are kept
    // in the screen until it exits, so they are read from the row only after that.
    EXPECT_EQ(levelColumn("TimesPlayed", file), 2);
    EXPECT_EQ(levelColumn("TimesRetried", file), 1);
    EXPECT_EQ(levelColumn("TimesFinished", file), 0);
    EXPECT_EQ(cellInt("SELECT Unlocked FROM CollectibleInfo WHERE BaseName='COLL_BUCKET'"), 0);
}

TEST_F(PlayRulesTest, AWorseWinLowersNothing) {
    START_OR_SKIP();
    // A row that already holds three stars and a score this win cannot reach. Both stored values
    // must survive a win with two stars.
    ASSERT_TRUE(mDatabase.run(
        "UPDATE LevelInfo SET Stars=3, BestScore=99999 WHERE Filename='/Tovik/Levels/goal_basin'"));
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->mStars = 2;
    s->mPlayTime = 10.0f;
    s->_pushLevelResultsScreen();
    mFrames->run(90);  // the popup comes under an iris
    ASSERT_EQ(records(523).size(), 1u);
    const PropertyList& r = records(523)[0]->properties;
    // Neither the three stars nor a high score may be announced, because the comparison has to use
    // the row as it was before this win.
    EXPECT_EQ(r.getValueForKey("IsFirstTrignome")->asInt(), 0);
    EXPECT_EQ(r.getValueForKey("IsHighScore")->asInt(), 0);
    EXPECT_EQ(levelColumn("Stars"), 3);
    EXPECT_EQ(levelColumn("BestScore"), 99999);
}

TEST_F(PlayRulesTest, TheAnalyticsOfAWinFollowTheStorylineAndTheCollectible) {
    struct Case {
        const char* name;
        int storyline;
        const char* collected;
        std::vector<std::string> types;
        // The field has a default, so only the villain case names its own level. That is needed
        // because loading a level with goals overrides the storyline set by the test.
        std::string level = kShortLevel;  // a level with goals sets the storyline of its own story
    };
    const Case cases[] = {
        {.name = "hero", .storyline = 1000, .collected = "", .types = {"score_stars", "score_time", "score_overflow"}},
        {.name = "villain",
         .storyline = 1001,
         .collected = "",
         .types = {"score_stars", "score_time"},
         .level = kVillainLevel},
        {.name = "hero with a find",
         .storyline = 1000,
         .collected = "COLL_COMPASS",
         .types = {"collectible", "score_stars", "score_time", "score_overflow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        GameSettings::currentStoryline = c.storyline;
        TestSupport::FakeShell shell;
        WatchedPlayScreen* s = play(c.level);
        ASSERT_NE(s, nullptr);
        s->mCollectedName = c.collected;
        // Called directly, and the events are read at once: they are sent with the call and do not
        // wait for the popup. The villain story has no overflow score, so its third event is
        // missing.
        s->_pushLevelResultsScreen();
        std::vector<std::string> types;
        for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
            if (m.properties.getValueForKey("action")->asString() == "success") {
                types.push_back(m.properties.getValueForKey("type")->asString());
            }
        }
        EXPECT_EQ(types, c.types);
    }
}

TEST_F(PlayRulesTest, ACollectibleIsUnlockedAndItsNameStoredAsData) {
    START_OR_SKIP();
    // A find's name with a quote and a whole statement in it. If the name were pasted into the SQL
    // text, the quote would end the string early. The row is inserted with each quote doubled, and
    // the name read back later must be the same, character for character.
    const std::string name = "COLL_O'HARA'; DROP TABLE LevelInfo; --";
    ASSERT_TRUE(mDatabase.run("INSERT INTO CollectibleInfo (ID, Type, IconTexture, FullTexture, BaseName, LevelFile) "
                              "VALUES (77, 0, 'a.png', 'b.png', 'COLL_O''HARA''; DROP TABLE LevelInfo; --', '')"));
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->mCollectedName = name;
    s->_pushLevelResultsScreen();
    mFrames->run(90);  // the popup comes under an iris
    // The row is looked up by its ID, so this check does not depend on the name being handled
    // correctly.
    EXPECT_EQ(cellInt("SELECT Unlocked FROM CollectibleInfo WHERE ID=77"), 1);
    EXPECT_EQ(cellText("SELECT CollectibleFound FROM LevelInfo WHERE Filename='/Tovik/Levels/goal_basin'"), name);
    ASSERT_EQ(records(523).size(), 1u);
    EXPECT_EQ(records(523)[0]->properties.getValueForKey("CollectibleID")->asString(), name);
    EXPECT_EQ(records(523)[0]->properties.getValueForKey("IsFirstCollectible")->asInt(), 1);
}

TEST_F(PlayRulesTest, AChallengeWinCompletesTheChallengeAndLeavesTheStarsAlone) {
    START_OR_SKIP();
    // All three settings make this a played challenge and not just an offered one: the flag, the
    // challenge's id and the story it belongs to.
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::currentLevelChallengeID = 2;
    GameSettings::currentChallengeStoryLine = 1001;
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->mStars = 3;
    s->_pushLevelResultsScreen();
    EXPECT_EQ(cellInt("SELECT Completed FROM ZorbChallengeInfo WHERE ID=2"), 1);
    EXPECT_EQ(cellInt("SELECT TimesCompleted FROM ZorbChallengeInfo WHERE ID=2"), 1);
    EXPECT_EQ(cellInt("SELECT TimesPlayed FROM ZorbChallengeInfo WHERE ID=2"), 1);
    // A second challenge is read to show that the update is limited to the one played. The level's
    // own stars stay 0 although the screen held 3, since a challenge is not a win of the ordinary
    // level.
    EXPECT_EQ(cellInt("SELECT Completed FROM ZorbChallengeInfo WHERE ID=1"), 0);
    EXPECT_EQ(levelColumn("Stars"), 0);
}

TEST_F(PlayRulesTest, SevenRetryPressesBeforeAWinReportPersistence) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    // Six presses are one short, and the check alone must leave the achievement at 0. The seventh
    // earns it with the win, which also sets the count back to 0 for the next level.
    s->mRetryPressCount = 6;
    s->_checkOneTimeAchievements(30.0f);
    EXPECT_EQ(achieved("ACH_PERSISTENCE"), 0.0f);
    s->mRetryPressCount = 7;
    s->_pushLevelResultsScreen();
    EXPECT_EQ(achieved("ACH_PERSISTENCE"), 100.0f);
    EXPECT_EQ(s->mRetryPressCount, 0);
}

TEST_F(PlayRulesTest, SevenPressesOfTheRetryButtonCountAcrossTheirReloads) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Widget::WidgetActionRet press;
    press.valBool = true;
    for (int i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // Uses buttons 210 and 211 in turn, as both have to add to the same count.
        s->handleEvent(i % 2 == 0 ? 211 : 210, press, nullptr);
        // The level reloads under the restart fade before the next press.
        for (int frame = 0; frame < 120 && s->mRestartFade != nullptr; ++frame) mFrames->run(1);
        // The fade has to be over before the next press, because a retry during a fade is not
        // counted. The wait before this is limited to 120 frames, so a fade that hangs fails here.
        ASSERT_EQ(s->mRestartFade, nullptr);
        mFrames->run(2);
        EXPECT_EQ(s->mRetryPressCount, i);
    }
    // The reloads wrote their plays; only the presses may earn it here.
    EXPECT_GE(levelColumn("TimesPlayed"), 7);
    ASSERT_TRUE(mDatabase.run("UPDATE LevelInfo SET TimesPlayed=0 WHERE Filename='/Tovik/Levels/goal_basin'"));
    EXPECT_EQ(achieved("ACH_PERSISTENCE"), 0.0f);
    s->_pushLevelResultsScreen();
    // Checked after the win has added its own play: with fewer than 7 plays in the row, the
    // achievement can only have come from the presses.
    EXPECT_LT(levelColumn("TimesPlayed"), 7);
    EXPECT_EQ(achieved("ACH_PERSISTENCE"), 100.0f);
}

TEST_F(PlayRulesTest, EmptyTablesCompleteNothing) {
    START_OR_SKIP();
    // With no rows, "all are finished" would be true of nothing. A check that compares 0 finished
    // with 0 in total must not take that as complete.
    ASSERT_TRUE(mDatabase.run("DELETE FROM LevelInfo WHERE PackName IN ('LP_ONE', 'LP_BONUS')"));
    ASSERT_TRUE(mDatabase.run("DELETE FROM CollectibleInfo"));
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->_checkProgressAchievements();
    s->_checkOneTimeAchievements(100.0f);
    for (const char* id : {"ACH_LP_ONE", "ACH_TRIGNOME_LP_ONE", "ACH_ALL_FILES", "ACH_ALL_BONUSES", "ACH_ONE_BONUS"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(achieved(id), 0.0f);
    }
    // With rows the same checks do report.
    ASSERT_TRUE(mDatabase.run("INSERT INTO LevelInfo (ID, Name, Filename, PackName, TimesFinished, Stars, Unlocked) "
                              "VALUES (1800, 'L_X', '/x', 'LP_ONE', 1, 3, 1), (1801, 'L_Y', '/y', 'LP_BONUS', 1, 0, 1)"));
    // One finished level in each pack is enough for 100 percent. ACH_ALL_FILES is missing from the
    // second list because the table of finds is still empty.
    s->_checkProgressAchievements();
    s->_checkOneTimeAchievements(100.0f);
    for (const char* id : {"ACH_LP_ONE", "ACH_TRIGNOME_LP_ONE", "ACH_ALL_BONUSES", "ACH_ONE_BONUS"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(achieved(id), 100.0f);
    }
}

TEST_F(PlayRulesTest, ALossReplaysAfterItsTimeAndTheRetriesAreCountedOnExit) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    mFrames->run(5);
    // The loss is set in the game state and not on the screen, so the screen has to find it in its
    // own update. Both flags are needed for the state to report it.
    s->mWorld->mGameState->mLost = true;
    s->mWorld->mGameState->mCanLose = true;
    mFrames->run(1);
    ASSERT_TRUE(s->mHasLost) << "the state did not report the loss";
    EXPECT_FALSE(s->widgets()->getWidget(210)->mEnabled);
    // Still three frames short, so no retry yet. The four frames after that cross the limit, and
    // the reload then starts under a fade.
    mFrames->run(int(Screen_Game::LOSE_DURATION * 60.0f) - 3);
    EXPECT_EQ(s->mRetryCount, 0);
    mFrames->run(4);
    EXPECT_EQ(s->mRetryCount, 1);
    EXPECT_NE(s->mRestartFade, nullptr);
    mFrames->run(60);
    // A second later the reload has cleared the loss. If it stayed set, the level would be
    // replayed again and again.
    EXPECT_FALSE(s->mHasLost);
    s->exit();
    EXPECT_EQ(levelColumn("TimesPlayed"), 2);
    EXPECT_EQ(levelColumn("TimesRetried"), 1);
    EXPECT_EQ(levelColumn("TimesFinished"), 0);
}

TEST_F(PlayRulesTest, NextLevelLoadsThePacksNextRowOrItsPayoff) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->nextLevel(false, false);
    // The next level's path, name and index are all taken from the following row of the pack, and
    // the reload is covered by a fade.
    EXPECT_EQ(s->mLevelPath, "/Tovik/Levels/sandbox.png");
    EXPECT_EQ(GameSettings::currentLevelName, "L_SANDBOX");
    EXPECT_EQ(GameSettings::currentLevelIndex, 1);
    EXPECT_NE(s->mRestartFade, nullptr);

    // The villain story's last level of a pack: its payoff show, no reload.
    GameSettings::currentStoryline = 1001;
    GameSettings::currentLevelPackName = "LP_ZORB_ONE";
    GameSettings::currentLevelPackIndex = 0;
    // The index of the last level is worked out from the catalogue, so that there is no next row
    // and the payoff has to come instead.
    GameSettings::currentLevelIndex = GameSettings::getLevelCountForChapter("LP_ZORB_ONE") - 1;
    delete s->mRestartFade;
    s->mRestartFade = nullptr;
    // The fade of the first step was removed by hand above, and the path is kept. If nextLevel
    // started a reload here, either the fade or the path would give it away.
    const std::string before = s->mLevelPath;
    s->nextLevel(true, false);
    EXPECT_EQ(s->mRestartFade, nullptr);
    EXPECT_EQ(s->mLevelPath, before);
    // The first pack's payoff ships: its show plays.
    mFrames->run(120);
    const std::vector<unsigned> stack = FrameStepper::stackIds();
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.back(), Tovik::ST_PuppetShow);
    ASSERT_FALSE(records(Tovik::ST_PuppetShow).empty());
    EXPECT_EQ(records(Tovik::ST_PuppetShow).back()->properties["PuppetShowFile"].asString(),
              "/Tovik/Payoffs/zorb_payoff_0.puppetshow");
}

// ---------------------------------------------------------------------------
// Input and pausing

TEST_F(PlayRulesTest, TwoPauseTapsGiveOneOverlayAndADisabledPauseNone) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Widget::WidgetActionRet press;
    press.valBool = true;
    // Both presses come before a frame has run, so the overlay is not on the stack yet.
    // mPausePending is what makes the second press do nothing.
    s->handleEvent(200, press, s->widgets()->getWidget(200));
    s->handleEvent(200, press, s->widgets()->getWidget(200));
    mFrames->run(2);
    ASSERT_EQ(records(521).size(), 1u);
    EXPECT_TRUE(s->mSuspended);
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    mFrames->run(2);
    // Back on top, both flags must be cleared, or the level would stay frozen or could not be
    // paused a second time.
    EXPECT_FALSE(s->mSuspended);
    EXPECT_FALSE(s->mPausePending);

    // The back key follows the pause button's state: with the button disabled, the number of
    // overlays stays at the 1 from before.
    s->widgets()->getWidget(200)->setEnabled(false);
    s->backKeyPressed();
    mFrames->run(2);
    EXPECT_EQ(records(521).size(), 1u);
}

TEST_F(PlayRulesTest, ARetryDuringARestartFadeOnlySendsItsAnalytics) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Widget::WidgetActionRet press;
    press.valBool = true;
    s->handleEvent(210, press, nullptr);
    EXPECT_EQ(s->mRetryPressCount, 1);
    EXPECT_EQ(s->mRetryCount, 1);
    // The second press, on the other retry button, falls into the fade that the first one started.
    // It must not change either counter, yet its event is still sent, so two are found.
    s->handleEvent(211, press, nullptr);
    EXPECT_EQ(s->mRetryPressCount, 1);
    EXPECT_EQ(s->mRetryCount, 1);
    int retries = 0;
    for (const auto& m : shell.received(Tovik::MID_LogAnalyticsEvent)) {
        if (m.properties.getValueForKey("action")->asString() == "retry") ++retries;
    }
    EXPECT_EQ(retries, 2);
}

TEST_F(PlayRulesTest, TwoFingersDigUnderTheirOwnIds) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play(kTallLevel);
    ASSERT_NE(s, nullptr);
    mFrames->run(2);
    // A value other than 0, so that the touch can be seen to reset the time without input.
    s->mNoInputTime = 5.0f;
    const int next = mFrames->frame() + 1;
    mFrames->touchDown(next, 5, Vector2(220, 300));
    // Finger 5 is reported before finger 3, yet the queue is expected as 3, then 5: within a frame
    // the fingers are handled in the order of their ids.
    mFrames->touchDown(next, 3, Vector2(100, 300));
    mFrames->touchMoved(next + 1, 5, Vector2(220, 340), Vector2(220, 300));
    // The world queues the touches of a frame and digs with them in the next
    // frame's step: each frame's queue is read right after it.
    using Event = World::TouchEvent;
    // The queue is read after one single frame. Running more would let the world's step use up the
    // events before the test sees them.
    mFrames->run(1);
    std::vector<std::pair<int, int>> downs;
    for (const Event& e : s->mWorld->mTouchQueue) downs.emplace_back(e.touchId, e.type);
    EXPECT_EQ(downs, (std::vector<std::pair<int, int>>{{3, Event::TE_DOWN}, {5, Event::TE_DOWN}}));
    EXPECT_EQ(s->mNoInputTime, 0.0f);
    mFrames->run(1);
    bool movedFive = false;
    for (const Event& e : s->mWorld->mTouchQueue) {
        if (e.touchId == 5 && e.type == Event::TE_MOVED) {
            movedFive = true;
            // Screen y grows downwards, the world's upwards.
            EXPECT_LT(e.position.Y, e.previousPosition.Y);
        }
        // No other id may turn up, such as a position in the list of touches: the world tells the
        // fingers' digging paths apart by the id.
        EXPECT_TRUE(e.touchId == 3 || e.touchId == 5);
    }
    EXPECT_TRUE(movedFive);
    // Only finger 3 is lifted. Its release must carry its own id, or the world would end the path
    // of the finger that is still down.
    mFrames->touchUp(mFrames->frame() + 1, 3, Vector2(100, 300));
    mFrames->run(1);
    bool upThree = false;
    for (const Event& e : s->mWorld->mTouchQueue) upThree |= e.touchId == 3 && e.type == Event::TE_UP;
    EXPECT_TRUE(upThree);
}

TEST_F(PlayRulesTest, FingersDuringACameraPanDigNothingAndHurryIt) {
    struct Case {
        const char* name;
        bool finger;
        bool stillPanning;
    };
    const Case cases[] = {
        {.name = "no finger", .finger = false, .stillPanning = true},
        {.name = "a finger", .finger = true, .stillPanning = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        WatchedPlayScreen* s = play(kTallLevel);
        ASSERT_NE(s, nullptr);
        mFrames->run(2);
        s->mFocusTimer = -1.0f;
        // A pan of 10 units over 2 s. The 45 frames below are 0.75 s, so an undisturbed pan is
        // still running at the end, while one hurried by a finger is over.
        s->mCamera->linearDollyToPosition(s->mCamera->getPosition() + Vector2(0, 10), 2.0f);
        if (c.finger) mFrames->touchDown(mFrames->frame() + 1, 4, Vector2(160, 300));
        bool dug = false;
        for (int i = 0; i < 45; ++i) {
            mFrames->run(1);
            // Counts touches only while the camera controller is animating. Once the hurried pan
            // is over, the same finger may dig.
            dug |= !s->mWorld->mTouchQueue.empty() && s->mCameraController->isAnimating();
        }
        EXPECT_FALSE(dug);
        EXPECT_EQ(s->mCamera->isAnimating(), c.stillPanning);
    }
}

TEST_F(PlayRulesTest, AChallengeYesWhileCoveredStartsOnTheFifthUpdateOnTop) {
    START_OR_SKIP();
    GameSettings::currentLevelChallengeID = 1;
    GameSettings::currentChallengeStoryLine = 1001;
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->_showChallengeDialog();
    mFrames->run(1);
    // The offer is one dialog with two answers under ID 11; the same ID has to come back in the
    // yes below for the screen to take it as its own.
    ASSERT_EQ(records(506).size(), 1u);
    const PropertyList& offer = records(506)[0]->properties;
    EXPECT_EQ(offer.getValueForKey("ID")->asInt(), 11);
    EXPECT_EQ(offer.getValueForKey("ZorbUI")->asInt(), 1);
    EXPECT_EQ(offer.getValueForKey("DialogueType")->asInt(), 1);

    Quendal::Message yes(Quendal::MC_GENERAL, Tovik::MID_DialogueYes);
    yes.mProperties.setValueForKey("ID", 11);
    EXPECT_TRUE(s->messageRx(yes));
    // Ten frames with the dialog still on top. The countdown has to stay at its 5, or the
    // challenge would start underneath the dialog.
    mFrames->run(10);
    EXPECT_EQ(s->mChallengeCountdown, 5);  // covered: nothing counts
    // The frame of the flush is the first update on top.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    int updates = 0;
    // The limit of 10 ends the loop if the challenge does not start. The countdown goes 5, 4, 3,
    // 2, 1, 0, one step for each update on top, so the fifth update starts it.
    while (!GameSettings::currentLevelIsChallenge && updates < 10) {
        mFrames->run(1);
        ++updates;
    }
    EXPECT_EQ(updates, 5);
}

TEST_F(PlayRulesTest, AChallengeOfAMissingAgentsPackOpensItsDownload) {
    START_OR_SKIP();
    // The third storyline's challenge, whose pack is not installed here.
    GameSettings::currentChallengeStoryLine = 1002;
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Quendal::Message yes(Quendal::MC_GENERAL, Tovik::MID_DialogueYes);
    yes.mProperties.setValueForKey("ID", 13);
    EXPECT_TRUE(s->messageRx(yes));
    yes.mProperties.setValueForKey("ID", 12);
    // An ID the screen did not ask with is refused with false, so the message stays open for
    // others and no second screen is opened.
    EXPECT_FALSE(s->messageRx(yes));
    mFrames->run(1);
    ASSERT_EQ(records(535).size(), 1u);
    EXPECT_EQ(records(535)[0]->properties.getValueForKey("Agents")->asInt(), 1);
}

TEST_F(PlayRulesTest, CoveringHoldsTheSubtitleAndUncoveringReleasesIt) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Tovik::NotificationSingleton* notices = Tovik::NotificationSingleton::getInstancePtr();
    // The two calls the screen manager makes when a screen is covered and uncovered, made here
    // without an overlay. They have to undo each other completely, or the subtitle would stay held
    // after the first pause.
    s->beingStacked();
    EXPECT_TRUE(notices->isSubtitleHeld());
    EXPECT_TRUE(s->mSuspended);
    s->regainedTop();
    EXPECT_FALSE(notices->isSubtitleHeld());
    EXPECT_FALSE(s->mSuspended);
}

// The shipped sounds on the loopback output, for the rules that act on what
// plays: the level's music and a voice line.
class PlaySoundsTest : public PlayRulesTest {
protected:
    void SetUp() override {
        PlayRulesTest::SetUp();
        // A manager left from earlier would keep its output, so it is torn down before the
        // loopback output is chosen. startSounds() then starts a new one that uses it, and no
        // sound device is needed.
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
    }
    void TearDown() override {
        // The screens and the controller's line go before the manager that made their sounds.
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
        mStandIns.reset();
        mFrames.reset();
        PlayRulesTest::TearDown();
        Quendal::SoundManager::teardown();
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
    }

    // The shipped sounds and voice lines, music, voice and subtitles on.
    bool startSounds() {
        GameSettings::musicOn = true;
        GameSettings::voiceOn = true;
        GameSettings::subtitlesOn = true;
        // The voice lines are loaded only if the sounds were, and a test asserts on the result, as
        // its later checks would fail for lack of sound alone.
        return Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000) &&
               Tovik::VoiceController::getInstancePtr()->init("VoiceInfo");
    }
};

TEST_F(PlaySoundsTest, ALineStartsTheTalkAndCoveringPausesMusicAndLineUntilUncovered) {
    START_OR_SKIP();
    ASSERT_TRUE(startSounds());
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    Tovik::VoiceController* voices = Tovik::VoiceController::getInstancePtr();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(sound->isMusicPlaying());

    // A hero line, as the level's intro asks for one; its start starts the talk.
    s->talk.clear();
    ASSERT_TRUE(voices->notifyEvent(TK::VL_LevelIntro, "", true, true, 0.0f));
    // The controller reports a line's state changes from its frame.
    voices->update(0.05f);
    // Up to 20 updates of 0.05 s, one second in all, since the line may take a few updates from
    // the request to its start.
    for (int i = 0; i < 20 && !voices->voiceIsPlaying(); ++i) voices->update(0.05f);
    ASSERT_TRUE(voices->voiceIsPlaying());
    ASSERT_FALSE(s->talk.empty());
    // Position 0 means that the entry begins with "play". The animation's name behind it is not
    // checked, because the line is chosen from several.
    EXPECT_EQ(s->talk.front().rfind("play", 0), 0u) << s->talk.front();

    // Covered: music and line pause, the subtitle holds.
    const Quendal::SharedPtr<Quendal::SoundEffectInstance> line = voices->getCurrentInstance();
    ASSERT_TRUE(line);
    // The instance was fetched before this call, so the same line can be followed through pause
    // and resume even if the controller changed its current one.
    s->beingStacked();
    EXPECT_TRUE(sound->isMusicPaused());
    EXPECT_EQ(line->getState(), Quendal::SoundEffectInstance::SS_PAUSED);
    EXPECT_TRUE(Tovik::NotificationSingleton::getInstancePtr()->isSubtitleHeld());
    // Uncovered: both go on where they were.
    s->regainedTop();
    EXPECT_TRUE(sound->isMusicPlaying());
    EXPECT_FALSE(sound->isMusicPaused());
    EXPECT_EQ(line->getState(), Quendal::SoundEffectInstance::SS_PLAYING);
    EXPECT_FALSE(Tovik::NotificationSingleton::getInstancePtr()->isSubtitleHeld());
}

TEST_F(PlaySoundsTest, LeavingTheLevelStopsItsLineAndSubtitle) {
    START_OR_SKIP();
    ASSERT_TRUE(startSounds());
    Tovik::VoiceController* voices = Tovik::VoiceController::getInstancePtr();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    // A real line is needed here, because the test asks what is left of it after the exit.
    ASSERT_TRUE(voices->notifyEvent(TK::VL_LevelIntro, "", true, true, 0.0f));
    for (int i = 0; i < 20 && !voices->voiceIsPlaying(); ++i) voices->update(0.05f);
    ASSERT_TRUE(voices->voiceIsPlaying());
    // Paused under an overlay, then the level is left from it.
    s->beingStacked();
    ASSERT_TRUE(voices->voicesArePaused());
    // The level is left while its line is paused and regainedTop() is not called. The exit has to
    // stop the line itself, or a paused line would remain and block or resume in the next screen.
    s->exit();
    EXPECT_FALSE(voices->voiceIsPlaying());
    EXPECT_FALSE(voices->voicesArePaused());
    EXPECT_TRUE(voices->getCurrentInstance().isNull());
}

// ---------------------------------------------------------------------------
// Voice lines and idle remarks

TEST_F(PlayRulesTest, TheIntroAsksForThePacksTheLevelsAndTheTagsLocations) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    // goal_basin is pack 0's first level: the pack's intro first.
    bool force = false;
    std::vector<std::string> first = s->_introVoiceLocations(force);
    // The order matters, as the first location with a line wins the request: the numbered pack
    // intro, the general one, then story, pack and level, and last the level's tag.
    EXPECT_EQ(first, (std::vector<std::string>{"intro_pack_0", "intro_pack", "tovik-0-0", "goal_basin"}));

    // A second attempt of level 3 after one intro line.
    GameSettings::currentLevelIndex = 3;
    // Not the first attempt and one intro spoken already, so the level's key gets the ending
    // "-r1". The pack's intro is missing as well, since level 3 is neither the first nor the last
    // of the pack.
    s->mFirstAttempt = false;
    s->mIntroVoiceCount = 1;
    EXPECT_EQ(s->_introVoiceLocations(force), (std::vector<std::string>{"tovik-0-3-r1", "goal_basin"}));
    // The pack's last level adds the pack's intro in front.
    GameSettings::currentLevelIndex = GameSettings::getLevelCountForChapter("LP_ONE") - 1;
    // The last level's key is built from the catalogue's count. It keeps the "-r1" because attempt
    // and intro count have not changed.
    const std::string key = "tovik-0-" + std::to_string(GameSettings::currentLevelIndex) + "-r1";
    EXPECT_EQ(s->_introVoiceLocations(force),
              (std::vector<std::string>{"intro_pack_0", "intro_pack", key, "goal_basin"}));
}

TEST_F(PlayRulesTest, AForceVOLevelForcesItsIntro) {
    START_OR_SKIP();
    ASSERT_TRUE(mDatabase.run("UPDATE LevelInfo SET ForceVO=1 WHERE Filename='/Tovik/Levels/goal_basin'"));
    WatchedPlayScreen* s = play(paintedLevel(80, 40));
    ASSERT_NE(s, nullptr);
    // Only the path is exchanged, so the row with ForceVO is found while the world stays the
    // painted one. Without a tag, no random draw can set the force in its place.
    s->mLevelPath = kShortLevel;
    // A level without a tag draws nothing for its force.
    bool force = false;
    s->_introVoiceLocations(force);
    EXPECT_TRUE(force);
    ASSERT_TRUE(mDatabase.run("UPDATE LevelInfo SET ForceVO=0 WHERE Filename='/Tovik/Levels/goal_basin'"));
    s->_introVoiceLocations(force);
    EXPECT_FALSE(force);
}

TEST_F(PlayRulesTest, IdleRemarksFollowTheStorylinesTimes) {
    struct Case {
        const char* name;
        int storyline;
        int pack;
        int level;
        float playTime;  // before the idling starts
        float idle;      // seconds kept still
        std::vector<bool> events;
    };
    // The hero's first level gives a forced remark after 7 s, but only early in the play: with 12
    // s played before the idling, none comes.
    const Case cases[] = {
        // 13 s without input in the villain story: one time in two (seed 3 draws 1, then 0).
        {.name = "villain, no input", .storyline = 1001, .pack = 1, .level = 2, .playTime = 20.0f, .idle = 13.5f,
         .events = {}},
        {.name = "villain, 45 s", .storyline = 1001, .pack = 1, .level = 2, .playTime = 20.0f, .idle = 45.5f,
         .events = {false}},
        {.name = "hero's first level", .storyline = 1000, .pack = 0, .level = 0, .playTime = 0.0f, .idle = 7.5f,
         .events = {true}},
        {.name = "hero's first level after 10 s", .storyline = 1000, .pack = 0, .level = 0, .playTime = 12.0f,
         .idle = 7.5f, .events = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        GameSettings::currentStoryline = c.storyline;
        GameSettings::currentLevelPackIndex = c.pack;
        GameSettings::currentLevelIndex = c.level;
        WatchedPlayScreen* s = play();
        ASSERT_NE(s, nullptr);
        s->mIdleTime = s->mNoInputTime = 0.0f;
        s->mPlayTime = c.playTime;
        s->idleEvents.clear();
        // Seeded after the level has loaded, because loading may use random numbers itself and
        // would shift the draws the cases count on.
        std::srand(3);
        // The idling runs in steps of 0.1 s, so 13.5 s are 135 calls. The play time is moved along
        // by hand, since only the idle timer is called and not the whole update.
        const int steps = int(c.idle * 10.0f);
        for (int i = 0; i < steps; ++i) {
            s->mPlayTime += 0.1f;
            s->_updateIdleTimer(0.1f);
        }
        if (c.storyline != 1001 || c.idle < 40.0f) {
            EXPECT_EQ(s->idleEvents, c.events);
        } else {
            // Over 45 s the 13 s draws came in too; the 45 s remark fires whatever they drew.
            ASSERT_FALSE(s->idleEvents.empty());
        }
    }
}

TEST_F(PlayRulesTest, VillainNoInputRemarksFireOneTimeInTwo) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1001;
    GameSettings::currentLevelPackIndex = 1;
    WatchedPlayScreen* s = play(kVillainLevel);
    ASSERT_NE(s, nullptr);
    s->mPlayTime = 20.0f;
    int fired = 0;
    const int rounds = 400;
    std::srand(11);
    for (int i = 0; i < rounds; ++i) {
        s->idleEvents.clear();
        s->mIdleTime = 0.0f;
        // Just past the 13 s limit, with an update of 0 s, so each round makes one draw and
        // nothing else changes.
        s->mNoInputTime = 13.05f;
        s->_updateIdleTimer(0.0f);
        fired += int(s->idleEvents.size());
    }
    // 400 even draws give 200 on average with a spread of about 10, so a margin of 40 is wide
    // enough for chance and still rejects one in three or two in three.
    EXPECT_GT(fired, rounds / 2 - 40);
    EXPECT_LT(fired, rounds / 2 + 40);
}

TEST_F(PlayRulesTest, NoIdleRemarkAfterAWin) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    s->mHasWon = true;
    s->mPlayTime = 20.0f;
    // 100 seconds of idling, far beyond the times at which remarks are due, so their absence is
    // owed to the win alone.
    for (int i = 0; i < 1000; ++i) s->_updateIdleTimer(0.1f);
    EXPECT_TRUE(s->idleEvents.empty());
}

TEST_F(PlayRulesTest, AStoppedLineStopsTheTalkAndTheAgentsFirstLevelRespondsOnceFromTheSecondAttempt) {
    START_OR_SKIP();
    GameSettings::currentStoryline = 1002;
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    Tovik::VoiceController* voices = Tovik::VoiceController::getInstancePtr();
    // The controller needs its table of lines before thresholds can be set, although no sound is
    // ever played in this test.
    ASSERT_TRUE(voices->init("VoiceInfo"));
    Tovik::VoiceController::VoiceStateParameters line;
    line.locationType = TK::VL_Agents_LevelIntro;
    line.animation = "talk_a";
    // An instance that never got a channel reports itself stopped.
    line.instance = Quendal::SharedPtr<Quendal::SoundEffectInstance>(
        new Quendal::SoundEffectInstance(Quendal::SharedPtr<Quendal::SoundResource>(), nullptr, 1.0f, ""));
    // A request draws the type's next threshold: a range of one value shows
    // whether a request was made.
    ASSERT_TRUE(voices->setEventThresholdRange(TK::VL_Agents_LevelIntro, 50, 50));
    // The threshold must not be 50 yet, or a later 50 would not show that a request was made.
    ASSERT_NE(voices->getThreshold(TK::VL_Agents_LevelIntro), 50);

    // The first attempt still holds its load in the counters: no response.
    EXPECT_EQ(s->mLoadCount, 1);
    s->_voiceEventCallback(&line);
    // The talk stops with the line in any case; only the response depends on the attempt.
    EXPECT_EQ(s->talk, (std::vector<std::string>{"stop"}));
    EXPECT_NE(voices->getThreshold(TK::VL_Agents_LevelIntro), 50);

    // After a reload the counters were written: the response comes, once.
    s->mLoadCount = 0;
    s->_voiceEventCallback(&line);
    EXPECT_EQ(voices->getThreshold(TK::VL_Agents_LevelIntro), 50);
    // The range moves to 60 after the first response. A second request would draw 60, so a
    // threshold still at 50 shows that none was made. The talk list has grown to three, one stop
    // for each call.
    ASSERT_TRUE(voices->setEventThresholdRange(TK::VL_Agents_LevelIntro, 60, 60));
    s->_voiceEventCallback(&line);
    EXPECT_EQ(voices->getThreshold(TK::VL_Agents_LevelIntro), 50);
    EXPECT_EQ(s->talk.size(), 3u);
}

// ---------------------------------------------------------------------------
// Deep pushes

class DeepPushTest : public PlayRulesTest {
protected:
    // The push command is emptied before the handler is set up, so a command or a hold from an
    // earlier test cannot be delivered to this one.
    void SetUp() override {
        PlayRulesTest::SetUp();
        Quendal::PushCommand::Get().resetToDefaults();
        Tovik::DeepPushHandler::Initialise();
    }
    void menu() {
        mStandIns = std::make_unique<TestSupport::StubScreenLoader>(std::set<unsigned>(kOverlays.begin(), kOverlays.end()));
        ScreenManager::pushScreen(500);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
    }
    // A hold left on the command would keep the new one waiting, so it is released before the text
    // is parsed. The handling itself comes in the frames that follow.
    static void send(const std::string& uri) {
        Quendal::PushCommand& push = Quendal::PushCommand::Get();
        push.ResumeNotifications();
        push.Parse(uri);
    }
};

TEST_F(DeepPushTest, AStoryLevelSelectFromTheMenu) {
    START_OR_SKIP();
    menu();
    send("tovikgame://screenZorb:ST_LevelSelect");
    mFrames->run(90);
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
    // A command that names only the story falls back to its first pack, and both the current and
    // the selected pack must agree, since the level select is opened for them.
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ZORB_ONE");
    EXPECT_EQ(GameSettings::selectedLevelPackName, "LP_ZORB_ONE");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 0);
    ASSERT_EQ(records(517).size(), 1u);
    EXPECT_EQ(records(517)[0]->properties.getValueForKey("deepPush")->asInt(), 1);
}

TEST_F(DeepPushTest, AnUnknownTargetOnlySwitchesTheStoryline) {
    START_OR_SKIP();
    menu();
    // The word for the story is in capitals here and must still be recognised. The target is not a
    // known screen, so the storyline changes but the stack stays as it was.
    send("tovikgame://SCREENAGENTS:somewhere");
    mFrames->run(1);
    EXPECT_EQ(GameSettings::currentStoryline, 1002);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{500}));
}

TEST_F(DeepPushTest, DuringPlayTheLevelPausesAndTheCommandWaitsThenPopsOverlayAndLevel) {
    START_OR_SKIP();
    WatchedPlayScreen* s = play();
    ASSERT_NE(s, nullptr);
    DeepPushTest::send("tovikgame://screenZorb:ST_LevelSelect");
    mFrames->run(1);
    // A level in play is not thrown away: it gets the pause overlay, marked as caused by the push,
    // and the command is held until it is released. No level select may have been asked for so
    // far.
    ASSERT_EQ(records(521).size(), 1u);
    EXPECT_EQ(records(521)[0]->properties.getValueForKey("deepPush")->asInt(), 1);
    EXPECT_TRUE(Quendal::PushCommand::Get().isHolding());
    EXPECT_TRUE(records(517).empty());
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{513, 521}));

    // Released with the overlay on top: overlay and level go, then the level select.
    Quendal::PushCommand::Get().ResumeNotifications();
    // Two seconds for overlay and level to leave and the level select to arrive. The storyline
    // changes only with the command itself.
    mFrames->run(120);
    EXPECT_EQ(FrameStepper::stackIds().back(), 517u);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_Game), nullptr);
    EXPECT_EQ(ScreenManager::getScreenWithName(Tovik::ST_MenuOverlay), nullptr);
    EXPECT_EQ(GameSettings::currentStoryline, 1001);
}

TEST_F(DeepPushTest, AStoryPackThatNeedsDownloadOpensTheDownloadScreen) {
    START_OR_SKIP();
    // Marks the agents' pack as not yet downloaded, so the command cannot open its level select.
    ASSERT_TRUE(mDatabase.run("UPDATE PlayerData SET EventValue=1 WHERE EventName='AgentsPackState'"));
    menu();
    send("tovikgame://screenAgents:ST_LevelSelect");
    mFrames->run(1);
    EXPECT_TRUE(records(517).empty());
    ASSERT_EQ(records(535).size(), 1u);
    EXPECT_EQ(records(535)[0]->properties.getValueForKey("Agents")->asInt(), 1);
    // The storyline stays with the hero: switching to a story whose pack is missing would leave
    // the menus without its levels.
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
}

}  // namespace

// The sources of a test binary compile ten to a unit: the macro ends here.
#undef START_OR_SKIP
