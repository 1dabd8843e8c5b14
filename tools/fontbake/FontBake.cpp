// fontbake: bakes a bitmap font (font XML plus page images) from a TrueType
// or OpenType font with FreeType.
//
//   fontbake <font.ttf> <pixel size> <out.fnt> [--chars RANGES] [--outline PX]
//            [--page WxH] [--padding PX] [--face NAME] [--draw-scale S]
//            [--text FILE] [--table FILE --languages NAMES] [--fallback FONT]
//
// RANGES lists code points and ranges, decimal or 0x hex, separated by commas:
// "32-126,0xA0-0xFF,0x20AC". Without it the printable ASCII and Latin-1
// characters and the usual typographic punctuation are baked. An outline
// draws each glyph white inside a black border of that many pixels. Pages
// are written beside the font file as <name>_<n>.png. --text adds every
// character of a UTF-8 text file to RANGES. --table (repeatable) reads a text
// or subtitle table as the game's text manager reads it and adds every
// character of the columns of the languages NAMES (comma-separated, as the
// tables' headers name them, e.g. "JAPANESE,KOREAN"), so a face holds the
// characters its languages' texts use whenever the tables change. A language
// a table has no column for is reported and baked without. --fallback bakes
// the characters the font lacks (symbols such as the airplane of the
// language button) from a second font at the same size.

#include "FontWriter.h"
#include "GlyphBaker.h"
#include "PagePacker.h"

#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

using namespace FontBake;

namespace {

const char* const DEFAULT_CHARS = "32-126,0xA0-0xFF,0x2013-0x2014,0x2018-0x2019,0x201C-0x201D,0x2026,0x20AC,0x2122";

struct Options {
    std::string fontPath;
    int pixelSize = 0;
    std::string outPath;
    std::string chars = DEFAULT_CHARS;
    int outline = 0;
    int pageWidth = 256;
    int pageHeight = 256;
    int padding = 1;
    std::string face;
    float drawScale = 1.0f;
    std::string textPath;
    std::vector<std::string> tables;
    std::string languages;
    std::string fallbackPath;
};

int usage() {
    std::fprintf(stderr,
                 "usage: fontbake <font.ttf> <pixel size> <out.fnt> [--chars RANGES] [--outline PX] [--page WxH]\n"
                 "                [--padding PX] [--face NAME] [--draw-scale S] [--text FILE]\n"
                 "                [--table FILE --languages NAMES] [--fallback FONT]\n");
    return 2;
}

bool parseNumber(const std::string& text, unsigned& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || value > 0x10FFFF) return false;
    out = unsigned(value);
    return true;
}

bool parseRanges(const std::string& text, std::vector<unsigned>& codes) {
    std::set<unsigned> unique;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        const size_t dash = item.find('-', 1);
        unsigned first = 0, last = 0;
        if (!parseNumber(item.substr(0, dash), first)) return false;
        last = first;
        if (dash != std::string::npos && !parseNumber(item.substr(dash + 1), last)) return false;
        if (last < first) return false;
        for (unsigned code = first; code <= last; ++code) unique.insert(code);
        start = end + 1;
    }
    codes.assign(unique.begin(), unique.end());
    return !codes.empty();
}

bool parseOptions(int argc, char** argv, Options& options) {
    if (argc < 4) return false;
    options.fontPath = argv[1];
    options.pixelSize = std::atoi(argv[2]);
    options.outPath = argv[3];
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--chars") options.chars = value;
        else if (flag == "--outline") options.outline = std::atoi(value);
        else if (flag == "--padding") options.padding = std::atoi(value);
        else if (flag == "--face") options.face = value;
        else if (flag == "--draw-scale") options.drawScale = float(std::atof(value));
        else if (flag == "--text") options.textPath = value;
        else if (flag == "--table") options.tables.push_back(value);
        else if (flag == "--languages") options.languages = value;
        else if (flag == "--fallback") options.fallbackPath = value;
        else if (flag == "--page") {
            if (std::sscanf(value, "%dx%d", &options.pageWidth, &options.pageHeight) != 2) return false;
        } else {
            return false;
        }
    }
    if ((argc - 4) % 2 != 0) return false;
    if (options.tables.empty() != options.languages.empty()) return false;
    return options.pixelSize > 0 && options.outline >= 0 && options.padding >= 0 && options.pageWidth > 0 &&
           options.pageHeight > 0 && options.drawScale > 0.0f;
}

// Every printable code point of a UTF-8 file; false when it cannot be read or
// holds a byte that starts no character.
bool addTextCharacters(const std::string& path, std::vector<unsigned>& codes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    std::set<unsigned> unique(codes.begin(), codes.end());
    for (size_t i = 0; i < text.size();) {
        const int count = Quendal::UTF8Helper::getNumCodeBytes(static_cast<unsigned char>(text[i]));
        if (count == 0 || i + size_t(count) > text.size()) return false;
        const unsigned code = unsigned(Quendal::UTF8Helper::decimalForUTF8Bytes(
            reinterpret_cast<const unsigned char*>(text.data() + i), count));
        if (code >= 32 && code != 0xFEFF) unique.insert(code);
        i += size_t(count);
    }
    codes.assign(unique.begin(), unique.end());
    return true;
}

void addCodePoints(const std::string& text, std::set<unsigned>& codes) {
    unsigned char bytes[4];
    for (size_t i = 0; i < text.size();) {
        const int count = Quendal::UTF8Helper::getNumCodeBytes(static_cast<unsigned char>(text[i]));
        if (count == 0 || i + size_t(count) > text.size()) {
            ++i;
            continue;
        }
        for (int b = 0; b < count; ++b) bytes[b] = static_cast<unsigned char>(text[i + size_t(b)]);
        const unsigned code = unsigned(Quendal::UTF8Helper::decimalForUTF8Bytes(bytes, count));
        if (code >= 32 && code != 0xFEFF && code != 0x2028) codes.insert(code);
        i += size_t(count);
    }
}

// The characters of the named languages' columns of every table, read by the
// text manager itself so that the bake sees the cells the game will show.
bool addTableCharacters(const Options& options, std::vector<unsigned>& codes) {
    using Quendal::TextManager;
    std::vector<Quendal::Language> languages;
    for (const std::string& name : Quendal::StringHelper::split(options.languages, ',')) {
        Quendal::Language language;
        if (!TextManager::stringToLanguage(name, language)) {
            std::fprintf(stderr, "fontbake: unknown language %s\n", name.c_str());
            return false;
        }
        languages.push_back(language);
    }
    std::set<unsigned> unique(codes.begin(), codes.end());
    for (const std::string& table : options.tables) {
        std::ifstream in(table, std::ios::binary);
        std::string header;
        if (!in || !std::getline(in, header)) {
            std::fprintf(stderr, "fontbake: cannot read the table %s\n", table.c_str());
            return false;
        }
        TextManager::mDictionary.clear();
        TextManager::mSubtitles.clear();
        const bool subtitles = header.find("SOUND_FILE_REFERENCE") != std::string::npos;
        if (subtitles) TextManager::loadSubtitlesFromTSV(table, {});
        else TextManager::loadScriptFromTSV(table, {});
        for (Quendal::Language language : languages) {
            const std::string name = TextManager::languageToString(language);
            size_t cells = 0;
            if (subtitles) {
                for (const auto& [key, line] : TextManager::mSubtitles[language]) {
                    addCodePoints(line.text, unique);
                    addCodePoints(line.speaker, unique);
                    ++cells;
                }
            } else {
                for (const auto& [key, text] : TextManager::mDictionary[language]) {
                    addCodePoints(text, unique);
                    ++cells;
                }
            }
            if (cells == 0) std::fprintf(stderr, "fontbake: %s has no %s texts\n", table.c_str(), name.c_str());
        }
    }
    codes.assign(unique.begin(), unique.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Options options;
    if (!parseOptions(argc, argv, options)) return usage();
    std::vector<unsigned> codes;
    if (!parseRanges(options.chars, codes)) {
        std::fprintf(stderr, "fontbake: bad character ranges: %s\n", options.chars.c_str());
        return 2;
    }
    if (!options.textPath.empty() && !addTextCharacters(options.textPath, codes)) {
        std::fprintf(stderr, "fontbake: cannot read the characters of %s\n", options.textPath.c_str());
        return 2;
    }

    if (!options.tables.empty() && !addTableCharacters(options, codes)) return 2;

    GlyphBaker baker;
    if (!baker.open(options.fontPath, options.pixelSize, options.outline)) return 1;
    GlyphBaker fallback;
    if (!options.fallbackPath.empty() && !fallback.open(options.fallbackPath, options.pixelSize, options.outline))
        return 1;
    std::vector<GlyphImage> glyphs;
    std::vector<unsigned> baked;
    for (unsigned code : codes) {
        GlyphImage glyph;
        if (!baker.bake(code, glyph) && (options.fallbackPath.empty() || !fallback.bake(code, glyph))) {
            std::fprintf(stderr, "fontbake: no glyph for U+%04X, left out\n", code);
            continue;
        }
        glyphs.push_back(glyph);
        baked.push_back(code);
    }

    PagePacker packer(options.pageWidth, options.pageHeight, options.padding);
    if (glyphs.empty() || !packer.pack(glyphs)) return 1;

    FontDescription description;
    description.face = options.face.empty() ? baker.familyName() : options.face;
    description.size = options.pixelSize;
    description.lineHeight = baker.lineHeight();
    description.base = baker.base();
    description.pageWidth = options.pageWidth;
    description.pageHeight = options.pageHeight;
    description.drawScale = options.drawScale;
    description.padding = options.padding;
    description.outline = options.outline;
    const std::vector<KerningPair> kernings = baker.kernings(baked);
    if (!FontWriter::write(options.outPath, description, glyphs, kernings, packer.pageCount())) return 1;
    std::printf("%s: %zu glyphs on %d page(s), %zu kerning pairs\n", options.outPath.c_str(), glyphs.size(),
                packer.pageCount(), kernings.size());
    return 0;
}
