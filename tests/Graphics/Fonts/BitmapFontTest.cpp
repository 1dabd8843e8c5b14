#include "Graphics/Fonts/BitmapFont.h"

#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

#include "FontTestSupport.h"
#include "IO/IOTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quendal;
using FontTest::Char;
using FontTest::charElement;
using FontTest::fontXml;
using IOTestSupport::TempDir;
using IOTestSupport::writeFile;

namespace {

// A stand-in page: only its pixel size matters to the glyphs added on it.
class SizedPage : public Texture {
public:
    SizedPage(unsigned width, unsigned height) : Texture("picture.png", TT_TEXTURE2D, TextureSettings()) {
        width_ = width;
        height_ = height;
    }
};

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    }
    void TearDown() override { Logger::mMinimalSeverityToLog = mSavedSeverity; }

    // Loads a font from the given XML; the load has reported when this returns.
    int load(BitmapFont& font, const std::string& xml) {
        const std::string path = mDir / "font.xml";
        writeFile(path, xml);
        FontTest::LoadResult loaded;
        font.load(path, loaded.callback());
        EXPECT_EQ(&font, loaded.font);
        return loaded.result;
    }

    // Advances a 10, b 12, c 5, d 5, space 4, "?" 6; kerning a-b -2; line height 16.
    void loadLetters(BitmapFont& font, const std::string& extraChars = "") {
        std::string chars;
        for (const Char& c : {Char{'a', 0, 0, 8, 10, 1, 2, 10, 0}, Char{'b', 8, 0, 10, 12, 0, 0, 12, 0},
                              Char{'c', 0, 16, 4, 8, 0, 4, 5, 0}, Char{'d', 4, 16, 4, 8, 0, 4, 5, 0},
                              Char{' ', 0, 0, 0, 0, 0, 0, 4, 0}, Char{'?', 8, 16, 6, 12, 0, 0, 6, 0}})
            chars += charElement(c);
        ASSERT_EQ(1, load(font,
                          fontXml("lineHeight=\"16\" base=\"12\" scaleW=\"64\" scaleH=\"32\" pages=\"1\"",
                                  chars + extraChars, "<kerning first=\"97\" second=\"98\" amount=\"-2\"/>\n")));
    }

    int mSavedSeverity = 0;
    TempDir mDir;
};

TEST_F(BitmapFontTest, LoadsMetricsGlyphsAndPagesTimesDrawScale) {
    BitmapFont font;
    const std::string chars =
        charElement({'A', 16, 8, 20, 30, 2, 4, 30, 1}) + charElement({'B', 0, 0, 8, 8, 0, 0, 8, 0});
    ASSERT_EQ(1, load(font, fontXml("lineHeight=\"40\" base=\"32\" scaleW=\"64\" scaleH=\"128\" drawScale=\"0.5\"",
                                    chars, "<kerning first=\"65\" second=\"66\" amount=\"-4\"/>\n",
                                    "<page id=\"0\" file=\"a.png\"/><page id=\"1\" file=\"b.png\"/>")));
    EXPECT_EQ("Test Sans", font.getFace());
    EXPECT_FLOAT_EQ(20.0f, font.getLineHeight());
    EXPECT_FLOAT_EQ(16.0f, font.getBase());
    EXPECT_EQ((std::vector<std::string>{"a.png", "b.png"}), font.getPageFileNames());

    unsigned index = 0;
    const BitmapFont::GlyphInfo& a = font.getGlyph(index, "A");
    EXPECT_EQ(unsigned('A'), a.code);
    EXPECT_EQ(Rect(16.0f / 64, 8.0f / 128, 20.0f / 64, 30.0f / 128), a.uv);
    EXPECT_EQ(Vector2(10, 15), a.size);
    EXPECT_EQ(Vector2(1, 2), a.offset);
    EXPECT_FLOAT_EQ(15.0f, a.xAdvance);
    EXPECT_EQ(1, a.page);
    index = 0;
    EXPECT_FLOAT_EQ(-2.0f, font._getKern(a, font.getGlyph(index, "B")));
    EXPECT_FLOAT_EQ(0.0f, font._getKern(font.getGlyph(index, "B"), a));
    for (unsigned code : {0u, 10u, 13u, 0x2028u}) EXPECT_TRUE(font.hasGlyph(code)) << code;
}

TEST_F(BitmapFontTest, MalformedCharsAndPagesAreSkipped) {
    BitmapFont font;
    const std::string chars = charElement({'A', 0, 0, 8, 8, 0, 0, 8, 0}) +
                              charElement({'B', 0, 0, 8, 8, 0, 0, 8, 1}) +   // no page 1
                              charElement({'C', 0, 0, 8, 8, 0, 0, 8, -1}) +  // no page -1
                              "<char id=\"68\" x=\"0\" y=\"0\" width=\"8\" height=\"8\" page=\"0\"/>\n";
    testing::internal::CaptureStderr();
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    ASSERT_EQ(1, load(font, fontXml("lineHeight=\"10\" base=\"8\" scaleW=\"64\" scaleH=\"64\"", chars)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(font.hasGlyph('A'));
    EXPECT_FALSE(font.hasGlyph('B'));
    EXPECT_FALSE(font.hasGlyph('C'));
    EXPECT_FALSE(font.hasGlyph('D'));
    EXPECT_NE(std::string::npos, log.find("char 66 skipped, page 1 of 1"));

    // A page name that would leave the fonts folder keeps its slot but no name.
    BitmapFont unsafe;
    ASSERT_EQ(1, load(unsafe, fontXml("lineHeight=\"10\" base=\"8\" scaleW=\"64\" scaleH=\"64\"", chars, "",
                                      "<page id=\"0\" file=\"../../etc/x.png\"/><page id=\"1\" file=\"/abs.png\"/>")));
    EXPECT_EQ((std::vector<std::string>{"", ""}), unsafe.getPageFileNames());
}

TEST_F(BitmapFontTest, UnusableFilesReportNotRead) {
    const std::string valid = charElement({'A', 0, 0, 8, 8, 0, 0, 8, 0});
    struct Case {
        const char* name;
        std::string xml;
    };
    const Case cases[] = {
        {"not xml", "this is not a font"},
        {"other root", "<notfont><common lineHeight=\"1\" base=\"1\" scaleW=\"1\" scaleH=\"1\"/></notfont>"},
        {"no common", "<font><chars>" + valid + "</chars></font>"},
        {"zero page size", fontXml("lineHeight=\"10\" base=\"8\" scaleW=\"0\" scaleH=\"64\"", valid)},
        {"no line height", fontXml("base=\"8\" scaleW=\"64\" scaleH=\"64\"", valid)},
    };
    for (const Case& test : cases) {
        BitmapFont font;
        EXPECT_EQ(3, load(font, test.xml)) << test.name;
        EXPECT_EQ(0u, font.getGlyphCount()) << test.name;
    }
    BitmapFont missing;
    FontTest::LoadResult loaded;
    missing.load(mDir / "missing.xml", loaded.callback());
    EXPECT_EQ(3, loaded.result);
}

TEST_F(BitmapFontTest, MeasuresLinesAdvancesAndKerning) {
    BitmapFont font;
    loadLetters(font);
    // a 10 - 2 (kerned with b) + b 12, then c 5 + d 5 on the second line.
    EXPECT_EQ(Vector2(40, 2 * 16 * 2), font.measureString("ab\ncd", 2.0f));
    EXPECT_EQ(Vector2(0, 0), font.measureString("", 2.0f));
    // "\r\n" ends two lines; a code point without a glyph measures nothing.
    EXPECT_EQ(Vector2(10, 3 * 16), font.measureString("a\r\nc\xE2\x82\xAC", 1.0f));
    EXPECT_EQ(Vector2(0, 16), font.measureCharacter('\n', 3.0f));
    EXPECT_EQ(Vector2(30, 48), font.measureCharacter('a', 3.0f));
    EXPECT_EQ(Vector2(0, 0), font.measureCharacter('z', 3.0f));
    // Stray and cut-short UTF-8 bytes are stepped over, never read past.
    EXPECT_EQ(Vector2(15, 16), font.measureString(std::string("a\x80\xC3") + "c" + "\xE2\x82", 1.0f));
}

TEST_F(BitmapFontTest, MissingGlyphFallsBackToQuestionMarkThenSmallestCode) {
    BitmapFont font;
    loadLetters(font);
    const std::string text = "\xE2\x82\xAC" "a";  // euro sign, then a
    unsigned index = 0;
    EXPECT_EQ(unsigned('?'), font.getGlyph(index, text).code);
    EXPECT_EQ(2u, index) << "left on the last byte of the sequence";
    ++index;
    EXPECT_EQ(unsigned('a'), font.getGlyph(index, text).code);

    BitmapFont noQuestion;
    ASSERT_EQ(1, load(noQuestion, fontXml("lineHeight=\"10\" base=\"8\" scaleW=\"64\" scaleH=\"64\"",
                                          charElement({'A', 0, 0, 8, 8, 0, 0, 8, 0}))));
    index = 0;
    const BitmapFont::GlyphInfo& fallback = noQuestion.getGlyph(index, "z");
    EXPECT_EQ(0u, fallback.code);
    EXPECT_EQ(0.0f, fallback.xAdvance);
}

TEST_F(BitmapFontTest, WordWrapBreaksBetweenWords) {
    BitmapFont font;
    loadLetters(font);
    // "aaa" is 30 wide, "ccc" 15, a space 4: the third word no longer fits in 66.
    int lines = 1;
    EXPECT_EQ("aaa ccc \naaa ", font.wrapString(lines, "aaa ccc aaa", 1.0f, 66.0f));
    EXPECT_EQ(2, lines);

    // Fits: unchanged, but its own line breaks are counted.
    lines = 1;
    EXPECT_EQ("aaa\nbbb", font.wrapString(lines, "aaa\nbbb", 1.0f, 66.0f));
    EXPECT_EQ(2, lines);

    // A word holding a line break starts the next line afresh.
    lines = 1;
    EXPECT_EQ("aaa ccc \naaa\nddd ", font.wrapString(lines, "aaa ccc aaa\nddd", 1.0f, 66.0f));
    EXPECT_EQ(3, lines);

    // A first word wider than the line is put on a line of its own.
    lines = 1;
    EXPECT_EQ("\naaaaaaaa ", font.wrapString(lines, "aaaaaaaa", 1.0f, 66.0f));
    EXPECT_EQ(2, lines);
}

TEST_F(BitmapFontTest, CharacterWrapBreaksAnywhere) {
    BitmapFont font;
    loadLetters(font);
    font.setWrapMode(BitmapFont::WM_CHARACTER);
    int lines = 1;
    // 10 + 10 + 10 fits in 35, the fourth a does not.
    EXPECT_EQ("aaa\naaa\nc", font.wrapString(lines, "aaaaaa\rc", 1.0f, 35.0f));
    EXPECT_EQ(3, lines);
    lines = 1;
    EXPECT_EQ("aa", font.wrapString(lines, "aa", 1.0f, 35.0f));
    EXPECT_EQ(1, lines);
    // Multi-byte code points are moved whole.
    EXPECT_EQ("aaa\xE2\x82\xAC\na", font.wrapString("aaa\xE2\x82\xAC" "a", 1.0f, 35.0f));
}

TEST_F(BitmapFontTest, WrapInSizeKeepsFittingTextAndShrinksTallText) {
    BitmapFont font;
    loadLetters(font);
    float outScale = 0.0f;
    EXPECT_EQ("ab-cd", font.wrapStringInSize(outScale, "ab-cd", 1.0f, Vector2(200, 100)));
    EXPECT_EQ(1.0f, outScale);
    EXPECT_EQ("a - b\n", font.wrapStringInSize(outScale, "a - b\r\n", 1.0f, Vector2(200, 100)));

    // Wider than the box: breaks after the hyphen, which keeps no space.
    EXPECT_EQ("aaa-\nbbb ", font.wrapStringInSize(outScale, "aaa-bbb", 1.0f, Vector2(40, 100)));
    EXPECT_EQ(1.0f, outScale);

    // Eight words of 30 in lines of 66 make four lines of 16 = 64, too tall
    // for 40: the scale search finds the largest scale whose lines fit, three
    // words a line, each line's words and spaces 102 at scale 1.
    const std::string text = "aaa aaa aaa aaa aaa aaa aaa aaa";
    const std::string wrapped = font.wrapStringInSize(outScale, text, 1.0f, Vector2(66, 40));
    EXPECT_NEAR(outScale, 66.0f / 102.0f, 0.002f);
    EXPECT_LE(outScale, 66.0f / 102.0f);
    int lines = 1;
    EXPECT_EQ(wrapped, font.wrapString(lines, text, outScale, 66.0f));
    EXPECT_EQ(lines, 3);
}

// What a fit gives lies inside its box, across and down, as the font measures
// it (the space a word wrap leaves at a line's end counts). Words stay whole
// while shrinking the scale, down to half the scale asked for, can fit them;
// a word wider than a line even then is broken within itself.
TEST_F(BitmapFontTest, WrapInSizeFitsTheBoxAcrossAndDown) {
    struct Case {
        const char* label;
        std::string text;
        Vector2 box;
        float leastScale;  // the fit shrinks no further than this
        bool wholeWords;   // every word of the text is a word of the result
    };
    const std::string longWord(24, 'a');  // 240 wide: no line of 66 holds it at half the scale
    const Case cases[] = {
        {.label = "fits as it is", .text = "ab cd", .box = Vector2(200, 20), .leastScale = 1.0f, .wholeWords = true},
        {.label = "wraps at the scale asked", .text = "aaa ccc aaa", .box = Vector2(66, 40), .leastScale = 1.0f,
         .wholeWords = true},
        {.label = "too many lines: shrinks", .text = "aaa aaa aaa aaa aaa aaa aaa aaa", .box = Vector2(66, 40),
         .leastScale = 0.6f, .wholeWords = true},
        {.label = "its own lines too many: shrinks", .text = "aaa\naaa\naaa", .box = Vector2(66, 40),
         .leastScale = 0.8f, .wholeWords = true},
        {.label = "a word a little too wide shrinks whole", .text = "aaaaaaaa", .box = Vector2(66, 40),
         .leastScale = 0.8f, .wholeWords = true},
        {.label = "one long word breaks within itself", .text = longWord, .box = Vector2(66, 100),
         .leastScale = 1.0f, .wholeWords = false},
        {.label = "a long word among short ones", .text = "cd " + longWord + " cd", .box = Vector2(66, 100),
         .leastScale = 1.0f, .wholeWords = false},
        {.label = "a long word in a low box", .text = "cd " + longWord + " cd", .box = Vector2(66, 40),
         .leastScale = 0.5f, .wholeWords = false},
        {.label = "breaks after a hyphen", .text = "aaa-bbb", .box = Vector2(40, 100), .leastScale = 1.0f,
         .wholeWords = false},
    };
    BitmapFont font;
    loadLetters(font);
    const auto words = [](const std::string& text) {
        std::vector<std::string> out;
        std::string word;
        for (const char c : text + " ") {
            if (c != ' ' && c != '\n') {
                word += c;
            } else if (!word.empty()) {
                out.push_back(word);
                word.clear();
            }
        }
        return out;
    };
    const auto glyphs = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        float outScale = 0.0f;
        const std::string wrapped = font.wrapStringInSize(outScale, c.text, 1.0f, c.box);
        const Vector2 drawn = font.measureString(wrapped, outScale);
        EXPECT_LE(drawn.X, c.box.X) << wrapped;
        EXPECT_LE(drawn.Y, c.box.Y) << wrapped;
        EXPECT_LE(outScale, 1.0f);
        EXPECT_GE(outScale, c.leastScale);
        EXPECT_EQ(glyphs(c.text), glyphs(wrapped)) << "no character lost or added";
        if (c.wholeWords) {
            EXPECT_EQ(words(c.text), words(wrapped)) << wrapped;
        }
    }
}

// Every line break the font knows ends a word, the line separator (U+2028)
// as a newline does: a word a little too wide shrinks whole though a word
// after the break is too long for any line and is broken within itself.
TEST_F(BitmapFontTest, WrapInSizeEndsAWordAtEveryLineBreak) {
    BitmapFont font;
    loadLetters(font);
    const std::string shortWord(8, 'a');  // 80 wide: whole in a line of 66 from a scale of 0.8 down
    const std::string longWord(24, 'a');  // 240 wide: no line of 66 holds it at half the scale
    for (const std::string separator : {"\n", "\xE2\x80\xA8"}) {
        SCOPED_TRACE(separator == "\n" ? "newline" : "line separator");
        float outScale = 0.0f;
        const std::string wrapped =
            font.wrapStringInSize(outScale, shortWord + separator + longWord, 1.0f, Vector2(66, 100));
        EXPECT_EQ(wrapped.rfind(shortWord + separator, 0), 0u) << wrapped;
        EXPECT_LE(outScale, 66.0f / 80.0f);
        const Vector2 drawn = font.measureString(wrapped, outScale);
        EXPECT_LE(drawn.X, 66.0f) << wrapped;
        EXPECT_LE(drawn.Y, 100.0f) << wrapped;
    }
}

// A text the box cannot hold even at the smallest scale the fit allows: the
// fit draws it at that scale and says so, in one line of the log.
TEST_F(BitmapFontTest, WrapInSizeReportsATextItCannotFit) {
    struct Case {
        const char* label;
        const char* text;
        Vector2 box;
    };
    const Case cases[] = {
        {.label = "a line taller than the box", .text = "aaa", .box = Vector2(66, 4)},
        {.label = "a glyph wider than the box", .text = "b", .box = Vector2(5, 100)},
        {.label = "no box at all", .text = "ab cd", .box = Vector2(0, 0)},
        {.label = "a box of no number", .text = "ab", .box = Vector2(std::nanf(""), 40)},
    };
    BitmapFont font;
    loadLetters(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Logger::mMinimalSeverityToLog = Logger::SEV_DEBUG;
        testing::internal::CaptureStderr();
        float outScale = 0.0f;
        bool fits = true;
        font.wrapStringInSize(outScale, fits, c.text, 2.0f, c.box);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fits);
        EXPECT_FLOAT_EQ(outScale, 2.0f * BitmapFont::SMALLEST_FIT_SHARE);
        size_t reports = 0;
        for (size_t at = log.find("does not fit"); at != std::string::npos; at = log.find("does not fit", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << log;
        EXPECT_EQ(log.find("GOOD!"), std::string::npos) << log;
    }
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    float outScale = 0.0f;
    bool fits = false;
    font.wrapStringInSize(outScale, fits, "aaa aaa aaa", 1.0f, Vector2(40, 40));
    EXPECT_TRUE(fits);
}

// The fonts of Japanese, Korean and both Chinese wrap by character, by the
// rules those languages are set with: Chinese and Japanese break between any
// two ideographs or kana, but no line starts with closing punctuation or ends
// with an opening bracket; Korean, and Latin words inside any of them, break
// at spaces, and the space a break takes is not drawn. Every glyph advances
// 10, so a width of 35 holds three and one of 45 four.
TEST_F(BitmapFontTest, CharacterWrapKeepsTheLineBreakingRulesOfChineseJapaneseAndKorean) {
    struct Case {
        const char* label;
        const char* text;
        float width;
        const char* wrapped;
        int lines;
    };
    const Case cases[] = {
        {.label = "a full stop moves with the kana before it", .text = "あいう。", .width = 35.0f,
         .wrapped = "あい\nう。", .lines = 2},
        {.label = "an ideographic comma the same", .text = "漢字漢、字", .width = 35.0f, .wrapped = "漢字\n漢、字",
         .lines = 2},
        {.label = "a small kana and a closing bracket start no line", .text = "あい「うっ」", .width = 45.0f,
         .wrapped = "あい\n「うっ」", .lines = 2},
        {.label = "Korean breaks at the space", .text = "가나 다라마", .width = 45.0f, .wrapped = "가나\n다라마",
         .lines = 2},
        {.label = "Korean words of a line each", .text = "가나다 라마바 사", .width = 35.0f,
         .wrapped = "가나다\n라마바\n사", .lines = 3},
        {.label = "a Latin word inside Japanese stays whole", .text = "あいabcd", .width = 45.0f,
         .wrapped = "あい\nabcd", .lines = 2},
        {.label = "a word longer than the line breaks where it must", .text = "abcdabcd", .width = 35.0f,
         .wrapped = "abc\ndab\ncd", .lines = 3},
        {.label = "a break written in the text stays", .text = "가\n나다라마", .width = 35.0f,
         .wrapped = "가\n나다라\n마", .lines = 3},
    };
    std::string chars;
    int x = 0;
    for (const char* glyphs : {"abcd ", "あいう。「」っ漢字、", "가나다라마바사"}) {
        const std::string text = glyphs;
        for (unsigned i = 0; i < text.size(); ++i) {
            const unsigned code = BitmapFont()._getGlyphKey(i, text);
            chars += charElement(Char{int(code), x % 64, 0, 8, 10, 0, 0, 10, 0});
            x += 8;
        }
    }
    BitmapFont font;
    ASSERT_EQ(1, load(font, fontXml("lineHeight=\"16\" base=\"12\" scaleW=\"64\" scaleH=\"32\"", chars)));
    font.setWrapMode(BitmapFont::WM_CHARACTER);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int lines = 1;
        EXPECT_EQ(c.wrapped, font.wrapString(lines, c.text, 1.0f, c.width));
        EXPECT_EQ(c.lines, lines);
    }
}

// The scale search stops at a precision relative to the scale: a fixed one
// below a float's spacing there would never be reached and the search would
// not end. The same text in the same box, all scaled alike, must fit at
// every magnitude (a font with a tiny line height is drawn at scales
// like these by the layout helpers, which aim at a line height in points).
TEST_F(BitmapFontTest, WrapInSizeEndsWithAFitAtHugeScales) {
    BitmapFont font;
    loadLetters(font);
    const std::string text = "aaa aaa aaa aaa aaa aaa aaa aaa";
    for (const float magnitude : {1.0f, 1.0e3f, 3.0e5f, 4.0e6f, 1.0e9f}) {
        SCOPED_TRACE(magnitude);
        const Vector2 box(66.0f * magnitude, 40.0f * magnitude);
        float outScale = 0.0f;
        const std::string wrapped = font.wrapStringInSize(outScale, text, magnitude, box);
        EXPECT_LT(outScale, magnitude);
        EXPECT_GT(outScale, 0.5f * magnitude);
        int lines = 1;
        EXPECT_EQ(wrapped, font.wrapString(lines, text, outScale, box.X));
        EXPECT_LE(font.measureString(wrapped, outScale).X, box.X);
        EXPECT_LE(float(lines) * 16.0f * outScale, box.Y);
    }
}

// Line metrics past any page are clamped, so the wrap measure's scale search
// works with numbers it can compare.
TEST_F(BitmapFontTest, LineMetricsOutOfRangeAreClamped) {
    struct Case {
        const char* label;
        const char* common;
        float lineHeight;
        float base;
    };
    const Case cases[] = {
        {.label = "huge", .common = "lineHeight=\"1e30\" base=\"3e38\"", .lineHeight = 8192.0f, .base = 8192.0f},
        {.label = "negative", .common = "lineHeight=\"-16\" base=\"-1e30\"", .lineHeight = 0.0f, .base = 0.0f},
        {.label = "huge draw scale", .common = "lineHeight=\"16\" base=\"12\" drawScale=\"1e30\"",
         .lineHeight = 8192.0f, .base = 8192.0f},
        {.label = "in range", .common = "lineHeight=\"16\" base=\"12\" drawScale=\"2\"", .lineHeight = 32.0f,
         .base = 24.0f},
    };
    const std::string chars = charElement(Char{'a', 0, 0, 8, 10, 1, 2, 10, 0}) + charElement(Char{' ', 0, 0, 0, 0, 0, 0, 4, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BitmapFont font;
        ASSERT_EQ(1, load(font, fontXml(std::string(c.common) + " scaleW=\"64\" scaleH=\"64\"", chars)));
        EXPECT_FLOAT_EQ(font.getLineHeight(), c.lineHeight);
        EXPECT_FLOAT_EQ(font.getBase(), c.base);
        float outScale = 0.0f;
        font.wrapStringInSize(outScale, "a a a a a a", 1.0f, Vector2(30, 20));
        EXPECT_TRUE(std::isfinite(outScale));
    }
}

TEST_F(BitmapFontTest, AddedGlyphShrinksToTheLineAndJoinsThePages) {
    BitmapFont font;
    ASSERT_EQ(1, load(font, fontXml("lineHeight=\"40\" base=\"32\" scaleW=\"64\" scaleH=\"64\"",
                                    charElement({'A', 0, 0, 8, 8, 0, 0, 8, 0}))));
    SharedPtr<Texture> picture(new SizedPage(128, 64));
    font.addGlyphKey(0xE000, Rect(32, 16, 40, 80), Vector2(40, 80), Vector2(3, -5), 50.0f, picture);
    font.addGlyphKey(0xE001, Rect(0, 0, 16, 16), Vector2(16, 16), Vector2(0, 0), 20.0f, picture);

    ASSERT_EQ(1u, font.getPageTextures().size());
    const std::string text = "\xEE\x80\x80";
    unsigned index = 0;
    const BitmapFont::GlyphInfo& glyph = font.getGlyph(index, text);
    EXPECT_EQ(0xE000u, glyph.code);
    EXPECT_EQ(Vector2(20, 40), glyph.size);
    EXPECT_EQ(Vector2(3, -5), glyph.offset);
    EXPECT_FLOAT_EQ(25.0f, glyph.xAdvance);
    EXPECT_EQ(Rect(0.25f, 0.25f, 40.0f / 128, 80.0f / 64), glyph.uv);
    EXPECT_EQ(0, glyph.page);
    EXPECT_EQ(Vector2(25, 40), font.measureString(text, 1.0f));
}

}  // namespace
