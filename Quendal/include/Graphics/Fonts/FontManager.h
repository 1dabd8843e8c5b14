#pragma once

#include <map>
#include <memory>
#include <string>

namespace Quendal {

class BitmapFont;

// Keeps the game's fonts by name and loads each font's page textures through
// the texture manager once its file has been read. The game reloads every font
// (removeAllFonts, then addFont) when the language changes, in the middle of a
// frame whose screens go on drawing with the BitmapFont pointers their widgets
// looked up. So a font object, once made for a name, lives as long as the
// manager: removeAllFonts empties the fonts and unregisters their names, and
// addFont refills the name's object in place. Every pointer handed out stays
// valid and draws the name's current face; an emptied font measures and draws
// nothing until it is loaded again.
class FontManager {
public:
    static FontManager* getInstancePtr();
    static FontManager* instance;

    // Null when no font is registered under that name.
    BitmapFont* getFont(const std::string& name) const;
    // Loads at once: the font's glyphs and pages are in place when this returns.
    // A name used before gets its old object back, emptied and refilled.
    void addFont(const std::string& name, const std::string& path);
    void _fontLoaded(void* data);
    // Reads the font file at path with its pages and gives the font
    // registered under name the glyphs it lacks from it
    // (BitmapFont::addFallbackGlyphs). Call it after the font's own pages and
    // picture glyphs; donors given earlier come first. False, and nothing
    // taken, when no font is registered under name or the file gives no font.
    bool addFallbackFont(const std::string& name, const std::string& path);
    // Empties every registered font and unregisters it; no object is deleted.
    void removeAllFonts();

    // Put in front of every page file name (the game's fonts folder).
    std::string mTexturePath;

private:
    FontManager();
    ~FontManager();
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    std::map<std::string, BitmapFont*> mFonts;  // registered
    // Every font ever made, by name: owned here, never deleted while the manager lives.
    std::map<std::string, std::unique_ptr<BitmapFont>> mFontObjects;
};

}  // namespace Quendal
