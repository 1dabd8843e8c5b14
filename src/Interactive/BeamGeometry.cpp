/*
 * Turns a beam's path into vertices to draw and into polygons to collide with, using vector maths
 * alone and no stored state. Both outputs start from a segment's unit direction u and left normal
 * n. The solid begins as a rectangle with a and c on the +n edge and b and d on the -n edge; the
 * joint functions then move two of its corners or supply four extra points. Those functions write
 * their results only when they return true, so a refused joint leaves the square end standing.
 */
#include "Interactive/BeamGeometry.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const float kPi = 3.14159265f;
const float kCrossOver = 0.1f;   // how much farther X1 must lie than X2 to count as crossed over
const float kStartBack = 3.0f;   // the solid reaches this far behind the device's mouth
const float kEndAhead = 1.1f;    // and this far past the beam's end
const float kDegenerate = 1e-8f;

float cross(const Vector2& a, const Vector2& b) { return a.X * b.Y - a.Y * b.X; }

// Unit direction and left normal of p -> q; a degenerate segment keeps its
// undivided direction.
void frame(const Vector2& p, const Vector2& q, Vector2& u, Vector2& n) {
    u = q - p;
    const float length = u.length();
    if (length > kDegenerate) u = u / length;
    n = Vector2(-u.Y, u.X);
}

bool finite(const Vector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// The two crossings both forms start from.
struct Joint {
    Vector2 x1, x2, x3, x4;
    Vector2 u2, n2;
};

bool jointCrossings(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d, const Vector2& p2,
                    const Vector2& q2, float h, Joint& j) {
    frame(p2, q2, j.u2, j.n2);
    const Vector2 plus = q2 + j.n2 * h;
    const Vector2 minus = q2 - j.n2 * h;
    return BeamGeometry::lineCrossing(b, d - b, minus, j.u2, j.x1) &&
           BeamGeometry::lineCrossing(a, c - a, plus, j.u2, j.x2);
}

bool crossedOver(const Joint& j, const Vector2& p2, const Vector2& q2) {
    return (j.x1 - p2).length() >= (j.x2 - p2).length() + kCrossOver &&
           (j.x1 - q2).length() >= (j.x2 - q2).length() + kCrossOver;
}

}  // namespace

const Vector2 BeamGeometry::kProfile[kProfileEntries] = {
    Vector2(-1.0f, 0.1f), Vector2(-0.707f, 0.707f), Vector2(0.0f, 1.0f),
    Vector2(0.0f, 1.0f),  Vector2(0.707f, 0.707f),  Vector2(1.0f, 0.1f),
};

float BeamGeometry::fadeWidth(float radius, float fadeTimer, float fadeLength) {
    if (!(fadeTimer > 0.0f) || !(fadeLength > 0.0f)) return radius;
    // p runs from 0 to 1 as the timer runs down. With radius 0.8 and length 1, a timer of 0.5
    // gives p = 0.5 and s = 1, so both formulas meet at 1.6 and the width does not jump; a timer
    // of 0.25 gives about 1.13.
    const float p = std::max(0.0f, std::min(1.0f, (fadeLength - fadeTimer) / fadeLength));
    const float s = std::sin(kPi * p);
    return p <= 0.5f ? radius * (1.0f + s) : 2.0f * radius * s;
}

void BeamGeometry::segmentStrip(const StripInput& in, Vector2 positions[kStripVertices], Vector2 uvs[kStripVertices]) {
    Vector2 u, n;
    frame(in.from, in.to, u, n);
    const float length = (in.to - in.from).length();
    for (int k = 0; k < kProfileEntries; ++k) {
        const Vector2& entry = kProfile[k];
        // The first three stations are measured from the start, the others from the end. Width 0.8
        // and length 10 give -0.8, -0.57, 0, 10, 10.57 and 10.8; widthFactor widens the strip but
        // does not lengthen these caps.
        const float along = k < 3 ? in.width * entry.X : length + in.width * entry.X;
        const Vector2 centre = in.from + u * along;
        const float across = in.width * entry.Y * in.widthFactor;
        positions[2 * k] = centre + n * across;
        positions[2 * k + 1] = centre - n * across;
        // The scroll is added after the repeat, so a larger repeat does not speed it up. At along
        // 8, cell width 1, length 16 and repeat 1, U is -0.5 unmirrored and 1.5 mirrored, before
        // the scroll.
        const float texU =
            in.textureRepeat * (in.u1 + in.u0 * (-along * in.cellWidth / in.textureLength)) + in.u0 * in.offset.X;
        uvs[2 * k] = Vector2(texU, in.u0 * in.offset.Y);
        uvs[2 * k + 1] = Vector2(texU, 1.0f + in.u0 * in.offset.Y);
    }
}

bool BeamGeometry::lineCrossing(const Vector2& a, const Vector2& da, const Vector2& b, const Vector2& db,
                                Vector2& out) {
    const float den = cross(da, db);
    if (!(std::fabs(den) > 1e-9f)) return false;
    // For a = (0, 0), da = (2, 0), b = (3, -1), db = (0, 1), den is 2 and the numerator 3, so t =
    // 1.5 and the lines meet at (3, 0).
    const float t = cross(b - a, db) / den;
    const Vector2 x = a + da * t;
    if (!finite(x)) return false;
    out = x;
    return true;
}

bool BeamGeometry::matterRayShapePt(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d,
                                    const Vector2& p2, const Vector2& q2, float h, Vector2& plusCorner,
                                    Vector2& minusCorner) {
    Joint j;
    if (!jointCrossings(a, b, c, d, p2, q2, h, j) || crossedOver(j, p2, q2)) return false;
    // The outputs may be the caller's own a, b or c, d, so they are written only once the
    // crossings have been worked out.
    plusCorner = j.x2;
    minusCorner = j.x1;
    return true;
}

bool BeamGeometry::matterRayShapePt(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d,
                                    const Vector2& p2, const Vector2& q2, float h, Vector2 out[4]) {
    Joint j;
    if (!jointCrossings(a, b, c, d, p2, q2, h, j) || !crossedOver(j, p2, q2)) return false;
    const float span = (q2 - p2).length();
    // X2 lies on the neighbour's +n' edge line; being no farther than span from both ends of that
    // edge puts it between them.
    if ((j.x2 - (p2 + j.n2 * h)).length() > span || (j.x2 - (q2 + j.n2 * h)).length() > span) return false;
    if (!lineCrossing(a, c - a, q2 - j.n2 * h, j.u2, j.x3) || !lineCrossing(b, d - b, q2 + j.n2 * h, j.u2, j.x4))
        return false;
    // X2 and X3 both lie on this segment's +n edge, so their distance from a tells which is met
    // first. out[0] and out[1] then share one edge of the neighbour, out[2] and out[3] the other.
    const bool x2First = (j.x2 - a).length() <= (j.x3 - a).length();
    out[0] = x2First ? j.x2 : j.x3;
    out[1] = x2First ? j.x4 : j.x1;
    out[2] = x2First ? j.x3 : j.x2;
    out[3] = x2First ? j.x1 : j.x4;
    return true;
}

std::vector<Vector2> BeamGeometry::matterSegmentShape(const std::vector<Vector2>& path, size_t i, bool reflected,
                                                      float h) {
    std::vector<Vector2> polygon;
    if (i + 1 >= path.size()) return polygon;
    const size_t last = path.size() - 2;
    const Vector2& p = path[i];
    const Vector2& q = path[i + 1];
    Vector2 u, n;
    frame(p, q, u, n);
    if (!((q - p).length() > kDegenerate)) return polygon;
    // At a reflection joint the end stays on the path point; the neighbour's
    // edge lines then cut it.
    const Vector2 s = reflected && i > 0 ? p : p - u * kStartBack;
    const Vector2 e = reflected && i < last ? q : q + u * kEndAhead;
    Vector2 a = s + n * h, b = s - n * h, c = e + n * h, d = e - n * h;
    Vector2 crossing[4];
    bool crossesBack = false;
    if (reflected && path.size() > 2) {
        if (i < last) matterRayShapePt(a, b, c, d, path[i + 1], path[i + 2], h, c, d);
        if (i > 0) matterRayShapePt(a, b, c, d, path[i], path[i - 1], h, a, b);
        // j stops short of the last segment and the one joined to it, which the corner cut above
        // handles. With five points the last segment is 3, and 0 and 1 are tried; the first
        // crossing found ends the search.
        for (size_t j = 0; i == last && path.size() > 3 && j + 3 < path.size() && !crossesBack; ++j)
            crossesBack = matterRayShapePt(a, b, c, d, path[j], path[j + 1], h, crossing);
    }
    polygon.reserve(8);
    polygon.push_back(a);
    polygon.push_back(b);
    if (crossesBack) {
        // This order runs up the -n edge to the near crossing, over to the +n edge, along it, and
        // back at the far crossing, so the patch shared with the earlier segment is left out of
        // the polygon.
        for (int k : {1, 0, 2, 3}) polygon.push_back(crossing[k]);
    }
    polygon.push_back(d);
    polygon.push_back(c);
    for (const Vector2& v : polygon) {
        if (!finite(v)) return std::vector<Vector2>();
    }
    return polygon;
}

}  // namespace Tovik
