/*
 * Launches levels and packs through GameSettings on the built database and checks which screens
 * end up on the stack, what the current-level statics hold and which messages were sent. A loader
 * supplies recording stubs for the screens, except for the real backdrop. A launch only queues its
 * screen changes, so a test calls it, lets flushed() run the frames and then looks at the result.
 * ScreenManager and GameSettings are static, so the fixture resets them around each test, and the
 * table-driven tests also clear what they need before each case.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/Screen_MenuBackground.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "support/PresentFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Quendal::DatabaseManager;
using Quendal::GameScreen;
using Quendal::Message;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Tovik::GameSettings;

namespace {

// Screen ids named for these tests. Others appear as plain numbers: 513 is the play screen, and
// 524 the one that is given a puppet show file.
enum : unsigned { MENU = 519, POPUP = 523, BACKDROP = 520, LEVELS = 517 };

// A screen that only remembers what it was given, and which one it is.
class StubScreen : public GameScreen {
public:
    // The serial tells two screens with the same id apart, so a test can see whether the play
    // screen is new or the old one.
    explicit StubScreen(unsigned name) : GameScreen(name), mSerial(++sCreated) {}
    // The transition's phase when the screen came: 2 while the screen is covered.
    void enter() override { mPhaseAtEnter = ScreenManager::mCurrentTransitionPhase; }
    // Kept in a static list by serial, so it can still be read when the screen itself is gone.
    void exit() override { sExits.push_back(mSerial); }
    void update(float, bool) override {}
    void draw(int) override {}
    // Keeps what the launch passed to the screen, for the tests to read through top().
    void loadPropertyList(const PropertyList& properties) override { mProperties = properties; }

    // Counts on through all tests and is never set back, so a test compares it with a value it
    // noted before the launch.
    static inline int sCreated = 0;
    static inline std::vector<int> sExits;
    int mSerial;
    unsigned mPhaseAtEnter = 0;
    PropertyList mProperties;
};

// The backdrop is the real one: the rules ask it to scroll.
void loadStub(void* data) {
    // The answer goes back through the parameters: the loader sets screen, and nothing here
    // deletes it afterwards.
    auto* parameters = static_cast<Quendal::ScreenLoaderParameters*>(data);
    if (parameters->name == BACKDROP) {
        parameters->screen = new Tovik::Screen_MenuBackground();
        return;
    }
    // Any other id gets a stub, whether a test named it or not, so a wrong launch shows up as a
    // wrong stack.
    parameters->screen = new StubScreen(parameters->name);
}

// Records the general messages in the order they arrive. It is a fixture member, so each test
// starts with an empty list.
class Messages : public Quendal::MessageReceiver {
public:
    Messages() : MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Message& message) override {
        // Stores the id and the property list in an entry of its own, to be checked after the call
        // has returned.
        received.push_back({message.mID, message.mProperties});
        return false;
    }
    struct Received {
        int id;
        PropertyList properties;
    };
    std::vector<Received> received;
    int count(int id) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const Received& r : received) n += r.id == id;
        return n;
    }
};

// The built database, stand-in screens from a loader, and the messages sent.
class GameSettingsLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(mDir / "tovik.db", ""));
        // Clears what an earlier test may have left before this test's loader is added.
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loadStub), 50);
        // The first levels of stories 1001 and 1002 are expected to play these shows before the
        // level itself.
        mShows.mPresent = {"/Tovik/Payoffs/zorb_preoff_0.puppetshow", "/Tovik/Payoffs/agents_preoff_0.puppetshow"};
    }
    void TearDown() override {
        ScreenManager::_resetForTesting();
        DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
    }

    // Builds a starting stack, with names from bottom to top. Pushes are only queued; the commit
    // and an update of zero seconds put them in place without letting time pass.
    static void stack(std::vector<unsigned> names) {
        for (unsigned name : names) ScreenManager::pushScreen(name);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // Frames until the rule's transitions have covered, flushed and ended.
    static std::vector<unsigned> flushed() {
        // Runs at least one frame, because the list of transitions may still be empty right after
        // a launch. The limit of 200 frames of 0.05 s, 10 seconds in game time, turns a transition
        // that never ends into a failed check instead of a hang.
        for (int i = 0; i < 200 && (i == 0 || !ScreenManager::mTransitions.empty()); ++i) {
            ScreenManager::update(0.05f);
        }
        std::vector<unsigned> names;
        // Bottom to top, the same order that stack() takes.
        for (GameScreen* screen : ScreenManager::mScreenStack) names.push_back(screen->mName);
        return names;
    }
    // The cast is unchecked, so it may be used only while a stub is on top, not the real backdrop.
    static StubScreen* top() { return static_cast<StubScreen*>(ScreenManager::peekTop()); }

    TestSupport::TempDir mDir;
    Messages mMessages;
    // The villain's and the agents' first pre-level shows.
    TestSupport::PresentFiles mShows{1};
};

TEST_F(GameSettingsLaunchTest, LaunchesFillTheCurrentLevelAndReachTheirScreen) {
    // The file, playIfLocked, challengeId and playedAsChallenge are the input, the rest is
    // expected. Mind the two spellings: challengeId is the argument of the launch, challengeID the
    // challenge that the game should find for the level. Without a challenge given,
    // agents_ice_steps has -1 and 5.
    const struct {
        const char* name;
        const char* file;
        bool playIfLocked;
        int challengeId;
        bool playedAsChallenge;
        std::vector<unsigned> stack;
        int storyline, packIndex, levelIndex, challengeID, challengeStoryline;
        const char* requirements;  // null: no "LevelRequirements"
    } cases[] = {
        {.name = "locked, not played when locked", .file = "/Tovik/Levels/sandbox", .playIfLocked = false,
         .challengeId = -1, .playedAsChallenge = false, .stack = {BACKDROP, 532}, .storyline = 1000, .packIndex = 0,
         .levelIndex = 1, .challengeID = -1, .challengeStoryline = -1, .requirements = nullptr},
        {.name = "open level", .file = "/Tovik/Levels/goal_basin", .playIfLocked = false, .challengeId = -1,
         .playedAsChallenge = false, .stack = {513}, .storyline = 1000, .packIndex = 0, .levelIndex = 0,
         .challengeID = -1, .challengeStoryline = -1, .requirements = nullptr},
        {.name = "villain story's first level: the show first", .file = "/Tovik/Levels/zorb_drop_shaft",
         .playIfLocked = false, .challengeId = -1, .playedAsChallenge = false, .stack = {524}, .storyline = 1001,
         .packIndex = 0, .levelIndex = 0, .challengeID = -1, .challengeStoryline = -1, .requirements = nullptr},
        {.name = "agents story's first level: the show first", .file = "/Tovik/Levels/agents_ledges",
         .playIfLocked = false, .challengeId = -1, .playedAsChallenge = false, .stack = {524}, .storyline = 1002,
         .packIndex = 0, .levelIndex = 0, .challengeID = -1, .challengeStoryline = -1, .requirements = nullptr},
        {.name = "secret level", .file = "/Tovik/Levels/secret_cavern", .playIfLocked = true, .challengeId = -1,
         .playedAsChallenge = false, .stack = {513}, .storyline = 1000, .packIndex = -1, .levelIndex = -1,
         .challengeID = -1, .challengeStoryline = -1, .requirements = nullptr},
        {.name = "a challenge", .file = "/Tovik/Levels/zorb_twin_pools", .playIfLocked = true,
         .challengeId = 2, .playedAsChallenge = true, .stack = {513}, .storyline = 1001, .packIndex = 0,
         .levelIndex = 1, .challengeID = 2, .challengeStoryline = 1001, .requirements = "allowedFluids:water,steam"},
        // Challenges 5 and 12 share the level; 12 plays with its own requirement.
        {.name = "the second challenge on a level plays as itself", .file = "/Tovik/Levels/agents_ice_steps",
         .playIfLocked = true, .challengeId = 12, .playedAsChallenge = true, .stack = {513}, .storyline = 1002,
         .packIndex = 0, .levelIndex = 8, .challengeID = 12, .challengeStoryline = 1002,
         .requirements = "allowedFluids:water"},
        {.name = "a level started without a challenge is no challenge", .file = "/Tovik/Levels/zorb_twin_pools",
         .playIfLocked = true, .challengeId = -1, .playedAsChallenge = true, .stack = {513}, .storyline = 1001,
         .packIndex = 0, .levelIndex = 1, .challengeID = 2, .challengeStoryline = 1001, .requirements = nullptr},
        {.name = "agents challenge, not played as one", .file = "/Tovik/Levels/agents_ice_steps",
         .playIfLocked = true, .challengeId = -1, .playedAsChallenge = false, .stack = {513}, .storyline = 1002,
         .packIndex = 0, .levelIndex = 8, .challengeID = 5, .challengeStoryline = 1002, .requirements = nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty stack and default settings, so its order in the table
        // does not matter.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        GameSettings::resetToDefaults();
        // Has to follow the reset, which would otherwise undo it.
        GameSettings::currentLevelIsChallenge = c.playedAsChallenge;
        mMessages.received.clear();

        GameSettings::goPlayLevel(c.file, c.playIfLocked, c.challengeId);
        // Runs the queued changes to their end, so it comes before the checks that look at the top
        // screen.
        EXPECT_EQ(c.stack, flushed());
        EXPECT_EQ(c.file, GameSettings::mCurrentLevelFileName);
        // This one keeps the argument as given, while currentLevelChallengeID below holds the
        // challenge that belongs to the level, even when none was asked for.
        EXPECT_EQ(c.challengeId, GameSettings::mCurrentLevelChallengeID);
        EXPECT_EQ(c.storyline, GameSettings::currentStoryline);
        EXPECT_EQ(c.packIndex, GameSettings::currentLevelPackIndex);
        EXPECT_EQ(c.levelIndex, GameSettings::currentLevelIndex);
        EXPECT_EQ(c.challengeID, GameSettings::currentLevelChallengeID);
        EXPECT_EQ(c.challengeStoryline, GameSettings::currentChallengeStoryLine);
        // The flag survives only together with a real challenge: set beforehand with id 12 it
        // stays true, set beforehand with id -1 the launch clears it.
        EXPECT_EQ(c.playedAsChallenge && c.challengeId > 0, GameSettings::currentLevelIsChallenge) << c.name;
        // Only a launch that reaches the play screen logs an event; the locked level and the two
        // shows send none yet.
        const bool played = c.stack == std::vector<unsigned>{513};
        EXPECT_EQ(played ? 1 : 0, mMessages.count(Tovik::MID_LogAnalyticsEvent));
        // The checks below read the play screen's properties, which the other cases do not have.
        if (!played) continue;
        const PropertyList& props = top()->mProperties;
        EXPECT_EQ(std::string(c.file) + ".png", props["Level"].asString());
        EXPECT_EQ(Quendal::Vector2(64, 96), props["CameraSize"].asVector2());
        EXPECT_EQ(Quendal::Vector2(0, 0), props["CameraPos"].asVector2());
        // Without requirements the key must be absent, not present with an empty text.
        EXPECT_EQ(c.requirements != nullptr, props.keyExists("LevelRequirements"));
        if (c.requirements != nullptr) {
            EXPECT_EQ(c.requirements, props["LevelRequirements"].asString());
        }
    }
}

// Follows one level through two launches: the first stops at the show, the second, made as at the
// show's end, plays the level.
TEST_F(GameSettingsLaunchTest, TheShowsEndPlaysTheFirstLevelAndLogsItsStart) {
    GameSettings::goPlayLevel("/Tovik/Levels/zorb_drop_shaft", false, -1);
    ASSERT_EQ(std::vector<unsigned>{524}, flushed());
    EXPECT_EQ("/Tovik/Payoffs/zorb_preoff_0.puppetshow", top()->mProperties["PuppetShowFile"].asString());
    EXPECT_TRUE(GameSettings::mAtPreoff);
    EXPECT_EQ("/Tovik/Levels/zorb_drop_shaft", GameSettings::mLevelAfterPreoff);
    // The start is not logged while the show runs, or it would be counted twice, here and at the
    // second launch.
    EXPECT_TRUE(mMessages.received.empty());

    // The same level with the same arguments. That the show is pending makes this launch go on to
    // the level instead of playing the show again, and it clears mAtPreoff.
    GameSettings::goPlayLevel(GameSettings::mLevelAfterPreoff, false, -1);
    EXPECT_EQ(std::vector<unsigned>{513}, flushed());
    EXPECT_FALSE(GameSettings::mAtPreoff);
    ASSERT_EQ(1u, mMessages.received.size());
    const PropertyList& event = mMessages.received[0].properties;
    EXPECT_EQ(Tovik::MID_LogAnalyticsEvent, mMessages.received[0].id);
    // The six properties are the ones checked below, so an extra one fails too.
    EXPECT_EQ(6u, event.size());
    EXPECT_EQ("game_action", event["Event"].asString());
    EXPECT_EQ("NULL", event["player_id"].asString());
    EXPECT_EQ("zorb", event["context"].asString());
    EXPECT_EQ("game_start", event["action"].asString());
    EXPECT_EQ("LP_ZORB_ONE", event["type"].asString());
    // The type is checked by itself, since a number stored as text would be a different event
    // property even if it read as 1.
    EXPECT_EQ(Quendal::Property::PT_INT, event["level"].getType());
    // Counted from 1: the level's index within its pack is 0.
    EXPECT_EQ(1, event["level"].asInt());

    // Drops the launch's event, so the message from levelStarted stands alone in the list.
    mMessages.received.clear();
    GameSettings::levelStarted();
    ASSERT_EQ(1u, mMessages.received.size());
    EXPECT_EQ(Tovik::MID_RequestLevelLikes, mMessages.received[0].id);
    EXPECT_EQ(1, mMessages.received[0].properties["LevelID"].asInt());
    // The pack's name goes out in lower case here, while the event above carried it as
    // LP_ZORB_ONE.
    EXPECT_EQ("lp_zorb_one", mMessages.received[0].properties["LevelPackID"].asString());
}

// Whatever the stack held, a launch leaves exactly one play screen, a new one.
TEST_F(GameSettingsLaunchTest, ALaunchLeavesOneFreshPlayScreen) {
    // Both lists run from bottom to top. A menu stays only when it lies under a level already in
    // play and the story does not change; the other launches leave the play screen alone.
    const struct {
        const char* name;
        std::vector<unsigned> before;
        bool changeStoryline;
        std::vector<unsigned> after;
    } cases[] = {
        {.name = "from the results over a level", .before = {MENU, 513, POPUP}, .changeStoryline = false,
         .after = {MENU, 513}},
        {.name = "from a menu", .before = {MENU}, .changeStoryline = false, .after = {513}},
        {.name = "changing story", .before = {MENU, 513, POPUP}, .changeStoryline = true, .after = {513}},
        {.name = "from a level", .before = {513}, .changeStoryline = false, .after = {513}},
        {.name = "from level select", .before = {BACKDROP, LEVELS}, .changeStoryline = false, .after = {513}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        stack(c.before);
        // Noted after the starting stack is built, so the next stub to be made has to get newest +
        // 1.
        const int newest = StubScreen::sCreated;
        auto* oldGame = dynamic_cast<StubScreen*>(ScreenManager::getScreenWithName(513));
        // With no play screen on the starting stack there is no serial to look for; -1 is never
        // given out, as serials start at 1.
        const int oldSerial = oldGame != nullptr ? oldGame->mSerial : -1;
        // Building and clearing stacks also makes screens exit, so the list is emptied right
        // before the launch.
        StubScreen::sExits.clear();
        GameSettings::changeStoryline = c.changeStoryline;

        GameSettings::goPlayLevel("/Tovik/Levels/goal_basin", false, -1);
        EXPECT_EQ(c.after, flushed());
        // Together with the next check this allows exactly one new stub: a second one would raise
        // sCreated to newest + 2, even if it never reached the stack.
        EXPECT_EQ(newest + 1, top()->mSerial) << "one new play screen, and only one built";
        EXPECT_EQ(newest + 1, StubScreen::sCreated);
        EXPECT_EQ("/Tovik/Levels/goal_basin.png", top()->mProperties["Level"].asString());
        // The launch uses the request up, so it cannot affect the one after it.
        EXPECT_FALSE(GameSettings::changeStoryline);
        // Swapped in one flush, under the cover of the rule's transition.
        EXPECT_EQ(2u, top()->mPhaseAtEnter);
        // Only the cases that began with a play screen have an old one that must have left.
        if (oldSerial >= 0) {
            EXPECT_NE(StubScreen::sExits.end(), std::find(StubScreen::sExits.begin(), StubScreen::sExits.end(), oldSerial))
                << "the old play screen left through exit";
        }
    }
}

TEST_F(GameSettingsLaunchTest, AnUncataloguedLevelIsRefusedAndChangesNothing) {
    stack({MENU});
    // Locked levels are allowed and a challenge is named, so the level's absence from the
    // catalogue is what has to stop the launch.
    GameSettings::goPlayLevel("/Tovik/Levels/nowhere", true, 3);
    // Looked at before any frame runs: nothing may even be queued.
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
    EXPECT_EQ(std::vector<unsigned>{MENU}, flushed());
    EXPECT_TRUE(GameSettings::mCurrentLevelFileName.empty());
    // Still the default, not the 3 that was passed in.
    EXPECT_EQ(-1, GameSettings::mCurrentLevelChallengeID);
    EXPECT_EQ(1000, GameSettings::currentStoryline);
    EXPECT_TRUE(mMessages.received.empty());
}

TEST_F(GameSettingsLaunchTest, PacksStartAtTheirFirstLevelOrOpenTheLevelSelect) {
    // The same pack can go either way: LP_ONE starts its first level at position 0 but opens the
    // level select at -1. The last name contains quotes and must be compared as one whole text; it
    // matches no pack, so it ends in the level select like LP_FOUR.
    const struct {
        const char* pack;
        int position;
        bool wentToLevelSelect;
        std::vector<unsigned> stack;
        const char* levelName;
    } cases[] = {
        {.pack = "LP_ONE", .position = 0, .wentToLevelSelect = false, .stack = {513}, .levelName = "L_GOAL_BASIN"},
        {.pack = "LP_ONE", .position = -1, .wentToLevelSelect = true, .stack = {BACKDROP, LEVELS}, .levelName = ""},
        {.pack = "LP_TWO", .position = 1, .wentToLevelSelect = false, .stack = {513}, .levelName = "L_DEEP_FIRST_DIG"},
        {.pack = "LP_THREE", .position = 2, .wentToLevelSelect = false, .stack = {513}, .levelName = "L_COLD_ICE_WALL"},
        {.pack = "LP_FOUR", .position = 3, .wentToLevelSelect = true, .stack = {BACKDROP, LEVELS}, .levelName = ""},
        {.pack = "LP_THREE' OR '1'='1", .position = 1, .wentToLevelSelect = true, .stack = {BACKDROP, LEVELS}, .levelName = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + " " + std::to_string(c.position));
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        GameSettings::resetToDefaults();
        // Starts as the opposite of what is expected, so the check below passes only if goPlayPack
        // has written to it.
        bool went = !c.wentToLevelSelect;
        GameSettings::goPlayPack(c.pack, c.position, went);
        EXPECT_EQ(c.wentToLevelSelect, went);
        EXPECT_EQ(c.stack, flushed());
        // The level name stays empty when no level was started.
        EXPECT_EQ(c.levelName, GameSettings::currentLevelName);
        // The level select has to know which pack to open, so the name and position are kept just
        // as they were passed, even a position of -1 or a name that matches no pack.
        if (c.wentToLevelSelect) {
            EXPECT_EQ(c.pack, GameSettings::currentLevelPackName);
            EXPECT_EQ(c.position, GameSettings::currentLevelPackIndex);
        }
    }
}

}  // namespace
