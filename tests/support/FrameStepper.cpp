/*
 * Drives the engine's screens frame by frame without the real shell. Construction resets the
 * engine, sets the coordinate system and tries to take the shared GL context; touches are then
 * filed under frame numbers, and run delivers those due, updates and draws. pixelAt reads the
 * result back from the same context. The newest stepper also registers itself as the source of
 * currentFrame.
 */
#include "support/FrameStepper.h"

#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "support/GLTestContext.h"

#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using Quendal::ScreenManager;
using Quendal::Vector2;

namespace TestSupport {

namespace {

// A borrowed pointer: the constructor sets it and the destructor clears it.
const FrameStepper* sCurrent = nullptr;

}  // namespace

FrameStepper::FrameStepper(Vector2 screenSize) : mScreenSize(screenSize) {
    _resetEngine();
    Quendal::ScreenCoord::sScreenSize = screenSize;
    Quendal::ScreenCoord::sDesignRes = Vector2(320, 480);
    GLTestContext& gl = GLTestContext::get();
    mHasGL = gl.isValid() && gl.makeCurrent();
    // The test command sets TOVIK_REQUIRE_GL=1: there a test that would skip
    // for want of a context fails instead, so a machine without EGL cannot
    // pass the drawing tests without running them.
    const char* require = std::getenv("TOVIK_REQUIRE_GL");
    // Only the exact value "1" counts. ADD_FAILURE notes the failure and goes on, as GoogleTest's
    // fatal assertions cannot be used in a constructor.
    if (!mHasGL && require != nullptr && std::strcmp(require, "1") == 0) {
        ADD_FAILURE() << "no headless OpenGL ES 1.1 context, and TOVIK_REQUIRE_GL=1 asks for one";
    }
    if (mHasGL) {
        // The engine's state cache, put in step with the shared context that
        // earlier tests may have left in any state.
        Quendal::GraphicsGL::getState();
        Quendal::GraphicsGL::invalidateTextureBindings();
        Quendal::GraphicsGL::setActiveTexture(0);
        // The viewport covers the whole pbuffer, whatever screen size the test chose; pixelAt
        // scales points the same way.
        Quendal::GraphicsGL::setViewport(0, 0, gl.width(), gl.height());
        // Depth, culling or alpha tests left on would drop fragments, and dithering could shift
        // the colours read back.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DITHER);
        glDisable(GL_ALPHA_TEST);
    }
    mDraw = mHasGL;
    sCurrent = this;
}

FrameStepper::~FrameStepper() {
    // A stepper constructed later may have taken the place, and its entry must survive this one's
    // end.
    if (sCurrent == this) sCurrent = nullptr;
    _resetEngine();
}

void FrameStepper::_resetEngine() {
    ScreenManager::_resetForTesting();
    Quendal::TransitionLoader::_resetForTesting();
    Quendal::WidgetHelper::resetToDefaults();
}

int FrameStepper::currentFrame() {
    return sCurrent != nullptr ? sCurrent->mFrame : 0;
}

void FrameStepper::run(int count, float dt) {
    for (int i = 0; i < count; ++i) {
        // Counted up before the lookup, so a touch scripted for frame 0, or for a frame already
        // run, is never delivered.
        ++mFrame;
        auto range = mTouches.equal_range(mFrame);
        // A multimap keeps equal keys in order of insertion, so several touches in one frame
        // arrive in the order the test scripted them.
        for (auto it = range.first; it != range.second; ++it) _deliver(it->second);
        ScreenManager::update(dt);
        if (mDraw) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            ScreenManager::draw(Quendal::DM_ALL);
            // Waits until the drawing is complete before the next frame starts or the test reads
            // pixels.
            glFinish();
        }
    }
}

void FrameStepper::_deliver(const Touch& touch) const {
    // The shell hands positions over as fractions of the view.
    const Vector2 at(touch.position.X / mScreenSize.X, touch.position.Y / mScreenSize.Y);
    // On a 320 x 480 screen the point (160, 120) becomes (0.5, 0.25). Only a move passes the last
    // position on.
    const Vector2 last(touch.lastPosition.X / mScreenSize.X, touch.lastPosition.Y / mScreenSize.Y);
    switch (touch.kind) {
        case Touch::DOWN: ScreenManager::touchDown(touch.touchId, at); break;
        case Touch::MOVED: ScreenManager::touchMoved(touch.touchId, at, last); break;
        case Touch::UP: ScreenManager::touchUp(touch.touchId, at); break;
    }
}

void FrameStepper::touchDown(int frame, int touchId, Vector2 position) {
    mTouches.insert({frame, Touch{Touch::DOWN, touchId, position, Vector2()}});
}

void FrameStepper::touchMoved(int frame, int touchId, Vector2 position, Vector2 lastPosition) {
    mTouches.insert({frame, Touch{Touch::MOVED, touchId, position, lastPosition}});
}

void FrameStepper::touchUp(int frame, int touchId, Vector2 position) {
    mTouches.insert({frame, Touch{Touch::UP, touchId, position, Vector2()}});
}

void FrameStepper::tap(int frame, Vector2 position) {
    touchDown(frame, 1, position);
    touchUp(frame + 1, 1, position);
}

std::vector<unsigned> FrameStepper::stackIds() {
    std::vector<unsigned> ids;
    for (Quendal::GameScreen* screen : ScreenManager::mScreenStack) ids.push_back(screen->mName);
    return ids;
}

uint32_t FrameStepper::pixelAt(Vector2 point) const {
    if (!mHasGL) return 0;
    const GLTestContext& gl = GLTestContext::get();
    // The clamp keeps points on the far edge inside the surface: with 256 pixels for 320 points, x
    // 160 gives 128 and x 320 gives 256, held to 255. Likewise, for 480 points of height, y 120
    // gives row 192 and y 0 gives 256, held to 255.
    const int x = std::clamp(static_cast<int>(point.X * gl.width() / mScreenSize.X), 0, gl.width() - 1);
    // GL rows count from the bottom, screen points from the top.
    const int y = std::clamp(static_cast<int>((mScreenSize.Y - point.Y) * gl.height() / mScreenSize.Y), 0,
                             gl.height() - 1);
    return GLTestContext::readPixel(x, y);
}

}  // namespace TestSupport
