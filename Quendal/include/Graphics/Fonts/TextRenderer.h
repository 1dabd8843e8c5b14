#pragma once

#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <string>

namespace Quendal {

class BitmapFont;
class Texture;

// The sprite batch's text operations: lays a UTF-8 string out in a bitmap
// font and adds one textured quad per glyph to the batch. pos is the pen
// position of the first line's top-left corner for left-justified text;
// angle is in radians; scale multiplies the font's metrics; every glyph is
// drawn in the font's blend mode.
//
// Glyphs of one page on one layer share a draw action in every batch mode,
// so a caption costs one draw however many other draws came in between.
// Kerning is measured but not applied when drawing.
class TextRenderer {
public:
    // Unlayered: a fresh layer in the layered modes, the current one otherwise.
    static void drawString(SpriteBatch& batch, BitmapFont* font, const std::string& text, const Vector2& pos,
                           float angle, float scale, const Color& color, SpriteBatch::Justification justification);
    static void drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                           const Vector2& pos, float angle, float scale, const Color& color,
                           SpriteBatch::Justification justification);
    // Glyphs are cropped to clip, texture coordinates with them. Line breaks
    // step down by the font's base, unrotated.
    static void drawStringClipped(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                  const Vector2& pos, const Rect& clip, float angle, float scale, const Color& color,
                                  SpriteBatch::Justification justification);

    // A label's box: its centre and size in the batch's coordinates, turned
    // by the text's own angle. Glyphs wholly outside it are not added to the
    // batch, and what follows on a line past its far edge, or below its
    // bottom, is not even laid out, so a text far longer than its box costs
    // what the box shows. Culled, not cropped: a glyph across the edge is
    // drawn whole. Advances are taken to be positive, as in all our fonts.
    // A text whose lines would be under a point tall is not drawn at all.
    struct Box {
        Vector2 centre;
        Vector2 size;
    };
    static void drawStringInBox(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                const Vector2& pos, const Box& box, float angle, float scale, const Color& color,
                                SpriteBatch::Justification justification);

private:
    // The glyph's layout in the batch's current layer, texture and action
    // looked up only when the page changes.
    struct Pen {
        SpriteBatch& batch;
        BitmapFont* font;
        int layer;
        float scale;
        float angle;
        Color color;
        Vector2 position;
        // The writing direction, (cos, sin) of the angle.
        Vector2 direction;
        const Texture* page = nullptr;
        SpriteBatch::DrawAction* action = nullptr;
    };

    static bool _ready(SpriteBatch& batch, BitmapFont* font);
    // box may be null: every glyph is drawn.
    static void _drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                            const Vector2& pos, float angle, float scale, const Color& color,
                            SpriteBatch::Justification justification, const Box* box);
    static void _drawStringClip(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                const Vector2& pos, const Rect& clip, float angle, float scale, const Color& color,
                                SpriteBatch::Justification justification);
    static void _drawStringLeft(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                const Vector2& pos, float angle, float scale, const Color& color, const Box* box);
    // Where the glyph at the pen (its offset and size unscaled) lies against the box.
    enum class Place { Inside, Outside, RestOfLineOutside, RestOfTextOutside };
    static Place _placeInBox(const Pen& pen, const Vector2& offset, const Vector2& size, float lineHeight,
                             const Box& box);
    static void _drawStringLeftClip(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                    const Vector2& pos, const Rect& clip, float angle, float scale,
                                    const Color& color);
    // False when the glyph's page has no texture (nothing is drawn then).
    static bool _selectPage(Pen& pen, int page);
    static void _drawGlyph(Pen& pen, unsigned code);
    static void _drawGlyphClip(Pen& pen, unsigned code, const Rect& clip);
};

}  // namespace Quendal
