#pragma once

#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

namespace Quendal {

// Draws one quad at once, outside any batch, through the modelview matrix:
// for the odd overlay that must appear between batches. Angles in degrees.
class QuadHelper {
public:
    // The two unsigned arguments and the bool are kept for callers written
    // against the full form; they have no effect.
    static void drawQuad(unsigned glTexture, const Vector2& pos, float angleDegrees, const Vector2& size,
                         const Rect& uv, unsigned, unsigned, const Color& color, bool);
    static void drawQuad(unsigned glTexture, const Vector2& pos, float angleDegrees, const Vector2& size,
                         const Rect& uv, const Color& color);
    static void drawQuadColored(const Vector2& pos, float angleDegrees, const Vector2& size, const Color& color);

    // A unit quad around the origin as a strip, scaled to size when drawn.
    static Vector2 mVerts[4];
    static Vector2 mCustomTexCoords[4];
    static Color mColors[4];

private:
    static void _draw(const Vector2& pos, float angleDegrees, const Vector2& size, const Color& color);
};

}  // namespace Quendal
