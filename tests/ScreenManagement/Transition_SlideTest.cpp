/*
 * Checks the slide transition from its texture's format to a whole exchange of screens run by
 * ScreenManager. The slide renders the old screen into its own texture when it is committed and
 * the new screen at the exchange, then moves that picture and a coloured mask across the screen.
 * Update therefore binds framebuffers as well as moving the clock, and the tests check that the
 * earlier binding is back after each call.
 */
#include "ScreenManagement/Transition_Slide.h"

#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/PlatformManager.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendal;
using TestSupport::rgba;
using TransitionTest::keys;

namespace {

const uint32_t kSlideRed = rgba(255, 0, 0, 255);
const uint32_t kBlue = rgba(0, 0, 255, 255);
// (128, 64, 255) stored in 4 bits a channel reads back as (136, 68, 255).
const Color kViolet(128, 64, 255, 255);
const uint32_t kVioletIn4Bits = rgba(136, 68, 255, 255);

// Screen 1 fills the screen red, screen 2 violet.
class ColourScreen : public GameScreen {
public:
    explicit ColourScreen(unsigned name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {
        const Vector2 size = ScreenCoord::sScreenSize;
        SpriteBatch::setDefaultProjectionMatrix();
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mBatch.start(SpriteBatch::BM_IMMEDIATE);
        mBatch.drawQuadColored(size * 0.5f, 0.0f, size, mName == 1 ? Color(255, 0, 0, 255) : kViolet);
        mBatch.flush();
    }

private:
    SpriteBatch mBatch;
};

void loadColourScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new ColourScreen(parameters->name);
}

class Transition_SlideTest : public TransitionTest::KindGLTest {
protected:
    void TearDown() override { PlatformManager::getInstancePtr()->resetToDefaults(); }

    static GLint boundFramebuffer() {
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &bound);
        return bound;
    }

    // A pixel of the slide's texture, read from its framebuffer.
    static uint32_t targetPixel(const Transition_Slide& slide, int x, int y) {
        const int previous = GraphicsGL::getState().boundFramebuffer;
        GraphicsGL::bindFramebuffer(int(slide.mTarget->getFramebuffer()));
        const uint32_t pixel = TestSupport::GLTestContext::readPixel(x, y);
        GraphicsGL::bindFramebuffer(previous);
        return pixel;
    }
};

TEST_F(Transition_SlideTest, TheTargetIsAFourBitPowerOfTwoTextureCoveringTheScreensPixels) {
    ScreenCoord::sScreenSize = Vector2(100.7f, 60);
    PlatformManager::getInstancePtr()->screenScale = 1.5f;
    Transition_Slide slide;
    // The width is cut to whole points before scaling: 100.7 becomes 100, and 100 x 1.5 = 150,
    // where scaling first would give 151. The constructor does this, so the screen size and scale
    // must be set before the slide is made.
    EXPECT_EQ(150, slide.mPixelWidth);
    EXPECT_EQ(90, slide.mPixelHeight);
    EXPECT_EQ(256u, slide.mTarget->width_);
    EXPECT_EQ(128u, slide.mTarget->height_);
    EXPECT_FLOAT_EQ(150.0f / 256.0f, slide.mUExtent);
    EXPECT_FLOAT_EQ(90.0f / 128.0f, slide.mVExtent);
    EXPECT_EQ(unsigned(GL_UNSIGNED_SHORT_4_4_4_4), slide.mTarget->getGLType());

    GraphicsGL::bindFramebuffer(int(slide.mTarget->getFramebuffer()));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE_OES), GraphicsGL::getProcs().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES));
    EXPECT_EQ(rgba(0, 0, 0, 0), TestSupport::GLTestContext::readPixel(10, 10));
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // 0.5 x 15 = 7.5 is stored as 8 and read back as 8 x 17 = 136; eight bits a channel would give
    // 127 or 128.
    EXPECT_EQ(rgba(136, 136, 136, 136), TestSupport::GLTestContext::readPixel(10, 10));
    GraphicsGL::bindFramebuffer(0);
}

// Picture start and end, mask start and end, before and after the exchange,
// on a 256 x 256 screen with its centre at (128, 128).
TEST_F(Transition_SlideTest, PictureAndMaskTravelByHalfTheScreenAndHalfTheMask) {
    struct Case {
        const char* name;
        PropertyList properties;
        // Half the screen plus half the mask along the direction of travel: 128 + 128 = 256 for a
        // mask as wide as the screen, 128 + 50 = 178 for one 100 wide.
        Vector2 travel;
    };
    const Case cases[] = {
        {.name = "0: leftward", .properties = keys({{"slideDirection", Property(0)}}), .travel = Vector2(256, 0)},
        {.name = "1: rightward", .properties = keys({{"slideDirection", Property(1)}}), .travel = Vector2(-256, 0)},
        {.name = "2 by default: upward", .properties = PropertyList(), .travel = Vector2(0, 256)},
        {.name = "3: downward", .properties = keys({{"slideDirection", Property(3)}}), .travel = Vector2(0, -256)},
        {.name = "a mask 100 wide",
         .properties = keys({{"slideDirection", Property(0)}, {"slideMaskSize", Property(Vector2(100, 256))}}),
         .travel = Vector2(178, 0)},
    };
    const Vector2 c(128, 128);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Transition_Slide slide;
        testing::internal::CaptureStdout();
        slide.setup(1.0f, k.properties);
        EXPECT_EQ(c, slide.mPictureStart);
        EXPECT_EQ(c - k.travel, slide.mPictureEnd);
        EXPECT_EQ(c + k.travel, slide.mMaskStart);
        EXPECT_EQ(c, slide.mMaskEnd);
        EXPECT_EQ(2u, slide.update(0.5f));
        // A step of no time still makes the exchange, so the new end points can be checked at
        // once. The picture now enters from where the mask began, and the mask leaves to where the
        // old picture went.
        EXPECT_EQ(3u, slide.update(0.0f));
        EXPECT_EQ(c + k.travel, slide.mPictureStart);
        EXPECT_EQ(c, slide.mPictureEnd);
        EXPECT_EQ(c, slide.mMaskStart);
        EXPECT_EQ(c - k.travel, slide.mMaskEnd);
        testing::internal::GetCapturedStdout();
    }
}

// The old screen leaves to the left under a blue mask, the new one comes in
// from the right, each drawn from the slide's texture; the framebuffer the
// frame was drawing into is bound again after every rendering, and each
// update prints one line.
TEST_F(Transition_SlideTest, ASlideCarriesTheOldScreensOffAndTheNewOnesIn) {
    // A framebuffer other than 0, so that code which simply bound 0 after rendering would fail the
    // checks.
    SharedPtr<RenderTexture2D> frame = createRenderTexture2D(256, 256, TIMC_R8G8B8A8);
    const GLint frameBuffer = GLint(frame->getFramebuffer());
    ScreenManager::addScreenLoader(makeCallback(&loadColourScreen), 50);
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.0f);
    ScreenManager::pushScreen(2);
    GraphicsGL::bindFramebuffer(frameBuffer);
    // This viewport matches neither the screen nor the texture, so a commit that left its own
    // viewport behind would be noticed.
    GraphicsGL::setViewport(0, 0, 200, 100);
    ScreenManager::commitScreenChanges(TT_SLIDE, 1.0f,
                                       keys({{"slideDirection", Property(0)}, {"color", Property(Color(0, 0, 255, 255))}}));
    ASSERT_EQ(1u, ScreenManager::mTransitions.size());
    const Transition_Slide& slide = *static_cast<Transition_Slide*>(ScreenManager::mTransitions[0]);
    EXPECT_EQ(frameBuffer, boundFramebuffer());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>{0, 0, 200, 100}), std::vector<GLint>(viewport, viewport + 4));
    GraphicsGL::setViewport(0, 0, 256, 256);
    // No update has run yet, so the commit itself must have rendered the old screen.
    EXPECT_EQ(kSlideRed, targetPixel(slide, 128, 128));

    struct Frame {
        unsigned phase;
        uint32_t left;
        uint32_t right;
    };
    // The samples at x = 64 and 192 are the middles of the two halves. At 0.25 s the picture's
    // centre has moved from 128 to 0, so its right edge and the mask's left edge meet at 128; at
    // 0.75 s the mask's right edge and the new picture's left edge meet there.
    const Frame frames[] = {
        {.phase = 1, .left = kSlideRed, .right = kBlue},            // 0.25: halfway out
        {.phase = 2, .left = kBlue, .right = kBlue},           // 0.5: the mask covers the screen
        {.phase = 3, .left = kBlue, .right = kVioletIn4Bits},  // 0.75: the new picture halfway in
    };
    testing::internal::CaptureStdout();
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        GraphicsGL::bindFramebuffer(frameBuffer);
        ScreenManager::update(0.25f);
        EXPECT_EQ(frameBuffer, boundFramebuffer());
        EXPECT_EQ(frames[i].phase, ScreenManager::mCurrentTransitionPhase);
        GraphicsGL::bindFramebuffer(0);
        // Green belongs to neither screen nor mask, so a sample left uncovered would show.
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(DM_TRANSITIONS);
        EXPECT_EQ(frames[i].left, at(64, 128));
        EXPECT_EQ(frames[i].right, at(192, 128));
    }
    // Read before the next update, which ends the transition that slide refers to.
    EXPECT_EQ(kVioletIn4Bits, targetPixel(slide, 128, 128));
    ScreenManager::update(0.25f);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    const std::string printed = testing::internal::GetCapturedStdout();
    // The first number is the step, the second the clock. Quarters are exact in binary, so the
    // sums print without rounding.
    EXPECT_EQ("elapsed: 0.250000  current_time: 0.250000\n"
              "elapsed: 0.250000  current_time: 0.500000\n"
              "elapsed: 0.250000  current_time: 0.750000\n"
              "elapsed: 0.250000  current_time: 1.000000\n",
              printed);
    GraphicsGL::bindFramebuffer(0);
}

}  // namespace
