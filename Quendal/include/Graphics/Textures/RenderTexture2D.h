#pragma once

#include "Graphics/Textures/Texture.h"

namespace Quendal {

// A texture attached to a framebuffer object, drawn into between bind and
// unbind: bind, setViewport, set a projection, draw and flush, unbind; then
// draw it like any texture with its UV rectangle.
//
// After a lost context the owner calls invalidate and then reinitWithSize; the
// old contents are gone and must be drawn again (reading them back before the
// loss would cost a full read-back every time, for a case the game redraws
// anyway).
class RenderTexture2D : public Texture {
public:
    static const char* const FILE_NAME;  // "Render_To_Texture2D"

    RenderTexture2D(unsigned width, unsigned height, TextureInMemoryColorspace colorspace, bool reinit);
    ~RenderTexture2D() override;

    void initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace);
    void reinitWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace);

    // Saves the framebuffer, viewport and both matrices, then renders here.
    void bind();
    // Restores what bind saved; GL_MODELVIEW is the matrix mode afterwards.
    void unbind();
    // The requested size, not the power-of-two storage.
    void setViewport();

    void invalidate() override;
    void _applySettings() override;

    unsigned getFramebuffer() const { return mFramebuffer; }
    unsigned getGLFormat() const { return mGLFormat; }
    unsigned getGLType() const { return mGLType; }

private:
    bool _allocateStorage(TextureInMemoryColorspace colorspace);

    unsigned mFramebuffer = 0;
    unsigned mSavedFramebuffer = 0;
    int mSavedViewport[4] = {0, 0, 0, 0};
    float mSavedModelview[16] = {};
    float mSavedProjection[16] = {};
    unsigned mGLFormat = 0;
    unsigned mGLType = 0;
};

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace);

}  // namespace Quendal
