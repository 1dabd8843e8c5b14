// Bitmap font files (".fnt") through the font manager, which also loads
// their page textures, then measured and wrapped as text drawing does, and
// fitted into a box at the scale the layout helpers give a font: the one that
// draws its lines 21 points high, however small the file's line height.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(bitmap_font) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("font.fnt", data, size);
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->addFont("fuzz", path);
    BitmapFont* font = fonts->getFont("fuzz");
    if (font == nullptr) return 0;
    const std::string text = "Hello, W\xC3\xB6rld! Tovik\nsecond line \xE2\x82\xAC";
    font->measureString(text, 1.0f);
    font->wrapString(text, 0.5f, 120.0f);
    if (font->getLineHeight() > 0.0f) {
        float outScale = 0.0f;
        font->wrapStringInSize(outScale, text, 21.0f / font->getLineHeight(), Vector2(120.0f, 30.0f));
    }
    return 0;
}
