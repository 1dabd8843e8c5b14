// A font lending its glyphs to another (FontManager::addFallbackFont): the
// Western face of the game's baked fonts, given the Cyrillic, Japanese and
// Korean faces, draws each script's letters from the face that has them, at
// its own line's size, and still draws "?" for a letter none of them has.

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Textures/Texture.h"

#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendal;

namespace {

class FontFallbackTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        mFonts = FontManager::getInstancePtr();
        mSavedTexturePath = mFonts->mTexturePath;
        mFonts->mTexturePath = std::string(tovik_path_built_content) + "/Tovik/Fonts/";
        mFonts->removeAllFonts();
    }
    void TearDown() override {
        mFonts->removeAllFonts();
        mFonts->mTexturePath = mSavedTexturePath;
    }

    BitmapFont* add(const std::string& name, const std::string& file) {
        mFonts->addFont(name, mFonts->mTexturePath + file);
        return mFonts->getFont(name);
    }

    FontManager* mFonts = nullptr;
    std::string mSavedTexturePath;
};

TEST_F(FontFallbackTest, EachScriptIsDrawnFromTheFaceThatHasIt) {
    BitmapFont* western = add("western", "LasVegas-42.fnt");
    ASSERT_NE(nullptr, western);
    const size_t ownPages = western->getPageTextures().size();
    const char* const donors[] = {"Bloc-42.fnt", "HeiSeiGothic-26.fnt", "KoreanFont.fnt"};
    for (const char* donor : donors) {
        EXPECT_TRUE(mFonts->addFallbackFont("western", mFonts->mTexturePath + donor)) << donor;
        ASSERT_NE(nullptr, add(donor, donor));  // the same face on its own, to compare with
    }
    EXPECT_FALSE(mFonts->addFallbackFont("no such font", mFonts->mTexturePath + "Bloc-42.fnt"));
    EXPECT_FALSE(mFonts->addFallbackFont("western", mFonts->mTexturePath + "missing.fnt"));

    const struct {
        const char* script;
        unsigned code;
        const char* face;  // the file whose glyph is drawn; null: the Western face's own
    } cases[] = {
        {.script = "Latin", .code = 'A', .face = nullptr},
        {.script = "Cyrillic", .code = 0x416, .face = "Bloc-42.fnt"},     // Zhe
        {.script = "kana", .code = 0x306E, .face = "HeiSeiGothic-26.fnt"},  // no
        {.script = "hangul", .code = 0xBB3C, .face = "KoreanFont.fnt"},     // mul
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.face == nullptr, western->hasGlyph(c.code));
        EXPECT_TRUE(western->drawsGlyph(c.code));
        const BitmapFont::GlyphInfo& drawn = western->getGlyphForCode(c.code);
        EXPECT_EQ(c.code, drawn.code);
        ASSERT_GE(drawn.page, 0);
        ASSERT_LT(size_t(drawn.page), western->getPageTextures().size());
        EXPECT_GT(western->measureCharacter(c.code, 1.0f).X, 0.0f);
        if (c.face == nullptr) {
            EXPECT_LT(size_t(drawn.page), ownPages);
            continue;
        }
        BitmapFont* owner = mFonts->getFont(c.face);
        const BitmapFont::GlyphInfo& source = owner->getGlyphForCode(c.code);
        // The owner's picture of the letter, on the owner's page texture...
        EXPECT_EQ(source.uv.UpperLeft, drawn.uv.UpperLeft);
        EXPECT_EQ(source.uv.Size, drawn.uv.Size);
        EXPECT_EQ(owner->getPageTextures()[source.page].get(), western->getPageTextures()[drawn.page].get());
        // ...at the size of the Western face's line.
        const float f = western->getLineHeight() / owner->getLineHeight();
        EXPECT_FLOAT_EQ(source.size.Y * f, drawn.size.Y);
        EXPECT_FLOAT_EQ(source.xAdvance * f, drawn.xAdvance);
        EXPECT_FLOAT_EQ(source.xAdvance * f, western->measureCharacter(c.code, 1.0f).X);
    }

    // A letter of a script no face has (Deseret) is still the "?" mark, and measures as nothing.
    EXPECT_FALSE(western->drawsGlyph(0x10400));
    EXPECT_EQ(unsigned('?'), western->getGlyphForCode(0x10400).code);
    EXPECT_EQ(0.0f, western->measureCharacter(0x10400, 1.0f).X);
}

// A later donor fills only what the earlier ones left: the face's own Latin
// letters and the first donor's kanji stay as they were.
TEST_F(FontFallbackTest, TheFaceItselfAndEarlierDonorsComeFirst) {
    BitmapFont* western = add("western", "LasVegas-42.fnt");
    ASSERT_NE(nullptr, western);
    const BitmapFont::GlyphInfo ownA = western->getGlyphForCode('A');
    ASSERT_TRUE(mFonts->addFallbackFont("western", mFonts->mTexturePath + "HeiSeiGothic-26.fnt"));
    const BitmapFont::GlyphInfo water = western->getGlyphForCode(0x6C34);
    ASSERT_EQ(0x6C34u, water.code);
    ASSERT_TRUE(mFonts->addFallbackFont("western", mFonts->mTexturePath + "DFPYuanW9-26.fnt"));
    EXPECT_EQ(ownA.uv.UpperLeft, western->getGlyphForCode('A').uv.UpperLeft);
    EXPECT_EQ(ownA.page, western->getGlyphForCode('A').page);
    EXPECT_EQ(water.uv.UpperLeft, western->getGlyphForCode(0x6C34).uv.UpperLeft);
    EXPECT_EQ(water.page, western->getGlyphForCode(0x6C34).page);
    // Emptied with the font: a reload starts from the face alone.
    mFonts->removeAllFonts();
    western = add("western", "LasVegas-42.fnt");
    EXPECT_EQ(0u, western->getFallbackGlyphCount());
    EXPECT_FALSE(western->drawsGlyph(0x6C34));
}

}  // namespace
