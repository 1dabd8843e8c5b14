/*
 * Keeps a copy of the OpenGL ES state it manages and skips calls that would change nothing. The
 * setters compare with the State from getState, update it and then call GL, so changes made to the
 * same state elsewhere leave the copy out of step. Texture setters act on the active unit, which
 * makes setActiveTexture the first call when working on another one. State, extension flags and
 * function pointers are built on first use, which therefore needs a current GL context.
 */
#include "Graphics/GraphicsGL.h"

#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <EGL/egl.h>

#include <string>
#include <vector>

namespace Quendal {

namespace {

const char* const kGraphicsGLTag = "Quendal";

const char* errorName(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM: return "Invalid enum";
        case GL_INVALID_VALUE: return "Invalid value";
        case GL_INVALID_OPERATION: return "Invalid operation";
        case GL_STACK_OVERFLOW: return "Stack overflow";
        case GL_STACK_UNDERFLOW: return "Stack underflow";
        case GL_OUT_OF_MEMORY: return "Out of memory";
        default: return "Unknown";
    }
}

// Proc is deduced from the member being filled, so the cast follows its declared type. A null
// result means the function is absent, but EGL may return a pointer for an unsupported one too, so
// the extension list remains the real test.
template <typename Proc>
void lookUp(Proc& proc, const char* name) {
    proc = reinterpret_cast<Proc>(eglGetProcAddress(name));
}

}  // namespace

// Brings GL to a known starting point. These values must agree with the initial values of State's
// members, or a setter could find its value already cached and skip a call that GL needs.
GraphicsGL::State::State() {
    glDisable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    // Issued on whichever unit is active now; unit 0 gets them again below.
    for (int unit = 0; unit < 2; ++unit) _resetTextureUnit();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    _resetTextureUnit();
}

// Calls GL directly and must not use getState: it runs inside State's constructor, while the
// static in getState is still being initialised.
void GraphicsGL::_resetTextureUnit() {
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

GraphicsGL::Extensions::Extensions() {
    // glGetString returns null when no context is current; that is read as an empty list, and
    // neither flag is raised.
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::vector<std::string> pieces = StringHelper::split(all != nullptr ? all : "", ' ');
    for (const std::string& piece : pieces) {
        Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "%s\n", piece.c_str());
        // Compares whole names, since a plain substring search would also match a longer name that
        // starts the same way.
        if (piece == "GL_OES_mapbuffer") mappedBuffers = true;
        if (piece == "GL_OES_framebuffer_object") renderToTexture = true;
    }
    if (mappedBuffers) Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "got mapped buffers.\n");
    if (renderToTexture) Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "got RTT support.\n");
}

GraphicsGL::Procs::Procs() {
    lookUp(glGenFramebuffersOES, "glGenFramebuffersOES");
    lookUp(glDeleteFramebuffersOES, "glDeleteFramebuffersOES");
    lookUp(glBindFramebufferOES, "glBindFramebufferOES");
    lookUp(glFramebufferTexture2DOES, "glFramebufferTexture2DOES");
    lookUp(glCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    lookUp(glGenVertexArraysOES, "glGenVertexArraysOES");
    lookUp(glDeleteVertexArraysOES, "glDeleteVertexArraysOES");
    lookUp(glBindVertexArrayOES, "glBindVertexArrayOES");
}

GraphicsGL::State& GraphicsGL::getState() {
    static State state;
    return state;
}

GraphicsGL::Extensions& GraphicsGL::getExtensions() {
    static Extensions extensions;
    return extensions;
}

const GraphicsGL::Procs& GraphicsGL::getProcs() {
    static Procs procs;
    return procs;
}

void GraphicsGL::setActiveTexture(int unit) {
    State& state = getState();
    if (unit == state.activeTexture) return;
    // GL has two selectors: this one for binding and environment, the next for texture coordinate
    // arrays. One cached number stands for both, so they have to move together.
    glActiveTexture(GL_TEXTURE0 + unit);
    glClientActiveTexture(GL_TEXTURE0 + unit);
    state.activeTexture = unit;
}

void GraphicsGL::setBlending(bool enable) {
    State& state = getState();
    if (enable == state.blendingEnabled) return;
    state.blendingEnabled = enable;
    if (enable) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

void GraphicsGL::setAlphaBlending(bool enable, unsigned srcFactor, unsigned dstFactor) {
    setBlending(enable);
    State& state = getState();
    // With blending off the factors have no effect, so they stay as they are in GL and in the
    // cache; enabling again with the same pair sends no glBlendFunc.
    if (!enable || (srcFactor == state.blendSrc && dstFactor == state.blendDst)) return;
    state.blendSrc = srcFactor;
    state.blendDst = dstFactor;
    glBlendFunc(srcFactor, dstFactor);
}

void GraphicsGL::enableVertexClientState() {
    State& state = getState();
    if (!state.vertexArrayEnabled) glEnableClientState(GL_VERTEX_ARRAY);
    state.vertexArrayEnabled = true;
}

void GraphicsGL::disableVertexClientState() {
    State& state = getState();
    if (state.vertexArrayEnabled) glDisableClientState(GL_VERTEX_ARRAY);
    state.vertexArrayEnabled = false;
}

void GraphicsGL::enableColorClientState() {
    State& state = getState();
    if (!state.colorArrayEnabled) glEnableClientState(GL_COLOR_ARRAY);
    state.colorArrayEnabled = true;
}

void GraphicsGL::disableColorClientState() {
    State& state = getState();
    if (state.colorArrayEnabled) glDisableClientState(GL_COLOR_ARRAY);
    state.colorArrayEnabled = false;
}

void GraphicsGL::enableTextureClientState() {
    // Unlike the vertex and colour arrays, the texture coordinate array is switched per unit,
    // hence a flag for each one.
    State::Texture& unit = getState().textures[getState().activeTexture];
    if (!unit.texCoordArrayEnabled) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    unit.texCoordArrayEnabled = true;
}

void GraphicsGL::disableTextureClientState() {
    State::Texture& unit = getState().textures[getState().activeTexture];
    if (unit.texCoordArrayEnabled) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    unit.texCoordArrayEnabled = false;
}

void GraphicsGL::setTextureEnabled(bool enable) {
    State::Texture& unit = getState().textures[getState().activeTexture];
    if (enable == unit.textureEnabled) return;
    unit.textureEnabled = enable;
    if (enable) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void GraphicsGL::bindTexture(unsigned glName) {
    State::Texture& unit = getState().textures[getState().activeTexture];
    // Deleting a bound texture makes GL fall back to 0 and frees its name for reuse, while the
    // cache still holds the old name. A new texture with that name would be skipped here unless
    // invalidateTextureBindings ran first.
    if (glName == unit.boundTexture) return;
    unit.boundTexture = glName;
    glBindTexture(GL_TEXTURE_2D, glName);
}

void GraphicsGL::setTextureEnvironmentMode(VertexColorBlendMode mode) {
    State::Texture& unit = getState().textures[getState().activeTexture];
    if (mode == unit.envMode) return;
    unit.envMode = mode;
    _applyTextureEnvironment(mode);
}

void GraphicsGL::_applyTextureEnvironment(VertexColorBlendMode mode) {
    // Modes other than additive share plain modulation, texture times vertex colour, which also
    // switches the combiner set up below off again.
    if (mode != VCBM_ADDITIVE_COLOR) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        return;
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // Adds vertex colour to texture colour, clamped at 1: 0.5 and 0.7 give 1, and a black vertex
    // colour leaves the texture as it is.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    // Alpha is multiplied instead of added, so fully transparent texels stay transparent whatever
    // the vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

void GraphicsGL::setViewport(int x, int y, int width, int height) {
    int* viewport = getState().viewport;
    // viewport points into the cached State, so the writes below update the cache itself.
    if (viewport[0] == x && viewport[1] == y && viewport[2] == width && viewport[3] == height) return;
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    glViewport(x, y, width, height);
}

void GraphicsGL::bindFramebuffer(int framebuffer) {
    State& state = getState();
    if (framebuffer == state.boundFramebuffer) return;
    state.boundFramebuffer = framebuffer;
    const Procs& procs = getProcs();
    if (procs.glBindFramebufferOES != nullptr) procs.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
}

void GraphicsGL::invalidateTextureBindings() {
    State& state = getState();
    // A cached 0 makes the next bind of a real texture differ from the cache and reach GL.
    state.textures[0].boundTexture = 0;
    state.textures[1].boundTexture = 0;
    // The cache is about to claim unit 0 is active; if GL is on unit 1, binds
    // meant for unit 0 would land on unit 1, so GL is moved along with it.
    if (state.activeTexture != 0) {
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }
    state.activeTexture = 0;
}

unsigned GraphicsGL::checkForError() {
    // Reading the error also clears it. It may stem from a GL call made long before, so calling
    // this after smaller stretches of code narrows down the source.
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return 0;
    const std::string rule(90, '#');
    Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "%s\n", rule.c_str());
    Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "OpenGL error: %s [%x]\n", errorName(error), error);
    Logger::printf(kGraphicsGLTag, Logger::SEV_DEBUG, "%s\n", rule.c_str());
    return error;
}

}  // namespace Quendal
