#include "Graphics/Fonts/TextRenderer.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

bool isLineBreak(unsigned code) { return code == '\n' || code == '\r' || code == 0x2028; }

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
    _drawString(batch, batch._layerForCall(), font, text, pos, angle, scale, color, justification);
}

void TextRenderer::drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                              const Vector2& pos, float angle, float scale, const Color& color,
                              SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawString(batch, batch._layerForCall(layer), font, text, pos, angle, scale, color, justification);
}

void TextRenderer::drawStringClipped(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                     const Vector2& pos, const Rect& clip, float angle, float scale,
                                     const Color& color, SpriteBatch::Justification justification) {
    if (!_ready(batch, font)) return;
    _drawStringClip(batch, batch._layerForCall(layer), font, text, pos, clip, angle, scale, color, justification);
}

void TextRenderer::_drawString(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                               const Vector2& pos, float angle, float scale, const Color& color,
                               SpriteBatch::Justification justification) {
    if (justification == SpriteBatch::JUSTIFY_RIGHT) {
        const float width = font->measureString(text, scale).X;
        _drawStringLeft(batch, layer, font, text, pos - Vector2(width, 0.0f), angle, scale, color);
        return;
    }
    if (justification != SpriteBatch::JUSTIFY_CENTER) {
        _drawStringLeft(batch, layer, font, text, pos, angle, scale, color);
        return;
    }
    const std::vector<std::string> lines = StringHelper::split(text, '\n');
    if (lines.empty()) {
        const float width = font->measureString(text, scale).X;
        _drawStringLeft(batch, layer, font, text, pos - Vector2(width / 2.0f, 0.0f), angle, scale, color);
        return;
    }
    float offset = 0.0f;
    for (const std::string& line : lines) {
        const Vector2 size = font->measureString(line, scale);
        _drawStringLeft(batch, layer, font, line, Vector2(pos.X - size.X / 2.0f, pos.Y + offset), angle, scale,
                        color);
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
                                   const Vector2& pos, float angle, float scale, const Color& color) {
    const float c = std::cos(angle), s = std::sin(angle);
    Pen pen{batch, font, layer, scale, angle, color, pos, Vector2(c, s)};
    int line = 1;
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned code = font->_getGlyphKey(i, text);
        if (isLineBreak(code)) {
            // Lines step across the writing direction.
            const float d = float(line) * scale * font->getLineHeight();
            pen.position = pos + Vector2(-s * d, c * d);
            ++line;
            continue;
        }
        if (code == 0) break;
        _drawGlyph(pen, code);
    }
}

void TextRenderer::_drawStringLeftClip(SpriteBatch& batch, int layer, BitmapFont* font, const std::string& text,
                                       const Vector2& pos, const Rect& clip, float angle, float scale,
                                       const Color& color) {
    Pen pen{batch, font, layer, scale, angle, color, pos, Vector2(std::cos(angle), std::sin(angle))};
    for (unsigned i = 0; i < text.size(); ++i) {
        const unsigned code = font->_getGlyphKey(i, text);
        if (isLineBreak(code)) {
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
