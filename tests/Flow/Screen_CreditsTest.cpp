#include "Flow/Screen_Credits.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/MenuScreenTestSupport.h"
#include "support/Messages.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Tovik::GameSettings;
using Tovik::Screen_Credits;
using Tovik::ST_Credits;

namespace {

class CreditsTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&buildCredits), 50);
        ASSERT_TRUE(mDatabase.openShipped());
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The game's loader lives in the menus library; this suite builds the
    // credits itself.
    static void buildCredits(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == ST_Credits) request->screen = new Screen_Credits();
    }

    Screen_Credits* openCredits() {
        open(ST_Credits, {});
        return top<Screen_Credits>();
    }

    static std::string versionShown(Screen_Credits* screen) {
        return static_cast<Quendal::Widget_Label*>(screen->mWidgetManager->getWidget(Screen_Credits::W_VERSION))
            ->getText();
    }

    // Skips the touch path and calls the handler with a default action result, so a press counts
    // here even where the widget could not be reached by a finger.
    static void tap(Screen_Credits* screen, int id) {
        screen->handleEvent(id, Quendal::Widget::WidgetActionRet(), screen->mWidgetManager->getWidget(id));
    }

    TestSupport::TestDatabase mDatabase;
    TestSupport::StubScreenLoader mStandIns{{513, 524, 526, 534}};
};

// The layout's text is never a format: only its first "%s" takes the
// version, anything else with a "%" shows as it is.
TEST(CreditsVersionTextTest, TheFirstPlaceholderTakesTheVersionAndNothingElseIsFormatted) {
    const struct {
        const char* layout;
        const char* version;
        std::string shown;
    } cases[] = {
        {.layout = "v%s", .version = "1.2", .shown = "v1.2"},
        {.layout = "%n%s", .version = "1.2", .shown = "%n1.2"},
        {.layout = "100%", .version = "1.2", .shown = "100%"},
        {.layout = "%s and %s", .version = "3", .shown = "3 and %s"},
        {.layout = "%d%x", .version = "3", .shown = "%d%x"},
        {.layout = "v%s", .version = "", .shown = "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(Screen_Credits::versionText(c.layout, c.version), c.shown);
    }
    // The shown text is cut at 127 characters: the "v" and the first 126 of the 300 nines. A long
    // version must neither overflow nor drop the layout's own text.
    const std::string shown = Screen_Credits::versionText("v%s", std::string(300, '9'));
    EXPECT_EQ(shown, "v" + std::string(126, '9'));
}

TEST_F(CreditsTest, TheVersionArrivesAfterTheLayoutAndAnEarlierReplyChangesNothing) {
    // An answer that arrives before the layout has loaded finds no label.
    mShell.answer(Tovik::MID_RequestOtherGameInstalled, Tovik::MID_NotifyAppVersion, props({{"version", "9.9"}}));
    // The 9.9 was tied to a request that goes out before the one for the version, so the label
    // must still hold the layout's raw "v%s" here.
    Screen_Credits* screen = openCredits();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(versionShown(screen), "v%s");
    // This answer is only given when the request is made, so the open screen keeps its text. The
    // screen is popped, given a frame to go, and opened again to ask anew.
    mShell.answer(Tovik::MID_RequestAppVersion, Tovik::MID_NotifyAppVersion, props({{"version", "1.2"}}));
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    mFrames.step();
    screen = openCredits();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(versionShown(screen), "v1.2");
    const std::vector<int> order = mShell.ids();
    // Turns a message id into its place in the order the shell received them, so that the three
    // requests can be compared by position.
    const auto at = [&order](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at(Tovik::MID_RequestOtherGameInstalled), at(Tovik::MID_RequestAppVersion));
    EXPECT_LT(at(Tovik::MID_RequestAppVersion), at(Tovik::MID_RequestGuidedAccess));
}

TEST_F(CreditsTest, GuidedAccessDisablesTheThreeLinksAndItsEndEnablesThem) {
    mShell.answer(Tovik::MID_RequestGuidedAccess, Tovik::MID_NotifyGuidedAccess, TestSupport::props({{"enabled", 1}}));
    Screen_Credits* screen = openCredits();
    ASSERT_NE(screen, nullptr);
    const auto linksEnabled = [screen](bool enabled) {
        // Widget 30 stays enabled in both states, which shows that guided access switches off the
        // links and not the whole screen.
        for (int id : {300, 301, 402}) EXPECT_EQ(screen->mWidgetManager->getWidget(id)->mEnabled, enabled) << id;
        EXPECT_TRUE(screen->mWidgetManager->getWidget(30)->mEnabled);
    };
    linksEnabled(false);  // the answer to the request of the entry
    TestSupport::send(Tovik::MID_NotifyGuidedAccess, TestSupport::props({{"enabled", 0}}));
    linksEnabled(true);
    TestSupport::send(Tovik::MID_NotifyGuidedAccess, TestSupport::props({{"enabled", 1}}));
    linksEnabled(false);
}

TEST_F(CreditsTest, LinksOpenThroughTheShellAndTheBackKeyLeavesOnce) {
    Screen_Credits* screen = openCredits();
    ASSERT_NE(screen, nullptr);
    // The requests made on entry are dropped first. Four buttons are then pressed but three links
    // come out, in the order 6, 7, 8: the press on 401 opens none.
    mShell.clear();
    for (int id : {300, 301, 402, 401}) tap(screen, id);
    std::vector<int> links;
    for (const auto& message : mShell.received(Tovik::MID_OpenURL)) links.push_back(message.properties["URLName"].asInt());
    EXPECT_EQ(links, (std::vector<int>{6, 7, 8}));

    // Button and back key come in the same frame, before the screen has left. Only one request for
    // 526 may follow.
    tap(screen, Screen_Credits::W_BACK);
    screen->backKeyPressed();
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(526).size(), 1u);
}

TEST_F(CreditsTest, TheLevelButtonPlaysTheCataloguedLevel) {
    Screen_Credits* screen = openCredits();
    ASSERT_NE(screen, nullptr);
    // The level's file name is set at once by the press, while screen 513 is only asked for within
    // the next 90 frames.
    tap(screen, Screen_Credits::W_PLAY_LEVEL);
    EXPECT_EQ(GameSettings::mCurrentLevelFileName, Screen_Credits::kSecretLevel);
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(513).size(), 1u);
}

}  // namespace
