#pragma once

// The logos that carry a name: the game's title on the title menu and the
// hub's first page, each other story's title on its hub page and on its
// download pop-up. The name
// is the one the text table gives for the logo's language (the title's key
// "TITLE", a story's its "<story>_NAME"), so a logo shows what the player's
// language calls it; the painter reports what it drew so that a missing
// glyph is an error rather than a gap on the plate.
//
// The files are named as the game asks for them: "<stem>_<ISO code>" and
// the ending of the file the layout names, for each language, plus the
// title's plain "ui_logo.webp" that the title menu's layout loads.

#include "TextCoverage.h"
#include "UiTextures.h"

#include "Text/Language.h"

#include <string>
#include <vector>

namespace UiTextures {

struct NamedLogo {
    Image image{1, 1};
    // The height of the name's letters in the picture's pixels: the pixel
    // size of a font's line, the seven cells of the title's own letters.
    int letterPixels = 0;
    std::vector<GlyphBox> glyphs;
};

typedef NamedLogo (*NamePainter)(const std::string& name);

struct NamedLogoFile {
    std::string file;           // under the texture folder
    std::string key;            // the text table's key of the name
    Quendal::Language language;  // whose name it shows
    NamePainter paint;
};

// Every named logo the tool writes for a text table with these languages:
// the title in English and French (the only languages whose title plate is
// their own; the others show the English one) and each story's hub plate
// and pop-up logo in every language.
std::vector<NamedLogoFile> namedLogoFiles(const std::vector<Quendal::Language>& languages);

// True when every character of the name was drawn with a glyph of its own
// and left ink on the picture (blanks excepted).
bool showsWholeName(const NamedLogo& logo, const std::string& name);

}  // namespace UiTextures
