#pragma once

// Reads a GL texture's texels back by attaching it to a framebuffer object:
// ES 1.1 has no glGetTexImage, and a read through an attachment gives the
// stored texels exactly (16-bit formats expanded to 8 bits per channel).

#include "Graphics/GraphicsGL.h"

#include <cstdint>
#include <vector>

namespace TextureReadback {

struct Texels {
    int width = 0;
    int height = 0;
    bool complete = false;
    std::vector<uint8_t> rgba;  // row 0 = the first row uploaded

    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = at(x, y);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
};

inline Texels read(unsigned glName, int width, int height) {
    using Quendal::GraphicsGL;
    const GraphicsGL::Procs& gl = GraphicsGL::getProcs();
    Texels out;
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * height * 4, 0xEE);
    const int previous = GraphicsGL::getState().boundFramebuffer;
    GLuint fbo = 0;
    gl.glGenFramebuffersOES(1, &fbo);
    GraphicsGL::bindFramebuffer(int(fbo));
    gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, glName, 0);
    out.complete = gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
    if (out.complete) glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    GraphicsGL::bindFramebuffer(previous);
    gl.glDeleteFramebuffersOES(1, &fbo);
    return out;
}

}  // namespace TextureReadback
