/*
 * Checks how text on a settings screen is wrapped, scaled and cloned into rows, by calling the
 * ScreenSettings helpers on hand-built widgets with a font of simple, known sizes. A shared
 * fixture sets the line height and in-memory textures before a test and puts the global state back
 * afterwards, so results do not depend on test order. A derived fixture adds a widget manager for
 * the scale test. The wrapping and scale tables build new widgets on each pass, because those
 * helpers write their results into the widgets they are given.
 */
#include "Flow/ScreenSettings.h"

#include "Data/GameSettings.h"
#include "Graphics/GUI/LayoutTestSupport.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/PngWriter.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Text/TextManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::Vector2;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;
using Tovik::GameSettings;
using Tovik::ScreenSettings;

namespace {

// Encodes a real PNG so that texture loading has something to decode. The check is EXPECT rather
// than ASSERT because a fatal assertion cannot be used in a function that returns a value. The
// string is built from an iterator range, so zero bytes inside the PNG do not cut it short.
std::string onePixelPng() {
    const uint8_t pixel[4] = {200, 100, 50, 255};
    Quendal::PngWriter::Picture image;
    // Only a pointer is stored here, so the pixel array has to outlive the writeMemory call below.
    image.pixels = pixel;
    image.width = 1;
    image.height = 1;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Quendal::PngWriter::writeMemory(image, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// The fixture font "normal" ("W" a 20 x 10 block, a space 20 wide, lines 10
// apart) with a desired line height of 10, so a wrap scale of 1 is the
// font's own size on a 320-point screen.
class ScreenSettingsLayoutTest : public LayoutTest::LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        GameSettings::desiredTextLineHeight = 10.0f;
        for (const char* name : {"row.png", "b.png", "h.png"}) {
            // The key is the full path that the clone tests later expect from getFileName, while
            // the helpers are given just the bare file name.
            mFiles.mFiles[std::string("/Tovik/Textures/") + name] = onePixelPng();
        }
    }
    // Settings, text tables and screen size are static and would leak into later tests. They are
    // reset before the base class tears down its own part.
    void TearDown() override {
        GameSettings::resetToDefaults();
        Quendal::TextManager::clearTables();
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
        LayoutFixture::TearDown();
    }

    // Turns a missing background into a string, so a table can expect "(none)" and no null texture
    // is dereferenced.
    static std::string bgName(const Widget_Label& label) {
        return label.mBGTexture ? label.mBGTexture->getFileName() : std::string("(none)");
    }
};

TEST_F(ScreenSettingsLayoutTest, WrapScalesWithTheScreenWidthUpToDoubleFrom768Points) {
    // "WW WW" is 100 wide at scale 1; the inner box is 150 wide, so it breaks
    // once the scale reaches 1.5 (the engine's wrap keeps each line's trailing space).
    struct Case {
        const char* name;
        float screenWidth;
        float scale;
        const char* wrapped;
    };
    // The factor grows linearly from 1 at 320 points to 2 at 768. At 500 points it is 1 + 180 /
    // 448, about 1.4, so the text is 140 wide and still fits in 150. At factor 2 it is 200 wide
    // and breaks, each "WW " then taking 120.
    const Case cases[] = {
        {.name = "320 points: factor 1", .screenWidth = 320, .scale = 1, .wrapped = "WW WW"},
        {.name = "500 points: factor 1.4", .screenWidth = 500, .scale = 1, .wrapped = "WW WW"},
        {.name = "768 points: factor 2", .screenWidth = 768, .scale = 1, .wrapped = "WW \nWW "},
        {.name = "1024 points: still 2", .screenWidth = 1024, .scale = 1, .wrapped = "WW \nWW "},
        {.name = "320 points, scale 2", .screenWidth = 320, .scale = 2, .wrapped = "WW \nWW "},
        {.name = "narrower than 320", .screenWidth = 240, .scale = 1, .wrapped = "WW WW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quendal::ScreenCoord::sScreenSize = Vector2(c.screenWidth, 480);
        Widget_Label label(1, Vector2(160, 240), Vector2(170, 300));
        // Uneven paddings show that both sides are subtracted: 170 - 12 - 8 leaves 150, the same
        // inner width as the button's 170 - 20, so one expected string serves both widgets.
        label.mPaddingL = 12;
        label.mPaddingR = 8;
        label.setText("WW WW");
        ScreenSettings::wrapTextInLabel(&label, c.scale);
        EXPECT_EQ(label.getText(), c.wrapped);

        // A button subtracts its total horizontal padding (20 by default).
        Widget_PushButton button(2, Vector2(160, 240), Vector2(170, 300));
        button.mCaption = "WW WW";
        ScreenSettings::wrapTextInButton(&button, c.scale);
        EXPECT_EQ(button.mCaption, c.wrapped);
    }
}

TEST_F(ScreenSettingsLayoutTest, WrapWithoutTheFontNormalLeavesTheText) {
    Quendal::FontManager::getInstancePtr()->removeAllFonts();
    // At scale 1 the text would be 160 wide in a 60-wide box, so it would have to wrap if a font
    // were found. Unchanged text therefore shows that the helpers gave up rather than that the
    // text fitted.
    Widget_Label label(1, Vector2(160, 240), Vector2(60, 300));
    label.mText = "WW WW WW";
    Widget_PushButton button(2, Vector2(160, 240), Vector2(60, 300));
    button.mCaption = "WW WW WW";
    ScreenSettings::wrapTextInLabel(&label, 1.0f);
    ScreenSettings::wrapTextInButton(&button, 1.0f);
    EXPECT_EQ(label.getText(), "WW WW WW");
    EXPECT_EQ(button.mCaption, "WW WW WW");
}

class SmallestScaleTest : public ScreenSettingsLayoutTest {
protected:
    // A fresh manager holding a label with fitted scale 0.8 (100), a button
    // with caption scale 0.6 (101) and a label without text at 1.0 (102).
    void build() {
        // Replacing the manager on each call discards scales written by the previous case, so the
        // cases stay independent.
        mManager = std::make_unique<Quendal::WidgetManager>(&mScreen, Vector2(320, 480));
        auto* label = new Widget_Label(100, Vector2(100, 100), Vector2(200, 40));
        label->setText("W");
        label->mBaseTextScale = label->mTextScale = 0.8f;
        auto* button = new Widget_PushButton(101, Vector2(100, 200), Vector2(200, 40));
        button->mCaption = "W";
        button->mTextScale = 0.6f;
        auto* empty = new Widget_Label(102, Vector2(100, 300), Vector2(200, 40));
        empty->mBaseTextScale = empty->mTextScale = 1.0f;
        mManager->addWidget(label, 0);
        mManager->addWidget(button, 0);
        mManager->addWidget(empty, 0);
    }
    // These lookups use an unchecked cast and dereference the result, so the id must exist and be
    // of the right kind: 100 and 102 are labels, 101 is the button.
    float labelScale(int id) { return static_cast<Widget_Label*>(mManager->getWidget(id))->mTextScale; }
    float labelBase(int id) { return static_cast<Widget_Label*>(mManager->getWidget(id))->mBaseTextScale; }
    float buttonScale(int id) { return static_cast<Widget_PushButton*>(mManager->getWidget(id))->mTextScale; }
};

TEST_F(SmallestScaleTest, TheSmallestScaleWithTextGoesToEverySelectedWidget) {
    struct Case {
        const char* name;
        int first, last, type;
        float label, button, emptyLabel;
    };
    // The smallest scale is taken only from selected widgets that have text, then written to the
    // selected ones, with or without text. With labels only, 0.8 comes from label 100 and replaces
    // the 1.0 of empty label 102, while the button keeps 0.6. If no selected widget has text,
    // nothing is written. Type -1 selects both kinds, 10 labels and 1 buttons; ids 103 and 104 are
    // gaps in the range.
    const Case cases[] = {
        {.name = "both kinds", .first = 100, .last = 104, .type = -1, .label = 0.6f, .button = 0.6f, .emptyLabel = 0.6f},
        {.name = "labels only", .first = 100, .last = 104, .type = 10, .label = 0.8f, .button = 0.6f, .emptyLabel = 0.8f},
        {.name = "buttons only", .first = 100, .last = 104, .type = 1, .label = 0.8f, .button = 0.6f, .emptyLabel = 1.0f},
        {.name = "type 5 changes nothing", .first = 100, .last = 104, .type = 5, .label = 0.8f, .button = 0.6f, .emptyLabel = 1.0f},
        {.name = "only the empty label in range", .first = 102, .last = 110, .type = -1, .label = 0.8f, .button = 0.6f, .emptyLabel = 1.0f},
        {.name = "no widgets in range", .first = 200, .last = 300, .type = -1, .label = 0.8f, .button = 0.6f, .emptyLabel = 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        ScreenSettings::setTextToSmallestScale(mManager.get(), c.first, c.last, c.type);
        EXPECT_FLOAT_EQ(labelScale(100), c.label);
        // The base scale has to follow the current one, so labels are checked on both fields.
        EXPECT_FLOAT_EQ(labelBase(100), c.label);
        EXPECT_FLOAT_EQ(buttonScale(101), c.button);
        EXPECT_FLOAT_EQ(labelScale(102), c.emptyLabel);
        EXPECT_FLOAT_EQ(labelBase(102), c.emptyLabel);
    }
}

TEST_F(ScreenSettingsLayoutTest, ALabelCloneTakesItsIdOffsetBackgroundAndText) {
    Widget_Label templ(7, Vector2(100, 50), Vector2(200, 30));
    templ.setText("ROW");
    Quendal::TextManager::mDictionary[Quendal::TextManager::mCurrentLanguage]["ROW_TITLE"] = "Row one";

    // The first call has no text and the second no texture, each with the flag set that makes that
    // item mandatory, so no clone is made. The table below clears both flags, and the same gaps
    // are then accepted.
    EXPECT_EQ(ScreenSettings::copyAndFormatLabel(&templ, 205, 3, {0, 40}, "", "row.png", true, false, true), nullptr);
    EXPECT_EQ(ScreenSettings::copyAndFormatLabel(&templ, 205, 3, {0, 40}, "X", "", false, true, true), nullptr);

    struct Case {
        const char* name;
        std::string text, texture;
        bool localize;
        std::string wantText, wantBackground;
    };
    // Empty text keeps the template's own, and other text is looked up in the dictionary only when
    // localize is set. A texture name that leaves the texture folder costs the clone its
    // background, but the clone itself is still returned.
    const Case cases[] = {
        {.name = "template's text", .text = "", .texture = "row.png", .localize = true, .wantText = "ROW",
         .wantBackground = "/Tovik/Textures/row.png"},
        {.name = "localised text", .text = "ROW_TITLE", .texture = "", .localize = true, .wantText = "Row one",
         .wantBackground = "(none)"},
        {.name = "text as given", .text = "ROW_TITLE", .texture = "", .localize = false, .wantText = "ROW_TITLE",
         .wantBackground = "(none)"},
        {.name = "a name climbing out of the folder", .text = "", .texture = "../row.png", .localize = true,
         .wantText = "ROW", .wantBackground = "(none)"},
        {.name = "an absolute name", .text = "", .texture = "/etc/row.png", .localize = true, .wantText = "ROW",
         .wantBackground = "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the returned clone, so it is held in a unique_ptr.
        std::unique_ptr<Widget_Label> clone(
            ScreenSettings::copyAndFormatLabel(&templ, 205, 3, {0, 40}, c.text, c.texture, false, false, c.localize));
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->getWidgetNameAsInt(), 205);
        // The offset is multiplied by the index: (100, 50) + 3 * (0, 40) = (100, 170).
        EXPECT_EQ(clone->getLocalPosition(), Vector2(100, 170));
        EXPECT_EQ(clone->getText(), c.wantText);
        EXPECT_EQ(bgName(*clone), c.wantBackground);
    }
    EXPECT_EQ(templ.getWidgetNameAsInt(), 7) << "the template is left as it was";
    EXPECT_EQ(templ.getLocalPosition(), Vector2(100, 50));
}

TEST_F(ScreenSettingsLayoutTest, AButtonCloneTakesItsTexturesAndCaption) {
    Widget_PushButton templ(8, Vector2(60, 400), Vector2(100, 40));
    templ.mCaption = "GO";
    EXPECT_EQ(ScreenSettings::copyAndFormatButton(&templ, 300, 2, {50, 0}, "", "b.png", "h.png", true, false),
              nullptr);

    std::unique_ptr<Widget_PushButton> clone(
        ScreenSettings::copyAndFormatButton(&templ, 300, 2, {50, 0}, "WW", "b.png", "h.png", true, false));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getWidgetNameAsInt(), 300);
    // Index 2 moves the clone by 2 * (50, 0), from x 60 to 160.
    EXPECT_EQ(clone->getLocalPosition(), Vector2(160, 400));
    EXPECT_EQ(clone->mCaption, "WW");
    // These are fatal because the file names are read through both pointers next.
    ASSERT_TRUE(clone->mNormalTexture);
    ASSERT_TRUE(clone->mHilightTexture);
    EXPECT_EQ(clone->mNormalTexture->getFileName(), "/Tovik/Textures/b.png");
    EXPECT_EQ(clone->mHilightTexture->getFileName(), "/Tovik/Textures/h.png");
    // The caption was fitted: 0.75 of the inner width (100 - 20) over 40.
    EXPECT_FLOAT_EQ(clone->mTextScale, 0.75f * 80.0f / 40.0f);

    // With the caption optional, an empty one keeps the template's "GO". The two textures are
    // judged separately: the refused highlight name leaves the normal texture loaded.
    std::unique_ptr<Widget_PushButton> refused(
        ScreenSettings::copyAndFormatButton(&templ, 301, 0, {50, 0}, "", "b.png", "../h.png", false, false));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->mCaption, "GO");
    EXPECT_TRUE(refused->mNormalTexture);
    EXPECT_FALSE(refused->mHilightTexture);
}

}  // namespace
