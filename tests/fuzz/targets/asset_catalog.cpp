// Local asset catalog files as a manager restores them at launch (either
// property-list form). Whatever restores must save, and a saved file that
// reads back must give the same records.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "AssetDelivery/QXDAssetManager.h"

#include <cstdlib>
#include <filesystem>

using Tovik::QXDAsset;
using Tovik::QXDAssetManager;

namespace {

// Text an XML file carries unchanged: UTF-8 with no control characters but
// tab and line feed (a reader turns a carriage return into a line feed).
bool isXmlText(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n') return false;
            ++i;
            continue;
        }
        size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (length == 0 || c > 0xf4 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        // U+FFFE and U+FFFF are not XML characters either.
        if (length == 3 && c == 0xef && static_cast<unsigned char>(text[i + 1]) == 0xbf &&
            static_cast<unsigned char>(text[i + 2]) >= 0xbe)
            return false;
        i += length;
    }
    return true;
}

bool carriesUnchanged(const QXDAsset& asset) {
    for (const std::string* text : {&asset.mAssetName, &asset.mAssetFileName, &asset.mUserAssetType,
                                    &asset.mAssetVersion, &asset.mAssetLocale, &asset.mAssetQuality})
        if (!isXmlText(*text)) return false;
    return true;
}

}  // namespace

TOVIK_FUZZ_TARGET(asset_catalog) {
    const std::string path = Fuzz::realPath(Fuzz::putFile("asset_catalog.plist", data, size));
    const std::string folder = Fuzz::realPath("/Fuzz/asset_catalog_docs");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    QXDAssetManager first(folder, "Tovik", "en", "hd", "1.0", "", "");
    if (!first.restoreLocalAssetCatalogStateFromFileAtPath(path, nullptr)) return 0;
    const std::string saved = Fuzz::realPath("/Fuzz/asset_catalog_saved.plist");
    if (!first.saveLocalAssetCatalogStateToFileAtPath(saved, nullptr)) abort();
    // An array of nothing but non-dictionaries restores no record, and an
    // empty catalog's file is refused as holding no assets.
    if (first.currentLocalAssetCatalog().empty()) return 0;
    // Whatever was saved must restore, even where odd text was replaced.
    QXDAssetManager second(folder, "Tovik", "en", "hd", "1.0", "", "");
    if (!second.restoreLocalAssetCatalogStateFromFileAtPath(saved, nullptr)) abort();
    // Text the XML form cannot carry (control characters, broken UTF-8) may
    // not come back as it was; everything else must.
    for (const auto& entry : first.currentLocalAssetCatalog())
        if (!carriesUnchanged(*entry.second)) return 0;
    if (second.currentLocalAssetCatalog().size() != first.currentLocalAssetCatalog().size()) abort();
    for (const auto& [name, asset] : first.currentLocalAssetCatalog()) {
        auto back = second.assetNamed(name);
        if (!back || back->description() != asset->description()) abort();
    }
    return 0;
}
