/*
 * Checks how colours are made from floats, integers, HSV and text, and how the nearest palette
 * entry is chosen, comparing exact channel values so that a change in rounding or clamping shows.
 */
#include "Math/Color.h"

#include <gtest/gtest.h>

using Quendal::Color;

TEST(ColorTest, FloatConstructorTruncatesAndClamps) {
    EXPECT_EQ(Color(1.0f, 0.5f, -0.2f, 2.0f), Color(255, 127, 0, 255));
    // 0.999 x 255 is 254.7, which truncates to 254; rounding would give 255.
    EXPECT_EQ(Color(0.999f, 0.0f, 0.0f, 1.0f).r, 254);
    EXPECT_EQ(Color(300, -5, 10, 255), Color(255, 0, 10, 255));
}

// Hue 360 is not wrapped to 0: it ends the last sector, a step short of full blue, instead of
// giving red.
TEST(ColorTest, FromHSVSectors) {
    struct Case {
        float h, s, v;
        Color expected;
    } cases[] = {
        {0, 0, 0.5f, Color(127, 127, 127, 255)},
        {120, 1, 1, Color(0, 255, 0, 255)},
        {0, 1, 1, Color(255, 0, 0, 255)},
        {240, 1, 1, Color(0, 0, 255, 255)},
        {360, 1, 1, Color(255, 0, 254, 255)},
    };
    for (const Case& c : cases) {
        Color got = Color::fromHSV(c.h, c.s, c.v);
        EXPECT_EQ(got, c.expected) << "h=" << c.h << " got " << int(got.r) << " " << int(got.g) << " "
                                   << int(got.b);
    }
}

TEST(ColorTest, ClosestColorRules) {
    const Color palette[] = {Color(10, 10, 10, 7), Color(10, 10, 10, 9), Color(100, 0, 0, 255),
                             Color(0, 100, 0, 255)};
    int index = -1;
    // An exact match ends the search with its own alpha.
    Color c = Color::getClosestColor(Color(10, 10, 10, 255), index, palette, 4);
    // Entries 0 and 1 differ only in alpha, which the match ignores.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(c.a, 7);
    // Equal distance to entries 2 and 3: the first wins.
    Color::getClosestColor(Color(50, 50, 0, 255), index, palette + 2, 2);
    // The index counts from the pointer passed in, so 0 here means entry 2.
    EXPECT_EQ(index, 0);
    // An empty palette gives opaque black and leaves the index alone.
    index = 99;
    EXPECT_EQ(Color::getClosestColor(Color::Red, index, palette, 0), Color(0, 0, 0, 255));
    EXPECT_EQ(index, 99);
}

TEST(ColorTest, ParsingClamps) {
    // Without a fourth number, alpha is 255.
    EXPECT_EQ(Color::parseColorFromString("300 -5 10"), Color(255, 0, 10, 255));
    EXPECT_EQ(Color::parseColorFromStringRGBA("1 2 3 4"), Color(1, 2, 3, 4));
}
