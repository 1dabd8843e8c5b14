/*
 * Drives a real Screen_SettingsProfile against a stubbed shell and the shipped settings database,
 * and checks which rows it shows, how they collapse and what its switches store. The fixture opens
 * the page through the screen manager, feeds it taps and shell notifications, then reads its
 * widgets and the timers in mRows. Shell answers and database rows have to be in place before the
 * page opens, because the page settles its rows from them while it is being built. GameSettings is
 * static and outlives a page, so every test ends by putting it back to defaults.
 */
#include "Screens/Screen_SettingsProfile.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "support/Messages.h"
#include "support/TestDatabase.h"
#include "support/WidgetRects.h"

#include <gtest/gtest.h>

#include <string>

using Quendal::ScreenManager;
using Quendal::TextManager;
using Quendal::Widget;
using Tovik::GameSettings;
using Tovik::Screen_SettingsProfile;
using Tovik::ST_SettingsProfile;

namespace {

// An eighth is exact in binary floating point, so steps add up without rounding: two give 0.25 and
// ten give 1.25.
const float kStep = 0.125f;

class SettingsProfileTest : public MenuScreenTest::Fixture {
protected:
    // The assertion comes last on purpose: a fatal failure here makes gtest skip the test body,
    // while TearDown still runs.
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        ASSERT_TRUE(mDatabase.openShipped());
    }

    // The page goes first, because leaving it reads the cloud sync setting that the reset would
    // otherwise have changed already.
    void TearDown() override {
        closeAll();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // Tests also call this midway, to leave one page before building the next. The commit carries
    // out the pop, and the frame afterwards lets the screen manager finish with the old page.
    void closeAll() {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step(kStep);
    }

    // The shell as a logged-in player's: social and tweeting logins, cloud.
    void loggedIn() {
        // Each notification carries its flag under a key of its own, so the three property lists
        // are not interchangeable. The answers stay registered, so a page opened later in the same
        // test gets them again.
        mShell.answer(Tovik::MID_RequestFacebookLoggedIn, Tovik::MID_NotifyFacebookLoggedIn,
                      TestSupport::props({{"isLoggedIn", 1}}));
        mShell.answer(Tovik::MID_RequestTwitterLoggedIn, Tovik::MID_NotifyTwitterLoggedIn,
                      TestSupport::props({{"isLoggedInTwitter", 1}}));
        mShell.answer(Tovik::MID_RequestCloudAvailable, Tovik::MID_NotifyCloudAvailable,
                      TestSupport::props({{"iCloudAvailable", 1}}));
    }

    Screen_SettingsProfile* openProfile() {
        open(ST_SettingsProfile, {}, kStep);
        return top<Screen_SettingsProfile>();
    }

    // Finds the row by widget pointer, since mRows holds pairs of widget and timer and no ids. The
    // result -100 marks a widget that heads no row.
    static float timerOf(Screen_SettingsProfile* screen, int id) {
        for (const auto& [widget, timer] : screen->mRows) {
            if (widget == screen->mWidgetManager->getWidget(id)) return timer;
        }
        return -100.0f;
    }

    // Hands the event straight to the page, past any hit test or enabled check, so even a disabled
    // row can be tapped. The widget's own state is not touched; value travels only in the action
    // result.
    static void tap(Screen_SettingsProfile* screen, int id, bool value = false) {
        Widget::WidgetActionRet ret;
        ret.valBool = value;
        screen->handleEvent(id, ret, screen->mWidgetManager->getWidget(id));
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    TestSupport::StubScreenLoader mStandIns{{526, 529}};
};

TEST_F(SettingsProfileTest, RowsAppearOnlyForTheServicesTheShellReports) {
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "logged in" : "no answers");
        if (answered) loggedIn();
        // A stored 0 is still a choice, namely no posting. It lets row 139 appear once the player
        // is logged in, whereas -1 would keep it hidden.
        ASSERT_TRUE(mDatabase.run("UPDATE Settings SET Value = 0 WHERE Name = 'AllowFacebookPublishing';"));
        Screen_SettingsProfile* screen = openProfile();
        ASSERT_NE(screen, nullptr);
        const float shown = answered ? Screen_SettingsProfile::kShown : Screen_SettingsProfile::kHidden;
        // Row 110 depends on no service, so it is expected in both passes.
        EXPECT_EQ(timerOf(screen, 110), Screen_SettingsProfile::kShown);
        for (int id : {120, 125, 129, 139}) EXPECT_EQ(timerOf(screen, id), shown) << id;
        EXPECT_EQ(screen->mWidgetManager->getWidget(130)->mVisible, answered) << "a group hides its members";
        EXPECT_FALSE(screen->mWidgetManager->getWidget(1000)->mVisible);
        EXPECT_FALSE(screen->mWidgetManager->getWidget(1001)->mVisible);
        // This notification arrives after the build, so it shows that the open page reacts to late
        // answers as well.
        TestSupport::send(Tovik::MID_NotifyDropboxLoggedIn, TestSupport::props({{"loggedIn", 1}}));
        EXPECT_TRUE(screen->mWidgetManager->getWidget(1001)->mVisible);
        EXPECT_FALSE(screen->mWidgetManager->getWidget(1000)->mVisible) << "the clear-cloud button never shows";
        // The next pass needs a newly built page, since the login answers are registered after
        // this one has closed.
        closeAll();
    }
}

// Each switch row shows its caption, its switch and the switch's ON/OFF
// word side by side, none over another, inside the page's panel.
TEST_F(SettingsProfileTest, TheSwitchRowsCaptionSwitchAndWordDoNotOverlap) {
    loggedIn();
    // Without a stored choice the posting row stays hidden, and the visibility checks for widgets
    // 140 to 142 would fail.
    ASSERT_TRUE(mDatabase.run("UPDATE Settings SET Value = 1 WHERE Name = 'AllowFacebookPublishing';"));
    Screen_SettingsProfile* screen = openProfile();
    ASSERT_NE(screen, nullptr);
    mFrames.run(10, kStep);
    Quendal::WidgetManager* widgets = screen->mWidgetManager;
    const TestSupport::ScreenRect panel = TestSupport::rectOf(widgets->getWidget(10));
    for (int row : {130, 140}) {
        SCOPED_TRACE(row);
        // Row 130 gives 131, 130, 132 and row 140 gives 141, 140, 142.
        const int ids[3] = {row + 1, row, row + 2};  // caption, switch, ON/OFF word
        for (int id : ids) {
            ASSERT_NE(widgets->getWidget(id), nullptr) << id;
            EXPECT_TRUE(widgets->getWidget(id)->mVisible) << id;
            EXPECT_TRUE(TestSupport::rectOf(widgets->getWidget(id)).inside(panel))
                << id << " " << TestSupport::rectOf(widgets->getWidget(id)) << " in " << panel;
        }
        // Starting b at a + 1 compares each pair once: caption with switch, caption with word,
        // switch with word.
        for (int a = 0; a < 3; ++a) {
            for (int b = a + 1; b < 3; ++b) {
                EXPECT_FALSE(TestSupport::rectOf(widgets->getWidget(ids[a]))
                                 .overlaps(TestSupport::rectOf(widgets->getWidget(ids[b]))))
                    << ids[a] << " " << TestSupport::rectOf(widgets->getWidget(ids[a])) << " and " << ids[b] << " "
                    << TestSupport::rectOf(widgets->getWidget(ids[b]));
            }
        }
        auto* word = dynamic_cast<Quendal::Widget_Label*>(widgets->getWidget(row + 2));
        ASSERT_NE(word, nullptr);
        EXPECT_FALSE(word->getText().empty()) << "the switch's word is shown";
    }
}

// A second logout tap finds no shown row, and a login answer during the
// animation finds no hidden one: the row goes once and stays gone.
TEST_F(SettingsProfileTest, ALogoutRowDisappearsOnceWhateverArrivesMeanwhile) {
    loggedIn();
    Screen_SettingsProfile* screen = openProfile();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(timerOf(screen, 120), Screen_SettingsProfile::kShown);
    tap(screen, 120);
    EXPECT_EQ(timerOf(screen, 120), Screen_SettingsProfile::kStartHiding);
    // Two steps of 0.125 put the row inside its animation: already started, not yet collapsed.
    mFrames.run(2, kStep);
    const float midway = timerOf(screen, 120);
    EXPECT_LT(midway, 1.0f);
    EXPECT_FALSE(screen->mWidgetManager->getWidget(120)->mEnabled);
    tap(screen, 120);
    TestSupport::send(Tovik::MID_NotifyFacebookLoggedIn, TestSupport::props({{"isLoggedIn", 1}}));
    // Exact equality is meant: no frame has run since midway was read, so any difference would
    // come from the tap or the answer restarting the timer.
    EXPECT_EQ(timerOf(screen, 120), midway);
    // The second tap still sends its logout message; only the animation ignores it.
    EXPECT_EQ(mShell.count(Tovik::MID_FacebookLogout), 2);
    // Another 1.25 of time is enough to take the row from midway to its end state.
    mFrames.run(10, kStep);
    EXPECT_EQ(timerOf(screen, 120), Screen_SettingsProfile::kCollapsed);
    EXPECT_EQ(screen->mWidgetManager->getWidget(120)->getLocalScale().Y, 0.0f);
    TestSupport::send(Tovik::MID_NotifyFacebookLoggedIn, TestSupport::props({{"isLoggedIn", 1}}));
    EXPECT_EQ(timerOf(screen, 120), Screen_SettingsProfile::kCollapsed) << "only a new build shows it again";
}

TEST_F(SettingsProfileTest, ThePostingSwitchTogglesAndALogoutForgetsTheChoice) {
    loggedIn();
    ASSERT_TRUE(mDatabase.run("UPDATE Settings SET Value = 1 WHERE Name = 'AllowFacebookPublishing';"));
    Screen_SettingsProfile* screen = openProfile();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(timerOf(screen, 139), Screen_SettingsProfile::kShown);
    auto* toggle = static_cast<Quendal::Widget_Toggle*>(screen->mWidgetManager->getWidget(140));
    auto* label = static_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(142));
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(label->getText(), TextManager::getString("ON"));
    // The stored value starts at 1, so the first pass switches off and the second on again, and
    // both passes change something.
    for (int expected : {0, 1}) {
        toggle->setOn(expected == 1);  // the switch flips itself under the finger
        tap(screen, 140);
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), expected);
        EXPECT_EQ(label->getText(), TextManager::getString(expected == 1 ? "ON" : "OFF"));
    }
    tap(screen, 120);
    // -1 means that no choice is stored, which differs from a stored 0. Logging out through row
    // 120 also sends the dependent posting row 139 into hiding.
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_EQ(timerOf(screen, 139), Screen_SettingsProfile::kStartHiding);
    closeAll();

    // The stubbed shell still answers that the player is logged in, so the logout row returns
    // while the posting row lacks its stored choice. That row is then kHidden from the build on,
    // not kCollapsed, which is where the animation ends.
    screen = openProfile();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(timerOf(screen, 120), Screen_SettingsProfile::kShown) << "logged in again";
    EXPECT_EQ(timerOf(screen, 139), Screen_SettingsProfile::kHidden) << "no posting choice stored";
}

// The row under a shrinking one moves up by what it gives up: a row takes
// its scaled height plus 1 % of the screen height above and below.
TEST_F(SettingsProfileTest, RowsStackByTheirScaledHeights) {
    loggedIn();
    Screen_SettingsProfile* screen = openProfile();
    ASSERT_NE(screen, nullptr);
    Widget* first = screen->mWidgetManager->getWidget(110);
    Widget* shrinking = screen->mWidgetManager->getWidget(120);
    Widget* below = screen->mWidgetManager->getWidget(125);
    // Only the height may change as rows collapse; x is remembered to show that the row does not
    // drift sideways.
    const float x = below->getLocalPosition().X;
    const float margin = 0.01f * Quendal::ScreenCoord::sScreenSize.Y;
    const struct {
        float timer;
        float scale;
    } cases[] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {-1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // Index 1 is the row of widget 120. Its timer is written directly, and the update with a
        // zero time step then lays the rows out without moving the timer on. A timer of 0.25 gives
        // half the height.
        screen->mRows[1].second = c.timer;
        screen->_updateWidgetsUsingTimer(0.0f);
        EXPECT_NEAR(shrinking->getLocalScale().Y, c.scale, 1e-5f);
        // Positions are row centres, hence the half heights at both ends. With heights of 100 and
        // a margin of 10 the distance is 240 at full scale, 180 at half and 120 when collapsed;
        // the margins of the shrinking row scale along with it.
        const float expected = first->getLocalPosition().Y + 0.5f * first->mBaseSize.Y + margin +
                               c.scale * (shrinking->mBaseSize.Y + 2.0f * margin) + 0.5f * below->mBaseSize.Y +
                               margin;
        EXPECT_NEAR(below->getLocalPosition().Y, expected, 1e-3f);
        EXPECT_EQ(below->getLocalPosition().X, x);
    }
}

TEST_F(SettingsProfileTest, LeavingWithCloudSyncOnFetchesTheCloudCopy) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        GameSettings::setCloudSyncSetting(sync);
        ASSERT_NE(openProfile(), nullptr);
        // Drops what the page sent while opening, so the count below covers only the messages of
        // leaving.
        mShell.clear();
        closeAll();
        EXPECT_EQ(mShell.count(Tovik::MID_FetchCloudPlayerData), sync ? 1 : 0);
    }
}

TEST_F(SettingsProfileTest, TheCloudSwitchStoresItsStateAndTheBackKeyActsOnce) {
    loggedIn();
    Screen_SettingsProfile* screen = openProfile();
    ASSERT_NE(screen, nullptr);
    // The state to store comes from the action result here, as the widget itself has not been
    // flipped.
    tap(screen, 130, true);
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    tap(screen, 130, false);
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    // Both presses come before the next frame, while the page is still there to receive the second
    // one.
    screen->backKeyPressed();
    screen->backKeyPressed();
    mFrames.run(12, kStep);
    EXPECT_EQ(mStandIns.records(526).size(), 1u);
}

}  // namespace
