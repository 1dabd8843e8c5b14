#pragma once

#include "AssetDelivery/QXDAssetManager.h"
#include "AssetDelivery/QXDAssetManagerDelegateProtocol.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

// The voice-over pack of the player's language: folder "Localized_VO" below
// the content folder ("VOSK"), whose "Content" the unpacked archive fills and
// which is a file base path at priority 0, so the pack's lines override the
// bundle's. Only one language's pack is on the device at a time.
//
// An update of the installed pack (same language, newer version listed) sets
// the old "Content" aside as "Content.previous" rather than deleting it: it
// goes once the new pack is in, and comes back, with its record marked
// installed again, when the download fails or is stopped. A language change
// deletes the old pack before the new download starts.
//
// Main thread only. Byte counts are 64-bit: a pack near 2 GiB must not wrap.
class VoiceAssetManager : public QXDAssetManagerDelegateProtocol {
public:
    static const char* const kFolderName;   // "Localized_VO"
    static const char* const kCatalogName;  // "VOLocalVoskCatalog.plist", in the content folder itself

    // initWithVOSKPath: the content folder. Without a voice folder (it could
    // not be made) there is no client and every request does nothing.
    explicit VoiceAssetManager(const std::string& voskPath);
    ~VoiceAssetManager() override;
    VoiceAssetManager(const VoiceAssetManager&) = delete;
    VoiceAssetManager& operator=(const VoiceAssetManager&) = delete;

    void setCurrentAssetName(const std::string& name) { mCurrentAssetName = name; }
    const std::string& currentAssetName() const { return mCurrentAssetName; }

    // On WiFi only, and only when the service is configured.
    void requestVOSKAssetCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const QXDError& error) override;

    void reAssignNumOfBytes();
    int pendingDownloads() const;
    void suspendDownloadQueue();
    void resumeDownloadQueue();
    // Stops pending downloads and deletes their archive and the voice content;
    // with nothing pending, an installed pack survives.
    void stopAllDownloads();
    void deleteZipFile();
    void deletePreviousLanguageVO();
    void finishDownload() { mNumBytesForDownload = 0; }
    // Marks the current pack installed, forgets the current name and saves the
    // catalog to "VOLocalVoskCatalog.plist" in voskPath; an older version set
    // aside for the update goes now.
    void saveVOSKAssetCatalogToDisk(const std::string& voskPath);
    // Puts a pack set aside for an update back, marked installed; nothing when
    // none was set aside.
    void restorePreviousPack();

    QXDAssetManager* assetManager() const { return mAssetManager.get(); }
    const std::string& localCatalogSavePath() const { return mLocalCatalogSavePath; }
    bool buildLocalAssetCatalog() const { return mBuildLocalAssetCatalog; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }
    void setNumBytesForDownload(int64_t bytes) { mNumBytesForDownload = bytes; }
    const std::string& folder() const { return mFolder; }

private:
    void restoreCatalog_internal();
    QXDAssetRef serverRecordOfCurrentName_internal() const;
    bool saveCatalog_internal(const std::string& path);
    std::string previousFolder_internal() const { return mFolder + "/Content.previous"; }

    std::string mVOSKPath;
    std::string mFolder;
    std::unique_ptr<QXDAssetManager> mAssetManager;
    std::string mCurrentAssetName;
    std::string mLocalCatalogSavePath;
    bool mBuildLocalAssetCatalog = true;
    int64_t mNumBytesForDownload = 0;
    // The pack in "Content" (name and version), as this manager installed or
    // restored it; a listing's merge may replace its record meanwhile.
    std::string mInstalledName;
    std::string mInstalledVersion;
    // The same of the pack waiting in "Content.previous".
    std::string mPreviousName;
    std::string mPreviousVersion;
};

}  // namespace Tovik
