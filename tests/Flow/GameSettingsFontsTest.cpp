#include "Data/GameSettings.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::BitmapFont;
using Quendal::FontManager;
using Quendal::Language;
using Quendal::TextManager;
using Tovik::GameSettings;

namespace {

// The game's own fonts and glyph pictures from content/, on the GL context.
class GameSettingsFontsTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(1);
        FontManager::getInstancePtr()->removeAllFonts();
    }
    void TearDown() override {
        FontManager::getInstancePtr()->removeAllFonts();
        TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    }

    static BitmapFont* font(const char* name) { return FontManager::getInstancePtr()->getFont(name); }

    static void loadFor(Language language) {
        TextManager::mCurrentLanguage = language;
        GameSettings::reloadGameFonts();
    }
};

TEST_F(GameSettingsFontsTest, EachLanguageGetsItsFacesWrappingAndGlyphs) {
    const struct {
        Language language;
        const char* face;
        bool byCharacter;  // wrapping, and the © glyph
        bool small;        // glyph set
        float t, f;        // vertical offsets of the bird and the f
    } cases[] = {
        {.language = Quendal::ENGLISH_NTSC, .face = "Las Vegas OT", .byCharacter = false, .small = false, .t = 1, .f = 5},
        {.language = Quendal::FRENCH_PAL, .face = "Las Vegas OT", .byCharacter = false, .small = false, .t = 3, .f = 5},
        {.language = Quendal::DUTCH, .face = "Las Vegas OT", .byCharacter = false, .small = false, .t = -1, .f = 5},
        {.language = Quendal::CZECH, .face = "BlocTT", .byCharacter = false, .small = false, .t = 1, .f = 1},
        {.language = Quendal::POLISH, .face = "BlocTT", .byCharacter = false, .small = false, .t = 1, .f = 3},
        {.language = Quendal::KOREAN, .face = "KoreanFont", .byCharacter = true, .small = false, .t = -1, .f = -1},
        {.language = Quendal::JAPANESE, .face = "DFHSGothic-W7", .byCharacter = true, .small = true, .t = -4, .f = -3},
        {.language = Quendal::CHINESE_SIMPLIFIED, .face = "DFPYuanW9-GB", .byCharacter = true, .small = true, .t = 0,
         .f = 0},
        {.language = Quendal::CHINESE_TRADITIONAL, .face = "DFPNYuanXBold-B5", .byCharacter = true, .small = true,
         .t = 0, .f = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TextManager::languageToString(c.language));
        FontManager::getInstancePtr()->removeAllFonts();
        loadFor(c.language);
        BitmapFont* normal = font("normal");
        BitmapFont* outlined = font("outlined");
        ASSERT_NE(nullptr, normal);
        ASSERT_NE(nullptr, outlined);
        EXPECT_EQ(c.face, normal->getFace());
        EXPECT_EQ(c.face, outlined->getFace());
        const int wrap = c.byCharacter ? BitmapFont::WM_CHARACTER : BitmapFont::WM_WORD;
        EXPECT_EQ(wrap, normal->getWrapMode());
        EXPECT_EQ(wrap, outlined->getWrapMode());
        EXPECT_EQ(c.byCharacter, normal->getGlyphForCode(0xA9).size == Quendal::Vector2(29, 28)) << "the © picture";
        EXPECT_EQ(Quendal::VCBM_MODULATE, normal->getBlendMode());
        EXPECT_EQ(Quendal::VCBM_ADDITIVE_COLOR, outlined->getBlendMode());

        EXPECT_EQ(c.t, normal->getGlyphForCode(0x272F).offset.Y);
        EXPECT_EQ(c.t, outlined->getGlyphForCode(0x272F).offset.Y);
        EXPECT_EQ(c.f, normal->getGlyphForCode(0x272E).offset.Y);
        EXPECT_EQ(c.f, outlined->getGlyphForCode(0x272E).offset.Y);
        EXPECT_EQ(-8.0f, normal->getGlyphForCode(0x272F).offset.X);
        // The globe picture is the outlined font's only, the currencies but the
        // yen the normal font's; every normal face has the airplane of the
        // language button baked in.
        EXPECT_TRUE(outlined->hasGlyph(0x2708));
        EXPECT_TRUE(outlined->hasGlyph(0xA5));
        EXPECT_TRUE(normal->hasGlyph(0x2708));
        EXPECT_EQ(c.small ? 17.0f : 19.0f, normal->getGlyphForCode(0x20AC).xAdvance);
        EXPECT_EQ(c.small ? -2.0f : 0.0f, outlined->getGlyphForCode(0x2708).offset.Y);
        EXPECT_EQ(c.small ? -5.0f : 0.0f, normal->getGlyphForCode(0x2606).offset.Y);
    }
}

TEST_F(GameSettingsFontsTest, TheCopyrightGlyphAndCharacterWrappingOfJapanese) {
    loadFor(Quendal::JAPANESE);
    const BitmapFont::GlyphInfo& copyright = font("normal")->getGlyphForCode(0xA9);
    EXPECT_EQ(0xA9u, copyright.code);
    EXPECT_EQ(Quendal::Vector2(29, 28), copyright.size);
    EXPECT_EQ(30.0f, copyright.xAdvance);

    // One long run without spaces: broken between characters in Japanese,
    // kept whole (past the width) by word wrapping.
    const std::string run = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const float width = font("normal")->measureString(run, 1.0f).X / 2.0f;
    EXPECT_EQ(std::string::npos, font("normal")->wrapString(run, 1.0f, width).find(run));
    FontManager::getInstancePtr()->removeAllFonts();
    loadFor(Quendal::ENGLISH_NTSC);
    EXPECT_NE(std::string::npos, font("normal")->wrapString(run, 1.0f, width).find(run));
}

TEST_F(GameSettingsFontsTest, TheSameFaceIsNotRebuilt) {
    loadFor(Quendal::ENGLISH_NTSC);
    const BitmapFont* built = font("normal");
    ASSERT_NE(nullptr, built);
    loadFor(Quendal::ENGLISH_NTSC);
    EXPECT_EQ(built, font("normal"));
    // German shares the face: the bird keeps the offset English built it with.
    loadFor(Quendal::GERMAN);
    EXPECT_EQ(built, font("normal"));
    EXPECT_EQ(1.0f, font("normal")->getGlyphForCode(0x272F).offset.Y);
    loadFor(Quendal::RUSSIAN);
    EXPECT_EQ("BlocTT", font("normal")->getFace());
}

// The languages page changes the language and reloads the fonts in a frame
// it then draws: the label and button built before the change are drawn at
// once, without anyone re-pointing their fonts. They draw in the new face
// (and, back to English, in the old one), never from a freed font, which
// AddressSanitizer would stop on.
TEST_F(GameSettingsFontsTest, ALabelAndAButtonKeptAcrossAChangeOfFaceDrawInTheSwitchFrame) {
    using namespace Quendal;
    GraphicsGL::getState();
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Vector2 savedScreen = ScreenCoord::sScreenSize;
    ScreenCoord::sScreenSize = Vector2(256, 256);
    loadFor(ENGLISH_NTSC);
    Widget_Label label(1, Vector2(128, 64), Vector2(240, 80), SharedPtr<Texture>(), "Done", "normal", 0,
                       Widget_Label::VA_CENTER, Widget_Label::HA_CENTER);
    const SharedPtr<Texture> black =
        static_pointer_cast<Texture>(createProgrammaticSolidColorTexture2D("black", 4, 4, Color::Black, TIMC_R8G8B8A8));
    Widget_PushButton button(2, Vector2(128, 192), Vector2(240, 80), black, false, "Done", "outlined");
    label.mTextColor = Color::White;
    button.mTextColor = Color::White;

    // Bright pixels in a half of the frame, by its first row from the bottom:
    // 128 the top half (the label), 0 the bottom half (the button).
    const auto drawnPixels = [&](int firstRow) {
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch batch;
        SpriteBatch::setDefaultProjectionMatrix();
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        label.draw(&batch);
        button.draw(&batch);
        batch.flush();
        const std::vector<uint8_t> rgba = TestSupport::GLTestContext::readPixels(0, firstRow, 256, 128);
        int bright = 0;
        for (size_t i = 0; i + 4 <= rgba.size(); i += 4) bright += rgba[i] > 128 && rgba[i + 1] > 128;
        return bright;
    };
    const struct {
        Language language;
        const char* face;
    } steps[] = {{.language = JAPANESE, .face = "DFHSGothic-W7"}, {.language = ENGLISH_NTSC, .face = "Las Vegas OT"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.face);
        loadFor(step.language);
        ASSERT_NE(nullptr, label.mFont);
        ASSERT_NE(nullptr, button.mFont);
        EXPECT_EQ(step.face, label.mFont->getFace());
        EXPECT_EQ(step.face, button.mFont->getFace());
        EXPECT_GT(drawnPixels(128), 0) << "the label's caption";
        EXPECT_GT(drawnPixels(0), 0) << "the button's caption";
    }
    ScreenCoord::sScreenSize = savedScreen;
}

}  // namespace
