#include "Graphics/Fonts/TextRenderer.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"

#include "FontTestSupport.h"
#include "Graphics/TestPngWriter.h"
#include "IO/IOTestSupport.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace Quendal;
using FontTest::Char;
using FontTest::charElement;
using FontTest::fontXml;
using IOTestSupport::TempDir;
using IOTestSupport::writeFile;
using TestSupport::GLTestContext;
using TestSupport::rgba;

namespace {

const uint32_t kBlack = rgba(0, 0, 0, 255);
const uint32_t kWhite = rgba(255, 255, 255, 255);
const uint32_t kRed = rgba(255, 0, 0, 255);
const uint32_t kGreen = rgba(0, 255, 0, 255);
const uint32_t kBlue = rgba(0, 0, 255, 255);

// One 32 x 32 page: "A" white, "B" red over green (top half, bottom half),
// "?" blue, each 8 x 8 and advancing 8; line height 10, base 8. At scale 4 a
// glyph covers 32 x 32 points and lines are 40 apart.
void writeFont(const std::string& dir) {
    std::vector<uint8_t> px(32 * 32 * 4, 0);
    auto fill = [&](int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* p = &px[(size_t(y) * 32 + size_t(x)) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
    };
    fill(0, 0, 8, 8, 255, 255, 255);
    fill(8, 0, 8, 4, 255, 0, 0);
    fill(8, 4, 8, 4, 0, 255, 0);
    fill(16, 0, 8, 8, 0, 0, 255);
    ASSERT_TRUE(GraphicsTest::writePng(dir + "/page0.png", px.data(), 32, 32));
    std::string chars;
    for (const Char& c : {Char{'A', 0, 0, 8, 8, 0, 0, 8, 0}, Char{'B', 8, 0, 8, 8, 0, 0, 8, 0},
                          Char{'?', 16, 0, 8, 8, 0, 0, 8, 0}, Char{' ', 24, 0, 0, 0, 0, 0, 8, 0}})
        chars += charElement(c);
    writeFile(dir + "/test.xml", fontXml("lineHeight=\"10\" base=\"8\" scaleW=\"32\" scaleH=\"32\"", chars));
}

class TextRendererTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (HasFatalFailure()) return;
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(256, 256);
        SpriteBatch::setDefaultProjectionMatrix();

        writeFont(mDir.path());
        FontManager* fonts = FontManager::getInstancePtr();
        mSavedTexturePath = fonts->mTexturePath;
        fonts->mTexturePath = mDir.path() + "/";
        fonts->addFont("test", mDir / "test.xml");
        mFont = fonts->getFont("test");
        ASSERT_NE(nullptr, mFont);
        ASSERT_EQ(1u, mFont->getPageTextures().size());
    }

    void TearDown() override {
        FontManager::getInstancePtr()->removeAllFonts();
        FontManager::getInstancePtr()->mTexturePath = mSavedTexturePath;
        ScreenCoord::sScreenSize = mSavedScreenSize;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Draws one string in a batch of its own.
    void draw(const std::string& text, Vector2 pos, SpriteBatch::Justification justification, float angle = 0.0f) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        TextRenderer::drawString(mBatch, mFont, text, pos, angle, 4.0f, Color(255, 255, 255, 255), justification);
        mBatch.flush();
    }

    void drawClipped(const std::string& text, Vector2 pos, Rect clip) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        TextRenderer::drawStringClipped(mBatch, 3, mFont, text, pos, clip, 0.0f, 4.0f, Color(255, 255, 255, 255),
                                        SpriteBatch::JUSTIFY_LEFT);
        mBatch.flush();
    }

    // Colour at a point of the default projection (points, y down).
    static uint32_t at(int x, int y) { return GLTestContext::readPixel(x, 255 - y); }

    struct Probe {
        int x, y;
        uint32_t expected;
    };
    static void expectPixels(const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            char where[64];
            std::snprintf(where, sizeof(where), "at (%d, %d): 0x%08x", p.x, p.y, at(p.x, p.y));
            EXPECT_EQ(p.expected, at(p.x, p.y)) << where;
        }
    }

    int mSavedSeverity = 0;
    Vector2 mSavedScreenSize;
    std::string mSavedTexturePath;
    TempDir mDir;
    BitmapFont* mFont = nullptr;
    SpriteBatch mBatch;
};

TEST_F(TextRendererTest, LeftJustifiedGlyphsSitRightOfThePenWithTheirTexturesUpright) {
    draw("AB", Vector2(16, 16), SpriteBatch::JUSTIFY_LEFT);
    // A over x 16..48, B over 48..80, both y 16..48; B's red half on top.
    expectPixels({{32, 32, kWhite}, {64, 22, kRed}, {64, 42, kGreen}, {100, 32, kBlack}, {32, 60, kBlack},
                  {10, 32, kBlack}});
}

TEST_F(TextRendererTest, RightJustifiedLinesShareTheLeftEdgeOfTheWidest) {
    draw("AB\nA", Vector2(200, 100), SpriteBatch::JUSTIFY_RIGHT);
    // Width 64: both lines start at x 136; the second line 40 lower.
    expectPixels({{152, 116, kWhite}, {184, 106, kRed}, {152, 156, kWhite}, {184, 156, kBlack},
                  {210, 116, kBlack}});
}

TEST_F(TextRendererTest, CentredLinesAreEachCentredOnThePen) {
    draw("AB\nA", Vector2(128, 20), SpriteBatch::JUSTIFY_CENTER);
    // Line 1 over x 96..160, line 2 (width 32) over 112..144, 40 lower.
    expectPixels({{104, 36, kWhite}, {152, 26, kRed}, {128, 76, kWhite}, {104, 76, kBlack}, {152, 76, kBlack}});
}

TEST_F(TextRendererTest, MissingCodePointDrawsTheQuestionMark) {
    draw("\xE2\x82\xAC" "A", Vector2(16, 16), SpriteBatch::JUSTIFY_LEFT);
    expectPixels({{32, 32, kBlue}, {64, 32, kWhite}});
}

TEST_F(TextRendererTest, LineBreaksStepAcrossTheWritingDirection) {
    // A quarter turn: the pen moves down the screen, lines step to the left.
    draw("AA\r\nA", Vector2(100, 16), SpriteBatch::JUSTIFY_LEFT, 3.14159265f / 2.0f);
    // Glyph squares keep their place (offsets are not rotated): first A at
    // (100..132, 16..48), the second 32 further down; "\r\n" steps two lines.
    expectPixels({{116, 32, kWhite}, {116, 64, kWhite}, {116, 96, kBlack}, {36, 32, kWhite}, {76, 32, kBlack}});
}

TEST_F(TextRendererTest, ClippedGlyphsShowOnlyTheirPartInsideWithTheMatchingTexturePart) {
    // Clip top at y 32 cuts B in half: the lower half shows green all the way
    // up to the edge, which it would not if the texture were squeezed.
    drawClipped("B", Vector2(16, 16), Rect(0, 32, 200, 200));
    expectPixels({{32, 34, kGreen}, {32, 44, kGreen}, {32, 28, kBlack}});

    // The right edge is taken one point in: x 0 + 41 - 1 = 40.
    drawClipped("AA", Vector2(16, 100), Rect(0, 0, 41, 200));
    expectPixels({{20, 116, kWhite}, {38, 116, kWhite}, {42, 116, kBlack}, {60, 116, kBlack}});

    // Wholly above or below the clip: nothing, while the pen still advances
    // so later glyphs keep their places.
    glClear(GL_COLOR_BUFFER_BIT);
    drawClipped("A\nB", Vector2(16, 150), Rect(0, 170, 200, 20));
    // A covers 150..182 (cut to 170..182); B on the next line (base 8 x 4 =
    // 32 lower) covers 182..214, cut at the clip's bottom at 190: only the
    // top of its red half shows.
    expectPixels({{32, 165, kBlack}, {32, 176, kWhite}, {32, 186, kRed}, {32, 200, kBlack}});
}

// The batch's own text calls are the text renderer's: the same quads.
TEST_F(TextRendererTest, SpriteBatchTextCallsDrawWhatTheRendererDraws) {
    const Color white(255, 255, 255, 255);
    auto verts = [&](const std::function<void()>& drawText) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        drawText();
        const std::vector<SpriteBatch::DrawAction*>* actions = mBatch.getLayerActions(5);
        std::vector<float> out;
        for (size_t a = 0; actions != nullptr && a < actions->size(); ++a)
            for (const PositionTextureColorVert& v : (*actions)[a]->verts) out.insert(out.end(), {v.x, v.y, v.u, v.v});
        mBatch.flush();
        return out;
    };
    const Rect clip(0, 32, 200, 200);
    const std::vector<float> direct = verts([&] {
        TextRenderer::drawString(mBatch, 5, mFont, "AB\nA", Vector2(30, 10), 0.2f, 2.0f, white, SpriteBatch::JUSTIFY_CENTER);
        TextRenderer::drawStringClipped(mBatch, 5, mFont, "BA", Vector2(16, 16), clip, 0, 4, white, SpriteBatch::JUSTIFY_RIGHT);
    });
    const std::vector<float> forwarded = verts([&] {
        mBatch.drawString(5, mFont, "AB\nA", Vector2(30, 10), 0.2f, 2.0f, white, SpriteBatch::JUSTIFY_CENTER);
        mBatch.drawStringClipped(5, mFont, "BA", Vector2(16, 16), clip, 0, 4, white, SpriteBatch::JUSTIFY_RIGHT);
    });
    EXPECT_FALSE(direct.empty());
    EXPECT_EQ(forwarded, direct);

    glClear(GL_COLOR_BUFFER_BIT);
    mBatch.start(SpriteBatch::BM_IMMEDIATE);
    mBatch.drawString(mFont, "AB", Vector2(16, 16), 0.0f, 4.0f, white, SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    expectPixels({{32, 32, kWhite}, {64, 22, kRed}, {64, 42, kGreen}});
}

TEST_F(TextRendererTest, GlyphsOfOnePageShareOneActionOnTheLayer) {
    mBatch.start(SpriteBatch::BM_IMMEDIATE);
    TextRenderer::drawString(mBatch, mFont, "AB", Vector2(0, 0), 0, 1, Color(255, 255, 255, 255),
                             SpriteBatch::JUSTIFY_LEFT);
    mBatch.drawQuadColored(Vector2(100, 100), 0, Vector2(10, 10), Color(255, 0, 0, 255));
    TextRenderer::drawString(mBatch, mFont, "A A", Vector2(0, 50), 0, 1, Color(255, 255, 255, 255),
                             SpriteBatch::JUSTIFY_LEFT);
    const std::vector<SpriteBatch::DrawAction*>* actions = mBatch.getLayerActions(mBatch.getCurrentLayer());
    ASSERT_NE(nullptr, actions);
    ASSERT_EQ(2u, actions->size());
    EXPECT_EQ(mFont->getPageTextures()[0]->name_, (*actions)[0]->texture);
    // Five glyphs (the space has no size but is still a quad) of six vertices.
    EXPECT_EQ(30u, (*actions)[0]->verts.size());
    mBatch.flush();
}

TEST_F(TextRendererTest, FontManagerLoadsPagesAndReplacesFonts) {
    FontManager* fonts = FontManager::getInstancePtr();
    EXPECT_EQ(nullptr, fonts->getFont("absent"));
    const SharedPtr<Texture>& page = mFont->getPageTextures()[0];
    ASSERT_TRUE(page);
    EXPECT_EQ(mDir.path() + "/page0.png", page->getFileName());
    EXPECT_NE(Texture::NO_TEXTURE, page->name_);

    fonts->addFont("broken", mDir / "missing.xml");
    ASSERT_NE(nullptr, fonts->getFont("broken"));
    EXPECT_TRUE(fonts->getFont("broken")->getPageTextures().empty());

    fonts->addFont("test", mDir / "test.xml");
    EXPECT_NE(nullptr, fonts->getFont("test"));
    fonts->removeAllFonts();
    EXPECT_EQ(nullptr, fonts->getFont("test"));
    mFont = nullptr;
}

// The game's own fonts, as baked into the content folder: every page loads,
// and text drawn with them shows.
TEST_F(TextRendererTest, ProjectFontsLoadWithEveryPageAndDraw) {
    FontManager* fonts = FontManager::getInstancePtr();
    fonts->mTexturePath = std::string(tovik_path_built_content) + "/Tovik/Fonts/";
    const char* const files[] = {"LasVegas-42.fnt", "LasVegas-42-outline.fnt", "Bloc-42.fnt", "Bloc-42-outline.fnt"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        fonts->addFont(file, fonts->mTexturePath + file);
        BitmapFont* font = fonts->getFont(file);
        ASSERT_NE(nullptr, font);
        EXPECT_GE(font->getGlyphCount(), 190u);
        ASSERT_EQ(font->getPageFileNames().size(), font->getPageTextures().size());
        for (const SharedPtr<Texture>& page : font->getPageTextures()) {
            ASSERT_TRUE(page);
            EXPECT_NE(Texture::NO_TEXTURE, page->name_);
            EXPECT_NE(TextureManager::getManager()->getErrorTexture().get(), page.get());
        }
        EXPECT_TRUE(font->hasGlyph(0xE9));  // e acute, for the European languages
        // Kerning pulls "AV" closer than A and V apart.
        EXPECT_LT(font->measureString("AV", 1.0f).X,
                  font->measureString("A", 1.0f).X + font->measureString("V", 1.0f).X);
    }
    EXPECT_TRUE(fonts->getFont("Bloc-42.fnt")->hasGlyph(0x416));  // Cyrillic Zhe

    glClear(GL_COLOR_BUFFER_BIT);
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    TextRenderer::drawString(mBatch, fonts->getFont("LasVegas-42.fnt"), "Hi", Vector2(10, 10), 0, 1,
                             Color(255, 255, 255, 255), SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    const std::vector<uint8_t> pixels = GLTestContext::readPixels(0, 256 - 70, 80, 60);
    int lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 200 ? 1 : 0;
    EXPECT_GT(lit, 200);
}

// A text in a box adds exactly the glyphs of the same text drawn whole
// whose quads reach into the box (found here from the quads' own corners,
// turned into the box's frame), and a text of a million glyphs adds no more
// than the box holds.
TEST_F(TextRendererTest, AGlyphOutsideItsBoxIsNotAddedToTheBatch) {
    struct Case {
        const char* label;
        std::string text;
        Vector2 pos;
        float angle;
        SpriteBatch::Justification justification;
    } cases[] = {
        {.label = "left, lines below and right of the box", .text = "AAAAAAAAAA\nABABABABAB\nA\nAAAAAAAAAA\nBBBBBBBBBB",
         .pos = Vector2(60, 50), .angle = 0.0f, .justification = SpriteBatch::JUSTIFY_LEFT},
        {.label = "centred lines reaching out on both sides", .text = "AAAAAAAAAAAA\nBBBBBBBBBBBB\nAA",
         .pos = Vector2(101, 70), .angle = 0.0f, .justification = SpriteBatch::JUSTIFY_CENTER},
        {.label = "turned, lines above and below", .text = "AAAAAAAAAA\nBBBBBBBBBB\nAAAAAAAAAA\nBBBBBBBBBB",
         .pos = Vector2(40, 30), .angle = 0.5f, .justification = SpriteBatch::JUSTIFY_LEFT},
        {.label = "a quarter turn", .text = "AAAAAAAAAA\nBBBBBBBBBB\nAAAAAAAAAA",
         .pos = Vector2(150, 10), .angle = 3.14159265f / 2.0f, .justification = SpriteBatch::JUSTIFY_LEFT},
    };
    const TextRenderer::Box box{Vector2(103, 101), Vector2(90, 70)};
    const Color white(255, 255, 255, 255);
    using Quad = std::vector<float>;
    auto quadsOf = [&](const std::function<void()>& drawText) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        drawText();
        std::vector<Quad> quads;
        const std::vector<SpriteBatch::DrawAction*>* actions = mBatch.getLayerActions(2);
        for (size_t a = 0; actions != nullptr && a < actions->size(); ++a) {
            const std::vector<PositionTextureColorVert>& verts = (*actions)[a]->verts;
            for (size_t i = 0; i + 6 <= verts.size(); i += 6) {
                Quad quad;
                for (size_t k = i; k < i + 6; ++k) quad.insert(quad.end(), {verts[k].x, verts[k].y, verts[k].u, verts[k].v});
                quads.push_back(quad);
            }
        }
        mBatch.flush();
        return quads;
    };
    for (const Case& c : cases) {
        const float cosine = std::cos(c.angle), sine = std::sin(c.angle);
        // A quad reaches into the box when, in the box's frame, its corners'
        // span meets the box's on both axes.
        auto reachesIn = [&](const Quad& quad) {
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (size_t k = 1; k <= 4; ++k) {
                const float dx = quad[k * 4] - box.centre.X, dy = quad[k * 4 + 1] - box.centre.Y;
                const float x = dx * cosine + dy * sine, y = -dx * sine + dy * cosine;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            return minX <= box.size.X / 2 && maxX >= -box.size.X / 2 && minY <= box.size.Y / 2 &&
                   maxY >= -box.size.Y / 2;
        };
        const std::vector<Quad> whole = quadsOf(
            [&] { TextRenderer::drawString(mBatch, 2, mFont, c.text, c.pos, c.angle, 4, white, c.justification); });
        std::vector<Quad> expected;
        for (const Quad& quad : whole)
            if (reachesIn(quad)) expected.push_back(quad);
        const std::vector<Quad> boxed = quadsOf([&] {
            TextRenderer::drawStringInBox(mBatch, 2, mFont, c.text, c.pos, box, c.angle, 4, white, c.justification);
        });
        EXPECT_GT(expected.size(), 0u) << c.label;
        EXPECT_LT(expected.size(), whole.size()) << c.label;
        EXPECT_EQ(boxed, expected) << c.label;
    }

    // A glyph is 32 points wide and lines are 40 apart: the box holds at most
    // four glyphs across and three lines, with one more each way at its edges.
    const std::string huge = std::string(1000000, 'A') + "\n" + std::string(1000000, 'B');
    const std::vector<Quad> boxed = quadsOf([&] {
        TextRenderer::drawStringInBox(mBatch, 2, mFont, huge, Vector2(70, 80), box, 0.0f, 4, white,
                                      SpriteBatch::JUSTIFY_LEFT);
    });
    EXPECT_GT(boxed.size(), 0u);
    EXPECT_LE(boxed.size(), 5u * 4u);
}

}  // namespace
