#pragma once

#include "Math/Vector2.h"

namespace Quendal {

// A position on the screen given as a fraction of the screen plus an offset in
// points, so layouts and transitions work on any screen size.
//
// It lives with the graphics code rather than the screen layer because the
// sprite batch's default projection and the camera read the screen size, and
// the graphics library must not depend on the screens built on top of it.
struct ScreenCoord {
    Vector2 mRelative;
    Vector2 mOffset;

    constexpr ScreenCoord() = default;
    constexpr ScreenCoord(float relativeX, float relativeY) : mRelative(relativeX, relativeY) {}
    constexpr ScreenCoord(const Vector2& relative, const Vector2& offset) : mRelative(relative), mOffset(offset) {}

    // relative x sScreenSize (per component) + offset, in points.
    Vector2 toScreen() const;
    static Vector2 toScreen(ScreenCoord coord);

    // All zero until the app shell sets them at start-up.
    static Vector2 sScreenSize;         // the view size in points
    static Vector2 sDesignRes;          // the resolution the layouts were designed for (320 x 480)
    static Vector2 sResConvert;         // design resolution to screen factor
    static Vector2 sRealScreenSize;     // the physical size of the screen
    static Vector2 sRealScreenConvert;  // screen points per millimetre, for sizes in real-world units
};

}  // namespace Quendal
