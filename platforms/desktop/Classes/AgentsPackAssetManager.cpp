/*
 * Supplies the folder, file names, flag key and message numbers that set this pack apart; the
 * constructor hands them to StoryPackAssetManager together with the content path.
 */
#include "AgentsPackAssetManager.h"

namespace Tovik {

const StoryPackAssetManager::Names AgentsPackAssetManager::kNames = {
    .folder = "agentsiap-v5",
    .appName = "splorvik-v5-agentsiap",
    .catalogFile = "agentsiapLocalVoskCatalog.plist",
    .archiveFile = "agentsiapcontent.zip",
    .flagKey = "isAgentsPackAsset",
    .downloadedMessage = 1146,
    .failedMessage = 1147,
    .logTag = "AgentsPackAssetManager",
};

AgentsPackAssetManager::AgentsPackAssetManager(const std::string& voskPath)
    : StoryPackAssetManager(kNames, voskPath) {}

}  // namespace Tovik
