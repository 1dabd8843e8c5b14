// Local asset catalog files as a manager restores them at launch (either
// property-list form). Whatever restores must save, and a saved file that
// reads back must give the same records.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "AssetDelivery/QXDAssetManager.h"

#include <cstdlib>
#include <filesystem>

using Tovik::QXDAssetManager;

TOVIK_FUZZ_TARGET(asset_catalog) {
    const std::string path = Fuzz::realPath(Fuzz::putFile("asset_catalog.plist", data, size));
    const std::string folder = Fuzz::realPath("/Fuzz/asset_catalog_docs");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    QXDAssetManager first(folder, "Tovik", "en", "hd", "1.0", "", "");
    if (!first.restoreLocalAssetCatalogStateFromFileAtPath(path, nullptr)) return 0;
    const std::string saved = Fuzz::realPath("/Fuzz/asset_catalog_saved.plist");
    if (!first.saveLocalAssetCatalogStateToFileAtPath(saved, nullptr)) abort();
    QXDAssetManager second(folder, "Tovik", "en", "hd", "1.0", "", "");
    // Text the XML form cannot carry (control characters, broken UTF-8) may
    // not read back; what does read back must match.
    if (!second.restoreLocalAssetCatalogStateFromFileAtPath(saved, nullptr)) return 0;
    if (second.currentLocalAssetCatalog().size() != first.currentLocalAssetCatalog().size()) abort();
    for (const auto& [name, asset] : first.currentLocalAssetCatalog()) {
        auto back = second.assetNamed(name);
        if (!back || back->description() != asset->description()) abort();
    }
    return 0;
}
