// The content service: the main content's catalog, offer and downloads, the
// shared observers of every download of the four clients, the voice-over
// and story-pack requests, and the folders and rows that keep their state.
// Everything here runs on the main thread.

#include "TovikGameViewController.h"

#include "AgentsPackAssetManager.h"
#include "Analytics/Network/QXDReachability.h"
#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "ContentFiles.h"
#include "Data/ContentScriptRules.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "DatabaseCallbackClass.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Graphics/ZipUtilities.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Platform/NotificationCenter.h"
#include "Sound/SoundManager.h"
#include "System/Alerts.h"
#include "Text/TextManager.h"
#include "Platform/MainQueue.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "VoiceAssetManager.h"
#include "ZorbPackAssetManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>

using Quendal::DatabaseManager;
using Quendal::Logger;
using Quendal::Property;
using Quendal::PropertyList;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerContentTag = "TovikGameViewController";
const int64_t kMiB = 1048576;
const long long kOneDay = 86400;
const char* const kDateOfNextCheck = "DateOfNextVOSKCheck";
const char* const kInterrupted = "VOSKDownloadWasInterrupted";
const char* const kShouldDeleteCatalog = "ShouldDeleteLocalVoskCat";
const char* const kArchiveDescription = "archive_desc.xml";

long long now_internal() { return static_cast<long long>(std::time(nullptr)); }

// A PlayerData row's value; false when the row is missing.
bool readRow_internal(const char* name, long long* value) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, "SELECT EventValue FROM PlayerData WHERE EventName = ?",
                                  {Quendal::DatabaseValue(name)});
    if (!row.next()) return false;
    *value = row.getLongAtIndex(0);
    return true;
}

// The shell updates these rows and never inserts them.
void writeRow_internal(const char* name, long long value) {
    DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "PlayerData", "EventValue = ?", "EventName = ?",
                                 {Quendal::DatabaseValue(value), Quendal::DatabaseValue(name)});
}

const QXDAssetDownloadItem* itemOf_internal(const PostedNotification& notification) {
    return static_cast<const QXDAssetDownloadItem*>(notification.object);
}

bool flagged_internal(const PostedNotification& notification, const char* key) {
    const QXDAssetDownloadItem* item = itemOf_internal(notification);
    if (item == nullptr) return false;
    const PList* flag = item->userInfo().find(key);
    return flag != nullptr && flag->is(PList::Type::String) && flag->stringValue() == "YES";
}

// The record under "qxdasset_name"; an empty record when there is none.
QXDAsset recordOf_internal(const PostedNotification& notification) {
    const QXDAssetDownloadItem* item = itemOf_internal(notification);
    const PList* entry = item != nullptr ? item->userInfo().find("qxdasset_name") : nullptr;
    if (entry == nullptr || !entry->is(PList::Type::Dict)) return QXDAsset();
    return *QXDAsset::fromPList(*entry);
}

// fraction x size in single precision, cut to a whole number.
int64_t partOf_internal(const PostedNotification& notification, uint32_t size) {
    const PList* percent = notification.userInfo.find(PercentKey);
    const float fraction = percent != nullptr ? std::strtof(percent->stringValue().c_str(), nullptr) : 0.0f;
    return static_cast<int64_t>(fraction * static_cast<float>(size));
}

float quotient_internal(int64_t part, int64_t whole) {
    return whole != 0 ? static_cast<float>(static_cast<double>(part) / static_cast<double>(whole)) : 0.0f;
}

void broadcastProgress_internal(int id, float progress) {
    PropertyList properties;
    properties.setValueForKey("downloadProgress", Property(progress));
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The notification layer's voice panel exists once its widgets are built.
NotificationSingleton* voicePanel_internal() {
    NotificationSingleton* layer = NotificationSingleton::getInstancePtr();
    return layer != nullptr && layer->getVOLabel() != nullptr ? layer : nullptr;
}

void setBusy_internal(bool busy) {
    if (NotificationSingleton* layer = NotificationSingleton::getInstancePtr()) layer->setBusy(busy);
}

}  // namespace

// ---------------------------------------------------------------- set-up

void TovikGameViewController::setupContentService() {
    if (GameSettings::UserStoreBasePath.empty()) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                       "content service set-up before the user store is known\n");
        return;
    }
    // 1-2: the content folder, excluded from backups. A link there is the
    // player's: left alone, and nothing is downloaded (ContentFiles).
    mContentFolder = GameSettings::UserStoreBasePath + "/VOSK";
    resursiveSetFilesDoNotBackupPermissions(mContentFolder);
    bool usable = ContentFiles::isFolder(mContentFolder) && ContentFiles::isOwnPath(mContentFolder);
    if (!usable && ContentFiles::exists(mContentFolder)) {
        ContentFiles::removeLogged(kTovikGameViewControllerContentTag, mContentFolder);
        usable = ContentFiles::createFolder(mContentFolder);
        if (usable) writeRow_internal(kDateOfNextCheck, 0);
    } else if (!usable) {
        usable = ContentFiles::createFolder(mContentFolder);
    }
    if (!usable) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "Error Creating VOSK directory: %s\n",
                       mContentFolder.c_str());
        mDeviceWasLocked = false;
        mSuccessfullyQueriedVosk = true;
    } else {
        // 3-6: the main client and the observers of every download.
        mSuccessfullyQueriedVosk = false;
        mDeviceWasLocked = false;
        Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mContentFolder + "/Content", 0);
        mAssetManager = std::make_unique<QXDAssetManager>(mContentFolder, "splorvik-v5", "ge", "HQ", "1.0");
        mAssetManager->setMaxConcurrentDownloads(1);
        // The other clients' names at the top of "VOSK": the main content's
        // archives unpack there too, and may neither write below them nor
        // count what they hold.
        mAssetManager->setFoldersOfOtherClients({VoiceAssetManager::kFolderName, VoiceAssetManager::kCatalogName,
                                                 ZorbPackAssetManager::kNames.folder,
                                                 AgentsPackAssetManager::kNames.folder});
        if (mDownloadObservers.empty()) {
            NotificationCenter& center = NotificationCenter::defaultCenter();
            const std::pair<const char*, void (TovikGameViewController::*)(const PostedNotification&)> observers[] = {
                {DownloadStartedNotification, &TovikGameViewController::downloadStarted},
                {DownloadSucceededNotification, &TovikGameViewController::downloadSucceeded},
                {DownloadFailedNotification, &TovikGameViewController::downloadFailed},
                {DownloadCancelledNotification, &TovikGameViewController::downloadCancelled},
                {DownloadProgressUpdateNotification, &TovikGameViewController::downloadProgress},
            };
            for (const auto& observer : observers) {
                const auto method = observer.second;
                mDownloadObservers.push_back(center.addObserver(
                    observer.first, nullptr,
                    [this, method](const PostedNotification& notification) { (this->*method)(notification); }));
            }
        }
        mBuildAssetCatalog = true;
        mLocalCatalogSavePath = mContentFolder + "/localVoskCatalog.plist";
        mAssetManager->setCatalogFile(mLocalCatalogSavePath);
        // 7: the saved catalog, unless the database asks for it to go; then
        // what a killed run left of a download, by the names it lists.
        long long discard = 0;
        if (ContentFiles::exists(mLocalCatalogSavePath) && readRow_internal(kShouldDeleteCatalog, &discard) &&
            discard != 0) {
            if (std::remove(mLocalCatalogSavePath.c_str()) != 0) {
                Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                               "Error deleting catalog file: %s\n", mLocalCatalogSavePath.c_str());
            } else {
                writeRow_internal(kShouldDeleteCatalog, 0);
            }
        }
        QXDError error;
        if (mAssetManager->restoreCatalogFileAndRemoveLeftovers("", &error)) {
            mBuildAssetCatalog = false;
        } else if (!error.message.empty()) {
            Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                           "Failed loading saved catalog with error %s\n", error.message.c_str());
        } else if (ContentFiles::exists(mLocalCatalogSavePath)) {
            Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                           "Failed loading saved catalog with no error\n");
        }
    }
    if (usable) loadLeftDescriptions_internal();
    // 8: the three managers add their own base paths.
    mVoiceOverAssetManager = std::make_unique<VoiceAssetManager>(mContentFolder);
    mZorbPackAssetManager = std::make_unique<ZorbPackAssetManager>(mContentFolder);
    mAgentsPackAssetManager = std::make_unique<AgentsPackAssetManager>(mContentFolder);
    // 9: high-resolution atlases in the new base path replace the bundle's.
    if (Quendal::TextureManager* textures = Quendal::TextureManager::getManager()) {
        for (const char* atlas : {"/Tovik/Textures/ui_atlas.imagelist", "/Tovik/Textures/ui_gnomes.imagelist",
                                  "/Tovik/Textures/ui_atlas_ingame.imagelist", "/Tovik/Textures/zorb_ui_atlas.imagelist",
                                  "/Tovik/Textures/zorb_ui_atlas_in_game.imagelist"}) {
            textures->reloadTextureAtlas(atlas, Quendal::SharedPtr<Quendal::Callback>());
        }
    }
}

void TovikGameViewController::loadLeftDescriptions_internal() {
    if (mLeftDescriptionsLoaded) return;
    mLeftDescriptionsLoaded = true;
    std::error_code error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mContentFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("archive_desc-", 0) != 0 || entry.path().extension() != ".xml") continue;
        if (!QXDAssetManager::isPlainFileName(name) || !entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        left.push_back(entry.path().string());
    }
    // In name order: the same order at every launch.
    std::sort(left.begin(), left.end());
    for (const std::string& description : left) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                       "archive description %s was left by an earlier run; its scripts run again\n",
                       description.c_str());
        Quendal::ZipUtilities::LoadArchiveDescription(description, mContentFolder + "/Content", true);
    }
}

// ---------------------------------------------------------------- the main catalog

void TovikGameViewController::checkContentCatalog() {
    long long date = 0, interrupted = 0;
    if (!readRow_internal(kDateOfNextCheck, &date) || !readRow_internal(kInterrupted, &interrupted)) return;
    const bool due = (date < now_internal() || interrupted != 0) && !mSuccessfullyQueriedVosk;
    if (!due) return;
    if (mInitialReachabilityChecked) {
        mShouldRequestVOSKCatalog = false;
        mSuccessfullyQueriedVosk = false;
        requestVOSKAssetCatalog();
    } else {
        mShouldRequestVOSKCatalog = true;
    }
}

void TovikGameViewController::requestVOSKAssetCatalog() {
    if (!mAssetManager) return;
    if (!ContentFiles::serviceConfigured()) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                       "no asset-delivery service set; the content catalog is not asked\n");
        return;
    }
    if (QXDReachability::sharedReachability().internetConnectionStatus() != 2) return;
    mShouldRequestVOSKCatalog = false;
    QXDError error;
    if (!mAssetManager->downloadAssetCatalogFromServerBuildAssetCatalog(mBuildAssetCatalog, this, &error))
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "Error getting asset catalog: %s\n",
                       error.message.c_str());
}

void TovikGameViewController::assetManagerServerListDidFailWithError(const QXDError& error) {
    Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "Error getting asset catalog: %s\n",
                   error.message.c_str());
}

void TovikGameViewController::assetManagerServerListDidFinishLoading() {
    Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "Got Asset Catalog!\n");
    mSuccessfullyQueriedVosk = true;
    QXDAssetManager::Catalog& local = mAssetManager->currentLocalAssetCatalog();
    int64_t total = 0;
    int wanted = 0;
    for (const QXDAssetRef& listed : mAssetManager->serverAssetCatalog()) {
        const std::string& name = listed->mAssetName;
        auto known = local.find(name);
        if (known != local.end() && known->second->mIsInstalled && !mAssetManager->serverHasNewerVersionForAssetNamed(name))
            continue;
        if (known == local.end()) known = local.emplace(name, listed).first;
        QXDAssetRef latest = mAssetManager->versionOfAssetNamed(mAssetManager->latestVersionForAssetNamed(name), name);
        if (!latest) latest = listed;
        known->second->mFileSizeCompressed = latest->mFileSizeCompressed;
        known->second->mFileSizeUncompressed = latest->mFileSizeUncompressed;
        ++mTotalNumDownloads;
        ++wanted;
        total += latest->mFileSizeCompressed;
    }
    // Until the player takes an offer, or when nothing is to come, the next
    // check is a day away; a download that starts counts as interrupted
    // until its last archive is in (downloadVOSKAssets), so a run killed on
    // the way has the next launch ask again.
    if (total > kMiB) {
        writeRow_internal(kDateOfNextCheck, now_internal() + kOneDay);
        mHasAssetsToDownload = true;
        mNumBytesForDownload = total;
        mTotalBytesDownloaded = 0;
        PropertyList reply;
        reply.setValueForKey("isDownloadAvailable", Property(1));
        broadcast_internal(MID_NotifyDownloadAvailable, reply);
        return;
    }
    if (wanted == 0) {
        writeRow_internal(kDateOfNextCheck, now_internal() + kOneDay);
        return;
    }
    // Records listed without sizes (absent or 0) are wanted all the same:
    // fetched at once, as a small download is, and their end announced.
    if (total == 0) mUnsizedDownload = true;
    downloadVOSKAssets();
}

void TovikGameViewController::presentDownloadAlert() {
    if (mReachabilityStatus == 0) return;
    std::string message = ContentFiles::formatSize(Quendal::TextManager::getString("DOWNLOAD_DISCLAIMER_MB"),
                                                   static_cast<double>(mNumBytesForDownload) / double(kMiB));
    if (mReachabilityStatus == 1) message += " " + Quendal::TextManager::getString("DOWNLOAD_DISCLAIMER_WIFI");
    Alerts::Alert alert;
    alert.title = Quendal::TextManager::getString("HD_ASSETS");
    alert.message = message;
    alert.buttons = {Quendal::TextManager::getString("RATE_LATER"), Quendal::TextManager::getString("DOWNLOAD")};
    alert.cancelButton = 0;
    // The answer comes on a later main-queue tick, which may find this controller gone.
    std::weak_ptr<bool> alive = mAlive;
    Alerts::shared().show(alert, [this, alive](int button) {
        if (!alive.expired()) alertViewWillDismissWithButtonIndex(button);
    });
}

void TovikGameViewController::downloadVOSKAssets() {
    if (!mAssetManager) return;
    // One bound for the request's archives, of which what the main content
    // holds already counts as spent (the packs' and voices' folders are
    // their own), as a story pack's archives share theirs.
    if (mQueuedDownloads.empty()) {
        mDownloadBudget = mAssetManager->newDownloadBudget();
        mQueuedDownloadFailed = false;
        mQueuedDownloadArrived = false;
    }
    for (const auto& [name, record] : mAssetManager->currentLocalAssetCatalog()) {
        if (!mAssetManager->serverHasNewerVersionForAssetNamed(name) && record->mIsInstalled) continue;
        if (mQueuedDownloads.count(name) != 0) continue;
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "Kicking off download for asset: %s\n",
                       name.c_str());
        // The listed record of the version fetched travels with it, so its
        // arrival records that version (with the local file name, where the
        // archive is written); the local record may still hold the old one.
        const std::string version = mAssetManager->latestVersionForAssetNamed(name);
        QXDAsset arriving = *record;
        if (QXDAssetRef listed = mAssetManager->versionOfAssetNamed(version, name)) {
            arriving = *listed;
            arriving.mAssetFileName = record->mAssetFileName;
        }
        PList userInfo = PList::dict();
        userInfo.mutableDict()["qxdasset_name"] = arriving.toPList();
        if (mAssetManager->downloadAssetNamed(name, version, true, false, userInfo, mDownloadBudget)) {
            mQueuedDownloads.insert(name);
        } else {
            mQueuedDownloadFailed = true;
        }
    }
    if (!mQueuedDownloads.empty()) setVOSKDownloadInterrupted();
}

// The request is over when its last queued archive has ended: counting bytes
// would end it early, and more than once, when the listing gave sizes of 0.
// The notification hears that it finished once, and whether anything came
// with it: a request none of whose archives arrived has nothing to show, and
// reloading the screen on top for it would only swallow the player's touches
// on the menu as it is built again. Only a request none of whose archives
// failed leaves the content complete, due a day later.
void TovikGameViewController::endMainDownloadIfLast_internal(const std::string& name, bool failed) {
    if (failed) {
        mQueuedDownloadFailed = true;
    } else if (mQueuedDownloads.count(name) != 0) {
        mQueuedDownloadArrived = true;
    }
    if (mQueuedDownloads.erase(name) == 0 || !mQueuedDownloads.empty()) return;
    mDownloadBudget.reset();
    if (mHasAssetsToDownload || mUnsizedDownload || mQueuedDownloadFailed) {
        PropertyList finished;
        finished.setValueForKey("newContent", Property(mQueuedDownloadArrived ? 1 : 0));
        broadcast_internal(MID_NotifyDownloadFinished, finished);
    }
    mQueuedDownloadArrived = false;
    mUnsizedDownload = false;
    if (mQueuedDownloadFailed) {
        mQueuedDownloadFailed = false;
        return;
    }
    writeRow_internal(kInterrupted, 0);
    mTotalBytesDownloaded = 0;
    mNumBytesForDownload = 0;
    mHasAssetsToDownload = false;
    writeRow_internal(kDateOfNextCheck, now_internal() + kOneDay);
}

void TovikGameViewController::setVOSKDownloadInterrupted() { writeRow_internal(kInterrupted, 1); }

void TovikGameViewController::resursiveSetFilesDoNotBackupPermissions(const std::string& folder) {
    ContentFiles::setDoNotBackup(kTovikGameViewControllerContentTag, folder);
}

void TovikGameViewController::deletePartiallyDownloadedFileAtPath(const std::string& path) {
    if (!ContentFiles::exists(path)) return;
    if (std::remove(path.c_str()) == 0) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "Deleted corrupted file %s: %s\n",
                       path.c_str(), "removed");
    } else {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "Error deleting corrupted file %s: %s\n",
                       path.c_str(), std::strerror(errno));
    }
}

void TovikGameViewController::deleteOldHDAssets() {
    Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                   "[TovikGameViewController] deleteOldHDAssets\n");
    const std::string old = GameSettings::UserStoreBasePath + "/VOSK/Content/Tovik";
    if (GameSettings::UserStoreBasePath.empty() || !ContentFiles::exists(old)) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                       "[TovikGameViewController] No TabHD content found at [%s] from previous version found\n",
                       old.c_str());
        return;
    }
    ContentFiles::removeLogged(kTovikGameViewControllerContentTag, old);
}

// ---------------------------------------------------------------- download notifications

bool TovikGameViewController::getIsVoiceOverAssetManagerNotification(const PostedNotification& notification) {
    return flagged_internal(notification, "isVoiceOverAsset");
}

bool TovikGameViewController::getIsZorbPackAssetManagerNotification(const PostedNotification& notification) {
    return flagged_internal(notification, ZorbPackAssetManager::kNames.flagKey);
}

bool TovikGameViewController::getIsAgentsPackAssetManagerNotification(const PostedNotification& notification) {
    return flagged_internal(notification, AgentsPackAssetManager::kNames.flagKey);
}

namespace {

// Which of the two story packs a notification belongs to, else null.
StoryPackAssetManager* packOf_internal(const PostedNotification& notification, StoryPackAssetManager* zorb,
                                       StoryPackAssetManager* agents) {
    if (TovikGameViewController::getIsZorbPackAssetManagerNotification(notification)) return zorb;
    if (TovikGameViewController::getIsAgentsPackAssetManagerNotification(notification)) return agents;
    return nullptr;
}

}  // namespace

void TovikGameViewController::downloadStarted(const PostedNotification& notification) {
    if (getIsVoiceOverAssetManagerNotification(notification)) {
        if (NotificationSingleton* panel = voicePanel_internal()) panel->showVODownloadProgress();
        return;
    }
    if (packOf_internal(notification, mZorbPackAssetManager.get(), mAgentsPackAssetManager.get()) != nullptr) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "story pack download started: %s\n",
                       recordOf_internal(notification).mAssetName.c_str());
        return;
    }
    ++mNumDownloads;
    ++mCurrentDownloadCount;
    setBusy_internal(true);
}

void TovikGameViewController::downloadSucceeded(const PostedNotification& notification) {
    const QXDAsset asset = recordOf_internal(notification);
    if (getIsVoiceOverAssetManagerNotification(notification)) {
        if (!mVoiceOverAssetManager) return;
        mVoiceOverAssetManager->finishDownload();
        mVoiceOverAssetManager->saveVOSKAssetCatalogToDisk(mContentFolder);
        mTotalBytesDownloaded = 0;
        if (NotificationSingleton* panel = voicePanel_internal()) panel->notifyVODownloadSucceeded();
        if (Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr())
            sound->setLocalizedFolderMapping(Quendal::TextManager::mCurrentLanguage, "Localized");
        voiceDownloadSucceeded();
        return;
    }
    if (StoryPackAssetManager* pack = packOf_internal(notification, mZorbPackAssetManager.get(), mAgentsPackAssetManager.get())) {
        if (pack->handleDownloadSucceeded(notification)) broadcast_internal(pack->names().downloadedMessage);
        pack->saveVOSKAssetCatalogToDisk(mContentFolder);
        return;
    }
    // 1-2: the counts.
    --mNumDownloads;
    --mCurrentDownloadCount;
    ++mReturnedDownloads;
    if (mCurrentDownloadCount == 0) setBusy_internal(false);
    Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "Download Succeeded for : %s\n",
                   asset.mAssetName.c_str());
    mTotalBytesDownloaded += asset.mFileSizeCompressed;
    // 3-5: the record, and the archive's description applied.
    QXDAssetRef record = mAssetManager ? mAssetManager->assetNamed(asset.mAssetName) : nullptr;
    if (!record) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                       "ERROR: THIS ASSET SHOULD BE IN THE LOCAL CATALOG!!!!\n");
    } else {
        record->mAssetFileName = asset.mAssetFileName;
        record->mAssetVersion = asset.mAssetVersion;
        record->mFileSizeCompressed = asset.mFileSizeCompressed;
        record->mFileSizeUncompressed = asset.mFileSizeUncompressed;
        record->mIsInstalled = true;
        const std::string description = mContentFolder + "/" + kArchiveDescription;
        if (ContentFiles::exists(description)) {
            Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                           "archive description found for %s, renaming!\n", asset.mAssetName.c_str());
            const std::string renamedName = "archive_desc-" + asset.mAssetName + ".xml";
            const std::string renamed = mContentFolder + "/" + renamedName;
            std::string error = "not a plain file name";
            if (QXDAssetManager::isPlainFileName(renamedName) && ContentFiles::move(description, renamed, &error)) {
                Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                               "great success for %s, renaming!\n", asset.mAssetName.c_str());
            } else {
                Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "File rename error: %s\n",
                               error.c_str());
            }
            Quendal::ZipUtilities::LoadArchiveDescription(renamed, mContentFolder + "/Content", true);
            resursiveSetFilesDoNotBackupPermissions(mContentFolder);
        }
    }
    // 6-7: progress, and the end of the request with its last archive.
    if (mHasAssetsToDownload)
        broadcastProgress_internal(MID_NotifyDownloadProgress, quotient_internal(mTotalBytesDownloaded, mNumBytesForDownload));
    endMainDownloadIfLast_internal(asset.mAssetName, false);
    // 8: the catalog file.
    QXDError error;
    if (mAssetManager && !mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mLocalCatalogSavePath, &error))
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR, "Error saving local catalog path: %s\n",
                       error.message.c_str());
}

void TovikGameViewController::downloadFailed(const PostedNotification& notification) {
    const QXDAsset asset = recordOf_internal(notification);
    if (getIsVoiceOverAssetManagerNotification(notification)) {
        if (!mVoiceOverAssetManager) return;
        mVoiceOverAssetManager->finishDownload();
        mVoiceOverAssetManager->stopAllDownloads();
        mVoiceOverAssetManager->restorePreviousPack();
        if (NotificationSingleton* panel = voicePanel_internal()) panel->notifyVODownloadFailed();
        if (QXDReachability::sharedReachability().internetConnectionStatus() == 0) {
            GameSettings::checkForVOSKVO = true;
        } else {
            mRetryVODownload = true;
        }
        return;
    }
    if (StoryPackAssetManager* pack = packOf_internal(notification, mZorbPackAssetManager.get(), mAgentsPackAssetManager.get())) {
        const PList* entries = notification.userInfo.find(ErrorMsgKey);
        const QXDError error = entries != nullptr ? QXDError::fromPList(*entries) : QXDError();
        pack->handleDownloadFailed(asset, &error);
        return;
    }
    ++mReturnedDownloads;
    if (QXDAssetManager::isPlainFileName(asset.mAssetFileName))
        deletePartiallyDownloadedFileAtPath(mContentFolder + "/" + asset.mAssetFileName);
    writeRow_internal(kDateOfNextCheck, 0);
    setVOSKDownloadInterrupted();
    if (--mCurrentDownloadCount == 0) setBusy_internal(false);
    endMainDownloadIfLast_internal(asset.mAssetName, true);
}

void TovikGameViewController::downloadCancelled(const PostedNotification& notification) {
    const QXDAsset asset = recordOf_internal(notification);
    if (getIsVoiceOverAssetManagerNotification(notification)) {
        if (!mVoiceOverAssetManager) return;
        mVoiceOverAssetManager->finishDownload();
        mVoiceOverAssetManager->deleteZipFile();
        if (NotificationSingleton* panel = voicePanel_internal()) panel->notifyVODownloadFailed();
        return;
    }
    if (StoryPackAssetManager* pack = packOf_internal(notification, mZorbPackAssetManager.get(), mAgentsPackAssetManager.get())) {
        pack->handleDownloadFailed(asset, nullptr);
        return;
    }
    ++mReturnedDownloads;
    if (QXDAssetManager::isPlainFileName(asset.mAssetFileName))
        deletePartiallyDownloadedFileAtPath(mContentFolder + "/" + asset.mAssetFileName);
    setVOSKDownloadInterrupted();
    if (--mCurrentDownloadCount == 0) setBusy_internal(false);
    endMainDownloadIfLast_internal(asset.mAssetName, true);
}

void TovikGameViewController::downloadProgress(const PostedNotification& notification) {
    const QXDAsset asset = recordOf_internal(notification);
    const int64_t part = partOf_internal(notification, asset.mFileSizeCompressed);
    if (getIsVoiceOverAssetManagerNotification(notification)) {
        if (!mVoiceOverAssetManager) return;
        if (mVoiceOverAssetManager->numBytesForDownload() == 0) {
            mVoiceOverAssetManager->setCurrentAssetName("LocalizedVO-" +
                                                        Quendal::TextManager::getISOCodeForCurrentLanguage());
            mVoiceOverAssetManager->reAssignNumOfBytes();
        }
        const int64_t whole = mVoiceOverAssetManager->numBytesForDownload();
        const float progress = quotient_internal(mTotalBytesDownloaded + part, whole);
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_DEBUG,
                       "[TovikGameViewController]: %lld/%lld %.2f\n",
                       static_cast<long long>(mTotalBytesDownloaded + part), static_cast<long long>(whole), progress);
        if (NotificationSingleton* panel = voicePanel_internal()) panel->notifyVODownloadProgress(progress);
        return;
    }
    if (StoryPackAssetManager* pack = packOf_internal(notification, mZorbPackAssetManager.get(), mAgentsPackAssetManager.get())) {
        const int id = pack->names().downloadedMessage - 1;  // 1135 / 1145
        broadcastProgress_internal(id, quotient_internal(pack->totalBytesDownloaded() + part, pack->numBytesForDownload()));
        return;
    }
    if (!mHasAssetsToDownload) return;
    broadcastProgress_internal(MID_NotifyDownloadProgress,
                               quotient_internal(mTotalBytesDownloaded + part, mNumBytesForDownload));
}

// ---------------------------------------------------------------- voice-over and story packs

void TovikGameViewController::setupLocalizedVoice() {
    Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    if (language == 0 || !GameSettings::languageIsSupported(language)) return;
    if (!ContentFiles::isFolder(mContentFolder + "/" + VoiceAssetManager::kFolderName + "/Content")) return;
    if (Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr())
        sound->setLocalizedFolderMapping(language, "Localized");
}

int TovikGameViewController::downloadLocalizedVoice() {
    if (!mVoiceOverAssetManager) return 1;
    if (mVoiceOverAssetManager->pendingDownloads() > 0) return 0;
    mVoiceOverAssetManager->setCurrentAssetName("LocalizedVO-" + Quendal::TextManager::getISOCodeForCurrentLanguage());
    mVoiceOverAssetManager->requestVOSKAssetCatalog();
    return 1;
}

void TovikGameViewController::stopLocalizedVoiceDownload() {
    if (!mVoiceOverAssetManager || mVoiceOverAssetManager->pendingDownloads() == 0) return;
    mVoiceOverAssetManager->stopAllDownloads();
    if (NotificationSingleton* layer = NotificationSingleton::getInstancePtr()) layer->hideVODownloadProgress();
}

void TovikGameViewController::cancelPackDownload(StoryPackAssetManager* pack) {
    if (pack == nullptr) return;
    pack->stopAllDownloads();
    pack->deleteZipFile();
    mTotalBytesDownloaded = 0;
}

struct TovikGameViewController::PackScriptRun {
    Quendal::ContentScriptProcess process;
    StoryPackAssetManager* pack = nullptr;
    std::string script;
};

namespace {

// Where the file manager finds a script's virtual path: the file the
// script's process reads. Empty when no handler has the file.
class ScriptFileFinder {
public:
    std::string find(const std::string& script) {
        Quendal::FileManager::getInstancePtr()->readFile(
            script, Quendal::makeCallback(this, &ScriptFileFinder::found), Quendal::PropertyList(),
            Quendal::FileManager::PP_PLATFORM_TAGS);
        return mPath;
    }

private:
    void found(void* data) {
        auto* read = static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(data);
        std::unique_ptr<char[]> buffer(read->buffer);
        read->buffer = nullptr;
        if (read->result == Quendal::FileManager::RC_SUCCESS && std::filesystem::is_regular_file(read->actualPath))
            mPath = read->actualPath;
    }
    std::string mPath;
};

}  // namespace

void TovikGameViewController::runPackUpdateScript(const std::string& script, StoryPackAssetManager* pack) {
    std::printf("attempting to run update script: %s\n", script.c_str());
    std::fflush(stdout);
    // One transaction, under the rules of content: no BEGIN, COMMIT or
    // ATTACH of its own, and the player's progress out of its reach.
    // The pop-up recorded the pack installed before asking for its script; a
    // pack whose rows never entered the database is not, whatever kept them
    // out (the script failed, its process could not start, or a run of a
    // script is still going), and must be offered again rather than stay
    // half there for good.
    if (mPackScript) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                       "update script %s: a pack's script is already running; the pack needs downloading again\n",
                       script.c_str());
        sendPackBackToDownload_internal(pack);
        return;
    }
    // Installed means that the pack's script committed: the pop-up's mark
    // goes until then, and comes back in the script's own transaction, so a
    // run killed or stopped while the script runs leaves the pack offered.
    setPackState_internal(pack, 1);
    // The script adds levels and records only where its own pack owns them.
    const bool villain = pack != nullptr && pack == mZorbPackAssetManager.get();
    const bool agents = pack != nullptr && pack == mAgentsPackAssetManager.get();
    // The file the game plays on now, named in the request: the script runs
    // on it whatever the game's connection does meanwhile.
    std::string database = DatabaseManager::databaseFile(Quendal::MAIN_DATABASE_ID), shipped;
    if (database.empty() && !databasePaths(&database, &shipped)) database.clear();
    Quendal::ContentScriptProcess::Request request{
        .database = database,
        .scriptPath = ScriptFileFinder().find(script),
        .pack = villain ? kVillainStoryPack : agents ? kAgentsStoryPack : "",
        .ownRows = {}};
    if (villain) request.ownRows.emplace_back("ZorbPackState", 2);
    if (agents) request.ownRows.emplace_back("AgentsPackState", 2);
    auto run = std::make_shared<PackScriptRun>();
    run->pack = pack;
    run->script = script;
    if (request.scriptPath.empty()) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                       "update script %s not found; the pack needs downloading again\n", script.c_str());
        sendPackBackToDownload_internal(pack);
        return;
    }
    if (!run->process.start(request)) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                       "update script %s could not start; the pack needs downloading again\n", script.c_str());
        sendPackBackToDownload_internal(pack);
        return;
    }
    mPackScript = run;
    pollPackScript_internal();
}

void TovikGameViewController::pollPackScript_internal() {
    if (!mPackScript) return;
    const Quendal::ContentScriptProcess::Outcome outcome = mPackScript->process.poll();
    if (outcome == Quendal::ContentScriptProcess::Outcome::Running) {
        std::weak_ptr<PackScriptRun> running = mPackScript;
        MainQueue::shared().post([this, running]() {
            if (running.lock()) pollPackScript_internal();
        });
        return;
    }
    // Ended so that a write of the game's could go on: the same script
    // again, from the start, with nothing of the first run kept.
    if (outcome == Quendal::ContentScriptProcess::Outcome::Yielded && mPackScript->process.runAgain()) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO,
                       "pack script %s yielded to the game; run again\n", mPackScript->script.c_str());
        pollPackScript_internal();
        return;
    }
    // Whether it installed is what its transaction left in the database:
    // Committed also for a process killed after its COMMIT. Any other end
    // left nothing of it, and the pack goes back to be downloaded.
    const std::shared_ptr<PackScriptRun> ended = std::move(mPackScript);
    // Each statement that failed is the game's to report, as for any
    // update script: the script's process has no analytics of its own.
    DatabaseCallbackClass report;
    for (const Quendal::ContentScriptProcess::Failure& failure : ended->process.failures()) {
        Quendal::DatabaseManager::SQLScriptErrorParameters error{.sqliteCode = failure.sqliteCode,
                                                                 .statement = failure.statement,
                                                                 .errorMessage = failure.errorMessage,
                                                                 .continueScript = true,
                                                                 .handled = false};
        report.databaseErrorCallback(&error);
    }
    if (outcome == Quendal::ContentScriptProcess::Outcome::Committed) {
        Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_INFO, "pack script %s installed\n",
                       ended->script.c_str());
        return;
    }
    Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                   "pack script %s was %s; rolled back, the pack needs downloading again\n", ended->script.c_str(),
                   outcome == Quendal::ContentScriptProcess::Outcome::Refused ? "refused" : "stopped");
    sendPackBackToDownload_internal(ended->pack);
}

void TovikGameViewController::sendPackBackToDownload_internal(StoryPackAssetManager* pack) {
    if (pack == nullptr) return;
    pack->forgetInstalled();
    setPackState_internal(pack, 1);
}

bool TovikGameViewController::setPackState_internal(StoryPackAssetManager* pack, int state) {
    if (pack == nullptr) return false;
    if (pack == mZorbPackAssetManager.get()) GameSettings::setZorbPackStateInDB(state);
    else if (pack == mAgentsPackAssetManager.get()) GameSettings::setAgentsPackStateInDB(state);
    else return false;
    return (pack == mZorbPackAssetManager.get() ? GameSettings::getZorbPackStateInDB()
                                                : GameSettings::getAgentsPackStateInDB()) == state;
}

namespace {

// The game's screens know a story pack only by its PlayerData state (1 needs
// download, 2 installed); the shell's record is the pack's "Content". The
// shipped database says installed, so a new install whose pack folder holds
// nothing goes to needs download here, at the first launch, and the hub offers
// the pack. Without a service nothing could be fetched: the bundle's copy is
// all there is and the state is left as it stands, or the story's later packs
// would wait for a download that can never come.
int resynchronizedPackState_internal(int state, const StoryPackAssetManager& pack) {
    if (state != 2 || !ContentFiles::serviceConfigured()) return state;
    return ContentFiles::isFolder(pack.folder() + "/Content") ? state : 1;
}

}  // namespace

void TovikGameViewController::synchronizeZorbPackState() {
    if (!mZorbPackAssetManager) return;
    const int state = GameSettings::getZorbPackStateInDB();
    mZorbPackAssetManager->synchronizeState(state == 2);
    const int now = resynchronizedPackState_internal(state, *mZorbPackAssetManager);
    if (now != state) GameSettings::setZorbPackStateInDB(now);
}

void TovikGameViewController::synchronizeAgentsPackState() {
    if (!mAgentsPackAssetManager) return;
    const int state = GameSettings::getAgentsPackStateInDB();
    mAgentsPackAssetManager->synchronizeState(state == 2);
    const int now = resynchronizedPackState_internal(state, *mAgentsPackAssetManager);
    if (now != state) GameSettings::setAgentsPackStateInDB(now);
}

void TovikGameViewController::deleteZorbPackContent() {
    if (!mContentFolder.empty())
        ContentFiles::removeLogged(kTovikGameViewControllerContentTag, mContentFolder + "/zorbiap");
}

void TovikGameViewController::deleteAgentsPackContent() {
    if (!mContentFolder.empty())
        ContentFiles::removeLogged(kTovikGameViewControllerContentTag, mContentFolder + "/agentsiap-v5");
}

// ---------------------------------------------------------------- lifecycle

void TovikGameViewController::suspendContentQueues(bool background) {
    if (background && mAssetManager) {
        mAssetManager->suspendDownloadQueue();
        QXDError error;
        if (!mAssetManager->saveLocalAssetCatalogStateToFileAtPath(mLocalCatalogSavePath, &error))
            Logger::printf(kTovikGameViewControllerContentTag, Logger::SEV_ERROR,
                           "Error saving local catalog path: %s\n", error.message.c_str());
    }
    if (mVoiceOverAssetManager) mVoiceOverAssetManager->suspendDownloadQueue();
    if (mZorbPackAssetManager) mZorbPackAssetManager->suspendDownloadQueue();
    if (mAgentsPackAssetManager) mAgentsPackAssetManager->suspendDownloadQueue();
    if (!background) mDeviceWasLocked = true;
}

void TovikGameViewController::resumeContentQueues() {
    if (mAssetManager) mAssetManager->resumeDownloadQueue();
    if (mVoiceOverAssetManager) mVoiceOverAssetManager->resumeDownloadQueue();
    if (mZorbPackAssetManager) mZorbPackAssetManager->resumeDownloadQueue();
    if (mAgentsPackAssetManager) mAgentsPackAssetManager->resumeDownloadQueue();
}

void TovikGameViewController::stopContentDownloads() {
    if (mVoiceOverAssetManager) mVoiceOverAssetManager->stopAllDownloads();
    if (mZorbPackAssetManager) mZorbPackAssetManager->stopAllDownloads();
    if (mAgentsPackAssetManager) mAgentsPackAssetManager->stopAllDownloads();
}

}  // namespace Tovik
