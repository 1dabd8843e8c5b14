/*
 * Provides textures that can be drawn into through the OES framebuffer extension. Construction
 * makes a framebuffer and a texture, attaches one to the other and clears the result. To draw,
 * call bind, which saves the current framebuffer, viewport and matrices, then setViewport, and
 * finish with unbind, which puts the saved state back. After a lost context, invalidate forgets
 * both GL names and reinitWithSize makes new ones; the drawn contents are not kept.
 */
#include "Graphics/Textures/RenderTexture2D.h"

#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

namespace Quendal {

namespace {

const char* const kRenderTexture2DTag = "Quendal";

// Storage of a render target; an unknown colour space renders in R4G4B4A4.
void renderStorageFormat(TextureInMemoryColorspace colorspace, unsigned& format, unsigned& type) {
    // The range test relies on the order of the enum values. Without it an unknown value would get
    // the four-byte format, the default of textureInMemoryColorspaceGLFormat.
    if (colorspace < TIMC_R8G8B8A8 || colorspace > TIMC_R4G4B4A4) colorspace = TIMC_R4G4B4A4;
    textureInMemoryColorspaceGLFormat(colorspace, format, type);
}

}  // namespace

const char* const RenderTexture2D::FILE_NAME = "Render_To_Texture2D";

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace) {
    return SharedPtr<RenderTexture2D>(new RenderTexture2D(width, height, colorspace, false));
}

// mSettings.colorspace records the format asked for. If the device refuses it, the storage
// differs, and mGLFormat and mGLType hold what was really allocated.
RenderTexture2D::RenderTexture2D(unsigned width, unsigned height, TextureInMemoryColorspace colorspace, bool reinit)
    : Texture(FILE_NAME, TT_RENDER_TEXTURE2D, TextureSettings()) {
    mSettings.colorspace = colorspace;
    if (reinit) {
        reinitWithSize(width, height, colorspace);
    } else {
        initWithSize(width, height, colorspace);
    }
}

RenderTexture2D::~RenderTexture2D() {
    Logger::printf(kRenderTexture2DTag, Logger::SEV_DEBUG,
                   "RenderTexture2D::~RenderTexture2D() - frame buffer [%d] texture [%d] \n", int(mFramebuffer),
                   int(name_));
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    // The entry points come from an extension and may be null where it is absent.
    if (mFramebuffer != 0 && procs.glDeleteFramebuffersOES != nullptr) {
        procs.glDeleteFramebuffersOES(1, &mFramebuffer);
    }
    if (name_ != NO_TEXTURE) glDeleteTextures(1, &name_);
}

// Here width_ and height_ are the padded sides and mSize is the requested size. For 480x320 the
// storage is 512x512, mSize is (480, 320) and mMaxUV is (0.9375, 0.625).
void RenderTexture2D::initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace) {
    width_ = nextPowerOfTwo(width);
    height_ = nextPowerOfTwo(height);
    mSize = Vector2(float(width), float(height));
    mDrawOffset = Vector2(0.0f, 0.0f);
    mMinUV = Vector2(0.0f, 0.0f);
    mMaxUV = Vector2(float(width) / float(width_), float(height) / float(height_));

    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    if (procs.glGenFramebuffersOES == nullptr) {
        Logger::printf(kRenderTexture2DTag, Logger::SEV_ERROR, "render textures need GL_OES_framebuffer_object\n");
        return;
    }
    // Remembered so that creating a render texture in the middle of a frame does not redirect the
    // drawing that follows.
    const int previous = GraphicsGL::getState().boundFramebuffer;
    procs.glGenFramebuffersOES(1, &mFramebuffer);
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    glGenTextures(1, &name_);
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::bindTexture(name_);
    Logger::printf(kRenderTexture2DTag, Logger::SEV_DEBUG, "RenderTexture2D::initWithSize() - tex: %d framebuffer: %d",
                   int(name_), int(mFramebuffer));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // Not every device renders into every 16-bit format; R8G8B8A8 always works.
    if (!_allocateStorage(colorspace) && colorspace != TIMC_R8G8B8A8) _allocateStorage(TIMC_R8G8B8A8);

    // Fresh storage has undefined contents, so it is cleared to transparent black while the new
    // framebuffer is still bound.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::bindFramebuffer(previous);
}

// Works on whatever texture and framebuffer are bound, so initWithSize binds both first. A second
// call replaces the storage of the first, which is how the fallback to R8G8B8A8 works.
bool RenderTexture2D::_allocateStorage(TextureInMemoryColorspace colorspace) {
    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    renderStorageFormat(colorspace, mGLFormat, mGLType);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(mGLFormat), GLsizei(width_), GLsizei(height_), 0, mGLFormat, mGLType,
                 nullptr);
    procs.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, name_, 0);
    GLenum status = procs.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status == GL_FRAMEBUFFER_COMPLETE_OES) return true;
    Logger::printf(kRenderTexture2DTag, Logger::SEV_ERROR, "failed to make complete framebuffer object %x", status);
    return false;
}

// Overwrites both GL names without deleting them, so it suits an object that has none, as after
// invalidate.
void RenderTexture2D::reinitWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace) {
    initWithSize(width, height, colorspace);
}

// There is one set of saved values per object, so a second bind before unbind would overwrite
// them. Different render textures can be nested if they are unbound in reverse order. The viewport
// is saved but not changed here.
void RenderTexture2D::bind() {
    GraphicsGL::State& state = GraphicsGL::getState();
    mSavedFramebuffer = unsigned(state.boundFramebuffer);
    for (int i = 0; i < 4; ++i) mSavedViewport[i] = state.viewport[i];
    glGetFloatv(GL_MODELVIEW_MATRIX, mSavedModelview);
    glGetFloatv(GL_PROJECTION_MATRIX, mSavedProjection);
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    GraphicsGL::checkForError();
}

// Needs an earlier bind on this object, whose saved values it restores. It leaves GL in modelview
// matrix mode.
void RenderTexture2D::unbind() {
    GraphicsGL::bindFramebuffer(int(mSavedFramebuffer));
    GraphicsGL::setViewport(mSavedViewport[0], mSavedViewport[1], mSavedViewport[2], mSavedViewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(mSavedProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixf(mSavedModelview);
}

// Uses the requested size, not the padded one, so drawing fills just the part that mMaxUV covers:
// 480x320 of a 512x512 texture.
void RenderTexture2D::setViewport() {
    GraphicsGL::setViewport(0, 0, int(mSize.X), int(mSize.Y));
}

// Forgets the names without deleting them, as they belong to a lost context. Clearing the saved
// framebuffer too keeps unbind from binding a name of that context.
void RenderTexture2D::invalidate() {
    mFramebuffer = 0;
    mSavedFramebuffer = 0;
    name_ = NO_TEXTURE;
}

void RenderTexture2D::_applySettings() {
    Logger::printf("JDQ", Logger::SEV_DEBUG, "_applySettings...\n");
    if (name_ != NO_TEXTURE) {
        GraphicsGL::bindTexture(name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(mSettings.minFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(mSettings.magFilter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(mSettings.wrapU));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(mSettings.wrapV));
        mSettings.debugLog();
    }
    Logger::printf("JDQ", Logger::SEV_DEBUG, "\n");
}

}  // namespace Quendal
