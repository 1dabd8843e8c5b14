#include "Graphics/Fonts/TextRenderer.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

bool isRendererLineBreak(unsigned code) { return code == '\n' || code == '\r' || code == 0x2028; }

// In points: below this a boxed text is not drawn at all.
const float kLeastLegibleLineHeight = 1.0f;

// The index of the first line break (or zero byte) at or after from, in
// UTF-8; the text's size when there is none.
size_t nextLineBreak(const std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' || byte == '\r' || byte == 0) return i;
        // U+2028 is E2 80 A8.
        if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0xA8)
            return i;
    }
    return text.size();
}

}  // namespace

bool TextRenderer::_ready(SpriteBatch& batch, BitmapFont* font) {
    if (!batch._checkStarted()) return false;
    if (font != nullptr) return true;
    Logger::printf("Quendal", Logger::SEV_ERROR, "drawString called without a font\n");
    return false;
}

void TextRenderer::drawString(SpriteBatch& batch, BitmapFont* font, const std::string& text, const Vector2& pos,
                              float angle, float scale, const Color& color,
                              SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawString(batch, batch._layerForCall(), font, text, pos, angle, scale, color, justification, nullptr);
}

void TextRenderer::drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                              const Vector2& pos, float angle, float scale, const Color& color,
                              SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawString(batch, batch._layerForCall(layer), font, text, pos, angle, scale, color, justification, nullptr);
}

void TextRenderer::drawStringInBox(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                   const Vector2& pos, const Box& box, float angle, float scale, const Color& color,
                                   SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawString(batch, batch._layerForCall(layer), font, text, pos, angle, scale, color, justification, &box);
}

void TextRenderer::drawStringClipped(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                     const Vector2& pos, const Rect& clip, float angle, float scale,
                                     const Color& color, SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawStringClip(batch, batch._layerForCall(layer), font, text, pos, clip, angle, scale, color, justification);
}

void TextRenderer::_drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                               const Vector2& pos, float angle, float scale, const Color& color,
                               SpriteBatch::Justification justification, const Box* box) {
    // A text fitted into its box at lines under a point tall (a title of a
    // million letters) shows nothing anyone can read, yet would cost a quad
    // a letter every frame: it is left out whole, before it is measured.
    if (box != nullptr && std::fabs(font->getLineHeight() * scale) < kLeastLegibleLineHeight) return;
    if (justification == SpriteBatch::JUSTIFY_RIGHT) {
        const float width = font->measureString(text, scale).X;
        _drawStringLeft(batch, layer, font, text, pos - Vector2(width, 0.0f), angle, scale, color, box);
        return;
    }
    if (justification != SpriteBatch::JUSTIFY_CENTER) {
        _drawStringLeft(batch, layer, font, text, pos, angle, scale, color, box);
        return;
    }
    const std::vector<std::string> lines = StringHelper::split(text, '\n');
    if (lines.empty()) {
        const float width = font->measureString(text, scale).X;
        _drawStringLeft(batch, layer, font, text, pos - Vector2(width / 2.0f, 0.0f), angle, scale, color, box);
        return;
    }
    // Centred lines step straight down the screen: in upright text, once
    // one starts below the box so do the rest, and none needs measuring.
    const bool cullLines = box != nullptr && scale > 0.0f && angle == 0.0f;
    const float reach = 2.0f * font->getLineHeight() * scale;
    float offset = 0.0f;
    for (const std::string& line : lines) {
        if (cullLines && pos.Y + offset - reach > box->centre.Y + box->size.Y * 0.5f) break;
        const Vector2 size = font->measureString(line, scale);
        _drawStringLeft(batch, layer, font, line, Vector2(pos.X - size.X / 2.0f, pos.Y + offset), angle, scale,
                        color, box);
        // An empty line measures nothing but still takes its line's room.
        offset += line.empty() ? font->getLineHeight() * scale : size.Y;
    }
}

void TextRenderer::_drawStringClip(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                   const Vector2& pos, const Rect& clip, float angle, float scale,
                                   const Color& color, SpriteBatch::Justification justification) {
    Vector2 start = pos;
    if (justification == SpriteBatch::JUSTIFY_RIGHT) start.X -= font->measureString(text, scale).X;
    else if (justification == SpriteBatch::JUSTIFY_CENTER) start.X -= font->measureString(text, scale).X / 2.0f;
    _drawStringLeftClip(batch, layer, font, text, start, clip, angle, scale, color);
}

void TextRenderer::_drawStringLeft(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                   const Vector2& pos, float angle, float scale, const Color& color, const Box* box) {
    const float c = std::cos(angle), s = std::sin(angle);
    Pen pen{batch, font, layer, scale, angle, color, pos, Vector2(c, s)};
    // A box culls only text that runs forwards and down; a negative scale
    // turns both, and is drawn whole.
    if (!(scale > 0.0f)) box = nullptr;
    const float lineHeight = font->getLineHeight();
    int line = 1;
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned code = font->_getGlyphKey(i, text);
        if (isRendererLineBreak(code)) {
            // Lines step across the writing direction.
            const float d = float(line) * scale * lineHeight;
            pen.position = pos + Vector2(-s * d, c * d);
            ++line;
            continue;
        }
        if (code == 0) break;
        if (box == nullptr) {
            _drawGlyph(pen, code);
            continue;
        }
        const BitmapFont::GlyphInfo& glyph = font->getGlyphForCode(code);
        switch (_placeInBox(pen, glyph.offset, glyph.size, lineHeight, *box)) {
            case Place::Inside: _drawGlyph(pen, code); break;
            case Place::Outside: pen.position += pen.direction * (glyph.xAdvance * scale); break;
            case Place::RestOfLineOutside: i = unsigned(nextLineBreak(text, i + 1)) - 1; break;
            case Place::RestOfTextOutside: return;
        }
    }
}

TextRenderer::Place TextRenderer::_placeInBox(const Pen& pen, const Vector2& offset, const Vector2& size,
                                              float lineHeight, const Box& box) {
    const Vector2& d = pen.direction;
    const float scale = pen.scale;
    // The pen in the box's own frame: along the line, and across it, down.
    const Vector2 fromCentre = pen.position - box.centre;
    const float along = fromCentre.X * d.X + fromCentre.Y * d.Y;
    const float across = -fromCentre.X * d.Y + fromCentre.Y * d.X;
    const Vector2 half = box.size * 0.5f;
    // Every glyph of a line lies within two lines' height of its pen (its
    // offset is not turned with the text, so this holds at any angle), and
    // the pens of the line's later glyphs lie further along, of its later
    // lines further down.
    const float reach = 2.0f * lineHeight * scale;
    if (across - reach > half.Y) return Place::RestOfTextOutside;
    if (across + reach < -half.Y || along - reach > half.X) return Place::RestOfLineOutside;
    // The quad turns with the box about its own centre: in the box's frame
    // it is upright, centred where its centre falls.
    const Vector2 glyphHalf = size * (scale * 0.5f);
    const Vector2 centre = pen.position + offset * scale + glyphHalf - box.centre;
    const float x = centre.X * d.X + centre.Y * d.Y;
    const float y = -centre.X * d.Y + centre.Y * d.X;
    const bool inside = std::fabs(x) <= half.X + glyphHalf.X && std::fabs(y) <= half.Y + glyphHalf.Y;
    return inside ? Place::Inside : Place::Outside;
}

void TextRenderer::_drawStringLeftClip(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                       const Vector2& pos, const Rect& clip, float angle, float scale,
                                       const Color& color) {
    Pen pen{batch, font, layer, scale, angle, color, pos, Vector2(std::cos(angle), std::sin(angle))};
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned code = font->_getGlyphKey(i, text);
        if (isRendererLineBreak(code)) {
            pen.position.X = pos.X;
            pen.position.Y += scale * font->getBase();
            continue;
        }
        if (code == 0) break;
        _drawGlyphClip(pen, code, clip);
    }
}

bool TextRenderer::_selectPage(Pen& pen, int page) {
    const std::vector<SharedPtr<Texture>>& pages = pen.font->getPageTextures();
    if (page < 0 || size_t(page) >= pages.size() || !pages[page]) return false;
    const Texture* texture = pages[page].get();
    if (texture != pen.page) {
        pen.page = texture;
        pen.action = pen.batch._findOrCreateAction(pen.layer, texture->name_);
    }
    return true;
}

void TextRenderer::_drawGlyph(Pen& pen, unsigned code) {
    const BitmapFont::GlyphInfo& glyph = pen.font->getGlyphForCode(code);
    const float scale = pen.scale;
    if (_selectPage(pen, glyph.page)) {
        const Vector2 size = glyph.size * scale;
        // The offset is not rotated: glyphs turn about their own centres.
        const Vector2 centre = pen.position + glyph.offset * scale + size / 2.0f;
        pen.batch._addQuadToBatchUVRect(pen.action, centre, pen.angle, size, glyph.uv, pen.color,
                                        pen.font->getBlendMode());
    }
    pen.position += pen.direction * (glyph.xAdvance * scale);
}

void TextRenderer::_drawGlyphClip(Pen& pen, unsigned code, const Rect& clip) {
    const BitmapFont::GlyphInfo& glyph = pen.font->getGlyphForCode(code);
    const float scale = pen.scale;
    const float left = pen.position.X + glyph.offset.X * scale;
    const float top = pen.position.Y + glyph.offset.Y * scale;
    const float width = glyph.size.X * scale;
    const float height = glyph.size.Y * scale;
    // The clip's right edge is taken one unit in; its bottom edge is not.
    const float visibleLeft = std::max(left, clip.UpperLeft.X);
    const float visibleRight = std::min(left + width, clip.UpperLeft.X + clip.Size.X - 1.0f);
    const float visibleTop = std::max(top, clip.UpperLeft.Y);
    const float visibleBottom = std::min(top + height, clip.UpperLeft.Y + clip.Size.Y);

    if (visibleRight > visibleLeft && visibleBottom > visibleTop && _selectPage(pen, glyph.page)) {
        // The texture rectangle is cropped in the same proportions as the glyph.
        const Rect& uv = glyph.uv;
        const Rect cropped(uv.UpperLeft.X + (visibleLeft - left) / width * uv.Size.X,
                           uv.UpperLeft.Y + (visibleTop - top) / height * uv.Size.Y,
                           uv.Size.X * (visibleRight - visibleLeft) / width,
                           uv.Size.Y * (visibleBottom - visibleTop) / height);
        const Vector2 centre((visibleLeft + visibleRight) / 2.0f, (visibleTop + visibleBottom) / 2.0f);
        const Vector2 size(visibleRight - visibleLeft, visibleBottom - visibleTop);
        pen.batch._addQuadToBatchUVRect(pen.action, centre, pen.angle, size, cropped, pen.color,
                                        pen.font->getBlendMode());
    }
    pen.position += pen.direction * (glyph.xAdvance * scale);
}

}  // namespace Quendal
