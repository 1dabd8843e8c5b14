/*
 * Runs the debug menu through the real screen loader, on top of an opener screen, and checks what
 * its toggles do to the database, the settings and the screen below. A test writes the settings
 * the menu should start from, opens it with openMenu(), and then uses apply() or steps frames
 * through mFrames. Results are read back with SQL, from the static settings, from the messages
 * mShell recorded and from the opener's rebuilds. Settings, rows and messages are checked as soon
 * as apply() returns, while the opener's rebuild and the menu's removal are checked after more
 * frames.
 */
#include "Screens/Screen_DebugMenu.h"

#include "Achievements/Achievement.h"
#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "Utilities/DatabaseIterator.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::Screen_DebugMenu;

namespace {

// Reads the first column of the first row. A query that finds no row gives -999, which can't be
// mistaken for a count of 0 or for the stored -1 that the rating prompt test looks for.
int count(const std::string& sql) {
    Quendal::DatabaseIterator rows(1000, sql);
    return rows.next() ? rows.getIntAtIndex(0) : -999;
}

class DebugMenuTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        // A fatal failure here makes gtest skip the test body, but TearDown() still runs.
        ASSERT_TRUE(mDatabase.openShipped());
    }

    void TearDown() override {
        // The commit carries out the queued pop, and the frames run before the base class takes
        // its own parts down. The settings are static and outlive a test, so without the reset a
        // changed language or storyline would leak into the next one.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(40);
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The result is null when the top screen is not a debug menu, as after the menu has closed, so
    // callers assert on it before use.
    Screen_DebugMenu* openMenu(bool version = false) {
        open(Tovik::ST_DebugMenu, props({{"ShowVersion", version ? 1 : 0}}));
        return top<Screen_DebugMenu>();
    }

    static Quendal::Widget_Toggle* toggle(Screen_DebugMenu* menu, int id) {
        // The cast is unchecked, so the id must belong to a toggle in the menu's layout.
        return static_cast<Quendal::Widget_Toggle*>(menu->mWidgetManager->getWidget(id));
    }

    static std::string text(Screen_DebugMenu* menu, int id) {
        return static_cast<Quendal::Widget_Label*>(menu->mWidgetManager->getWidget(id))->mText;
    }

    // Switches the listed toggles on and calls the menu's handler directly, without a tap. Toggles
    // not listed keep their state, so one that was already on when the menu opened still counts as
    // on.
    static void apply(Screen_DebugMenu* menu, std::initializer_list<int> on) {
        for (int id : on) toggle(menu, id)->setOn(true);
        menu->handleEvent(Screen_DebugMenu::W_APPLY, Quendal::Widget::WidgetActionRet(), nullptr);
    }

    // The opener's rebuilds after the first, each with the properties it got.
    std::vector<PropertyList> rebuilds() const {
        std::vector<PropertyList> out;
        const auto records = mStubs->records(MenuScreenTest::kOpener);
        // Record 0 is the opener's first creation and is skipped: three records give two rebuilds,
        // and one record gives none.
        for (size_t i = 1; i < records.size(); ++i) out.push_back(records[i]->properties);
        return out;
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
};

// The finger dot toggle takes its state from the setting when the menu opens, so the setting is
// made true first and the toggle is switched off by hand. An apply with nothing on must still
// write that false back.
TEST_F(DebugMenuTest, ApplyWithNothingOnSwitchesTheFingerDotOffAndRebuildsTheScreensBelow) {
    GameSettings::showFingerTexture = true;
    Screen_DebugMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(toggle(menu, Screen_DebugMenu::W_FINGER_DOT)->isOn());
    toggle(menu, Screen_DebugMenu::W_FINGER_DOT)->setOn(false);
    apply(menu, {});
    EXPECT_FALSE(GameSettings::showFingerTexture);
    mFrames.run(60);
    ASSERT_EQ(rebuilds().size(), 1u);
    EXPECT_FALSE(rebuilds()[0].keyExists("ReloadFonts"));
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u);
    // 1032 is the message that goes out for a database reset, so an apply without that toggle must
    // not send it.
    EXPECT_EQ(mShell.count(1032), 0);
}

TEST_F(DebugMenuTest, ResetDatabaseComesFirstAndTheOtherShortcutsFollowInOrder) {
    const int locked = count("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked=0 AND PackName<>'LP_BONUS'");
    ASSERT_GT(locked, 0);
    // Stays -1 if the reset message never arrives, which can't equal the count above because that
    // is asserted to be greater than 0.
    int lockedAtReset = -1;
    // Counts the locked levels at the moment the reset message arrives. The same number as before
    // the apply proves that the unlock had not run yet; had it run first, the count would already
    // be 0.
    mShell.answerWith(1032, [&](const Quendal::Message&) {
        lockedAtReset = count("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked=0 AND PackName<>'LP_BONUS'");
    });
    GameSettings::systemLanguage = int(Quendal::FRENCH_NTSC);
    Screen_DebugMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Drops what the menu sent while opening, so the ids checked below come from the apply alone.
    mShell.clear();
    apply(menu, {Screen_DebugMenu::W_RESET_DATABASE, Screen_DebugMenu::W_UNLOCK_LEVELS});
    EXPECT_EQ(lockedAtReset, locked);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LevelInfo WHERE Unlocked=0 AND PackName<>'LP_BONUS'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LevelPackInfo WHERE Unlocked=0 AND ID>=0"), 0);
    EXPECT_EQ(Quendal::TextManager::mCurrentLanguage, Quendal::FRENCH_NTSC);
    const std::vector<int> ids = mShell.ids();
    const auto reset = std::find(ids.begin(), ids.end(), 1032);
    ASSERT_NE(reset, ids.end());
    // The search starts at the reset message, so a language change sent before it would not count.
    EXPECT_NE(std::find(reset, ids.end(), int(Tovik::MID_LanguageChanged)), ids.end());
    mFrames.run(60);
    ASSERT_EQ(rebuilds().size(), 1u);
    // With a reset the opener's rebuild carries ReloadFonts, a key that an apply with nothing on
    // leaves out.
    EXPECT_EQ(rebuilds()[0]["ReloadFonts"].asInt(), 1);
}

TEST_F(DebugMenuTest, ThreeStarsOnAFreshDatabaseStoresMinusOneForTheRatingPrompt) {
    // The expected -1 depends on a database in which no level has been finished, so that is
    // checked before the menu opens.
    ASSERT_EQ(count("SELECT SUM(TimesFinished) FROM LevelInfo"), 0);
    Screen_DebugMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    apply(menu, {Screen_DebugMenu::W_THREE_STARS});
    EXPECT_EQ(count("SELECT COUNT(*) FROM LevelInfo WHERE Stars<>3"), 0);
    // A missing row would read as -999, so -1 shows that the value really was stored.
    EXPECT_EQ(count("SELECT EventValue FROM PlayerData WHERE EventName='RateMePromptNumToPrompt'"), -1);
    EXPECT_EQ(count("SELECT EventValue FROM PlayerData WHERE EventName='RateMePromptEligible'"), 1);
}

// Toggles 423 and 424 change meaning with the storyline: 423 unlocks collectibles in 1000 but
// completes challenges in 1001 and 1002. The rows share one database, and each counts in a
// different table.
TEST_F(DebugMenuTest, TheStorylineShortcutsUnlockEachStorylinesOwnTables) {
    struct Case {
        int storyline;
        int toggleId;
        const char* left;  // rows the shortcut must leave at zero
        const char* text;
    } cases[] = {
        {1000, 423, "SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked=0", "Unlock all collectibles."},
        {1001, 423, "SELECT COUNT(*) FROM ZorbChallengeInfo WHERE Completed=0",
         "Complete all challenges and unlock bonus levels."},
        {1002, 423, "SELECT COUNT(*) FROM AgentsChallengeInfo WHERE Completed=0",
         "Complete all challenges and unlock bonus levels."},
        {1001, 424, "SELECT COUNT(*) FROM EvilObjectInfo WHERE Unlocked=0", "Unlock all evil objects."},
        {1002, 424, "SELECT COUNT(*) FROM AgentsCollectibleInfo WHERE Unlocked=0", "Unlock all agent collectibles."},
        {1000, 424, "SELECT COUNT(*) FROM Achievements WHERE PercentComplete<100", "Unlock all achievements."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storyline) + " " + std::to_string(c.toggleId));
        // Set before the menu opens, because the label texts and the tables that are changed
        // depend on the storyline.
        GameSettings::currentStoryline = c.storyline;
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(1000, "Achievements");
        Screen_DebugMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        // A toggle's label has the toggle's id plus 20, so 423 is described by 443.
        EXPECT_EQ(text(menu, c.toggleId + 20), c.text);
        apply(menu, {c.toggleId});
        EXPECT_EQ(count(c.left), 0);
        // Takes the menu and its opener away, so the next row starts from an empty stack.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.run(40);
    }
}

TEST_F(DebugMenuTest, TogglesWithEmptyLabelsAreHiddenAndTheRestShareOneTextScale) {
    Screen_DebugMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Toggles 420 to 426 are shown and 427 to 430 are hidden, and each label must follow its
    // toggle: 426 and 446 are visible, 427 and 447 are not.
    for (int id = 420; id <= 430; ++id) {
        const bool shown = id <= 426;
        EXPECT_EQ(toggle(menu, id)->mVisible, shown) << id;
        EXPECT_EQ(menu->mWidgetManager->getWidget(id + 20)->mVisible, shown) << id;
        // Each toggle sits on its label's line.
        EXPECT_EQ(toggle(menu, id)->getLocalPosition().Y, menu->mWidgetManager->getWidget(id + 20)->getLocalPosition().Y)
            << id;
    }
    EXPECT_EQ(text(menu, 440), "Reset Database.");
    EXPECT_EQ(text(menu, 446), "Complete all bonus levels");
}

TEST_F(DebugMenuTest, ThePanelEasesInFromItsLayoutPlaceAndBackOnlyWorksAtRest) {
    struct Ease {
        float timer;
        float value;
    } eases[] = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 1.0f}, {0.125f, 0.5f}, {-0.125f, 0.5f},
                 {0.0625f, 0.5f - 0.5f * std::cos(3.14159265f / 4.0f)}};
    // The curve is half a cosine wave over a quarter of a second, the same for either sign of the
    // timer and held at 1 beyond that. At 0.0625 the angle is a quarter of pi, which gives about
    // 0.146.
    for (const Ease& e : eases) EXPECT_NEAR(Screen_DebugMenu::ease(e.timer), e.value, 1e-5f) << e.timer;

    Screen_DebugMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    Quendal::Widget* panel = menu->mWidgetManager->getWidget(Screen_DebugMenu::W_PANEL);
    const float w = Quendal::ScreenCoord::sScreenSize.X;
    const float h = Quendal::ScreenCoord::sScreenSize.Y;
    // One frame into the slide, back is ignored.
    menu->backKeyPressed();
    EXPECT_FALSE(menu->mLeaving);
    mFrames.run(30);
    // Zero is the resting value: the back key works at 0 and is ignored during a slide.
    EXPECT_EQ(menu->mSlideTimer, 0.0f);
    EXPECT_NEAR(panel->getLocalPosition().X, w - 150.0f, 0.01f);
    EXPECT_NEAR(panel->getLocalPosition().Y, h - 200.0f, 0.01f);
    menu->backKeyPressed();
    EXPECT_TRUE(menu->mLeaving);
    // Leaving runs on negative time, from -kSlideTime up towards 0, so the sign tells the two
    // directions apart.
    EXPECT_EQ(menu->mSlideTimer, -Screen_DebugMenu::kSlideTime);
    mFrames.step();
    // A second press on the way out must not end the slide early; the timer is still below zero
    // afterwards.
    menu->backKeyPressed();
    EXPECT_LT(menu->mSlideTimer, 0.0f);
    mFrames.run(30);
    EXPECT_EQ(top<Screen_DebugMenu>(), nullptr);
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u);
}

TEST_F(DebugMenuTest, TheVersionVariantShowsBuildVersionAndDatabaseVersion) {
    PropertyList info = props({{"buildInfo", "Build 7"}, {"version", "1.2"}});
    // The answer has to be in place before the menu opens, since the menu asks with 1021 while
    // opening and fills its label from the 1022 that comes back.
    mShell.answer(1021, 1022, info);
    Screen_DebugMenu* menu = openMenu(true);
    ASSERT_NE(menu, nullptr);
    const int version = count("SELECT Value FROM Settings WHERE Name='DatabaseVersion'");
    EXPECT_EQ(text(menu, Screen_DebugMenu::W_VERSION), "Build 7\n1.2\nDB Version: " + std::to_string(version));
    ASSERT_TRUE(mDatabase.run("DELETE FROM Settings WHERE Name='DatabaseVersion';"));
    // A second 1022 without properties rebuilds the whole label: the two build lines become empty,
    // and the database version is read again and shows -1 because its row is gone.
    menu->messageRx(Quendal::Message(Quendal::MC_GENERAL, 1022));
    EXPECT_EQ(text(menu, Screen_DebugMenu::W_VERSION), "\n\nDB Version: -1");
}

}  // namespace
