#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;

namespace {

const double PI = 3.1415927;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedScreen = ScreenCoord::sScreenSize;
        ScreenCoord::sScreenSize = Vector2(480, 320);
    }
    void TearDown() override { ScreenCoord::sScreenSize = mSavedScreen; }

    // Steps the camera n times by dt.
    static void run(Camera& camera, int steps, float dt) {
        for (int i = 0; i < steps; ++i) camera.update(dt);
    }

    Vector2 mSavedScreen;
};

TEST_F(CameraTest, FramingIsLockedWhileADollyRuns) {
    Camera camera(Vector2(0, 0), Vector2(48, 32));
    EXPECT_TRUE(camera.setPosition(Vector2(1, 1)));
    camera.dollyToPosition(Vector2(11, 1), 1.0f);
    EXPECT_FALSE(camera.setPosition(Vector2(7, 7)));
    EXPECT_FALSE(camera.setSize(Vector2(7, 7)));
    EXPECT_FALSE(camera.changePosition(Vector2(1, 0)));
    EXPECT_EQ(Vector2(1, 1), camera.getPosition());

    run(camera, 5, 0.25f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_TRUE(camera.setPosition(Vector2(7, 7)));
}

TEST_F(CameraTest, DolliesFollowTheirEaseAndEndOnTheTarget) {
    struct Case {
        bool linear;
        bool fastForward;
        float dt;
        float expectedX;  // after one step
    };
    // Half-way through an eased dolly the cosine ease is exactly half; a
    // quarter into a linear one is a quarter; four times as fast after
    // endAnimations(false) reaches the same point in a quarter of the time.
    const Case cases[] = {
        {false, false, 0.5f, 5.0f},
        {false, true, 0.125f, 5.0f},
        {true, false, 0.25f, 2.5f},
        {true, true, 0.0625f, 2.5f},
    };
    for (const Case& test : cases) {
        Camera camera(Vector2(0, 0), Vector2(48, 32));
        if (test.linear) camera.linearDollyToPosition(Vector2(10, 0), 1.0f);
        else camera.dollyToPosition(Vector2(10, 0), 1.0f);
        if (test.fastForward) camera.endAnimations(false);
        camera.update(test.dt);
        EXPECT_NEAR(test.expectedX, camera.getPosition().X, 1e-4) << test.linear << test.fastForward;

        // Steps that do not divide the duration still stop on the target.
        run(camera, 40, 0.07f);
        EXPECT_TRUE(camera.isIdle());
        EXPECT_EQ(Vector2(10, 0), camera.getPosition());
    }
}

TEST_F(CameraTest, ZoomKeepsTheScreenAspect) {
    Camera camera(Vector2(0, 0), Vector2(48, 32));
    camera.zoomToWidth(100.0f, 1.0f);
    EXPECT_TRUE(camera.isAnimating());
    camera.update(0.5f);
    EXPECT_NEAR(74.0f, camera.getSize().X, 1e-3);
    EXPECT_NEAR((32.0f + 100.0f * 320.0f / 480.0f) / 2.0f, camera.getSize().Y, 1e-3);
    camera.endAnimations(true);
    EXPECT_NEAR(100.0f, camera.getSize().X, 1e-4);
    EXPECT_NEAR(66.6667f, camera.getSize().Y, 1e-3);
    EXPECT_TRUE(camera.isIdle());
}

TEST_F(CameraTest, ShakeWobblesVerticallyAndComesBack) {
    Camera camera(Vector2(3, 4), Vector2(48, 32));
    // Frequency 2.7 is used as 2.
    camera.shake(0.5f, 2.7f, 1.0f);
    EXPECT_FALSE(camera.isAnimating()) << "a shake alone is not an animation";
    EXPECT_FALSE(camera.setPosition(Vector2(0, 0))) << "but it locks the framing";

    camera.update(0.1f);
    auto g = [](double u) { return 0.5 * (std::sin(2 * PI * u) + std::cos(3 * PI * u)); };
    EXPECT_NEAR(4.0 + g(0.7) - g(0.5), camera.getPosition().Y, 1e-5);
    EXPECT_EQ(3.0f, camera.getPosition().X);

    run(camera, 30, 0.07f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_NEAR(4.0f, camera.getPosition().Y, 1e-5);
    EXPECT_EQ(3.0f, camera.getPosition().X);
}

TEST_F(CameraTest, FastForwardedShakeStillComesBack) {
    Camera camera(Vector2(0, 4), Vector2(48, 32));
    camera.shake(2.0f, 3.0f, 1.0f);
    camera.update(0.05f);
    camera.endAnimations(false);
    run(camera, 10, 0.05f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_NEAR(4.0f, camera.getPosition().Y, 1e-5);
}

TEST_F(CameraTest, EndingAtOnceJumpsEveryMovementToItsEnd) {
    Camera camera(Vector2(0, 0), Vector2(48, 32));
    camera.linearDollyToPosition(Vector2(-5, 9), 2.0f);
    camera.zoomToWidth(96.0f, 2.0f);
    camera.update(0.3f);
    camera.shake(1.0f, 2.0f, 1.0f);
    camera.update(0.1f);
    EXPECT_TRUE(camera.isAnimating());

    camera.endAnimations(true);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_FALSE(camera.isAnimating());
    // The shake comes last and puts back where it began.
    const Vector2 shakeStart = camera.getPosition();
    EXPECT_NEAR(96.0f, camera.getSize().X, 1e-4);
    Camera dollyOnly(Vector2(0, 0), Vector2(48, 32));
    dollyOnly.linearDollyToPosition(Vector2(-5, 9), 2.0f);
    dollyOnly.endAnimations(true);
    EXPECT_EQ(Vector2(-5, 9), dollyOnly.getPosition());
    EXPECT_NE(Vector2(-5, 9), shakeStart);

    camera.dollyToPosition(Vector2(1, 1), 1.0f);
    camera.clearAnimations();
    EXPECT_TRUE(camera.isIdle());
    EXPECT_EQ(shakeStart, camera.getPosition());
}

TEST_F(CameraTest, ShakeAndZoomTogetherAnimate) {
    Camera camera(Vector2(0, 0), Vector2(48, 32));
    camera.shake(1.0f, 2.0f, 1.0f);
    camera.zoomToWidth(10.0f, 0.5f);
    EXPECT_TRUE(camera.isAnimating());
    camera.update(0.6f);
    EXPECT_FALSE(camera.isAnimating()) << "the zoom has ended, the shake runs on";
    EXPECT_FALSE(camera.isIdle());
}

TEST_F(CameraTest, WorldSizeToScreenSize) {
    Camera camera(Vector2(100, 100), Vector2(48, 32));
    EXPECT_EQ(Vector2(240, 80), camera.worldSizeToScreenSize(Vector2(24, 8)));
}

// The controller drives the camera as a screen does: camera first, then controller.
class CameraControllerTest : public CameraTest {
protected:
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) {
            mCamera.update(dt);
            mController.update(dt);
        }
    }
    Camera mCamera{Vector2(0, 0), Vector2(48, 32)};
    CameraController mController;
};

TEST_F(CameraControllerTest, ShotWaitsMovesHoldsThenTheNextBegins) {
    mController.initCamera(&mCamera);
    mController.queueMovement(Vector2(10, 0), Vector2(96, 0), 1.0f, 1.0f, 2.0f, true);
    mController.queueMovement(Vector2(20, 0), Vector2(96, 0), 1.0f, 0.5f, 0.0f, true);
    EXPECT_TRUE(mController.isAnimating());

    frames(4, 0.25f);  // the timer reaches the delay
    EXPECT_TRUE(mCamera.isIdle());
    frames(1, 0.25f);  // the shot starts
    EXPECT_TRUE(mCamera.isAnimating());
    frames(5, 0.25f);  // the camera arrives
    EXPECT_FALSE(mCamera.isAnimating());
    EXPECT_EQ(Vector2(10, 0), mCamera.getPosition());
    EXPECT_NEAR(64.0f, mCamera.getSize().Y, 1e-4);

    // 2 s of hold from the arrival, then the second shot's 0.5 s delay.
    frames(10, 0.25f);
    EXPECT_EQ(Vector2(10, 0), mCamera.getPosition());
    EXPECT_TRUE(mCamera.isIdle());
    frames(1, 0.25f);
    EXPECT_TRUE(mCamera.isAnimating());
    frames(6, 0.25f);
    EXPECT_EQ(Vector2(20, 0), mCamera.getPosition());
    frames(1, 0.25f);
    EXPECT_FALSE(mController.isAnimating());
}

TEST_F(CameraControllerTest, RestoreOrigReturnsHome) {
    mController.initCamera(&mCamera);
    mController.queueMovement(Vector2(10, 5), Vector2(96, 0), 1.0f, 0.0f, 1.0f, false);
    frames(3, 0.25f);
    EXPECT_NE(Vector2(0, 0), mCamera.getPosition());
    mController.restoreOrig();
    EXPECT_FALSE(mController.isAnimating());
    EXPECT_EQ(Vector2(0, 0), mCamera.getPosition());
    EXPECT_EQ(Vector2(48, 32), mCamera.getSize());
    EXPECT_TRUE(mController.setMovement(Vector2(2, 2), Vector2(4, 4)));
}

class CameraProjectionTest : public TestSupport::GLTest {
protected:
    void TearDown() override {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        ScreenCoord::sScreenSize = mSavedScreen;
    }

    static void projection(GLfloat* m) { glGetFloatv(GL_PROJECTION_MATRIX, m); }

    // An untextured quad at z = 0, in whatever units the projection gives.
    static void fillRect(float left, float bottom, float right, float top) {
        const GLfloat corners[] = {left, bottom, 0, right, bottom, 0, left, top, 0, right, top, 0};
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::disableTextureClientState();
        GraphicsGL::disableColorClientState();
        GraphicsGL::enableVertexClientState();
        GraphicsGL::setBlending(false);
        glColor4f(1, 0, 0, 1);
        glVertexPointer(3, GL_FLOAT, 0, corners);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glColor4f(1, 1, 1, 1);
    }

    Vector2 mSavedScreen = ScreenCoord::sScreenSize;
};

TEST_F(CameraProjectionTest, WorldViewIsYUpAroundThePositionAndDrawsAtZeroDepth) {
    Camera camera(Vector2(10, 20), Vector2(40, 20));
    camera.updateViewport();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode);
    GLfloat m[16];
    projection(m);
    EXPECT_FLOAT_EQ(2.0f / 40.0f, m[0]);
    EXPECT_FLOAT_EQ(2.0f / 20.0f, m[5]);
    EXPECT_FLOAT_EQ(-1.0f, m[10]);  // depth -1..1
    EXPECT_FLOAT_EQ(-0.5f, m[12]);
    EXPECT_FLOAT_EQ(-2.0f, m[13]);
    EXPECT_FLOAT_EQ(0.0f, m[14]);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The upper right quarter of the view: from the centre to the top right corner.
    fillRect(10, 20, 30, 30);
    EXPECT_EQ(TestSupport::rgba(255, 0, 0, 255), TestSupport::GLTestContext::readPixel(200, 200));
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), TestSupport::GLTestContext::readPixel(200, 60));
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), TestSupport::GLTestContext::readPixel(60, 200));
}

TEST_F(CameraProjectionTest, RestoredViewIsScreenPointsYDown) {
    ScreenCoord::sScreenSize = Vector2(256, 256);
    Camera camera(Vector2(10, 20), Vector2(40, 20));
    camera.updateViewport();
    camera.restoreViewport();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Points near the top of the screen land in the top rows of the framebuffer.
    fillRect(0, 0, 256, 64);
    EXPECT_EQ(TestSupport::rgba(255, 0, 0, 255), TestSupport::GLTestContext::readPixel(128, 250));
    EXPECT_EQ(TestSupport::rgba(0, 0, 0, 255), TestSupport::GLTestContext::readPixel(128, 10));
}

}  // namespace
