#pragma once

// Font files written by the font tests: a small XML font whose metrics are
// chosen so that measurements are easy to work out by hand.

#include "Graphics/Fonts/BitmapFont.h"
#include "Utilities/Callback.h"

#include <cstdio>
#include <string>

namespace FontTest {

struct Char {
    int id;
    int x, y, width, height;
    int xOffset, yOffset, xAdvance;
    int page;
};

inline std::string charElement(const Char& c) {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                  "xadvance=\"%d\" page=\"%d\" chnl=\"15\"/>\n",
                  c.id, c.x, c.y, c.width, c.height, c.xOffset, c.yOffset, c.xAdvance, c.page);
    return text;
}

// common: the attributes of "common" (scaleW, scaleH, lineHeight, base, drawScale...).
inline std::string fontXml(const std::string& common, const std::string& chars, const std::string& kernings = "",
                           const std::string& pages = "<page id=\"0\" file=\"page0.png\"/>") {
    return "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"Test Sans\" size=\"16\"/>\n  <common " + common +
           "/>\n  <pages>" + pages + "</pages>\n  <chars>\n" + chars + "  </chars>\n  <kernings>\n" + kernings +
           "  </kernings>\n</font>\n";
}

// Remembers what a font load reported.
struct LoadResult {
    int result = -1;
    Quendal::BitmapFont* font = nullptr;
    void onLoaded(void* data) {
        const Quendal::BitmapFontLoadedParameters* p = static_cast<Quendal::BitmapFontLoadedParameters*>(data);
        result = p->result;
        font = p->font;
    }
    Quendal::SharedPtr<Quendal::Callback> callback() { return Quendal::makeCallback(this, &LoadResult::onLoaded); }
};

}  // namespace FontTest
