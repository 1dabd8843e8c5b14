#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GraphicsGL.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct _xmlNode;

namespace Quendal {

class BitmapFont;
class Texture;

// What a font load callback receives.
struct BitmapFontLoadedParameters {
    enum Result {
        BFL_LOADED = 1,
        BFL_NOT_READ = 3,  // unreadable, or not a usable font file
    };
    int result;
    BitmapFont* font;
};

// A font of pre-rendered glyphs on page textures, read from a font XML file
// ("font" with "info", "common", "pages", "chars" and "kernings"). Text is
// UTF-8; glyphs are kept by code point. Every metric is stored already
// multiplied by the font's drawScale, so a font baked at twice the size draws
// at the size of the plain one.
//
// The font owns no textures of its own making: its page textures are filled
// by whoever loads it (FontManager), one per page file name, in order.
class BitmapFont {
public:
    struct GlyphInfo {
        unsigned code = 0;
        Rect uv;          // on its page, in texture coordinates
        Vector2 size;     // drawn size
        Vector2 offset;   // from the pen to the glyph's top-left corner
        float xAdvance = 0.0f;
        int page = 0;     // index into the page textures
    };
    static_assert(sizeof(GlyphInfo) == 44, "glyphs are 44 bytes");

    enum WrapMode {
        WM_CHARACTER = 0,  // any value but WM_WORD
        WM_WORD = 1,
    };

    BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Reads the font file; done (BitmapFontLoadedParameters) has run when this returns.
    void load(const std::string& path, SharedPtr<Callback> done);
    // Back to the state of a new font: no face, glyphs, pages or picture
    // glyphs, word wrapping, modulated colour. The object stays usable, so
    // holders of a pointer to it draw nothing rather than freed memory.
    void unload();
    void _xmlFileLoaded(void* data);

    // Decodes the code point starting at byte index and leaves index on its
    // last byte. A code point without a glyph gets "?", else the glyph of
    // the smallest code point; a font without glyphs gives an empty one. The
    // first miss of each code point is logged as an error: a text the font
    // was not baked for is a content fault, and once per glyph keeps a text
    // drawn every frame from flooding the log.
    GlyphInfo& getGlyph(unsigned& index, const std::string& text);
    // The same fallbacks for a code point already decoded. A glyph taken in
    // from another font (addFallbackGlyphs) comes before "?".
    GlyphInfo& getGlyphForCode(unsigned code);
    unsigned _getGlyphKey(unsigned& index, const std::string& text);
    float _getKern(const GlyphInfo& first, const GlyphInfo& second) const;
    // Whether the face itself has the glyph: baked into its file or added
    // as a picture. Glyphs taken in from other fonts do not count.
    bool hasGlyph(unsigned code) const { return mGlyphs.count(code) != 0; }
    // Whether the font draws the code point as itself rather than as "?",
    // with a glyph of its own or one taken in from another font.
    bool drawsGlyph(unsigned code) const { return _findGlyph(code) != nullptr; }

    Vector2 measureString(const std::string& text, float scale) const;
    Vector2 measureCharacter(unsigned code, float scale) const;

    // Breaks text into lines no wider than maxWidth, at words or at
    // characters by the wrap mode. The counting form adds the line breaks it
    // makes or keeps to lines (start it at 1).
    std::string wrapString(const std::string& text, float scale, float maxWidth) const;
    std::string wrapString(int& lines, const std::string& text, float scale, float maxWidth) const;
    // Wraps into box, shrinking the scale when the lines do not fit it;
    // outScale is the scale to draw the result with. measureString of the
    // result at outScale lies inside box, across and down, unless fits comes
    // back false. Words stay whole wherever a smaller scale fits them; a word
    // wider than a line even at the smallest scale the fit allows
    // (SMALLEST_FIT_SHARE of the one asked for) is broken within itself.
    // When even that scale cannot fit the text, the result is wrapped at it,
    // fits is false and the miss is logged once.
    std::string wrapStringInSize(float& outScale, const std::string& text, float scale, const Vector2& box) const;
    std::string wrapStringInSize(float& outScale, bool& fits, const std::string& text, float scale,
                                 const Vector2& box) const;
    std::string wrapStringInSize(int& unused, float& outScale, const std::string& text, float scale,
                                 const Vector2& box) const;
    // Below half the scale a layout chose, a text no longer reads as it was
    // meant to: the fit breaks words sooner than it shrinks further.
    static constexpr float SMALLEST_FIT_SHARE = 0.5f;

    // Adds or replaces a glyph drawn from any texture (picture glyphs in
    // text). A glyph taller than a line is shrunk to the line's height.
    void addGlyphKey(unsigned code, const Rect& pixelRect, const Vector2& size, const Vector2& offset,
                     float xAdvance, SharedPtr<Texture> page);

    // Takes in every glyph of donor that this font lacks, so that a text the
    // face was not baked for (a level named in another script than the
    // language's) draws its letters rather than "?". Each is sized to this
    // font's line and set on its baseline, and is drawn from donor's page
    // textures, which this font then shares: donor's pages must be loaded,
    // and this font's own pages before them, as the glyphs keep page indices.
    // The glyphs are kept apart from the face's own: hasGlyph, kernings and
    // picture glyphs see only the face, and a later donor fills only what
    // the earlier ones left. The text path looks them up only on a miss of
    // the face's own glyphs, so a text the face can draw costs nothing more.
    // Returns how many glyphs were taken in.
    size_t addFallbackGlyphs(const BitmapFont& donor);
    size_t getFallbackGlyphCount() const { return mFallbackGlyphs.size(); }

    const std::string& getFace() const { return mFace; }
    float getDrawScale() const { return mDrawScale; }
    float getLineHeight() const { return mLineHeight; }
    float getBase() const { return mBase; }
    int getWrapMode() const { return mWrapMode; }
    void setWrapMode(int mode) { mWrapMode = mode; }
    VertexColorBlendMode getBlendMode() const { return mBlendMode; }
    void setBlendMode(VertexColorBlendMode mode) { mBlendMode = mode; }
    size_t getGlyphCount() const { return mGlyphs.size(); }

    const std::vector<std::string>& getPageFileNames() const { return mPageFileNames; }
    // One entry per page file name once loaded; an entry may be empty when
    // its page could not be used.
    std::vector<SharedPtr<Texture>>& getPageTextures() { return mPageTextures; }
    const std::vector<SharedPtr<Texture>>& getPageTextures() const { return mPageTextures; }

    // Scratch bytes of the code point being decoded.
    static unsigned char mUTF8Bytes[4];

private:
    struct PageSize {
        float width;
        float height;
    };

    static uint64_t _kernKey(unsigned first, unsigned second) { return (uint64_t(first) << 32) | second; }
    unsigned _peekCode(unsigned index, const std::string& text) const;
    static unsigned _decode(unsigned& index, const std::string& text, unsigned char* bytes);
    const GlyphInfo* _findGlyph(unsigned code) const;

    bool _readCommon(_xmlNode* root, PageSize& pageSize);
    float _limitedMetric(const char* name, float value) const;
    void _readPages(_xmlNode* root);
    void _readChars(_xmlNode* root, const PageSize& pageSize);
    void _readKernings(_xmlNode* root);
    void _addLineBreakGlyphs();
    void _finishLoad(int result);

    std::string _wrapStringAtWord(int& lines, const std::string& text, float scale, float maxWidth) const;
    std::string _wrapStringAtChar(int& lines, const std::string& text, float scale, float maxWidth) const;
    // One try of wrapStringInSize at a scale: the text wrapped, and whether
    // it measures inside the box.
    struct FitTry {
        std::string wrapped;
        bool fits = false;
    };
    FitTry _tryFit(const std::string& text, float scale, float smallestScale, const Vector2& box) const;
    float _fitWrapWidth(float scale, float boxWidth) const;
    std::string _breakLongWords(const std::string& text, float scale, float width, float limit) const;
    std::string _breakWord(const std::string& word, float scale, float width) const;
    // The largest scale between lo, the smallest the fit allows, and hi,
    // which does not fit; lo itself when even it does not fit.
    FitTry _recursiveBinaryMeasure(float& outScale, const std::string& text, float hi, float lo,
                                   const Vector2& box) const;

    std::string mFace;
    std::map<unsigned, GlyphInfo> mGlyphs;
    // Glyphs of other fonts for code points the face lacks (addFallbackGlyphs),
    // in this font's metrics and page indices.
    std::map<unsigned, GlyphInfo> mFallbackGlyphs;
    // Keyed by (first << 32 | second): measuring looks one up per character,
    // and a number key costs no string per lookup.
    std::map<uint64_t, float> mKernings;
    std::vector<std::string> mPageFileNames;
    std::vector<SharedPtr<Texture>> mPageTextures;
    float mDrawScale = 1.0f;
    float mLineHeight = 0.0f;
    float mBase = 0.0f;
    int mWrapMode = WM_WORD;
    VertexColorBlendMode mBlendMode = VCBM_MODULATE;
    SharedPtr<Callback> mLoadCallback;
    // Returned by getGlyph when the font has no glyphs at all; page -1 draws nothing.
    GlyphInfo mEmptyGlyph;
    // Code points already reported missing.
    std::set<unsigned> mMissingLogged;
};

}  // namespace Quendal
