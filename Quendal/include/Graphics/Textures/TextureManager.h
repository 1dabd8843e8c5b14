#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct _xmlNode;

namespace Quendal {

// What a loadTextureAtlas callback receives.
struct TextureAtlasLoadedParameters {
    int result = 0;  // TextureManager::AtlasLoadResult
    std::string path;
    SharedPtr<Texture> texture;  // the atlas image's texture; empty on failure
};

// The one cache of textures of the process. Drawing code asks for a texture by
// file name and gets a shared Texture back at once; the manager decides
// whether the file is read now, on first real use (deferred textures and
// atlas images) or never (blacklisted names load as one purple pixel).
//
// It also keeps per-texture settings from a settings file (keyed by name
// without extension, so all formats of one image share them), cuts atlas
// images into named subtextures that share the image's GL texture, and
// releases what only the cache still holds on memory warnings.
//
// Everything runs on the main thread; file reads answer inside readFile, so
// every callback below has run before the call that caused it returns.
class TextureManager {
public:
    enum AtlasLoadResult {
        ALR_LOADED = 1,
        ALR_NOT_WAITING = 2,       // the image list was not waiting for its image
        ALR_FILE_NOT_FOUND = 3,    // the image list file was not found
        ALR_NOT_AN_IMAGE_LIST = 4,
    };

    struct SubTexInfo {
        std::string texName;
        TextureData data;
    };

    static TextureManager* inst_;
    static const char* const mSupportedExtensions[4];  // ".webp", ".png", ".jpg", ".pvr"

    // The first call creates the manager and its error texture, so a GL
    // context must be current.
    static TextureManager* getManager();

    // Never empty. A texture not loaded yet is read now unless deferLoad is
    // set; done is told {file name, result} when the texture is usable.
    SharedPtr<Texture> getTexture(const std::string& name, SharedPtr<Callback> done = SharedPtr<Callback>(),
                                  FileManager::PlatformPolicy policy = FileManager::PP_PLATFORM_TAGS,
                                  bool deferLoad = false);

    void loadTextureSettings(const std::string& path);
    void setTextureSettings(const std::string& name, TextureSettings settings);

    // Reads only the image list; the atlas image itself is read when one of
    // its subtextures is first asked for.
    void loadTextureAtlas(const std::string& path, SharedPtr<Callback> done);
    // False when the atlas is not loaded. Textures held elsewhere stay alive.
    bool unloadTextureAtlas(const std::string& path);
    void reloadTextureAtlas(const std::string& path, SharedPtr<Callback> done);
    void reloadTextureAtlases();

    // A blacklisted name with clearance 0 loads as one purple pixel; each
    // unit of clearance lets one load through the manager read the real file.
    void addBlacklistEntry(const std::string& name);
    bool isBlacklisted(const std::string& name) const;
    void lowerClearanceForBlacklistEntry(const std::string& name);
    void raiseClearanceForBlacklistEntry(const std::string& name, unsigned amount);

    // Replaces a cached texture by a fresh read of its file (holders of the
    // old object keep using it). A name not in the cache is logged and ignored.
    void reloadTextureFromDisk(const std::string& name, SharedPtr<Callback> done);
    void clearTexture(std::string name);

    // Drops every texture only the cache holds (alwaysInMemory ones only when
    // forced). Invalidates GraphicsGL's texture bindings: GL recycles names.
    void memoryWarning(bool force);

    void dumpMemoryUsage(std::ostream& out) const;
    void dumpTexturesDependencies(std::ostream& out, const std::string& name) const;

    // The checkerboard that stands in for missing files.
    const SharedPtr<Texture>& getErrorTexture() const { return mErrorTexture; }

    // While set, memoryWarning does nothing.
    bool ignoreMemoryWarning = false;

private:
    typedef std::map<std::string, SharedPtr<Texture>> TextureMap;

    TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    std::string _resolveFileName(const std::string& name) const;
    static bool _isSupportedExtension(const std::string& extension);
    SharedPtr<Texture> _createCachedTexture(const std::string& fileName, const std::string& base,
                                            SharedPtr<Callback> done, FileManager::PlatformPolicy policy,
                                            bool deferLoad);
    SharedPtr<Texture> _getCachedSubtexture(SharedPtr<Texture> texture, const std::string& fileName,
                                            const std::string& base, SharedPtr<Callback> done);
    SharedPtr<Texture> _getCachedTexture(SharedPtr<Texture> texture, const std::string& fileName,
                                         const std::string& base, SharedPtr<Callback> done,
                                         FileManager::PlatformPolicy policy, bool deferLoad);
    void _reloadSiblingSubtextures(const std::string& parentFileName);
    static void _applyToTexture(Texture& texture, const TextureSettings& settings);

    void _loadedTextureSettings(void* parameters);
    bool _readTextureSettingsEntry(_xmlNode* node, std::string& name, TextureSettings& settings) const;

    void _loadedTextureAtlas(void* parameters);
    bool _readImageList(_xmlNode* root, const std::string& atlasPath, std::string& imageFile,
                        std::vector<SubTexInfo>& images) const;
    void _loadAtlasGotTexture(void* parameters);
    void _answerAtlasCallbacks(const std::string& atlasPath, int result, const SharedPtr<Texture>& texture);

    void _removeUnusedTextures(bool forceAll);

    static void _textureLoadedDone(const SharedPtr<Callback>& done, const std::string& fileName, int result);
    static void _makeErrorTexture(SharedPtr<Texture>& out);

    TextureMap mTextures;
    std::map<std::string, TextureSettings> mSettings;
    std::map<std::string, std::vector<SubTexInfo>> mPendingAtlasImages;
    std::map<std::string, std::string> mAtlases;        // atlas path -> atlas image file name
    std::map<std::string, std::string> mAtlasOfImage;   // atlas image file name -> atlas path
    std::multimap<std::string, SharedPtr<Callback>> mAtlasCallbacks;
    SharedPtr<Texture> mErrorTexture;
    std::map<std::string, unsigned> mBlacklist;         // name without extension -> clearance
};

}  // namespace Quendal
