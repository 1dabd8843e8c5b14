/*
 * Checks a cache of GL state against GL itself: the wrappers are called, then GL is asked directly
 * what it holds. Several tests change GL with raw calls in between, which leaves the cache and GL
 * apart on purpose, so they end by bringing the two together again or by invalidating the
 * bindings. The fixture starts a test from a known viewport, texture unit and blend switch and
 * supplies two texture names. The last tests cover the extension lookup and the error report.
 */
#include "Graphics/GraphicsGL.h"

#include "support/GLTestContext.h"
#include "Utilities/Logger.h"

#include <string>

using namespace Quendal;
using TestSupport::GLTest;

namespace {

// Asks GL and not the cache, so a wrapper call that was skipped shows up in the value.
GLint getInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// GL answers for the active texture unit, so the result depends on the setActiveTexture or
// glActiveTexture call before it.
GLint boundTexture() {
    return getInt(GL_TEXTURE_BINDING_2D);
}

GLint envMode() {
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

// The GL fixture sets a few things behind the cache's back; these bring the
// cache and GL to one known state (going through a different value first makes
// sure GL is really called for the wanted one).
class GraphicsGLTest : public GLTest {
protected:
    void SetUp() override {
        // The base set-up goes first because the GL calls below need a current context.
        GLTest::SetUp();
        GraphicsGL::getState();
        // If the cache already held 0, 0, 256, 256, asking for that alone would be skipped and GL
        // would keep whatever the fixture had set. After 1, 1, 1, 1 the wanted value differs from
        // the cache, so it reaches GL.
        GraphicsGL::setViewport(1, 1, 1, 1);
        GraphicsGL::setViewport(0, 0, 256, 256);
        GraphicsGL::setActiveTexture(1);
        GraphicsGL::setActiveTexture(0);
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::setBlending(true);
        GraphicsGL::setBlending(false);
        // This reserves names; a texture object comes into being when a name is first bound.
        glGenTextures(2, mTextures);
    }

    void TearDown() override {
        glDeleteTextures(2, mTextures);
        // Deleting a bound texture makes GL bind 0 in its place, and GL may hand the same name out
        // again. A cache still holding the old name would then skip a bind that is needed.
        GraphicsGL::invalidateTextureBindings();
    }

    // Zero until SetUp has run; glDeleteTextures ignores zeros, so TearDown can run on them as
    // they are.
    GLuint mTextures[2] = {0, 0};
};

}  // namespace

// The cache is only worth having if it skips calls; each test proves a skipped
// call by changing GL behind the cache's back and seeing the change survive.
TEST_F(GraphicsGLTest, ViewportIsSetOnlyWhenItChanges) {
    GraphicsGL::setViewport(3, 4, 50, 60);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 3);
    EXPECT_EQ(vp[3], 60);

    glViewport(0, 0, 10, 10);
    GraphicsGL::setViewport(3, 4, 50, 60);  // same as the cache: no call
    glGetIntegerv(GL_VIEWPORT, vp);
    // 10 is the width from the raw call; 50 would mean that the wrapper had called GL again.
    EXPECT_EQ(vp[2], 10);
}

TEST_F(GraphicsGLTest, AlphaBlendingEnablesAndSetsFactorsOnceAndKeepsThemWhenDisabled) {
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);

    glBlendFunc(GL_ZERO, GL_ZERO);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);  // cached pair: no glBlendFunc
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ZERO);
    // GL gets the cached pair back by hand. The last step below relies on the factors being GL_ONE
    // without another glBlendFunc call.
    glBlendFunc(GL_ONE, GL_ONE);

    // The factors passed along with false are ignored by both GL and the cache. Were they
    // recorded, the cache would no longer match what GL holds.
    GraphicsGL::setAlphaBlending(false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_ONE);  // disabling leaves the factors
    EXPECT_EQ(GraphicsGL::getState().blendSrc, unsigned(GL_ONE));

    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE);
}

TEST_F(GraphicsGLTest, TextureBindingsAreKeptPerUnit) {
    const GLuint a = mTextures[0];
    GraphicsGL::bindTexture(a);
    EXPECT_EQ(boundTexture(), GLint(a));

    GraphicsGL::setActiveTexture(1);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(getInt(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    GraphicsGL::bindTexture(a);  // unit 1 has nothing bound yet
    EXPECT_EQ(boundTexture(), GLint(a));
    GraphicsGL::bindTexture(0);

    GraphicsGL::setActiveTexture(0);
    // A raw bind puts another texture on unit 0 while the cache still has a there.
    glBindTexture(GL_TEXTURE_2D, mTextures[1]);
    GraphicsGL::bindTexture(a);  // unit 0 still has a in the cache: no call
    EXPECT_EQ(boundTexture(), GLint(mTextures[1]));

    // Once the bindings are forgotten, the same request that was skipped above goes through to GL.
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::bindTexture(a);
    EXPECT_EQ(boundTexture(), GLint(a));
}

TEST_F(GraphicsGLTest, InvalidatingBindingsOnUnitOneMovesGLBackToUnitZero) {
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::invalidateTextureBindings();
    // The cache and GL must both end on unit 0; if one moved alone, the next bind would be
    // recorded for the wrong unit.
    EXPECT_EQ(GraphicsGL::getState().activeTexture, 0);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    GraphicsGL::bindTexture(mTextures[0]);
    // A raw switch to unit 1 leaves the cache alone. Reading 0 here and the texture on unit 0
    // shows where the bind landed, and GL is back on the cached unit afterwards.
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(boundTexture(), 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(boundTexture(), GLint(mTextures[0]));
}

TEST_F(GraphicsGLTest, ClientStatesAndTextureEnableFollowTheCache) {
    // Plain function pointers will do: three pairs fit as they are, and setTextureEnabled, which
    // takes a flag, is wrapped in lambdas without captures, which convert to such pointers.
    struct Case {
        void (*enable)();
        void (*disable)();
        GLenum cap;
    };
    const Case cases[] = {
        {GraphicsGL::enableVertexClientState, GraphicsGL::disableVertexClientState, GL_VERTEX_ARRAY},
        {GraphicsGL::enableColorClientState, GraphicsGL::disableColorClientState, GL_COLOR_ARRAY},
        {GraphicsGL::enableTextureClientState, GraphicsGL::disableTextureClientState, GL_TEXTURE_COORD_ARRAY},
        {[] { GraphicsGL::setTextureEnabled(true); }, [] { GraphicsGL::setTextureEnabled(false); }, GL_TEXTURE_2D},
    };
    for (const Case& c : cases) {
        c.enable();
        EXPECT_TRUE(glIsEnabled(c.cap)) << c.cap;
        c.disable();
        EXPECT_FALSE(glIsEnabled(c.cap)) << c.cap;
        // A second disable finds the cache already off and must leave the state off.
        c.disable();
        EXPECT_FALSE(glIsEnabled(c.cap)) << c.cap;
    }
    // The texture-coordinate array belongs to the active unit.
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::enableTextureClientState();
    GraphicsGL::setActiveTexture(0);
    // glIsEnabled answers for the client active unit, so on unit 0 the array enabled on unit 1
    // does not show. The cache has to remember it under unit 1 all the same.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(GraphicsGL::getState().textures[1].texCoordArrayEnabled);
    GraphicsGL::setActiveTexture(1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // Switches off what was enabled on unit 1 and returns to unit 0, so the next test does not
    // inherit it.
    GraphicsGL::disableTextureClientState();
    GraphicsGL::setActiveTexture(0);
}

// The additive mode adds colours, with the vertex colour as first operand, but multiplies alpha.
// GL reads the combiner parameters in GL_COMBINE mode alone, so going back to modulate needs no
// change to them.
TEST_F(GraphicsGLTest, AdditiveEnvironmentSetsTheCombinerAndModulateOnlyTheMode) {
    GraphicsGL::setTextureEnvironmentMode(VCBM_ADDITIVE_COLOR);
    EXPECT_EQ(envMode(), GL_COMBINE);
    GLint value = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &value);
    EXPECT_EQ(value, GL_ADD);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_SRC0_RGB, &value);
    EXPECT_EQ(value, GL_PRIMARY_COLOR);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &value);
    EXPECT_EQ(value, GL_MODULATE);

    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    EXPECT_EQ(envMode(), GL_MODULATE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &value);
    EXPECT_EQ(value, GL_ADD);  // the combiner parameters stay as they were

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);  // cached: no call
    EXPECT_EQ(envMode(), GL_REPLACE);
    // Puts GL back in step with the cache, which has held modulate all along.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// A feature flag is of use only with its functions, so two framebuffer entry points are checked
// along with the flags.
TEST_F(GraphicsGLTest, ExtensionsFindFramebufferObjectsAndEntryPoints) {
    EXPECT_TRUE(GraphicsGL::getExtensions().renderToTexture);
    EXPECT_TRUE(GraphicsGL::getExtensions().mappedBuffers);
    EXPECT_NE(GraphicsGL::getProcs().glBindFramebufferOES, nullptr);
    EXPECT_NE(GraphicsGL::getProcs().glCheckFramebufferStatusOES, nullptr);
}

TEST_F(GraphicsGLTest, CheckForErrorNamesTheErrorAndClearsIt) {
    const int saved = Logger::mMinimalSeverityToLog;
    // At the lowest threshold the log line checked below cannot be filtered out. The old level is
    // put back before the checks that follow.
    Logger::mMinimalSeverityToLog = Logger::SEV_VERBOSE;
    // Shows that no older error is pending, so the one found next comes from the pop below.
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();  // nothing pushed
    testing::internal::CaptureStderr();
    const unsigned error = GraphicsGL::checkForError();
    const std::string log = testing::internal::GetCapturedStderr();
    Logger::mMinimalSeverityToLog = saved;

    // 0x0504 is GL_STACK_UNDERFLOW; the log prints the same code in hex without the prefix.
    EXPECT_EQ(error, 0x0504u);
    EXPECT_NE(log.find("OpenGL error: Stack underflow [504]"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(90, '#')), std::string::npos);
    // Reading the error also cleared it, so a second call finds none.
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);
}
