/*
 * Drives the achievements screen through the screen manager and checks the icon grid, the badge,
 * the dialogue a tap opens and the level it may start. Each test seeds the Achievements table with
 * SQL, opens the screen through list(), then feeds it widget events with tap() and messages from
 * other parts of the game with tell(). Results are read back from the widgets, GameSettings, the
 * database, the shell's message counts and the properties that stubbed screens were opened with.
 */
#include "Screens/Screen_Achievements.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Messaging/BroadcastManager.h"
#include "Screens/ScreenLoader.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/TestDatabase.h"
#include "MenuScreenTestSupport.h"

#include <string>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using Tovik::GameSettings;
using Tovik::Screen_Achievements;

namespace {

// One achievement row: its ID, sorting place, percent, viewed flag and level.
std::string achievement(const std::string& id, int sort, int percent, int viewed, const std::string& level = "") {
    // With _PRE and _DONE added, the id names the two description texts the dialogue tests look
    // up. Values go between quotes unescaped, so none may hold a single quote.
    return "INSERT INTO Achievements (ID, PreEarnedDescription, EarnedDescription, Image, SortingGroup, "
           "PercentComplete, HasViewed, LevelFile) VALUES ('" + id + "', '" + id + "_PRE', '" + id + "_DONE', '" +
           "ach_confidence.png', " + std::to_string(sort) + ", " + std::to_string(percent) + ", " +
           std::to_string(viewed) + ", '" + level + "');";
}

// Goes in front of the added rows, so that a test's own achievements are the only ones and widget
// ids count from 1.
const char* const kClear = "DELETE FROM Achievements;";

class AchievementsTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        // These settings are static and would carry the story or level name of one test into the
        // next, so they are reset on both sides.
        GameSettings::resetToDefaults();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }
    void TearDown() override {
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The rows must be in the database before the manager loads them, and the story must be set
    // before the screen opens, because the list depends on it. The result is null when the
    // database cannot be opened or the screen is missing or of another type, so callers assert on
    // it first.
    Screen_Achievements* list(const std::string& sql, int story = 1000) {
        if (!mDatabase.openShipped(sql)) return nullptr;
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(1000, "Achievements");
        GameSettings::currentStoryline = story;
        open(Tovik::ST_Achievements, {});
        mFrames.run(12);
        return dynamic_cast<Screen_Achievements*>(ScreenManager::getScreenWithName(Tovik::ST_Achievements));
    }
    // The widget of that id that scrolls with the tab (the copy, not a template).
    template <class T>
    static T* listed(Screen_Achievements* s, int id) {
        auto* group = dynamic_cast<Quendal::Widget_Group*>(s->widget(901));
        return group != nullptr ? dynamic_cast<T*>(group->getWidget(id)) : nullptr;
    }
    static std::string look(Screen_Achievements* s, int id) {
        auto* b = listed<Widget_PushButton>(s, id);
        if (b == nullptr || b->mNormalTexture.isNull()) return "<none>";
        const std::string& path = b->mNormalTexture->getFileName();
        // Leaves the bare file name: /Tovik/Textures/ach_confidence.png gives ach_confidence.png.
        // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is
        // kept.
        return path.substr(path.find_last_of('/') + 1);
    }
    // Asks the database, not the screen, so it shows whether a tap was saved; -1 means there is no
    // such row.
    int viewed(const std::string& id) {
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT HasViewed FROM Achievements WHERE ID = ?",
                                      {Quendal::DatabaseValue(id)});
        return row.next() ? row.getIntAtIndex(0) : -1;
    }
    static void tap(Screen_Achievements* s, int id) { s->handleEvent(id, {}, nullptr); }
    // Tests check the effect without stepping a frame, so the screen has to react during this
    // call.
    static void tell(int id, const PropertyList& properties = PropertyList()) {
        Quendal::Message message(Quendal::MC_GENERAL, id);
        message.mProperties = properties;
        Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    }
    // At least one dialogue must have been recorded, since back() on an empty list is undefined;
    // callers step two frames after the tap first.
    const PropertyList& lastDialogue() { return mLater.records(Tovik::ST_Dialogue).back()->properties; }

    Tovik::ScreenLoader mLoader;
    TestSupport::StubScreenLoader mLater{{Tovik::ST_Dialogue, Tovik::ST_Game, Tovik::ST_ScrollGroup,
                                          Tovik::ST_WorldSelect, Tovik::ST_MenuBackground}};
    TestSupport::TestDatabase mDatabase;
};

TEST_F(AchievementsTest, NoAchievementsBuildAnEmptyListThatStillTakesTaps) {
    Screen_Achievements* s = list(kClear);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->buttonInfos().empty());
    EXPECT_EQ(s->tabCount(), 1);
    EXPECT_FALSE(s->inputLocked());
    EXPECT_EQ(mShell.count(Tovik::MID_RequestAchievementsUIAvailable), 1);
}

// Three to a row: the fifth sits in row 1, column 1; the separator starts
// with the second row.
TEST_F(AchievementsTest, IconsFillRowsOfThreeUnderTheirChapterTitles) {
    std::string sql = kClear;
    for (int n = 0; n < 5; ++n) sql += achievement("ACH_T" + std::to_string(n), n, 100, 1);
    Screen_Achievements* s = list(sql);
    ASSERT_NE(s, nullptr);
    // An icon id is 2000, 3000 or 4000 for column 0, 1 or 2, plus the one-based place in the list.
    // For n = 4 the column is 4 % 3 = 1 and the place 5, which gives 3005; the record's own id
    // counts from zero and stays 4.
    for (int id : {2001, 3002, 4003, 2004, 3005}) EXPECT_NE(listed<Widget_PushButton>(s, id), nullptr) << id;
    EXPECT_EQ(s->buttonInfos().at(3005).id, 4);
    EXPECT_EQ(s->buttonInfos().at(3005).title, "ACH_T4");
    // A title label is 1000 plus the place of the icon that begins its row, so rows 0 and 1 have
    // 1001 and 1004. Separators use 1500 plus the same place.
    auto* first = listed<Widget_Label>(s, 1001);
    auto* second = listed<Widget_Label>(s, 1004);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getText(), GameSettings::getChapterTitle(0, 1000));
    EXPECT_EQ(second->getText(), GameSettings::getChapterTitle(1, 1000));
    EXPECT_GT(second->getWorldPosition().Y, first->getWorldPosition().Y);
    EXPECT_FLOAT_EQ(listed<Widget_PushButton>(s, 3005)->getWorldPosition().X,
                    listed<Widget_PushButton>(s, 3002)->getWorldPosition().X);
    EXPECT_EQ(listed<Widget_Label>(s, 1501), nullptr);
    EXPECT_NE(listed<Widget_Label>(s, 1504), nullptr);
    for (int id : {1002, 1003, 1005}) EXPECT_EQ(listed<Widget_Label>(s, id), nullptr) << id;
}

TEST_F(AchievementsTest, AnEarnedUnviewedOneShowsTheBadgeUntilTappedAndEveryTapWritesItViewed) {
    Screen_Achievements* s = list(std::string(kClear) + achievement("ACH_NEW", 1, 100, 0) +
                                  achievement("ACH_SEEN", 2, 100, 1));
    ASSERT_NE(s, nullptr);
    auto* badge = listed<Widget_Label>(s, 6001);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->mVisible);
    EXPECT_EQ(listed<Widget_Label>(s, 6002), nullptr) << "viewed: no badge";
    EXPECT_EQ(look(s, 2001), "ach_confidence.png");

    tap(s, 2001);
    EXPECT_EQ(viewed("ACH_NEW"), 1);
    // The badge is hidden in place, so the pointer taken before the tap can still be read.
    EXPECT_FALSE(badge->mVisible);
    EXPECT_TRUE(s->buttonInfos().at(2001).isNew) << "the record keeps its flag";
    mFrames.run(2);
    const PropertyList& dialogue = lastDialogue();
    // Type 0 is the plain dialogue; the unearned achievement with a level gets type 1. The ID of
    // 20 comes back with the answer and tells the screen that the answer is its own.
    EXPECT_EQ(dialogue.getValueForKey("DialogueType")->asInt(), 0);
    EXPECT_EQ(dialogue.getValueForKey("ID")->asInt(), 20);
    EXPECT_EQ(dialogue.getValueForKey("Header")->asString(), TextManager::getString("ACH_NEW"));
    EXPECT_EQ(dialogue.getValueForKey("Body")->asString(), TextManager::getString("ACH_NEW_DONE"));
    EXPECT_EQ(dialogue.getValueForKey("Image")->asString(), "/Tovik/Textures/ach_confidence.png");

    // The plain dialogue's answer only gives the finger back.
    EXPECT_TRUE(GameSettings::shouldIgnoreFingure);
    tell(Tovik::MID_DialogueThirdButton, MenuScreenTest::props({{"ID", 20}}));
    EXPECT_FALSE(GameSettings::shouldIgnoreFingure);
    mFrames.run(5);
    EXPECT_EQ(s->launchCountdown(), 0);
    EXPECT_TRUE(mLater.records(Tovik::ST_Game).empty());
    // The first tap already left a 1, so the flag is cleared directly in the database; otherwise a
    // second tap that wrote nothing would pass too.
    ASSERT_TRUE(mDatabase.run("UPDATE Achievements SET HasViewed = 0 WHERE ID = 'ACH_NEW';"));
    tap(s, 2001);
    EXPECT_EQ(viewed("ACH_NEW"), 1) << "written again";
}

// Not yet earned, with a level: the locked icon, the pre-earned text, no
// picture, and the offer to try the level, which starts three frames after
// the answer. "OK" only lets the next dialogue come.
TEST_F(AchievementsTest, AnUnearnedOneOffersItsLevelWhichStartsThreeFramesAfterTryNow) {
    Screen_Achievements* s =
        list(std::string(kClear) + achievement("ACH_TRY", 1, 40, 0, "/Tovik/Levels/goal_basin"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(look(s, 2001), "ach_locked.png");
    EXPECT_EQ(listed<Widget_Label>(s, 6001), nullptr) << "unearned: no badge";

    tap(s, 2001);
    EXPECT_TRUE(GameSettings::shouldIgnoreFingure);
    mFrames.run(2);
    ASSERT_EQ(mLater.records(Tovik::ST_Dialogue).size(), 1u);
    const PropertyList& dialogue = lastDialogue();
    EXPECT_EQ(dialogue.getValueForKey("DialogueType")->asInt(), 1);
    EXPECT_EQ(dialogue.getValueForKey("YesText")->asString(), TextManager::getString("TRY_NOW"));
    EXPECT_EQ(dialogue.getValueForKey("NoText")->asString(), TextManager::getString("OK"));
    EXPECT_EQ(dialogue.getValueForKey("Body")->asString(), TextManager::getString("ACH_TRY_PRE"));
    // A missing key gives null, so this shows that the picture was left out altogether and not
    // passed as empty text.
    EXPECT_EQ(dialogue.getValueForKey("Image"), nullptr);

    tap(s, 2001);
    mFrames.run(2);
    EXPECT_EQ(mLater.records(Tovik::ST_Dialogue).size(), 1u) << "one dialogue at a time";
    EXPECT_GT(s->jiggleTimers().at(2001), 0.0f) << "the tap still jiggles";

    tell(Tovik::MID_DialogueNo, MenuScreenTest::props({{"ID", 20}}));
    EXPECT_FALSE(GameSettings::shouldIgnoreFingure);
    mFrames.run(5);
    EXPECT_EQ(s->launchCountdown(), 0) << "OK starts nothing";
    EXPECT_TRUE(mLater.records(Tovik::ST_Game).empty());

    tap(s, 2001);
    EXPECT_TRUE(GameSettings::shouldIgnoreFingure);
    // Answers arrive here without a frame in between: ID 21 must be ignored, then 20 sets the
    // countdown.
    tell(Tovik::MID_DialogueYes, MenuScreenTest::props({{"ID", 21}}));
    EXPECT_EQ(s->launchCountdown(), 0) << "another dialogue's answer";
    tell(Tovik::MID_DialogueYes, MenuScreenTest::props({{"ID", 20}}));
    EXPECT_FALSE(GameSettings::shouldIgnoreFingure);
    EXPECT_EQ(s->launchCountdown(), 3);
    // The countdown stands at 3: two frames must leave the level name alone, and the next one sets
    // it. The name follows from the file, so goal_basin becomes L_GOAL_BASIN.
    mFrames.run(2);
    EXPECT_NE(GameSettings::currentLevelName, "L_GOAL_BASIN");
    mFrames.step();
    EXPECT_EQ(GameSettings::currentLevelName, "L_GOAL_BASIN") << "the third frame";
    // Gives the change of screens time to finish; exactly one record means the level was not
    // started twice.
    mFrames.run(90);
    EXPECT_EQ(mLater.records(Tovik::ST_Game).size(), 1u);
}

TEST_F(AchievementsTest, ThePlatformButtonWaitsForTheShellToOfferItsView) {
    Screen_Achievements* s = list(std::string(kClear) + achievement("ACH_A", 1, 0, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mShell.count(Tovik::MID_RequestAchievementsUIAvailable), 1);
    // The button exists from the start but stays hidden, and a reply of 0 must not reveal it: the
    // value counts, not the arrival of the message.
    ASSERT_NE(s->widget(151), nullptr);
    EXPECT_FALSE(s->widget(151)->mVisible);
    tell(Tovik::MID_NotifyAchievementsUIAvailable, MenuScreenTest::props({{"hasAchievementsUI", 0}}));
    EXPECT_FALSE(s->widget(151)->mVisible);
    tell(Tovik::MID_NotifyAchievementsUIAvailable, MenuScreenTest::props({{"hasAchievementsUI", 1}}));
    EXPECT_TRUE(s->widget(151)->mVisible);
    tap(s, 151);
    EXPECT_EQ(mShell.count(Tovik::MID_ShowAchievementsUI), 1);
}

TEST_F(AchievementsTest, TheSpecialLevelIsListedOnlyInTheHeroStory) {
    for (int story : {1000, 1001, 1002}) {
        SCOPED_TRACE(story);
        Screen_Achievements* s = list(std::string(kClear) + achievement("ACH_A", 1, 0, 0), story);
        ASSERT_NE(s, nullptr);
        // Comparing two booleans checks both directions: present for 1000, absent for 1001 and
        // 1002.
        EXPECT_EQ(listed<Widget_PushButton>(s, Screen_Achievements::kSpecialButton) != nullptr, story == 1000);
        // The next pass opens the database anew and finds the screen by name, so the old screen
        // has to go first, and then the database it was using.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
        mDatabase.close();
    }
}

// The special button leads to the secret level the catalogue holds open.
TEST_F(AchievementsTest, TheSpecialButtonStartsTheSecretLevel) {
    Screen_Achievements* s = list(std::string(kClear) + achievement("ACH_A", 1, 0, 0));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(listed<Widget_PushButton>(s, Screen_Achievements::kSpecialButton), nullptr);
    tap(s, Screen_Achievements::kSpecialButton);
    // No frame has run since the tap, so this level is chosen at once, without the three-frame
    // wait of an achievement's level.
    EXPECT_EQ(GameSettings::currentLevelName, "L_EVERYONE_IS_UNIQUE");
    Quendal::DatabaseIterator open(Quendal::MAIN_DATABASE_ID,
                                   "SELECT Unlocked FROM LevelInfo WHERE Filename = '/Tovik/Levels/s3_everyone_is_unique'");
    ASSERT_TRUE(open.next());
    EXPECT_EQ(open.getIntAtIndex(0), 1);
    mFrames.run(90);
    EXPECT_EQ(mLater.records(Tovik::ST_Game).size(), 1u);
}

}  // namespace
