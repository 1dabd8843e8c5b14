/*
 * Draws probe widgets through a WidgetManager into a real 256 x 256 framebuffer and judges the
 * result by single pixels and by the probes' draw counts. A test adds widgets, runs one pass
 * inside draw() and reads the picture back with pixelAt(). Positions are centres, so a 40-point
 * square at (40, 40) covers 20 to 60 on both axes. The screen size is a global, so the fixture
 * sets it for each test and puts the old value back.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "ProbeWidget.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

using namespace Quendal;
using namespace GuiTest;
using TestSupport::GLTestContext;
using TestSupport::rgba;

namespace {

// The screen is the test context's framebuffer: 256 x 256 points.
const float kSide = 256.0f;
const uint32_t kBlack = rgba(0, 0, 0, 255);

class WidgetManagerDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so without this check the GL
        // calls below would still run.
        if (HasFatalFailure()) return;
        // The fixture binds texture 0 behind the state cache's back.
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        // The fills are opaque, so this blend gives source times one plus target times zero, and a
        // pixel reads back as exactly the fill colour.
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(kSide, kSide);
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreen; }

    ProbeWidget* add(int id, Vector2 at, Vector2 size, int layer, const Color& color) {
        auto* widget = new ProbeWidget(id, at, size, {}, nullptr);
        widget->setLayer(layer);
        widget->setFillColor(color);
        mManager.addWidget(widget, 0);
        return widget;
    }

    // Clearing first lets each pass be judged alone when a test draws several times. The flush has
    // to come before any pixelAt(), or the pass may not have reached the framebuffer.
    void draw(const std::function<void(SpriteBatch&)>& drawCall) {
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch::setDefaultProjectionMatrix();
        mBatch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        drawCall(mBatch);
        mBatch.flush();
    }

    // Screen points, y down, to the framebuffer's bottom-up rows.
    static uint32_t pixelAt(Vector2 p) { return GLTestContext::readPixel(int(p.X), int(kSide) - 1 - int(p.Y)); }

    WidgetManager mManager{nullptr, Vector2(kSide, kSide)};
    SpriteBatch mBatch;
    Vector2 mSavedScreen;
};

}  // namespace

TEST_F(WidgetManagerDrawTest, LayerRangesDrawOnlyTheirLayers) {
    // The squares span x 20..60, 108..148 and 196..236 in the top row, and the fourth lies at y
    // 180..220. None overlap, so each centre pixel speaks for one layer.
    const Vector2 spots[4] = {{40, 40}, {128, 40}, {216, 40}, {40, 200}};
    const Color colors[4] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                             Color(255, 255, 0, 255)};
    for (int layer = 0; layer < 4; ++layer) add(layer + 1, spots[layer], Vector2(40, 40), layer, colors[layer]);
    EXPECT_EQ(mManager.getLayerCount(), 4);

    struct Case {
        int minLayer;
        int maxLayer;
        bool drawn[4];
    };
    // Both limits are inclusive and -1 leaves that end open: 1..2 draws layers 1 and 2, while
    // 2..-1 draws 2 and 3. With 3..2 no layer can meet both limits, so nothing is drawn.
    const Case cases[] = {
        {.minLayer = 2, .maxLayer = -1, .drawn = {false, false, true, true}},
        {.minLayer = -1, .maxLayer = 1, .drawn = {true, true, false, false}},
        {.minLayer = 1, .maxLayer = 2, .drawn = {false, true, true, false}},
        {.minLayer = -1, .maxLayer = -1, .drawn = {true, true, true, true}},
        {.minLayer = 3, .maxLayer = 2, .drawn = {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minLayer << ".." << c.maxLayer);
        draw([&](SpriteBatch& batch) { mManager.drawLayerRange(batch, c.minLayer, c.maxLayer); });
        for (int layer = 0; layer < 4; ++layer) {
            const uint32_t expected = c.drawn[layer] ? rgba(colors[layer].r, colors[layer].g, colors[layer].b, 255)
                                                     : kBlack;
            EXPECT_EQ(pixelAt(spots[layer]), expected) << "layer " << layer;
        }
    }
}

TEST_F(WidgetManagerDrawTest, WidgetsWhollyOffTheScreenAreCulledByTheirUnturnedBox) {
    ProbeWidget* off = add(1, Vector2(-100, 100), Vector2(40, 40), 1, Color(255, 0, 0, 255));
    ProbeWidget* edge = add(2, Vector2(-10, 100), Vector2(40, 40), 1, Color(0, 255, 0, 255));
    ProbeWidget* hidden = add(3, Vector2(128, 128), Vector2(40, 40), 1, Color(0, 0, 255, 255));
    hidden->mVisible = false;
    // Landscape: the culling box is the unturned one, unlike the hit box.
    ProbeWidget* wideTurned = add(4, Vector2(-40, 200), Vector2(100, 20), 1, Color(255, 255, 0, 255));
    wideTurned->mOrientation = WO_LANDSCAPE_DOWN;
    // Unturned this is 20 wide and spans x -50..-30, so it is culled, although turned it would
    // reach x 10. The wide one above is the reverse: -90..10 unturned and -50..-30 turned, and it
    // is drawn.
    ProbeWidget* tallTurned = add(5, Vector2(-40, 60), Vector2(20, 100), 1, Color(255, 0, 255, 255));
    tallTurned->mOrientation = WO_LANDSCAPE_DOWN;

    draw([&](SpriteBatch& batch) { mManager.drawAll(batch); });
    EXPECT_EQ(off->mDrawCount, 0);
    EXPECT_EQ(edge->mDrawCount, 1);
    EXPECT_EQ(pixelAt(Vector2(5, 100)), rgba(0, 255, 0, 255));
    EXPECT_EQ(hidden->mDrawCount, 0);
    EXPECT_EQ(pixelAt(Vector2(128, 128)), kBlack);
    EXPECT_EQ(wideTurned->mDrawCount, 1);
    EXPECT_EQ(pixelAt(Vector2(5, 200)), rgba(255, 255, 0, 255));
    EXPECT_EQ(tallTurned->mDrawCount, 0);
}

TEST_F(WidgetManagerDrawTest, FingerMarkersAreScreenWidthSquaresDrawnOnlyByDrawAll) {
    add(1, Vector2(40, 40), Vector2(40, 40), 1, Color(255, 0, 0, 255));
    // Without multi-touch the second finger would be ignored. No update() is needed before
    // drawing: touchDown alone is enough for a finger to get its marker.
    mManager.mMultiTouch = true;
    mManager.touchDown(1, Vector2(128, 200));
    mManager.touchDown(2, Vector2(200, 100));
    mManager.mDrawFingers = true;

    // No texture, nothing to draw the markers with: the widgets still draw.
    draw([&](SpriteBatch& batch) { mManager.drawAll(batch); });
    EXPECT_EQ(pixelAt(Vector2(128, 200)), kBlack);
    EXPECT_EQ(pixelAt(Vector2(40, 40)), rgba(255, 0, 0, 255));

    mManager.mFingerTexture = static_pointer_cast<Texture>(
        createProgrammaticSolidColorTexture2D("finger", 2, 2, Color(255, 255, 255, 255), TIMC_R8G8B8A8));
    mManager.mActive = false;  // drawing goes on while touches are ignored
    draw([&](SpriteBatch& batch) { mManager.drawAll(batch); });
    const uint32_t white = rgba(255, 255, 255, 255);
    EXPECT_EQ(pixelAt(Vector2(128, 200)), white);
    EXPECT_EQ(pixelAt(Vector2(200, 100)), white);
    // 5% of 256 is a side of 12.8: 5 points either way is in, 8 is out.
    EXPECT_EQ(pixelAt(Vector2(133, 205)), white);
    EXPECT_EQ(pixelAt(Vector2(136, 200)), kBlack);
    EXPECT_EQ(pixelAt(Vector2(128, 192)), kBlack);

    // Fingers, flag and texture are all still set, so the missing marker shows that a layer range
    // leaves markers out even with both ends open.
    draw([&](SpriteBatch& batch) { mManager.drawLayerRange(batch, -1, -1); });
    EXPECT_EQ(pixelAt(Vector2(128, 200)), kBlack);
    EXPECT_EQ(pixelAt(Vector2(40, 40)), rgba(255, 0, 0, 255));
}

TEST_F(WidgetManagerDrawTest, CustomizableWidgetsWiggleUnculledUntilOneIsGrabbed) {
    ProbeWidget* fixed = add(1, Vector2(-100, 40), Vector2(40, 40), 1, Color(255, 0, 0, 255));
    fixed->mCustomizable = false;
    ProbeWidget* offScreen = add(2, Vector2(-100, 100), Vector2(40, 40), 1, Color(0, 255, 0, 255));
    ProbeWidget* onScreen = add(3, Vector2(128, 128), Vector2(40, 40), 1, Color(0, 0, 255, 255));
    mManager.mCustomizeMode = true;

    // The manager takes its wiggle from std::rand, so the test seeds it, works out the offsets and
    // seeds it again before drawing. The calls here must keep the manager's order, length before
    // angle for each widget, or the vectors will not match.
    std::srand(1234);
    // Walk order, newest first: 3 then 2; two draws each.
    Vector2 expected[2];
    for (Vector2& offset : expected) {
        const float m = float(std::rand() & 100) * 0.01f;
        const float a = float(std::rand() % 100) * 0.06283186f;
        offset = Vector2(-m * std::sin(a), m * std::cos(a));
    }
    std::srand(1234);
    draw([&](SpriteBatch& batch) { mManager.drawAll(batch); });
    EXPECT_EQ(onScreen->mDrawOffset, expected[0]);
    EXPECT_EQ(offScreen->mDrawOffset, expected[1]);
    // This widget and the fixed one both lie wholly off the screen at x -120..-80; being
    // customizable is what exempts this one from culling.
    EXPECT_EQ(offScreen->mDrawCount, 1);
    EXPECT_EQ(fixed->mDrawCount, 0);

    mManager.touchDown(1, Vector2(128, 128));
    // The grab happens in update(), not in touchDown, so the moved flag needs this frame.
    mManager.update(1.0f / 60.0f);
    ASSERT_TRUE(mManager.getCustomizeMoved());
    draw([&](SpriteBatch& batch) { mManager.drawAll(batch); });
    EXPECT_EQ(offScreen->mDrawCount, 1) << "culled again once something was grabbed";
    EXPECT_EQ(onScreen->mDrawCount, 2);
    EXPECT_EQ(onScreen->mDrawOffset, expected[0]) << "the last wiggle stays";
}
