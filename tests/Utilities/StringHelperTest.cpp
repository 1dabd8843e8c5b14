/*
 * Checks the string helpers: splitting, path surgery, number formatting, placeholder filling,
 * relative path checks and UTF-8 decoding. The helpers are called as static functions and no state
 * passes between the tests. Property lists appear only as the source of values for placeholders.
 */
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <gtest/gtest.h>

using namespace Quendal;

TEST(StringHelperTest, SplitKeepsInnerEmptyPieces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(StringHelper::split("a,,b,", ','), (V{"a", "", "b"}));
    // A separator ends a piece, so the nothing after the last one adds no piece: "," gives one
    // empty string, not two.
    EXPECT_EQ(StringHelper::split(",", ','), (V{""}));
    EXPECT_EQ(StringHelper::split("", ','), V{});
    V out{"keep"};
    // This overload appends to the vector and leaves what it already holds.
    StringHelper::split("x", ',', out);
    EXPECT_EQ(out, (V{"keep", "x"}));
}

TEST(StringHelperTest, PathHelpers) {
    struct Case {
        std::string got, expected;
    } cases[] = {
        {StringHelper::removeLastPathComponent("/a/b/c"), "/a/b/"},
        {StringHelper::removeLastPathComponent("/a/b/"), "/a/"},
        {StringHelper::removeLastPathComponent("/"), ""},
        {StringHelper::removeLastPathComponent("abc"), "abc"},
        {StringHelper::appendPath("/base/", "/rel"), "/base/rel"},
        {StringHelper::appendPath("/base//", "rel"), "/base//rel"},
        {StringHelper::getExtension("/Tovik/Data/x.xml"), ".xml"},
        {StringHelper::getExtension("/Tovik/v1.2/file"), ".2/file"},
        {StringHelper::getExtension("noext"), "noext"},
        {StringHelper::removeExtension("/a/b.png"), "/a/b"},
        {StringHelper::changeExtension("/a/b.png", ".webp"), "/a/b.webp"},
        {StringHelper::getPath("/a/b.png"), "/a/"},
        {StringHelper::getPath("b.png"), ""},
        {StringHelper::removePath("/a/b.png"), "b.png"},
        {StringHelper::cleanLineEnding("line\r"), "line"},
        {StringHelper::cleanLineEnding("li\rne\r"), "li\rne\r"},
        {StringHelper::toLower(std::string("AbC\0DEF", 7)), "abc"},
    };
    // The path helpers work on text alone. An extension runs from the last dot even across a
    // slash, which is why "/Tovik/v1.2/file" gives ".2/file". Joining drops one slash at the seam,
    // so "/base//" keeps its other one. The explicit length 7 carries the zero byte into the
    // string, and toLower ends there.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    EXPECT_TRUE(StringHelper::stringContains("abc", ""));
}

TEST(StringHelperTest, NumbersAsPrintfWrites) {
    EXPECT_EQ(StringHelper::intToStr(-12), "-12");
    EXPECT_EQ(StringHelper::uIntToStr(4000000000u), "4000000000");
    // 2.5 is an exact tie and rounds to the even digit, giving 2 rather than 3.
    EXPECT_EQ(StringHelper::floatToStr(2.5f, 0), "2");
    EXPECT_EQ(StringHelper::floatToStr(-0.001f, 2), "-0.00");
    EXPECT_EQ(StringHelper::vector2ToStr(Vector2(1, -0.5f)), "1.00000000 -0.50000000");
}

TEST(StringHelperTest, FormatString) {
    PropertyList n;
    n.setValueForKey("n", Property(5));
    EXPECT_EQ(StringHelper::formatString("%n coins", n), "5 coins");
    EXPECT_EQ(StringHelper::formatString("100% sure", n), "100% sure");
    // The same text loses its percent sign when the list is empty, but keeps it above, where the
    // list has an entry.
    EXPECT_EQ(StringHelper::formatString("100% sure", PropertyList()), "100 sure");
    EXPECT_EQ(StringHelper::formatString("a%%b", n), "ab");

    PropertyList level;
    level.setValueForKey("level", Property(3));
    // Here %l is enough to pick level, and the x after it stays as text.
    EXPECT_EQ(StringHelper::formatString("Level %lx!", level), "Level 3x!");
    EXPECT_EQ(StringHelper::formatString("%q", level), "q");
}

TEST(StringHelperTest, SafeRelativePaths) {
    EXPECT_TRUE(StringHelper::isSafeRelativePath("Levels/level1"));
    // Two dots inside a name are not a step to the parent folder.
    EXPECT_TRUE(StringHelper::isSafeRelativePath("a..b"));
    EXPECT_FALSE(StringHelper::isSafeRelativePath(""));
    EXPECT_FALSE(StringHelper::isSafeRelativePath("/etc/passwd"));
    EXPECT_FALSE(StringHelper::isSafeRelativePath("../x"));
    EXPECT_FALSE(StringHelper::isSafeRelativePath("a/../../x"));
}

TEST(UTF8HelperTest, LengthsAndCodePoints) {
    struct Case {
        unsigned int byte;
        int len;
    } cases[] = {{0x41, 1}, {0xC3, 2}, {0xE2, 3}, {0xF0, 4}, {0x80, 0}, {0xF8, 0}, {0x1E2, 3}};
    // Only the low byte counts, so 0x1E2 is read as 0xE2 and gives 3. A continuation byte such as
    // 0x80 cannot start a character and gives 0.
    for (const Case& c : cases) EXPECT_EQ(UTF8Helper::getNumCodeBytes(c.byte), c.len) << c.byte;
    const unsigned char euro[] = {0xE2, 0x82, 0xAC};
    // The payload bits are 2, 2 and 0x2C, so the result is 0x2000 + 0x80 + 0x2C = 0x20AC.
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(euro, 3), 0x20AC);
    const unsigned char e[] = {0xC3, 0xA9};
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(e, 2), 0xE9);
    // The array holds two bytes, so reading five before refusing the length would run past its
    // end.
    EXPECT_EQ(UTF8Helper::decimalForUTF8Bytes(e, 5), 0);
}
