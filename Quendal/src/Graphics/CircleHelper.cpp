/*
 * Draws a filled slice of a circle as a fan of separate triangles around the origin. Each call
 * refills the shared static vertex and colour tables for a unit circle, trims the last triangle to
 * the exact sweep, then lets the GL matrix place, turn and size it.
 */
#include "Graphics/CircleHelper.h"

#include "Graphics/GraphicsGL.h"

#include <cmath>

namespace Quendal {

const float CircleHelper::mSegStep = 11.25f;
Vector2 CircleHelper::mVerts[CircleHelper::mTriangleCount * 3];
Color CircleHelper::mVertColors[CircleHelper::mTriangleCount * 3];

namespace {
const float kTriangleAngle = 0.19634955f;  // one 32nd of a turn, in radians
const float kTrianglesPerDegree = 0.08888889f;
const float kDegreesToRadians = 0.017453292f;

Vector2 onCircle(float radians) {
    // Angle 0 points along positive Y, and growing angles turn towards negative X.
    return Vector2(-std::sin(radians), std::cos(radians));
}
}  // namespace

void CircleHelper::_buildTriangles(const Color& color) {
    for (int i = 0; i < mTriangleCount; ++i) {
        mVerts[i * 3] = Vector2(0.0f, 0.0f);
        mVerts[i * 3 + 1] = onCircle(float(i) * kTriangleAngle);
        mVerts[i * 3 + 2] = onCircle(float(i + 1) * kTriangleAngle);
    }
    for (Color& c : mVertColors) c = color;
}

void CircleHelper::drawFilledCircleSegment(const Vector2& centre, float rotationDegrees, float radius,
                                           float sweepDegrees, bool upright, const Color& color) {
    // The table is rebuilt on every call: the previous call narrowed one of its triangles.
    _buildTriangles(color);
    const float n = sweepDegrees * kTrianglesPerDegree;
    // For a sweep of 100, n is about 8.89 and k is 8: eight whole triangles reach 90 degrees, the
    // ninth is cut at 100, and nine are drawn. A sweep of 360 or more skips the trimming and draws
    // the full table.
    const int k = int(n);
    // A negative sweep beyond one triangle would index before the table.
    if (k < 0) return;
    int triangles = mTriangleCount;
    if (k <= mTriangleCount - 1) {
        const float endDegrees = float(k) * mSegStep + mSegStep * (n - float(k));
        mVerts[k * 3 + 2] = onCircle(endDegrees * kDegreesToRadians);
        triangles = k + 1;
    }

    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::disableTextureClientState();
    glVertexPointer(2, GL_FLOAT, 0, mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, mVertColors);
    GraphicsGL::enableColorClientState();

    glPushMatrix();
    // GL applies these to the vertices in reverse order: scale, rotate, then move to the centre.
    glTranslatef(centre.X, centre.Y, 0.0f);
    glRotatef(rotationDegrees, 0.0f, 0.0f, 1.0f);
    // A negative Y scale mirrors the slice, so it starts at negative Y and sweeps the other way
    // round.
    glScalef(radius, upright ? radius : -radius, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3 * triangles);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableColorClientState();
    glPopMatrix();
}

}  // namespace Quendal
