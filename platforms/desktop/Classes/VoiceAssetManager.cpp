/*
 * Keeps one language's voice pack on disk and brings it up to date from the server. The
 * constructor restores the saved catalog, requestVOSKAssetCatalog asks for the listing, and the
 * listing callback compares it with the local record and starts a download if one is due. The
 * current asset name must be set before the listing arrives, or the callback does nothing. A
 * download then ends in one of two ways: saveVOSKAssetCatalogToDisk records the new pack, or
 * deleteZipFile clears its remains and puts back a pack set aside. The installed and previous
 * names and versions must follow each move of the folders.
 */
#include "VoiceAssetManager.h"

#include "Analytics/Network/QXDReachability.h"
#include "ContentFiles.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kVoiceAssetManagerTag = "VoiceAssetManager";

// Asked afresh at each call, so a connection that changed between the request and the listing's
// arrival is noticed before a download starts.
bool onWiFi_internal() { return QXDReachability::sharedReachability().internetConnectionStatus() == 2; }

}  // namespace

const char* const VoiceAssetManager::kFolderName = "Localized_VO";
const char* const VoiceAssetManager::kCatalogName = "VOLocalVoskCatalog.plist";

// With voskPath "/data/VOSK" the packs live in "/data/VOSK/Localized_VO", while the catalog is
// saved one level up, in "/data/VOSK".
VoiceAssetManager::VoiceAssetManager(const std::string& voskPath)
    : mVOSKPath(voskPath), mFolder(voskPath + "/" + kFolderName) {
    if (!ContentFiles::createFolder(mFolder)) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR,
                       "[VoiceAssetManager] Error Creating VOSK directory: %s\n", mFolder.c_str());
        return;
    }
    mAssetManager = std::make_unique<QXDAssetManager>(mFolder, "splorvik-v4-vo", "ge", "HQ", "1.0");
    mAssetManager->setNetworkReachabilityMode(0);
    mAssetManager->setMaxConcurrentDownloads(1);
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mFolder + "/Content", 0);
    // restoreCatalog_internal tests this path to tell a first run from a failed load, so it is set
    // before that call.
    mLocalCatalogSavePath = mVOSKPath + "/" + kCatalogName;
    mAssetManager->setCatalogFile(mLocalCatalogSavePath);
    restoreCatalog_internal();
}

// The catalog names the pack's file, so a killed run's half archive goes too.
void VoiceAssetManager::restoreCatalog_internal() {
    // A failed restore without a message is logged only if the catalog file exists; on a first run
    // there is none, and that is no error.
    QXDError error;
    if (mAssetManager->restoreCatalogFileAndRemoveLeftovers("", &error)) {
        // Nothing sets this back to true: after one successful restore each later catalog request
        // passes false.
        mBuildLocalAssetCatalog = false;
        for (const auto& [name, record] : mAssetManager->currentLocalAssetCatalog()) {
            // Should several records be marked installed, the last one visited gives the name and
            // version.
            if (!record->mIsInstalled) continue;
            mInstalledName = name;
            mInstalledVersion = record->mAssetVersion;
        }
    } else if (!error.message.empty()) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR, "Failed loading saved catalog with error %s\n",
                       error.message.c_str());
    } else if (ContentFiles::exists(mLocalCatalogSavePath)) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR, "Failed loading saved catalog with no error\n");
    }
}

VoiceAssetManager::~VoiceAssetManager() = default;

void VoiceAssetManager::requestVOSKAssetCatalog() {
    if (!mAssetManager) return;
    if (!ContentFiles::serviceConfigured()) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO,
                       "[VoiceAssetManager] no asset-delivery service set; catalog not asked\n");
        return;
    }
    if (!onWiFi_internal()) return;
    QXDError error;
    // The answer comes to this object as the delegate: a listing to
    // assetManagerServerListDidFinishLoading, which goes on to the download, a failure to
    // assetManagerServerListDidFailWithError.
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildLocalAssetCatalog, this, &error)) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR, "Error getting asset catalog: %s\n",
                       error.message.c_str());
    }
}

void VoiceAssetManager::assetManagerServerListDidFailWithError(const QXDError& error) {
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR, "Error getting asset catalog: %s\n",
                   error.message.c_str());
}

// Null covers three cases alike: no client, no current name, and a name the server does not list.
QXDAssetRef VoiceAssetManager::serverRecordOfCurrentName_internal() const {
    if (!mAssetManager || mCurrentAssetName.empty()) return nullptr;
    for (const QXDAssetRef& record : mAssetManager->serverAssetCatalog())
        if (record->mAssetName == mCurrentAssetName) return record;
    return nullptr;
}

void VoiceAssetManager::assetManagerServerListDidFinishLoading() {
    QXDAssetRef listed = serverRecordOfCurrentName_internal();
    if (!listed) return;
    // Set before the early returns below, so the size is known even when nothing is fetched now.
    mNumBytesForDownload = listed->mFileSizeCompressed;
    QXDAssetManager::Catalog& catalog = mAssetManager->currentLocalAssetCatalog();
    auto local = catalog.find(mCurrentAssetName);
    if (local == catalog.end()) {
        // A restored catalog without this language: recorded now, fetched at the next request.
        catalog[mCurrentAssetName] = listed;
        return;
    }
    const bool newer = mAssetManager->serverHasNewerVersionForAssetNamed(mCurrentAssetName);
    // A record not marked installed is fetched even without a newer version, as after a first
    // download that was stopped.
    if (local->second->mIsInstalled && !newer) return;
    // Tested before the old pack is touched: off WiFi the method ends with "Content" still in
    // place.
    if (!onWiFi_internal()) return;
    if (mInstalledName == mCurrentAssetName && ContentFiles::isFolder(mFolder + "/Content")) {
        // The installed pack is this language's: kept aside until its successor is in.
        ContentFiles::removeLogged(kVoiceAssetManagerTag, previousFolder_internal());
        std::string error;
        if (ContentFiles::move(mFolder + "/Content", previousFolder_internal(), &error)) {
            mPreviousName = mInstalledName;
            mPreviousVersion = mInstalledVersion;
            // "Content" is gone now, so no pack counts as installed. A second listing before the
            // download ends takes the else branch below, which leaves "Content.previous" alone.
            mInstalledName.clear();
        } else {
            Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR,
                           "[VoiceAssetManager] could not set the pack aside: %s\n", error.c_str());
            deletePreviousLanguageVO();
        }
    } else {
        // Reached for another language's pack and also when none is installed; with no "Content"
        // on disk the call only logs.
        deletePreviousLanguageVO();
    }
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "Kicking off download for asset: %s\n",
                   mCurrentAssetName.c_str());
    PList userInfo = PList::dict();
    userInfo.mutableDict()["qxdasset_name"] = listed->toPList();
    userInfo.mutableDict()["isVoiceOverAsset"] = PList::string("YES");
    mAssetManager->downloadAssetNamed(mCurrentAssetName, mAssetManager->latestVersionForAssetNamed(mCurrentAssetName),
                                      true, false, userInfo);
}

// Without a current name the old count stays; a name the server does not list sets it to 0.
void VoiceAssetManager::reAssignNumOfBytes() {
    if (mCurrentAssetName.empty()) return;
    QXDAssetRef listed = serverRecordOfCurrentName_internal();
    mNumBytesForDownload = listed ? listed->mFileSizeCompressed : 0;
}

int VoiceAssetManager::pendingDownloads() const { return mAssetManager ? mAssetManager->pendingDownloads() : 0; }

void VoiceAssetManager::suspendDownloadQueue() {
    if (mAssetManager) mAssetManager->suspendDownloadQueue();
}

void VoiceAssetManager::resumeDownloadQueue() {
    if (mAssetManager) mAssetManager->resumeDownloadQueue();
}

void VoiceAssetManager::stopAllDownloads() {
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "[VoiceAssetManager] stopAllDownloads\n");
    // Zero also stands for a missing client, so mAssetManager needs no test of its own below.
    if (pendingDownloads() == 0) return;
    mAssetManager->stopAllDownloads();
    deleteZipFile();
}

// Undoes a download. Called with no pack set aside, it removes the installed pack as well.
void VoiceAssetManager::deleteZipFile() {
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "[VoiceAssetManager] deleteZipFile\n");
    // The name becomes part of a path to delete, so anything but a plain file name is passed over.
    if (!mCurrentAssetName.empty() && QXDAssetManager::isPlainFileName(mCurrentAssetName + ".zip")) {
        ContentFiles::removeLogged(kVoiceAssetManagerTag, mFolder + "/" + mCurrentAssetName + ".zip");
    }
    // The order matters: this empties "Content" and unmarks every record, then the restore fills
    // it and marks its own record. The other way round, the pack just put back would be deleted.
    deletePreviousLanguageVO();
    restorePreviousPack();
}

// Deletes whatever pack is in "Content", the current language's included; "Content.previous" is
// not touched.
void VoiceAssetManager::deletePreviousLanguageVO() {
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "[VoiceAssetManager] deletePreviousLanguageVO\n");
    if (!mAssetManager) return;
    const std::string content = mFolder + "/Content";
    if (!ContentFiles::exists(content)) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "[VoiceAssetManager] No Previous language VO found\n");
        return;
    }
    ContentFiles::removeLogged(kVoiceAssetManagerTag, content);
    mInstalledName.clear();
    // "Content" holds one pack at most, so with it gone no record may stay marked. The save that
    // follows keeps the next start from taking the deleted pack for installed.
    for (auto& [name, record] : mAssetManager->currentLocalAssetCatalog()) record->mIsInstalled = false;
    saveCatalog_internal(mVOSKPath + "/" + kCatalogName);
}

void VoiceAssetManager::restorePreviousPack() {
    if (!mAssetManager || !ContentFiles::isFolder(previousFolder_internal())) return;
    // A new pack may be partly unpacked here; it goes first so that the move finds the place free.
    ContentFiles::removeLogged(kVoiceAssetManagerTag, mFolder + "/Content");
    std::string error;
    if (!ContentFiles::move(previousFolder_internal(), mFolder + "/Content", &error)) {
        Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR,
                       "[VoiceAssetManager] could not put the previous pack back: %s\n", error.c_str());
        // mPreviousName and mPreviousVersion are kept, so a later call can try again.
        return;
    }
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_INFO, "[VoiceAssetManager] previous pack %s put back\n",
                   mPreviousName.c_str());
    if (QXDAssetRef record = mAssetManager->assetNamed(mPreviousName)) {
        record->mIsInstalled = true;
        // The record must name the version of the files now in "Content": after a failed update
        // from 1.0 to 1.1 it says 1.0 again, so 1.1 can still be offered as newer.
        record->mAssetVersion = mPreviousVersion;
    }
    mInstalledName = mPreviousName;
    mInstalledVersion = mPreviousVersion;
    mPreviousName.clear();
    saveCatalog_internal(mVOSKPath + "/" + kCatalogName);
}

void VoiceAssetManager::saveVOSKAssetCatalogToDisk(const std::string& voskPath) {
    if (!mAssetManager) return;
    if (QXDAssetRef record = mAssetManager->assetNamed(mCurrentAssetName)) {
        record->mIsInstalled = true;
        // The pack that arrived is the version the listing offered and the
        // download asked for; kept at its old version, an updated pack would
        // be fetched again at every request.
        const std::string arrived = mAssetManager->latestVersionForAssetNamed(mCurrentAssetName);
        // An empty answer leaves the record's own version standing rather than blanking it.
        if (!arrived.empty()) record->mAssetVersion = arrived;
        mInstalledName = mCurrentAssetName;
        mInstalledVersion = record->mAssetVersion;
    }
    // Cleared only after the lookups above, which need it. From here a late listing finds no
    // current record and starts nothing until a name is set again.
    mCurrentAssetName.clear();
    ContentFiles::removeLogged(kVoiceAssetManagerTag, previousFolder_internal());
    mPreviousName.clear();
    saveCatalog_internal(voskPath + "/" + kCatalogName);
}

// Needs a client: each caller tests mAssetManager first. A failed save is logged and the state in
// memory stands.
bool VoiceAssetManager::saveCatalog_internal(const std::string& path) {
    QXDError error;
    if (mAssetManager->saveLocalAssetCatalogStateToFileAtPath(path, &error)) return true;
    Logger::printf(kVoiceAssetManagerTag, Logger::SEV_ERROR, "Error saving VO local catalog path: %s\n",
                   error.message.c_str());
    return false;
}

}  // namespace Tovik
