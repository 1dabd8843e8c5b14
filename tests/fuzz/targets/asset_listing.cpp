// Asset-delivery listing replies as the service sends them: JSON whose
// entries become catalog records. Every entry that is kept must have a name
// and a plain file name, whatever the reply held.

#include "FuzzTarget.h"

#include "AssetDelivery/QXDAssetManager.h"

#include <cstdlib>

using Tovik::PList;
using Tovik::QXDAssetManager;

TOVIK_FUZZ_TARGET(asset_listing) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const PList& entry : QXDAssetManager::listingEntries(bytes)) {
        const PList* name = entry.find("assetName");
        const PList* fileName = entry.find("fileName");
        if (!name || name->stringValue().empty() || !fileName) abort();
        if (!QXDAssetManager::isPlainFileName(fileName->stringValue())) abort();
        const PList* compressed = entry.find("fileSizeCompressed");
        if (compressed && (compressed->integerValue() < 0 || compressed->integerValue() > 0xffffffffLL)) abort();
    }
    return 0;
}
