#include "GLTestContext.h"

#include <EGL/eglext.h>

#include <dlfcn.h>
#include <glob.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace TestSupport {

GLTestContext& GLTestContext::get() {
    static GLTestContext instance;
    return instance;
}

namespace {

// Mesa unloads its software driver when the display is terminated at exit,
// before LeakSanitizer looks; the driver's own allocations then show up as
// leaks from an unknown module that no suppression can name. Keeping the
// driver mapped lets the suppressions file match it.
void pinSoftwareDriver() {
    const char* patterns[] = {"/usr/lib/*/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so",
                              "/usr/lib64/dri/swrast_dri.so"};
    for (const char* pattern : patterns) {
        glob_t found;
        if (glob(pattern, 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                if (dlopen(found.gl_pathv[i], RTLD_NOW | RTLD_NODELETE) != nullptr) {
                    globfree(&found);
                    return;
                }
            }
        }
        globfree(&found);
    }
}

// Mesa's software rasteriser starts worker threads, and its shader cache a
// writer thread; without the test command's sanitizer options LeakSanitizer's
// exit scan can crash while stopping them and fail a test that passed. The
// test command keeps the cache, in its build folder, with those options set.
// Variables already set by the caller win.
void quietSoftwareDriver() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

}  // namespace

GLTestContext::GLTestContext() {
    quietSoftwareDriver();
    pinSoftwareDriver();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        mDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (mDisplay == EGL_NO_DISPLAY) {
        mDisplay = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    if (mDisplay == EGL_NO_DISPLAY || !eglInitialize(mDisplay, nullptr, nullptr)) {
        std::fprintf(stderr, "GL test context: no EGL display\n");
        return;
    }
    eglBindAPI(EGL_OPENGL_ES_API);

    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                    EGL_DEPTH_SIZE,   16,              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(mDisplay, configAttribs, &config, 1, &count) || count == 0) {
        std::fprintf(stderr, "GL test context: no RGBA8 pbuffer config for ES 1.x\n");
        return;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, mWidth, EGL_HEIGHT, mHeight, EGL_NONE};
    mSurface = eglCreatePbufferSurface(mDisplay, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, contextAttribs);
    if (mSurface == EGL_NO_SURFACE || mContext == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "GL test context: cannot create pbuffer or context (0x%x)\n", eglGetError());
        return;
    }
    mValid = makeCurrent();
}

GLTestContext::~GLTestContext() {
    if (mDisplay != EGL_NO_DISPLAY) {
        eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (mContext != EGL_NO_CONTEXT) eglDestroyContext(mDisplay, mContext);
        if (mSurface != EGL_NO_SURFACE) eglDestroySurface(mDisplay, mSurface);
        eglTerminate(mDisplay);
        eglReleaseThread();
    }
}

bool GLTestContext::makeCurrent() {
    return eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
}

uint32_t GLTestContext::readPixel(int x, int y) {
    uint8_t px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return rgba(px[0], px[1], px[2], px[3]);
}

std::vector<uint8_t> GLTestContext::readPixels(int x, int y, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

void GLTest::SetUp() {
    GLTestContext& ctx = GLTestContext::get();
    ASSERT_TRUE(ctx.isValid()) << "no headless OpenGL ES 1.1 context";
    ASSERT_TRUE(ctx.makeCurrent());
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, ctx.width(), ctx.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace TestSupport
