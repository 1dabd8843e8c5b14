/*
 * Turns characters of one opened font into grey-and-alpha images with pixel metrics, and lists the
 * kerning between them. A successful open comes first, since the metrics, bake and kernings all
 * read the face it loads. For each character bake loads the glyph once and renders it as a fill
 * and, when there is an outline, as a stroked border, then merges both or copies the fill alone.
 * The outline thickness kept by open also widens the advance, line height and base, so text layout
 * leaves room for the grown images.
 */
#include "GlyphBaker.h"

#include FT_STROKER_H

#include <algorithm>
#include <cstdio>

namespace FontBake {

GlyphBaker::GlyphBaker() = default;

// The face was created from the library, so it is released first. Either pointer may still be null
// when open was not called or stopped part way.
GlyphBaker::~GlyphBaker() {
    if (mFace != nullptr) FT_Done_Face(mFace);
    if (mLibrary != nullptr) FT_Done_FreeType(mLibrary);
}

bool GlyphBaker::open(const std::string& fontPath, int pixelSize, int outline) {
    mOutline = outline;
    if (FT_Init_FreeType(&mLibrary) != 0) {
        std::fprintf(stderr, "fontbake: FreeType did not start\n");
        return false;
    }
    if (FT_New_Face(mLibrary, fontPath.c_str(), 0, &mFace) != 0) {
        std::fprintf(stderr, "fontbake: cannot open font %s\n", fontPath.c_str());
        return false;
    }
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(mFace, 0, FT_UInt(pixelSize)) != 0) {
        std::fprintf(stderr, "fontbake: %s has no size %d\n", fontPath.c_str(), pixelSize);
        return false;
    }
    return true;
}

std::string GlyphBaker::familyName() const {
    return mFace != nullptr && mFace->family_name != nullptr ? mFace->family_name : "";
}

// An outline makes every glyph taller by its thickness above and below.
int GlyphBaker::lineHeight() const { return int((mFace->size->metrics.height + 63) >> 6) + 2 * mOutline; }

// FreeType metrics are in 1/64 pixel, and adding 63 before the shift rounds up: an ascender of
// 1000 (15.6 pixels) gives 16, or 18 with an outline of 2.
int GlyphBaker::base() const { return int((mFace->size->metrics.ascender + 63) >> 6) + mOutline; }

// Works on a copy because rendering replaces the glyph, and bake needs the same source for both
// fill and border. On success the caller owns out and must free it; on failure the copy is freed
// here and out is left alone.
bool GlyphBaker::_render(FT_Glyph glyph, bool border, FT_BitmapGlyph& out) const {
    FT_Glyph copy = nullptr;
    if (FT_Glyph_Copy(glyph, &copy) != 0) return false;
    if (border) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(mLibrary, &stroker) != 0) {
            FT_Done_Glyph(copy);
            return false;
        }
        // The radius is in 1/64 pixel like the outline's points, so a thickness of 2 becomes 128.
        FT_Stroker_Set(stroker, FT_Fixed(mOutline) * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        // The 0 picks the outer border and the 1 lets the stroked glyph replace copy, freeing the
        // old one.
        const bool stroked = FT_Glyph_StrokeBorder(&copy, stroker, 0, 1) == 0;
        FT_Stroker_Done(stroker);
        if (!stroked) {
            FT_Done_Glyph(copy);
            return false;
        }
    }
    if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(copy);
        return false;
    }
    // After the conversion copy points to a bitmap glyph, which makes this cast valid.
    out = reinterpret_cast<FT_BitmapGlyph>(copy);
    return true;
}

void GlyphBaker::_copyFill(FT_BitmapGlyph fill, GlyphImage& out) {
    const FT_Bitmap& bitmap = fill->bitmap;
    out.width = int(bitmap.width);
    out.height = int(bitmap.rows);
    out.left = fill->left;
    out.top = fill->top;
    // Without an outline each pixel is white and the coverage goes into alpha alone.
    out.grey.assign(size_t(out.width) * size_t(out.height), 255);
    out.alpha.resize(out.grey.size());
    // Source rows are pitch bytes apart, which can exceed the width, while the output rows are
    // packed.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.alpha[size_t(y) * out.width + x] = bitmap.buffer[y * bitmap.pitch + x];
}

// White fill over a black border: straight alpha, so the grey of a pixel is
// the share of the fill in its coverage.
void GlyphBaker::_composite(FT_BitmapGlyph fill, FT_BitmapGlyph border, GlyphImage& out) {
    const FT_Bitmap& outer = border->bitmap;
    out.width = int(outer.width);
    out.height = int(outer.rows);
    out.left = border->left;
    out.top = border->top;
    out.grey.assign(size_t(out.width) * size_t(out.height), 0);
    out.alpha.assign(out.grey.size(), 0);
    // Offsets from border to fill pixels: with the border's left at -2 and the fill's at 0, dx is
    // 2 and border column 2 reads fill column 0. Tops are measured upwards, so dy subtracts the
    // other way round.
    const int dx = fill->left - border->left;
    const int dy = border->top - fill->top;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const float b = outer.buffer[y * outer.pitch + x] / 255.0f;
            const int fx = x - dx, fy = y - dy;
            float f = 0.0f;
            // The border image reaches beyond the fill, and out there the fill's share stays 0.
            if (fx >= 0 && fy >= 0 && fx < int(fill->bitmap.width) && fy < int(fill->bitmap.rows))
                f = fill->bitmap.buffer[fy * fill->bitmap.pitch + fx] / 255.0f;
            // Fill laid over border: f = 0.5 on b = 1 gives a = 1, so alpha is 255 and grey 128, a
            // half-white edge pixel.
            const float a = f + b * (1.0f - f);
            const size_t i = size_t(y) * out.width + x;
            out.alpha[i] = uint8_t(a * 255.0f + 0.5f);
            out.grey[i] = a > 0.0f ? uint8_t(f / a * 255.0f + 0.5f) : 0;
        }
    }
}

bool GlyphBaker::bake(unsigned code, GlyphImage& out) {
    const FT_UInt index = FT_Get_Char_Index(mFace, code);
    // Index 0 means the font lacks the character. Returning here leaves out as the caller passed
    // it, whereas a later rendering failure leaves it already reset.
    if (index == 0 || FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(mFace->glyph, &glyph) != 0) return false;
    out = GlyphImage();
    out.code = code;
    out.advance = int((mFace->glyph->advance.x + 32) >> 6) + 2 * mOutline;
    FT_BitmapGlyph fill = nullptr, border = nullptr;
    bool ok = _render(glyph, false, fill);
    // With no outline border stays null, which is what selects _copyFill below.
    if (ok && mOutline > 0) ok = _render(glyph, true, border);
    if (ok && border != nullptr) _composite(fill, border, out);
    else if (ok) _copyFill(fill, out);
    // The outline grows the glyph to the left; the pen starts that much later.
    out.left += mOutline;
    if (fill != nullptr) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(fill));
    if (border != nullptr) FT_Done_Glyph(reinterpret_cast<FT_Glyph>(border));
    FT_Done_Glyph(glyph);
    return ok;
}

std::vector<KerningPair> GlyphBaker::kernings(const std::vector<unsigned>& codes) const {
    std::vector<KerningPair> pairs;
    if (!FT_HAS_KERNING(mFace)) return pairs;
    for (unsigned first : codes) {
        const FT_UInt left = FT_Get_Char_Index(mFace, first);
        for (unsigned second : codes) {
            FT_Vector delta;
            const FT_UInt right = FT_Get_Char_Index(mFace, second);
            if (FT_Get_Kerning(mFace, left, right, FT_KERNING_DEFAULT, &delta) != 0) continue;
            // Rounds the size and then restores the sign, so halves move away from zero both ways:
            // 96 gives 2 and -96 gives -2, where a plain shift would give -1.
            const int amount = int(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
            if (amount != 0) pairs.push_back({first, second, amount});
        }
    }
    return pairs;
}

}  // namespace FontBake
