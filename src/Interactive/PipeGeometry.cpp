/*
 * Turns a pipe's path into lengths, points along it, a closed outline, sprite placements, a
 * shortened path and a textured strip. The functions keep no state between calls. lengths() yields
 * the table and total that interpolate() walks, and its segmented total is what trimmed() measures
 * its cut against. Both outline functions collect one side forwards and the other backwards, then
 * join them and wind the result clockwise; tubeStrip() relies on that layout to pair opposite
 * vertices.
 */
#include "Interactive/PipeGeometry.h"

#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "World/FastMath.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Tovik {

using Quendal::Logger;
using Quendal::Vector2;

namespace {

const float kPipeGeometryPi = 3.14159265f;
const float kDegreesPerRadian = 57.29578f;

Vector2 pipePerp(const Vector2& v) { return Vector2(-v.Y, v.X); }

// A zero vector stays zero: the magic estimate of 1/sqrt(0) is large but finite.
Vector2 fastUnit(const Vector2& v) { return v * fastInvSqrt(v.lengthSquared()); }

Vector2 pipeUnit(const Vector2& v) {
    const float length = v.length();
    return length > 0.0f ? v / length : Vector2();
}

// The turn is unsigned: 0 for straight on, 90 for a right angle, 180 for doubling back. A zero
// vector counts as no turn. Rounding can push the ratio just past 1, where acos gives NaN, hence
// the clamp.
float turnDegrees(const Vector2& in, const Vector2& out) {
    const float denominator = in.length() * out.length();
    if (!(denominator > 0.0f)) return 0.0f;
    return std::acos(std::clamp(in.dot(out) / denominator, -1.0f, 1.0f)) * kDegreesPerRadian;
}

std::vector<Vector2> joined(const std::vector<Vector2>& left, const std::deque<Vector2>& right) {
    std::vector<Vector2> outline(left);
    outline.insert(outline.end(), right.begin(), right.end());
    PipeGeometry::windClockwise(outline);
    return outline;
}

}  // namespace

std::vector<Vector2> PipeGeometry::withoutRepeats(const std::vector<Vector2>& path) {
    std::vector<Vector2> kept;
    kept.reserve(path.size());
    for (const Vector2& p : path) {
        // Only neighbours collapse: A A B A becomes A B A, so a closed path keeps its returning
        // end point.
        if (kept.empty() || kept.back() != p) kept.push_back(p);
    }
    return kept;
}

int PipeGeometry::curveCount(const std::vector<Vector2>& path) {
    return path.size() < 4 ? 0 : int((path.size() - 1) / 3);
}

Vector2 PipeGeometry::curvePoint(const std::vector<Vector2>& path, int curve, float t) {
    const size_t i = size_t(curve) * 3;
    // The end point 3c + 3 goes in ahead of the second control 3c + 2. Nothing checks the range,
    // so curve must lie below curveCount(path).
    return Quendal::VectorTools::bezierInterp(path[i], path[i + 1], path[i + 3], path[i + 2], t);
}

float PipeGeometry::lengths(const std::vector<Vector2>& path, bool smooth, std::vector<float>& out) {
    out.clear();
    float total = 0.0f;
    if (smooth) {
        for (int c = 0; c < curveCount(path); ++c) {
            float length = 0.0f;
            Vector2 previous = curvePoint(path, c, 0.0f);
            for (int k = 1; k <= kCurveLengthSteps; ++k) {
                const Vector2 next = curvePoint(path, c, float(k) / float(kCurveLengthSteps));
                length += (next - previous).length();
                previous = next;
            }
            out.push_back(length);
            total += length;
        }
        return total;
    }
    // interpolate() drops repeats in the same way, which keeps entry i here matched to its points
    // i and i + 1.
    const std::vector<Vector2> points = withoutRepeats(path);
    for (size_t i = 1; i < points.size(); ++i) {
        out.push_back((points[i] - points[i - 1]).length());
        total += out.back();
    }
    return total;
}

Vector2 PipeGeometry::interpolate(const std::vector<Vector2>& path, bool smooth, const std::vector<float>& lengths,
                                  float total, float t) {
    // Below 0 there is no pipe to walk back along: the start it is.
    const float d = std::clamp(t, 0.0f, 1.0f) * total;
    const std::vector<Vector2> points = smooth ? path : withoutRepeats(path);
    const size_t entries = smooth ? std::min(lengths.size(), size_t(curveCount(points)))
                                  : std::min(lengths.size(), points.empty() ? 0 : points.size() - 1);
    float before = 0.0f;
    for (size_t i = 0; i < entries; ++i) {
        const float length = lengths[i];
        // With lengths 2 and 3, total 5 and t 0.6, d is 3: the first entry ends at 2, so the point
        // lies (3 - 2) / 3 of the way along the second. On a curve that share serves as the Bezier
        // parameter, which is only roughly a share of its arc length.
        if (before + length >= d) {
            const float along = length > 0.0f ? (d - before) / length : 0.0f;
            if (smooth) return curvePoint(points, int(i), along);
            return points[i] + (points[i + 1] - points[i]) * along;
        }
        before += length;
    }
    return Vector2();
}

std::vector<Vector2> PipeGeometry::segmentedOutline(const std::vector<Vector2>& input, float width) {
    const std::vector<Vector2> path = withoutRepeats(input);
    const size_t n = path.size();
    if (n < 2) return std::vector<Vector2>();
    const float h = width * 0.5f;
    const float bevel = kCornerBevelDegrees / kDegreesPerRadian;
    std::vector<Vector2> left;
    std::deque<Vector2> right;
    for (size_t i = 0; i < n; ++i) {
        const Vector2& p = path[i];
        // Both point back against the direction of travel. An end point sets just one and leaves
        // the other zero, so m becomes the plain normal of the end segment.
        Vector2 a, b;
        if (i == 0) {
            a = fastUnit(path[0] - path[1]);
        } else if (i == n - 1) {
            b = fastUnit(path[n - 2] - path[n - 1]);
        } else {
            a = fastUnit(path[i - 1] - p);
            b = fastUnit(p - path[i + 1]);
        }
        // For a path along +x this is about (0, -1), so the list called left takes the side at y =
        // -h; joined() settles the final winding.
        const Vector2 m = fastUnit(pipePerp((a + b) * 0.5f));
        float distance = h;
        int bevelSide = 0;  // 1 left, -1 right
        if (i != 0 && i != n - 1) {
            const Vector2 mPerp(m.Y, -m.X);
            const float denominator = fastSqrt(m.lengthSquared()) * fastSqrt(b.lengthSquared());
            const float dot = b.dot(mPerp);
            // A path doubling back on itself has no offset direction; the
            // acos must not see a ratio past 1 from the estimated lengths.
            const float ratio = denominator > 1e-12f ? std::clamp(dot / denominator, -1.0f, 1.0f) : 1.0f;
            // theta is half the turn, since b is measured against the bisector. A 60 degree turn
            // gives 30 and a mitre of h / cos 30, about 1.15 h, which keeps both edges h away from
            // their segments.
            const float theta = std::acos(ratio);
            distance = h / std::cos(theta);
            // With theta at half the turn, this begins past a 90 degree turn. At 120 degrees the
            // plain mitre would reach 2 h; the bevel uses h / cos 30, about 1.15 h, and the single
            // vertex on the inner side takes that shorter distance too.
            if (theta > bevel) {
                distance = h / std::cos(theta * 0.5f);
                bevelSide = b.X * a.Y - b.Y * a.X <= 0.0f ? 1 : -1;
            }
            Logger::printf("JDQ", Logger::SEV_DEBUG, "i: %i angle: %f distance: %f dot: %f\n", int(i),
                           double(theta), double(distance), double(dot));
        }
        // Each direction lies halfway between m and one segment's normal, so at h / cos(theta / 2)
        // the bevel vertex sits on that segment's own edge line.
        const Vector2 alongA = fastUnit(m + pipePerp(a));
        const Vector2 alongB = fastUnit(m + pipePerp(b));
        if (bevelSide == 1) {
            left.push_back(p + alongA * distance);
            left.push_back(p + alongB * distance);
        } else {
            left.push_back(p + m * distance);
        }
        if (bevelSide == -1) {
            // push_front reverses the order: A goes in before B so that the way back reads B, then
            // A.
            right.push_front(p - alongA * distance);
            right.push_front(p - alongB * distance);
        } else {
            right.push_front(p - m * distance);
        }
    }
    return joined(left, right);
}

std::vector<Vector2> PipeGeometry::smoothOutline(const std::vector<Vector2>& path, float width, int samples) {
    // One sample would make step divide by zero.
    const int s = std::max(samples, 2);
    const float h = width * 0.5f;
    const float step = 1.0f / float(s - 1);
    std::vector<Vector2> left;
    std::deque<Vector2> right;
    for (int c = 0; c < curveCount(path); ++c) {
        for (int k = 0; k < s; ++k) {
            // At a curve's ends the neighbours fall at t = -step and 1 + step, which curvePoint()
            // extrapolates. A joint is sampled by both its curves: two curves with 3 samples give
            // 6 points a side, 12 in all.
            const Vector2 before = curvePoint(path, c, float(k - 1) * step);
            const Vector2 q = curvePoint(path, c, float(k) * step);
            const Vector2 after = curvePoint(path, c, float(k + 1) * step);
            const Vector2 m = fastUnit(pipePerp((fastUnit(after - q) + fastUnit(q - before)) * 0.5f));
            left.push_back(q + m * h);
            right.push_front(q - m * h);
        }
    }
    if (left.empty()) return std::vector<Vector2>();
    return joined(left, right);
}

void PipeGeometry::windClockwise(std::vector<Vector2>& polygon) {
    float twiceArea = 0.0f;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[(i + 1) % polygon.size()];
        // Shoelace sum, positive for counter-clockwise with y up: the square (0,0), (1,0), (1,1),
        // (0,1) adds up to 2 and is reversed. Reversing keeps points i and n - 1 - i opposite each
        // other, as tubeStrip() needs.
        twiceArea += a.X * b.Y - b.X * a.Y;
    }
    if (twiceArea > 0.0f) std::reverse(polygon.begin(), polygon.end());
}

std::string PipeGeometry::cornerTexture(const std::vector<std::pair<float, std::string>>& corners,
                                        float turnDegrees) {
    const std::pair<float, std::string>* nearest = nullptr;
    for (const auto& entry : corners) {
        // For a turn of 60 the target is 120, so key 135 beats key 90, 15 off against 30. On a tie
        // the earlier entry stays.
        if (nearest == nullptr ||
            std::fabs(entry.first - (180.0f - turnDegrees)) < std::fabs(nearest->first - (180.0f - turnDegrees))) {
            nearest = &entry;
        }
    }
    if (nearest == nullptr || nearest->second.size() < 2) return std::string();
    return nearest->second;
}

std::vector<PipeGeometry::SpritePlacement> PipeGeometry::segmentedSprites(const std::vector<Vector2>& input,
                                                                          const SegmentedStyle& style) {
    std::vector<SpritePlacement> placed;
    std::vector<Vector2> path = withoutRepeats(input);
    const size_t n = path.size();
    if (n < 2) return placed;
    // Short end pieces are stretched outwards so an elbow never hides them.
    if ((path[1] - path[0]).length() < style.endSegmentMinLength)
        path[0] = path[1] - pipeUnit(path[1] - path[0]) * style.endSegmentMinLength;
    if ((path[n - 1] - path[n - 2]).length() < style.endSegmentMinLength)
        path[n - 1] = path[n - 2] + pipeUnit(path[n - 1] - path[n - 2]) * style.endSegmentMinLength;
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector2 d = path[i + 1] - path[i];
        float alpha = std::atan2(d.Y, d.X);
        // The wrap into [0, 2 pi) needs the next line because fmod keeps a negative sign. At world
        // angle 0 a piece along +x has w = 270 degrees, outside 45 to 225, and is flipped to 180;
        // one along -x has w = 90 and stays at 180, so both are drawn alike.
        float w = std::fmod(alpha + style.worldAngle - kPipeGeometryPi * 0.5f, 2.0f * kPipeGeometryPi);
        if (w < 0.0f) w += 2.0f * kPipeGeometryPi;
        if (!(w >= kPipeGeometryPi * 0.25f && w <= kPipeGeometryPi * 1.25f)) alpha += kPipeGeometryPi;
        SpritePlacement piece;
        piece.name = "PipeSprite" + std::to_string(i + 1);
        piece.texture = style.straightTexture;
        piece.position = (path[i] + path[i + 1]) * 0.5f;
        piece.angle = alpha;
        piece.scale = Vector2(d.length(), style.width);
        placed.push_back(piece);
    }
    // Without end caps just the inner points qualify, so k - 1 and k + 1 exist; a two-point path
    // then gets no elbow.
    const size_t first = style.addEndCaps ? 0 : 1;
    const size_t last = style.addEndCaps ? n : n - 1;
    for (size_t k = first; k < last; ++k) {
        Vector2 in(1.0f, 0.0f), out(1.0f, 0.0f);
        if (!style.addEndCaps) {
            in = pipeUnit(path[k] - path[k - 1]);
            out = pipeUnit(path[k + 1] - path[k]);
        }
        const std::string texture = cornerTexture(style.corners, turnDegrees(in, out));
        if (texture.empty()) continue;
        const float size = style.width * style.cornerScaleFactor;
        SpritePlacement elbow;
        elbow.name = "ElbowSprite" + std::to_string(k + 1);
        elbow.texture = texture + ".png";
        elbow.position = path[k];
        elbow.angle = std::atan2(out.Y, out.X) + style.cornerAngleOffset;
        // A clockwise turn (y up) mirrors the texture: in (1, 0) and out (0, -1) give 1, hence a
        // negative x scale. The unsigned turn picks the same texture for both sides.
        elbow.scale = Vector2(in.Y * out.X - in.X * out.Y > 0.0f ? -size : size, size);
        placed.push_back(elbow);
    }
    return placed;
}

std::vector<Vector2> PipeGeometry::trimmed(const std::vector<Vector2>& path, float total, float fraction,
                                           bool fromStart) {
    std::vector<Vector2> walk = withoutRepeats(path);
    if (!fromStart) std::reverse(walk.begin(), walk.end());
    const float cut = std::clamp(fraction, 0.0f, 1.0f) * total;
    // The loop below starts at walk[1] and would lose the first point, so an uncut path returns
    // here.
    if (!(cut > 0.0f)) return walk;
    std::vector<Vector2> kept;
    float before = 0.0f;
    for (size_t j = 1; j < walk.size(); ++j) {
        const float length = (walk[j] - walk[j - 1]).length();
        const float reached = before + length;
        // With segments 2 and 3, total 5 and fraction 0.6 the cut is 3: the first segment goes,
        // and the second is entered a third of the way along. A cut landing right on a point adds
        // no extra one.
        if (before < cut && cut < reached) kept.push_back(walk[j - 1] + (walk[j] - walk[j - 1]) * ((cut - before) / length));
        if (reached >= cut) kept.push_back(walk[j]);
        before = reached;
    }
    return kept;
}

void PipeGeometry::tubeStrip(const std::vector<Vector2>& outline, const Vector2& minUV, const Vector2& maxUV,
                             float textureLength, std::vector<Vector2>& positions, std::vector<Vector2>& uvs) {
    const size_t n = outline.size();
    const size_t pairs = n / 2;
    positions.resize(pairs * 2);
    uvs.resize(pairs * 2);
    float s = 0.0f;
    for (size_t i = 0; i < pairs; ++i) {
        const Vector2& near = outline[i];
        const Vector2& across = outline[n - 1 - i];
        if (i > 0) {
            // outline[n - i] is the point across from outline[i - 1]. Sides advancing 2 and 4 with
            // a textureLength of 6 add 3 / 6 = 0.5 to u; textureLength must not be zero.
            const float steps = (near - outline[i - 1]).length() + (across - outline[n - i]).length();
            s += steps * 0.5f / textureLength;
        }
        positions[2 * i] = near;
        positions[2 * i + 1] = across;
        uvs[2 * i] = Vector2(minUV.X + s, minUV.Y);
        uvs[2 * i + 1] = Vector2(minUV.X + s, maxUV.Y);
    }
}

}  // namespace Tovik
