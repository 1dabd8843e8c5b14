#pragma once

#include "Math/Vector2.h"

#include <vector>

namespace Tovik {

// The geometry of a temperature ray's beam, kept apart from GL and from the
// ray's state so that the strip and the solid can be checked on their own.
//
// Drawn, each path segment is a strip of 12 vertices: six stations of the
// profile table along the segment (three round the start, three round the
// end), a vertex either side of each. A matter beam is also made solid: one
// polygon per segment, at the drawn half-width times the shape factor, whose
// ends meet the neighbouring segments' edge lines at reflection joints.
//
// Lines are met in parametric form (a + t da = b + s db, solved with cross
// products), not slope-intercept, so vertical edges work; parallel lines
// have no crossing.
class BeamGeometry {
public:
    static const int kProfileEntries = 6;
    static const int kStripVertices = 12;

    // One segment's strip as the draw needs it.
    struct StripInput {
        Quendal::Vector2 from, to;
        float width = 0.8f;          // half-width, after the fade
        float widthFactor = 1.0f;    // 2.3 for matter
        float textureRepeat = 1.0f;  // 5.0 for matter
        float cellWidth = 1.0f;      // the grid's absolute cell width
        float textureLength = 16.0f;
        float u0 = 1.0f, u1 = 0.0f;  // (-1, 1) while the texture is mirrored
        Quendal::Vector2 offset;     // texture scroll
    };

    // The profile pairs (along, across) of the six stations.
    static const Quendal::Vector2 kProfile[kProfileEntries];

    // The half-width while fading: it swells to twice the radius at half the
    // fade and shrinks to nothing at its end; the radius itself when not fading.
    static float fadeWidth(float radius, float fadeTimer, float fadeLength);

    static void segmentStrip(const StripInput& in, Quendal::Vector2 positions[kStripVertices],
                             Quendal::Vector2 uvs[kStripVertices]);

    // Where the line through a along da meets the line through b along db;
    // false for parallel (or degenerate) lines, leaving out alone.
    static bool lineCrossing(const Quendal::Vector2& a, const Quendal::Vector2& da, const Quendal::Vector2& b,
                             const Quendal::Vector2& db, Quendal::Vector2& out);

    // A joint with a neighbouring segment P' -> Q' at half-width h: X1 is
    // where this segment's -n edge line (B, D) meets the neighbour's -n' line
    // through Q', X2 where the +n edge line (A, C) meets its +n' line. Form 1
    // writes X2 to plusCorner and X1 to minusCorner unless the edges would
    // cross over (X1 at least 0.1 farther than X2 from both P' and Q'), or
    // the lines are parallel; it says whether it wrote.
    static bool matterRayShapePt(const Quendal::Vector2& a, const Quendal::Vector2& b, const Quendal::Vector2& c,
                                 const Quendal::Vector2& d, const Quendal::Vector2& p2, const Quendal::Vector2& q2,
                                 float h, Quendal::Vector2& plusCorner, Quendal::Vector2& minusCorner);
    // Form 2: the last segment of a beam crossing back over an earlier
    // segment P' -> Q'. True, with the four points where this segment's
    // rectangle crosses that segment's, ordered along this segment's edges.
    static bool matterRayShapePt(const Quendal::Vector2& a, const Quendal::Vector2& b, const Quendal::Vector2& c,
                                 const Quendal::Vector2& d, const Quendal::Vector2& p2, const Quendal::Vector2& q2,
                                 float h, Quendal::Vector2 out[4]);

    // The solid of segment i of path (world points) at half-width h, in
    // world coordinates; reflected says whether the beam turned on mirrors
    // (only then are the joints and the end extensions adjusted). Empty when
    // the segment is degenerate or a corner is not finite.
    static std::vector<Quendal::Vector2> matterSegmentShape(const std::vector<Quendal::Vector2>& path, size_t i,
                                                            bool reflected, float h);
};

}  // namespace Tovik
