/*
 * Does the arithmetic behind editing a list of points: finding the tapped one, snapping, turning
 * and scaling, and adding or removing points. The functions keep no state; the caller owns the
 * point list and the selection and passes both in. pointActions tells which edits a selection
 * allows, insertRepeats how often insertAfter is to run, and the index insertAfter returns is the
 * one to pass to its next run.
 */
#include "Screens/ObjectEditorGeometry.h"

#include "Math/VectorTools.h"

#include <algorithm>
#include <cmath>

namespace Tovik {
namespace ObjectEditorGeometry {

using Quendal::Vector2;

namespace {

float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The integer part of v + half a unit away from zero: rounds halves outwards.
float roundOut(float v) { return std::trunc(v + 0.5f * sign(v)); }

}  // namespace

int pickPoint(const std::vector<Vector2>& points, const Vector2& q, float screenWidth, float viewWidth) {
    int nearest = -1;
    float best = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const float d = (points[i] - q).length();
        if (nearest < 0 || d < best) {
            nearest = int(i);
            best = d;
        }
    }
    // The negated test also turns away a NaN width, and it comes before the division below.
    if (nearest < 0 || !(viewWidth > 0.0f)) return -1;
    // On a 1000 unit wide screen showing 20 world units, a point 0.5 away is 25 screen units off
    // and is picked; one 1.0 away is exactly 50 off and is not.
    return screenWidth * best / viewWidth < kPickDistance ? nearest : -1;
}

Vector2 snapPosition(const Vector2& p, const Vector2& step, bool snap) {
    if (!snap) return p;
    Vector2 out = p;
    // A step of 0 leaves that axis free and avoids dividing by 0. With a step of 10, 15 goes to 20
    // and -15 to -20.
    if (step.X != 0.0f) out.X = step.X * roundOut(p.X / step.X);
    if (step.Y != 0.0f) out.Y = step.Y * roundOut(p.Y / step.Y);
    return out;
}

// For 0.1 radians: 0.1 x 11.459 is 1.146, which rounds to 1 step, so 0.0873 radians.
float snapAngle(float radians) { return roundOut(radians * kAngleStepsPerRadian) * kAngleStep; }

// The vectors are taken by value because they are normalised in place.
float rotationStep(Vector2 previous, Vector2 current) {
    if (previous.length() > 1e-8f) previous = previous * (1.0f / previous.length());
    if (current.length() > 1e-8f) current = current * (1.0f / current.length());
    // Rounding can lift the dot product of two unit vectors just above 1, where acos would return
    // NaN.
    const float dot = std::clamp(previous.X * current.X + previous.Y * current.Y, 0.0f, 1.0f);
    const float step = std::acos(dot);
    const float cross = previous.X * current.Y - previous.Y * current.X;
    // acos gives only the size; the cross product supplies the direction. From (1, 0) to (0, 1)
    // the cross product is 1, so the result is minus a quarter turn.
    return cross >= 0.0f ? -step : step;
}

float scaleStep(const Vector2& previous, const Vector2& current, float viewWidth, float screenWidth) {
    // With 20 world units across 1000 screen units, fingers moving from 200 to 300 apart add 20 x
    // 100 / 1000 x 0.1 = 0.2.
    return viewWidth * (current.length() - previous.length()) / screenWidth * 0.1f;
}

Vector2 rotateAbout(const Vector2& p, const Vector2& centre, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector2 d = p - centre;
    return centre + Vector2(c * d.X - s * d.Y, s * d.X + c * d.Y);
}

// Fills up to the next count of the form 3n + 1: 4 points get 3 more, 5 get 2 and 6 get 1, each
// ending at 7.
int insertRepeats(size_t count, bool curve) { return curve ? 3 - int((count + 2) % 3) : 1; }

int insertAfter(std::vector<Vector2>& points, int a, bool curve) {
    const int count = int(points.size());
    if (a < 0 || a >= count) return a;
    const bool last = a == count - 1;
    if (curve) {
        const Vector2 added = points[size_t(a)] + Vector2(5.0f, 2.0f);
        // The last point is tested before the first, so a curve of a single point grows at its
        // back.
        if (last) {
            points.push_back(added);
        } else if (a == 0) {
            points.insert(points.begin(), added);
            // Makes the return value 0, the index of the new front point.
            a = -1;
        }
        return a + 1;
    }
    // The last point's neighbour is the first one: a shape is treated as closed, so the new point
    // halves the closing edge.
    const Vector2 next = points[last ? 0 : size_t(a + 1)];
    Vector2 added = (points[size_t(a)] + next) * 0.5f;
    // With one point, or from the second of two, the midpoint would lie on a
    // point: the new one goes off to the side.
    if (count == 1 || (count == 2 && a == 1)) added = added + Vector2(5.0f, 5.0f);
    points.insert(points.begin() + a + 1, added);
    return a + 1;
}

bool removeSelected(std::vector<Vector2>& points, const std::set<int>& selected) {
    size_t inside = 0;
    for (int index : selected) {
        if (index >= 0 && size_t(index) < points.size()) ++inside;
    }
    // Only indices inside the list count towards the total, so stale ones cannot block a removal.
    // An empty list also ends here.
    if (inside >= points.size()) return false;
    // From the back, so the indices still to go stay where they were.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (*it >= 0 && size_t(*it) < points.size()) points.erase(points.begin() + *it);
    }
    return true;
}

PointActions pointActions(size_t count, const std::set<int>& selected, bool curve) {
    PointActions actions;
    if (selected.size() == 1) {
        actions.insert = true;
        actions.remove = count > 1;
    } else if (selected.size() > 1) {
        actions.remove = selected.size() < count;
    }
    if (curve) {
        // -2 matches neither 0 nor the last index, so without a single selected point a curve
        // allows no insertion. This replaces the insert rule above, while remove stays as set.
        const int only = selected.size() == 1 ? *selected.begin() : -2;
        actions.insert = only == 0 || (count > 0 && only == int(count) - 1);
    }
    return actions;
}

std::vector<std::vector<Vector2>> curveLines(const std::vector<Vector2>& points) {
    std::vector<std::vector<Vector2>> segments;
    // Neighbouring segments share an end point, hence steps of 3: seven points give segments from
    // 0 and 3.
    for (size_t start = 0; start + 3 < points.size(); start += 3) {
        std::vector<Vector2> line;
        for (int k = 0; k <= kCurveLines; ++k) {
            line.push_back(Quendal::VectorTools::bezierInterp(points[start], points[start + 1], points[start + 3],
                                                              points[start + 2], float(k) * 0.11111111f));
        }
        segments.push_back(line);
    }
    return segments;
}

Vector2 recentre(std::vector<Vector2>& points) {
    // Keeps the division by the count below from dividing by 0.
    if (points.empty()) return Vector2();
    Vector2 sum;
    for (const Vector2& p : points) sum = sum + p;
    const Vector2 mean = sum * (1.0f / float(points.size()));
    for (Vector2& p : points) p = p - mean;
    return mean;
}

}  // namespace ObjectEditorGeometry
}  // namespace Tovik
