#include "Screens/Screen_AgeGate.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/QuadProbe.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "Screens/Screen_MainMenu.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "World/GameConstants.h"
#include "support/EveryLanguage.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Tovik::Screen_AgeGate;
using Tovik::ST_AgeGate;

namespace {

const char* const kNoRow = "DELETE FROM PlayerData WHERE EventName = 'EDOB';";

std::string storedAge(int age) {
    return "UPDATE PlayerData SET EventValue = " + std::to_string(age) + " WHERE EventName = 'EDOB';";
}

// -1 without a row.
int edob() {
    Quendal::DatabaseIterator row(1000, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                  {Quendal::DatabaseValue(std::string("EDOB"))});
    return row.next() ? row.getIntAtIndex(0) : -1;
}

// The gates on the stack from the bottom, by mode.
std::vector<int> gateModes() {
    std::vector<int> modes;
    for (size_t i = 0; i < ScreenManager::mScreenStack.size(); ++i) {
        if (auto* gate = dynamic_cast<Screen_AgeGate*>(ScreenManager::mScreenStack[i])) modes.push_back(gate->mMode);
    }
    return modes;
}

class AgeGateTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        Tovik::GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    // The drum page straight away, over the opener.
    Screen_AgeGate* openDrum(const std::string& sql, bool boot = true) {
        EXPECT_TRUE(mDatabase.openShipped(sql));
        Quendal::PropertyList list = props({{"mode", 1}});
        if (boot) list.setValueForKey("BootSet", 1);
        open(ST_AgeGate, list);
        return top<Screen_AgeGate>();
    }

    static void event(Screen_AgeGate* gate, int id, int value = 0) {
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = value;
        ret.valBool = true;
        gate->handleEvent(id, ret, gate->mWidgetManager->getWidget(id));
    }

    static bool enabled(Screen_AgeGate* gate, int id) { return gate->mWidgetManager->getWidget(id)->mEnabled; }
    static bool visible(Screen_AgeGate* gate, int id) { return gate->mWidgetManager->getWidget(id)->mVisible; }

    Tovik::ScreenLoader mLoader;
    TestSupport::TestDatabase mDatabase;
};

// The boot's two pushes under its fade: the mode-3 page waits for the fade
// to end, then gives way to the drum page under a one-second widget slide,
// over a backdrop that stays.
TEST_F(AgeGateTest, TheBootPageGivesWayToTheDrumOnceTheFadeHasEnded) {
    ASSERT_TRUE(mDatabase.openShipped(storedAge(0)));
    push(MenuScreenTest::kOpener);
    mFrames.step();
    ScreenManager::pushScreen(ST_AgeGate, props({{"BootSet", 1}}));
    ScreenManager::pushScreen(ST_AgeGate, props({{"BootSet", 1}, {"mode", 3}}));
    Quendal::PropertyList fade;
    fade.setValueForKey(Quendal::Transition::tk_pauseLength, 0.0f);
    ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, fade);

    // The gates arrive under the fade's cover; the mode-3 page stays until
    // the fade has gone.
    int waited = 0;
    Screen_AgeGate* replaced = nullptr;
    do {
        mFrames.step();
        ++waited;
        if (!gateModes().empty()) {
            EXPECT_EQ(gateModes(), (std::vector<int>{0, 3})) << "frame " << waited;
            replaced = top<Screen_AgeGate>();
        }
    } while (ScreenManager::isTransitioning() && waited < 120);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->mNextMode, 1);
    EXPECT_FALSE(visible(replaced, Screen_AgeGate::W_DRUM_PLACE));
    EXPECT_FALSE(visible(replaced, Screen_AgeGate::W_BACK));
    EXPECT_GT(waited, 20) << "the fade ran";
    // The next update starts the widget slide, which takes a second.
    mFrames.step();
    ASSERT_TRUE(ScreenManager::isTransitioning());
    int sliding = 0;
    while (ScreenManager::isTransitioning() && sliding < 200) {
        mFrames.step();
        ++sliding;
    }
    EXPECT_NEAR(sliding, 60, 3);
    auto* drum = top<Screen_AgeGate>();
    ASSERT_NE(drum, nullptr);
    EXPECT_TRUE(drum->mBootSet);
    EXPECT_EQ(drum->mNextMode, -1);
    EXPECT_NE(drum->mDrum, nullptr);
    EXPECT_EQ(gateModes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(mStubs->records(MenuScreenTest::kOpener).size(), 1u) << "the menu below stays";
}

TEST_F(AgeGateTest, AStoredAgeStartsTheDrumThereWithConfirmOn) {
    Screen_AgeGate* gate = openDrum(storedAge(12));
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->mDrum, nullptr);
    EXPECT_EQ(gate->mDrum->getSelectedValue(), 12);
    EXPECT_EQ(gate->mDrum->getLayer(), 2);
    EXPECT_EQ(gate->mAgeLabel->getText(), "12");
    EXPECT_TRUE(enabled(gate, Screen_AgeGate::W_CONFIRM));
    EXPECT_FALSE(visible(gate, Screen_AgeGate::W_INTRO_1));
    EXPECT_FALSE(visible(gate, Screen_AgeGate::W_INTRO_2));
}

// The Done caption is drawn as large as its button lets it in every
// language, as English is, each in its own face and words: as wide as a
// button fits a caption (three quarters of its inner width) or as tall as
// its inner height, and at least the least line any caption is drawn with.
// A halving of Chinese's own drew 「完成」 at half the size of the Japanese
// and Korean words of the same two characters.
TEST_F(AgeGateTest, TheDoneCaptionFillsItsButtonInEveryLanguage) {
    ASSERT_TRUE(mDatabase.openShipped(storedAge(12)));
    TestSupport::expectEnglishSizesInEveryLanguage(
        [this](Quendal::Language language) {
            Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {language});
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            mFrames.step();
            open(ST_AgeGate, props({{"mode", 1}, {"BootSet", 1}}));
            std::vector<float> fills;
            auto* gate = top<Screen_AgeGate>();
            if (gate == nullptr) return fills;
            auto* done =
                dynamic_cast<Quendal::Widget_PushButton*>(gate->mWidgetManager->getWidget(Screen_AgeGate::W_CONFIRM));
            if (done == nullptr || done->mFont == nullptr) return fills;
            EXPECT_EQ(done->mCaption, Quendal::TextManager::getString("SETTINGS_DONE"));
            EXPECT_GE(done->mFont->getLineHeight() * done->mTextScale, 11.0f) << done->mCaption;
            const Quendal::Vector2 drawn = done->mFont->measureString(done->mCaption, done->mTextScale);
            const Quendal::Vector2 box = done->getSize();
            fills.push_back(std::max(drawn.X / (0.75f * (box.X - done->mPaddingH)), drawn.Y / (box.Y - done->mPaddingV)));
            return fills;
        },
        "the Done caption's share of its button");
}

// No age, stored as 0 or not at all: the prompt, and confirm off until the
// drum leaves its blank; a confirm while off does nothing.
class AgeGateNoAgeTest : public AgeGateTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgeGateNoAgeTest, ConfirmWaitsForTheDrum) {
    Screen_AgeGate* gate = openDrum(GetParam());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->mAgeLabel->getText(), "Pick your age");
    EXPECT_FALSE(enabled(gate, Screen_AgeGate::W_CONFIRM));
    mShell.clear();
    event(gate, Screen_AgeGate::W_CONFIRM);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeChanged), 0);

    event(gate, Screen_AgeGate::W_DRUM, 7);
    EXPECT_EQ(gate->mAgeLabel->getText(), "7");
    EXPECT_TRUE(enabled(gate, Screen_AgeGate::W_CONFIRM));
    event(gate, Screen_AgeGate::W_DRUM, -1);
    EXPECT_FALSE(enabled(gate, Screen_AgeGate::W_CONFIRM));
}

// Confirm keeps the age (the row added when the database lacks it: an
// update alone would lose the answer the shell is told of), tells the
// shell, and at the boot leads to the title menu marked as coming from the
// gate.
TEST_P(AgeGateNoAgeTest, ConfirmStoresTheAgeTellsTheShellAndOpensTheMenu) {
    Screen_AgeGate* gate = openDrum(GetParam());
    ASSERT_NE(gate, nullptr);
    event(gate, Screen_AgeGate::W_DRUM, 23);
    mShell.clear();
    event(gate, Screen_AgeGate::W_CONFIRM);
    EXPECT_EQ(edob(), 23);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeChanged), 1);
    mFrames.run(90);
    EXPECT_EQ(gateModes(), std::vector<int>{});
    const auto menus = mStubs->records(MenuScreenTest::kOpener);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1]->properties.getValueForKey("FromAgeGate")->asInt(), 1);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeGateBack), 0);
}

INSTANTIATE_TEST_SUITE_P(StoredZeroOrNoRow, AgeGateNoAgeTest,
                         ::testing::Values("UPDATE PlayerData SET EventValue = 0 WHERE EventName = 'EDOB';", kNoRow));

// Outside the boot the back button shows, confirm stores the age and the
// gate stays; neither it nor the back key tells the shell of a way back.
TEST_F(AgeGateTest, OutsideTheBootConfirmAndBackLeaveTheGateInPlace) {
    ASSERT_TRUE(mDatabase.openShipped(storedAge(0)));
    open(ST_AgeGate, {});
    EXPECT_TRUE(visible(top<Screen_AgeGate>(), Screen_AgeGate::W_BACK));
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    mFrames.step();

    push(ST_AgeGate, props({{"mode", 1}}));
    mFrames.step();
    Screen_AgeGate* gate = top<Screen_AgeGate>();
    ASSERT_NE(gate, nullptr);
    event(gate, Screen_AgeGate::W_DRUM, 40);
    mShell.clear();
    event(gate, Screen_AgeGate::W_CONFIRM);
    EXPECT_EQ(edob(), 40);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeChanged), 1);
    EXPECT_TRUE(gate->mBackKeyUsed);
    backKey();
    mFrames.run(30);
    EXPECT_EQ(top<Screen_AgeGate>(), gate);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeGateBack), 0);
}

TEST_F(AgeGateTest, TheBootsBackKeyTellsTheShellOnceAndStays) {
    Screen_AgeGate* gate = openDrum(storedAge(0));
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(visible(gate, Screen_AgeGate::W_BACK));
    mShell.clear();
    for (int i = 0; i < 3; ++i) {
        backKey();
        mFrames.step();
    }
    event(gate, Screen_AgeGate::W_BACK);
    EXPECT_EQ(mShell.count(Tovik::MID_AgeGateBack), 1);
    EXPECT_EQ(top<Screen_AgeGate>(), gate);
}

// The drum's digits are the "normal" font's glyphs of "0" to "9", each
// drawn from the page that holds it: the CJK faces keep their digits on
// their second page, where the first page's picture at the same place is
// another character.
class AgeGateDigitsTest : public AgeGateTest, public ::testing::WithParamInterface<Quendal::Language> {
protected:
    void TearDown() override {
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        AgeGateTest::TearDown();
    }
};

TEST_P(AgeGateDigitsTest, EachDigitIsDrawnFromThePageThatHoldsItsGlyph) {
    Quendal::TextManager::mCurrentLanguage = GetParam();
    Tovik::GameSettings::reloadGameFonts();
    Quendal::BitmapFont* font = Quendal::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    const auto& pages = font->getPageTextures();
    Screen_AgeGate* gate = openDrum(storedAge(0));
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->mDrum, nullptr);

    std::set<int> seen;
    // Seven cells about each selection: 4..10 and 20..26 hold every digit.
    for (int selection : {7, 23}) {
        gate->mDrum->setSelection(selection);
        Quendal::SpriteBatch batch;
        batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
        gate->mDrum->draw(&batch);
        const std::vector<GuiTest::DrawnQuad> quads = GuiTest::quadsOnLayer(batch, gate->mDrum->getLayer() + 1);
        EXPECT_FALSE(quads.empty());
        for (const GuiTest::DrawnQuad& quad : quads) {
            // The cells at the drum's ends lose part of their height, never
            // of their width: the digit is the glyph of the same columns.
            int digit = -1;
            for (int d = 0; d < 10; ++d) {
                const Quendal::Rect& uv = font->getGlyphForCode(unsigned('0' + d)).uv;
                if (std::fabs(uv.UpperLeft.X - quad.uv.UpperLeft.X) < 1e-5f &&
                    std::fabs(uv.Size.X - quad.uv.Size.X) < 1e-5f && quad.uv.UpperLeft.Y >= uv.UpperLeft.Y - 1e-5f &&
                    quad.uv.UpperLeft.Y + quad.uv.Size.Y <= uv.UpperLeft.Y + uv.Size.Y + 1e-5f) {
                    digit = d;
                }
            }
            ASSERT_GE(digit, 0) << "a quad of no digit's glyph";
            const int page = font->getGlyphForCode(unsigned('0' + digit)).page;
            ASSERT_LT(size_t(page), pages.size());
            EXPECT_EQ(quad.texture, pages[size_t(page)]->name_) << "digit " << digit << " of page " << page;
            seen.insert(digit);
        }
    }
    EXPECT_EQ(seen.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Faces, AgeGateDigitsTest,
                         ::testing::Values(Quendal::ENGLISH_NTSC, Quendal::RUSSIAN, Quendal::JAPANESE,
                                           Quendal::KOREAN, Quendal::CHINESE_SIMPLIFIED,
                                           Quendal::CHINESE_TRADITIONAL),
                         [](const ::testing::TestParamInfo<Quendal::Language>& info) {
                             return Quendal::TextManager::getISOLanguageCountryCodeForLanguage(info.param);
                         });

// The whole start with the real gate: the menu holds its start-up requests
// while the gate is queued and sends them once the chosen age has taken the
// player to the menu.
class AgeGateBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        reset();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
        mShell.answer(Tovik::MID_RequestDatabaseUpdateSteps, Tovik::MID_NotifyDatabaseUpdateSteps,
                      props({{"numSteps", 0}}));
    }
    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        reset();
        Tovik::GameSettings::resetToDefaults();
    }
    static void reset() {
        Tovik::Screen_MainMenu::_resetStaticsForTesting();
        Quendal::CharacterManager::getInstancePtr()->flush();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Tovik::VoiceController::getInstancePtr()->resetToDefaults();
    }

    // A first launch's title menu, stepped until its gate shows the drum at
    // rest; null when it never does.
    Screen_AgeGate* bootToTheDrum() {
        ScreenManager::pushScreen(Tovik::ST_MainMenu, props({{"FirstLoad", 1}}));
        ScreenManager::commitScreenChanges();
        for (int frame = 0; frame < 400; ++frame) {
            mFrames.step();
            auto* gate = dynamic_cast<Screen_AgeGate*>(ScreenManager::peekTop());
            if (gate != nullptr && gate->mMode == Screen_AgeGate::M_DRUM && !ScreenManager::isTransitioning())
                return gate;
        }
        return nullptr;
    }

    // The drum turned to age and confirmed, as the player's taps do.
    static void answer(Screen_AgeGate& drum, int age) {
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = age;
        drum.handleEvent(Screen_AgeGate::W_DRUM, ret, drum.mDrum);
        ret.valBool = true;
        drum.handleEvent(Screen_AgeGate::W_CONFIRM, ret, nullptr);
    }

    TestSupport::FrameStepper mFrames;
    TestSupport::FakeShell mShell;
    TestSupport::TestDatabase mDatabase;
    Tovik::ScreenLoader mLoader;
};

// The title menu stands where it will stay while the boot's gate covers it:
// a menu left part of the way through its intro slide showed its scene short
// of the screen's right edge behind the gate's veil, a dark band down the
// right of the first screen a player meets.
TEST_F(AgeGateBootTest, TheMenuStandsInPlaceBehindTheGate) {
    ASSERT_TRUE(mDatabase.openShipped(kNoRow));
    Screen_AgeGate* drum = bootToTheDrum();
    ASSERT_NE(drum, nullptr);
    auto* menu = dynamic_cast<Tovik::Screen_MainMenu*>(ScreenManager::getScreenWithName(Tovik::ST_MainMenu));
    ASSERT_NE(menu, nullptr);
    const std::vector<int> ids = {10, 20, 100};
    std::vector<Quendal::Vector2> behind;
    for (int id : ids) {
        Quendal::Widget* widget = menu->mWidgetManager->getWidget(id);
        ASSERT_NE(widget, nullptr) << id;
        behind.push_back(widget->getWorldPosition());
    }

    answer(*drum, 9);
    mFrames.run(180);
    // The gate's answer opens the menu anew, as it stays.
    menu = dynamic_cast<Tovik::Screen_MainMenu*>(ScreenManager::peekTop());
    ASSERT_NE(menu, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) {
        const Quendal::Vector2 settled = menu->mWidgetManager->getWidget(ids[i])->getWorldPosition();
        EXPECT_NEAR(behind[i].X, settled.X, 0.5f) << ids[i];
        EXPECT_NEAR(behind[i].Y, settled.Y, 0.5f) << ids[i];
    }
}

TEST_F(AgeGateBootTest, StartUpRequestsGoOutOnlyOnceTheGateIsGone) {
    ASSERT_TRUE(mDatabase.openShipped(kNoRow));
    Screen_AgeGate* drum = bootToTheDrum();
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{519, 537, 537}));
    EXPECT_EQ(mShell.count(Tovik::MID_AuthenticateLocalPlayer), 0);
    EXPECT_EQ(mShell.count(Tovik::MID_CheckContentCatalog), 0);

    answer(*drum, 9);
    mFrames.run(120);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{519}));
    EXPECT_EQ(edob(), 9);
    EXPECT_EQ(mShell.count(Tovik::MID_AuthenticateLocalPlayer), 1);
    EXPECT_EQ(mShell.count(Tovik::MID_CheckContentCatalog), 1);
}

}  // namespace
