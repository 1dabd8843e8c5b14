#pragma once

#include "GlyphBaker.h"

#include <string>
#include <vector>

namespace FontBake {

struct FontDescription {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int pageWidth = 0;
    int pageHeight = 0;
    float drawScale = 1.0f;
    int padding = 0;
    int outline = 0;
};

// Writes the font XML the engine's bitmap fonts read, and its page images.
class FontWriter {
public:
    // Pages are written beside the font file as <name>_<page>.png; the font
    // file names them without a folder.
    static bool write(const std::string& fontPath, const FontDescription& description,
                      const std::vector<GlyphImage>& glyphs, const std::vector<KerningPair>& kernings, int pages);

private:
    static std::string _pageFileName(const std::string& fontPath, int page);
    static bool _writePage(const std::string& path, const FontDescription& description,
                           const std::vector<GlyphImage>& glyphs, int page);
    static bool _writePng(const std::string& path, const std::vector<unsigned char>& greyAlpha, int width,
                          int height);
    static bool _writeXml(const std::string& fontPath, const FontDescription& description,
                          const std::vector<GlyphImage>& glyphs, const std::vector<KerningPair>& kernings,
                          int pages);
};

}  // namespace FontBake
