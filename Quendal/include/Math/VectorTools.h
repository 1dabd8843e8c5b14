#pragma once

#include "Math/Vector2.h"

namespace Quendal {

// Segment, spring and curve formulas. The particle and object collisions of
// the world rely on these exact rules (including the early outs).
class VectorTools {
public:
    static bool lineIntersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2,
                              Vector2& point, float& ta, float& tb);
    static Vector2 closestPointOnLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t);
    // dir: unit direction a->b, perp: (-dir.Y, dir.X), length: |b - a|. The
    // inside result is the signed perpendicular distance.
    static float distToLineSegment(const Vector2& a, const Vector2& b, const Vector2& dir, const Vector2& perp,
                                   float length, const Vector2& p, float& t);
    static float distToLineSegmentSquared(const Vector2& a, const Vector2& b, const Vector2& dir,
                                          const Vector2& perp, float length, const Vector2& p, float& t);
    static float distToLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t);
    static float distanceBetweenLineSegmentsSquared(const Vector2& a1, const Vector2& a2, const Vector2& b1,
                                                    const Vector2& b2);
    static Vector2 calculateSpringForce(const Vector2& posA, const Vector2& velA, const Vector2& posB,
                                        const Vector2& velB, float restLength, float k, float damping);
    static Vector2 calculateSpringForce(const Vector2& n, float currentLength, const Vector2& velA,
                                        const Vector2& velB, float restLength, float k, float damping);
    static Vector2 bezierInterp(const Vector2& start, const Vector2& startControl, const Vector2& end,
                                const Vector2& endControl, float t);
    // v turned by radians (counter-clockwise with y up).
    static Vector2 rotate(const Vector2& v, float radians);
};

}  // namespace Quendal
