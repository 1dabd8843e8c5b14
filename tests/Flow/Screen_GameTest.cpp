#include "Flow/Screen_Game.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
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
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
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

const float kFrame = 1.0f / 60.0f;

PropertyList props(std::initializer_list<std::pair<const char*, Property>> values) {
    PropertyList list;
    for (const auto& v : values) list.setValueForKey(v.first, v.second);
    return list;
}

// The hero story's screen, counting the hooks the tests watch.
class WatchedPlayScreen : public Tovik::Screen_Game_TovikStory {
public:
    void _finalLoadStep() override {
        ++finalSteps;
        Screen_Game_TovikStory::_finalLoadStep();
    }
    void _gameWon() override { ++won; }
    void _gameLost() override { ++lost; }
    Quendal::WidgetManager* widgets() { return mWidgetMgr; }
    int finalSteps = 0;
    int won = 0;
    int lost = 0;
};

// The game's loader builds the storyline screen for 513; these tests play
// the hero story, so this one builds that screen.
struct PlayScreenLoader {
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Game) request->screen = new WatchedPlayScreen();
    }
};

class PlayScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
                std::string(TOVIK_SOURCE_DIR) + "/content", 1);
            registered = true;
        }
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        ASSERT_TRUE(mDatabase.openShipped());
        GameSettings::resetToDefaults();
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackIndex = 1;
        GameSettings::currentLevelIndex = 2;
        GameSettings::currentLevelName = "L_GOAL_BASIN";
        std::srand(7);
    }

    void TearDown() override {
        mScreen.reset();
        mFrames.reset();
        for (TK::FluidDescription& d : TK::FluidDescriptions) {
            d.mTexture = d.mTexture2 = d.mTexture3 = Quendal::SharedPtr<Quendal::Texture>();
        }
        GameSettings::resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The engine for a screen of that size: GL, screen size, an empty stack.
    bool start(Vector2 screen = Vector2(320, 480)) {
        mFrames = std::make_unique<FrameStepper>(screen);
        if (!mFrames->hasGL()) return false;
        ScreenManager::mLayerCount = 2;  // as the shell sets it: the world, then the displays
        GameSettings::loadFluidTextures();
        return true;
    }

    // A screen built and loaded as the screen manager does: properties, then enter.
    WatchedPlayScreen& open(const PropertyList& properties) {
        mScreen = std::make_unique<WatchedPlayScreen>();
        mScreen->loadPropertyList(properties);
        mScreen->enter();
        return *mScreen;
    }

    // 513 pushed through the screen manager and one frame run.
    WatchedPlayScreen* push(const PropertyList& properties) {
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &PlayScreenLoader::build), 50);
        ScreenManager::pushScreen(Tovik::ST_Game, properties);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        return dynamic_cast<WatchedPlayScreen*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    }

    static void frames(Screen_Game& screen, int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) screen.update(dt, true);
    }

    static Widget_Label* label(WatchedPlayScreen& screen, int id) {
        return dynamic_cast<Widget_Label*>(screen.widgets()->getWidget(id));
    }

    std::unique_ptr<FrameStepper> mFrames;
    std::unique_ptr<WatchedPlayScreen> mScreen;
    PlayScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    int mSavedSeverity = 0;
};

#define START_OR_SKIP(...) \
    if (!start(__VA_ARGS__)) GTEST_SKIP() << "no GL context"

const std::string kTallLevel = "/Tovik/Levels/test.png";    // 80 x 132 cells: taller than a screen
const std::string kShortLevel = "/Tovik/Levels/goal_basin.png";  // 80 x 48 cells

// A level of plain dirt under an open top, columns x rows cells; its object
// file carries the level properties given.
std::string paintedLevel(int columns, int rows, const std::string& properties = "", const std::string& objects = "") {
    std::vector<std::string> picture(size_t(rows), std::string(size_t(columns), '1'));
    for (int r = 0; r < rows / 4; ++r) picture[size_t(r)] = std::string(size_t(columns), '0');
    return WorldTest::writeLevel(picture, "<Objects><Properties>" + properties + "</Properties>" + objects + "</Objects>");
}

std::string object(const std::string& name, const std::string& type, const std::string& file, int column, int row) {
    return "<Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(column) + "," + std::to_string(row) +
           "\"/><Properties><Property name=\"Type\" value=\"" + type + "\"/><Property name=\"Filename\" value=\"" +
           file + "\"/></Properties></Object>";
}

// ---------------------------------------------------------------------------
// Loading

TEST(PlayScreenColumnsTest, OneColumnPer120thOfTheHeightAcrossTheWidthFrom80To90) {
    struct Case {
        const char* name;
        Vector2 screen;
        int columns;
    };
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
    for (const Case& c : {Case{Vector2(320, 480), Vector2(40, 60)}, Case{Vector2(768, 1024), Vector2(45, 60)}}) {
        SCOPED_TRACE(c.screen.X);
        START_OR_SKIP(c.screen);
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
    mScreen = std::make_unique<WatchedPlayScreen>();
    mScreen->enter();  // the layout first
    EXPECT_EQ(mScreen->finalSteps, 0);
    EXPECT_FALSE(mScreen->mLoadComplete);
    mScreen->update(kFrame, true);  // nothing runs before loading ends
    EXPECT_FALSE(mScreen->mLoadComplete);
    mScreen->loadPropertyList(level);
    EXPECT_EQ(mScreen->finalSteps, 1);
    EXPECT_TRUE(mScreen->mLoadComplete);
    frames(*mScreen, 3);
    EXPECT_EQ(mScreen->finalSteps, 1);
}

TEST_F(PlayScreenTest, JustWatchingPlaysNoMusicHidesTheSliderAndNeverJudgesTheLevel) {
    START_OR_SKIP();
    for (int watching : {0, 1}) {
        SCOPED_TRACE(watching);
        Quendal::SoundManager::teardown();
        ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
        WatchedPlayScreen& s = open(props({{"Level", kTallLevel}, {"JustWatching", watching}}));
        ASSERT_NE(s.mWorld->mGameState, nullptr);
        for (int i = 0; i < 2; ++i) {
            s.mWorld->mGameState->mWon = true;
            s.update(kFrame, true);
        }
        Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
        EXPECT_EQ(s.mIsPlayable, watching == 1 ? 0 : 1);
        EXPECT_EQ(sound->isMusicPlaying(), watching == 0);
        EXPECT_EQ(s.widgets()->getWidget(230)->mVisible, watching == 0);
        EXPECT_EQ(s.won, watching == 1 ? 0 : 2);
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
        if (*c.given != '\0') p.setValueForKey("LevelRequirements", c.given);
        mScreen = std::make_unique<WatchedPlayScreen>();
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
    const float before = s.mCamera->getPosition().Y;
    frames(s, 30);
    EXPECT_NEAR(s.mCamera->getPosition().Y - before, 30 * kFrame * 6.0f, 1e-3);
}

TEST_F(PlayScreenTest, TheLastLevelOfTheStoryCachesTheInterstitialAndEveryLoadReportsReady) {
    START_OR_SKIP();
    TestSupport::FakeShell shell;
    GameSettings::currentLevelPackName = "LP_ONE";
    GameSettings::currentLevelPackIndex = 8;  // the hero story's last pack
    GameSettings::currentLevelIndex = 0;
    WatchedPlayScreen* s = push(props({{"Level", kShortLevel}}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shell.count(Tovik::MID_LevelReady), 1);
    EXPECT_EQ(shell.count(Tovik::MID_CacheLevelInterstitial), 0);  // not the pack's last level
    shell.clear();
    ScreenManager::popScreen(true);
    ScreenManager::commitScreenChanges();
    mFrames->run(1);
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
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_FLOAT_EQ(&s.mPhysicsAccumulator == &s.mStepper.mAccumulator ? 1.0f : 0.0f, 1.0f);

    s.mPhysicsAccumulator = 0.0f;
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
    const std::string level = paintedLevel(70, 125);
    for (const Case& c : {Case{95.0f, true}, Case{95.1f, false}}) {
        SCOPED_TRACE(c.cameraHeight);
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
    const Vector2 half = s.mCamera->getSize() * 0.5f;
    struct Case {
        const char* name;
        Vector2 start;
        Vector2 after;  // one frame later
    };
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
    frames(s, 5);
    EXPECT_FLOAT_EQ(s.mTitleTimer, 3.0f);
    s.mCameraController->clearQueue();
    s.mCameraController->endMovement(true);
    s.mCamera->endAnimations(true);
    ASSERT_FALSE(s.mCameraController->isAnimating());

    struct Case {
        float at;  // seconds shown
        int alpha;
    };
    const Case cases[] = {{0.05f, 85}, {0.1f, 170}, {0.5f, 255}, {2.9f, 170}, {2.95f, 85}};
    float shown = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        s.update(c.at - shown, true);
        shown = c.at;
        EXPECT_TRUE(title->mVisible);
        EXPECT_NEAR(title->mTextColor.a, c.alpha, 2);
    }
    s.update(0.06f, true);
    EXPECT_FALSE(title->mVisible);
    EXPECT_FALSE(s.widgets()->getWidget(120)->mVisible);
    EXPECT_FLOAT_EQ(s.mHintFade, 0.25f);
}

TEST_F(PlayScreenTest, GoalIconsShowTheSecondaryGoalsAndFillAsTheyAreMet) {
    START_OR_SKIP();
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
    state->mSecondaryGoals[0].success = 1;
    s._updateStarCounter();
    EXPECT_EQ(s.mStars, 1);
    EXPECT_EQ(label(s, 100)->mBGTexture.get(), s.mFullGoalTextures[1].get());
    if (goals >= 2) {
        state->mSecondaryGoals[1].failure = 1;
        s._updateStarCounter();
        EXPECT_EQ(s.mFailedGoals, 1);
        EXPECT_EQ(label(s, 102)->mBGTexture.get(), s.mFailedGoalTextures[1].get());
    }
}

TEST_F(PlayScreenTest, ACollectibleFliesInForTwoSecondsAndASecondPickUpReplacesIt) {
    START_OR_SKIP();
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget* spot = s.widgets()->getWidget(105);
    Widget* icon = s.widgets()->getWidget(106);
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

    World::CollectedCallbackParameters second = first;
    second.collectibleId = "lantern";
    frames(s, 30);
    s.mWorld->mCollectedCallback->invoke(&second);
    EXPECT_EQ(s.mCollectedName, "lantern");
    EXPECT_FLOAT_EQ(s.mCollectibleTimer, 2.0f);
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
        frames(s, 2);
        const float rest = s.mCamera->getPosition().Y;
        World::ExplosionCallbackParameters blast{.exploded = c.large};
        s.mWorld->mExplosionCallback->invoke(&blast);
        float widest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            s.mCamera->update(kFrame);
            widest = std::max(widest, std::fabs(s.mCamera->getPosition().Y - rest));
        }
        EXPECT_GT(widest, c.amplitude * 0.5f);
        widths.push_back(widest);
    }
    // The large shake swings twice as far.
    EXPECT_NEAR(widths[0], 2.0f * widths[1], 0.05f * widths[0]);
}

TEST_F(PlayScreenTest, TheFirstLevelsHintFadesInAfterFifteenSecondsAndLoops) {
    START_OR_SKIP();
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
    s.mHintTimer = 0.875f + kFrame;
    s.update(kFrame, true);
    EXPECT_NEAR(finger->getLocalPosition().X, s.mHintFingerTarget.X, 1e-2);
    s.mHintTimer = kFrame / 2;
    s.update(kFrame, true);
    EXPECT_FLOAT_EQ(s.mHintTimer, 3.75f);
    EXPECT_EQ(finger->mTextColor.a, 0);
}

TEST_F(PlayScreenTest, AChallengeBannerWaitsASecondThenBouncesIn) {
    START_OR_SKIP();
    GameSettings::currentLevelChallengeID = 5;  // a challenge is offered on this level
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Widget* banner = s.widgets()->getWidget(212);
    ASSERT_TRUE(banner->mVisible);
    EXPECT_FLOAT_EQ(s.mBannerTime, -1.0f);
    EXPECT_GT(s.mBannerStart.Y, s.mBannerEnd.Y);  // it rises from below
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
        PlayScreenTest::TearDown();
        Quendal::SoundManager::teardown();
    }
};

TEST_F(PlayScreenMusicTest, TheLevelMusicFadesInWhileTheTitleShows) {
    START_OR_SKIP();
    ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000));
    GameSettings::musicOn = true;
    GameSettings::currentLevelIndex = 3;
    WatchedPlayScreen& s = open(props({{"Level", kTallLevel}}));
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    EXPECT_TRUE(sound->isMusicPlaying());
    EXPECT_EQ(sound->mCurrentMusicGroup, 2);
    EXPECT_EQ(sound->getMusicGroup(2)->currentTrack, 1);  // index 3 of two tracks
    EXPECT_FALSE(s.mMusicRetry);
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
        {.name = "from a level select", .fromEditor = false, .stack = {508, 517}},
        {.name = "from the editor", .fromEditor = true, .stack = {508}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        TestSupport::StubScreenLoader stubs({508, 517});
        ScreenManager::pushScreen(508);
        ScreenManager::commitScreenChanges();
        mFrames->run(1);
        PropertyList p = props({{"Level", "/Tovik/Levels/no_such_level.png"}});
        if (c.fromEditor) p.setValueForKey("CameFromEditor", 1);
        WatchedPlayScreen* s = push(p);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mLoadCount, 0);
        EXPECT_FALSE(s->mLoadComplete);
        // Level select comes under the navigation's transition, within 1.2 s.
        mFrames->run(72);
        const std::vector<unsigned> stack = FrameStepper::stackIds();
        ASSERT_FALSE(stack.empty());
        EXPECT_EQ(stack.back(), c.stack.back());
        if (c.fromEditor) {
            EXPECT_EQ(stack, c.stack);
        }
    }
}

TEST_F(PlayScreenTest, ALayoutThatFailsStillOpensThePlay) {
    START_OR_SKIP();
    mScreen = std::make_unique<WatchedPlayScreen>();
    mScreen->loadPropertyList(props({{"Level", kTallLevel}}));
    int notFound = Quendal::FileManager::RC_FILE_NOT_FOUND;
    mScreen->_finishedLoadingWidgets(&notFound);
    EXPECT_TRUE(mScreen->mLoadComplete);
    EXPECT_EQ(mScreen->mSlider, nullptr);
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
    std::vector<uint32_t> capPixels, iconPixels;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        START_OR_SKIP();
        WatchedPlayScreen* s = push(props({{"Level", paintedLevel(80, 40, c.properties)},
                                           {"JustWatching", c.watching ? 1 : 0}}));
        ASSERT_NE(s, nullptr);
        mFrames->run(2);
        const float capTop = s->_worldToScreen(Vector2(0, s->mWorld->mBounds.Min.Y)).Y;
        capPixels.push_back(mFrames->pixelAt(Vector2(100, capTop + 30)));
        iconPixels.push_back(mFrames->pixelAt(s->widgets()->getWidget(200)->getLocalPosition()));
    }
    EXPECT_NE(capPixels[0], capPixels[1]);
    EXPECT_EQ(capPixels[0], capPixels[2]);  // the cap is the world's layer, drawn while watching too
    EXPECT_NE(iconPixels[0], iconPixels[2]);
}

}  // namespace
