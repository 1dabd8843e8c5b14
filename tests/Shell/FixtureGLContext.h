#pragma once

#include "System/GLContext.h"
#include "support/GLTestContext.h"

namespace ShellTest {

// The shared EGL fixture as the GL view's context. The drawable size it
// reports can be set, so a test can tell whether the view read it again.
class FixtureGLContext : public Tovik::GLContext {
public:
    FixtureGLContext(int width, int height) : mWidth(width), mHeight(height) {}

    bool makeCurrent() override { return TestSupport::GLTestContext::get().makeCurrent(); }
    bool present() override {
        ++mPresents;
        return true;
    }
    void drawableSize(int& width, int& height) override {
        ++mSizeReads;
        width = mWidth;
        height = mHeight;
    }

    int mWidth;
    int mHeight;
    int mPresents = 0;
    int mSizeReads = 0;
};

}  // namespace ShellTest
