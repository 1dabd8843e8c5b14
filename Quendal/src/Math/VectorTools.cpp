/*
 * Stateless plane geometry and spring, Bezier and rotation helpers on Vector2. The
 * point-to-segment functions project the point onto the segment's direction and stop at the ends,
 * reporting the place as t, from 0 at a to 1 at b. Some take a ready-made direction, perpendicular
 * and length, so a caller testing many points computes the square root for them once.
 */
#include "Math/VectorTools.h"

#include <cmath>

namespace Quendal {

namespace {

// Unit direction, left perpendicular and length of a->b; a degenerate segment
// keeps its undivided direction.
void segmentFrame(const Vector2& a, const Vector2& b, Vector2& dir, Vector2& perp, float& length) {
    dir = b - a;
    length = dir.length();
    if (length > 1e-8f) dir = dir / length;
    // Taken after the division, so it has unit length whenever dir has.
    perp = Vector2(-dir.Y, dir.X);
}

}  // namespace

// Solves for both line parameters with cross products. For (0,0)-(2,0) and (1,-1)-(1,1), den is 4,
// ta and tb are 0.5 and the point is (1,0). If the lines meet outside a segment, point stays zero
// but ta and tb keep their computed values.
bool VectorTools::lineIntersect(const Vector2& a1, const Vector2& a2, const Vector2& b1, const Vector2& b2,
                                Vector2& point, float& ta, float& tb) {
    point = Vector2::Zero;
    ta = 0.0f;
    tb = 0.0f;
    float den = (a2.X - a1.X) * (b2.Y - b1.Y) - (a2.Y - a1.Y) * (b2.X - b1.X);
    if (!(std::fabs(den) >= 1e-6f)) return false;  // parallel, or NaN

    ta = ((b2.X - b1.X) * (a1.Y - b1.Y) - (b2.Y - b1.Y) * (a1.X - b1.X)) / den;
    tb = ((a2.X - a1.X) * (a1.Y - b1.Y) - (a2.Y - a1.Y) * (a1.X - b1.X)) / den;
    if (ta < 0.0f || ta > 1.0f || tb < 0.0f || tb > 1.0f) return false;

    point = a1 + (a2 - a1) * ta;
    return true;
}

Vector2 VectorTools::closestPointOnLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t) {
    Vector2 d = b - a;
    float len = d.length();
    if (len > 1e-8f) d = d / len;
    float proj = d.dot(p - a);
    // Equal end points give a projection of 0 and leave here, before the division by len; written
    // this way, the test also catches NaN.
    if (!(proj > 0.0f)) {
        t = 0.0f;
        return a;
    }
    if (len <= proj) {
        t = 1.0f;
        return b;
    }
    t = proj / len;
    return a + d * proj;
}

// dir and perp must be the unit vectors of a->b, and length its length. Between the ends the
// result is signed, positive on the side perp points to; beyond an end it is a plain distance.
// With a at the origin, dir (1,0), perp (0,1) and length 4, the point (1,-3) gives -3 and t =
// 0.25.
float VectorTools::distToLineSegment(const Vector2& a, const Vector2& b, const Vector2& dir, const Vector2& perp,
                                     float length, const Vector2& p, float& t) {
    Vector2 v = p - a;
    float proj = dir.dot(v);
    if (proj <= 0.0f) {
        t = 0.0f;
        return v.length();
    }
    if (length <= proj) {
        t = 1.0f;
        return (p - b).length();
    }
    t = proj / length;
    return perp.dot(v);
}

float VectorTools::distToLineSegmentSquared(const Vector2& a, const Vector2& b, const Vector2& dir,
                                            const Vector2& perp, float length, const Vector2& p, float& t) {
    Vector2 v = p - a;
    float proj = dir.dot(v);
    if (proj <= 0.0f) {
        t = 0.0f;
        return v.lengthSquared();
    }
    if (length <= proj) {
        t = 1.0f;
        return (p - b).lengthSquared();
    }
    t = proj / length;
    float d = perp.dot(v);
    return d * d;
}

float VectorTools::distToLineSegment(const Vector2& a, const Vector2& b, const Vector2& p, float& t) {
    Vector2 dir, perp;
    float len;
    segmentFrame(a, b, dir, perp, len);
    return distToLineSegment(a, b, dir, perp, len, p, t);
}

float VectorTools::distanceBetweenLineSegmentsSquared(const Vector2& a1, const Vector2& a2, const Vector2& b1,
                                                      const Vector2& b2) {
    Vector2 point;
    float ta, tb;
    if (!lineIntersect(a1, a2, b1, b2, point, ta, tb)) return (b1 - a1).lengthSquared();
    if (ta > 0.0f && ta < 1.0f && tb > 0.0f && tb < 1.0f) return 0.0f;

    Vector2 dirA, perpA, dirB, perpB;
    float lenA, lenB, t;
    segmentFrame(a1, a2, dirA, perpA, lenA);
    segmentFrame(b1, b2, dirB, perpB, lenB);
    float best = distToLineSegmentSquared(a1, a2, dirA, perpA, lenA, b1, t);
    float d = distToLineSegmentSquared(a1, a2, dirA, perpA, lenA, b2, t);
    if (d < best) best = d;
    d = distToLineSegmentSquared(b1, b2, dirB, perpB, lenB, a1, t);
    if (d < best) best = d;
    d = distToLineSegmentSquared(b1, b2, dirB, perpB, lenB, a2, t);
    if (d < best) best = d;
    return best;
}

// Returns the force on A; B's is the opposite. With A at (3,0), B at the origin, rest length 2, k
// 10 and no relative motion it is (-10, 0), pulling A towards B. Points closer than 1e-4 give no
// usable direction and so no force.
Vector2 VectorTools::calculateSpringForce(const Vector2& posA, const Vector2& velA, const Vector2& posB,
                                          const Vector2& velB, float restLength, float k, float damping) {
    Vector2 n = posA - posB;
    float dist = n.length();
    if (dist > 1e-4f) n = n / dist;
    else n = Vector2::Zero;
    float rel = (velA - velB).dot(n);
    return n * (k * (restLength - dist) - damping * rel);
}

// n must be the unit vector from B to A, as computed in the overload above.
Vector2 VectorTools::calculateSpringForce(const Vector2& n, float currentLength, const Vector2& velA,
                                          const Vector2& velB, float restLength, float k, float damping) {
    return n * (k * (restLength - currentLength) - damping * (velA - velB).dot(n));
}

Vector2 VectorTools::bezierInterp(const Vector2& p0, const Vector2& c0, const Vector2& p1, const Vector2& c1,
                                  float t) {
    float u = 1.0f - t;
    return p0 * (u * u * u) + c0 * (3.0f * t * u * u) + c1 * (3.0f * u * t * t) + p1 * (t * t * t);
}

Vector2 VectorTools::rotate(const Vector2& v, float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

}  // namespace Quendal
