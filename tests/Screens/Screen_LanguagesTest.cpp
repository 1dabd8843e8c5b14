#include "Screens/Screen_Languages.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::ScreenManager;
using Quendal::TextManager;
using Tovik::GameSettings;
using Tovik::Screen_Languages;
using Tovik::ST_Languages;

namespace {

const int kEnglishButton = 101;  // the list's first entry
const int kFrenchButton = 102;

class LanguagesTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        ASSERT_TRUE(mDatabase.openShipped());
        ASSERT_EQ(GameSettings::mLanguageList[0], Quendal::ENGLISH_NTSC);
        ASSERT_EQ(GameSettings::mLanguageList[1], Quendal::FRENCH_NTSC);
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        GameSettings::resetToDefaults();
        // A switch reloads the fonts into the notification layer, which
        // outlives the test: it lets go of them before they go.
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        Tovik::NotificationSingleton::getInstancePtr()->reloadFont();
        Fixture::TearDown();
    }

    Screen_Languages* openLanguages() {
        open(ST_Languages, {});
        return top<Screen_Languages>();
    }

    static void tap(Screen_Languages* screen, int id) {
        screen->handleEvent(id, Quendal::Widget::WidgetActionRet(), screen->mWidgetManager->getWidget(id));
    }

    // The ids of the language buttons that wear the chosen texture.
    static std::vector<int> highlighted(Screen_Languages* screen) {
        const auto chosen = Quendal::TextureManager::getManager()->getTexture(Screen_Languages::kChosenTexture);
        std::vector<int> ids;
        for (int id = 101; id < 101 + GameSettings::mLanguageCount; ++id) {
            auto* button = static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(id));
            if (button != nullptr && button->mNormalTexture == chosen) ids.push_back(id);
        }
        return ids;
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
    TestSupport::StubScreenLoader mStandIns{{526}};
};

TEST_F(LanguagesTest, BuildsOneButtonPerLanguageWithTheCurrentOneChosen) {
    TextManager::mCurrentLanguage = Quendal::FRENCH_NTSC;
    Screen_Languages* screen = openLanguages();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mButtonCount, GameSettings::mLanguageCount);
    EXPECT_EQ(highlighted(screen), std::vector<int>{kFrenchButton});
    EXPECT_FALSE(screen->mWidgetManager->getWidget(100)->mVisible);
    EXPECT_FALSE(screen->mWidgetManager->getWidget(200)->mVisible);
    EXPECT_FALSE(screen->mWidgetManager->getWidget(2)->mVisible);
    EXPECT_EQ(Screen_Languages::_getTextureNameForLanguage(Quendal::CASTILIANSPANISH), "SVK_ui_lg_castellano.png");
    EXPECT_EQ(Screen_Languages::_getTextureNameForLanguage(Quendal::ENGLISH_PAL), "JDQ_UI_lg_english.png");
    EXPECT_FALSE(screen->consumesInput());
}

// The current language's button does nothing; another and then the first
// again leave one highlight, one stop of the voice download per tap that
// changed the choice, and "done" goes back without a switch.
TEST_F(LanguagesTest, ChoosingAndUnchoosingLeavesOneHighlightAndNoSwitch) {
    Screen_Languages* screen = openLanguages();
    ASSERT_NE(screen, nullptr);
    mShell.clear();
    tap(screen, kEnglishButton);
    EXPECT_EQ(mShell.count(Tovik::MID_StopLocalizedVoiceDownload), 0);
    EXPECT_FALSE(GameSettings::stopVO);

    tap(screen, kFrenchButton);
    EXPECT_EQ(mShell.count(Tovik::MID_StopLocalizedVoiceDownload), 1);
    EXPECT_EQ(highlighted(screen), std::vector<int>{kFrenchButton});
    EXPECT_TRUE(GameSettings::stopVO);
    tap(screen, kEnglishButton);
    EXPECT_EQ(mShell.count(Tovik::MID_StopLocalizedVoiceDownload), 2);
    EXPECT_EQ(highlighted(screen), std::vector<int>{kEnglishButton});

    tap(screen, Screen_Languages::W_DONE);
    EXPECT_FALSE(screen->mSwitching);
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(526).size(), 1u);
    EXPECT_EQ(mShell.count(Tovik::MID_LanguageChanged), 0);
    EXPECT_EQ(TextManager::mCurrentLanguage, Quendal::ENGLISH_NTSC);
}

// The busy indicator shows a frame before the language and fonts change,
// and the page leaves the frame after.
TEST_F(LanguagesTest, DoneSwitchesBehindTheBusyIndicatorOverThreeFrames) {
    TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {});
    Screen_Languages* screen = openLanguages();
    ASSERT_NE(screen, nullptr);
    tap(screen, kFrenchButton);
    tap(screen, Screen_Languages::W_DONE);
    EXPECT_FALSE(screen->mWidgetManager->mActive) << "no more taps while switching";

    mFrames.step();
    EXPECT_TRUE(screen->mWidgetManager->getWidget(Screen_Languages::W_BUSY)->mVisible);
    EXPECT_EQ(TextManager::mCurrentLanguage, Quendal::ENGLISH_NTSC);
    EXPECT_EQ(mShell.count(Tovik::MID_LanguageChanged), 0);

    mFrames.step();
    EXPECT_EQ(TextManager::mCurrentLanguage, Quendal::FRENCH_NTSC);
    EXPECT_EQ(mShell.count(Tovik::MID_LanguageChanged), 1);
    EXPECT_FALSE(screen->mBackKeyUsed);
    // The page still draws on its way out, in the new face: its caption is
    // the new language's, whose glyphs that face has.
    auto* done = static_cast<Quendal::Widget_PushButton*>(screen->mWidgetManager->getWidget(Screen_Languages::W_DONE));
    EXPECT_EQ(done->mCaption, TextManager::getString("SETTINGS_DONE", Quendal::FRENCH_NTSC));
    EXPECT_NE(done->mCaption, TextManager::getString("SETTINGS_DONE", Quendal::ENGLISH_NTSC));

    mFrames.step();
    EXPECT_TRUE(screen->mBackKeyUsed);
    mFrames.run(90);
    EXPECT_EQ(mStandIns.records(526).size(), 1u);
    EXPECT_EQ(mShell.count(Tovik::MID_LanguageChanged), 1);
    TextManager::clearTables();  // every column was read; the next test reads English again
}

// Ids of the button range that no built button has are ignored, not read
// past the end of the language list.
TEST_F(LanguagesTest, IdsBeyondTheBuiltButtonsAreIgnored) {
    Screen_Languages* screen = openLanguages();
    ASSERT_NE(screen, nullptr);
    mShell.clear();
    for (int id : {101 + GameSettings::mLanguageCount, 300}) {
        SCOPED_TRACE(id);
        tap(screen, id);
        EXPECT_EQ(screen->mChosenLanguage, Quendal::ENGLISH_NTSC);
        EXPECT_EQ(screen->mChosenButtonId, kEnglishButton);
    }
    EXPECT_EQ(mShell.count(Tovik::MID_StopLocalizedVoiceDownload), 0);
}

}  // namespace
