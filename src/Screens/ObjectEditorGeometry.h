#pragma once

#include "Math/Vector2.h"

#include <set>
#include <vector>

namespace Tovik {

// The object editor's point arithmetic, apart from the screen so it can be
// checked without a context: picking, snapping, the two-finger gestures, the
// insert and delete rules and the curve's sampling. Points are world
// positions unless a function says otherwise. The level editor snaps and
// turns its selection with the same functions.
namespace ObjectEditorGeometry {

// Taps farther than this many screen units from every point select nothing.
constexpr float kPickDistance = 50.0f;
// Rotation snaps to 5 degree steps.
constexpr float kAngleStepsPerRadian = 11.459155f;
constexpr float kAngleStep = 0.08726646f;
// A curve's segment is drawn as this many lines.
constexpr int kCurveLines = 9;

// The index of the point nearest to q (the lower index on a tie), or -1 when
// it lies kPickDistance screen units away or more, or there are no points.
// screenWidth / viewWidth converts world distances to screen units.
int pickPoint(const std::vector<Quendal::Vector2>& points, const Quendal::Vector2& q, float screenWidth,
              float viewWidth);

// Each coordinate to the nearest multiple of its step (halves away from
// zero); unchanged with snapping off.
Quendal::Vector2 snapPosition(const Quendal::Vector2& p, const Quendal::Vector2& step, bool snap);
// An angle to the nearest 5 degrees (halves away from zero).
float snapAngle(float radians);

// The turn from the previous to the current finger vector: its size from
// their dot product (unit vectors, clamped to [0, 1], so at most a quarter
// turn a frame), negative when the cross product is zero or more.
float rotationStep(Quendal::Vector2 previous, Quendal::Vector2 current);
// What one two-finger frame adds to the gesture's scale.
float scaleStep(const Quendal::Vector2& previous, const Quendal::Vector2& current, float viewWidth,
                float screenWidth);
// A point turned by angle about centre.
Quendal::Vector2 rotateAbout(const Quendal::Vector2& p, const Quendal::Vector2& centre, float angle);

// How many points one press of insert adds: whole segments of three on a
// curve, so that every segment keeps its four points; one otherwise.
int insertRepeats(size_t count, bool curve);
// One insertion after the selected point a (see the editor's insert rule).
// Returns the index to select afterwards: a + 1, or 0 after an insertion at
// the front of a curve.
int insertAfter(std::vector<Quendal::Vector2>& points, int a, bool curve);
// Removes the selected indices; false, nothing removed, when every point is
// selected (a shape or path never empties itself).
bool removeSelected(std::vector<Quendal::Vector2>& points, const std::set<int>& selected);

// Which of insert (5) and delete (6) a selection allows.
struct PointActions {
    bool insert = false;
    bool remove = false;
};
PointActions pointActions(size_t count, const std::set<int>& selected, bool curve);

// The points a curve is drawn through: per whole segment (four points from
// index 0, 3, 6, ...) kCurveLines + 1 points of the cubic Bezier curve, so
// kCurveLines lines. A trailing partial segment is not drawn.
std::vector<std::vector<Quendal::Vector2>> curveLines(const std::vector<Quendal::Vector2>& points);

// The mean of the points, which are moved so that it becomes (0, 0); (0, 0)
// for no points.
Quendal::Vector2 recentre(std::vector<Quendal::Vector2>& points);

}  // namespace ObjectEditorGeometry

}  // namespace Tovik
