// The language picker: the two button slabs (chosen in blue, the others in
// grey) and one picture per language with the language's own name in its own
// script, drawn with FreeType from Debian's fonts: DejaVu Sans Bold
// (fonts-dejavu-core) for the Latin and Cyrillic names, WenQuanYi Micro Hei
// (fonts-wqy-microhei) for the Chinese, Japanese and Korean ones.

#include "UiTextures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace UiTextures {

namespace {

const char* const kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::vector<unsigned> codePoints(const std::string& utf8) {
    std::vector<unsigned> codes;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unsigned code = count == 1 ? lead : lead & (0xFF >> (count + 1));
        for (int b = 1; b < count && i + size_t(b) < utf8.size(); ++b)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + size_t(b)]) & 0x3F);
        codes.push_back(code);
        i += size_t(count);
    }
    return codes;
}

// The word's coverage (0..255 per pixel) centred on a width x height grid, at
// the largest pixel size up to maxSize whose line fits the width with a margin.
std::vector<uint8_t> coverageOf(const std::string& word, const char* fontPath, int width, int height, int maxSize) {
    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "uitextures: cannot open the font %s\n", fontPath);
        if (library != nullptr) FT_Done_FreeType(library);
        return coverage;
    }
    const std::vector<unsigned> codes = codePoints(word);
    int size = maxSize, advance = 0;
    for (; size > 8; --size) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        advance = 0;
        for (unsigned code : codes) {
            if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) advance += int(face->glyph->advance.x >> 6);
        }
        if (advance <= width - 8) break;
    }
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(-face->size->metrics.descender >> 6);
    const int baseline = (height - (ascender + descender)) / 2 + ascender;
    int pen = (width - advance) / 2;
    for (unsigned code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        for (int row = 0; row < int(glyph->bitmap.rows); ++row) {
            for (int column = 0; column < int(glyph->bitmap.width); ++column) {
                const int x = pen + glyph->bitmap_left + column;
                const int y = baseline - glyph->bitmap_top + row;
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                uint8_t& cell = coverage[size_t(y) * size_t(width) + size_t(x)];
                cell = std::max(cell, glyph->bitmap.buffer[row * glyph->bitmap.pitch + column]);
            }
        }
        pen += int(glyph->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return coverage;
}

// The name centred on a 128 x 32 transparent picture, with a one-pixel dark
// shadow so it reads on either button.
Image nameOf(const std::string& word, const char* fontPath, Rgba ink) {
    Image image(128, 32);
    const std::vector<uint8_t> cover = coverageOf(word, fontPath, image.width, image.height, 20);
    const Rgba shadow{20, 20, 40, 200};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const float fill = float(cover[size_t(y) * size_t(image.width) + size_t(x)]) / 255.0f;
            const float shade =
                x > 0 && y > 0 ? float(cover[size_t(y - 1) * size_t(image.width) + size_t(x - 1)]) / 255.0f : 0.0f;
            const float shadeAlpha = shade * shadow.a / 255.0f;
            const float alpha = fill + shadeAlpha * (1.0f - fill);
            if (alpha <= 0.0f) continue;
            const float under = shadeAlpha * (1.0f - fill) / alpha;
            const float over = fill / alpha;
            image.set(x, y, Rgba{ink.r * over + shadow.r * under, ink.g * over + shadow.g * under,
                                 ink.b * over + shadow.b * under, alpha * 255.0f});
        }
    }
    return image;
}

const Rgba kInk{255, 255, 255, 255};

}  // namespace

Image paintLanguageButton() {
    Image image(128, 40);
    paintSlab(image, Slab{.top = {190, 195, 205, 255}, .bottom = {120, 125, 140, 255}, .border = {50, 55, 70, 255},
                          .radius = 10, .borderWidth = 3});
    return image;
}

Image paintLanguageButtonChosen() {
    Image image(128, 40);
    paintSlab(image, Slab{.top = {90, 160, 255, 255}, .bottom = {30, 80, 200, 255}, .border = {10, 30, 90, 255},
                          .radius = 10, .borderWidth = 3});
    return image;
}

Image paintLanguageEnglish() { return nameOf("English", kLatinFont, kInk); }
Image paintLanguageFrench() { return nameOf("Français", kLatinFont, kInk); }
Image paintLanguageItalian() { return nameOf("Italiano", kLatinFont, kInk); }
Image paintLanguageGerman() { return nameOf("Deutsch", kLatinFont, kInk); }
Image paintLanguageSpanish() { return nameOf("Español", kLatinFont, kInk); }
Image paintLanguageCastilian() { return nameOf("Castellano", kLatinFont, kInk); }
Image paintLanguageJapanese() { return nameOf("日本語", kCjkFont, kInk); }
Image paintLanguageKorean() { return nameOf("한국어", kCjkFont, kInk); }
Image paintLanguageChineseSimple() { return nameOf("简体中文", kCjkFont, kInk); }
Image paintLanguageChineseTraditional() { return nameOf("繁體中文", kCjkFont, kInk); }
Image paintLanguageRussian() { return nameOf("Русский", kLatinFont, kInk); }
Image paintLanguageDutch() { return nameOf("Nederlands", kLatinFont, kInk); }
Image paintLanguageCzech() { return nameOf("Čeština", kLatinFont, kInk); }
Image paintLanguagePolish() { return nameOf("Polski", kLatinFont, kInk); }
Image paintLanguagePortuguese() { return nameOf("Português", kLatinFont, kInk); }
// The picture of a language the picker does not know: English, in amber.
Image paintLanguageFallback() { return nameOf("English", kLatinFont, Rgba{255, 200, 80, 255}); }

}  // namespace UiTextures
