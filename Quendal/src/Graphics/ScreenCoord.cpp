/*
 * Converts relative coordinates to screen units: the relative part scales with the shared screen
 * size, and the offset is added unscaled.
 */
#include "Graphics/ScreenCoord.h"

namespace Quendal {

Vector2 ScreenCoord::sScreenSize;
Vector2 ScreenCoord::sDesignRes;
Vector2 ScreenCoord::sResConvert;
Vector2 ScreenCoord::sRealScreenSize;
Vector2 ScreenCoord::sRealScreenConvert;

Vector2 ScreenCoord::toScreen() const {
    return mRelative * sScreenSize + mOffset;
}

Vector2 ScreenCoord::toScreen(ScreenCoord coord) {
    return coord.toScreen();
}

}  // namespace Quendal
