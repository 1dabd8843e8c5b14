/*
 * Tests a screen that pages through the achievement table one entry at a time, fires the shown
 * entry's notice and resets progress. openWith() seeds the table, loads it into the
 * AchievementManager and opens the screen; button events then go straight to handleEvent(). The
 * fixture swaps the manager's notice callback for its own, so fired notices land in a list the
 * tests can inspect.
 */
#include "Screens/Screen_AchievementsTest.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/ScreenLoader.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "support/TestDatabase.h"
#include "MenuScreenTestSupport.h"

#include <string>
#include <vector>

using Quendal::AchievementManager;
using Quendal::ScreenManager;
using Quendal::TextManager;
using Tovik::Screen_AchievementsTest;

namespace {

std::string row(const std::string& id, int sort, int percent) {
    return "INSERT INTO Achievements (ID, PreEarnedDescription, EarnedDescription, Image, SortingGroup, "
           "PercentComplete, HasViewed, LevelFile) VALUES ('" + id + "', '" + id + "_PRE', '" + id + "_DONE', " +
           "'ach_confidence.png', " + std::to_string(sort) + ", " + std::to_string(percent) + ", 0, '');";
}

// Sorting groups against the ids' order: the screen pages by id.
const std::string kThree = "DELETE FROM Achievements;" + row("ACH_C", 0, 0) + row("ACH_A", 1, 0) + row("ACH_B", 2, 40);

class AchievementsTestScreenTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        Tovik::GameSettings::resetToDefaults();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        mSavedNotice = manager()->mNoticeCallback;
        manager()->mNoticeCallback = Quendal::makeCallback(this, &AchievementsTestScreenTest::noticed);
    }
    void TearDown() override {
        // The callback points at this fixture while the manager, a singleton, lives on, so the
        // saved one has to return before the fixture is destroyed.
        manager()->mNoticeCallback = mSavedNotice;
        manager()->setNoticeDuration(Screen_AchievementsTest::kNoticeSeconds);
        Tovik::GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    static AchievementManager* manager() { return AchievementManager::getInstancePtr(); }

    void noticed(void* parameters) {
        // Copies the notice, because the pointer belongs to the caller and need not stay valid
        // after the call.
        mNotices.push_back(*static_cast<AchievementManager::AchievementNotificationParameters*>(parameters));
    }

    // The table is filled before the manager loads it, and loaded before the screen opens. A
    // database that cannot be opened gives null, so callers assert on the result.
    Screen_AchievementsTest* openWith(const std::string& sql) {
        if (!mDatabase.openShipped(sql)) return nullptr;
        manager()->loadAchievements(1000, "Achievements");
        open(Tovik::ST_AchievementsTest, {});
        return top<Screen_AchievementsTest>();
    }

    // A missing label gives a marker text, which keeps it apart from a label that exists but is
    // empty; the empty-table test relies on this.
    static std::string label(Screen_AchievementsTest* s, int id) {
        auto* widget = dynamic_cast<Quendal::Widget_Label*>(s->mWidgetManager->getWidget(id));
        return widget != nullptr ? widget->getText() : "<none>";
    }

    // Reads the saved value, not the manager's copy; -1 marks a missing row, so it cannot pass for
    // a reset 0.
    float storedPercent(const std::string& id) {
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, "SELECT PercentComplete FROM Achievements WHERE ID = ?",
                                     {Quendal::DatabaseValue(id)});
        return it.next() ? it.getFloatAtIndex(0) : -1.0f;
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    Quendal::SharedPtr<Quendal::Callback> mSavedNotice;
    std::vector<AchievementManager::AchievementNotificationParameters> mNotices;
};

TEST_F(AchievementsTestScreenTest, StepsGoRoundTheTableInIdOrder) {
    struct Case {
        const char* name;
        std::string sql;
        // Press 0 is next and 1 is previous. In id order the table is ACH_A, ACH_B, ACH_C, so {1,
        // 1} goes from ACH_A round to ACH_C and then to ACH_B.
        std::vector<int> presses;
        const char* shown;
    } cases[] = {
        {"the first at the start", kThree, {}, "ACH_A"},
        {"previous from the first shows the last", kThree, {1}, "ACH_C"},
        {"next from the last shows the first", kThree, {1, 0}, "ACH_A"},
        {"next, next, next comes round", kThree, {0, 0, 0}, "ACH_A"},
        {"previous twice from the first", kThree, {1, 1}, "ACH_B"},
        {"one entry stays", "DELETE FROM Achievements;" + row("ACH_ONLY", 0, 0), {0, 1, 1, 0}, "ACH_ONLY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_AchievementsTest* s = openWith(c.sql);
        ASSERT_NE(s, nullptr);
        for (int press : c.presses) s->handleEvent(press, {}, nullptr);
        EXPECT_EQ(s->currentId(), c.shown);
        EXPECT_EQ(label(s, Screen_AchievementsTest::W_NAME), TextManager::getString(c.shown));
        EXPECT_EQ(label(s, Screen_AchievementsTest::W_PRE_EARNED), TextManager::getString(std::string(c.shown) + "_PRE"));
        EXPECT_EQ(label(s, Screen_AchievementsTest::W_EARNED), TextManager::getString(std::string(c.shown) + "_DONE"));
        // The screen is removed before its database closes, and the next case opens both again.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        mDatabase.close();
    }
}

TEST_F(AchievementsTestScreenTest, FiringShowsTheNoticeForTenSecondsAndLeavesEveryPercentAtZero) {
    Screen_AchievementsTest* s = openWith(kThree);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(manager()->getNoticeDuration(), 10.0f);
    // The second round shows that an entry can be fired again. ACH_B is seeded with 40, so finding
    // 0 there shows that entries other than the fired one are reset too.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        s->handleEvent(Screen_AchievementsTest::W_FIRE, {}, nullptr);
        ASSERT_EQ(mNotices.size(), size_t(time + 1));
        EXPECT_EQ(mNotices.back().duration, 10.0f);
        EXPECT_NE(mNotices.back().text.find(TextManager::getString("ACH_A")), std::string::npos);
        for (const char* id : {"ACH_A", "ACH_B", "ACH_C"}) {
            // The manager's copy and the stored row are checked separately, since either could be
            // reset without the other.
            EXPECT_EQ(manager()->getAchievement(id)->mPercentComplete, 0.0f) << id;
            EXPECT_EQ(storedPercent(id), 0.0f) << id;
        }
    }
}

TEST_F(AchievementsTestScreenTest, LeavingResetsProgressRestoresThreeSecondsAndASecondBackDoesNothing) {
    Screen_AchievementsTest* s = openWith(kThree);
    ASSERT_NE(s, nullptr);
    // Gives the reset on leaving something to undo.
    manager()->reportAchievement("ACH_C", 50.0f, false);
    s->backKeyPressed();
    // Both back events arrive before a frame has run; if the second one popped a screen as well,
    // the opener would be missing from the stack below.
    s->handleEvent(Screen_AchievementsTest::W_BACK, {}, nullptr);
    mFrames.run(2);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener}));
    EXPECT_EQ(manager()->getNoticeDuration(), 3.0f);
    EXPECT_EQ(manager()->getAchievement("ACH_C")->mPercentComplete, 0.0f);
    EXPECT_EQ(storedPercent("ACH_C"), 0.0f);
}

TEST_F(AchievementsTestScreenTest, AnEmptyTableShowsEmptyLabelsAndItsStepsDoNothing) {
    Screen_AchievementsTest* s = openWith("DELETE FROM Achievements;");
    ASSERT_NE(s, nullptr);
    for (int press : {0, 1, 3, 1}) s->handleEvent(press, {}, nullptr);
    EXPECT_EQ(s->currentId(), "");
    EXPECT_TRUE(mNotices.empty());
    // Blank text and not the marker from label(): the labels must exist even with nothing to show.
    for (int id : {4, 6, 7}) EXPECT_EQ(label(s, id), "") << id;
}

}  // namespace
