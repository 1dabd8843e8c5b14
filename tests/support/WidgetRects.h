#pragma once

// Where widgets lie on the screen, for tests that keep a page's pieces from
// covering each other: rectangles from world positions and sizes, never
// from pixels, so they hold whatever a texture looks like.

#include "Graphics/GUI/Widget.h"
#include "Math/Vector2.h"

#include <ostream>

namespace TestSupport {

struct ScreenRect {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;

    bool overlaps(const ScreenRect& other) const {
        return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
    }
    bool inside(const ScreenRect& other) const {
        return minX >= other.minX && maxX <= other.maxX && minY >= other.minY && maxY <= other.maxY;
    }
};

inline std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << "[" << r.minX << ", " << r.minY << " .. " << r.maxX << ", " << r.maxY << "]";
}

// The widget's rectangle: world position +/- half its size; empty for null.
inline ScreenRect rectOf(Quendal::Widget* widget) {
    if (widget == nullptr) return {};
    const Quendal::Vector2 centre = widget->getWorldPosition();
    const Quendal::Vector2 half = widget->getSize() * 0.5f;
    return {centre.X - half.X, centre.Y - half.Y, centre.X + half.X, centre.Y + half.Y};
}

inline ScreenRect screenRect(const Quendal::Vector2& size) { return {0.0f, 0.0f, size.X, size.Y}; }

}  // namespace TestSupport
