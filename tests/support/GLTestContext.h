#pragma once

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace TestSupport {

// A real OpenGL ES 1.1 context with no display: Mesa's surfaceless EGL platform
// and a small pbuffer as the default framebuffer. One context lives for the
// whole test process (creating llvmpipe contexts is slow); each test that
// draws makes it current through GLTest.
class GLTestContext {
public:
    static GLTestContext& get();

    bool isValid() const { return mValid; }
    bool makeCurrent();
    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // RGBA8 pixel at (x, y), origin bottom-left as glReadPixels gives it.
    static uint32_t readPixel(int x, int y);
    static std::vector<uint8_t> readPixels(int x, int y, int w, int h);

private:
    GLTestContext();
    ~GLTestContext();

    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
    EGLSurface mSurface = EGL_NO_SURFACE;
    int mWidth = 256;
    int mHeight = 256;
    bool mValid = false;
};

// Packs r, g, b, a as readPixel returns them, for comparisons.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// Fixture for GL tests: current context, default state, black cleared framebuffer.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace TestSupport
