/*
 * Checks SpriteBatch from two sides: what it records between start() and flush(), and which pixels
 * a flush leaves in the framebuffer. The collecting tests hand the batch textures that carry just
 * a GL name, then read the recorded DrawActions back: texture, vertices and blend sections. The
 * drawing tests use real one-colour textures, fix the screen size and blending in SetUp, and probe
 * single pixels. A batch has to be flushed before it is started again, so the loops over modes
 * flush at the end of a pass. CircleHelper and QuadHelper, which draw without a batch, are probed
 * the same way.
 */
#include "Graphics/SpriteBatch.h"

#include "Graphics/CircleHelper.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"

#include "support/GLTestContext.h"
#include "support/PngFiles.h"
#include "TestPngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace Quendal;
using TestSupport::GLTestContext;
using TestSupport::rgba;

namespace {

typedef SpriteBatch::DrawAction DrawAction;

// A texture of one colour made directly in GL, so the batch is tested without
// the file loaders. Without a colour it only carries a GL name (for tests that
// inspect the collected actions and never flush).
class TestTexture : public Texture {
public:
    // mOwnsName stays false here, so the destructor leaves the name alone: GL did not generate it
    // for this object, and deleting it could destroy a texture that belongs to something else.
    explicit TestTexture(unsigned fakeName) : Texture("test", TT_PROGRAMMATIC_TEXTURE2D, TextureSettings()) {
        name_ = fakeName;
        mMaxUV = Vector2(1, 1);
    }

    explicit TestTexture(const Color& color) : Texture("test", TT_PROGRAMMATIC_TEXTURE2D, TextureSettings()) {
        mOwnsName = true;
        glGenTextures(1, &name_);
        // GL may hand out a number that an earlier TestTexture gave back through a plain
        // glDeleteTextures call, which bypasses GraphicsGL. Dropping the cached bindings first
        // keeps a stale entry with the same number from being taken for this texture.
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::bindTexture(name_);
        // GL's default minifying filter reads mipmaps, and with level 0 alone the texture would be
        // incomplete. GL_NEAREST needs no further levels and does not mix texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Four texels fill the 2 x 2 image. The upload reads the array as raw bytes, so it relies
        // on Color being four bytes in the order r, g, b, a: 16 bytes in total.
        const Color pixels[4] = {color, color, color, color};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        mMaxUV = Vector2(1, 1);
        mSize = Vector2(2, 2);
    }

    ~TestTexture() override {
        if (mOwnsName) glDeleteTextures(1, &name_);
    }

private:
    // Tells the destructor whether name_ came from glGenTextures and has to be deleted.
    bool mOwnsName = false;
};

SharedPtr<Texture> fakeTexture(unsigned glName) {
    return SharedPtr<Texture>(new TestTexture(glName));
}

SharedPtr<Texture> solidTexture(const Color& color) {
    return SharedPtr<Texture>(new TestTexture(color));
}

const Color kBatchRed(255, 0, 0, 255);
const Color kBatchGreen(0, 255, 0, 255);
const Color kBatchBlue(0, 0, 255, 255);
const Color kBatchWhite(255, 255, 255, 255);

// ---------------------------------------------------------------------------
// Collection: what the batch records before it draws. The fake GL names are
// never filled, so flushing them draws nothing visible.

class SpriteBatchCollectTest : public TestSupport::GLTest {
protected:
    // Closes a batch that a test left open, also when the test stopped early at a failed ASSERT.
    // The mode is checked first because flush() on a batch that was not started ends the program,
    // as the death test below expects.
    void TearDown() override {
        if (mBatch.getMode() != SpriteBatch::BM_NOT_STARTED) mBatch.flush();
    }

    // Turns a null result for layer n into an empty list, so tests can compare sizes without a
    // null check. That list is static because a reference to it leaves the function.
    const std::vector<DrawAction*>& layer(int n) {
        const std::vector<DrawAction*>* actions = mBatch.getLayerActions(n);
        static const std::vector<DrawAction*> none;
        return actions != nullptr ? *actions : none;
    }

    SpriteBatch mBatch;
    // The numbers 11 and 12 are what the tests look for in DrawAction::texture; a draw without a
    // texture shows up there as 0.
    SharedPtr<Texture> mA = fakeTexture(11);
    SharedPtr<Texture> mB = fakeTexture(12);
};

// The three unlayered quads land on layers 0, 1 and 2 and leave the counter at 3. The call for
// layer 1 is below the counter, so it joins the second quad there and the counter stays. Later the
// call for layer 7 lifts the counter to 8, the next unlayered quad takes layer 8, and the counter
// ends at 9.
TEST_F(SpriteBatchCollectTest, UnlayeredCallsOpenFreshLayersAndLayeredCallsRaiseTheCounter) {
    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuad(1, mB, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);

    // The sizes are asserted, not just expected, because the indexing below would run past the end
    // of a shorter list.
    ASSERT_EQ(layer(0).size(), 1u);
    ASSERT_EQ(layer(1).size(), 2u);
    ASSERT_EQ(layer(2).size(), 1u);
    EXPECT_EQ(layer(1)[0]->texture, 11u);
    EXPECT_EQ(layer(1)[1]->texture, 12u);
    EXPECT_EQ(mBatch.getLayerCounter(), 3);

    // A layered call above the counter lifts it; the next unlayered call goes above.
    mBatch.drawQuadColored(7, Vector2(0, 0), 0, Vector2(1, 1), kBatchRed);
    mBatch.drawQuadColored(Vector2(0, 0), 0, Vector2(1, 1), kBatchRed);
    EXPECT_EQ(layer(7).size(), 1u);
    EXPECT_EQ(layer(8).size(), 1u);
    EXPECT_EQ(mBatch.getLayerCounter(), 9);
}

// The layer arguments 5 and 9 have no effect in these modes. The three draws use textures 11, 12
// and none, so grouping by texture and keeping call order both give three actions on layer 0.
TEST_F(SpriteBatchCollectTest, UnlayeredModesPutEverythingOnOneLayer) {
    for (SpriteBatch::BatchMode mode : {SpriteBatch::BM_IMMEDIATE, SpriteBatch::BM_OPTIMAL}) {
        SCOPED_TRACE(mode);
        mBatch.start(mode);
        mBatch.drawQuad(5, mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
        mBatch.drawQuad(mB, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
        mBatch.drawQuadColored(9, Vector2(0, 0), 0, Vector2(1, 1), kBatchRed);
        EXPECT_EQ(layer(0).size(), 3u);
        EXPECT_EQ(layer(5).size(), 0u);
        EXPECT_EQ(mBatch.getCurrentLayer(), 0);
        mBatch.flush();
    }
}

// A quad adds six vertices. The two quads with mA and the two with mB merge into 12 vertices per
// texture even though other draws lie between them, and the untextured quad gets its own action
// with 6.
TEST_F(SpriteBatchCollectTest, OptimalModeGathersOneActionPerTextureInFirstUseOrder) {
    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    mBatch.drawQuad(0, mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuad(0, mB, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuad(0, mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);
    mBatch.drawQuadColored(0, Vector2(0, 0), 0, Vector2(1, 1), kBatchRed);
    mBatch.drawQuad(0, mB, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite);

    ASSERT_EQ(layer(0).size(), 3u);
    EXPECT_EQ(layer(0)[0]->texture, 11u);
    EXPECT_EQ(layer(0)[0]->verts.size(), 12u);
    EXPECT_EQ(layer(0)[1]->texture, 12u);
    EXPECT_EQ(layer(0)[1]->verts.size(), 12u);
    EXPECT_EQ(layer(0)[2]->texture, 0u);
    EXPECT_EQ(layer(0)[2]->verts.size(), 6u);
}

// One texture in optimal mode means one action, and its sections record runs of equal blend mode.
// The two modulate quads share a run of 12 vertices; the closing triangle opens a third section
// although additive was used before, because merging it into the first would change the drawing
// order.
TEST_F(SpriteBatchCollectTest, BlendSectionsSplitWhereTheModeChanges) {
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite, VCBM_ADDITIVE_COLOR);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite, VCBM_MODULATE);
    mBatch.drawQuad(mA, Vector2(0, 0), 0, Vector2(1, 1), kBatchWhite, VCBM_MODULATE);
    const Vector2 pts[3] = {{0, 0}, {1, 0}, {0, 1}};
    mBatch.drawVerts(mA, 3, false, pts, pts, nullptr, VCBM_ADDITIVE_COLOR);

    ASSERT_EQ(layer(0).size(), 1u);
    const std::vector<SpriteBatch::BlendSection>& sections = layer(0)[0]->sections;
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].mode, VCBM_ADDITIVE_COLOR);
    EXPECT_EQ(sections[0].vertexCount, 6);
    EXPECT_EQ(sections[1].mode, VCBM_MODULATE);
    EXPECT_EQ(sections[1].vertexCount, 12);
    EXPECT_EQ(sections[2].mode, VCBM_ADDITIVE_COLOR);
    EXPECT_EQ(sections[2].vertexCount, 3);
}

// Positions get a tolerance because rotation leaves rounding errors; colours are whole bytes and
// must match exactly.
void expectVert(const PositionTextureColorVert& v, float x, float y, float u, float tv, const Color& c) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_FLOAT_EQ(v.u, u);
    EXPECT_FLOAT_EQ(v.v, tv);
    EXPECT_EQ(Color(v.r, v.g, v.b, v.a), c);
}

// The centre (10, 20) and size (4, 2) give x from 8 to 12 and y from 19 to 21. The Rect is read as
// x, y, width, height, so u runs from 0.25 to 0.75 and v from 0.5 to 0.75. Corner colours follow
// the strip: left then right at the high y, then left and right at the low y. The first and last
// vertices are doubled, which lets the next strip be joined through triangles of zero area.
TEST_F(SpriteBatchCollectTest, QuadIsOneJoinableStripOfSixVertices) {
    const Color corners[4] = {kBatchRed, kBatchGreen, kBatchBlue, kBatchWhite};
    mBatch.start(SpriteBatch::BM_IMMEDIATE);
    mBatch.drawQuad(mA, Vector2(10, 20), 0, Vector2(4, 2), Rect(0.25f, 0.5f, 0.5f, 0.25f), corners);

    ASSERT_EQ(layer(0).size(), 1u);
    const std::vector<PositionTextureColorVert>& v = layer(0)[0]->verts;
    ASSERT_EQ(v.size(), 6u);
    expectVert(v[0], 8, 21, 0.25f, 0.75f, kBatchRed);
    expectVert(v[1], 8, 21, 0.25f, 0.75f, kBatchRed);
    expectVert(v[2], 12, 21, 0.75f, 0.75f, kBatchGreen);
    expectVert(v[3], 8, 19, 0.25f, 0.5f, kBatchBlue);
    expectVert(v[4], 12, 19, 0.75f, 0.5f, kBatchWhite);
    expectVert(v[5], 12, 19, 0.75f, 0.5f, kBatchWhite);
}

TEST_F(SpriteBatchCollectTest, LineIsARotatedQuadAlongTheSegment) {
    mBatch.start(SpriteBatch::BM_IMMEDIATE);
    mBatch.drawLineColored(Vector2(0, 0), Vector2(3, 4), 2, kBatchRed);

    ASSERT_EQ(layer(0).size(), 1u);
    EXPECT_EQ(layer(0)[0]->texture, 0u);
    const std::vector<PositionTextureColorVert>& v = layer(0)[0]->verts;
    ASSERT_EQ(v.size(), 6u);
    // Along the segment u = (0.6, 0.8), across it n = (-0.8, 0.6); half sizes 2.5 and 1.
    const float cx = 1.5f, cy = 2.0f;
    // The segment is 5 long, so its middle is (1.5, 2) and half its length 2.5. This first corner
    // works out as 1.5 - 1.5 - 0.8 = -0.8 and 2 - 2 + 0.6 = 0.6, one half width to the side of the
    // start point (0, 0).
    expectVert(v[1], cx - 2.5f * 0.6f - 0.8f, cy - 2.5f * 0.8f + 0.6f, 0, 1, kBatchRed);
    expectVert(v[2], cx + 2.5f * 0.6f - 0.8f, cy + 2.5f * 0.8f + 0.6f, 1, 1, kBatchRed);
    expectVert(v[3], cx - 2.5f * 0.6f + 0.8f, cy - 2.5f * 0.8f - 0.6f, 0, 0, kBatchRed);
    expectVert(v[4], cx + 2.5f * 0.6f + 0.8f, cy + 2.5f * 0.8f - 0.6f, 1, 0, kBatchRed);
}

// Eight points on the circle plus the repeated first and last make ten vertices, for a radius of
// 0.5 as well as 40. The strip begins at the top and ends at the bottom, which is why vertex 9 is
// checked at 4 - radius.
TEST_F(SpriteBatchCollectTest, CircleIsTenVerticesOnTheRadiusWhateverItsSize) {
    for (float radius : {0.5f, 40.0f}) {
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        mBatch.drawCircleColored(Vector2(3, 4), radius, kBatchBlue);
        ASSERT_EQ(layer(0).size(), 1u);
        const DrawAction& action = *layer(0)[0];
        ASSERT_EQ(action.verts.size(), 10u);
        ASSERT_EQ(action.sections.size(), 1u);
        EXPECT_EQ(action.sections[0].vertexCount, 10);
        // Angle 0 points up: (0, 1).
        expectVert(action.verts[0], 3, 4 + radius, 0.5f, 1.0f, kBatchBlue);
        expectVert(action.verts[1], 3, 4 + radius, 0.5f, 1.0f, kBatchBlue);
        expectVert(action.verts[9], 3, 4 - radius, 0.5f, 0.0f, kBatchBlue);
        // The tolerance grows with the radius, so both sizes are held to the same relative
        // precision.
        for (const PositionTextureColorVert& v : action.verts) {
            EXPECT_NEAR(std::hypot(v.x - 3, v.y - 4), radius, 1e-4f * radius);
        }
        mBatch.flush();
    }
}

// With the joinable flag, five points become seven vertices because both ends are doubled; without
// it they are appended as they are, giving 12. Passing no colours yields white vertices.
TEST_F(SpriteBatchCollectTest, JoinableStripsRepeatTheirEnds) {
    const Vector2 pos[5] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    const Vector2 uv[5] = {{0, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}};
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawVerts(mA, 5, true, pos, uv, nullptr);
    // This reference stays good for the second drawVerts call: the same texture in optimal mode
    // extends the same action, so the vector object itself is not replaced even if its storage
    // moves.
    const std::vector<PositionTextureColorVert>& v = layer(0)[0]->verts;
    ASSERT_EQ(v.size(), 7u);
    expectVert(v[0], 0, 0, 0, 0, kBatchWhite);
    expectVert(v[1], 0, 0, 0, 0, kBatchWhite);
    expectVert(v[5], 0, 2, 0.4f, 0, kBatchWhite);
    expectVert(v[6], 0, 2, 0.4f, 0, kBatchWhite);

    mBatch.drawVerts(mA, 5, false, pos, uv, nullptr);
    EXPECT_EQ(v.size(), 12u);
    EXPECT_EQ(layer(0)[0]->sections.back().vertexCount, 12);
}

// Covers three breaches of the call order: flush without start, start twice, and drawing before
// start. The suite name ends in DeathTest, which makes GoogleTest run it ahead of ordinary suites.
TEST(SpriteBatchProtocolDeathTest, MisuseOfStartAndFlushStops) {
    // The threadsafe style runs the test binary afresh for the dying statement instead of
    // continuing in a forked copy, which matters once the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.flush();
        },
        "Assertion");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.start(SpriteBatch::BM_OPTIMAL);
            batch.start(SpriteBatch::BM_OPTIMAL);
        },
        "Assertion");
    EXPECT_DEATH(
        {
            SpriteBatch batch;
            batch.drawQuadColored(Vector2(0, 0), 0, Vector2(1, 1), kBatchRed);
        },
        "Assertion");
}

// ---------------------------------------------------------------------------
// Drawing: rendered into the test context's framebuffer and read back.

class SpriteBatchDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal failure in the base SetUp returns here but does not end this function by itself,
        // so without the check the GL calls below would still run.
        if (HasFatalFailure()) return;
        // The fixture binds texture 0 behind the state cache's back.
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        // With these factors an opaque colour replaces what lies under it, so a probed pixel shows
        // whichever shape was drawn last.
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // sScreenSize is static and outlives the test, so the old value is kept for TearDown. The
        // 256 x 256 size goes in before the projection is set, and it matches the 255 - y flip in
        // at().
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(256, 256);
        SpriteBatch::setDefaultProjectionMatrix();
    }

    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreenSize; }

    // Colour at a point of the default projection (points, y down).
    static uint32_t at(int x, int y) { return GLTestContext::readPixel(x, 255 - y); }

    // Compares the four 8-bit channels one at a time, alpha included. With the default tolerance
    // 100 against 102 passes and 100 against 103 fails; the failure text carries both whole
    // pixels.
    static ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 2) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The channels become int before the subtraction; an unsigned difference would wrap
            // around when the actual value is the smaller one.
            const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
            if (std::abs(a - e) > tolerance) {
                char text[96];
                std::snprintf(text, sizeof(text), "pixel 0x%08x, expected 0x%08x", actual, expected);
                return ::testing::AssertionFailure() << text;
            }
        }
        return ::testing::AssertionSuccess();
    }

    Vector2 mSavedScreenSize;
    SpriteBatch mBatch;
};

// Stands for the cleared background. Because near() also compares alpha, the clear has to leave
// alpha at 255 for these checks to hold.
const uint32_t kBatchBlackPx = rgba(0, 0, 0, 255);
const uint32_t kBatchRedPx = rgba(255, 0, 0, 255);
const uint32_t kBatchGreenPx = rgba(0, 255, 0, 255);

// Layered modes draw layer 2 before layer 5, so red ends on top despite being called first. The
// other two ignore the layer numbers and keep call order, leaving green on top; in BM_OPTIMAL both
// quads have no texture and so share one action.
TEST_F(SpriteBatchDrawTest, LayersDrawInAscendingOrderOnlyInLayeredModes) {
    struct Case {
        SpriteBatch::BatchMode mode;
        uint32_t onTop;
    };
    // Red goes to layer 5, then green to layer 2, on the same spot.
    const Case cases[] = {
        {SpriteBatch::BM_IMMEDIATE, kBatchGreenPx},
        {SpriteBatch::BM_IMMEDIATE_LAYERED, kBatchRedPx},
        {SpriteBatch::BM_OPTIMAL_LAYERED, kBatchRedPx},
        {SpriteBatch::BM_OPTIMAL, kBatchGreenPx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mBatch.start(c.mode);
        mBatch.drawQuadColored(5, Vector2(64, 64), 0, Vector2(40, 40), kBatchRed);
        mBatch.drawQuadColored(2, Vector2(64, 64), 0, Vector2(40, 40), kBatchGreen);
        mBatch.flush();
        EXPECT_TRUE(near(at(64, 64), c.onTop));
    }
}

// Optimal mode collects the first and third quads in the red action, which is drawn before the
// green one, so green covers both. Immediate mode keeps the three calls in order and the last red
// quad wins.
TEST_F(SpriteBatchDrawTest, OptimalModeDrawsByTextureImmediateModeByCall) {
    SharedPtr<Texture> red = solidTexture(kBatchRed);
    SharedPtr<Texture> green = solidTexture(kBatchGreen);
    struct Case {
        SpriteBatch::BatchMode mode;
        uint32_t onTop;
    };
    // Textures red, green, red on one spot of one layer.
    const Case cases[] = {{SpriteBatch::BM_OPTIMAL_LAYERED, kBatchGreenPx}, {SpriteBatch::BM_IMMEDIATE_LAYERED, kBatchRedPx}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mBatch.start(c.mode);
        mBatch.drawQuad(0, red, Vector2(100, 100), 0, Vector2(30, 30), kBatchWhite);
        mBatch.drawQuad(0, green, Vector2(100, 100), 0, Vector2(30, 30), kBatchWhite);
        mBatch.drawQuad(0, red, Vector2(100, 100), 0, Vector2(30, 30), kBatchWhite);
        mBatch.flush();
        EXPECT_TRUE(near(at(100, 100), c.onTop));
    }
}

TEST_F(SpriteBatchDrawTest, QuadsOfOneStripLeaveNothingBetweenThem) {
    // Quads far apart and at different heights: a wrong join would draw a
    // triangle across the gap.
    SharedPtr<Texture> red = solidTexture(kBatchRed);
    for (SpriteBatch::BatchMode mode : {SpriteBatch::BM_OPTIMAL, SpriteBatch::BM_IMMEDIATE_LAYERED}) {
        SCOPED_TRACE(mode);
        glClear(GL_COLOR_BUFFER_BIT);
        mBatch.start(mode);
        mBatch.drawQuad(0, red, Vector2(30, 30), 0.3f, Vector2(20, 20), kBatchWhite);
        mBatch.drawQuad(0, red, Vector2(200, 60), 0, Vector2(20, 20), kBatchWhite);
        mBatch.drawQuad(0, red, Vector2(60, 200), -0.5f, Vector2(20, 20), kBatchWhite);
        mBatch.flush();
        EXPECT_TRUE(near(at(30, 30), kBatchRedPx));
        EXPECT_TRUE(near(at(200, 60), kBatchRedPx));
        EXPECT_TRUE(near(at(60, 200), kBatchRedPx));
        // The three black probes are the midpoints between pairs of quads, for example (30 + 200)
        // / 2 = 115 and (30 + 60) / 2 = 45. A triangle spanning two quads would be likely to cross
        // them.
        EXPECT_TRUE(near(at(115, 45), kBatchBlackPx));
        EXPECT_TRUE(near(at(130, 130), kBatchBlackPx));
        EXPECT_TRUE(near(at(45, 115), kBatchBlackPx));
    }
}

// Both quads use one texture and so share one action with two sections, which means the blend
// factors must switch in the middle of it. If the additive section kept the caller's factors, its
// pixel would read (150, 150, 50) instead of (100, 100, 0).
TEST_F(SpriteBatchDrawTest, AdditiveSectionsUseAlphaBlendingAndTheCallersFactorsComeBack) {
    // Grey background; the caller's factors are additive (one, one).
    glClearColor(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
    SharedPtr<Texture> tex = solidTexture(Color(0, 100, 0, 255));

    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(tex, Vector2(50, 50), 0, Vector2(20, 20), Color(100, 0, 0, 255), VCBM_ADDITIVE_COLOR);
    mBatch.drawQuad(tex, Vector2(150, 50), 0, Vector2(20, 20), kBatchWhite, VCBM_MODULATE);
    mBatch.flush();

    // Additive colour: vertex + texture, drawn opaque over the grey.
    EXPECT_TRUE(near(at(50, 50), rgba(100, 100, 0, 255)));
    // Modulate: white x texture, added to the grey by the caller's factors.
    EXPECT_TRUE(near(at(150, 50), rgba(50, 150, 50, 255)));
    const GraphicsGL::State& state = GraphicsGL::getState();
    EXPECT_TRUE(state.blendingEnabled);
    EXPECT_EQ(state.blendSrc, unsigned(GL_ONE));
    EXPECT_EQ(state.blendDst, unsigned(GL_ONE));
    EXPECT_EQ(state.textures[0].envMode, VCBM_MODULATE);
}

TEST_F(SpriteBatchDrawTest, ShapesCoverTheirOutlines) {
    const Vector2 strip[4] = {{150, 150}, {230, 150}, {150, 180}, {230, 180}};
    mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
    // A 40-point square turned 45 degrees: a diamond reaching 28 points out.
    mBatch.drawQuadColored(Vector2(60, 60), float(M_PI / 4), Vector2(40, 40), kBatchRed);
    mBatch.drawLineColored(Vector2(10, 130), Vector2(240, 130), 4, kBatchGreen);
    mBatch.drawCircleColored(Vector2(60, 200), 40, kBatchBlue);
    // With no texture, UVs or colours, the strip comes out as a plain opaque white rectangle.
    mBatch.drawVerts(SharedPtr<Texture>(), 4, false, strip, nullptr, nullptr);
    mBatch.flush();

    // Half of 40 times the square root of 2 is about 28.3, so 26 points straight up is inside the
    // diamond. The next probe, 17 across and 17 up, lies inside the unturned square but outside
    // the diamond, since 17 + 17 = 34 exceeds 28.3.
    EXPECT_TRUE(near(at(60, 60 - 26), kBatchRedPx));
    EXPECT_TRUE(near(at(60 - 17, 60 - 17), kBatchBlackPx));
    EXPECT_TRUE(near(at(120, 130), kBatchGreenPx));
    EXPECT_TRUE(near(at(120, 136), kBatchBlackPx));
    // The octagon's sides are 37 points from its centre, its corners 40.
    EXPECT_TRUE(near(at(60 + 35, 200), rgba(0, 0, 255, 255)));
    // This point is about 42.4 from the centre, beyond the corners.
    EXPECT_TRUE(near(at(60 + 30, 200 + 30), kBatchBlackPx));
    EXPECT_TRUE(near(at(190, 165), rgba(255, 255, 255, 255)));
    EXPECT_TRUE(near(at(190, 190), kBatchBlackPx));
}

TEST_F(SpriteBatchDrawTest, CameraProjectionPutsWorldYUp) {
    Vector2 centre(0, 0), size(256, 256);
    SpriteBatch::setCameraProjectionMatrix(centre, size);
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuadColored(Vector2(-64, 64), 0, Vector2(16, 16), kBatchRed);
    mBatch.flush();
    // World (-64, 64) maps to framebuffer pixel (64, 192). readPixel is used directly because its
    // rows already count upwards like world y; the second read checks the spot a flipped axis
    // would have filled.
    EXPECT_TRUE(near(GLTestContext::readPixel(128 - 64, 128 + 64), kBatchRedPx));
    EXPECT_TRUE(near(GLTestContext::readPixel(128 - 64, 128 - 64), kBatchBlackPx));
}

// A repeated frame must find its DrawAction and vertex memory at the same addresses, so steady
// drawing does not allocate them again. The addresses are taken after the 100 quads, 600 vertices,
// because the storage may still move while the first frame grows it.
TEST_F(SpriteBatchDrawTest, ActionsAndVertexStorageAreReusedAcrossFrames) {
    SharedPtr<Texture> red = solidTexture(kBatchRed);
    const DrawAction* firstAction = nullptr;
    const PositionTextureColorVert* firstVerts = nullptr;
    for (int frame = 0; frame < 3; ++frame) {
        mBatch.start(SpriteBatch::BM_OPTIMAL);
        for (int i = 0; i < 100; ++i) mBatch.drawQuad(red, Vector2(float(i), 10), 0, Vector2(2, 2), kBatchWhite);
        const DrawAction* action = (*mBatch.getLayerActions(0))[0];
        if (frame == 0) {
            firstAction = action;
            firstVerts = action->verts.data();
        } else {
            EXPECT_EQ(action, firstAction);
            EXPECT_EQ(action->verts.data(), firstVerts);
        }
        mBatch.flush();
    }
}

TEST_F(SpriteBatchDrawTest, CircleSegmentFillsItsSweepOnly) {
    Vector2 centre(0, 0), size(256, 256);
    SpriteBatch::setCameraProjectionMatrix(centre, size);
    struct Case {
        float sweep;
        bool upperLeft, upperRight, lowerLeft;
    };
    // Angles start straight up and turn counter-clockwise.
    const Case cases[] = {{90, true, false, false}, {180, true, false, true}, {360, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        glClear(GL_COLOR_BUFFER_BIT);
        CircleHelper::drawFilledCircleSegment(Vector2(0, 0), 0, 60, c.sweep, true, kBatchRed);
        // The probes sit 20 points out on both axes, one per quadrant, about 28 from the centre. A
        // 90 degree sweep covers the upper left, 180 adds the lower left, and 360 reaches the
        // upper right.
        EXPECT_TRUE(near(GLTestContext::readPixel(128 - 20, 128 + 20), c.upperLeft ? kBatchRedPx : kBatchBlackPx));
        EXPECT_TRUE(near(GLTestContext::readPixel(128 + 20, 128 + 20), c.upperRight ? kBatchRedPx : kBatchBlackPx));
        EXPECT_TRUE(near(GLTestContext::readPixel(128 - 20, 128 - 20), c.lowerLeft ? kBatchRedPx : kBatchBlackPx));
    }
    // A negative sweep of more than one segment draws nothing rather than
    // writing before the triangle table.
    glClear(GL_COLOR_BUFFER_BIT);
    // A sweep of -90 would turn clockwise into the upper right quadrant, so that is where the
    // pixel must stay black.
    CircleHelper::drawFilledCircleSegment(Vector2(0, 0), 0, 60, -90, true, kBatchRed);
    EXPECT_TRUE(near(GLTestContext::readPixel(128 + 20, 128 + 20), kBatchBlackPx));
}

TEST_F(SpriteBatchDrawTest, QuadHelperDrawsAtOnce) {
    SharedPtr<Texture> green = solidTexture(kBatchGreen);
    QuadHelper::drawQuadColored(Vector2(40, 40), 0, Vector2(20, 20), kBatchRed);
    // The angle here is in degrees, whereas SpriteBatch::drawQuad takes radians. Turned by 45 the
    // quad reaches about 14.1 points out, so 13 up is green while 9 across and 9 up is background,
    // which an unturned quad would have covered.
    QuadHelper::drawQuad(green->name_, Vector2(120, 40), 45, Vector2(20, 20), Rect::UnitRect, kBatchWhite);
    EXPECT_TRUE(near(at(40, 40), kBatchRedPx));
    EXPECT_TRUE(near(at(120, 40 - 13), kBatchGreenPx));
    EXPECT_TRUE(near(at(120 - 9, 40 - 9), kBatchBlackPx));
}

// A scene of everything the batch draws, kept as a PNG beside the test binary
// for a person to look at.
TEST_F(SpriteBatchDrawTest, RendersTheSampleSceneToPng) {
    glClearColor(0.1f, 0.1f, 0.15f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SharedPtr<Texture> orange = solidTexture(Color(255, 140, 0, 255));
    SharedPtr<Texture> teal = solidTexture(Color(0, 160, 160, 255));

    mBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.4f;
        mBatch.drawQuad(1, i % 2 ? orange : teal, Vector2(30.0f + 26.0f * float(i), 40), a, Vector2(22, 22), kBatchWhite);
    }
    // Drawn after the row of small quads but on layer 0, so it lies beneath whatever the higher
    // layers put in the same place.
    mBatch.drawQuad(0, teal, Vector2(128, 110), 0, Vector2(230, 50), Color(255, 255, 255, 255));
    mBatch.drawQuad(2, orange, Vector2(128, 110), 0.2f, Vector2(80, 30), Color(80, 0, 120, 200),
                    VCBM_ADDITIVE_COLOR);
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * float(M_PI) / 6;
        mBatch.drawLineColored(Vector2(60, 190), Vector2(60 + 45 * std::cos(a), 190 + 45 * std::sin(a)), 2,
                               Color(255, 255, 0, 255));
    }
    // Comes after the twelve lines so that it covers the point where they meet; the last probe of
    // the test, at (60, 190), depends on this.
    mBatch.drawCircleColored(Vector2(60, 190), 15, Color(255, 60, 60, 255));
    Vector2 wave[20];
    Color waveColors[20];
    // Builds a strip of ten columns, each an upper and a lower point 20 apart, with x going from
    // 130 to 238. Alternating the two sides is what makes the triangle strip fill the band.
    for (int i = 0; i < 10; ++i) {
        const float x = 130 + 12 * float(i), y = 200 + 12 * std::sin(float(i) * 0.7f);
        wave[2 * i] = Vector2(x, y - 10);
        wave[2 * i + 1] = Vector2(x, y + 10);
        waveColors[2 * i] = Color(60, 120, 255, 255);
        waveColors[2 * i + 1] = Color(200, 230, 255, 255);
    }
    mBatch.drawVerts(3, SharedPtr<Texture>(), 20, true, wave, nullptr, waveColors);
    mBatch.flush();

    const int w = GLTestContext::get().width(), h = GLTestContext::get().height();
    std::vector<uint8_t> px = GLTestContext::readPixels(0, 0, w, h);
    std::vector<uint8_t> topFirst(px.size());
    // The readback starts with the bottom row while a PNG starts with the top one, so row y goes
    // to row h - 1 - y at 4 bytes per pixel.
    for (int y = 0; y < h; ++y) {
        std::copy_n(px.begin() + long(y) * w * 4, w * 4, topFirst.begin() + long(h - 1 - y) * w * 4);
    }
    // Taking the folder from the running executable makes the location independent of the working
    // directory; /proc/self/exe exists on Linux.
    const std::filesystem::path out =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "SpriteBatchScene.png";
    ASSERT_TRUE(GraphicsTest::writePng(out.string(), topFirst.data(), w, h)) << out;
    int readW = 0, readH = 0;
    std::vector<uint8_t> back;
    // PNG is lossless, so decoding the file must give back the very bytes that were written.
    ASSERT_TRUE(TestSupport::readPngRgba(out.string(), readW, readH, back)) << "the scene file does not decode";
    EXPECT_EQ(readW, w);
    EXPECT_EQ(readH, h);
    EXPECT_EQ(back, topFirst);
    EXPECT_TRUE(near(at(20, 110), rgba(0, 160, 160, 255)));
    EXPECT_TRUE(near(at(60, 190), rgba(255, 60, 60, 255)));
}

}  // namespace
