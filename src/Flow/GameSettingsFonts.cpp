// The two fonts of the current language ("normal" and "outlined"), the
// picture glyphs the game's texts put inline (stars, villain, files, social
// icons, currencies) and the letters the other faces lend them. The fonts are
// rebuilt only when the language needs another face: languages that share a
// face keep the glyph offsets of the language the fonts were built for.

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Text/TextManager.h"

namespace Tovik {

using Quendal::BitmapFont;
using Quendal::FontManager;
using Quendal::Language;
using Quendal::Vector2;

namespace {

struct FontSet {
    const char* face;  // as the font file declares it
    const char* normal;
    const char* outlined;
    bool cjk;  // character wrapping, the © glyph and the small glyph set
};

const FontSet kJapanese = {"DFHSGothic-W7", "/Tovik/Fonts/HeiSeiGothic-26.fnt",
                           "/Tovik/Fonts/HeiSeiGothic-26-outline.fnt", true};
const FontSet kKorean = {"KoreanFont", "/Tovik/Fonts/KoreanFont.fnt", "/Tovik/Fonts/KoreanFont-outline.fnt", true};
const FontSet kChineseSimplified = {"DFPYuanW9-GB", "/Tovik/Fonts/DFPYuanW9-26.fnt",
                                    "/Tovik/Fonts/DFPYuanW9-26-outline.fnt", true};
const FontSet kChineseTraditional = {"DFPNYuanXBold-B5", "/Tovik/Fonts/DFNYuanXBold-26.fnt",
                                     "/Tovik/Fonts/DFNYuanXBold-26-outline.fnt", true};
const FontSet kCentralEuropean = {"BlocTT", "/Tovik/Fonts/Bloc-42.fnt", "/Tovik/Fonts/Bloc-42-outline.fnt", false};
const FontSet kWestern = {"Las Vegas OT", "/Tovik/Fonts/LasVegas-42.fnt", "/Tovik/Fonts/LasVegas-42-outline.fnt",
                          false};

// Every face the game ships, in the order their glyphs stand in for those a
// language's own face lacks.
const FontSet* const kAllFaces[] = {&kJapanese, &kChineseSimplified, &kChineseTraditional, &kKorean,
                                    &kCentralEuropean, &kWestern};

const FontSet& fontSetFor(Language language) {
    switch (language) {
        case Quendal::JAPANESE: return kJapanese;
        case Quendal::KOREAN: return kKorean;
        case Quendal::CHINESE_SIMPLIFIED: return kChineseSimplified;
        case Quendal::CHINESE_TRADITIONAL: return kChineseTraditional;
        case Quendal::RUSSIAN:
        case Quendal::CZECH:
        case Quendal::POLISH: return kCentralEuropean;
        default: return kWestern;
    }
}

enum { NORMAL = 1, OUTLINED = 2, BOTH = 3 };
// Where a glyph's vertical offset comes from: its own number, or the
// language's offset of the social icons (T for the bird, F for the f).
enum OffsetY { FIXED, T_OFFSET, F_OFFSET };

struct InlineGlyph {
    unsigned code;
    int fonts;
    const char* image;
    Vector2 imageSize;
    Vector2 drawnSize;
    float offsetX;
    OffsetY offsetFrom;
    float offsetY;  // FIXED only
    float advance;
};

const InlineGlyph kLargeGlyphs[] = {
    {0x2606, NORMAL, "/Tovik/Fonts/gnome_char.png", {29, 42}, {29, 42}, 0, FIXED, 0, 29},
    {0x2620, NORMAL, "/Tovik/Fonts/evil_gnome_char.png", {29, 40}, {29, 40}, 0, FIXED, 0, 29},
    {0x2680, NORMAL, "/Tovik/Fonts/file_char.png", {38, 40}, {38, 40}, 0, FIXED, 0, 38},
    {0x2668, NORMAL, "/Tovik/Fonts/minion_char.png", {29, 40}, {29, 40}, 0, FIXED, 0, 29},
    {0x272F, NORMAL, "/Tovik/Fonts/twitter_char_white.png", {50, 36}, {50, 36}, -8, T_OFFSET, 0, 50},
    {0x272F, OUTLINED, "/Tovik/Fonts/twitter_char_white_outlined.png", {50, 36}, {50, 36}, -8, T_OFFSET, 0, 50},
    {0x272E, BOTH, "/Tovik/Fonts/facebook_char.png", {36, 36}, {36, 36}, -10, F_OFFSET, 0, 36},
    {0x2708, OUTLINED, "/Tovik/Fonts/globe-34.png", {42, 42}, {42, 42}, 0, FIXED, 0, 43},
    {0x0024, NORMAL, "/Tovik/Fonts/currency_dollar-34.png", {18, 26}, {18, 26}, 0, FIXED, 7, 17},
    {0x20AC, NORMAL, "/Tovik/Fonts/currency_euro-34.png", {22, 27}, {22, 27}, -2, FIXED, 6, 19},
    {0x00A5, OUTLINED, "/Tovik/Fonts/currency_yen-34.png", {22, 27}, {22, 27}, -2, FIXED, 8, 19},
    {0x00A3, NORMAL, "/Tovik/Fonts/currency_pound-34.png", {19, 27}, {19, 27}, -1, FIXED, 7, 17},
};

const InlineGlyph kSmallGlyphs[] = {
    {0x2606, NORMAL, "/Tovik/Fonts/gnome_char.png", {29, 42}, {23, 34}, 0, FIXED, -5, 29},
    {0x2620, NORMAL, "/Tovik/Fonts/evil_gnome_char.png", {29, 40}, {29, 40}, 0, FIXED, 0, 29},
    {0x2680, NORMAL, "/Tovik/Fonts/file_char.png", {38, 40}, {31, 32}, 0, FIXED, -5, 38},
    {0x2668, NORMAL, "/Tovik/Fonts/minion_char.png", {29, 40}, {29, 40}, 0, FIXED, 0, 29},
    {0x272F, NORMAL, "/Tovik/Fonts/twitter_char_white-22.png", {40, 29}, {40, 29}, -8, T_OFFSET, 0, 40},
    {0x272F, OUTLINED, "/Tovik/Fonts/twitter_char_white_outlined-22.png", {40, 29}, {40, 29}, -8, T_OFFSET, 0, 40},
    {0x272E, BOTH, "/Tovik/Fonts/facebook_char-22.png", {29, 29}, {29, 29}, -10, F_OFFSET, 0, 29},
    {0x0024, NORMAL, "/Tovik/Fonts/currency_dollar-22.png", {14, 20}, {14, 20}, 0, FIXED, 5, 14},
    {0x20AC, NORMAL, "/Tovik/Fonts/currency_euro-22.png", {19, 22}, {19, 22}, -1, FIXED, 4, 17},
    {0x00A5, OUTLINED, "/Tovik/Fonts/currency_yen-22.png", {16, 20}, {16, 20}, -1, FIXED, -1, 17},
    {0x00A3, NORMAL, "/Tovik/Fonts/currency_pound-22.png", {14, 20}, {14, 20}, 0, FIXED, 5, 15},
    {0x2708, OUTLINED, "/Tovik/Fonts/globe-34.png", {42, 42}, {42, 42}, 0, FIXED, -2, 43},
};

const InlineGlyph kCopyright = {0x00A9, NORMAL, "/Tovik/Fonts/circle-c.png", {29, 28}, {29, 28}, 0, FIXED, 0, 30};

struct SocialOffsets {
    float t;
    float f;
};

SocialOffsets socialOffsets(Language language) {
    switch (language) {
        case Quendal::JAPANESE: return {-4, -3};
        case Quendal::CHINESE_SIMPLIFIED:
        case Quendal::CHINESE_TRADITIONAL: return {0, 0};
        case Quendal::FRENCH_NTSC:
        case Quendal::FRENCH_PAL:
        case Quendal::ITALIAN: return {3, 5};
        case Quendal::GERMAN:
        case Quendal::SPANISH_NTSC:
        case Quendal::CASTILIANSPANISH:
        case Quendal::DUTCH: return {-1, 5};
        case Quendal::KOREAN: return {-1, -1};
        case Quendal::CZECH: return {1, 1};
        case Quendal::POLISH: return {1, 3};
        default: return {1, 5};
    }
}

void addGlyph(const InlineGlyph& glyph, const SocialOffsets& social, BitmapFont* normal, BitmapFont* outlined) {
    const float offsetY = glyph.offsetFrom == T_OFFSET   ? social.t
                          : glyph.offsetFrom == F_OFFSET ? social.f
                                                         : glyph.offsetY;
    const Quendal::SharedPtr<Quendal::Texture> page = Quendal::TextureManager::getManager()->getTexture(glyph.image);
    const Quendal::Rect pixels(0.0f, 0.0f, glyph.imageSize.X, glyph.imageSize.Y);
    for (BitmapFont* font : {(glyph.fonts & NORMAL) ? normal : nullptr, (glyph.fonts & OUTLINED) ? outlined : nullptr}) {
        if (font != nullptr)
            font->addGlyphKey(glyph.code, pixels, glyph.drawnSize, Vector2(glyph.offsetX, offsetY), glyph.advance, page);
    }
}

}  // namespace

void GameSettings::reloadGameFonts() {
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->mTexturePath = "/Tovik/Fonts/";
    const Language language = Quendal::TextManager::mCurrentLanguage;
    const FontSet& set = fontSetFor(language);
    const BitmapFont* current = fonts->getFont("normal");
    if (current != nullptr && current->getFace() == set.face) return;

    fonts->removeAllFonts();
    fonts->addFont("normal", set.normal);
    fonts->addFont("outlined", set.outlined);
    BitmapFont* normal = fonts->getFont("normal");
    BitmapFont* outlined = fonts->getFont("outlined");
    const SocialOffsets social = socialOffsets(language);
    if (set.cjk) {
        for (BitmapFont* font : {normal, outlined}) {
            if (font != nullptr) font->setWrapMode(BitmapFont::WM_CHARACTER);
        }
        addGlyph(kCopyright, social, normal, nullptr);
    }
    if (set.cjk && language != Quendal::KOREAN) {
        for (const InlineGlyph& glyph : kSmallGlyphs) addGlyph(glyph, social, normal, outlined);
    } else {
        for (const InlineGlyph& glyph : kLargeGlyphs) addGlyph(glyph, social, normal, outlined);
    }
    if (outlined != nullptr) outlined->setBlendMode(Quendal::VCBM_ADDITIVE_COLOR);
    // A name the player or a level designer chose (a level's, a folder's) may
    // be in any script, whatever the language: its letters are drawn from the
    // other shipped faces rather than as "?". Each face holds only what its
    // languages' texts use, so together they are still a few pages.
    for (const FontSet* other : kAllFaces) {
        if (other == &set) continue;
        fonts->addFallbackFont("normal", other->normal);
        fonts->addFallbackFont("outlined", other->outlined);
    }
    NotificationSingleton::getInstancePtr()->reloadFont();
}

}  // namespace Tovik
