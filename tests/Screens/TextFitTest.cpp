// Text that fits, in every offered language, on the shipped layouts: every
// caption a layout gives a button lies inside it and is drawn large enough to
// read at one pixel a point and at the device's two,
// and the switches' ON/OFF labels of the settings page and the pause menu
// stay inside their panel's frame. Measured from widget rectangles and the
// fonts' own metrics, never from pixels.

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Screens/Screen_Settings.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"
#include "support/WidgetRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Quendal::BitmapFont;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using TestSupport::ScreenRect;

namespace {

// The smallest line a caption may be drawn with, in pixels: at 11 the
// capitals and digits of every face stand 7 pixels high, the least that
// still reads on a phone held at arm's length.
const float kLeastLinePixels = 11.0f;
// A panel's frame is drawn over its outer few points (a tenth of the
// texture's corner radius stretched to the panel); text keeps clear of it.
const float kPanelFrame = 10.0f;

// Developer screens are shown in English only and are not checked.
bool playerLayout(const std::string& name) {
    for (const char* developer : {"SN_AchievementTest", "SN_AnimationTest", "SN_AllKinds", "SN_DebugMenu",
                                  "SN_Editor", "SN_LayoutDemo", "SN_PerformanceTest"}) {
        if (name.rfind(developer, 0) == 0) return false;
    }
    return name.rfind("SN_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

std::vector<std::string> shippedLayouts() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Data")) {
        const std::string name = entry.path().filename().string();
        if (playerLayout(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The size a text is drawn at: its widest line without the spaces a word
// wrap leaves at line ends (they are not drawn), and its lines' height.
Vector2 drawnSize(const BitmapFont* font, const std::string& text, float scale) {
    float width = 0.0f;
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        width = std::max(width, font->measureString(line, scale).X);
        ++lines;
    }
    return Vector2(width, float(std::max(lines, 1)) * font->getLineHeight() * scale);
}

// Where a label draws its text (Widget_Label's own placement: from the
// world position less its text offset, left-aligned from there or centred
// on it).
ScreenRect labelText(Widget_Label* label) {
    const Vector2 size = drawnSize(label->mFont, label->getText(), label->mTextScale);
    const Vector2 at = label->getWorldPosition() - label->mTextOffset;
    float left = at.X;
    if (label->mHAlign == Widget_Label::HA_RIGHT) left = at.X - size.X;
    else if (label->mHAlign != Widget_Label::HA_LEFT) left = at.X - 0.5f * size.X;
    return {left, at.Y, left + size.X, at.Y + size.Y};
}

// Where a button draws its caption: centred on the button plus its offset.
ScreenRect buttonText(Widget_PushButton* button) {
    const Vector2 size = drawnSize(button->mFont, button->mCaption, button->mTextScale);
    const Vector2 centre = button->getWorldPosition() + button->mTextOffset;
    return {centre.X - 0.5f * size.X, centre.Y - 0.5f * size.Y, centre.X + 0.5f * size.X, centre.Y + 0.5f * size.Y};
}

ScreenRect inset(const ScreenRect& r, float by) { return {r.minX + by, r.minY + by, r.maxX - by, r.maxY - by}; }

class TextFitTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(1);
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        mSavedScreen = Quendal::ScreenCoord::sScreenSize;
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
    }
    void TearDown() override {
        Quendal::FontManager::getInstancePtr()->removeAllFonts();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
        Quendal::ScreenCoord::sScreenSize = mSavedScreen;
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // The language's texts and fonts, as the game switches to it.
    static void speak(Quendal::Language language) {
        TextManager::mCurrentLanguage = language;
        TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {language});
        Tovik::GameSettings::reloadGameFonts();
    }

    int mSavedSeverity = 0;
    Vector2 mSavedScreen;
};

// Developer buttons, which their screens hide from players and label in
// English only.
struct HiddenByScreen {
    const char* layout;
    int id;
};
const HiddenByScreen kDeveloperButtons[] = {
    {.layout = "SN_MainMenu.xml", .id = 220},
    {.layout = "SN_MainMenu.xml", .id = 221},
    {.layout = "SN_SettingsProfile.xml", .id = 1000},
    {.layout = "SN_SettingsProfile.xml", .id = 1001},
};

bool developerButton(const std::string& layout, int id) {
    for (const HiddenByScreen& hidden : kDeveloperButtons) {
        if (layout == hidden.layout && id == hidden.id) return true;
    }
    return false;
}

// The layouts whose screens give a range of widgets one common text scale
// (ScreenSettings::setTextToSmallestScale), as those screens call it: the
// caption the range shrinks to is what the player reads on every member.
struct CommonScale {
    const char* layout;
    int first;
    int last;
    int type;
};
const CommonScale kCommonScales[] = {
    {.layout = "SN_Settings.xml", .first = 0, .last = 100000, .type = Quendal::WT_PUSH_BUTTON},
    {.layout = "SN_MenuOverlay.xml", .first = 0, .last = 100000, .type = Quendal::WT_PUSH_BUTTON},
    {.layout = "SN_MenuOverlay_Bonus.xml", .first = 0, .last = 100000, .type = Quendal::WT_PUSH_BUTTON},
    {.layout = "SN_MenuOverlay_Secret.xml", .first = 0, .last = 100000, .type = Quendal::WT_PUSH_BUTTON},
    {.layout = "SN_Credits.xml", .first = 400, .last = 403, .type = -1},
    {.layout = "SN_WorldSelect.xml", .first = 210, .last = 215, .type = -1},
    {.layout = "SN_WorldSelect_Agents.xml", .first = 210, .last = 215, .type = -1},
    {.layout = "SN_WorldSelect_Zorb.xml", .first = 210, .last = 215, .type = -1},
};

// Every button caption a layout gives (its text id in the language's table,
// or its fixed text) lies inside its button and is drawn with a line of at
// least kLeastLinePixels, at one pixel a point and at two.
TEST_F(TextFitTest, EveryButtonCaptionOfEveryLayoutFitsItsButtonAndReadsInEveryLanguage) {
    const std::vector<std::string> layouts = shippedLayouts();
    ASSERT_GT(layouts.size(), 20u);
    for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        SCOPED_TRACE(TextManager::languageToString(language));
        speak(language);
        for (const std::string& layout : layouts) {
            SCOPED_TRACE(layout);
            Quendal::WidgetManager manager(nullptr, Quendal::ScreenCoord::sScreenSize);
            Quendal::WidgetHelper::loadWidgetsXML("/Tovik/Data/" + layout, &manager, {});
            for (const CommonScale& common : kCommonScales) {
                if (layout == common.layout)
                    Tovik::ScreenSettings::setTextToSmallestScale(&manager, common.first, common.last, common.type);
            }
            for (Widget* widget : manager.widgetsDepthFirst()) {
                if (!widget->mVisible || widget->mFont == nullptr || widget->mWidgetType != Quendal::WT_PUSH_BUTTON)
                    continue;
                auto* button = static_cast<Widget_PushButton*>(widget);
                if (button->mCaption.empty() || developerButton(layout, widget->getWidgetNameAsInt())) continue;
                const ScreenRect text = buttonText(button);
                const ScreenRect box = TestSupport::rectOf(widget);
                EXPECT_TRUE(text.inside(inset(box, -0.5f)))
                    << widget->getWidgetNameAsInt() << " \"" << button->mCaption << "\" at " << text << " outside "
                    << box;
                for (const float pixelsPerPoint : {1.0f, 2.0f}) {
                    const float line = widget->mFont->getLineHeight() * button->mTextScale * pixelsPerPoint;
                    EXPECT_GE(line, kLeastLinePixels) << widget->getWidgetNameAsInt() << " \"" << button->mCaption
                                                      << "\" at " << pixelsPerPoint << " pixel(s) a point";
                }
            }
        }
    }
}

// Captions the screens put on a layout's buttons from the text table, where
// the layout itself gives none: the dialogues' answers, each key on every
// button that shows it.
struct ScreenCaption {
    const char* layout;
    int id;
    const char* key;
};
const ScreenCaption kScreenCaptions[] = {
    {.layout = "SN_Dialogue.xml", .id = 300, .key = "YES"},
    {.layout = "SN_Dialogue.xml", .id = 300, .key = "TRY_NOW"},
    {.layout = "SN_Dialogue.xml", .id = 300, .key = "DOWNLOAD"},
    {.layout = "SN_Dialogue.xml", .id = 310, .key = "NO"},
    {.layout = "SN_Dialogue.xml", .id = 310, .key = "OK"},
    {.layout = "SN_Dialogue.xml", .id = 310, .key = "MAYBE_LATER"},
    {.layout = "SN_Dialogue.xml", .id = 320, .key = "OK"},
    {.layout = "SN_Dialogue_Image.xml", .id = 300, .key = "TRY_NOW"},
    {.layout = "SN_Dialogue_Image.xml", .id = 310, .key = "OK"},
    {.layout = "SN_Dialogue_Zorb.xml", .id = 300, .key = "TRY_NOW"},
    {.layout = "SN_Dialogue_Zorb.xml", .id = 310, .key = "MAYBE_LATER"},
};

// Each such caption, fitted as the screens fit it (Widget_PushButton's own
// fit), lies inside its button and reads at one pixel a point in every language.
TEST_F(TextFitTest, EveryCaptionAScreenGivesALayoutsButtonFitsAndReadsInEveryLanguage) {
    for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        SCOPED_TRACE(TextManager::languageToString(language));
        speak(language);
        for (const ScreenCaption& caption : kScreenCaptions) {
            SCOPED_TRACE(std::string(caption.layout) + " " + caption.key);
            Quendal::WidgetManager manager(nullptr, Quendal::ScreenCoord::sScreenSize);
            Quendal::WidgetHelper::loadWidgetsXML(std::string("/Tovik/Data/") + caption.layout, &manager, {});
            auto* button = dynamic_cast<Widget_PushButton*>(manager.getWidget(caption.id));
            ASSERT_NE(button, nullptr);
            ASSERT_NE(button->mFont, nullptr);
            button->mCaption = TextManager::getString(caption.key);
            button->_resizeFont();
            const ScreenRect text = buttonText(button);
            const ScreenRect box = TestSupport::rectOf(button);
            EXPECT_TRUE(text.inside(inset(box, -0.5f))) << "\"" << button->mCaption << "\" at " << text << " outside " << box;
            EXPECT_GE(button->mFont->getLineHeight() * button->mTextScale, kLeastLinePixels) << "\"" << button->mCaption << "\"";
        }
    }
}

// The settings page and the pause menu: each switch's state label, in both
// of its texts, inside the panel behind the switches and clear of its frame.
TEST_F(TextFitTest, TheSwitchesStateLabelsStayInsideTheirPanelsFrame) {
    for (int i = 0; i < Tovik::GameSettings::mLanguageCount; ++i) {
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        SCOPED_TRACE(TextManager::languageToString(language));
        speak(language);
        for (const char* layout : {"SN_Settings.xml", "SN_MenuOverlay.xml", "SN_MenuOverlay_Bonus.xml",
                                   "SN_MenuOverlay_Secret.xml"}) {
            SCOPED_TRACE(layout);
            Quendal::WidgetManager manager(nullptr, Quendal::ScreenCoord::sScreenSize);
            Quendal::WidgetHelper::loadWidgetsXML(std::string("/Tovik/Data/") + layout, &manager, {});
            Widget* panel = manager.getWidget(10);
            ASSERT_NE(panel, nullptr);
            const ScreenRect inner = inset(TestSupport::rectOf(panel), kPanelFrame);
            for (int id = 110; id <= 113; ++id) {
                auto* toggle = dynamic_cast<Quendal::Widget_Toggle*>(manager.getWidget(id));
                auto* state = dynamic_cast<Widget_Label*>(manager.getWidget(id + 200));
                ASSERT_NE(toggle, nullptr) << id;
                ASSERT_NE(state, nullptr) << id + 200;
                for (const bool on : {true, false}) {
                    // As both pages show a switch's state: ON set right, OFF left.
                    toggle->setOn(on);
                    Tovik::Screen_Settings::_updateToggleLabel(toggle, state);
                    EXPECT_TRUE(labelText(state).inside(inner))
                        << id + 200 << " \"" << state->getText() << "\" at " << labelText(state) << " outside " << inner;
                }
            }
        }
    }
}

}  // namespace
