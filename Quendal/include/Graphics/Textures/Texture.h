#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/TextureSettings.h"
#include "IO/FileManager.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <string>
#include <vector>

namespace Quendal {

enum TextureType {
    TT_TEXTURE2D = 0,
    TT_SUBTEXTURE = 1,
    TT_RENDER_TEXTURE2D = 2,
    TT_PROGRAMMATIC_TEXTURE2D = 3,
};

// How an atlas describes one of its images.
struct TextureData {
    unsigned width = 0;
    unsigned height = 0;
    float maxU = 0.0f;
    float maxV = 0.0f;
    float minU = 0.0f;
    float minV = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    unsigned flags = 0;
};
static_assert(sizeof(TextureData) == 36, "atlas records are 36 bytes");

class Texture;

// What a getData callback receives.
struct TextureDataParameters {
    Texture* texture = nullptr;
    SharedPtr<std::vector<Color>> data;
};

// What a texture load callback receives.
struct TextureLoadedParameters {
    enum Result {
        TLR_SUCCESS = 1,
        TLR_NOT_FOUND = 3,
    };

    std::string path;
    int result = TLR_SUCCESS;
};

// Every drawable image: a GL texture plus what drawing code needs to know
// about it. Held through SharedPtr<Texture>. Drawing uses getUVRect, getSize,
// getDrawOffset and name_.
class Texture {
public:
    // name_ when there is no GL texture.
    static constexpr unsigned NO_TEXTURE = ~0u;

    enum Flags {
        TF_ROTATED = 1 << 0,          // stored a quarter turn round in its atlas: add pi/2 when drawing
        TF_HAS_DRAW_OFFSET = 1 << 1,  // every atlas image carries one
    };

    virtual ~Texture();

    // Replace all pixels / a region of them. Base: nothing.
    virtual void setData(SharedPtr<std::vector<Color>> data);
    virtual void setData(SharedPtr<std::vector<Color>> data, int srcX, int srcY, int dstX, int dstY, int width,
                         int height, int srcStride);
    virtual void writeToFile(std::string path);
    virtual void reload(SharedPtr<Callback> done, FileManager::PlatformPolicy policy);
    // Forgets the GL objects after the context was lost, without deleting them.
    virtual void invalidate();
    // Delivers the pixel copy as TextureDataParameters.
    virtual void _getData(SharedPtr<Callback> done);
    // Pushes the sampling settings to GL.
    virtual void _applySettings();

    void getData(SharedPtr<Callback> done) { _getData(done); }
    // width_ x height_ colours, each (0, 0, 0, 255).
    SharedPtr<std::vector<Color>> create_empty_buffer() const;

    const std::string& getFileName() const { return mFileName; }
    TextureType getType() const { return mType; }

    const TextureSettings& getSettings() const { return mSettings; }
    TextureSettings& getSettings() { return mSettings; }
    void setSettings(const TextureSettings& settings) { mSettings = settings; }

    const Vector2& getMinUV() const { return mMinUV; }
    const Vector2& getMaxUV() const { return mMaxUV; }
    // (min u, min v, max u - min u, max v - min v)
    Rect getUVRect() const { return Rect(mMinUV, mMaxUV - mMinUV); }
    // The image's size in pixels before padding to power-of-two sides.
    const Vector2& getSize() const { return mSize; }
    const Vector2& getDrawOffset() const { return mDrawOffset; }
    unsigned getFlags() const { return mFlags; }

    bool isBlacklisted() const { return mBlacklisted; }
    void setBlacklisted(bool blacklisted) { mBlacklisted = blacklisted; }

    // GL texture name; NO_TEXTURE when there is none.
    unsigned name_ = NO_TEXTURE;
    // Allocated size of the GL texture (see the subclasses for what it means).
    unsigned width_ = 0;
    unsigned height_ = 0;
    // CPU copy of the pixels; empty unless asked for.
    SharedPtr<std::vector<Color>> imageBuffer_;

protected:
    Texture(const std::string& fileName, TextureType type, const TextureSettings& settings);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    std::string mFileName;
    TextureSettings mSettings;
    Vector2 mMaxUV;
    Vector2 mMinUV;
    Vector2 mSize;
    Vector2 mDrawOffset;
    unsigned mFlags = 0;
    TextureType mType;
    bool mBlacklisted = false;
};

}  // namespace Quendal
