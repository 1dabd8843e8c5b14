/*
 * Holds a rectangle as a corner plus an extent, zero by default; nothing is range-checked, so a
 * negative width or height stays as given.
 */
#pragma once

#include "Math/Vector2.h"

namespace Quendal {

struct Rect {
    Vector2 UpperLeft;
    Vector2 Size;

    constexpr Rect() = default;
    constexpr Rect(const Vector2& upperLeft, const Vector2& size) : UpperLeft(upperLeft), Size(size) {}
    constexpr Rect(float x, float y, float w, float h) : UpperLeft(x, y), Size(w, h) {}

    static const Rect UnitRect;

    constexpr bool operator==(const Rect& o) const { return UpperLeft == o.UpperLeft && Size == o.Size; }
};

}  // namespace Quendal
