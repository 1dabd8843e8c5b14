#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>
#include <string>
#include <vector>

namespace FontBake {

// One rendered glyph: grey and alpha per pixel, rows top first, and where it
// sits relative to the pen on the baseline.
struct GlyphImage {
    unsigned code = 0;
    int width = 0;
    int height = 0;
    int left = 0;     // pen to the image's left edge
    int top = 0;      // baseline up to the image's top edge
    int advance = 0;  // whole pixels
    std::vector<uint8_t> grey;
    std::vector<uint8_t> alpha;
    // Filled in by the packer.
    int x = 0;
    int y = 0;
    int page = 0;
};

struct KerningPair {
    unsigned first;
    unsigned second;
    int amount;
};

// Renders glyphs of one font file at one pixel size with FreeType: white
// glyphs, or white glyphs inside a black outline of a given thickness.
class GlyphBaker {
public:
    GlyphBaker();
    ~GlyphBaker();
    GlyphBaker(const GlyphBaker&) = delete;
    GlyphBaker& operator=(const GlyphBaker&) = delete;

    bool open(const std::string& fontPath, int pixelSize, int outline);
    // False when the font has no glyph for code (nothing is added).
    bool bake(unsigned code, GlyphImage& out);
    std::vector<KerningPair> kernings(const std::vector<unsigned>& codes) const;

    std::string familyName() const;
    int lineHeight() const;
    int base() const;

private:
    bool _render(FT_Glyph glyph, bool border, FT_BitmapGlyph& out) const;
    static void _composite(FT_BitmapGlyph fill, FT_BitmapGlyph border, GlyphImage& out);
    static void _copyFill(FT_BitmapGlyph fill, GlyphImage& out);

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    int mOutline = 0;
};

}  // namespace FontBake
