/*
 * Checks how EAGLView sits between a GL context and the game's touch handling. The framebuffer
 * tests give a view a FixtureGLContext that counts size reads and presents, call setFramebuffer,
 * and read the viewport back from GL. The touch tests pass sets of touches to a view and look at
 * what the recorder received. The view is built as 320 by 480 while the fixtures report other
 * sizes, so a matching width proves the size came from the drawable.
 */
#include "Classes/EAGLView.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Shell/FixtureGLContext.h"
#include "Shell/TouchRecorder.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <memory>

using Quendal::ScreenCoord;
using Quendal::TouchFirstResponderParameters;
using Quendal::Vector2;
using ShellTest::FixtureGLContext;
using Tovik::EAGLView;

namespace {

class EAGLViewFramebufferTest : public TestSupport::GLTest {
protected:
    // GL fills the array as x, y, width, height, so the tests compare elements 2 and 3.
    static void viewport(int out[4]) { glGetIntegerv(GL_VIEWPORT, out); }
};

TEST_F(EAGLViewFramebufferTest, WithoutAContextEveryOperationIsANoOpAndPresentAnswersNo) {
    EAGLView view(320, 480);
    view.setFramebuffer();
    EXPECT_FALSE(view.hasFramebuffer());
    EXPECT_FALSE(view.presentFramebuffer());
}

TEST_F(EAGLViewFramebufferTest, TheFirstSetFramebufferReadsTheDrawableAndSetsTheViewport) {
    auto context = std::make_shared<FixtureGLContext>(200, 100);
    EAGLView view(320, 480);
    view.setContext(context);
    view.setFramebuffer();
    // The second call stands for a second frame: the size read once must be reused, so the count
    // below stays at 1.
    view.setFramebuffer();
    EXPECT_EQ(context->mSizeReads, 1);  // kept across frames
    EXPECT_EQ(view.framebufferWidth(), 200);
    EXPECT_EQ(view.framebufferHeight(), 100);
    // Name 0 is the framebuffer GL provides by default, so the view must not have made one of its
    // own.
    EXPECT_EQ(view.defaultFramebuffer(), 0u);
    int v[4];
    viewport(v);
    EXPECT_EQ(v[2], 200);
    EXPECT_EQ(v[3], 100);
    EXPECT_TRUE(view.presentFramebuffer());
    EXPECT_EQ(context->mPresents, 1);
}

TEST_F(EAGLViewFramebufferTest, TheSameContextKeepsTheFramebufferAndANewOneRereadsIt) {
    auto first = std::make_shared<FixtureGLContext>(200, 100);
    auto second = std::make_shared<FixtureGLContext>(64, 32);
    EAGLView view(320, 480);
    view.setContext(first);
    view.setFramebuffer();
    view.setContext(first);
    EXPECT_TRUE(view.hasFramebuffer());

    view.setContext(second);
    // A different context drops the framebuffer at once, but its size is read only at the next
    // setFramebuffer.
    EXPECT_FALSE(view.hasFramebuffer());
    view.setFramebuffer();
    EXPECT_EQ(view.framebufferWidth(), 64);
    int v[4];
    viewport(v);
    EXPECT_EQ(v[2], 64);
    EXPECT_EQ(v[3], 32);
}

TEST_F(EAGLViewFramebufferTest, ClearFramebufferMakesTheNextFrameReadTheDrawableAgain) {
    auto context = std::make_shared<FixtureGLContext>(200, 100);
    EAGLView view(320, 480);
    view.setContext(context);
    view.setFramebuffer();
    view.clearFramebuffer();
    EXPECT_FALSE(view.hasFramebuffer());
    // The width changes after the clear, so seeing 120 instead of 200 proves a fresh read.
    context->mWidth = 120;
    view.setFramebuffer();
    EXPECT_EQ(context->mSizeReads, 2);
    EXPECT_EQ(view.framebufferWidth(), 120);
}

class EAGLViewTouchTest : public ::testing::Test {
protected:
    // The screen size is static and outlives the test, hence the reset in TearDown.
    void SetUp() override { ScreenCoord::sScreenSize = Vector2(320, 480); }
    void TearDown() override { ScreenCoord::sScreenSize = Vector2(); }
    ShellTest::TouchRecorder recorder;
};

TEST_F(EAGLViewTouchTest, EachTouchOfASetReachesTheScreenManagerInOrderWithItsOwnId) {
    EAGLView view(320, 480);
    // An empty set must record nothing, otherwise the indexes checked below would shift.
    view.touchesBegan({});
    EXPECT_TRUE(recorder.touches.empty());

    view.touchesBegan({{1, Vector2(160, 240), Vector2()}, {2, Vector2(320, 480), Vector2()}});
    view.touchesMoved({{1, Vector2(80, 120), Vector2(160, 240)}});
    ASSERT_EQ(recorder.touches.size(), 3u);
    EXPECT_EQ(recorder.touches[0].touchId, 1);
    EXPECT_EQ(recorder.touches[0].position, Vector2(160, 240));
    EXPECT_EQ(recorder.touches[1].touchId, 2);
    EXPECT_EQ(recorder.touches[1].position, Vector2(320, 480));
    EXPECT_EQ(recorder.touches[2].type, TouchFirstResponderParameters::TOUCH_MOVED);
    EXPECT_EQ(recorder.touches[2].lastPosition, Vector2(160, 240));
}

TEST_F(EAGLViewTouchTest, ACancelledTouchArrivesExactlyAsAnEndedOne) {
    EAGLView view(320, 480);
    view.touchesEnded({{3, Vector2(32, 48), Vector2()}});
    view.touchesCancelled({{3, Vector2(32, 48), Vector2()}});
    ASSERT_EQ(recorder.touches.size(), 2u);
    for (const auto& touch : recorder.touches) {
        EXPECT_EQ(touch.type, TouchFirstResponderParameters::TOUCH_UP);
        EXPECT_EQ(touch.touchId, 3);
        EXPECT_EQ(touch.position, Vector2(32, 48));
    }
}

}  // namespace
