/*
 * Fetches one named asset through an asset manager and gives the finished file a fixed final name.
 * downloadAsset asks for the server's catalog, and when the list arrives,
 * assetManagerServerListDidFinishLoading looks up the remembered name and starts the download. The
 * steps after that are separate calls: renameDownloadedFile moves the file, and finishDownload
 * clears the byte count. That count also tells stopAllDownloads whether there is a file to remove,
 * so it must be cleared once a download is done.
 */
#include "ValmoranDemoAssetManager.h"

#include "ContentFiles.h"
#include "Utilities/Logger.h"

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kValmoranDemoAssetManagerTag = "ValmoranDemoAssetManager";

}  // namespace

const char* const ValmoranDemoAssetManager::kAssetName = "Valmoran-Demo-Content";
const char* const ValmoranDemoAssetManager::kFinalName = "ValmoranDemoContent-Final.zip";

ValmoranDemoAssetManager::ValmoranDemoAssetManager(const std::string& folder)
    : mFolder(folder),
      mAssetManager(std::make_unique<QXDAssetManager>(folder, "svk-valmoran-demo", "ge", "HQ", "1.0")) {
    mAssetManager->setNetworkReachabilityMode(0);
    mAssetManager->setMaxConcurrentDownloads(1);
}

ValmoranDemoAssetManager::~ValmoranDemoAssetManager() = default;

void ValmoranDemoAssetManager::downloadAsset(const std::string& name) {
    mCurrentAssetName = name;
    // The status starts at 0, so every request is refused until setReachabilityStatus has given
    // another value.
    if (mReachabilityStatus == 0) {
        Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_INFO, "Not reachable\n");
        return;
    }
    Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_INFO, "REACHABLE\n");
    if (!ContentFiles::serviceConfigured()) {
        Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_INFO,
                       "[ValmoranDemoAssetManager] no asset-delivery service set\n");
        return;
    }
    QXDError error;
    // This only starts the catalog request; passing this object as delegate is what brings the
    // finished list back to the method below.
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(true, this, &error))
        Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_ERROR, "Error getting asset catalog: %s\n",
                       error.message.c_str());
}

void ValmoranDemoAssetManager::assetManagerServerListDidFinishLoading() {
    QXDAssetRef found;
    for (const QXDAssetRef& listed : mAssetManager->serverAssetCatalog()) {
        if (listed->mAssetName == mCurrentAssetName) {
            found = listed;
            break;
        }
    }
    // The name is copied before it is cleared because the download call still needs it. Clearing
    // it even when nothing matched keeps a later catalog from starting the download again.
    const std::string name = mCurrentAssetName;
    mCurrentAssetName.clear();
    if (!found) return;
    // Set before the download starts, so a stop arriving straight afterwards already sees a count
    // above zero.
    mNumBytesForDownload = found->mFileSizeCompressed;
    PList userInfo = PList::dict();
    userInfo.mutableDict()["qxdasset_name"] = found->toPList();
    userInfo.mutableDict()["isValmoranDemoAsset"] = PList::string("YES");
    mAssetManager->downloadAssetNamed(name, mAssetManager->latestVersionForAssetNamed(name), false, false, userInfo);
}

// Looks up the record under kAssetName, not under the name last asked for. An empty result means
// no record, or a file name that is not plain, and callers then leave the disk alone.
std::string ValmoranDemoAssetManager::downloadedPath_internal() const {
    QXDAssetRef record = mAssetManager->assetNamed(kAssetName);
    if (!record || !QXDAssetManager::isPlainFileName(record->mAssetFileName)) return std::string();
    return mFolder + "/" + record->mAssetFileName;
}

void ValmoranDemoAssetManager::renameDownloadedFile() {
    const std::string downloaded = downloadedPath_internal();
    if (downloaded.empty() || !ContentFiles::exists(downloaded)) return;
    std::string error;
    if (!ContentFiles::move(downloaded, mFolder + "/" + kFinalName, &error))
        Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_ERROR, "File rename error: %s\n", error.c_str());
}

// The final name appears only through renameDownloadedFile, so its presence stands for a completed
// download; the contents are not examined.
bool ValmoranDemoAssetManager::checkIfDownloadedFileIsComplete() const {
    return ContentFiles::exists(mFolder + "/" + kFinalName);
}

void ValmoranDemoAssetManager::finishDownload() {
    Logger::printf(kValmoranDemoAssetManagerTag, Logger::SEV_INFO, "FINISH DOWNLOAD\n");
    mNumBytesForDownload = 0;
}

void ValmoranDemoAssetManager::stopAllDownloads() {
    mAssetManager->stopAllDownloads();
    // Downloads are stopped before the file is removed. A count of zero means none was started or
    // finishDownload has run, and then the file is kept.
    if (mNumBytesForDownload <= 0) return;
    const std::string downloaded = downloadedPath_internal();
    if (!downloaded.empty()) ContentFiles::removeLogged(kValmoranDemoAssetManagerTag, downloaded);
}

}  // namespace Tovik
