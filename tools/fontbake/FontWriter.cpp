/*
 * Turns glyphs that already have a page and a position into page images plus an XML font file that
 * refers to them. Pages are drawn first, and the first one that fails ends the run, so the XML is
 * written only after every image it names. Both halves build the image names from the same font
 * path, which keeps the files on disk and the names in the XML in step. Nothing is kept between
 * calls: the glyph list, the description and the page count must agree with each other when they
 * come in.
 */
#include "FontWriter.h"

#include "Graphics/Textures/PngWriter.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstdint>

namespace FontBake {

namespace {

// 32 characters hold any 64-bit long, which needs at most 20 with its sign, plus the ending zero.
// libxml2 copies the value, so the local buffer may go when this returns.
void setInt(xmlNodePtr node, const char* name, long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%ld", value);
    xmlNewProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(text));
}

void setText(xmlNodePtr node, const char* name, const std::string& value) {
    xmlNewProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
}

xmlNodePtr child(xmlNodePtr parent, const char* name) {
    return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
}

}  // namespace

// The folder goes before the extension, so a dot in a folder name is not taken for one. Only the
// last extension is cut: "out/menu.big.fnt" with page 1 gives "menu.big_1.png".
std::string FontWriter::_pageFileName(const std::string& fontPath, int page) {
    std::string name = fontPath;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name + "_" + std::to_string(page) + ".png";
}

// Grey and alpha, 8 bits each: half the bytes of RGBA for images that are
// mostly one colour, and every PNG reader expands it to RGBA.
bool FontWriter::_writePng(const std::string& path, const std::vector<unsigned char>& greyAlpha, int width,
                           int height) {
    Quendal::PngWriter::Picture picture;
    picture.pixels = greyAlpha.data();
    picture.width = width;
    picture.height = height;
    picture.layout = Quendal::PngWriter::PWL_GREY_ALPHA;
    return Quendal::PngWriter::writeFile(path, picture);
}

bool FontWriter::_writePage(const std::string& path, const FontDescription& description,
                            const std::vector<GlyphImage>& glyphs, int page) {
    const int width = description.pageWidth, height = description.pageHeight;
    // Two bytes a pixel, all zero, so whatever no glyph covers stays fully transparent.
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 2, 0);
    for (const GlyphImage& glyph : glyphs) {
        if (glyph.page != page) continue;
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const size_t from = size_t(y) * glyph.width + x;
                // Rows are as wide as the page, not the glyph. On a page 256 wide, pixel (2, 1) of
                // a glyph placed at (10, 3) lands at (4 * 256 + 12) * 2 = 2072. The glyph must lie
                // wholly within the page, as nothing is clipped here.
                const size_t to = (size_t(glyph.y + y) * width + size_t(glyph.x + x)) * 2;
                pixels[to] = glyph.grey[from];
                pixels[to + 1] = glyph.alpha[from];
            }
        }
    }
    if (_writePng(path, pixels, width, height)) return true;
    std::fprintf(stderr, "fontbake: cannot write %s\n", path.c_str());
    return false;
}

bool FontWriter::_writeXml(const std::string& fontPath, const FontDescription& d, const std::vector<GlyphImage>& glyphs,
                           const std::vector<KerningPair>& kernings, int pages) {
    xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr font = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("font"));
    // As the root, the node belongs to the document, so the one xmlFreeDoc below releases the
    // whole tree.
    xmlDocSetRootElement(document, font);

    xmlNodePtr info = child(font, "info");
    setText(info, "face", d.face);
    setInt(info, "size", d.size);
    setText(info, "charset", "unicode");
    setInt(info, "padding", d.padding);
    setInt(info, "outline", d.outline);

    xmlNodePtr common = child(font, "common");
    setInt(common, "lineHeight", d.lineHeight);
    setInt(common, "base", d.base);
    setInt(common, "scaleW", d.pageWidth);
    setInt(common, "scaleH", d.pageHeight);
    setInt(common, "pages", pages);
    // The attribute is written only for a scale other than 1; a scale of 0.5 is stored as "0.5".
    if (d.drawScale != 1.0f) {
        char scale[32];
        std::snprintf(scale, sizeof(scale), "%g", d.drawScale);
        setText(common, "drawScale", scale);
    }

    xmlNodePtr pageList = child(font, "pages");
    for (int page = 0; page < pages; ++page) {
        xmlNodePtr node = child(pageList, "page");
        setInt(node, "id", page);
        setText(node, "file", _pageFileName(fontPath, page));
    }

    xmlNodePtr chars = child(font, "chars");
    setInt(chars, "count", long(glyphs.size()));
    for (const GlyphImage& glyph : glyphs) {
        xmlNodePtr node = child(chars, "char");
        setInt(node, "id", glyph.code);
        setInt(node, "x", glyph.x);
        setInt(node, "y", glyph.y);
        setInt(node, "width", glyph.width);
        setInt(node, "height", glyph.height);
        setInt(node, "xoffset", glyph.left);
        // Base 20 and top 15 give 5; a glyph whose top exceeds the base gets a negative offset.
        setInt(node, "yoffset", d.base - glyph.top);
        setInt(node, "xadvance", glyph.advance);
        setInt(node, "page", glyph.page);
    }

    xmlNodePtr kerningList = child(font, "kernings");
    setInt(kerningList, "count", long(kernings.size()));
    for (const KerningPair& pair : kernings) {
        xmlNodePtr node = child(kerningList, "kerning");
        setInt(node, "first", pair.first);
        setInt(node, "second", pair.second);
        setInt(node, "amount", pair.amount);
    }

    // libxml2 returns the number of bytes written, or -1 on failure.
    const bool saved = xmlSaveFormatFileEnc(fontPath.c_str(), document, "UTF-8", 1) >= 0;
    xmlFreeDoc(document);
    if (!saved) std::fprintf(stderr, "fontbake: cannot write %s\n", fontPath.c_str());
    return saved;
}

bool FontWriter::write(const std::string& fontPath, const FontDescription& description,
                       const std::vector<GlyphImage>& glyphs, const std::vector<KerningPair>& kernings, int pages) {
    // Keeps its closing slash so a page name can be appended directly; without a slash in the path
    // it stays empty and pages go to the working directory, like the font file.
    std::string folder;
    const size_t slash = fontPath.rfind('/');
    if (slash != std::string::npos) folder = fontPath.substr(0, slash + 1);
    for (int page = 0; page < pages; ++page) {
        if (!_writePage(folder + _pageFileName(fontPath, page), description, glyphs, page)) return false;
    }
    return _writeXml(fontPath, description, glyphs, kernings, pages);
}

}  // namespace FontBake
