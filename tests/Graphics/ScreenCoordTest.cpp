/*
 * Checks ScreenCoord's sum, 0.5 * 320 + 3 = 163 and 0.25 * 480 - 2 = 118, on a shared static
 * screen size that is put back for later tests.
 */
#include "Graphics/ScreenCoord.h"

#include <gtest/gtest.h>

using Quendal::ScreenCoord;
using Quendal::Vector2;

TEST(ScreenCoordTest, RelativePartScalesByTheScreenPerAxisThenTheOffsetAdds) {
    const Vector2 saved = ScreenCoord::sScreenSize;
    ScreenCoord::sScreenSize = Vector2(320, 480);
    const ScreenCoord coord(Vector2(0.5f, 0.25f), Vector2(3, -2));
    EXPECT_EQ(coord.toScreen(), Vector2(163, 118));
    EXPECT_EQ(ScreenCoord::toScreen(ScreenCoord(1, 1)), Vector2(320, 480));
    ScreenCoord::sScreenSize = saved;
}
