#pragma once

// Words drawn with FreeType from Debian's fonts into a coverage grid (0..255
// a pixel), for the pictures that carry text of their own: the language
// picker's names and the logos' titles. DejaVu Sans Bold (fonts-dejavu-core)
// draws the Latin and Cyrillic scripts, WenQuanYi Micro Hei
// (fonts-wqy-microhei) the Chinese, Japanese and Korean ones.

#include <cstdint>
#include <string>
#include <vector>

namespace UiTextures {

extern const char* const kLatinFont;
extern const char* const kCjkFont;

std::vector<unsigned> codePoints(const std::string& utf8);

// DejaVu when it has every character of the text, else WenQuanYi.
const char* fontFor(const std::string& text);

// One character as it was drawn: whether the font has it, its box on the
// grid (empty for a blank) and how many pixels it covered.
struct GlyphBox {
    unsigned code;
    bool found;
    int left, top, right, bottom;
    int inked;
};

struct Coverage {
    int width = 0;
    int height = 0;
    int pixelSize = 0;  // 0: the font could not be opened
    std::vector<uint8_t> cells;
    std::vector<GlyphBox> glyphs;  // in the order of the text, line after line
};

// Where the lines go: centred one under the other on a width x height grid,
// at the largest pixel size up to maxSize (and above 8) whose widest line
// leaves sideMargin of the width free and whose lines fit the height less
// endMargin.
struct TextBox {
    int width;
    int height;
    int maxSize;
    int sideMargin;
    int endMargin;
};

Coverage coverLines(const std::vector<std::string>& lines, const char* fontPath, const TextBox& box);

}  // namespace UiTextures
