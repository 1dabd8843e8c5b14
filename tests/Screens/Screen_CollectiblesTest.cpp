/*
 * Drives the collectibles gallery as a player would and checks the outcome. A test seeds the
 * database with SQL, builds the screen through gallery(), sends widget ids to its event handler
 * with tap(), and then reads back widgets, button records, table cells and the properties of the
 * dialogues that were opened. Time passes only when mFrames is stepped, so pushed screens and
 * timers are checked after a few frames. The storyline, achievements and sound live in global
 * state that outlasts a test, which is why setup comes before the screen is built and some of it
 * is put back afterwards.
 */
#include "Screens/Screen_Collectibles.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Messaging/BroadcastManager.h"
#include "Screens/ScreenLoader.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TestDatabase.h"
#include "MenuScreenTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget_PushButton;
using TestSupport::FrameStepper;
using Tovik::GameSettings;
using Tovik::Screen_Collectibles;

namespace {

// One collectible row: ID, Unlocked, HasViewed, Type, BaseName, LevelFile.
std::string item(int id, int unlocked, int viewed, int type, const std::string& base, const std::string& level = "") {
    // The strings are pasted in unescaped, so a base name with a quote would have to arrive with
    // the quote doubled. Both textures are fixed, and the dialogue test relies on the full one by
    // name.
    return "INSERT INTO CollectibleInfo (ID, Unlocked, HasViewed, Type, IconTexture, FullTexture, BaseName, LevelFile) "
           "VALUES (" + std::to_string(id) + ", " + std::to_string(unlocked) + ", " + std::to_string(viewed) + ", " +
           std::to_string(type) + ", 'coll_compass_icon.png', 'coll_compass_full.png', '" + base + "', '" + level +
           "');";
}

// HasViewed is fixed at 1, so these rows count as already seen. The base name follows from the ID:
// 3 becomes 'A3'.
std::string agentsItem(int id, int unlocked, int type) {
    return "INSERT INTO AgentsCollectibleInfo (ID, Unlocked, HasViewed, Type, IconTexture, FullTexture, BaseName) "
           "VALUES (" + std::to_string(id) + ", " + std::to_string(unlocked) + ", 1, " + std::to_string(type) +
           ", 'agents_badge_icon.png', 'agents_badge_full.png', 'A" + std::to_string(id) + "');";
}

// Deletes before inserting, so one row with the wanted state is left whatever the shipped table
// held. The tests use state 1 for a story without its pack and 2 to have the complete gallery
// open.
std::string collectiblesPackState(const char* name, int state) {
    return std::string("DELETE FROM PlayerData WHERE EventName = '") + name +
           "'; INSERT INTO PlayerData (EventName, EventValue) VALUES ('" + name + "', " + std::to_string(state) + ");";
}

// Empties the hero and agents tables so that a test's own rows decide the tabs and columns.
// EvilObjectInfo is not touched; the villain tests update its shipped rows instead.
const char* const kClearTables = "DELETE FROM CollectibleInfo; DELETE FROM AgentsCollectibleInfo;";

// Button ids encode place and row: 1000 * (column + 2) + row ID + 1. Row 2 in column 1 is 3003,
// and row 4 at the start of the second tab is 2005. A new-item badge is row ID + 6001, and a name
// plate is 30000 + row ID + 1. Changing a row's ID or its order in a test therefore changes the
// button ids that the test must use.
class CollectiblesTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The checks look at widget state and table contents, not at pixels, so the frames run
        // without drawing.
        mFrames.setDrawing(false);
        GameSettings::currentStoryline = 1000;
        GameSettings::game2collectible = false;
        // The callback holds a pointer to mLoader, a member of the fixture, so it must not be
        // called once the fixture is gone.
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        // The flag is static and would carry over into the next test if one stopped before the
        // back button cleared it.
        GameSettings::game2collectible = false;
        Fixture::TearDown();
    }

    // The gallery over the opener, settled and ready for taps.
    Screen_Collectibles* gallery(const std::string& sql, int story = 1000) {
        // The order matters: the seed SQL must be in the database before the achievements are
        // loaded from it, and the storyline must be set before the screen is built, because it
        // decides which table is shown. A failure to open gives nullptr, which the tests assert on
        // before using the screen.
        if (!mDatabase.openShipped(sql)) return nullptr;
        GameSettings::currentStoryline = story;
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(1000, "Achievements");
        return reopen();
    }
    // Rebuilds the gallery on the database as it stands, which makes it a second visit. The old
    // screen is popped and the change committed first, so the lookup by name finds the new one.
    // Callers must go on with the returned pointer, as earlier ones belong to the popped screen.
    Screen_Collectibles* reopen() {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Collectibles, {});
        // These frames count towards the screen's own timers: at 60 frames a second, 0.2 s of the
        // 1.5 s transformation delay has gone when a test gets the screen.
        mFrames.run(12);
        return dynamic_cast<Screen_Collectibles*>(ScreenManager::getScreenWithName(Tovik::ST_Collectibles));
    }
    // A missing widget and a widget of another class both come back as nullptr, since dynamic_cast
    // passes null through.
    static Widget_PushButton* button(Screen_Collectibles* s, int id) {
        return dynamic_cast<Widget_PushButton*>(s->widget(id));
    }
    // Reduces the normal texture's path to its file name, so '/Tovik/Textures/a.png' gives
    // 'a.png'. Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, which keeps
    // the whole name. A missing button or texture gives a marker that no file name matches, so the
    // comparison fails readably instead of crashing.
    static std::string look(Screen_Collectibles* s, int id) {
        Widget_PushButton* b = button(s, id);
        if (b == nullptr || b->mNormalTexture.isNull()) return "<none>";
        const std::string& path = b->mNormalTexture->getFileName();
        return path.substr(path.find_last_of('/') + 1);
    }
    // Reads the first column of the first row. No row gives -1, which differs from the 0 and 1
    // flags the tests expect.
    int cell(const std::string& sql) {
        Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID, sql);
        return rows.next() ? rows.getIntAtIndex(0) : -1;
    }
    // -1 means the achievement was not found, so it cannot be mistaken for one that stands at 0
    // percent.
    float bonusAchievement() {
        const Quendal::Achievement* a = Quendal::AchievementManager::getInstancePtr()->getAchievement("ACH_ONE_BONUS");
        return a != nullptr ? a->mPercentComplete : -1.0f;
    }
    // Calls the handler directly, with no touch position or hit test, so the event also reaches a
    // locked button or one on another tab.
    static void tap(Screen_Collectibles* s, int id) { s->handleEvent(id, {}, nullptr); }

    Tovik::ScreenLoader mLoader;
    // Stands in for the screens that a tap can lead to and records the properties they were opened
    // with, so a test can inspect a dialogue without building it.
    TestSupport::StubScreenLoader mLater{{Tovik::ST_Dialogue, Tovik::ST_Game, Tovik::ST_ScrollGroup}};
    TestSupport::TestDatabase mDatabase;
};

TEST_F(CollectiblesTest, TwoTabsAreBuiltAndARowOfAnUnnamedTypeIsSkippedAndLogged) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    // Capturing has to surround gallery(), because the rows are read and the bad type is logged
    // while the screen is built.
    testing::internal::CaptureStderr();
    Screen_Collectibles* s = gallery(std::string(kClearTables) + item(1, 1, 1, 0, "A") + item(2, 1, 1, 0, "B") +
                                     item(3, 0, 0, 1, "C") + item(4, 1, 0, 5, "FAR"));
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tabCount(), 2);
    EXPECT_NE(s->widget(701), nullptr);
    EXPECT_NE(s->widget(702), nullptr);
    EXPECT_EQ(s->widget(703), nullptr);
    // Asserted first because at() throws on a missing key. Texts of made-up base names show as a
    // prefix plus the base, while the shipped COLL_COMPASS used further down gives 'Compass'.
    ASSERT_EQ(s->buttonInfos().count(2002), 1u);
    EXPECT_EQ(s->buttonInfos().at(2002).title, "NAME_A");
    EXPECT_EQ(s->buttonInfos().at(2002).body, "PERSONALITY_A");
    EXPECT_EQ(s->buttonInfos().at(2004).body, "PURPOSE_C") << "tab 1's first item";
    for (const auto& [id, record] : s->buttonInfos()) EXPECT_NE(record.id, 4) << id;
    EXPECT_NE(log.find("type 5"), std::string::npos) << log;
}

// The shipped galleries of the hero and agents stories: every row of the
// table becomes an item button, none is left out for its type.
TEST_F(CollectiblesTest, TheShippedGalleriesShowEveryRow) {
    const struct {
        int story;
        const char* table;
    } cases[] = {{.story = 1000, .table = "CollectibleInfo"}, {.story = 1002, .table = "AgentsCollectibleInfo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        Screen_Collectibles* s = gallery(collectiblesPackState("AgentsPackState", 2), c.story);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(log.find("outside the"), std::string::npos) << log;
        std::vector<int> shown;
        for (const auto& [id, record] : s->buttonInfos()) {
            // Records without a positive row ID do not stand for a table row and are left out of
            // the comparison.
            if (record.id > 0) shown.push_back(record.id);
        }
        // Button ids put the column before the row, so walking the map does not give row order:
        // row 4 at 2005 comes before row 2 at 3003. Sorted, the two lists also differ if a row is
        // shown twice.
        std::sort(shown.begin(), shown.end());
        std::vector<int> rows;
        Quendal::DatabaseIterator ids(Quendal::MAIN_DATABASE_ID, std::string("SELECT ID FROM ") + c.table + " ORDER BY ID");
        while (ids.next()) rows.push_back(ids.getIntAtIndex(0));
        // Two empty lists would be equal, so an empty table must fail here.
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(shown, rows);
    }
}

// Storyline 1002 without its story pack: the first two of every tab follow
// their row, the later ones wear the tab's locked look of their column.
TEST_F(CollectiblesTest, WithoutTheAgentsPackOnlyTheFirstTwoOfEachTabOpen) {
    Screen_Collectibles* s = gallery(std::string(kClearTables) + collectiblesPackState("AgentsPackState", 1) +
                                         agentsItem(1, 1, 0) + agentsItem(2, 1, 0) + agentsItem(3, 1, 0) +
                                         agentsItem(4, 1, 1) + agentsItem(5, 0, 1) + agentsItem(6, 1, 1),
                                     1002);
    ASSERT_NE(s, nullptr);
    struct Case {
        int button;
        bool unlocked;
        const char* look;
    };
    // The number in a locked look is tab * 3 + column: 0 * 3 + 2 = 2 for item 3, 1 * 3 + 1 = 4 for
    // item 5 and 1 * 3 + 2 = 5 for item 6. Items 3 and 6 are unlocked in their rows and are held
    // back by the missing pack, while item 5 is within the first two and locked by its own row.
    const Case cases[] = {
        {.button = 2002, .unlocked = true, .look = "agents_badge_icon.png"},
        {.button = 3003, .unlocked = true, .look = "agents_badge_icon.png"},
        {.button = 4004, .unlocked = false, .look = "list_locked_2.png"},
        {.button = 2005, .unlocked = true, .look = "agents_badge_icon.png"},
        {.button = 3006, .unlocked = false, .look = "list_locked_4.png"},
        {.button = 4007, .unlocked = false, .look = "list_locked_5.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(s->buttonInfos().count(c.button), 1u);
        EXPECT_EQ(s->buttonInfos().at(c.button).unlocked, c.unlocked);
        EXPECT_EQ(look(s, c.button), c.look);
    }
}

// The villain's gallery on the shipped rows: one tab, a shadow for every
// minion from the sixth on without the pack, and for the clock, whose atlas
// is missing, a shadow with no badge whose tap only jiggles.
TEST_F(CollectiblesTest, VillainMinionsShowShadowsWithoutThePackOrTheirAtlas) {
    // Every minion starts as unlocked and viewed, then rows 2 and 3 are made new again. Row 2
    // shows what a new minion normally looks like, and row 3, the clock, shows that the missing
    // atlas overrides it.
    Screen_Collectibles* s = gallery(collectiblesPackState("ZorbPackState", 1) +
                                         "UPDATE EvilObjectInfo SET Unlocked = 1, HasViewed = 1;"
                                         "UPDATE EvilObjectInfo SET HasViewed = 0 WHERE ID IN (2, 3);",
                                     1001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tabCount(), 1);
    EXPECT_EQ(look(s, 2002), "minion_evil_radio.png") << "viewed: its evil look";
    EXPECT_EQ(look(s, 3003), "minion_normal_kettle.png") << "new";
    EXPECT_NE(s->widget(2 + 6001), nullptr) << "the kettle's badge";
    // The record stays unlocked although the button shows a shadow: the missing atlas changes the
    // look and the tap, not the unlock state.
    EXPECT_TRUE(s->buttonInfos().at(4004).unlocked);
    EXPECT_EQ(look(s, 4004), "minion_shadow_clock.png") << "no atlas";
    EXPECT_EQ(s->widget(3 + 6001), nullptr) << "no badge without the atlas";
    EXPECT_FALSE(s->buttonInfos().at(4007).unlocked) << "the sixth needs the pack";
    EXPECT_EQ(look(s, 4007), "minion_shadow_bellows.png");
    EXPECT_FALSE(s->widget(30007)->mVisible) << "no name plate while locked";
    EXPECT_TRUE(s->widget(10002)->mVisible);

    tap(s, 701);  // the single tab: nothing
    EXPECT_EQ(s->currentTab(), 0);
    tap(s, 4004);
    mFrames.run(2);
    EXPECT_EQ(s->jiggleTimers().count(4004), 1u);
    EXPECT_TRUE(mLater.records(Tovik::ST_Dialogue).empty());
    // The jiggle does not count as a view, so the clock stays new in the table.
    EXPECT_EQ(cell("SELECT HasViewed FROM EvilObjectInfo WHERE ID = 3"), 0);
}

// A line's three items found: the first visit opens its bonus level in the
// catalogue and reports the achievement, later visits find it open.
TEST_F(CollectiblesTest, TheFirstVisitAfterALineIsCompleteUnlocksItsBonusLevelOnce) {
    // Level 901 starts closed and the achievements start at 0, so the 1 and the 100 found below
    // must come from the visit. Item 1 names a level as well, which shows that the bonus button
    // takes bonus_tunnel rather than the first level in its line.
    const std::string rows = std::string(kClearTables) + "UPDATE LevelInfo SET Unlocked = 0 WHERE ID = 901;" +
                             "UPDATE Achievements SET PercentComplete = 0;" +
                             item(1, 1, 1, 0, "A", "/Tovik/Levels/goal_basin") + item(2, 1, 1, 0, "B") +
                             item(3, 1, 1, 0, "C", "/Tovik/Levels/bonus_tunnel") + item(4, 1, 1, 1, "D") +
                             item(5, 0, 0, 1, "E", "/Tovik/Levels/bonus_tunnel") + item(6, 1, 1, 1, "F");
    Screen_Collectibles* s = gallery(rows);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cell("SELECT Unlocked FROM LevelInfo WHERE ID = 901"), 1);
    EXPECT_EQ(bonusAchievement(), 100.0f);
    const auto& bonus = s->buttonInfos().at(5003);
    EXPECT_TRUE(bonus.unlocked);
    EXPECT_EQ(bonus.levelFile, "/Tovik/Levels/bonus_tunnel");
    EXPECT_EQ(button(s, 5003)->mCaption, "1");
    EXPECT_EQ(look(s, 5003), "list_bonus_open.png");
    EXPECT_FALSE(s->buttonInfos().at(5006).unlocked) << "tab 1's line misses an item";
    EXPECT_EQ(look(s, 5006), "list_bonus_locked.png");
    tap(s, 5006);
    mFrames.run(2);
    ASSERT_EQ(mLater.records(Tovik::ST_Dialogue).size(), 1u) << "a locked bonus says why";
    EXPECT_EQ(mLater.records(Tovik::ST_Dialogue)[0]->properties.getValueForKey("Header")->asString(),
              "This level is locked");
    EXPECT_EQ(s->jiggleTimers().count(5006), 1u);

    // Only the achievement is set back; the level stays open from the first visit. Reloading makes
    // the manager hold the 0 too, so a second report would show up as 100.
    ASSERT_TRUE(mDatabase.run("UPDATE Achievements SET PercentComplete = 0;"));
    Quendal::AchievementManager::getInstancePtr()->loadAchievements(1000, "Achievements");
    s = reopen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bonusAchievement(), 0.0f) << "nothing reported on the second visit";
    // Tapping an open bonus starts its level instead of a dialogue: input is locked and the level
    // name is set at once, before another frame runs.
    tap(s, 5003);
    EXPECT_TRUE(s->inputLocked());
    EXPECT_EQ(GameSettings::currentLevelName, "L_BONUS_TUNNEL");
}

TEST_F(CollectiblesTest, TappingANewItemMarksItViewedEachTimeAndMovesItsBadgeAway) {
    Screen_Collectibles* s =
        gallery(std::string(kClearTables) + item(7, 1, 0, 0, "COLL_COMPASS") + item(8, 1, 1, 1, "H"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->widget(7 + 6001), nullptr);
    EXPECT_TRUE(s->widget(752)->mVisible == false) << "tab 1 holds nothing new";
    tap(s, 2008);
    EXPECT_EQ(cell("SELECT HasViewed FROM CollectibleInfo WHERE ID = 7"), 1);
    // The badge is moved aside and not destroyed, so its widget can still be looked up after the
    // tap.
    EXPECT_EQ(s->widget(7 + 6001)->getLocalPosition().X, -320.0f);
    EXPECT_EQ(s->selectedButton(), 2008);
    mFrames.run(2);
    ASSERT_EQ(mLater.records(Tovik::ST_Dialogue).size(), 1u);
    const Quendal::PropertyList& shown = mLater.records(Tovik::ST_Dialogue)[0]->properties;
    EXPECT_EQ(shown.getValueForKey("DialogueType")->asInt(), 0);
    EXPECT_EQ(shown.getValueForKey("Header")->asString(), "Compass");
    EXPECT_EQ(shown.getValueForKey("Body")->asString(), "Always points at the next puddle.");
    EXPECT_EQ(shown.getValueForKey("Image")->asString(), "/Tovik/Textures/coll_compass_full.png");
    EXPECT_EQ(shown.getValueForKey("ChangeTexture"), nullptr);
    EXPECT_EQ(mShell.count(1013), 2) << "the page view and the viewed item";

    // Sets the row back behind the screen's back. The record still has the flag from the build, so
    // the second tap writes HasViewed again, and the 1 read below can only come from that write.
    ASSERT_TRUE(mDatabase.run("UPDATE CollectibleInfo SET HasViewed = 0 WHERE ID = 7;"));
    // Takes the dialogue off the top, so the gallery below accepts input again before the second
    // tap.
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    mFrames.run(2);
    EXPECT_FALSE(s->inputLocked()) << "on top again";
    tap(s, 2008);
    EXPECT_EQ(cell("SELECT HasViewed FROM CollectibleInfo WHERE ID = 7"), 1) << "the record keeps its badge flag";
}

// The villain's dialogue changes the minion's look, and 1151 from it makes
// the tapped minion evil 0.8 s later.
TEST_F(CollectiblesTest, AViewedMinionTurnsEvilAfterTheDialoguesThirdButton) {
    Screen_Collectibles* s = gallery("UPDATE EvilObjectInfo SET Unlocked = 1, HasViewed = 0, Transformed = 0;", 1001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(look(s, 3003), "minion_normal_kettle.png");
    tap(s, 3003);  // long before the transformation starts
    mFrames.run(2);
    ASSERT_EQ(mLater.records(Tovik::ST_Dialogue).size(), 1u);
    const Quendal::PropertyList& shown = mLater.records(Tovik::ST_Dialogue)[0]->properties;
    EXPECT_EQ(shown.getValueForKey("ChangeTexture")->asInt(), 1);
    EXPECT_EQ(shown.getValueForKey("ZorbUI")->asInt(), 1);
    EXPECT_EQ(shown.getValueForKey("Header")->asString(), "Kettle");
    EXPECT_EQ(shown.getValueForKey("Image")->asString(), "/Tovik/Textures/minion_evil_kettle.png");
    Quendal::Message third(Quendal::MC_GENERAL, Tovik::MID_DialogueThirdButtonPressed);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(third);
    EXPECT_TRUE(s->evilLookPending());
    // The two waits bracket the delay. At 60 frames a second, 47 frames are 0.783 s and the look
    // is still pending; 3 more make 0.833 s, past 0.8 s.
    mFrames.run(47);
    EXPECT_TRUE(s->evilLookPending()) << "0.8 s not yet over";
    EXPECT_EQ(look(s, 3003), "minion_normal_kettle.png");
    mFrames.run(3);
    EXPECT_FALSE(s->evilLookPending());
    EXPECT_EQ(look(s, 3003), "minion_evil_kettle.png");
    // At 60 frames a second the 12 + 2 + 50 frames so far are about 1.07 s, short of the 1.5 s at
    // which the transformation starts. The evil look must therefore come from the dialogue's
    // button.
    EXPECT_GT(s->transformDelay(), 0.0f) << "the transformation had no part in it";
}

// 1.5 s after the build the new minion shrinks from 1.0 through 1.3 to
// nothing, turns evil, grows back; the table then says so, and the next
// build shows the evil look at once. The Basename is bound, quote and all.
TEST_F(CollectiblesTest, ANewMinionTransformsOnceAndTheTableRemembersIt) {
    Screen_Collectibles* s = gallery(
        "UPDATE EvilObjectInfo SET Unlocked = 0;"
        "UPDATE EvilObjectInfo SET Unlocked = 1 WHERE ID = 1;"
        "UPDATE EvilObjectInfo SET Unlocked = 1, Basename = 'Ke''ttle' WHERE ID = 2;",
        1001);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->transformButtons().count(2002), 1u);
    Widget_PushButton* radio = button(s, 2002);
    EXPECT_GT(s->transformDelay(), 1.0f);
    EXPECT_LT(s->transformDelay(), 1.5f);
    std::vector<float> steps;
    std::vector<float> scales;
    std::string lookAtZero;
    // Ends when the last minion has finished; the limit of 200 frames stops a transformation that
    // never ends from hanging the test.
    for (int i = 0; i < 200 && !s->transformButtons().empty(); ++i) {
        mFrames.step();
        // The step rests at 10, scale 1.0, until the delay has run out. Those waiting frames are
        // skipped, and recording starts with the first change.
        if (s->transformStep() == 10.0f && steps.empty()) continue;
        steps.push_back(s->transformStep());
        scales.push_back(radio->getLocalScale().X);
        // The look is taken at step 0, where the scale is 0 and the swap of textures cannot be
        // seen.
        if (s->transformStep() == 0.0f) lookAtZero = look(s, 2002);
    }
    // The full run is 32 steps: 11 to 13, then 12 down to -13, then -12 to -10. The scale is the
    // absolute step times 0.1, so 13 gives 1.3, 0 gives nothing, -13 gives 1.3 again and -10 ends
    // at 1.0.
    std::vector<float> expected;
    for (int v = 11; v <= 13; ++v) expected.push_back(float(v));
    for (int v = 12; v >= -13; --v) expected.push_back(float(v));
    for (int v = -12; v <= -10; ++v) expected.push_back(float(v));
    // More steps than expected are accepted, because the loop keeps recording until the set of
    // transforming buttons is empty.
    ASSERT_GE(steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(steps[i], expected[i]) << i;
        EXPECT_NEAR(scales[i], std::fabs(expected[i]) * 0.1f, 1e-5f) << i;
    }
    EXPECT_EQ(lookAtZero, "minion_evil_radio.png");
    EXPECT_TRUE(s->transformButtons().empty());
    EXPECT_EQ(cell("SELECT Transformed FROM EvilObjectInfo WHERE Basename = 'RADIO'"), 1);
    EXPECT_EQ(cell("SELECT Transformed FROM EvilObjectInfo WHERE Basename = 'Ke''ttle'"), 1);
    EXPECT_EQ(cell("SELECT SUM(Transformed) FROM EvilObjectInfo"), 2) << "the quote was data";
    s = reopen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->transformButtons().empty());
    EXPECT_EQ(look(s, 2002), "minion_evil_radio.png");
}

TEST_F(CollectiblesTest, TheBackButtonPausesTheMusicOnlyWhenOpenedFromALevel) {
    // The old manager goes first and the loopback output is chosen before a new one is created, so
    // the music runs without a real sound device.
    Quendal::SoundManager::teardown();
    Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    ASSERT_TRUE(sound->init("/Tovik/Audio/sounds.xml", 16000));
    for (bool fromLevel : {false, true}) {
        SCOPED_TRACE(fromLevel);
        Screen_Collectibles* s = gallery(std::string(kClearTables) + item(1, 1, 1, 0, "A"));
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(sound->playMusicFromGroup(0, true));
        // Set after the build and just before the tap, so the two passes differ only in what the
        // back button finds.
        GameSettings::game2collectible = fromLevel;
        tap(s, 150);
        // The flag is cleared in both passes, whether or not the music was paused.
        EXPECT_FALSE(GameSettings::game2collectible);
        EXPECT_EQ(sound->isMusicPaused(), fromLevel);
        EXPECT_TRUE(s->isClosing());
        EXPECT_TRUE(s->inputLocked());
        // Closes the database so that the next pass opens the shipped data afresh through
        // gallery().
        mDatabase.close();
    }
    // The default output is global, so it is put back for later tests once the loopback manager is
    // gone.
    Quendal::SoundManager::teardown();
    Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
}

}  // namespace
