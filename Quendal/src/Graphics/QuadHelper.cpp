/*
 * Draws single quads at once through fixed-function OpenGL, textured or in plain colour. Both
 * kinds set their texture state first and then share _draw, which supplies vertices, colours and
 * transform. The vertex data sits in static arrays that GL reads during the draw call, so calls
 * must not overlap.
 */
#include "Graphics/QuadHelper.h"

#include "Graphics/GraphicsGL.h"

namespace Quendal {

// A unit square around the origin in triangle-strip order, so pos is the centre of the quad and
// size its full extent. The texture coordinates follow the same corner order.
Vector2 QuadHelper::mVerts[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
Vector2 QuadHelper::mCustomTexCoords[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
Color QuadHelper::mColors[4] = {Color(255, 255, 255, 255), Color(255, 255, 255, 255), Color(255, 255, 255, 255),
                                Color(255, 255, 255, 255)};

void QuadHelper::drawQuad(unsigned glTexture, const Vector2& pos, float angleDegrees, const Vector2& size,
                          const Rect& uv, unsigned, unsigned, const Color& color, bool) {
    const float x = uv.UpperLeft.X, y = uv.UpperLeft.Y, w = uv.Size.X, h = uv.Size.Y;
    // The first two corners take the far edge of the rectangle: upper left (0.25, 0.5) with size
    // (0.25, 0.25) gives (0.25, 0.75) here and (0.5, 0.5) for the last.
    mCustomTexCoords[0] = Vector2(x, y + h);
    mCustomTexCoords[1] = Vector2(x + w, y + h);
    mCustomTexCoords[2] = Vector2(x, y);
    mCustomTexCoords[3] = Vector2(x + w, y);

    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(true);
    GraphicsGL::bindTexture(glTexture);
    glTexCoordPointer(2, GL_FLOAT, 0, mCustomTexCoords);
    GraphicsGL::enableTextureClientState();
    _draw(pos, angleDegrees, size, color);
}

void QuadHelper::drawQuad(unsigned glTexture, const Vector2& pos, float angleDegrees, const Vector2& size,
                          const Rect& uv, const Color& color) {
    drawQuad(glTexture, pos, angleDegrees, size, uv, 0, 0, color, false);
}

void QuadHelper::drawQuadColored(const Vector2& pos, float angleDegrees, const Vector2& size, const Color& color) {
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::disableTextureClientState();
    _draw(pos, angleDegrees, size, color);
}

void QuadHelper::_draw(const Vector2& pos, float angleDegrees, const Vector2& size, const Color& color) {
    for (Color& c : mColors) c = color;
    glVertexPointer(2, GL_FLOAT, 0, mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, mColors);
    GraphicsGL::enableColorClientState();

    // GL applies the last transform first: scale, rotate, then move. Scaling after the rotation
    // would skew a quad that is not square.
    glPushMatrix();
    glTranslatef(pos.X, pos.Y, 0.0f);
    glRotatef(angleDegrees, 0.0f, 0.0f, 1.0f);
    glScalef(size.X, size.Y, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

}  // namespace Quendal
