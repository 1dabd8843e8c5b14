// The player's walk from an empty user folder, through the screens the game
// ships, as the walkthrough tool runs it (tools/walkthrough/WalkSteps.h): the
// stack checked at each stage, and what each stage must have left behind.

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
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
#include "support/TempDir.h"
#include "walkthrough/WalkSteps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using Tovik::GameSettings;

// Reads the stored row itself, so a check sees what reached the database and not a value held in
// memory. The -1 for an unknown level keeps it apart from a level that is stored with no star,
// which gives 0.
int levelStars(int id) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT Stars FROM LevelInfo WHERE ID = ?",
                                  {Quendal::DatabaseValue(id)});
    return row.next() ? row.getIntAtIndex(0) : -1;
}

// Much of what SetUp changes is static and shared by the whole process: log threshold, language,
// layer count, screen loaders. The members are built before SetUp and destroyed after TearDown, so
// both may use them freely.
class WalkthroughTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(1);
        // Saved before it is raised, because TearDown has to give later tests the threshold they
        // would have had.
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
        Tovik::CustomTransitionLoader::init();
        Quendal::ScreenManager::mLayerCount = 2;
        // The callback is bound to this fixture's mLoader, so it must not be called once the
        // fixture is gone.
        Quendal::ScreenManager::addScreenLoader(
            Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        // Done here and not later, while mLoader, which the registered callback points to, still
        // exists.
        Quendal::ScreenManager::_resetForTesting();
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        // The walk changes these two static settings; without fixed values here the next test
        // would start from the storyline and pack this one ended on.
        GameSettings::currentStoryline = 1000;
        GameSettings::currentLevelPackName.clear();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    TestSupport::FrameStepper mFrames;  // first: it resets the screen manager
    TestSupport::FakeShell mShell;      // offered every message first, as the shell's forwarder is
    TestSupport::TempDir mUser;
    // The initializer reads mUser, so mUser has to stay declared above this member.
    TestSupport::ShellDatabaseStandIn mDatabase{(std::filesystem::path(mUser.path()) / "user").string(),
                                                TOVIK_BUILT_DATABASE};
    TestSupport::SeededRand mRand{50};
    Tovik::ScreenLoader mLoader;
    int mSavedSeverity = 0;
};

TEST_F(WalkthroughTest, FromAnEmptyUserFolderToALevelLoadedFromLevelSelect) {
    // Without this the boot check would prove nothing: a database left from before could be opened
    // with no copy made.
    ASSERT_FALSE(std::filesystem::exists(mDatabase.databasePath()));
    Tovik::ScreenSettings::goMainMenu(true, {});

    // What each stage leaves behind, past the stack the stage itself waits for.
    const std::map<std::string, std::function<void()>> checks = {
        {"boot",
         [&] {
             EXPECT_TRUE(mDatabase.opened()) << "the handshake copied and opened the user's database";
             EXPECT_EQ(mShell.count(1031), 1);
         }},
        {"story without a star",
         [&] {
             EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE") << "no star: the first pack at once";
             // The 0 also shows that the row exists, since a missing one would give -1.
             EXPECT_EQ(levelStars(1), 0);
         }},
        {"win with a star",
         [&] {
             EXPECT_EQ(levelStars(1), 1) << "the win's star is stored before the results";
             EXPECT_EQ(GameSettings::getStarCount(1000), 1);
         }},
        {"story with a star",
         [&] { EXPECT_EQ(GameSettings::currentStoryline, 1000); }},
        {"pack tile and door",
         [&] { EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE"); }},
        {"level tile and door",
         [&] {
             auto* game = dynamic_cast<Tovik::Screen_Game*>(Quendal::ScreenManager::peekTop());
             ASSERT_NE(game, nullptr);
             EXPECT_NE(game->mWorld, nullptr) << "the level is loaded";
             EXPECT_EQ(GameSettings::currentLevelPackName, "LP_ONE");
             EXPECT_EQ(GameSettings::currentLevelIndex, 0);
         }},
    };

    // The stages run in their own order, each from the stack the one before it left. Checks are
    // looked up by stage name, so a key must match its name exactly; a stage with no entry is
    // tested for its stack alone.
    for (const Walkthrough::Stage& stage : Walkthrough::stages()) {
        SCOPED_TRACE(stage.name);
        const int frames = Walkthrough::runStage(stage, [&] { mFrames.step(); });
        ASSERT_GE(frames, 1) << "stage " << stage.name << " ended with stack "
                             << Walkthrough::stackText(Walkthrough::stackIds()) << ", not "
                             << Walkthrough::stackText(stage.until);
        auto check = checks.find(stage.name);
        if (check != checks.end()) check->second();
        // A failed ASSERT inside a check returns from that lambda only, so the loop has to ask for
        // itself before it goes on to a stage that builds on this one.
        if (HasFatalFailure()) return;
    }
}

TEST_F(WalkthroughTest, AStageWhoseWidgetIsMissingStopsAtOnce) {
    Tovik::ScreenSettings::goMainMenu(true, {});
    mFrames.step();
    // The action hands the result of the tap to runStage. No widget has this id, so the stage must
    // answer -1, below the 1 that the walk above asks of every stage.
    const Walkthrough::Stage missing{"missing", [] { return Walkthrough::tapWidget(99999); }, {Tovik::ST_MainMenu}, 5};
    EXPECT_EQ(Walkthrough::runStage(missing, [&] { mFrames.step(); }), -1);
    EXPECT_FALSE(Walkthrough::winLevel(1)) << "no play screen, no win";
}

}  // namespace
