/*
 * Checks render textures against a live GL context: their storage size and format, the state that
 * bind and unbind put back, and rebuilding after the context's objects are forgotten. Drawing goes
 * between bind and unbind, with setViewport called after bind, and the result is then read from
 * the texture by its GL name.
 */
#include "Graphics/Textures/RenderTexture2D.h"

#include "Graphics/Textures/TextureReadback.h"
#include "Graphics/Textures/TextureTestSupport.h"

#include <cstring>

using namespace Quendal;
using TestSupport::rgba;
using TextureTests::capture;
using TextureTests::contains;

namespace {

class RenderTexture2DTest : public TextureTests::TextureGLTest {};

// For state with a single value only: GL_VIEWPORT writes four integers and would run past the
// local, so the tests query it into an array.
GLint getInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// The array size in the parameter is not enforced by the compiler; callers must pass room for 16
// floats.
void getMatrix(GLenum which, GLfloat out[16]) {
    glGetFloatv(which, out);
}

}  // namespace

TEST_F(RenderTexture2DTest, StorageIsPowerOfTwoAndTheViewportTheRequestedSize) {
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(320, 480, TIMC_R8G8B8A8);
    EXPECT_EQ(target->getType(), TT_RENDER_TEXTURE2D);
    EXPECT_EQ(target->getFileName(), "Render_To_Texture2D");
    // Here width_ and height_ are the storage size, 320 and 480 both rounded up to 512, while
    // getSize keeps the requested size.
    EXPECT_EQ(target->width_, 512u);
    EXPECT_EQ(target->height_, 512u);
    EXPECT_EQ(target->getSize(), Vector2(320.0f, 480.0f));
    // The used part of the storage: 320 / 512 = 0.625 and 480 / 512 = 0.9375.
    EXPECT_EQ(target->getMaxUV(), Vector2(0.625f, 0.9375f));
    EXPECT_EQ(target->getMinUV(), Vector2(0.0f, 0.0f));
    EXPECT_NE(target->getFramebuffer(), 0u);
    EXPECT_EQ(getInt(GL_FRAMEBUFFER_BINDING_OES), 0);  // creation leaves the screen bound

    // A new render texture starts transparent black.
    TextureReadback::Texels texels = TextureReadback::read(target->name_, 512, 512);
    ASSERT_TRUE(texels.complete);
    EXPECT_EQ(texels.pixel(0, 0), rgba(0, 0, 0, 0));
    // This corner lies outside the requested 320 x 480, so the padding has to be cleared as well.
    EXPECT_EQ(texels.pixel(511, 511), rgba(0, 0, 0, 0));

    target->bind();
    target->setViewport();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 480);
    target->unbind();
}

TEST_F(RenderTexture2DTest, BindAndUnbindRestoreFramebufferViewportAndMatrices) {
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(40, 20, TIMC_R8G8B8A8);
    // Offsets and sizes unlike the target's 40 x 20, so a viewport left over from the target
    // cannot pass for the restored one.
    GraphicsGL::setViewport(5, 6, 200, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, 320, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(3, 4, 0);
    // Neither matrix is the identity and the two differ, so a reset or a swap of them would show
    // in the comparison after unbind.
    GLfloat projection[16], modelview[16];
    getMatrix(GL_PROJECTION_MATRIX, projection);
    getMatrix(GL_MODELVIEW_MATRIX, modelview);

    target->bind();
    EXPECT_EQ(getInt(GL_FRAMEBUFFER_BINDING_OES), GLint(target->getFramebuffer()));
    target->setViewport();
    // Both matrices are overwritten without a push here, so the old ones can only come back
    // through the bind and unbind pair.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(2, 2, 1);
    // Draw into it. (A clear: any draw call on this headless driver leaves
    // allocations the leak checker cannot attribute once the driver unloads.)
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    target->unbind();

    EXPECT_EQ(getInt(GL_FRAMEBUFFER_BINDING_OES), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 5);
    EXPECT_EQ(viewport[1], 6);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 100);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    GLfloat after[16];
    getMatrix(GL_PROJECTION_MATRIX, after);
    // Compared bit for bit: the matrices must return exactly as they were, with no allowance for
    // rounding.
    EXPECT_EQ(std::memcmp(after, projection, sizeof(after)), 0);
    getMatrix(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(std::memcmp(after, modelview, sizeof(after)), 0);
    // The screen was not touched.
    EXPECT_EQ(TestSupport::GLTestContext::readPixel(1, 1), rgba(0, 0, 0, 255));

    // The 40 x 20 target is stored as 64 x 32, and the readback takes the storage size.
    TextureReadback::Texels texels = TextureReadback::read(target->name_, 64, 32);
    ASSERT_TRUE(texels.complete);
    EXPECT_EQ(texels.pixel(0, 0), rgba(0, 255, 0, 255));
    EXPECT_EQ(texels.pixel(39, 19), rgba(0, 255, 0, 255));
}

TEST_F(RenderTexture2DTest, ColourSpacesChooseTheStorageFormat) {
    struct Case {
        int colorspace;
        unsigned format, type;
    };
    // Colour space 7 shares the 4-4-4-4 storage of 3, yet the settings must still report 7, so the
    // requested value may not be replaced by the one it maps to.
    const Case cases[] = {
        {0, GL_RGBA, GL_UNSIGNED_BYTE},         {1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {2, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {3, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {7, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    };
    for (const Case& c : cases) {
        SharedPtr<RenderTexture2D> target =
            createRenderTexture2D(16, 16, static_cast<TextureInMemoryColorspace>(c.colorspace));
        EXPECT_EQ(target->getGLFormat(), c.format) << c.colorspace;
        EXPECT_EQ(target->getGLType(), c.type) << c.colorspace;
        EXPECT_EQ(int(target->getSettings().colorspace), c.colorspace);
        EXPECT_TRUE(TextureReadback::read(target->name_, 16, 16).complete) << c.colorspace;
    }
}

TEST_F(RenderTexture2DTest, InvalidateForgetsAndReinitMakesNewObjects) {
    SharedPtr<RenderTexture2D> target = createRenderTexture2D(8, 8, TIMC_R8G8B8A8);
    const unsigned oldTexture = target->name_;
    const unsigned oldFramebuffer = target->getFramebuffer();
    target->invalidate();
    EXPECT_EQ(target->name_, Texture::NO_TEXTURE);
    EXPECT_EQ(target->getFramebuffer(), 0u);
    // The objects of a lost context are not ours to delete; here the context
    // lives on, so the test cleans them up itself.
    glDeleteTextures(1, &oldTexture);
    // Framebuffer objects are an OES extension in GLES 1, so the delete call is reached through
    // the table of loaded procedures.
    GraphicsGL::getProcs().glDeleteFramebuffersOES(1, &oldFramebuffer);

    target->reinitWithSize(8, 8, TIMC_R8G8B8A8);
    // Checked only for being set, not for differing from the old names, because GL may hand out
    // deleted names again.
    EXPECT_NE(target->name_, Texture::NO_TEXTURE);
    EXPECT_NE(target->getFramebuffer(), 0u);
    target->bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    target->unbind();
    // Blue in the texture shows that the new framebuffer really draws into the new texture, not
    // just that both exist.
    EXPECT_EQ(TextureReadback::read(target->name_, 8, 8).pixel(7, 7), rgba(0, 0, 255, 255));

    // Assigning an empty pointer lets go of the target inside the capture, so the line its
    // destructor logs is caught.
    TextureTests::Captured log = capture([&] { target = SharedPtr<RenderTexture2D>(); });
    EXPECT_TRUE(contains(log.err, "RenderTexture2D::~RenderTexture2D() - frame buffer ["));
}
