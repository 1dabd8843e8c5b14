#pragma once

#include "Graphics/Textures/Texture.h"

namespace Quendal {

// A texture whose pixels code supplies as a list of colours (the error
// texture, solid swatches). width_ and height_ hold the requested size; the GL
// storage is padded to powers of two. The last data given to setData is kept
// so that reload can rebuild the texture after a lost context.
class ProgrammaticTexture2D : public Texture {
public:
    explicit ProgrammaticTexture2D(const std::string& name);
    ~ProgrammaticTexture2D() override;

    void initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace);

    // data must hold exactly width_ x height_ colours, row by row.
    void setData(SharedPtr<std::vector<Color>> data) override;
    // Regions are not supported: logged and ignored.
    void setData(SharedPtr<std::vector<Color>> data, int srcX, int srcY, int dstX, int dstY, int width, int height,
                 int srcStride) override;
    void reload(SharedPtr<Callback> done, FileManager::PlatformPolicy policy) override;
    void invalidate() override;
    void _applySettings() override;
};

SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(const std::string& name, unsigned width,
                                                             unsigned height, TextureInMemoryColorspace colorspace);
SharedPtr<ProgrammaticTexture2D> createProgrammaticSolidColorTexture2D(const std::string& name, unsigned width,
                                                                       unsigned height, Color color,
                                                                       TextureInMemoryColorspace colorspace);

}  // namespace Quendal
