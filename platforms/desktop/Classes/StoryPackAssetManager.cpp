#include "StoryPackAssetManager.h"

#include "Analytics/Network/QXDReachability.h"
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "ContentFiles.h"
#include "Graphics/ZipUtilities.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <vector>

using Quendal::Logger;

namespace Tovik {

namespace {

// The probe host over WiFi; without a probe host, the default route.
bool probeHostOnWiFi_internal() {
    QXDReachability& reachability = QXDReachability::sharedReachability();
    if (reachability.hostName().empty()) return reachability.internetConnectionStatus() == 2;
    return reachability.remoteHostStatus() == 2;
}

void broadcast_internal(int id) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

}  // namespace

StoryPackAssetManager::StoryPackAssetManager(const Names& names, const std::string& voskPath)
    : mNames(names), mFolder(voskPath + "/" + names.folder) {
    if (ContentFiles::createFolder(mFolder)) {
        mAssetManager = std::make_unique<QXDAssetManager>(mFolder, mNames.appName, "ge", "HQ", "1.0");
        mAssetManager->setNetworkReachabilityMode(0);
        mAssetManager->setMaxConcurrentDownloads(1);
        Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder + "/Content", 0);
    } else {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] Error Creating pack directory: %s\n", mNames.logTag,
                       mFolder.c_str());
    }
    if (!mAssetManager) return;
    // The catalog names the pack's own files, so a killed run's half archive
    // is found whatever its name.
    mAssetManager->setCatalogFile(catalogPath());
    QXDError error;
    if (mAssetManager->restoreCatalogFileAndRemoveLeftovers(mNames.archiveFile, &error)) {
        mBuildLocalAssetCatalog = false;
    } else if (ContentFiles::exists(catalogPath())) {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] Failed loading saved catalog: %s\n", mNames.logTag,
                       error.message.c_str());
    }
}

StoryPackAssetManager::~StoryPackAssetManager() = default;

// Only the pack's pop-up asks, and it waits for one of the pack's answers:
// a request that cannot reach the service answers failed, as a listing that
// fails does, or the pop-up would show its download running for ever.
void StoryPackAssetManager::requestVOSKAssetCatalog() {
    if (!mAssetManager) {
        broadcast_internal(mNames.failedMessage);
        return;
    }
    if (!ContentFiles::serviceConfigured()) {
        Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] no asset-delivery service set; catalog not asked\n",
                       mNames.logTag);
        broadcast_internal(mNames.failedMessage);
        return;
    }
    if (!probeHostOnWiFi_internal()) {
        Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] the service is not reachable over WiFi\n",
                       mNames.logTag);
        broadcast_internal(mNames.failedMessage);
        return;
    }
    QXDError error;
    // False only while a listing of this pack is in flight: its answer will come.
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildLocalAssetCatalog, this, &error)) {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] Error getting asset catalog: %s\n", mNames.logTag,
                       error.message.c_str());
    }
}

void StoryPackAssetManager::assetManagerServerListDidFailWithError(const QXDError& error) {
    Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] Error getting asset catalog: %s\n", mNames.logTag,
                   error.message.c_str());
    broadcast_internal(mNames.failedMessage);
}

void StoryPackAssetManager::assetManagerServerListDidFinishLoading() {
    QXDAssetManager::Catalog& catalog = mAssetManager->currentLocalAssetCatalog();
    for (const QXDAssetRef& listed : mAssetManager->serverAssetCatalog()) {
        if (catalog.count(listed->mAssetName) == 0) catalog[listed->mAssetName] = listed;
    }
    struct Wanted {
        std::string name;
        std::string version;
        QXDAssetRef arriving;
    };
    std::vector<Wanted> wanted;
    size_t installed = 0;
    uint64_t unpacked = 0;
    for (const auto& [name, record] : catalog) {
        if (record->mIsInstalled) ++installed;
        if (record->mIsInstalled && !mAssetManager->serverHasNewerVersionForAssetNamed(name)) continue;
        if (mQueued.count(name) != 0) {
            Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] %s is already queued\n", mNames.logTag, name.c_str());
            continue;
        }
        // The record that travels with the download is the listed one at the
        // version asked for: its arrival marks the local record with that
        // version, so an updated pack is not taken for an old one next launch.
        // It keeps the local record's file name: that is where the archive is written.
        const std::string version = mAssetManager->latestVersionForAssetNamed(name);
        QXDAssetRef arriving = record;
        if (QXDAssetRef listed = mAssetManager->versionOfAssetNamed(version, name)) {
            arriving = std::make_shared<QXDAsset>(*listed);
            arriving->mAssetFileName = record->mAssetFileName;
        }
        unpacked += std::max(arriving->mFileSizeUncompressed, arriving->mFileSizeCompressed);
        wanted.push_back({name, version, arriving});
    }
    // Our own bound on the whole pack, before a byte of it is written: the
    // listing's sizes are the service's word, not ours. The declared sizes
    // may be missing or 0: what actually arrives and unpacks is held to the
    // same bound, summed over the pack's archives and counting what the
    // pack's folder holds already (an earlier request's archives).
    if (mQueued.empty()) {
        mBudget = mAssetManager->newDownloadBudget();
        mFailed = false;
        mFailure = Quendal::PropertyList();
    }
    if (unpacked > mBudget->unpackLeft()) {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR,
                       "[%s] the pack declares %llu bytes, above the %llu left of our bound of %llu; nothing "
                       "downloaded\n",
                       mNames.logTag, static_cast<unsigned long long>(unpacked),
                       static_cast<unsigned long long>(mBudget->unpackLeft()),
                       static_cast<unsigned long long>(mBudget->bound));
        broadcast_internal(mNames.failedMessage);
        return;
    }
    bool refused = false;
    for (const Wanted& want : wanted) {
        PList userInfo = PList::dict();
        userInfo.mutableDict()["qxdasset_name"] = want.arriving->toPList();
        userInfo.mutableDict()[mNames.flagKey] = PList::string("YES");
        if (!mAssetManager->downloadAssetNamed(want.name, want.version, true, false, userInfo, mBudget)) {
            refused = true;
            mFailed = true;
            continue;
        }
        mQueued.insert(want.name);
        mNumBytesForDownload += want.arriving->mFileSizeCompressed;
        Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] queued %s, %lld bytes in all\n", mNames.logTag,
                       want.name.c_str(), static_cast<long long>(mNumBytesForDownload));
    }
    if (catalog.empty()) {
        // Nothing listed means nothing installed: no pack script may run for it.
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] the service lists nothing for this pack\n",
                       mNames.logTag);
        broadcast_internal(mNames.failedMessage);
    } else if (refused && mQueued.empty()) {
        // A record the client would not fetch leaves the pack incomplete for good.
        broadcast_internal(mNames.failedMessage);
    } else if (refused) {
        // Told once, with the answer of the archives still on their way.
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] a record was refused; the pack will be reported failed\n",
                       mNames.logTag);
    } else if (installed == catalog.size()) {
        broadcast_internal(mNames.downloadedMessage);
    }
}

bool StoryPackAssetManager::handleDownloadSucceeded(const PostedNotification& notification) {
    const QXDAssetDownloadItem* item = static_cast<const QXDAssetDownloadItem*>(notification.object);
    const PList* info = item != nullptr ? item->userInfo().find("qxdasset_name") : nullptr;
    if (info == nullptr || !info->is(PList::Type::Dict)) return false;
    QXDAssetRef record = QXDAsset::fromPList(*info);
    const bool wasQueued = mQueued.erase(record->mAssetName) > 0;
    markAsInstalled(*record, true);
    mTotalBytesDownloaded += record->mFileSizeCompressed;
    loadArchiveDescription(*record);
    // The pack is in when its last queued archive is unpacked: counting
    // bytes would end it early (and more than once) when the listing gave
    // sizes of 0. An archive of the pack that failed leaves it incomplete,
    // and its one failure is told now that the last archive has ended.
    if (!wasQueued || !mQueued.empty()) return false;
    if (mFailed) {
        reportFailure_internal();
        return false;
    }
    mTotalBytesDownloaded = 0;
    finishDownload();
    return true;
}

void StoryPackAssetManager::handleDownloadFailed(const QXDAsset& record, const QXDError* error) {
    const bool wasQueued = mQueued.erase(record.mAssetName) > 0;
    if (QXDAssetManager::isPlainFileName(record.mAssetFileName))
        ContentFiles::removeLogged(mNames.logTag, mFolder + "/" + record.mAssetFileName);
    if (!wasQueued) {
        // Its request was stopped (the pop-up closed) and has had its answer.
        Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] %s of a stopped request ended\n", mNames.logTag,
                       record.mAssetName.c_str());
        return;
    }
    // The first failure names what happened: a download that arrived
    // damaged, one that found no room, or (neither flag) one that failed on
    // the way or reached the pack's bound.
    if (!mFailed && error != nullptr) {
        if (error->isDamagedDownload()) mFailure.setValueForKey("DownloadDamaged", Quendal::Property(1));
        if (error->isLackOfSpace()) mFailure.setValueForKey("DownloadNoSpace", Quendal::Property(1));
    }
    mFailed = true;
    Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] %s failed: %s\n", mNames.logTag, record.mAssetName.c_str(),
                   error != nullptr ? error->message.c_str() : "cancelled");
    if (mQueued.empty()) reportFailure_internal();
}

void StoryPackAssetManager::reportFailure_internal() {
    Quendal::Message message(Quendal::MC_GENERAL, mNames.failedMessage);
    message.mProperties = mFailure;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
    mFailure = Quendal::PropertyList();
    mFailed = false;
    mBudget.reset();
    mNumBytesForDownload = 0;
    mTotalBytesDownloaded = 0;
}

void StoryPackAssetManager::markAsInstalled(const QXDAsset& record, bool installed) {
    if (!mAssetManager) return;
    QXDAssetRef local = mAssetManager->assetNamed(record.mAssetName);
    if (!local) return;
    if (installed) local->mAssetVersion = record.mAssetVersion;
    local->mIsInstalled = installed;
}

void StoryPackAssetManager::loadArchiveDescription(const QXDAsset& record) {
    if (!mAssetManager || !mAssetManager->assetNamed(record.mAssetName)) {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "ERROR: THIS ASSET SHOULD BE IN THE LOCAL CATALOG!!!!\n");
        return;
    }
    const std::string description = mFolder + "/archive_desc.xml";
    if (!ContentFiles::exists(description)) return;
    Logger::printf(mNames.logTag, Logger::SEV_INFO, "archive description found for %s, renaming!\n",
                   record.mAssetName.c_str());
    // The record's name becomes part of a file name: only a plain one does.
    const std::string renamed = mFolder + "/archive_desc-" + record.mAssetName + ".xml";
    std::string error;
    if (QXDAssetManager::isPlainFileName("archive_desc-" + record.mAssetName + ".xml") &&
        ContentFiles::move(description, renamed, &error)) {
        Logger::printf(mNames.logTag, Logger::SEV_INFO, "great success for %s, renaming!\n", record.mAssetName.c_str());
    } else {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "File rename error: %s\n", error.c_str());
    }
    Quendal::ZipUtilities::LoadArchiveDescription(renamed, mFolder + "/Content", true);
}

void StoryPackAssetManager::saveVOSKAssetCatalogToDisk(const std::string&) {
    if (!mAssetManager) return;
    QXDError error;
    if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(catalogPath(), &error)) {
        Logger::printf(mNames.logTag, Logger::SEV_ERROR, "[%s] Error saving local catalog: %s\n", mNames.logTag,
                       error.message.c_str());
    }
}

void StoryPackAssetManager::finishDownload() {
    mNumBytesForDownload = 0;
    mQueued.clear();
    mBudget.reset();
}

void StoryPackAssetManager::suspendDownloadQueue() {
    if (mAssetManager) mAssetManager->suspendDownloadQueue();
}

void StoryPackAssetManager::resumeDownloadQueue() {
    if (mAssetManager) mAssetManager->resumeDownloadQueue();
}

int StoryPackAssetManager::pendingDownloads() const { return mAssetManager ? mAssetManager->pendingDownloads() : 0; }

void StoryPackAssetManager::stopAllDownloads() {
    if (mAssetManager) mAssetManager->stopAllDownloads();
    mTotalBytesDownloaded = 0;
    mNumBytesForDownload = 0;
    mQueued.clear();
    mBudget.reset();
    mFailed = false;
    mFailure = Quendal::PropertyList();
}

void StoryPackAssetManager::deleteZipFile() { ContentFiles::removeLogged(mNames.logTag, mFolder + "/" + mNames.archiveFile); }

bool StoryPackAssetManager::allInstalled() const {
    if (!mAssetManager || mAssetManager->currentLocalAssetCatalog().empty()) return false;
    for (const auto& entry : const_cast<QXDAssetManager&>(*mAssetManager).currentLocalAssetCatalog())
        if (!entry.second->mIsInstalled) return false;
    return true;
}

bool StoryPackAssetManager::synchronizeState(bool scriptCommitted) {
    if (!mAssetManager) return false;
    QXDAssetManager::Catalog& catalog = mAssetManager->currentLocalAssetCatalog();
    bool anyInstalled = false;
    for (const auto& entry : catalog) anyInstalled = anyInstalled || entry.second->mIsInstalled;
    const bool contentThere = ContentFiles::isFolder(mFolder + "/Content");
    if (!anyInstalled || (contentThere && scriptCommitted)) return false;
    Logger::printf(mNames.logTag, Logger::SEV_INFO, "[%s] %s; marked not installed\n", mNames.logTag,
                   contentThere ? "the pack's script never committed" : "pack content is gone");
    forgetInstalled();
    return true;
}

void StoryPackAssetManager::forgetInstalled() {
    if (!mAssetManager) return;
    for (auto& entry : mAssetManager->currentLocalAssetCatalog()) entry.second->mIsInstalled = false;
    saveVOSKAssetCatalogToDisk(std::string());
}

}  // namespace Tovik
