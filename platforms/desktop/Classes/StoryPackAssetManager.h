#pragma once

#include "AssetDelivery/QXDAssetManager.h"
#include "AssetDelivery/QXDAssetManagerDelegateProtocol.h"
#include "Utilities/PropertyList.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Tovik {

struct PostedNotification;

// The content of one story pack, in a folder of its own below the content
// folder ("VOSK"): its archives unpack into the folder, so the pack's files
// land in its "Content", a file base path at priority 0. The pack counts as
// installed when every record of its catalog (the catalog file in the pack
// folder) is marked installed.
//
// ZorbPackAssetManager and AgentsPackAssetManager are this class with their
// own names; the two were identical but for them, so they share one body.
//
// Some answers differ from a plain reading of the pack's rules, on purpose:
// a listing that leaves the catalog empty reports the pack as failed (there
// is nothing installed whose script could run), and so do a listing that
// fails, a request that cannot be made and a pack declaring more than our
// own bound (AssetDeliverySettings::maxUnpackBytes, all its archives
// together with what the pack's folder holds already), which is refused
// before anything is fetched; the pack's pop-up waits for one of the two
// answers, and hears one answer a request, however many archives failed. A second listing while the pack's
// archives are still queued queues nothing again and counts no bytes twice.
// Each download carries the listed record of the version it fetches, so its
// arrival records that version. Main thread only; byte counts are 64-bit.
class StoryPackAssetManager : public QXDAssetManagerDelegateProtocol {
public:
    struct Names {
        const char* folder;          // "zorbiap-v4"
        const char* appName;         // "splorvik-v4-zorbiap"
        const char* catalogFile;     // in the pack folder
        const char* archiveFile;     // "zorbiapcontent.zip"
        const char* flagKey;         // the user information's kind flag
        int downloadedMessage;       // 1136 / 1146
        int failedMessage;           // 1137 / 1147
        const char* logTag;
    };

    StoryPackAssetManager(const Names& names, const std::string& voskPath);
    ~StoryPackAssetManager() override;
    StoryPackAssetManager(const StoryPackAssetManager&) = delete;
    StoryPackAssetManager& operator=(const StoryPackAssetManager&) = delete;

    // Only when the probe host is reachable over WiFi and the service is
    // configured; otherwise, and when the listing fails, the pack is reported
    // failed (its pop-up waits for an answer).
    void requestVOSKAssetCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const QXDError& error) override;

    // The success notification; true when the last queued archive of the
    // pack is unpacked and none of them failed. When the last one ends and
    // one of them failed, the pack is reported failed instead.
    bool handleDownloadSucceeded(const PostedNotification& notification);
    // An archive of the pack failed (error) or was cancelled (null): its
    // file goes, and once the request's last archive has ended the pack is
    // reported failed, once a request however many of its archives failed.
    // The first failure says what kind ("DownloadDamaged", "DownloadNoSpace").
    void handleDownloadFailed(const QXDAsset& record, const QXDError* error);
    void markAsInstalled(const QXDAsset& record, bool installed);
    void loadArchiveDescription(const QXDAsset& record);
    void saveVOSKAssetCatalogToDisk(const std::string& voskPath);
    void finishDownload();
    void suspendDownloadQueue();
    void resumeDownloadQueue();
    void stopAllDownloads();
    void deleteZipFile();
    int pendingDownloads() const;

    // Every record marked installed and at least one record.
    bool allInstalled() const;
    // The pack re-synchronisation: records marked installed while "Content"
    // is gone, or while the pack's script has not committed (scriptCommitted
    // false: the run that fetched the pack ended before its script's rows
    // were in), are all unmarked and the catalog saved, so the pack's next
    // request fetches it again. True when it unmarked.
    bool synchronizeState(bool scriptCommitted);
    // Every record marked not installed and the catalog saved: the pack's
    // next request downloads it again.
    void forgetInstalled();

    const Names& names() const { return mNames; }
    QXDAssetManager* assetManager() const { return mAssetManager.get(); }
    bool buildLocalAssetCatalog() const { return mBuildLocalAssetCatalog; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }
    int64_t totalBytesDownloaded() const { return mTotalBytesDownloaded; }
    const std::string& folder() const { return mFolder; }
    std::string catalogPath() const { return mFolder + "/" + mNames.catalogFile; }

private:
    Names mNames;
    std::string mFolder;
    std::unique_ptr<QXDAssetManager> mAssetManager;
    bool mBuildLocalAssetCatalog = true;
    int64_t mNumBytesForDownload = 0;
    int64_t mTotalBytesDownloaded = 0;
    // Records whose archives are queued and not yet ended.
    std::set<std::string> mQueued;
    // The bound of the pack being fetched, shared by its archives' downloads.
    std::shared_ptr<QXDDownloadBudget> mBudget;
    // An archive of the pack being fetched failed or was cancelled, and the
    // kind of the first failure, told when the last archive has ended.
    bool mFailed = false;
    Quendal::PropertyList mFailure;

    void reportFailure_internal();
};

}  // namespace Tovik
