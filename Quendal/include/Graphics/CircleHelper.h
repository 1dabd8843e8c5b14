#pragma once

#include "Math/Color.h"
#include "Math/Vector2.h"

namespace Quendal {

// Draws a filled pie at once, outside any batch (progress rings, timers).
// Angles in degrees.
class CircleHelper {
public:
    // A pie of sweepDegrees starting straight up from centre and turning
    // counter-clockwise; upright false mirrors it vertically (for y-down screens).
    static void drawFilledCircleSegment(const Vector2& centre, float rotationDegrees, float radius,
                                        float sweepDegrees, bool upright, const Color& color);

    static const int mTriangleCount = 32;
    static const float mSegStep;  // degrees per triangle
    // The unit circle as 32 triangles fanning out from the origin; the last
    // triangle drawn is narrowed to end exactly at the sweep.
    static Vector2 mVerts[mTriangleCount * 3];
    static Color mVertColors[mTriangleCount * 3];

private:
    static void _buildTriangles(const Color& color);
};

}  // namespace Quendal
