/*
 * Grows a 2D box around points: the first usable one sets both corners and marks the box valid,
 * and later ones move whichever edges they pass.
 */
#include "Math/AABB.h"

#include <cmath>

namespace Quendal {

void AABB::clear() {
    Min = Vector2::Zero;
    Max = Vector2::Zero;
    Valid = 0;
}

void AABB::expandToInclude(const Vector2& point) {
    if (Valid == 1) {
        if (point.X < Min.X) Min.X = point.X;
        else if (point.X > Max.X) Max.X = point.X;
        if (point.Y < Min.Y) Min.Y = point.Y;
        else if (point.Y > Max.Y) Max.Y = point.Y;
        return;
    }
    Min = point;
    Max = point;
    // A NaN here leaves the box invalid, so the next point starts it afresh instead of being
    // compared with NaN.
    Valid = (std::isnan(point.X) || std::isnan(point.Y)) ? 0 : 1;
}

void AABB::expandToInclude(const AABB& other) {
    expandToInclude(other.Min);
    expandToInclude(other.Max);
}

bool AABB::contains(const Vector2& point) const {
    return Valid != 0 && Min.X <= point.X && point.X <= Max.X && Min.Y <= point.Y && point.Y <= Max.Y;
}

bool AABB::intersects(const AABB& other) const {
    return Min.X <= other.Max.X && Max.X >= other.Min.X && Min.Y <= other.Max.Y && Max.Y >= other.Min.Y;
}

}  // namespace Quendal
