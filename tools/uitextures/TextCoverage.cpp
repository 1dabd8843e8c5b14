/*
 * Turns UTF-8 lines into a grid of ink strengths with FreeType. Text is first split into code
 * points, which decide the font in fontFor and feed both measuring and drawing. coverLines tries
 * sizes from the largest down, measuring with advanceOf, then has drawLine render each line into
 * the shared Coverage, which also collects a box for each character. A font face lives only as
 * long as the call that opened it.
 */
#include "TextCoverage.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace UiTextures {

const char* const kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kCjkFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The lead byte gives the sequence's length, and each following byte adds six bits. For C3 A9 the
// count is 2, the lead keeps 3, and 3 * 64 + 0x29 gives 0xE9. A sequence cut off by the end of the
// text yields the bits read so far.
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

namespace {

// A face open for the length of one drawing.
struct Face {
    explicit Face(const char* path) {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path, 0, &face) != 0) {
            std::fprintf(stderr, "uitextures: cannot open the font %s\n", path);
            // Null is what the callers test for a font that did not open.
            face = nullptr;
        }
    }
    // The face goes first because it belongs to the library.
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    // A copy would release the same handles twice.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Adds up the same whole-pixel steps drawLine moves its pen by, so the centring matches what is
// drawn. Advances come in 64ths of a pixel, hence the shift by 6.
int advanceOf(FT_Face face, const std::vector<unsigned>& codes) {
    int advance = 0;
    for (unsigned code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) advance += int(face->glyph->advance.x >> 6);
    }
    return advance;
}

void drawLine(FT_Face face, const std::vector<unsigned>& codes, int pen, int baseline, Coverage& out) {
    for (unsigned code : codes) {
        // Index 0 means the font lacks the character. FreeType may still render its missing-glyph
        // shape, so found can be false while inked is above zero.
        GlyphBox box{.code = code, .found = FT_Get_Char_Index(face, code) != 0, .left = pen, .top = baseline,
                     .right = pen, .bottom = baseline, .inked = 0};
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
            box.found = false;
            out.glyphs.push_back(box);
            continue;
        }
        const FT_GlyphSlot glyph = face->glyph;
        box.left = pen + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while grid rows count downwards, hence the
        // subtraction.
        box.top = baseline - glyph->bitmap_top;
        box.right = box.left + int(glyph->bitmap.width);
        box.bottom = box.top + int(glyph->bitmap.rows);
        for (int row = 0; row < int(glyph->bitmap.rows); ++row) {
            for (int column = 0; column < int(glyph->bitmap.width); ++column) {
                const int x = box.left + column;
                const int y = box.top + row;
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                const uint8_t value = glyph->bitmap.buffer[row * glyph->bitmap.pitch + column];
                if (value == 0) continue;
                uint8_t& cell = out.cells[size_t(y) * size_t(out.width) + size_t(x)];
                // Neighbouring glyphs may overlap; keeping the stronger value stops a faint edge
                // from wiping out solid ink.
                cell = std::max(cell, value);
                ++box.inked;
            }
        }
        out.glyphs.push_back(box);
        pen += int(glyph->advance.x >> 6);
    }
}

}  // namespace

// One missing character moves the whole text to the other font, so a text never mixes two. Spaces
// are not checked.
const char* fontFor(const std::string& text) {
    Face latin(kLatinFont);
    if (latin.face == nullptr) return kCjkFont;
    for (unsigned code : codePoints(text)) {
        if (code != ' ' && FT_Get_Char_Index(latin.face, code) == 0) return kCjkFont;
    }
    return kLatinFont;
}

Coverage coverLines(const std::vector<std::string>& lines, const char* fontPath, const TextBox& box) {
    Coverage out;
    out.width = box.width;
    out.height = box.height;
    out.cells.assign(size_t(box.width) * size_t(box.height), 0);
    Face font(fontPath);
    // The grid comes back blank at its full size, with pixelSize still 0.
    if (font.face == nullptr) return out;
    std::vector<std::vector<unsigned>> codes;
    for (const std::string& line : lines) codes.push_back(codePoints(line));
    const int count = std::max(1, int(lines.size()));
    int size = box.maxSize;
    std::vector<int> advances(codes.size(), 0);
    for (; size > 8; --size) {
        FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(size));
        int widest = 0;
        // Also stores each line's width at this size, which the centring below reuses once a size
        // fits.
        for (size_t i = 0; i < codes.size(); ++i) widest = std::max(widest, advances[i] = advanceOf(font.face, codes[i]));
        const int lineHeight =
            int(font.face->size->metrics.ascender >> 6) + int(-font.face->size->metrics.descender >> 6);
        if (widest <= box.width - box.sideMargin && count * lineHeight <= box.height - box.endMargin) break;
    }
    out.pixelSize = size;
    const int ascender = int(font.face->size->metrics.ascender >> 6);
    const int descender = int(-font.face->size->metrics.descender >> 6);
    const int lineHeight = ascender + descender;
    // With a height of 64, two lines, ascender 19 and descender 5, the line height is 24, top is 8
    // and the baselines fall on 27 and 51.
    const int top = (box.height - count * lineHeight) / 2;
    for (size_t i = 0; i < codes.size(); ++i) {
        drawLine(font.face, codes[i], (box.width - advances[i]) / 2, top + ascender + int(i) * lineHeight, out);
    }
    return out;
}

}  // namespace UiTextures
