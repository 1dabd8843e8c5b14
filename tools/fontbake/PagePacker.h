#pragma once

#include "GlyphBaker.h"

#include <vector>

namespace FontBake {

// Places glyphs on pages of one size in shelves: tallest first, left to
// right, a new shelf when a row is full and a new page when a page is. Good
// enough for a few hundred glyphs of one size, and the pages stay readable.
class PagePacker {
public:
    PagePacker(int pageWidth, int pageHeight, int padding);

    // Sets x, y and page of every glyph; false when one is larger than a page.
    bool pack(std::vector<GlyphImage>& glyphs);
    int pageCount() const { return mPages; }

private:
    int mPageWidth;
    int mPageHeight;
    int mPadding;
    int mPages = 0;
};

}  // namespace FontBake
