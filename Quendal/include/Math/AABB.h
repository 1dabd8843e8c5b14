#pragma once

#include "Math/Vector2.h"

namespace Quendal {

// Axis-aligned box. Corners are stored as given (never sorted); an invalid box
// contains nothing and the first point included makes it valid.
struct AABB {
    Vector2 Min;
    Vector2 Max;
    int Valid = 0;

    AABB() = default;
    AABB(const Vector2& min, const Vector2& max) : Min(min), Max(max), Valid(1) {}

    void clear();
    void expandToInclude(const Vector2& point);
    void expandToInclude(const AABB& other);
    bool contains(const Vector2& point) const;
    bool intersects(const AABB& other) const;
    Vector2 getCenter() const { return Min + (Max - Min) * 0.5f; }
};

}  // namespace Quendal
