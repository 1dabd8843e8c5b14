#pragma once

#include "Math/Vector2.h"

#include <string>
#include <vector>

namespace Tovik {

// The geometry of a pipe, kept apart from its sprites and GL so the outline,
// the lengths and the placement of the straight pieces and elbows can be
// checked on their own. Everything here is in the pipe's object space.
//
// A segmented path is the polyline through its points; a smooth path is a
// chain of cubic Bezier curves, curve c running from point 3c to point 3c + 3
// with 3c + 1 and 3c + 2 as its controls, so n points make (n - 1) / 3 curves
// and fewer than 4 points none.
//
// The unit vectors of the outlines come from the fast inverse square root and
// the mitre's two lengths from the exponent-halving square root (FastMath.h):
// the shapes of the shipped levels were laid out with them, and a pipe that
// comes out a hair wider or narrower would change where the fluid rests.
class PipeGeometry {
public:
    // Default bevel: a corner sharper than this gets two outline vertices on
    // its outer side instead of one long mitre point.
    static constexpr float kCornerBevelDegrees = 45.0f;
    // Chords per curve when a smooth pipe is measured.
    static const int kCurveLengthSteps = 24;

    // A straight piece or an elbow as the pipe places it.
    struct SpritePlacement {
        std::string name;  // "PipeSprite2", "ElbowSprite2": the index counts from 1
        std::string texture;
        Quendal::Vector2 position;
        float angle = 0.0f;  // radians
        Quendal::Vector2 scale;
    };

    // What the segmented pieces are placed with.
    struct SegmentedStyle {
        float width = 1.8f;
        float worldAngle = 0.0f;  // the pipe's world angle: pieces are never upside down on screen
        float endSegmentMinLength = 0.0f;
        bool addEndCaps = false;
        float cornerScaleFactor = 3.5f;
        float cornerAngleOffset = 0.0f;  // radians
        std::string straightTexture;
        // Corner textures by (180 - turn angle) in degrees, names without ".png".
        std::vector<std::pair<float, std::string>> corners;
    };

    // The path without repeated consecutive points: a zero-length segment
    // has no direction and would divide by its length.
    static std::vector<Quendal::Vector2> withoutRepeats(const std::vector<Quendal::Vector2>& path);

    static int curveCount(const std::vector<Quendal::Vector2>& path);
    // The point of curve c at parameter t (t outside [0, 1] extrapolates).
    static Quendal::Vector2 curvePoint(const std::vector<Quendal::Vector2>& path, int curve, float t);

    // One length per segment (segmented) or per curve (smooth); the total.
    static float lengths(const std::vector<Quendal::Vector2>& path, bool smooth, std::vector<float>& out);
    // The point a fraction t of the way along the pipe; (0, 0) for an empty path.
    static Quendal::Vector2 interpolate(const std::vector<Quendal::Vector2>& path, bool smooth,
                                        const std::vector<float>& lengths, float total, float t);

    // The outline around the polyline: the left side along it and the right
    // side back, wound clockwise (y up) like the polygons of object files so
    // that its edges' normals face out. Empty for fewer than 2 points.
    static std::vector<Quendal::Vector2> segmentedOutline(const std::vector<Quendal::Vector2>& path, float width);
    // The same round the curves, samples points per curve (at least 2).
    static std::vector<Quendal::Vector2> smoothOutline(const std::vector<Quendal::Vector2>& path, float width,
                                                       int samples);
    // The polygon with clockwise winding (y up); a counter-clockwise one is reversed.
    static void windClockwise(std::vector<Quendal::Vector2>& polygon);

    // Straight pieces then elbows of a segmented path.
    static std::vector<SpritePlacement> segmentedSprites(const std::vector<Quendal::Vector2>& path,
                                                         const SegmentedStyle& style);
    // The corner texture for a turn of that many degrees: the entry whose key
    // is nearest to 180 - turn; empty when there is none or its name is
    // shorter than 2 characters.
    static std::string cornerTexture(const std::vector<std::pair<float, std::string>>& corners, float turnDegrees);

    // The points left after trimming fraction x total off one end, walking
    // the straight segments from the start or from the end; in walking order.
    static std::vector<Quendal::Vector2> trimmed(const std::vector<Quendal::Vector2>& path, float total,
                                                 float fraction, bool fromStart);

    // The tube strip of a smooth pipe from its outline of n points: vertex 2i
    // is outline point i, vertex 2i + 1 the point across from it (n - 1 - i).
    // u grows by the mean step of the two sides per textureLength, from minUV.x;
    // v is minUV.y on the first side and maxUV.y on the other.
    static void tubeStrip(const std::vector<Quendal::Vector2>& outline, const Quendal::Vector2& minUV,
                          const Quendal::Vector2& maxUV, float textureLength, std::vector<Quendal::Vector2>& positions,
                          std::vector<Quendal::Vector2>& uvs);
};

}  // namespace Tovik
