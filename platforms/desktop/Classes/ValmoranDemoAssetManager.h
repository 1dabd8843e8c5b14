#pragma once

#include "AssetDelivery/QXDAssetManager.h"
#include "AssetDelivery/QXDAssetManagerDelegateProtocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

// The demo content of the maker's sibling game, fetched as one plain file
// into the folder it is given and renamed "ValmoranDemoContent-Final.zip"
// once complete. The application never creates one; it is kept working and
// tested so that it can be.
class ValmoranDemoAssetManager : public QXDAssetManagerDelegateProtocol {
public:
    static const char* const kAssetName;  // "Valmoran-Demo-Content"
    static const char* const kFinalName;  // "ValmoranDemoContent-Final.zip"

    // initWithVOSKPath: the folder itself; nothing is made, added or restored.
    explicit ValmoranDemoAssetManager(const std::string& folder);
    ~ValmoranDemoAssetManager() override;
    ValmoranDemoAssetManager(const ValmoranDemoAssetManager&) = delete;
    ValmoranDemoAssetManager& operator=(const ValmoranDemoAssetManager&) = delete;

    void setReachabilityStatus(int status) { mReachabilityStatus = status; }
    void downloadAsset(const std::string& name);
    void assetManagerServerListDidFinishLoading() override;
    bool checkIfDownloadedFileIsComplete() const;
    void renameDownloadedFile();
    void finishDownload();
    void stopAllDownloads();
    void suspendDownloadQueue() { mAssetManager->suspendDownloadQueue(); }
    void resumeDownloadQueue() { mAssetManager->resumeDownloadQueue(); }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }
    QXDAssetManager* assetManager() const { return mAssetManager.get(); }

private:
    std::string downloadedPath_internal() const;

    std::string mFolder;
    std::unique_ptr<QXDAssetManager> mAssetManager;
    std::string mCurrentAssetName;
    int mReachabilityStatus = 0;
    std::atomic<int64_t> mNumBytesForDownload{0};
};

}  // namespace Tovik
