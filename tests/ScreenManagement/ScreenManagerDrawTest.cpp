/*
 * Draws a stack of two screens into a 256 by 256 GL target and reads pixels back to check what
 * ends up on top. The fixture pushes both screens and flushes them, so a test starts with a full
 * stack and has only to choose layers, transitions and a draw mask. The screens paint plain red
 * and green on different layers, which lets a single pixel tell which screen and layer was drawn
 * last. Screen size, log severity and font path are shared settings that the fixture puts back
 * afterwards.
 */
#include "ScreenManagement/ScreenManager.h"

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Logger.h"

#include "TransitionTestSupport.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendal;
using TestSupport::GLTestContext;
using TestSupport::rgba;
using TransitionTest::CoverFactory;

namespace {

const uint32_t kBlack = rgba(0, 0, 0, 255);
const uint32_t kRed = rgba(255, 0, 0, 255);
const uint32_t kGreen = rgba(0, 255, 0, 255);

// Screen 1 draws a red left half on layer 1 only; screen 2, stacked above it,
// fills the screen green on layer 0 only.
class LayerScreen : public GameScreen {
public:
    explicit LayerScreen(unsigned name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int layer) override {
        const Vector2 size = ScreenCoord::sScreenSize;
        SpriteBatch::setDefaultProjectionMatrix();
        GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        if (mName == 1 && layer == 1) {
            // Quads are placed by their centre: at 64,128 with size 128 by 256 this one covers x
            // from 0 to 128, the left half.
            mBatch.drawQuadColored(Vector2(size.X / 4, size.Y / 2), 0, Vector2(size.X / 2, size.Y), Color::Red);
        }
        if (mName == 2 && layer == 0) mBatch.drawQuadColored(size / 2, 0, size, Color::Green);
        mBatch.flush();
    }

private:
    SpriteBatch mBatch;
};

void loadLayerScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new LayerScreen(parameters->name);
}

class ScreenManagerDrawTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // before any graphics call is made here.
        if (HasFatalFailure()) return;
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        GraphicsGL::getState();
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setActiveTexture(0);
        mSavedScreenSize = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(256, 256);
        ScreenManager::_resetForTesting();
        ScreenManager::addScreenLoader(makeCallback(&loadLayerScreen), 50);
        ScreenManager::pushScreen(1);
        ScreenManager::pushScreen(2);
        // The first update after a reset flushes both pushes without a commit.
        ScreenManager::update(0.0f);
        ASSERT_EQ(2u, ScreenManager::mScreenStack.size());
    }
    void TearDown() override {
        ScreenManager::_resetForTesting();
        FontManager::getInstancePtr()->removeAllFonts();
        FontManager::getInstancePtr()->mTexturePath = mSavedTexturePath;
        ScreenCoord::sScreenSize = mSavedScreenSize;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Colour at a point in screen points (y down).
    static uint32_t at(int x, int y) { return GLTestContext::readPixel(x, 255 - y); }

    // Pixels brighter than grey in a box of screen points.
    static int litPixels(int x, int y, int w, int h) {
        // The box is given by its bottom edge: for y 104 and height 48 that is 256 - 104 - 48 =
        // 104.
        const std::vector<uint8_t> pixels = GLTestContext::readPixels(x, 256 - y - h, w, h);
        int lit = 0;
        // Steps over 4 bytes, one RGBA pixel. Red and green must both exceed 160, so the plain red
        // and plain green of the screens do not count as lit.
        for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] > 160 && pixels[i + 1] > 160 ? 1 : 0;
        return lit;
    }

    void loadCaptionFont() {
        FontManager* fonts = FontManager::getInstancePtr();
        mSavedTexturePath = fonts->mTexturePath;
        fonts->mTexturePath = std::string(tovik_path_built_content) + "/Tovik/Fonts/";
        fonts->addFont("Bloc-42.fnt", fonts->mTexturePath + "Bloc-42.fnt");
        // An ASSERT in a helper leaves the helper alone, so callers check HasFatalFailure before
        // they go on.
        ASSERT_NE(nullptr, fonts->getFont("Bloc-42.fnt"));
    }

    int mSavedSeverity = 0;
    Vector2 mSavedScreenSize;
    // Read when the fixture is built, so TearDown also has the right path to put back in a test
    // that loads no font.
    std::string mSavedTexturePath = FontManager::getInstancePtr()->mTexturePath;
};

TEST_F(ScreenManagerDrawTest, WithTwoLayersALowerScreensLayerOneLiesOverAHigherScreensLayerZero) {
    // Layer 0 of both screens is drawn before layer 1 of either: screen 2 paints everything green,
    // then screen 1 paints its left half red over it.
    ScreenManager::mLayerCount = 2;
    ScreenManager::draw(DM_ALL);
    EXPECT_EQ(kRed, at(64, 128));
    EXPECT_EQ(kGreen, at(192, 128));

    // One layer: layer 1 is never drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::mLayerCount = 1;
    ScreenManager::draw(DM_ALL);
    EXPECT_EQ(kGreen, at(64, 128));
}

TEST_F(ScreenManagerDrawTest, ACoveringTransitionDrawsOverEveryScreenWithItsCaptionInABakedFont) {
    loadCaptionFont();
    ASSERT_FALSE(HasFatalFailure());
    CoverFactory factory{.id = 6, .tag = 1};
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&factory, &CoverFactory::make));
    PropertyList caption;
    caption.setValueForKey("fontName", Property("Bloc-42.fnt"));
    caption.setValueForKey("fontText", Property("OK"));
    ScreenManager::mLayerCount = 2;
    ScreenManager::commitScreenChanges(6, 0.5f, caption);
    ASSERT_TRUE(ScreenManager::isTransitioning());

    ScreenManager::update(0.25f);  // fully covered
    ScreenManager::draw(DM_ALL);
    // Both points lie in the left half, where screen 1's red on layer 1 would show if the cover
    // were drawn before the last layer.
    EXPECT_EQ(kBlack, at(10, 10));
    EXPECT_EQ(kBlack, at(64, 220));
    EXPECT_GT(litPixels(88, 104, 80, 48), 150);

    // Screens alone: the slide transition's rendering of the stack.
    glClear(GL_COLOR_BUFFER_BIT);
    ScreenManager::draw(DM_SCREENS);
    EXPECT_EQ(kRed, at(64, 128));
    EXPECT_EQ(kGreen, at(192, 128));
}

TEST_F(ScreenManagerDrawTest, AListWithAFontButNoTextShowsAnEmptyCaption) {
    loadCaptionFont();
    ASSERT_FALSE(HasFatalFailure());
    // Set up and stepped by hand and not through the manager, so no screen is drawn behind it.
    TransitionTest::CoverTransition transition;
    PropertyList caption;
    caption.setValueForKey("fontName", Property("Bloc-42.fnt"));
    transition.setup(0.5f, caption);
    EXPECT_NE(nullptr, transition.mFont);
    EXPECT_EQ("", transition.mFontText);
    transition.update(0.25f);
    transition.draw();
    EXPECT_EQ(0, litPixels(0, 0, 256, 256));
}

}  // namespace
