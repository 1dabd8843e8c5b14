/*
 * Holds the state common to the texture kinds and gives them defaults: loading and pixel writing
 * do nothing, while _getData hands out imageBuffer_ at once.
 */
#include "Graphics/Textures/Texture.h"

namespace Quendal {

Texture::Texture(const std::string& fileName, TextureType type, const TextureSettings& settings)
    : mFileName(fileName), mSettings(settings), mType(type) {}

Texture::~Texture() {}

void Texture::setData(SharedPtr<std::vector<Color>>) {}

void Texture::setData(SharedPtr<std::vector<Color>>, int, int, int, int, int, int, int) {}

void Texture::writeToFile(std::string) {}

void Texture::reload(SharedPtr<Callback>, FileManager::PlatformPolicy) {}

void Texture::invalidate() {
    name_ = NO_TEXTURE;
}

// The data is null when no pixel copy is kept, so the receiver must check it.
void Texture::_getData(SharedPtr<Callback> done) {
    if (!done) return;
    TextureDataParameters params;
    params.texture = this;
    params.data = imageBuffer_;
    done->invoke(&params);
}

void Texture::_applySettings() {}

// Fills with opaque black. Floats hold whole numbers exactly up to 16777216, the pixel count of
// 4096x4096.
SharedPtr<std::vector<Color>> Texture::create_empty_buffer() const {
    // The count is taken as a float product, as the buffers have always been sized.
    size_t count = size_t(float(width_) * float(height_));
    return SharedPtr<std::vector<Color>>(new std::vector<Color>(count, Color(0, 0, 0, 255)));
}

}  // namespace Quendal
