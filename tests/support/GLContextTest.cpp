/*
 * Checks the ground the drawing tests stand on: the context reports the OpenGL ES 1.1 Common
 * profile, and a cleared colour comes back through readPixel.
 */
#include "GLTestContext.h"

#include <cstring>

using TestSupport::GLTest;
using TestSupport::GLTestContext;
using TestSupport::rgba;

TEST_F(GLTest, ContextIsOpenGLES11) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strstr(version, "OpenGL ES-CM 1.1"), nullptr) << version;
}

TEST_F(GLTest, ClearColourReadsBack) {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(GLTestContext::readPixel(0, 0), rgba(255, 0, 255, 255));
    // The corner opposite (0, 0) on a 256 x 256 surface.
    EXPECT_EQ(GLTestContext::readPixel(255, 255), rgba(255, 0, 255, 255));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
