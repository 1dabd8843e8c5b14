// The game's own screens on the way into a level and back, with the game's
// loader alone (stand-ins only where a test says so): what a player meets
// when a screen cannot be built, a deep push arrives during play, or a level
// is retried and then left for the next.

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/SeededRand.h"
#include "support/ShellDatabaseStandIn.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TempDir.h"
#include "walkthrough/WalkSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Quendal::ScreenManager;
using Tovik::GameSettings;
using Walkthrough::Stack;

int levelUnlocked(int id) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT Unlocked FROM LevelInfo WHERE ID = ?",
                                  {Quendal::DatabaseValue(id)});
    return row.next() ? row.getIntAtIndex(0) : -1;
}

size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class PlayFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
        Tovik::CustomTransitionLoader::init();
        ScreenManager::mLayerCount = 2;
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        ScreenManager::_resetForTesting();
        Quendal::PushCommand::Get().resetToDefaults();
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackName.clear();
        GameSettings::currentLevelIndex = 0;
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The walkthrough's stages from the boot up to and including the named one.
    void walkTo(const std::string& last) {
        Tovik::ScreenSettings::goMainMenu(true, {});
        for (const Walkthrough::Stage& stage : Walkthrough::stages()) {
            ASSERT_GE(Walkthrough::runStage(stage, [&] { mFrames.step(); }), 1)
                << "stage " << stage.name << " ended with " << Walkthrough::stackText(Walkthrough::stackIds());
            if (stage.name == last) return;
        }
        FAIL() << "no stage " << last;
    }
    // One of the walkthrough's stages by its name; the frames it took, or -1.
    int runStage(const std::string& name) {
        for (const Walkthrough::Stage& stage : Walkthrough::stages()) {
            if (stage.name == name) return Walkthrough::runStage(stage, [&] { mFrames.step(); });
        }
        return -1;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) mFrames.step();
    }
    static Tovik::Screen_Game* game() {
        return dynamic_cast<Tovik::Screen_Game*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
    }

    TestSupport::FrameStepper mFrames;  // first: it resets the screen manager
    TestSupport::FakeShell mShell;
    TestSupport::TempDir mUser;
    TestSupport::ShellDatabaseStandIn mDatabase{(std::filesystem::path(mUser.path()) / "user").string(),
                                                TOVIK_BUILT_DATABASE};
    TestSupport::SeededRand mRand{50};
    Tovik::ScreenLoader mLoader;
    int mSavedSeverity = 0;
};

// A screen id the game's loader never builds; the trials screen is another
// until its class comes.
const unsigned kNeverBuilt = 514;

// One walk from the boot (a second walk in the same process does not get
// past the hub), with a stage for each way out of a level and back:
// - the back key pauses with the overlay and, on the overlay, resumes; the
//   pause works again after the resume;
// - a retry reloads without a new start; the next level after it is a new
//   start again and asks for its likes;
// - a deep push to the villain's level select during the hero's level waits
//   for the level to be left; won meanwhile, the level opens the hero's next
//   level, not the villain's;
// - world select's trials button opens the challenges over the backdrop;
// - a rule that pops to the backdrop for a screen that cannot be built keeps
//   the player where they were, with one logged line, instead of leaving the
//   bare backdrop with no way out.
TEST_F(PlayFlowTest, LeavingALevelAndComingBackFindsNoDeadEnd) {
    ASSERT_FALSE(Tovik::ScreenLoader::canBuildScreen(kNeverBuilt)) << "pick another unbuilt screen";
    walkTo("story without a star");
    Tovik::Screen_Game* screen = game();
    ASSERT_NE(screen, nullptr);
    {
        SCOPED_TRACE("pause and resume, twice");
        for (int round = 0; round < 2; ++round) {
            ScreenManager::mBackKeyPressed = true;
            frames(30);
            EXPECT_EQ(Walkthrough::stackIds(), (Stack{Tovik::ST_Game, Tovik::ST_MenuOverlay}));
            ScreenManager::mBackKeyPressed = true;
            frames(30);
            ASSERT_EQ(Walkthrough::stackIds(), Stack{Tovik::ST_Game});
            EXPECT_FALSE(screen->mPausePending);
        }
    }
    {
        SCOPED_TRACE("retry, then the next level");
        const int likes = mShell.count(1103);
        EXPECT_GE(likes, 1) << "the first load asked";
        screen->replayLevel(false);
        frames(120);
        ASSERT_EQ(game(), screen);
        EXPECT_EQ(mShell.count(1103), likes) << "a retry is no new start";
        EXPECT_FALSE(screen->mFirstAttempt);
        screen->nextLevel(false, false);
        frames(120);
        EXPECT_EQ(GameSettings::currentLevelIndex, 1);
        EXPECT_TRUE(screen->mFirstAttempt);
        ASSERT_EQ(mShell.count(1103), likes + 1) << "the next level is a new start";
        EXPECT_EQ(mShell.received(1103).back().properties.getValueForKey("LevelID")->asInt(), 2);
    }
    {
        SCOPED_TRACE("a deep push, then the win");
        ASSERT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
        ASSERT_EQ(levelUnlocked(3), 0);
        ASSERT_EQ(levelUnlocked(102), 0);
        Quendal::PushCommand& push = Quendal::PushCommand::Get();
        push.ResumeNotifications();
        push.Parse("tovikgame://screenZorb:ST_LevelSelect");
        frames(10);
        EXPECT_EQ(Walkthrough::stackIds(), (Stack{Tovik::ST_Game, Tovik::ST_MenuOverlay})) << "the level pauses";
        EXPECT_TRUE(push.isHolding()) << "the command waits for the overlay's half second";
        EXPECT_EQ(GameSettings::currentStoryline, 1000);
        EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
        // Resumed before the half second: the command stays parked.
        ScreenManager::mBackKeyPressed = true;
        frames(30);
        ASSERT_EQ(Walkthrough::stackIds(), Stack{Tovik::ST_Game});
        EXPECT_TRUE(push.isHolding());
        ASSERT_GE(Walkthrough::runStage({"win", [] { return Walkthrough::winLevel(1); },
                                         {Tovik::ST_Game, Tovik::ST_Popup}, 900},
                                        [&] { mFrames.step(); }),
                  1);
        EXPECT_EQ(levelUnlocked(3), 1) << "the hero's next level";
        EXPECT_EQ(levelUnlocked(102), 0) << "the villain's pack is not the level's";
        // The parked command is not this walk's business any more.
        push.resetToDefaults();
    }
    const Stack worldSelect = {Tovik::ST_MenuBackground, Tovik::ST_WorldSelect};
    const Stack hub = {Tovik::ST_MenuBackground, Tovik::ST_Hub};
    ASSERT_GE(runStage("results menu"), 1);
    ASSERT_GE(runStage("back to world select"), 1);
    {
        SCOPED_TRACE("world select's trials button");
        ASSERT_EQ(Walkthrough::stackIds(), worldSelect);
        ASSERT_TRUE(Walkthrough::tapWidget(213));
        frames(120);
        EXPECT_EQ(Walkthrough::stackIds(), (Stack{Tovik::ST_MenuBackground, Tovik::ST_Challenges}));
        ScreenManager::mBackKeyPressed = true;
        frames(120);
        ASSERT_EQ(Walkthrough::stackIds(), worldSelect);
    }
    struct Case {
        const char* name;
        const char* before;  // the stage that leads there, or null to stay
        Stack stack;
        std::function<void()> act;
    };
    const Case cases[] = {
        {.name = "a settings rule", .before = "back to the hub", .stack = hub,
         .act = [] { Tovik::ScreenSettings::_goSettingsScreen(Tovik::ScreenTypes(kNeverBuilt), true, {}); }},
        {.name = "a menu rule", .before = nullptr, .stack = hub,
         .act = [] { Tovik::ScreenSettings::_goMenuScreen(Tovik::ScreenTypes(kNeverBuilt), true, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before != nullptr) {
            ASSERT_GE(runStage(c.before), 1);
        }
        ASSERT_EQ(Walkthrough::stackIds(), c.stack);
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        c.act();
        frames(120);
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        EXPECT_EQ(Walkthrough::stackIds(), c.stack);
        EXPECT_EQ(occurrences(log, "cannot be built"), 1u) << log;
        EXPECT_EQ(occurrences(log, "loader returned NULL"), 0u) << "nothing was pushed: " << log;
    }
    EXPECT_GE(runStage("back to the title menu"), 1) << "the way on is still open";
}

}  // namespace
