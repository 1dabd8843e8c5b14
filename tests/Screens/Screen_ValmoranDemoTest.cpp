#include "Screens/Screen_ValmoranDemo.h"

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/Messages.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using TestSupport::FrameStepper;
using TestSupport::send;
using Tovik::Screen_ValmoranDemo;

namespace {

// The tests send the fraction as a float, where 1 stands for a finished download.
PropertyList progress(float value) {
    PropertyList list;
    list.setValueForKey("downloadProgress", value);
    return list;
}

class ValmoranDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        frames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName), 50);
        shell.answer(1034, 1035, TestSupport::props({{"IsConnected", 1}}));
        Tovik::downloading = false;
        ScreenManager::pushScreen(515);
        ScreenManager::pushScreen(Tovik::ST_ValmoranDemo);
        ScreenManager::commitScreenChanges();
        frames.run(40);
        popup = dynamic_cast<Screen_ValmoranDemo*>(ScreenManager::getScreenWithName(Tovik::ST_ValmoranDemo));
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override { Tovik::downloading = false; }

    // The tap is booked for the next frame, and three frames run so that it is delivered and
    // handled before the caller looks at the shell.
    void startDownload() {
        frames.tap(frames.frame() + 1, Vector2(160, 370));
        frames.run(3);
    }
    // This goes through popup, so it may be used only while the popup is still on the stack.
    Quendal::Widget* widget(int id) { return popup->mWidgetManager->getWidget(id); }

    FrameStepper frames;
    TestSupport::FakeShell shell;
    TestSupport::StubScreenLoader standIns{{506, 515, 520, 534}};
    Tovik::ScreenLoader loader;
    Screen_ValmoranDemo* popup = nullptr;
};

TEST_F(ValmoranDemoTest, AnEndWithoutCompletionLeavesItIdleWithTheButton) {
    startDownload();
    ASSERT_EQ(shell.count(1060), 1);
    EXPECT_EQ(shell.received(1060)[0].properties.getValueForKey("AssetName")->asString(), "Valmoran-Demo-Content");
    ASSERT_EQ(shell.count(1013), 1);
    EXPECT_EQ(shell.received(1013)[0].properties.getValueForKey("action")->asString(), "download_assets");
    EXPECT_TRUE(Tovik::downloading);
    EXPECT_FALSE(widget(4)->mVisible);
    // Progress stops at 0.99 before the end message arrives, so the end must not count as
    // completion. The popup stays on top of 515, and its button returns for another try.
    send(1061, progress(0.99f));
    send(1063);
    frames.run(2);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{515, 533}));
    EXPECT_TRUE(widget(4)->mVisible);
    EXPECT_FALSE(widget(6)->mVisible);
    EXPECT_FALSE(widget(8)->mVisible);
    EXPECT_FALSE(Tovik::downloading);
    EXPECT_FALSE(popup->downloadStarted());
    startDownload();
    EXPECT_EQ(shell.count(1060), 2) << "the button works again";
}

TEST_F(ValmoranDemoTest, ACompleteDownloadGivesWayToTheGameTransition) {
    // The second value is the float just short of 1, about 0.9999999. It must count as complete
    // too, because a sum of parts may miss 1 by rounding.
    for (float complete : {1.0f, 1.0f - 1e-7f}) {
        SCOPED_TRACE(complete);
        // The first round replaces the whole stack, so the second one empties it and runs the
        // fixture's set-up again to get a new popup.
        if (popup == nullptr) {
            TearDown();
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            frames.run(1);
            SetUp();
        }
        startDownload();
        send(1061, progress(complete));
        frames.run(2);
        EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{534}));
        ASSERT_FALSE(standIns.records(534).empty());
        EXPECT_EQ(standIns.records(534).back()->properties.getValueForKey("UnloadCharacters")->asInt(), 1);
        // The popup has left the stack by now, so the pointer is dropped. A null here is also what
        // makes the next round rebuild.
        popup = nullptr;
    }
}

TEST_F(ValmoranDemoTest, CloseCancelsAndRebuildsBackdropAndHub) {
    startDownload();
    popup->backKeyPressed();
    // The second press comes before any frame has run. The cancel message must still go out once,
    // and 520 and 515 must be stacked once.
    popup->backKeyPressed();
    frames.run(90);
    EXPECT_EQ(shell.count(1062), 1);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{520, 515}));
}

TEST_F(ValmoranDemoTest, WithoutANetworkADialogueExplains) {
    // An empty list replaces the answer from the set-up, so IsConnected is missing. The tap then
    // leads to the dialogue 506, no 1060 is sent, and the button stays for a later try.
    shell.answer(1034, 1035, PropertyList());
    startDownload();
    EXPECT_EQ(shell.count(1060), 0);
    ASSERT_EQ(standIns.records(506).size(), 1u);
    EXPECT_TRUE(widget(4)->mVisible);
}

TEST(ValmoranDemoLogo, EnglishAndDutchKeepTheLogoCastilianTakesTheSpanishOne) {
    struct Case {
        Quendal::Language language;
        const char* path;
    };
    // The language suffix goes in front of the extension, so the German logo ends in
    // "logo-de.png". The two Spanish entries share "es".
    const Case cases[] = {
        {Quendal::ENGLISH_NTSC, ""},
        {Quendal::AMERICAN, ""},
        {Quendal::DUTCH, ""},
        {Quendal::CASTILIANSPANISH, "/Tovik/Textures/VMD_logo-es.png"},
        {Quendal::SPANISH_NTSC, "/Tovik/Textures/VMD_logo-es.png"},
        {Quendal::GERMAN, "/Tovik/Textures/VMD_logo-de.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screen_ValmoranDemo::localisedLogoPath("/Tovik/Textures/VMD_logo.png", c.language), c.path)
            << c.language;
    }
    // The last dot here belongs to the folder, so the suffix goes at the very end; cutting at that
    // dot would give "/Tovik-de.d/logo".
    EXPECT_EQ(Screen_ValmoranDemo::localisedLogoPath("/Tovik.d/logo", Quendal::GERMAN), "/Tovik.d/logo-de")
        << "a dot in a folder is no extension";
}

}  // namespace
