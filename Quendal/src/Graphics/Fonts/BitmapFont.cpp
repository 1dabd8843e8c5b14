#include "Graphics/Fonts/BitmapFont.h"

#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "IO/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Quendal {

namespace {

const char* const TAG = "Quendal";
const unsigned LINE_SEPARATOR = 0x2028;
const unsigned REPLACEMENT = 0xFFFD;
const float MAX_LINE_METRIC = 8192.0f;
// The scale search stops when its two ends are this share of the scale apart.
const float MEASURE_PRECISION = 1.0f / 1024.0f;
// The search starts from a range of half the scale, which takes about ten
// rounds to narrow; the count only guards against a range that will not.
const int MAX_MEASURE_ROUNDS = 64;

bool isLineBreak(unsigned code) { return code == '\n' || code == '\r' || code == LINE_SEPARATOR; }

// A word ends at a space and at every line break the font knows: the line
// separator (three bytes in UTF-8) as well as the newline and the return.
// The bytes of the character that ends a word at `at`; 0 inside a word.
size_t wordEndBytes(const std::string& text, size_t at) {
    const char byte = text[at];
    if (byte == ' ' || byte == '\n' || byte == '\r') return 1;
    return text.compare(at, 3, "\xE2\x80\xA8") == 0 ? 3 : 0;
}

// Line breaking for the fonts that wrap by character (Japanese, Korean and
// both Chinese). Chinese and Japanese may break between any two ideographs or
// kana, but a line never starts with closing punctuation, a small kana or the
// long-vowel mark, and never ends with an opening bracket; Korean, like the
// Latin words and numbers inside any of them, breaks only at spaces.

bool isBreakSpace(unsigned code) { return code == ' ' || code == 0x3000; }

// Ideographs, kana, bopomofo, CJK punctuation and the full-width forms: a
// line may end on either side of them.
bool isIdeographic(unsigned code) {
    return (code >= 0x2E80 && code <= 0x2FFF) || (code >= 0x3001 && code <= 0x30FF) ||
           (code >= 0x3100 && code <= 0x312F) || (code >= 0x31A0 && code <= 0x31FF) ||
           (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFE30 && code <= 0xFE4F) ||
           (code >= 0xFF01 && code <= 0xFF60) || (code >= 0x20000 && code <= 0x3FFFF);
}

// Marks that close what stands before them; no line starts with one.
bool isClosing(unsigned code) {
    static const unsigned closing[] = {
        '!', ')', ',', '.', ':', ';', '?', ']', '}', '%', 0x2019, 0x201D, 0x2026, 0x2025, 0x3001, 0x3002,
        0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x301C, 0x301E, 0x301F,
        0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096,
        0x309D, 0x309E, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE,
        0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F,
        0xFF3D, 0xFF5D, 0xFF5E, 0xFF60, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF70};
    return std::find(std::begin(closing), std::end(closing), code) != std::end(closing);
}

// Brackets and quotes that open what follows them; no line ends with one.
bool isOpening(unsigned code) {
    static const unsigned opening[] = {'(', '[', '{', 0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E,
                                       0x3010, 0x3014, 0x3016, 0x3018, 0x301A, 0x301D, 0xFF08, 0xFF3B,
                                       0xFF5B, 0xFF5F, 0xFF62};
    return std::find(std::begin(opening), std::end(opening), code) != std::end(opening);
}

bool mayBreakBetween(unsigned before, unsigned after) {
    if (isClosing(after) || isOpening(before) || isBreakSpace(after)) return false;
    return isBreakSpace(before) || isIdeographic(before) || isIdeographic(after);
}

xmlNodePtr firstChildNamed(xmlNodePtr parent, const char* name) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, name)) return child;
    }
    return nullptr;
}

}  // namespace

unsigned char BitmapFont::mUTF8Bytes[4] = {0, 0, 0, 0};

BitmapFont::BitmapFont() { mEmptyGlyph.page = -1; }

void BitmapFont::load(const std::string& path, SharedPtr<Callback> done) {
    mLoadCallback = done;
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &BitmapFont::_xmlFileLoaded), PropertyList(),
                                            FileManager::PP_PLATFORM_TAGS);
}

void BitmapFont::unload() {
    mFace.clear();
    mGlyphs.clear();
    mFallbackGlyphs.clear();
    mKernings.clear();
    mPageFileNames.clear();
    mPageTextures.clear();
    mDrawScale = 1.0f;
    mLineHeight = 0.0f;
    mBase = 0.0f;
    mWrapMode = WM_WORD;
    mBlendMode = VCBM_MODULATE;
    mLoadCallback = SharedPtr<Callback>();
    mMissingLogged.clear();
}

void BitmapFont::_xmlFileLoaded(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    if (read->result != FileManager::RC_SUCCESS) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Could not read font file: %s\n", read->path.c_str());
        _finishLoad(BitmapFontLoadedParameters::BFL_NOT_READ);
        return;
    }
    xmlDocPtr document = nullptr;
    xmlNodePtr root = XML::loadDocMemory(read->buffer, read->length, "font", document);
    delete[] read->buffer;
    read->buffer = nullptr;
    Logger::printf(TAG, Logger::SEV_DEBUG, "\n\nBitmapFont constructor - filename:%s\n", read->actualPath.c_str());

    PageSize pageSize = {0.0f, 0.0f};
    if (root == nullptr || !_readCommon(root, pageSize)) {
        // Reported like an unreadable file, so nobody waits on a font that
        // will never have glyphs.
        Logger::printf(TAG, Logger::SEV_ERROR, "Not a usable font file: %s\n", read->actualPath.c_str());
        if (document != nullptr) xmlFreeDoc(document);
        _finishLoad(BitmapFontLoadedParameters::BFL_NOT_READ);
        return;
    }
    mGlyphs.clear();
    mKernings.clear();
    mPageFileNames.clear();
    _readPages(root);
    _readChars(root, pageSize);
    _addLineBreakGlyphs();
    _readKernings(root);
    xmlFreeDoc(document);
    Logger::printf(TAG, Logger::SEV_DEBUG, "BitmapFont loaded: %zu glyphs, %zu pages\n", mGlyphs.size(),
                   mPageFileNames.size());
    _finishLoad(BitmapFontLoadedParameters::BFL_LOADED);
}

bool BitmapFont::_readCommon(xmlNodePtr root, PageSize& pageSize) {
    for (xmlNodePtr child = root->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, "info")) {
            XML::ok(XML::readString(child, "face", mFace));
            Logger::printf(TAG, Logger::SEV_DEBUG, "BitmapFont face: %s\n", mFace.c_str());
            continue;
        }
        if (!XML::isElement(child, "common")) continue;
        float lineHeight = 0.0f, base = 0.0f;
        if (!XML::ok(XML::readFloat(child, "scaleW", pageSize.width)) || !XML::ok(XML::readFloat(child, "scaleH", pageSize.height)) ||
            !XML::ok(XML::readFloat(child, "lineHeight", lineHeight)) || !XML::ok(XML::readFloat(child, "base", base)) ||
            pageSize.width <= 0.0f || pageSize.height <= 0.0f) {
            Logger::printf(TAG, Logger::SEV_ERROR,
                           "BitmapFont: \"common\" needs scaleW, scaleH, lineHeight and base\n");
            return false;
        }
        float drawScale = 1.0f;
        if (XML::ok(XML::readFloat(child, "drawScale", drawScale)) && drawScale <= 0.0f) {
            Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: drawScale %f ignored\n", drawScale);
            drawScale = 1.0f;
        }
        mDrawScale = drawScale;
        mLineHeight = _limitedMetric("lineHeight", lineHeight * mDrawScale);
        mBase = _limitedMetric("base", base * mDrawScale);
        Logger::printf(TAG, Logger::SEV_DEBUG, "BitmapFont common: page %f x %f, lineHeight %f, base %f\n",
                       pageSize.width, pageSize.height, mLineHeight, mBase);
        return true;
    }
    Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: no \"common\" element\n");
    return false;
}

// Line metrics step the pen and the wrap measure's search: one that is
// negative or larger than any page is clamped.
float BitmapFont::_limitedMetric(const char* name, float value) const {
    const float limited = std::min(std::max(value, 0.0f), MAX_LINE_METRIC);
    if (limited != value) {
        Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: %s %f clamped to %f\n", name, value, limited);
    }
    return limited;
}

void BitmapFont::_readPages(xmlNodePtr root) {
    for (xmlNodePtr pages = root->children; pages != nullptr; pages = pages->next) {
        if (!XML::isElement(pages, "pages")) continue;
        for (xmlNodePtr page = pages->children; page != nullptr; page = page->next) {
            if (!XML::isElement(page, "page")) continue;
            std::string file;
            // The name becomes part of a texture path; a page that could
            // reach outside the fonts folder keeps its place but loads nothing.
            if (!XML::ok(XML::readString(page, "file", file)) || !StringHelper::isSafeRelativePath(file)) {
                Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: page %zu has no usable file name\n",
                               mPageFileNames.size());
                file.clear();
            }
            Logger::printf(TAG, Logger::SEV_DEBUG, "BitmapFont page: %s\n", file.c_str());
            mPageFileNames.push_back(file);
        }
    }
}

void BitmapFont::_readChars(xmlNodePtr root, const PageSize& pageSize) {
    xmlNodePtr chars = firstChildNamed(root, "chars");
    if (chars == nullptr) return;
    for (xmlNodePtr node = chars->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "char")) continue;
        int id = 0, page = 0;
        float x, y, width, height, xOffset, yOffset, xAdvance;
        if (!XML::ok(XML::readInt(node, "id", id)) || !XML::ok(XML::readFloat(node, "x", x)) || !XML::ok(XML::readFloat(node, "y", y)) ||
            !XML::ok(XML::readFloat(node, "width", width)) || !XML::ok(XML::readFloat(node, "height", height)) ||
            !XML::ok(XML::readFloat(node, "xoffset", xOffset)) || !XML::ok(XML::readFloat(node, "yoffset", yOffset)) ||
            !XML::ok(XML::readFloat(node, "xadvance", xAdvance)) || !XML::ok(XML::readInt(node, "page", page)) || id < 0) {
            Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: char skipped, attributes missing\n");
            continue;
        }
        if (page < 0 || size_t(page) >= mPageFileNames.size()) {
            Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: char %d skipped, page %d of %zu\n", id, page,
                           mPageFileNames.size());
            continue;
        }
        GlyphInfo glyph;
        glyph.code = unsigned(id);
        glyph.uv = Rect(x / pageSize.width, y / pageSize.height, width / pageSize.width, height / pageSize.height);
        glyph.size = Vector2(width, height) * mDrawScale;
        glyph.offset = Vector2(xOffset, yOffset) * mDrawScale;
        glyph.xAdvance = xAdvance * mDrawScale;
        glyph.page = page;
        mGlyphs[glyph.code] = glyph;
    }
}

void BitmapFont::_addLineBreakGlyphs() {
    // Zero advance and page 0: a font without "?" draws a missing code point
    // with the glyph of code point 0, which then neither shows nor moves.
    for (unsigned code : {0u, unsigned('\n'), unsigned('\r'), LINE_SEPARATOR}) {
        GlyphInfo glyph;
        glyph.code = code;
        mGlyphs[code] = glyph;
    }
}

void BitmapFont::_readKernings(xmlNodePtr root) {
    for (xmlNodePtr kernings = root->children; kernings != nullptr; kernings = kernings->next) {
        if (!XML::isElement(kernings, "kernings")) continue;
        for (xmlNodePtr node = kernings->children; node != nullptr; node = node->next) {
            if (!XML::isElement(node, "kerning")) continue;
            int first, second, amount;
            if (!XML::ok(XML::readInt(node, "first", first)) || !XML::ok(XML::readInt(node, "second", second)) ||
                !XML::ok(XML::readInt(node, "amount", amount))) {
                Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont: kerning skipped, attributes missing\n");
                continue;
            }
            mKernings[_kernKey(unsigned(first), unsigned(second))] = float(amount) * mDrawScale;
            char key[32];
            std::snprintf(key, sizeof(key), "%d_%d", first, second);
            Logger::printf(TAG, Logger::SEV_DEBUG, "got kerning first(%d) second(%d) amt(%d) key(%s)\n", first,
                           second, amount, key);
        }
    }
}

void BitmapFont::_finishLoad(int result) {
    if (!mLoadCallback) return;
    BitmapFontLoadedParameters parameters = {result, this};
    mLoadCallback->invoke(&parameters);
}

// ---------------------------------------------------------------------------
// Code points and glyphs

unsigned BitmapFont::_decode(unsigned& index, const std::string& text, unsigned char* bytes) {
    if (index >= text.size()) return 0;
    const unsigned char lead = static_cast<unsigned char>(text[index]);
    const int count = UTF8Helper::getNumCodeBytes(lead);
    // A stray continuation byte, a bad lead or a sequence cut short is taken
    // as one code point without a glyph, so walking the text always moves on.
    if (count == 0) return REPLACEMENT;
    if (index + count > text.size()) {
        index = unsigned(text.size()) - 1;
        return REPLACEMENT;
    }
    bytes[0] = lead;
    for (int i = 1; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(text[index + i]);
        if ((bytes[i] & 0xC0) != 0x80) return REPLACEMENT;
    }
    index += count - 1;
    return unsigned(UTF8Helper::decimalForUTF8Bytes(bytes, count));
}

unsigned BitmapFont::_getGlyphKey(unsigned& index, const std::string& text) {
    return _decode(index, text, mUTF8Bytes);
}

unsigned BitmapFont::_peekCode(unsigned index, const std::string& text) const {
    unsigned char bytes[4];
    return _decode(index, text, bytes);
}

const BitmapFont::GlyphInfo* BitmapFont::_findGlyph(unsigned code) const {
    auto it = mGlyphs.find(code);
    if (it != mGlyphs.end()) return &it->second;
    it = mFallbackGlyphs.find(code);
    return it == mFallbackGlyphs.end() ? nullptr : &it->second;
}

BitmapFont::GlyphInfo& BitmapFont::getGlyph(unsigned& index, const std::string& text) {
    return getGlyphForCode(_getGlyphKey(index, text));
}

BitmapFont::GlyphInfo& BitmapFont::getGlyphForCode(unsigned code) {
    auto it = mGlyphs.find(code);
    if (it != mGlyphs.end()) return it->second;
    it = mFallbackGlyphs.find(code);
    if (it != mFallbackGlyphs.end()) return it->second;
    if (mMissingLogged.insert(code).second) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Glyph with key: [%d] does not exist!\n", int(code));
    }
    it = mGlyphs.find('?');
    if (it != mGlyphs.end()) return it->second;
    if (!mGlyphs.empty()) return mGlyphs.begin()->second;
    return mEmptyGlyph;
}

float BitmapFont::_getKern(const GlyphInfo& first, const GlyphInfo& second) const {
    auto it = mKernings.find(_kernKey(first.code, second.code));
    return it == mKernings.end() ? 0.0f : it->second;
}

// ---------------------------------------------------------------------------
// Measuring

Vector2 BitmapFont::measureString(const std::string& text, float scale) const {
    if (text.empty()) return Vector2();
    unsigned char bytes[4];
    int lines = 1;
    float width = 0.0f, line = 0.0f;
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned code = _decode(i, text, bytes);
        if (isLineBreak(code)) {
            width = std::max(width, line);
            ++lines;
            line = 0.0f;
            continue;
        }
        if (code == 0) break;
        const GlyphInfo* glyph = _findGlyph(code);
        if (glyph == nullptr) continue;
        line += glyph->xAdvance;
        const unsigned nextCode = _peekCode(i + 1, text);
        const GlyphInfo* next = nextCode != 0 ? _findGlyph(nextCode) : nullptr;
        if (next != nullptr) line += _getKern(*glyph, *next);
    }
    return Vector2(std::max(width, line) * scale, float(lines) * mLineHeight * scale);
}

Vector2 BitmapFont::measureCharacter(unsigned code, float scale) const {
    if (isLineBreak(code)) return Vector2(0.0f, mLineHeight);
    const GlyphInfo* glyph = _findGlyph(code);
    if (glyph == nullptr) return Vector2();
    return Vector2(glyph->xAdvance * scale, mLineHeight * scale);
}

// ---------------------------------------------------------------------------
// Wrapping

std::string BitmapFont::wrapString(const std::string& text, float scale, float maxWidth) const {
    int lines = 1;
    return wrapString(lines, text, scale, maxWidth);
}

std::string BitmapFont::wrapString(int& lines, const std::string& text, float scale, float maxWidth) const {
    if (mWrapMode == WM_WORD) return _wrapStringAtWord(lines, text, scale, maxWidth);
    return _wrapStringAtChar(lines, text, scale, maxWidth);
}

std::string BitmapFont::_wrapStringAtWord(int& lines, const std::string& text, float scale, float maxWidth) const {
    if (measureString(text, scale).X <= maxWidth) {
        lines += int(std::count(text.begin(), text.end(), '\n'));
        return text;
    }
    const float spaceWidth = measureString(" ", scale).X;
    std::string result;
    float room = maxWidth;
    for (const std::string& word : StringHelper::split(text, ' ')) {
        if (word.find('\n') == std::string::npos) {
            const float width = measureString(word, scale).X;
            if (room < width) {
                result += '\n';
                ++lines;
                room = maxWidth - (spaceWidth + width);
            } else {
                room -= spaceWidth + width;
            }
            result += word;
            result += ' ';
            continue;
        }
        size_t start = 0;
        for (size_t end = word.find('\n'); end != std::string::npos; end = word.find('\n', start)) {
            const std::string piece = word.substr(start, end - start + 1);
            if (room < measureString(piece, scale).X) {
                result += '\n';
                ++lines;
            }
            result += piece;
            ++lines;
            room = maxWidth;
            start = end + 1;
        }
        if (start < word.size()) {
            const std::string rest = word.substr(start);
            result += rest;
            result += ' ';
            room = maxWidth - measureString(rest, scale).X;
        }
    }
    return result;
}

std::string BitmapFont::_wrapStringAtChar(int& lines, const std::string& text, float scale, float maxWidth) const {
    if (measureString(text, scale).X <= maxWidth) return text;
    unsigned char bytes[4];
    std::string result;
    // The line being filled, a code point an entry, so that a break can move
    // back to the last place the line-breaking rules allow.
    struct Pending {
        unsigned code;
        std::string bytes;
        float width;
    };
    std::vector<Pending> line;
    float used = 0.0f;
    bool softBreak = false;  // the last break was made here, not written in the text
    // Ends the line before its entry count; a space at the break goes with it.
    auto endLine = [&](size_t count, bool soft) {
        size_t kept = count;
        while (soft && kept > 0 && isBreakSpace(line[kept - 1].code)) --kept;
        for (size_t k = 0; k < kept; ++k) result += line[k].bytes;
        result += '\n';
        ++lines;
        size_t next = count;
        while (soft && next < line.size() && isBreakSpace(line[next].code)) ++next;
        line.erase(line.begin(), line.begin() + std::ptrdiff_t(next));
        used = 0.0f;
        for (const Pending& p : line) used += p.width;
        softBreak = soft;
    };
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned start = i;
        const unsigned code = _decode(i, text, bytes);
        if (code == 0) break;
        if (code == '\n' || code == '\r') {
            endLine(line.size(), false);
            continue;
        }
        const float width = measureCharacter(code, scale).X;
        if (isBreakSpace(code) && line.empty() && softBreak) continue;
        if (maxWidth - used < width && !line.empty()) {
            if (isBreakSpace(code)) {
                endLine(line.size(), true);
                continue;
            }
            // The last place a line may end; a line with none (one long
            // word) breaks before the code point that does not fit.
            size_t at = line.size();
            if (!mayBreakBetween(line.back().code, code)) {
                at = line.size() - 1;
                while (at > 0 && !mayBreakBetween(line[at - 1].code, line[at].code)) --at;
                if (at == 0) at = line.size();
            }
            endLine(at, true);
        }
        line.push_back({code, text.substr(start, i - start + 1), width});
        used += width;
        softBreak = false;
    }
    for (const Pending& p : line) result += p.bytes;
    return result;
}

std::string BitmapFont::wrapStringInSize(int& unused, float& outScale, const std::string& text, float scale,
                                         const Vector2& box) const {
    (void)unused;
    return wrapStringInSize(outScale, text, scale, box);
}

std::string BitmapFont::wrapStringInSize(float& outScale, const std::string& text, float scale,
                                         const Vector2& box) const {
    bool fits = false;
    return wrapStringInSize(outScale, fits, text, scale, box);
}

std::string BitmapFont::wrapStringInSize(float& outScale, bool& fits, const std::string& text, float scale,
                                         const Vector2& box) const {
    outScale = scale;
    // A space after every hyphen lets the word wrap break there.
    std::string spaced;
    spaced.reserve(text.size() + 8);
    for (char c : text) {
        spaced += c;
        if (c == '-') spaced += ' ';
    }
    const Vector2 measured = measureString(spaced, scale);
    Logger::printf(TAG, Logger::SEV_DEBUG, "[wrapStringInSize]: box -> %f, %f", measured.X, measured.Y);

    FitTry fit{.wrapped = spaced, .fits = measured.X <= box.X && measured.Y <= box.Y};
    const float smallest = scale * SMALLEST_FIT_SHARE;
    if (!fit.fits && scale > 0.0f && std::isfinite(scale)) {
        fit = _tryFit(spaced, scale, smallest, box);
        if (!fit.fits) fit = _recursiveBinaryMeasure(outScale, spaced, scale, smallest, box);
    }
    fits = fit.fits;
    if (!fits) {
        Logger::printf(TAG, Logger::SEV_WARN,
                       "[wrapStringInSize]: \"%s\" does not fit %f x %f even at scale %f; it runs past the box\n",
                       text.c_str(), box.X, box.Y, outScale);
    }
    if (fit.wrapped.find('-') == std::string::npos) return fit.wrapped;
    // Take the added spaces out again (exactly one after each hyphen, so a
    // space the text had of its own stays) and drop carriage returns.
    std::string result;
    result.reserve(fit.wrapped.size());
    for (size_t i = 0; i < fit.wrapped.size(); ++i) {
        if (fit.wrapped[i] == '\r') continue;
        result += fit.wrapped[i];
        if (fit.wrapped[i] == '-' && i + 1 < fit.wrapped.size() && fit.wrapped[i + 1] == ' ') ++i;
    }
    return result;
}

BitmapFont::FitTry BitmapFont::_tryFit(const std::string& text, float scale, float smallestScale,
                                       const Vector2& box) const {
    const float width = _fitWrapWidth(scale, box.X);
    std::string broken = text;
    if (mWrapMode == WM_WORD) {
        // A word is broken only when no scale the fit allows gives it a line.
        const float limit = _fitWrapWidth(smallestScale, box.X) * (scale / smallestScale);
        broken = _breakLongWords(text, scale, width, limit);
    }
    const auto inside = [&](const std::string& wrapped) {
        const Vector2 measured = measureString(wrapped, scale);
        return measured.X <= box.X && measured.Y <= box.Y;
    };
    // Lines that fit as they stand need no wrap, and so no room for its spaces.
    if (inside(broken)) return FitTry{.wrapped = broken, .fits = true};
    int lines = 1;
    FitTry fit{.wrapped = wrapString(lines, broken, scale, width), .fits = false};
    Logger::printf(TAG, Logger::SEV_DEBUG, "[wrapStringInSize]: lines -> %i", lines);
    fit.fits = inside(fit.wrapped);
    return fit;
}

// The word wrap leaves a space at the end of each line it breaks, and
// measuring counts it: lines are wrapped a space narrower than the box, so
// that they measure inside it. The character wrap drops the space.
float BitmapFont::_fitWrapWidth(float scale, float boxWidth) const {
    if (mWrapMode != WM_WORD) return boxWidth;
    return boxWidth - measureCharacter(' ', scale).X;
}

std::string BitmapFont::_breakLongWords(const std::string& text, float scale, float width, float limit) const {
    std::string result;
    result.reserve(text.size() + 8);
    size_t start = 0;
    for (size_t i = 0; i <= text.size();) {
        const size_t end = i < text.size() ? wordEndBytes(text, i) : 1;
        if (end == 0) {
            ++i;
            continue;
        }
        const std::string word = text.substr(start, i - start);
        result += measureString(word, scale).X > limit ? _breakWord(word, scale, width) : word;
        result.append(text, i, end);
        i += end;
        start = i;
    }
    return result;
}

// Line breaks where the word reaches the width; each piece keeps at least
// one code point, so a glyph wider than the width stands alone.
std::string BitmapFont::_breakWord(const std::string& word, float scale, float width) const {
    unsigned char bytes[4];
    std::string result;
    float used = 0.0f;
    bool pieceEmpty = true;
    const GlyphInfo* previous = nullptr;
    for (unsigned i = 0; i < word.size(); ++i) {
        const unsigned start = i;
        const unsigned code = _decode(i, word, bytes);
        if (code == 0) {
            result.append(word, start);
            break;
        }
        // As measureString counts: an advance, and the kerning with the glyph before.
        const GlyphInfo* glyph = isLineBreak(code) ? nullptr : _findGlyph(code);
        if (isLineBreak(code)) {
            used = 0.0f;
            pieceEmpty = true;
        } else if (glyph != nullptr) {
            const float kern = previous != nullptr ? _getKern(*previous, *glyph) * scale : 0.0f;
            const float advance = glyph->xAdvance * scale;
            if (!pieceEmpty && used + kern + advance > width) {
                result += '\n';
                used = advance;
            } else {
                used += kern + advance;
            }
            pieceEmpty = false;
        }
        previous = glyph;
        result.append(word, start, i - start + 1);
    }
    return result;
}

BitmapFont::FitTry BitmapFont::_recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                                       const Vector2& box) const {
    // lo is the smallest scale the fit allows; when even it does not fit,
    // the search gives up there. Otherwise a bisection, written as a loop,
    // keeps lo a scale whose wrap fits and hi one whose wrap does not, so
    // the answer fits whatever the wrap does between them. It stops once
    // the two are within a thousandth of each other, a step no reader can
    // see; the rounds are counted too, so no range costs more than a bounded
    // number of wraps.
    const float smallest = lo;
    outScale = lo;
    FitTry best = _tryFit(text, lo, smallest, box);
    if (!best.fits) return best;
    for (int round = 0; round < MAX_MEASURE_ROUNDS && hi - lo > lo * MEASURE_PRECISION; ++round) {
        const float mid = (hi + lo) * 0.5f;
        if (!(mid > lo && mid < hi)) break;
        FitTry fit = _tryFit(text, mid, smallest, box);
        if (fit.fits) {
            Logger::printf(TAG, Logger::SEV_DEBUG, "[_recursiveBinaryMeasure]: TOO SMALL!");
            lo = mid;
            outScale = mid;
            best = std::move(fit);
        } else {
            Logger::printf(TAG, Logger::SEV_DEBUG, "[_recursiveBinaryMeasure]: TOO BIG!");
            hi = mid;
        }
    }
    Logger::printf(TAG, Logger::SEV_DEBUG, "[_recursiveBinaryMeasure]: GOOD!");
    return best;
}

// ---------------------------------------------------------------------------
// Picture glyphs

void BitmapFont::addGlyphKey(unsigned code, const Rect& pixelRect, const Vector2& size, const Vector2& offset,
                             float xAdvance, SharedPtr<Texture> page) {
    if (!page || page->width_ == 0 || page->height_ == 0) {
        Logger::printf(TAG, Logger::SEV_ERROR, "Glyph [%u] not added: its texture has no size\n", code);
        return;
    }
    const float f = size.Y > mLineHeight ? mLineHeight / size.Y : 1.0f;
    GlyphInfo glyph;
    glyph.code = code;
    glyph.uv = Rect(pixelRect.UpperLeft.X / float(page->width_), pixelRect.UpperLeft.Y / float(page->height_),
                    pixelRect.Size.X / float(page->width_), pixelRect.Size.Y / float(page->height_));
    glyph.size = size * f * mDrawScale;
    glyph.offset = offset * mDrawScale;
    glyph.xAdvance = xAdvance * f * mDrawScale;
    auto found = std::find_if(mPageTextures.begin(), mPageTextures.end(),
                              [&](const SharedPtr<Texture>& t) { return t.get() == page.get(); });
    glyph.page = int(found - mPageTextures.begin());
    if (found == mPageTextures.end()) mPageTextures.push_back(page);
    mGlyphs[code] = glyph;
    Logger::printf(TAG, Logger::SEV_DEBUG,
                   " -> Glyph added: [%d]  size:[%f x %f]  texcoords:[%f,%f] -> [%f,%f]  offset:[x: %f, y: %f] "
                   "xadvance:[%f] page:[%d]\n",
                   int(code), glyph.size.X, glyph.size.Y, glyph.uv.UpperLeft.X, glyph.uv.UpperLeft.Y, glyph.uv.Size.X,
                   glyph.uv.Size.Y, glyph.offset.X, glyph.offset.Y, glyph.xAdvance, glyph.page);
}

size_t BitmapFont::addFallbackGlyphs(const BitmapFont& donor) {
    if (donor.mLineHeight <= 0.0f || mLineHeight <= 0.0f) {
        Logger::printf(TAG, Logger::SEV_ERROR, "BitmapFont %s: no glyphs taken from %s, a font has no line height\n",
                       mFace.c_str(), donor.mFace.c_str());
        return 0;
    }
    // A glyph of a 26-pixel face beside the letters of a 42-pixel one is
    // grown to their line, and its baseline moved onto theirs.
    const float f = mLineHeight / donor.mLineHeight;
    const float baseShift = mBase - donor.mBase * f;
    // Donor's page index -> this font's; -1 for a page donor could not load.
    std::vector<int> pages(donor.mPageTextures.size(), -1);
    size_t taken = 0;
    for (const auto& [code, source] : donor.mGlyphs) {
        if (isLineBreak(code) || code == 0 || _findGlyph(code) != nullptr) continue;
        if (source.page < 0 || size_t(source.page) >= pages.size() || !donor.mPageTextures[source.page]) continue;
        int& page = pages[source.page];
        if (page < 0) {
            const SharedPtr<Texture>& texture = donor.mPageTextures[source.page];
            auto found = std::find_if(mPageTextures.begin(), mPageTextures.end(),
                                      [&](const SharedPtr<Texture>& t) { return t.get() == texture.get(); });
            page = int(found - mPageTextures.begin());
            if (found == mPageTextures.end()) mPageTextures.push_back(texture);
        }
        GlyphInfo glyph = source;
        glyph.size = source.size * f;
        glyph.offset = Vector2(source.offset.X * f, source.offset.Y * f + baseShift);
        glyph.xAdvance = source.xAdvance * f;
        glyph.page = page;
        mFallbackGlyphs.emplace(code, glyph);
        ++taken;
    }
    Logger::printf(TAG, Logger::SEV_DEBUG, "BitmapFont %s: %zu glyphs taken from %s\n", mFace.c_str(), taken,
                   donor.mFace.c_str());
    return taken;
}

}  // namespace Quendal
