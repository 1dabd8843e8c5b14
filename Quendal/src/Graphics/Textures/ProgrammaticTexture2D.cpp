/*
 * Builds textures whose pixels come from the program instead of a file. initWithSize creates the
 * GL texture with empty power-of-two storage; setData then processes a pixel vector, uploads it
 * and keeps a shared pointer to it in imageBuffer_. After invalidate has dropped the GL name,
 * reload runs initWithSize again and feeds the kept vector back through setData. So name_ tells
 * whether there is a GL texture to work on, and imageBuffer_ is what survives a lost context.
 */
#include "Graphics/Textures/ProgrammaticTexture2D.h"

#include "Graphics/GraphicsGL.h"
#include "Utilities/Logger.h"

#include <cstdlib>
#include <cstring>

namespace Quendal {

namespace {

const char* const kProgrammaticTexture2DTag = "Quendal";

}  // namespace

SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(const std::string& name, unsigned width,
                                                             unsigned height, TextureInMemoryColorspace colorspace) {
    SharedPtr<ProgrammaticTexture2D> texture(new ProgrammaticTexture2D(name));
    texture->initWithSize(width, height, colorspace);
    return texture;
}

SharedPtr<ProgrammaticTexture2D> createProgrammaticSolidColorTexture2D(const std::string& name, unsigned width,
                                                                       unsigned height, Color color,
                                                                       TextureInMemoryColorspace colorspace) {
    SharedPtr<ProgrammaticTexture2D> texture = createProgrammaticTexture2D(name, width, height, colorspace);
    // The buffer is sized from width_ and height_, so it can be made no earlier than initWithSize;
    // setData refuses a vector of another length.
    SharedPtr<std::vector<Color>> pixels = texture->create_empty_buffer();
    for (Color& pixel : *pixels) pixel = color;
    texture->setData(pixels);
    return texture;
}

ProgrammaticTexture2D::ProgrammaticTexture2D(const std::string& name)
    : Texture(name, TT_PROGRAMMATIC_TEXTURE2D, TextureSettings()) {}

ProgrammaticTexture2D::~ProgrammaticTexture2D() {
    Logger::printf(kProgrammaticTexture2DTag, Logger::SEV_DEBUG, "ProgrammaticTexture2D::~ProgrammaticTexture2D()\n");
    if (name_ != NO_TEXTURE) glDeleteTextures(1, &name_);
}

// width_ and height_ keep the requested size, which setData checks against, while the GL storage
// has power-of-two sides. A 100x60 texture gets 128x64 storage and mMaxUV (0.78125, 0.9375), so
// drawing stops at the edge of the real pixels.
void ProgrammaticTexture2D::initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace) {
    width_ = width;
    height_ = height;
    const unsigned pw = nextPowerOfTwo(width), ph = nextPowerOfTwo(height);
    mMaxUV = Vector2(float(width) / float(pw), float(height) / float(ph));
    mSettings.colorspace = colorspace;
    glGenTextures(1, &name_);
    // GL may hand out a name that was deleted before, so remembered bindings are dropped before
    // the new name is bound.
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::bindTexture(name_);
    Logger::printf(kProgrammaticTexture2DTag, Logger::SEV_DEBUG, "ProgrammaticTexture2D::initWithSize() - tex: %d",
                   int(name_));
    // GL's default minifying filter wants mipmaps. With level 0 alone the texture would count as
    // incomplete, hence a filter without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Storage of an unknown colour space is R4G4B4A4 (its uploads are R8G8B8A8).
    TextureInMemoryColorspace storage = colorspace;
    if (storage < TIMC_R8G8B8A8 || storage > TIMC_R4G4B4A4) storage = TIMC_R4G4B4A4;
    unsigned format = 0, type = 0;
    textureInMemoryColorspaceGLFormat(storage, format, type);
    // The null pointer reserves storage without filling it; its contents are undefined until
    // setData uploads.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(pw), GLsizei(ph), 0, format, type, nullptr);
}

void ProgrammaticTexture2D::setData(SharedPtr<std::vector<Color>> data) {
    if (!data || data->size() != size_t(width_) * height_) {
        Logger::printf(kProgrammaticTexture2DTag, Logger::SEV_ERROR,
                       "ProgrammaticTexture::setData ERROR - source data size does not match texture size %dx%d",
                       int(width_), int(height_));
        return;
    }
    if (name_ == NO_TEXTURE) {
        // No GL texture while the context is lost; reload uploads it.
        imageBuffer_ = data;
        return;
    }
    TextureBuffer buffer;
    buffer.pixels = reinterpret_cast<unsigned char*>(data->data());
    buffer.width = int(width_);
    buffer.height = int(height_);
    // Processing may premultiply in place; the kept data must stay as given so
    // a reload does not premultiply it twice.
    unsigned char* own = nullptr;
    if (mSettings.premultiplyAlpha) {
        // Taken from malloc because releaseImagePixels gives it back with free.
        own = static_cast<unsigned char*>(std::malloc(data->size() * sizeof(Color)));
        if (own == nullptr) return;
        std::memcpy(own, data->data(), data->size() * sizeof(Color));
        buffer.pixels = own;
    }
    const TextureInMemoryColorspace colorspace = mSettings.colorspace;
    // The result is buffer.pixels itself when the format is four bytes per pixel and both sides
    // are powers of two; otherwise it is a new block.
    unsigned char* processed = processImageBufferAndMakePOT(
        buffer, colorspace, PIBO_NONE, PIO_NONE, mSettings.premultiplyAlpha ? PIA_PREMULTIPLY : PIA_LEAVE,
        mSettings.alphaClip, mSettings.outlineColor, mSettings.greyTolerance);
    if (processed != nullptr) {
        GraphicsGL::bindTexture(name_);
        uploadTextureImage(colorspace, nextPowerOfTwo(width_), nextPowerOfTwo(height_), processed);
        imageBuffer_ = data;
    }
    // A separate result is freed here, and the working copy below, so each block goes once even
    // when the result is the working copy. Without premultiplying, buffer.pixels is the vector's
    // own storage and must not be freed.
    if (processed != buffer.pixels) releaseImagePixels(processed);
    releaseImagePixels(own);
}

void ProgrammaticTexture2D::setData(SharedPtr<std::vector<Color>>, int, int, int, int, int, int, int) {
    Logger::printf(kProgrammaticTexture2DTag, Logger::SEV_ERROR,
                   "ProgrammaticTexture::setData override for specific region not currently supported!\n");
}

// A texture that still has its GL name is left as it is. The callback runs before this method
// returns and gets a pointer to a local, so it must not keep that pointer.
void ProgrammaticTexture2D::reload(SharedPtr<Callback> done, FileManager::PlatformPolicy) {
    if (name_ == NO_TEXTURE) {
        initWithSize(width_, height_, mSettings.colorspace);
        // Must follow initWithSize: without a name, setData would just store the vector again and
        // upload nothing.
        if (imageBuffer_) setData(imageBuffer_);
    }
    if (!done) return;
    TextureLoadedParameters params;
    params.path = mFileName;
    params.result = TextureLoadedParameters::TLR_SUCCESS;
    done->invoke(&params);
}

// The name is forgotten without glDeleteTextures, for use when the context that owned it is gone.
// The size, settings and imageBuffer_ stay for reload.
void ProgrammaticTexture2D::invalidate() {
    name_ = NO_TEXTURE;
}

void ProgrammaticTexture2D::_applySettings() {
    if (name_ == NO_TEXTURE) return;
    GraphicsGL::bindTexture(name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(mSettings.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(mSettings.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(mSettings.wrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(mSettings.wrapV));
}

}  // namespace Quendal
