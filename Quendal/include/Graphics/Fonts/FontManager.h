#pragma once

#include <map>
#include <string>

namespace Quendal {

class BitmapFont;

// Keeps the game's fonts by name and loads each font's page textures through
// the texture manager once its file has been read. Fonts live until
// removeAllFonts (or until a font of the same name replaces them); the game
// reloads every font that way when the language changes.
class FontManager {
public:
    static FontManager* getInstancePtr();
    static FontManager* instance;

    // Null when no font has that name.
    BitmapFont* getFont(const std::string& name) const;
    // Loads at once: the font's glyphs and pages are in place when this returns.
    void addFont(const std::string& name, const std::string& path);
    void _fontLoaded(void* data);
    void removeAllFonts();

    // Put in front of every page file name (the game's fonts folder).
    std::string mTexturePath;

private:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    std::map<std::string, BitmapFont*> mFonts;
};

}  // namespace Quendal
