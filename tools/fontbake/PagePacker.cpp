/*
 * Gives each glyph a page and a position by filling shelves from left to right. It sorts pointers,
 * so the caller's vector keeps its order while the glyphs in it are updated in place.
 */
#include "PagePacker.h"

#include <algorithm>
#include <cstdio>

namespace FontBake {

PagePacker::PagePacker(int pageWidth, int pageHeight, int padding)
    : mPageWidth(pageWidth), mPageHeight(pageHeight), mPadding(padding) {}

bool PagePacker::pack(std::vector<GlyphImage>& glyphs) {
    std::vector<GlyphImage*> order;
    for (GlyphImage& glyph : glyphs) order.push_back(&glyph);
    // Ties keep code order, so the same input always gives the same pages.
    std::stable_sort(order.begin(), order.end(),
                     [](const GlyphImage* a, const GlyphImage* b) { return a->height > b->height; });
    int x = mPadding, y = mPadding, shelf = 0, page = 0;
    for (GlyphImage* glyph : order) {
        // Needs room for padding on both sides. Past this test a glyph fits any empty page, so the
        // single page change below suffices. On failure, glyphs handled earlier keep their new
        // positions.
        if (glyph->width + 2 * mPadding > mPageWidth || glyph->height + 2 * mPadding > mPageHeight) {
            std::fprintf(stderr, "fontbake: glyph %u (%d x %d) does not fit a page\n", glyph->code, glyph->width,
                         glyph->height);
            return false;
        }
        // With width 64, padding 1 and x at 50, a glyph 13 wide still fits and one 14 wide starts
        // a new shelf.
        if (x + glyph->width + mPadding > mPageWidth) {
            x = mPadding;
            y += shelf + mPadding;
            shelf = 0;
        }
        if (y + glyph->height + mPadding > mPageHeight) {
            ++page;
            x = mPadding;
            y = mPadding;
            shelf = 0;
        }
        glyph->x = x;
        glyph->y = y;
        glyph->page = page;
        x += glyph->width + mPadding;
        shelf = std::max(shelf, glyph->height);
    }
    mPages = glyphs.empty() ? 0 : page + 1;
    return true;
}

}  // namespace FontBake
