/*
 * Keeps bitmap fonts by name and fetches each font's page textures once its load reports success.
 * Two maps share the work: mFontObjects owns the BitmapFont objects, while mFonts holds plain
 * pointers to those now registered and is what getFont searches. Main fonts and fallback donors
 * both load through _fontLoaded, which fills the page list in page order.
 */
#include "Graphics/Fonts/FontManager.h"

#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"

namespace Quendal {

FontManager* FontManager::instance = nullptr;

FontManager::FontManager() = default;
FontManager::~FontManager() = default;

FontManager* FontManager::getInstancePtr() {
    if (instance == nullptr) instance = new FontManager();
    return instance;
}

BitmapFont* FontManager::getFont(const std::string& name) const {
    auto it = mFonts.find(name);
    return it == mFonts.end() ? nullptr : it->second;
}

void FontManager::addFont(const std::string& name, const std::string& path) {
    // The object for a name is made once and then reused, so a pointer that getFont gave out
    // earlier stays valid when the name is added again.
    std::unique_ptr<BitmapFont>& object = mFontObjects[name];
    if (object == nullptr) object = std::make_unique<BitmapFont>();
    BitmapFont* font = object.get();
    font->unload();
    // Registered before the load, so getFont finds the font even if loading fails.
    mFonts[name] = font;
    font->load(path, makeCallback(this, &FontManager::_fontLoaded));
}

void FontManager::_fontLoaded(void* data) {
    const BitmapFontLoadedParameters* loaded = static_cast<BitmapFontLoadedParameters*>(data);
    if (loaded->result != BitmapFontLoadedParameters::BFL_LOADED) return;
    BitmapFont* font = loaded->font;
    std::vector<SharedPtr<Texture>>& pages = font->getPageTextures();
    for (const std::string& fileName : font->getPageFileNames()) {
        // A page whose name was refused keeps its slot, so the glyphs'
        // page indices still point at the right textures.
        if (fileName.empty()) {
            pages.push_back(SharedPtr<Texture>());
            continue;
        }
        const std::string textureName = mTexturePath + fileName;
        Logger::printf("Quendal", Logger::SEV_DEBUG, "BitmapFont texture Filename: [%s]\n", textureName.c_str());
        pages.push_back(TextureManager::getManager()->getTexture(textureName, SharedPtr<Callback>(),
                                                                 FileManager::PP_PLATFORM_TAGS, false));
    }
}

bool FontManager::addFallbackFont(const std::string& name, const std::string& path) {
    BitmapFont* font = getFont(name);
    if (font == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "No font %s to take glyphs from %s\n", name.c_str(), path.c_str());
        return false;
    }
    // The donor lives only while its glyphs are copied: its page textures
    // stay, shared by the font that takes them in.
    BitmapFont donor;
    donor.load(path, makeCallback(this, &FontManager::_fontLoaded));
    // The count is read straight after load and donor is a local, so load must have finished,
    // callback included, by the time it returns.
    if (donor.getGlyphCount() == 0) return false;
    font->addFallbackGlyphs(donor);
    return true;
}

void FontManager::removeAllFonts() {
    // Only the registrations are dropped: mFontObjects keeps the objects, so pointers held
    // elsewhere do not dangle.
    for (auto& entry : mFonts) entry.second->unload();
    mFonts.clear();
}

}  // namespace Quendal
