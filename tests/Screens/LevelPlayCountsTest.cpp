// A level's play count over every way the player leaves it: the pause menu's
// buttons, a retry, the results' buttons, a challenge started from the
// level's banner. Each play is counted once, on the row of what was played
// (the level's, or its challenge's when it is played as one), whatever the
// way out changed before the count was written: the next level's path, the
// level flags the pause menu clears, the challenge flags a start sets. The
// play screens, the pause menu and the results are the game's own; the menus
// they lead to are stand-ins.

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/Logger.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestDatabase.h"
#include "walkthrough/WalkSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::ScreenManager;
using TestSupport::FrameStepper;
using Tovik::GameSettings;

const char* const kSandbox = "/Tovik/Levels/sandbox";
const char* const kSandboxNext = "/Tovik/Levels/fluids_and_ice";
const char* const kTwinPools = "/Tovik/Levels/zorb_twin_pools";  // offers the villain's challenge 2
const char* const kVillainPackEnd = "/Tovik/Levels/zorb_beam_lab";
const int kTwinPoolsChallenge = 2;

// A row's play count: a level's by its file, or the villain challenge's by its ID.
struct PlayCount {
    const char* level = nullptr;
    int challenge = 0;
    int times = 0;
};

int storedPlays(const PlayCount& row) {
    if (row.level != nullptr) {
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, "SELECT TimesPlayed FROM LevelInfo WHERE Filename = ?",
                                     {Quendal::DatabaseValue(std::string(row.level))});
        return it.next() ? it.getIntAtIndex(0) : -1;
    }
    Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, "SELECT TimesPlayed FROM ZorbChallengeInfo WHERE ID = ?",
                                 {Quendal::DatabaseValue(row.challenge)});
    return it.next() ? it.getIntAtIndex(0) : -1;
}

class LevelPlayCountsTest : public ::testing::Test {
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
        leaveEverything();
        Quendal::PushCommand::Get().resetToDefaults();
        GameSettings::resetToDefaults();
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The level started as a level tile starts it, or as the challenges list
    // starts a challenge; whether it is on screen and playing.
    bool play(const char* level, int challenge) {
        GameSettings::currentLevelIsChallenge = challenge > 0;
        GameSettings::goPlayLevel(level, true, challenge);
        return runUntil([] {
            auto* game = dynamic_cast<Tovik::Screen_Game*>(ScreenManager::getScreenWithName(Tovik::ST_Game));
            return game != nullptr && game->finishedLoading() && ScreenManager::peekTop() == game;
        });
    }
    // Frames until the condition holds, at most a minute of them; whether it did.
    bool runUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 60 * 60 && !condition(); ++i) mFrames.run(1);
        if (!condition()) return false;
        mFrames.run(30);
        return true;
    }
    static unsigned top() {
        const Quendal::GameScreen* screen = ScreenManager::peekTop();
        return screen != nullptr ? screen->mName : 0;
    }
    // Every screen goes, as the program's end or a reset leaves them: a play
    // screen still up writes what it counted.
    void leaveEverything() {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }

    // The ways out, each as the player takes it.
    void pauseAndTap(int button) {
        ScreenManager::mBackKeyPressed = true;
        ASSERT_TRUE(runUntil([] { return top() == Tovik::ST_MenuOverlay; })) << "no pause menu";
        ASSERT_TRUE(Walkthrough::tapWidget(button));
    }
    void winAndTap(int button) {
        ASSERT_TRUE(Walkthrough::winLevel(1));
        ASSERT_TRUE(runUntil([] { return top() == Tovik::ST_Popup && !ScreenManager::isTransitioning(); }))
            << "no results";
        ASSERT_TRUE(Walkthrough::tapWidget(button));
    }

    FrameStepper mFrames;  // first: it resets the screen manager
    TestSupport::FakeShell mShell;
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Dialogue, Tovik::ST_Hub, Tovik::ST_LevelSelect,
                                             Tovik::ST_MainMenu, Tovik::ST_MenuBackground, Tovik::ST_PuppetShow,
                                             Tovik::ST_ScrollGroup, Tovik::ST_WorldSelect, Tovik::ST_Challenges}};
    Tovik::ScreenLoader mLoader;
    int mSavedSeverity = 0;
};

// The pause menu's and the results' buttons by their widget ids.
enum { kBackToList = 501, kHub = 502, kNext = 503 };
enum { kResultsReplay = 300, kResultsNext = 301, kResultsMenu = 302 };
const int kRetry = 210;

TEST_F(LevelPlayCountsTest, EachPlayIsCountedOnceOnTheRowOfWhatWasPlayedWhicheverWayItIsLeft) {
    struct Case {
        const char* name;
        const char* level;
        int challenge;  // played as this challenge, or -1
        std::function<void()> leave;
        unsigned top;  // where the way out leads
        std::vector<PlayCount> counts;
    };
    const Case cases[] = {
        {.name = "paused, next level",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { pauseAndTap(kNext); },
         .top = Tovik::ST_Game,
         .counts = {{.level = kSandbox, .times = 1}, {.level = kSandboxNext, .times = 1}}},
        {.name = "paused, next on the pack's last level: its show",
         .level = kVillainPackEnd,
         .challenge = -1,
         .leave = [this] { pauseAndTap(kNext); },
         .top = Tovik::ST_PuppetShow,
         .counts = {{.level = kVillainPackEnd, .times = 1}}},
        {.name = "paused, back to the level list",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { pauseAndTap(kBackToList); },
         .top = Tovik::ST_LevelSelect,
         .counts = {{.level = kSandbox, .times = 1}, {.level = kSandboxNext, .times = 0}}},
        {.name = "paused, the hub",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { pauseAndTap(kHub); },
         .top = Tovik::ST_Hub,
         .counts = {{.level = kSandbox, .times = 1}}},
        {.name = "retried",
         .level = kSandbox,
         .challenge = -1,
         .leave = [] { ASSERT_TRUE(Walkthrough::tapWidget(kRetry)); },
         .top = Tovik::ST_Game,
         .counts = {{.level = kSandbox, .times = 2}}},
        {.name = "won, next level from the results",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { winAndTap(kResultsNext); },
         .top = Tovik::ST_Game,
         .counts = {{.level = kSandbox, .times = 1}, {.level = kSandboxNext, .times = 1}}},
        {.name = "won, replayed from the results",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { winAndTap(kResultsReplay); },
         .top = Tovik::ST_Game,
         .counts = {{.level = kSandbox, .times = 2}, {.level = kSandboxNext, .times = 0}}},
        {.name = "won, the results' menu",
         .level = kSandbox,
         .challenge = -1,
         .leave = [this] { winAndTap(kResultsMenu); },
         .top = Tovik::ST_LevelSelect,
         .counts = {{.level = kSandbox, .times = 1}}},
        {.name = "the challenge the level offers, started",
         .level = kTwinPools,
         .challenge = -1,
         .leave =
             [] {
                 Quendal::BroadcastManager::getInstancePtr()->messageTx(
                     Quendal::Message(Quendal::MC_GENERAL, Tovik::MID_StartChallenge));
             },
         .top = Tovik::ST_Game,
         .counts = {{.level = kTwinPools, .times = 1}, {.challenge = kTwinPoolsChallenge, .times = 1}}},
        {.name = "a challenge, paused, back to the challenges",
         .level = kTwinPools,
         .challenge = kTwinPoolsChallenge,
         .leave = [this] { pauseAndTap(kBackToList); },
         .top = Tovik::ST_Challenges,
         .counts = {{.level = kTwinPools, .times = 0}, {.challenge = kTwinPoolsChallenge, .times = 1}}},
        {.name = "a challenge, paused, the hub",
         .level = kTwinPools,
         .challenge = kTwinPoolsChallenge,
         .leave = [this] { pauseAndTap(kHub); },
         .top = Tovik::ST_Hub,
         .counts = {{.level = kTwinPools, .times = 0}, {.challenge = kTwinPoolsChallenge, .times = 1}}},
        {.name = "a challenge, retried",
         .level = kTwinPools,
         .challenge = kTwinPoolsChallenge,
         .leave = [] { ASSERT_TRUE(Walkthrough::tapWidget(kRetry)); },
         .top = Tovik::ST_Game,
         .counts = {{.level = kTwinPools, .times = 0}, {.challenge = kTwinPoolsChallenge, .times = 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each way out from a new player's progress.
        TestSupport::TestDatabase database;
        ASSERT_TRUE(database.openShipped());
        GameSettings::resetToDefaults();
        ASSERT_TRUE(play(c.level, c.challenge)) << "the level did not start";
        c.leave();
        mFrames.run(240);
        EXPECT_EQ(top(), c.top) << Walkthrough::stackText(Walkthrough::stackIds());
        leaveEverything();
        for (const PlayCount& count : c.counts) {
            EXPECT_EQ(storedPlays(count), count.times)
                << (count.level != nullptr ? count.level : "challenge " + std::to_string(count.challenge));
        }
    }
}

}  // namespace
