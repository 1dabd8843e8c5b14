#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Quendal {

// How a vertex colour combines with the texture colour on a texture unit.
enum VertexColorBlendMode : int {
    VCBM_MODULATE = 0,        // colour and alpha = vertex x texture
    VCBM_ADDITIVE_COLOR = 1,  // RGB = vertex + texture, alpha = vertex x texture
};

// The one place GL state that changes often is set. It keeps a process-wide
// copy of that state and calls GL only when a value really changes, so drawing
// code may call the setters before every draw without cost. Anything set here
// must never be changed with a direct GL call, or the copy and GL drift apart.
// All calls belong to the thread that owns the (single) GL context.
class GraphicsGL {
public:
    struct State {
        struct Texture {
            bool textureEnabled = false;
            bool texCoordArrayEnabled = false;
            unsigned boundTexture = 0;
            VertexColorBlendMode envMode = VCBM_MODULATE;
        };

        bool vertexArrayEnabled = false;
        bool colorArrayEnabled = false;
        bool blendingEnabled = false;
        unsigned blendSrc = GL_ZERO;
        unsigned blendDst = GL_ZERO;
        int activeTexture = 0;
        Texture textures[2];
        int viewport[4] = {0, 0, 0, 0};
        int boundFramebuffer = 0;

        // Forces GL into the values above; runs once, with a context current.
        State();
    };

    struct Extensions {
        bool mappedBuffers = false;
        bool renderToTexture = false;

        Extensions();
    };

    // Entry points of the extensions the engine uses. The ES 1.1 library
    // exports only core functions, so these are looked up through EGL once;
    // an entry the driver lacks is null.
    struct Procs {
        PFNGLGENFRAMEBUFFERSOESPROC glGenFramebuffersOES = nullptr;
        PFNGLDELETEFRAMEBUFFERSOESPROC glDeleteFramebuffersOES = nullptr;
        PFNGLBINDFRAMEBUFFEROESPROC glBindFramebufferOES = nullptr;
        PFNGLFRAMEBUFFERTEXTURE2DOESPROC glFramebufferTexture2DOES = nullptr;
        PFNGLCHECKFRAMEBUFFERSTATUSOESPROC glCheckFramebufferStatusOES = nullptr;
        PFNGLGENVERTEXARRAYSOESPROC glGenVertexArraysOES = nullptr;
        PFNGLDELETEVERTEXARRAYSOESPROC glDeleteVertexArraysOES = nullptr;
        PFNGLBINDVERTEXARRAYOESPROC glBindVertexArrayOES = nullptr;

        Procs();
    };

    static State& getState();
    static Extensions& getExtensions();
    static const Procs& getProcs();

    static void setActiveTexture(int unit);
    static void setBlending(bool enable);
    static void setAlphaBlending(bool enable, unsigned srcFactor, unsigned dstFactor);

    static void enableVertexClientState();
    static void disableVertexClientState();
    static void enableColorClientState();
    static void disableColorClientState();
    // These act on the active texture unit.
    static void enableTextureClientState();
    static void disableTextureClientState();
    static void setTextureEnabled(bool enable);
    static void bindTexture(unsigned glName);
    static void setTextureEnvironmentMode(VertexColorBlendMode mode);

    static void setViewport(int x, int y, int width, int height);
    static void bindFramebuffer(int framebuffer);

    // Forgets the texture bindings of both units (and the active unit) without
    // a GL call. Called after a texture name is created or textures are
    // purged: GL recycles names, and a skipped bind of a recycled name would
    // leave the wrong texture bound.
    static void invalidateTextureBindings();

    // Returns glGetError and logs any error it finds.
    static unsigned checkForError();

private:
    static void _applyTextureEnvironment(VertexColorBlendMode mode);
    static void _resetTextureUnit();
};

}  // namespace Quendal
