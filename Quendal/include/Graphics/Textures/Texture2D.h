#pragma once

#include "Graphics/Textures/Texture.h"

namespace Quendal {

// A texture read from a file (PNG, JPEG, WebP, PVR or the raw "QNDT" format),
// padded to power-of-two sides. Reads answer inside FileManager::readFile, so
// loadFromFile has called its callback before it returns.
class Texture2D : public Texture {
public:
    static const std::string ERROR_TEXTURE_FILE_NAME;  // "__ERR__", a texture that failed to load
    static const std::string TEXTURE_SCALE_KEY;         // "TextureScale"

    enum FileKind {
        FK_IMAGE = 0,  // decoded by the general image loader
        FK_PVR = 1,
        FK_RAW = 2,    // ".qndtex"
        FK_WEBP = 3,
    };

    explicit Texture2D(const std::string& fileName, const TextureSettings& settings = TextureSettings());
    ~Texture2D() override;

    // done receives TextureLoadedParameters: {file name, 1} once loaded, or
    // {path, 3} when the file is missing or unreadable (the texture then draws
    // as the texture manager's error texture).
    void loadFromFile(SharedPtr<Callback> done, FileManager::PlatformPolicy policy);
    // One purple pixel in place of a texture that must not be loaded yet.
    void initAsBlacklisted();
    void initFromFileName();
    void _fileLoaded(void* readFileCallbackParameters);
    void _failedToLoad(const std::string& path);

    // Kept copies only: the copy must exist (getData made it) and match in size.
    void setData(SharedPtr<std::vector<Color>> data) override;
    void setData(SharedPtr<std::vector<Color>> data, int srcX, int srcY, int dstX, int dstY, int width, int height,
                 int srcStride) override;
    void reload(SharedPtr<Callback> done, FileManager::PlatformPolicy policy) override;
    void _getData(SharedPtr<Callback> done) override;
    void _applySettings() override;

    int getFileKind() const { return mFileKind; }

private:
    struct DecodedImage;

    static int _fileKindOf(const std::string& path);
    bool _retryAtHighResolution(const FileManager::ReadFileCallbackParameters& params);
    bool _decode(const FileManager::ReadFileCallbackParameters& params, DecodedImage& image);
    bool _process(DecodedImage& image);
    void _upload(const DecodedImage& image);
    void _keepPixelCopy(const DecodedImage& image);
    void _uploadPixelCopy();
    void _answerLoad(const std::string& path, int result);
    void _answerGetData();
    bool _refuseCompressed(const char* format) const;

    SharedPtr<Callback> mGetDataCallback;
    SharedPtr<Callback> mLoadCallback;
    FileManager::PlatformPolicy mPolicy = FileManager::PP_PLATFORM_TAGS;
    int mFileKind = FK_IMAGE;
};

SharedPtr<Texture2D> createTexture2D(const std::string& fileName);
SharedPtr<Texture2D> createTexture2D(const std::string& fileName, TextureSettings settings);

}  // namespace Quendal
