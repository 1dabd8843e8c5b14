/*
 * Supplies the names and message numbers that set one story pack apart; the behaviour comes from
 * StoryPackAssetManager, to which the constructor hands this table.
 */
#include "ZorbPackAssetManager.h"

namespace Tovik {

const StoryPackAssetManager::Names ZorbPackAssetManager::kNames = {
    .folder = "zorbiap-v4",
    .appName = "splorvik-v4-zorbiap",
    .catalogFile = "zorbiapLocalVoskCatalog.plist",
    .archiveFile = "zorbiapcontent.zip",
    .flagKey = "isZorbPackAsset",
    .downloadedMessage = 1136,
    .failedMessage = 1137,
    .logTag = "ZorbPackAssetManager",
};

ZorbPackAssetManager::ZorbPackAssetManager(const std::string& voskPath) : StoryPackAssetManager(kNames, voskPath) {}

}  // namespace Tovik
