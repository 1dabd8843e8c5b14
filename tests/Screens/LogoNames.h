#pragma once

// Whether a title or story logo the game loaded shows its name: the picture
// must be the texture tool's painting of that logo, painted from the name
// the text table gives in the player's language, with every letter of the
// name drawn and tall enough to read where the widget shows it. The tool's
// painter is the reference, so a stale file, a plate without a name and a
// lookup that lands on another language's name all fail here.

#include "Graphics/Textures/TextureFormats.h"
#include "Text/TextManager.h"
#include "uitextures/NameLogos.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace LogoNames {

// A logo and the key of the name it shows; the hero's story is the game.
struct Story {
    int storyline;
    const char* nameKey;
};
inline constexpr Story kStories[] = {
    {.storyline = 1000, .nameKey = "TITLE"},
    {.storyline = 1001, .nameKey = "zorb01_NAME"},
    {.storyline = 1002, .nameKey = "agents01_NAME"},
};

// The smallest letter a logo may show, in points: the caption checks' line.
inline constexpr float kLeastLetterPoints = 11.0f;

// Reads the shipped text table, every column; its languages are the ones a
// player can choose.
inline std::vector<Quendal::Language> loadTextTable() {
    Quendal::TextManager::clearTables();
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {});
    std::vector<Quendal::Language> languages;
    for (const auto& [language, strings] : Quendal::TextManager::mDictionary) {
        if (!strings.empty()) languages.push_back(language);
    }
    return languages;
}

inline std::string nameIn(const std::string& key, Quendal::Language language) {
    const auto& strings = Quendal::TextManager::mDictionary[language];
    const auto found = strings.find(key);
    return found == strings.end() ? std::string() : found->second;
}

inline std::vector<unsigned> lettersOf(const std::string& text) {
    std::vector<unsigned> letters;
    for (unsigned code : UiTextures::codePoints(text)) {
        if (code != ' ') letters.push_back(code);
    }
    return letters;
}

// The shipped file's pixels against the painting; fully transparent pixels
// compare by alpha only (a lossless WebP keeps no colour under them).
inline std::string samePixels(const std::string& shippedPath, const UiTextures::Image& painted) {
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/content" + shippedPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return shippedPath + " is not in the content folder";
    Quendal::TextureBuffer decoded;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool ok = shippedPath.size() > 5 && shippedPath.compare(shippedPath.size() - 5, 5, ".webp") == 0
                        ? Quendal::decodeWebP(data, unsigned(bytes.size()), 0.0f, decoded)
                        : Quendal::decodeImage(data, unsigned(bytes.size()), decoded);
    if (!ok) return shippedPath + " does not decode";
    std::string fault;
    if (decoded.width != painted.width || decoded.height != painted.height) {
        std::ostringstream out;
        out << shippedPath << " is " << decoded.width << " x " << decoded.height << ", the tool paints "
            << painted.width << " x " << painted.height;
        fault = out.str();
    } else {
        int differing = 0;
        for (size_t i = 0; i < painted.rgba.size(); i += 4) {
            const unsigned char* shipped = decoded.pixels + i;
            const uint8_t* want = &painted.rgba[i];
            // A step of one absorbs the rounding of a differently optimised build.
            const auto near = [&](int c) { return std::abs(int(shipped[c]) - int(want[c])) <= 1; };
            const bool same = near(3) && (want[3] == 0 || (near(0) && near(1) && near(2)));
            differing += same ? 0 : 1;
        }
        if (differing > 0) {
            fault = shippedPath + " differs from the tool's painting in " + std::to_string(differing) +
                    " pixels (uitextures content/Tovik/Textures <file> paints it again)";
        }
    }
    std::free(decoded.pixels);
    return fault;
}

// Empty when the picture at loadedPath ("/Tovik/Textures/...") shows the
// name nameKey has in the player's language, drawn drawnHeight points high;
// else what is wrong.
inline std::string checkLogo(const std::string& loadedPath, const std::string& nameKey, Quendal::Language player,
                             const std::vector<Quendal::Language>& languages, float drawnHeight) {
    const std::string file = loadedPath.substr(loadedPath.find_last_of('/') + 1);
    const std::string wanted = nameIn(nameKey, player);
    if (wanted.empty()) return "the text table has no " + nameKey + " in this language";
    for (const UiTextures::NamedLogoFile& made : UiTextures::namedLogoFiles(languages)) {
        if (made.file != file) continue;
        const std::string shown = nameIn(made.key, made.language);
        if (made.key != nameKey || shown != wanted) {
            return loadedPath + " shows \"" + shown + "\", the player's language calls it \"" + wanted + "\"";
        }
        const UiTextures::NamedLogo painted = made.paint(shown);
        std::vector<unsigned> drawn;
        for (const UiTextures::GlyphBox& glyph : painted.glyphs) {
            if (glyph.code == ' ') continue;
            const bool onThePlate = glyph.left >= 0 && glyph.top >= 0 && glyph.right <= painted.image.width &&
                                    glyph.bottom <= painted.image.height;
            if (!glyph.found || glyph.inked == 0 || !onThePlate) {
                return file + ": the letter U+" + std::to_string(glyph.code) + " of \"" + shown +
                       "\" is missing or off the plate";
            }
            drawn.push_back(glyph.code);
        }
        if (drawn != lettersOf(wanted)) return file + " does not draw every letter of \"" + wanted + "\"";
        const float points = float(painted.letterPixels) * drawnHeight / float(painted.image.height);
        if (points < kLeastLetterPoints) {
            return file + ": its letters stand " + std::to_string(points) + " points high on the screen";
        }
        return samePixels(loadedPath, painted.image);
    }
    return loadedPath + " is not a logo the texture tool paints with a name";
}

}  // namespace LogoNames
