/*
 * Caches textures by file name, keeps load settings and a blacklist by base name, and cuts atlas
 * images into subtextures. A request goes through getTexture, which creates a missing entry or
 * serves the cached one, first doing whatever work the settings flags reloadPending and
 * parametersChanged ask for. Atlas loading runs in stages: an XML list is read, its image is
 * requested deferred, subtextures are cached detached, and the waiting callbacks are answered. The
 * image itself is read when something first asks for it undeferred. Memory warnings drop textures
 * that nobody but the cache holds.
 */
#include "Graphics/Textures/TextureManager.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/ProgrammaticTexture2D.h"
#include "Graphics/Textures/Subtexture.h"
#include "Graphics/Textures/Texture2D.h"
#include "IO/XML.h"
#include "IO/XMLDocument.h"
#include "Math/Vector2.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

namespace Quendal {

TextureManager* TextureManager::inst_ = nullptr;
// Entries keep their leading dot because they are compared with getExtension results and appended
// directly to base names. The order counts as well: setTextureSettings probes the cache in this
// order and stops at the first hit, so a cached .webp is chosen before a .png of the same base
// name.
const char* const TextureManager::mSupportedExtensions[4] = {".webp", ".png", ".jpg", ".pvr"};

namespace {

const char* const kTextureManagerTag = "Quendal";
const char* const kAtlasPathKey = "atlasPath";

// Expects lower-case text; the caller lowers it. On an unknown word, out is left untouched, which
// matters because the caller passes the settings field itself: a misspelt filter keeps the earlier
// value instead of clearing it.
bool parseMinFilter(const std::string& value, unsigned& out) {
    static const std::pair<const char*, unsigned> names[] = {
        {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST}, {"linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST},
        {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR},   {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR},
        {"nearest", GL_NEAREST},                               {"linear", GL_LINEAR},
    };
    for (const auto& entry : names) {
        if (value == entry.first) {
            out = entry.second;
            return true;
        }
    }
    return false;
}

// Takes just two names, since OpenGL accepts no mipmap modes for magnification. As with the other
// parsers, out changes only on success.
bool parseMagFilter(const std::string& value, unsigned& out) {
    if (value == "nearest") out = GL_NEAREST;
    else if (value == "linear") out = GL_LINEAR;
    else return false;
    return true;
}

bool parseWrap(const std::string& value, unsigned& out) {
    if (value == "clamp" || value == "clamp_to_edge") out = GL_CLAMP_TO_EDGE;
    else if (value == "repeat") out = GL_REPEAT;
    else return false;
    return true;
}

// An atlas image's scaled sides become unsigned pixel sizes: they must be
// numbers, not negative, and no larger than any texture can be.
const float kMaxImageSide = 65536.0f;

// Callers pass the sides after drawScale has been applied, so a small rect with a large scale can
// still be refused. A NaN side fails the >= comparison and needs no test of its own, while x and y
// may be negative and are only checked for being finite. Converting a negative or oversized float
// to unsigned would be undefined behaviour, so this must run before the conversion.
bool imageRectUsable(float x, float y, float width, float height) {
    return std::isfinite(x) && std::isfinite(y) && width >= 0.0f && height >= 0.0f && width <= kMaxImageSide &&
           height <= kMaxImageSide;
}

// The outline test squares the tolerance into an int; beyond 255 (the whole
// brightness range) a larger one keeps no further pixel.
const float kMaxGreyTolerance = 255.0f;

}  // namespace

TextureManager* TextureManager::getManager() {
    // inst_ is assigned only once the constructor has returned. Nothing the constructor calls may
    // therefore go through getManager, or it would find a null pointer and start building a second
    // manager.
    if (inst_ == nullptr) inst_ = new TextureManager();
    return inst_;
}

TextureManager::TextureManager() {
    _makeErrorTexture(mErrorTexture);
}

// An 8 x 8 checkerboard of 2 x 2 cells in two loud pinks: a missing file is
// obvious on screen but never mistaken for content.
void TextureManager::_makeErrorTexture(SharedPtr<Texture>& out) {
    SharedPtr<ProgrammaticTexture2D> tex = createProgrammaticTexture2D("ERROR_TEX", 8, 8, TIMC_R8G8B8A8);
    SharedPtr<std::vector<Color>> pixels = tex->create_empty_buffer();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Halving the coordinates gives the cell, and equal parity picks the first colour.
            // Pixel (1,0) is in cell (0,0) and gets the first; (2,0) is in cell (1,0) and gets the
            // second; (2,2) is in cell (1,1) and gets the first again.
            const bool even = (x / 2) % 2 == (y / 2) % 2;
            (*pixels)[size_t(y * 8 + x)] = even ? Color(255, 26, 85, 255) : Color(255, 25, 255, 255);
        }
    }
    tex->setData(pixels);
    out = static_pointer_cast<Texture>(tex);
}

// ---------------------------------------------------------------------------
// Names and the cache

bool TextureManager::_isSupportedExtension(const std::string& extension) {
    for (const char* supported : mSupportedExtensions) {
        if (extension == supported) return true;
    }
    return false;
}

// Settings can send a name in an unlisted format (the raw ".qndtex") to
// another file of the same base name.
std::string TextureManager::_resolveFileName(const std::string& name) const {
    // A listed extension returns at once, so uncompressedExt never redirects a .png or .webp
    // request. With uncompressedExt "png" set for "ui/hero", a request for "ui/hero.qndtex"
    // becomes "ui/hero.png". The dot is added here, so the setting must be written without one.
    // With no settings entry or an empty extension the name passes through unchanged.
    const std::string extension = StringHelper::getExtension(name);
    if (_isSupportedExtension(extension)) return name;
    auto it = mSettings.find(StringHelper::removeExtension(name));
    if (it == mSettings.end() || it->second.uncompressedExt.empty()) return name;
    return it->first + "." + it->second.uncompressedExt;
}

// The parameters live on this stack frame, so a callback has to copy whatever it wants to keep
// after it returns. A null callback is allowed and simply means that nobody is waiting.
void TextureManager::_textureLoadedDone(const SharedPtr<Callback>& done, const std::string& fileName, int result) {
    if (!done) return;
    TextureLoadedParameters parameters;
    parameters.path = fileName;
    parameters.result = result;
    done->invoke(&parameters);
}

// The settings are stored first because _applySettings takes no arguments and has to work from
// what the texture already holds. This does not re-read the file; callers that need new pixels
// call reload afterwards.
void TextureManager::_applyToTexture(Texture& texture, const TextureSettings& settings) {
    texture.setSettings(settings);
    texture._applySettings();
}

// Two keys are derived from one name: the resolved file name finds the cache entry, the base name
// finds settings and blacklist entries. Files that differ only in extension are thus separate
// textures sharing one set of settings. The type is checked before dispatch because the subtexture
// path uses an unchecked static cast. That path takes neither policy nor deferLoad.
SharedPtr<Texture> TextureManager::getTexture(const std::string& name, SharedPtr<Callback> done,
                                              FileManager::PlatformPolicy policy, bool deferLoad) {
    const std::string base = StringHelper::removeExtension(name);
    const std::string fileName = _resolveFileName(name);
    auto it = mTextures.find(fileName);
    if (it == mTextures.end()) return _createCachedTexture(fileName, base, done, policy, deferLoad);
    SharedPtr<Texture> texture = it->second;
    if (texture->getType() == TT_SUBTEXTURE) return _getCachedSubtexture(texture, fileName, base, done);
    return _getCachedTexture(texture, fileName, base, done, policy, deferLoad);
}

SharedPtr<Texture> TextureManager::_createCachedTexture(const std::string& fileName, const std::string& base,
                                                        SharedPtr<Callback> done,
                                                        FileManager::PlatformPolicy policy, bool deferLoad) {
    SharedPtr<Texture2D> texture;
    auto settings = mSettings.find(base);
    if (settings == mSettings.end()) {
        // An entry is made even for a texture without configured settings, because a deferred load
        // needs somewhere to keep its reloadPending flag.
        settings = mSettings.emplace(base, TextureSettings(TextureSettings::DEFAULT_FLAGS)).first;
        texture = createTexture2D(fileName);
    } else {
        // The new texture is constructed with these settings, so both requests are already met.
        // Left set, they would cause a needless second read or parameter update on the next fetch.
        settings->second.reloadPending = false;
        settings->second.parametersChanged = false;
        texture = createTexture2D(fileName, settings->second);
    }
    // Cached before any loading starts, so that a done callback asking for the same name finds
    // this texture instead of creating another.
    mTextures[fileName] = static_pointer_cast<Texture>(texture);

    if (deferLoad) {
        // Read on the first request that is not deferred.
        settings->second.reloadPending = true;
        // Success here means only that the texture object exists; no file has been read. The
        // callback runs before getTexture returns, which the atlas code has to allow for.
        _textureLoadedDone(done, fileName, TextureLoadedParameters::TLR_SUCCESS);
    } else {
        // The blacklist is queried before the clearance is lowered. With a clearance of 1 this
        // load is still allowed and the count then drops to 0; in the opposite order the last
        // permitted load would already be refused.
        texture->setBlacklisted(isBlacklisted(base));
        lowerClearanceForBlacklistEntry(base);
        texture->loadFromFile(done, policy);
    }
    return static_pointer_cast<Texture>(texture);
}

SharedPtr<Texture> TextureManager::_getCachedSubtexture(SharedPtr<Texture> texture, const std::string& fileName,
                                                        const std::string& base, SharedPtr<Callback> done) {
    SharedPtr<Subtexture> sub = static_pointer_cast<Subtexture>(texture);
    const SharedPtr<Texture>& parent = sub->getParent();
    // Both conditions are needed: a detached subtexture has no parent at all, while an attached
    // one can have a parent whose image holds no GL texture yet.
    if (!parent || parent->name_ == Texture::NO_TEXTURE) {
        // Detached (or its atlas image was never read): fetching the parent
        // reads the image once and re-attaches every sibling.
        sub->reloadParent(done);
        _reloadSiblingSubtextures(sub->getParentFileName());
        return texture;
    }

    auto settings = mSettings.find(base);
    if (settings != mSettings.end() && settings->second.reloadPending) {
        // The flag is cleared before the nested getTexture call, so a request for this same
        // subtexture made during the reload does not start the work again.
        settings->second.reloadPending = false;
        // A subtexture has no pixels of its own to reload, so settings filed under its name are
        // applied to the whole atlas image. Its siblings are affected too, and are re-attached
        // below once the image has been reloaded. The nested fetch gets an empty callback because
        // done is to be answered once, by reloadParent.
        SharedPtr<Texture> atlas = getTexture(sub->getParentFileName(), SharedPtr<Callback>(),
                                              FileManager::PP_PLATFORM_TAGS, false);
        _applyToTexture(*atlas, settings->second);
        atlas->reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS);
        sub->reloadParent(done);
        _reloadSiblingSubtextures(sub->getParentFileName());
        return texture;
    }
    if (settings != mSettings.end() && settings->second.parametersChanged) {
        settings->second.parametersChanged = false;
        SharedPtr<Texture> atlas = getTexture(sub->getParentFileName(), SharedPtr<Callback>(),
                                              FileManager::PP_PLATFORM_TAGS, false);
        // Sampling parameters belong to the atlas image, so a change made through one subtexture
        // shows on the others that use it. No pixels are read again here.
        _applyToTexture(*atlas, settings->second);
    }
    _textureLoadedDone(done, fileName, TextureLoadedParameters::TLR_SUCCESS);
    return texture;
}

SharedPtr<Texture> TextureManager::_getCachedTexture(SharedPtr<Texture> texture, const std::string& fileName,
                                                     const std::string& base, SharedPtr<Callback> done,
                                                     FileManager::PlatformPolicy policy, bool deferLoad) {
    auto settings = mSettings.find(base);
    if (settings != mSettings.end()) {
        // This is where a deferred load ends: the first call with deferLoad false finds the flag
        // set, clears it and reloads. A further deferred call leaves the flag standing. The reload
        // also takes over done, hence the early return; falling through would answer the callback
        // here as well.
        if (settings->second.reloadPending && !deferLoad) {
            settings->second.reloadPending = false;
            _applyToTexture(*texture, settings->second);
            texture->setBlacklisted(isBlacklisted(base));
            lowerClearanceForBlacklistEntry(base);
            texture->reload(done, policy);
            return texture;
        }
        // Independent of deferLoad, since applying parameters needs no file. A reload returns
        // before this point with parametersChanged still set, so the parameters are applied once
        // more on the next fetch.
        if (settings->second.parametersChanged) {
            settings->second.parametersChanged = false;
            _applyToTexture(*texture, settings->second);
        }
    }
    _textureLoadedDone(done, fileName, TextureLoadedParameters::TLR_SUCCESS);
    return texture;
}

void TextureManager::_reloadSiblingSubtextures(const std::string& parentFileName) {
    // Collected first: fetching the parent may add it to the cache.
    std::vector<SharedPtr<Subtexture>> siblings;
    for (auto& entry : mTextures) {
        if (entry.second->getType() != TT_SUBTEXTURE) continue;
        SharedPtr<Subtexture> sub = static_pointer_cast<Subtexture>(entry.second);
        if (sub->getParentFileName() == parentFileName) siblings.push_back(sub);
    }
    // Siblings get empty callbacks, because the caller's callback belongs to the one subtexture
    // that was requested. The vector holds its own references, so the subtextures stay alive even
    // if the cache changes during this loop.
    for (SharedPtr<Subtexture>& sub : siblings) sub->reloadParent(SharedPtr<Callback>());
}

void TextureManager::clearTexture(std::string name) {
    // Only the cache's reference is dropped. Code that still holds the texture keeps using that
    // object, while the next getTexture creates a separate one. The settings and blacklist entries
    // of the name stay in place.
    mTextures.erase(_resolveFileName(name));
}

void TextureManager::reloadTextureFromDisk(const std::string& name, SharedPtr<Callback> done) {
    const std::string fileName = _resolveFileName(name);
    auto it = mTextures.find(fileName);
    if (it == mTextures.end()) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "reloadTextureFromDisk: %s is not loaded\n",
                       fileName.c_str());
        _textureLoadedDone(done, fileName, TextureLoadedParameters::TLR_NOT_FOUND);
        return;
    }
    if (it->second->getType() == TT_SUBTEXTURE) {
        // The file behind a subtexture is its atlas image, so the request is passed on to the
        // parent and the cached subtexture object is kept.
        static_pointer_cast<Subtexture>(it->second)->reloadParent(done);
        return;
    }
    const std::string base = StringHelper::removeExtension(fileName);
    SharedPtr<Texture2D> texture = createTexture2D(fileName);
    texture->setBlacklisted(isBlacklisted(base));
    lowerClearanceForBlacklistEntry(base);
    // The cache entry is replaced, not refreshed: anyone holding the previous texture goes on
    // seeing the old object and must call getTexture again to get the new one. The swap comes
    // before the load so that a callback fetching this name receives the new texture.
    it->second = static_pointer_cast<Texture>(texture);
    texture->loadFromFile(done, FileManager::PP_PLATFORM_TAGS);
}

// ---------------------------------------------------------------------------
// Settings

void TextureManager::loadTextureSettings(const std::string& path) {
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &TextureManager::_loadedTextureSettings),
                                            PropertyList(), FileManager::PP_PLATFORM_TAGS);
}

void TextureManager::_loadedTextureSettings(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    if (read->result != FileManager::RC_SUCCESS || read->buffer == nullptr) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Texture settings not found: %s\n", read->path.c_str());
        return;
    }
    XMLDocument document(read->buffer, read->length, "TextureSettings");
    // The read hands ownership of the buffer to this callback. It is freed as soon as the document
    // is parsed, ahead of the error check, so an unreadable document takes the same path; the
    // pointer is nulled so that the array cannot be freed a second time through the parameters.
    delete[] read->buffer;
    read->buffer = nullptr;
    if (document.mXMLDocument == nullptr) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Texture settings unreadable: %s\n", read->path.c_str());
        return;
    }
    for (xmlNodePtr node = document.mRootNode->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Texture")) continue;
        std::string name;
        TextureSettings settings(TextureSettings::DEFAULT_FLAGS);
        if (!_readTextureSettingsEntry(node, name, settings)) continue;
        // With nothing cached under this name there is nothing to reload or update. The settings
        // are still stored and are handed to the texture when it is first created.
        if (mTextures.find(name) == mTextures.end()) {
            settings.reloadPending = false;
            settings.parametersChanged = false;
        }
        setTextureSettings(name, settings);
    }
}

// Pixel-affecting attributes ask for a reload, sampling ones only for the
// parameters to be applied again.
bool TextureManager::_readTextureSettingsEntry(_xmlNode* node, std::string& name, TextureSettings& settings) const {
    if (!XML::ok(XML::readString(node, "name", name)) || name.empty()) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                       "Texture settings entry without a name skipped (line %ld)\n", long(xmlGetLineNo(node)));
        return false;
    }
    std::string value;
    float number = 0.0f;
    // readString serves as the presence test here, and parseBool then interprets the value. An
    // absent attribute keeps the default. Turning the option off requests no reload, unlike
    // turning it on.
    if (XML::ok(XML::readString(node, "premultiplyAlpha", value))) {
        settings.premultiplyAlpha = XML::parseBool(node, "premultiplyAlpha");
        if (settings.premultiplyAlpha) settings.reloadPending = true;
    }
    if (XML::ok(XML::readString(node, "alphaClip", value)) && std::sscanf(value.c_str(), "%f", &number) == 1) {
        settings.alphaClip = number;
        settings.reloadPending = true;
    }
    if (XML::ok(XML::readString(node, "outlineColor", value))) {
        settings.outlineColor = Color::parseColorFromString(value);
        settings.reloadPending = true;
    }
    if (XML::ok(XML::readString(node, "greyTolerance", value)) && std::sscanf(value.c_str(), "%f", &number) == 1) {
        // NaN has to be caught first. It would fail the range comparison below just as infinity
        // does, and copysign would then turn it into a valid-looking 255.
        if (std::isnan(number)) {
            Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Texture settings [%s]: greyTolerance [%s] ignored\n",
                           name.c_str(), value.c_str());
        } else {
            // Written as a negated <= on the magnitude, so infinities are caught together with
            // large numbers. The sign survives the clamp: 300 becomes 255 and -inf becomes -255,
            // while -12 passes unchanged.
            if (!(std::fabs(number) <= kMaxGreyTolerance)) {
                Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                               "Texture settings [%s]: greyTolerance [%s] clamped to %g\n", name.c_str(), value.c_str(),
                               kMaxGreyTolerance);
                number = std::copysign(kMaxGreyTolerance, number);
            }
            settings.greyTolerance = number;
            settings.reloadPending = true;
        }
    }
    // The parser writes straight into the settings field, and parametersChanged is raised only if
    // it recognised the word. An unknown filter or wrap name is ignored without a log line and
    // leaves the field as it was.
    if (XML::ok(XML::readString(node, "minFilter", value)) && parseMinFilter(StringHelper::toLower(value), settings.minFilter)) {
        settings.parametersChanged = true;
    }
    if (XML::ok(XML::readString(node, "magFilter", value)) && parseMagFilter(StringHelper::toLower(value), settings.magFilter)) {
        settings.parametersChanged = true;
    }
    if (XML::ok(XML::readString(node, "wrapU", value)) && parseWrap(StringHelper::toLower(value), settings.wrapU)) {
        settings.parametersChanged = true;
    }
    if (XML::ok(XML::readString(node, "wrapV", value)) && parseWrap(StringHelper::toLower(value), settings.wrapV)) {
        settings.parametersChanged = true;
    }
    if (XML::ok(XML::readString(node, "colorspace", value)) &&
        textureInMemoryColorspaceFromName(StringHelper::toLower(value), settings.colorspace) &&
        settings.colorspace != TIMC_R8G8B8A8) {
        settings.reloadPending = true;
    }
    if (XML::ok(XML::readString(node, "alwaysInMemory", value))) {
        settings.alwaysInMemory = XML::parseBool(node, "alwaysInMemory");
    }
    if (XML::ok(XML::readString(node, "uncompressedExt", value))) settings.uncompressedExt = value;
    return true;
}

// settings is taken by value on purpose of the loop below: clearing reloadPending in this copy
// also clears it in what is finally stored, so the next getTexture does not reload again. If no
// supported extension is cached, the flags are stored as given, and creating the texture clears
// them. Only the first cached extension is updated.
void TextureManager::setTextureSettings(const std::string& name, TextureSettings settings) {
    const std::string base = StringHelper::removeExtension(name);
    for (const char* extension : mSupportedExtensions) {
        auto it = mTextures.find(base + extension);
        if (it == mTextures.end()) continue;
        Texture& texture = *it->second;
        if (settings.reloadPending) {
            settings.reloadPending = false;
            _applyToTexture(texture, settings);
            texture.reload(SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS);
        }
        _applyToTexture(texture, settings);
        break;
    }
    mSettings[base] = settings;
}

// ---------------------------------------------------------------------------
// Atlases

void TextureManager::loadTextureAtlas(const std::string& path, SharedPtr<Callback> done) {
    auto loaded = mAtlases.find(path);
    if (loaded != mAtlases.end()) {
        if (done) {
            TextureAtlasLoadedParameters parameters;
            parameters.result = ALR_LOADED;
            parameters.path = path;
            // Not deferred, unlike the fetch made while the atlas was first loading, so an image
            // still waiting to be read is read at this point.
            parameters.texture =
                getTexture(loaded->second, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS, false);
            done->invoke(&parameters);
        }
        return;
    }
    // Must be evaluated before the emplace. The entries under a path double as the sign that a
    // read is under way, which is why a null done is stored too: later requests for the path join
    // the waiting list instead of starting a second read.
    const bool first = mAtlasCallbacks.find(path) == mAtlasCallbacks.end();
    mAtlasCallbacks.emplace(path, done);
    if (!first) return;
    // The read answers with the device-tagged name it found; the requested
    // path, under which the callbacks wait, travels in the user data.
    PropertyList userData;
    userData.setValueForKey(kAtlasPathKey, Property(path));
    FileManager::getInstancePtr()->readFile(path, makeCallback(this, &TextureManager::_loadedTextureAtlas), userData,
                                            FileManager::PP_PLATFORM_TAGS);
}

void TextureManager::_loadedTextureAtlas(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    const Property* requested = read->userData != nullptr ? read->userData->getValueForKey(kAtlasPathKey) : nullptr;
    // The path from the user data is preferred because the callbacks wait under it. The read's own
    // path is only a fallback and may carry a device tag, in which case no waiting entry would
    // match it.
    const std::string requestedPath = requested != nullptr ? requested->asString() : read->path;

    if (read->result != FileManager::RC_SUCCESS || read->buffer == nullptr) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Texture atlas not found: %s\n", requestedPath.c_str());
        _answerAtlasCallbacks(requestedPath, ALR_FILE_NOT_FOUND, SharedPtr<Texture>());
        return;
    }
    XMLDocument document(read->buffer, read->length, "ImageList");
    delete[] read->buffer;
    read->buffer = nullptr;

    const std::string atlasPath = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(requestedPath);
    std::string imageFile;
    std::vector<SubTexInfo> images;
    if (document.mXMLDocument == nullptr || !_readImageList(document.mRootNode, atlasPath, imageFile, images)) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Not a usable image list: %s\n", requestedPath.c_str());
        _answerAtlasCallbacks(requestedPath, ALR_NOT_AN_IMAGE_LIST, SharedPtr<Texture>());
        return;
    }
    // Callbacks of a device-tagged request wait under the untagged atlas path,
    // which is where the answer goes.
    if (atlasPath != requestedPath) {
        auto range = mAtlasCallbacks.equal_range(requestedPath);
        for (auto it = range.first; it != range.second; ++it) mAtlasCallbacks.emplace(atlasPath, it->second);
        mAtlasCallbacks.erase(requestedPath);
    }
    // Both maps must be filled before the getTexture call below. A deferred fetch of a new texture
    // answers its callback immediately, so _loadAtlasGotTexture can run before that call returns
    // and looks up both entries by image name.
    mAtlasOfImage[imageFile] = atlasPath;
    mPendingAtlasImages[imageFile] = std::move(images);
    getTexture(imageFile, makeCallback(this, &TextureManager::_loadAtlasGotTexture), FileManager::PP_PLATFORM_TAGS,
               true);
}

// Malformed images are logged and skipped; a list without its required
// attributes is refused as a whole.
bool TextureManager::_readImageList(_xmlNode* root, const std::string& atlasPath, std::string& imageFile,
                                    std::vector<SubTexInfo>& images) const {
    std::string file, basePath, scaleText;
    Vector2 imageSize;
    float drawScale = 1.0f;
    // The sizes are tested as !(x > 0) so that NaN is refused along with zero and negatives; they
    // are divisors for the texture coordinates further down. An empty textureBasePath is accepted
    // as long as the attribute can be read.
    if (!XML::ok(XML::readString(root, "file", file)) || file.empty() || !XML::ok(XML::readVector2(root, "imgSize", imageSize)) ||
        !(imageSize.X > 0.0f) || !(imageSize.Y > 0.0f) || !XML::ok(XML::readString(root, "textureBasePath", basePath))) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                       "Image list %s needs \"file\", \"imgSize\" (two sizes above 0) and \"textureBasePath\"\n",
                       atlasPath.c_str());
        return false;
    }
    // If the text holds no number, sscanf leaves drawScale at 1. Values such as 0, -2 or inf do
    // parse, and are replaced by 1 below instead of refusing the whole list.
    if (XML::ok(XML::readString(root, "drawScale", scaleText))) std::sscanf(scaleText.c_str(), "%f", &drawScale);
    if (!std::isfinite(drawScale) || !(drawScale > 0.0f)) {
        Logger::printf(kTextureManagerTag, Logger::SEV_ERROR, "Image list %s: drawScale [%s] ignored\n",
                       atlasPath.c_str(), scaleText.c_str());
        drawScale = 1.0f;
    }
    // Resolved here so that the key used in the pending maps equals the file name getTexture
    // reports back to the callback.
    imageFile = _resolveFileName(file);
    const float imageWidth = imageSize.X;
    const float imageHeight = imageSize.Y;

    for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
        if (!XML::isElement(node, "Image")) continue;
        std::string name, rectText, offsetText;
        float x, y, w, h;
        Vector2 offset;
        if (!XML::ok(XML::readString(node, "name", name)) || !XML::ok(XML::readString(node, "rect", rectText)) ||
            !XML::ok(XML::readString(node, "offset", offsetText)) ||
            std::sscanf(rectText.c_str(), "%f %f %f %f", &x, &y, &w, &h) != 4 ||
            !XML::ok(XML::readVector2(node, "offset", offset))) {
            Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                           "Image list %s: image at line %ld needs \"name\", \"rect\" and \"offset\"; skipped\n",
                           atlasPath.c_str(), long(xmlGetLineNo(node)));
            continue;
        }
        if (!imageRectUsable(x, y, drawScale * w, drawScale * h)) {
            Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                           "Image list %s: image [%s] has rect [%s] or offset [%s] out of range; skipped\n",
                           atlasPath.c_str(), name.c_str(), rectText.c_str(), offsetText.c_str());
            continue;
        }
        SubTexInfo info;
        // The two parts are joined without a separator, so the base path must bring its own slash:
        // "ui/" and "ok.png" give "ui/ok.png".
        info.texName = basePath + name;
        // drawScale changes the drawn size but not the texture coordinates, which relate the
        // unscaled rect to imgSize. For imgSize 1024 x 512, drawScale 2 and rect "64 32 128 96",
        // the size is 256 x 192, U runs from 0.0625 to 0.1875 and V from 0.0625 to 0.25. Fractions
        // are cut off: a width of 33 at scale 0.5 gives 16.
        info.data.width = unsigned(drawScale * w);
        info.data.height = unsigned(drawScale * h);
        info.data.minU = x / imageWidth;
        info.data.minV = y / imageHeight;
        info.data.maxU = (x + w) / imageWidth;
        info.data.maxV = (y + h) / imageHeight;
        info.data.offsetX = offset.X;
        info.data.offsetY = offset.Y;
        info.data.flags = Texture::TF_HAS_DRAW_OFFSET;
        images.push_back(info);
    }
    return true;
}

void TextureManager::_loadAtlasGotTexture(void* data) {
    const TextureLoadedParameters* loaded = static_cast<TextureLoadedParameters*>(data);
    const std::string imageFile = loaded->path;
    auto atlasOfImage = mAtlasOfImage.find(imageFile);
    if (atlasOfImage == mAtlasOfImage.end()) return;
    const std::string atlasPath = atlasOfImage->second;

    auto pending = mPendingAtlasImages.find(imageFile);
    if (pending == mPendingAtlasImages.end()) {
        _answerAtlasCallbacks(atlasPath, ALR_NOT_WAITING, SharedPtr<Texture>());
        return;
    }
    // Fetched deferred and without a callback, so this neither reads the image nor re-enters this
    // function.
    SharedPtr<Texture> atlas = getTexture(imageFile, SharedPtr<Callback>(), FileManager::PP_PLATFORM_TAGS, true);
    for (const SubTexInfo& info : pending->second) {
        if (info.texName == atlas->getFileName()) {
            Logger::printf(kTextureManagerTag, Logger::SEV_ERROR,
                           "Image list %s names its own image %s as an image; skipped\n", atlasPath.c_str(),
                           info.texName.c_str());
            continue;
        }
        SharedPtr<Subtexture> sub = createSubtexture(info.texName, atlas, info.data);
        // An image already cached under that name stays.
        mTextures.emplace(info.texName, static_pointer_cast<Texture>(sub));
        // Unused until drawn: the atlas image is read on the first request.
        sub->detachParent();
    }
    mPendingAtlasImages.erase(pending);
    // The bookkeeping is finished before anyone is answered. A callback that loads the same atlas
    // path again then finds it in mAtlases and is answered directly, without another read.
    mAtlases[atlasPath] = atlas->getFileName();
    _answerAtlasCallbacks(atlasPath, ALR_LOADED, atlas);
}

void TextureManager::_answerAtlasCallbacks(const std::string& atlasPath, int result,
                                           const SharedPtr<Texture>& texture) {
    // Taken out first: a callback may load the same atlas again.
    std::vector<SharedPtr<Callback>> callbacks;
    auto range = mAtlasCallbacks.equal_range(atlasPath);
    for (auto it = range.first; it != range.second; ++it) callbacks.push_back(it->second);
    mAtlasCallbacks.erase(atlasPath);
    for (SharedPtr<Callback>& callback : callbacks) {
        if (!callback) continue;
        TextureAtlasLoadedParameters parameters;
        parameters.result = result;
        parameters.path = atlasPath;
        parameters.texture = texture;
        callback->invoke(&parameters);
    }
}

bool TextureManager::unloadTextureAtlas(const std::string& path) {
    auto atlas = mAtlases.find(path);
    if (atlas == mAtlases.end()) return false;
    // Copied, since the name is still needed after the mAtlases entry holding it has been erased.
    const std::string imageFile = atlas->second;
    mTextures.erase(imageFile);
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        // Children are recognised by their parent's file name, which also finds those that are
        // detached. Outside holders keep their subtextures; only the cache lets go of them.
        const bool child = it->second->getType() == TT_SUBTEXTURE &&
                           static_pointer_cast<Subtexture>(it->second)->getParentFileName() == imageFile;
        it = child ? mTextures.erase(it) : std::next(it);
    }
    mAtlases.erase(atlas);
    mAtlasOfImage.erase(imageFile);
    return true;
}

void TextureManager::reloadTextureAtlas(const std::string& path, SharedPtr<Callback> done) {
    const std::string atlasPath = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(path);
    // The result is ignored on purpose of the reload: an atlas that was not loaded is simply
    // loaded now. Unloading has to come first, or loadTextureAtlas would find the entry and answer
    // with the existing image.
    unloadTextureAtlas(atlasPath);
    loadTextureAtlas(atlasPath, done);
}

void TextureManager::reloadTextureAtlases() {
    // The paths are copied because unloading erases from mAtlases and loading can add to it, which
    // would upset a loop running over the map itself.
    std::vector<std::string> paths;
    for (const auto& atlas : mAtlases) paths.push_back(atlas.first);
    for (const std::string& path : paths) {
        unloadTextureAtlas(path);
        loadTextureAtlas(path, SharedPtr<Callback>());
    }
}

// ---------------------------------------------------------------------------
// Blacklist

void TextureManager::addBlacklistEntry(const std::string& name) {
    // The stored number is a clearance, counting the loads still permitted; 0 means blocked.
    // Adding a name again resets any clearance it had. After raising an entry by 2, two loads go
    // through, lowering it to 1 and then 0, and the third is blacklisted.
    mBlacklist[StringHelper::removeExtension(name)] = 0;
}

bool TextureManager::isBlacklisted(const std::string& name) const {
    auto it = mBlacklist.find(StringHelper::removeExtension(name));
    return it != mBlacklist.end() && it->second == 0;
}

void TextureManager::lowerClearanceForBlacklistEntry(const std::string& name) {
    auto it = mBlacklist.find(StringHelper::removeExtension(name));
    if (it != mBlacklist.end() && it->second > 0) --it->second;
}

void TextureManager::raiseClearanceForBlacklistEntry(const std::string& name, unsigned amount) {
    const std::string base = StringHelper::removeExtension(name);
    auto it = mBlacklist.find(base);
    if (it == mBlacklist.end()) return;
    // Only the step up from zero needs a reload, as loads made with clearance left were not
    // blacklisted. A name that was never listed is ignored above and gains no entry.
    if (it->second == 0) {
        // A purple stand-in may already be cached: read the real file next time.
        auto settings = mSettings.find(base);
        if (settings != mSettings.end()) settings->second.reloadPending = true;
    }
    it->second += amount;
}

// ---------------------------------------------------------------------------
// Purging

void TextureManager::memoryWarning(bool force) {
    if (ignoreMemoryWarning) {
        std::printf("TextureManager received memory warning, but ignoreMemoryWarning was set!\n");
        return;
    }
    std::printf("Memory Warning (%d) cache count: %ld\n", int(force), long(mTextures.size()));
    // Subtextures first, so atlas images whose subtextures are all unused
    // lose their last holders and go in the same pass.
    for (auto& entry : mTextures) {
        // A use count of 1 means the cache is the sole holder. Detaching releases the subtexture's
        // hold on the atlas image; one subtexture still in use elsewhere is enough to keep that
        // image loaded.
        if (entry.second->getType() == TT_SUBTEXTURE && entry.second.useCount() == 1) {
            static_pointer_cast<Subtexture>(entry.second)->detachParent();
        }
    }
    _removeUnusedTextures(force);
    // GL may hand a deleted texture's name to a new texture, so bindings remembered from before
    // the purge can no longer be relied on.
    GraphicsGL::invalidateTextureBindings();
    std::printf("Cache count after warning: %ld\n", long(mTextures.size()));
}

void TextureManager::_removeUnusedTextures(bool forceAll) {
    Logger::printf(kTextureManagerTag, Logger::SEV_INFO,
                   "==========[ TextureManager::_removeUnusedTextures( forceAll = %s)]==========\n",
                   forceAll ? "true" : "false");
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        const Texture& texture = *it->second;
        // Subtextures stay cached even when unused, so their names still resolve and a later
        // getTexture can re-attach them to a freshly read image. alwaysInMemory protects a texture
        // from an ordinary warning but not from a forced one, and neither kind removes a texture
        // that is held elsewhere.
        const bool unused = it->second.useCount() == 1 && texture.getType() != TT_SUBTEXTURE &&
                            (forceAll || !texture.getSettings().alwaysInMemory);
        if (!unused) {
            ++it;
            continue;
        }
        // The name is logged before the erase, because removing the last reference destroys the
        // object that texture refers to.
        std::printf("Unloading %s\n", texture.getFileName().c_str());
        Logger::printf(kTextureManagerTag, Logger::SEV_INFO, "Unloading %s\n", texture.getFileName().c_str());
        it = mTextures.erase(it);
    }
}

// ---------------------------------------------------------------------------
// Debug listings

void TextureManager::dumpMemoryUsage(std::ostream& out) const {
    struct Entry {
        long bytes;
        const Texture* texture;
    };
    std::vector<Entry> entries;
    for (const auto& cached : mTextures) {
        const Texture& texture = *cached.second;
        // Subtextures are left out because their pixels belong to the atlas image, which is
        // counted once in its own right.
        if (texture.name_ == Texture::NO_TEXTURE || texture.getType() == TT_SUBTEXTURE) continue;
        // Width times height times bytes per pixel, with no allowance for mipmaps. A 1024 x 1024
        // texture at 4 bytes per pixel counts as 4194304 bytes and prints as 32bpp and 4.0MB.
        const long bytes = long(texture.width_) * long(texture.height_) *
                           textureInMemoryColorspaceBytesPerPixel(texture.getSettings().colorspace);
        entries.push_back({bytes, &texture});
    }
    // Sorted from smallest to largest, which puts the biggest textures next to the total. Equal
    // sizes fall back to the file name, so repeated dumps list them in the same order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.bytes != b.bytes) return a.bytes < b.bytes;
        return a.texture->getFileName() < b.texture->getFileName();
    });

    char line[512];
    long total = 0;
    out << "================[ Texture Memory ]================\n";
    for (const Entry& entry : entries) {
        const Texture& texture = *entry.texture;
        std::snprintf(line, sizeof(line), "%-60s [%d x %d x %dbpp] = %0.1fMB\n", texture.getFileName().c_str(),
                      int(texture.width_), int(texture.height_),
                      textureInMemoryColorspaceBytesPerPixel(texture.getSettings().colorspace) * 8,
                      double(entry.bytes) / 1048576.0);
        out << line;
        total += entry.bytes;
    }
    std::snprintf(line, sizeof(line), " TOTAL TEXTURE MEMORY: %0.1fMB\n", double(total) / 1048576.0);
    out << line;
    out << "================[ End of Texture Memory ]================\n";
}

void TextureManager::dumpTexturesDependencies(std::ostream& out, const std::string& name) const {
    char line[512];
    std::snprintf(line, sizeof(line), "================[ Texture Dependecies : %s ]================\n", name.c_str());
    out << line;
    // The name is looked up exactly as given, without resolving its extension, so it must be the
    // cache key. An uncached name prints a count of 0 and no children. The counts include the
    // cache's own reference, so 1 means otherwise unused.
    auto it = mTextures.find(name);
    std::snprintf(line, sizeof(line), "%-60s [%d]\n", name.c_str(), it != mTextures.end() ? it->second.useCount() : 0);
    out << line;
    if (it != mTextures.end()) {
        for (const auto& cached : mTextures) {
            const Texture& texture = *cached.second;
            if (texture.getType() != TT_SUBTEXTURE || texture.name_ == Texture::NO_TEXTURE) continue;
            if (static_cast<const Subtexture&>(texture).getParentFileName() != name) continue;
            std::snprintf(line, sizeof(line), "  %-58s [%d]\n", texture.getFileName().c_str(),
                          cached.second.useCount());
            out << line;
        }
    }
    out << "================[ End of Texture Dependecies ]================\n";
}

}  // namespace Quendal
