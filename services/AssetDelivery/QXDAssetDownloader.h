#pragma once

#include "AssetDelivery/EasyURLCopyNotifyProtocol.h"
#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetDownloaderNotifyProtocol.h"
#include "AssetDelivery/QXDError.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Tovik {

// The five notifications of a download, each with the item as its object.
extern const char* const DownloadStartedNotification;
extern const char* const DownloadProgressUpdateNotification;
extern const char* const DownloadSucceededNotification;
extern const char* const DownloadFailedNotification;
extern const char* const DownloadCancelledNotification;
// Progress: the fraction written as "%f" text. Failure: the error's dictionary (QXDError::toPList).
extern const char* const PercentKey;
extern const char* const ErrorMsgKey;

// Drives one download through the URL copier and unpacks an archive.
//
// The status moves from queued (0) or response received (1) to exactly one
// end: complete (2), cancelled (5) or failed (6). The move is one atomic
// exchange, so a cancellation from the operation's thread and a completion on
// the main thread can never both be reported. Notifications are always
// posted on the main thread.
// Made with std::make_shared: the copier is handed shared_from_this().
class QXDAssetDownloader : public EasyURLCopyNotifyProtocol, public std::enable_shared_from_this<QXDAssetDownloader> {
public:
    enum Status { Queued = 0, ResponseReceived = 1, Complete = 2, Cancelled = 5, Failed = 6 };

    // The delegate is not owned: a weak reference, asked for at each call.
    QXDAssetDownloader(QXDAssetDownloadItemRef item, std::weak_ptr<QXDAssetDownloaderNotifyProtocol> delegate);
    // Waits for an unpacking still running.
    ~QXDAssetDownloader() override;

    // Prepares the destination and starts the copy (on the operation's thread).
    bool startDownload(QXDError& error);
    // Stops this downloader's copy (others go on) and reports the cancellation,
    // unless the download already ended.
    void cancelDownload();
    // The unpacking step; runs on a thread of its own.
    void unzipTheFile(const std::string& path);
    void notifyDownloadComplete();
    void notifyZipComplete();
    // true: WiFi needed; false: any connection.
    static bool networkIsReachable(bool wifiOnly);
    // Whether the file system holding path's folder has more than bytes free;
    // true, logged, when that cannot be read: only a file system that says
    // it is full is told as wanting room.
    static bool hasFreeSpace(const std::string& path, uint64_t bytes);
    // Returns once no unpacking thread runs; the operation calls it before
    // letting go of the downloader.
    void waitForUnpacking();

    int currentStatus() const { return mStatus; }
    float percentageDownloaded() const { return mPercentage; }
    const QXDAssetDownloadItem& item() const { return *mItem; }

    void downloadForURLStartedWithResponse(const std::string& src, const std::string& dst,
                                           const EasyHTTPURLResponse& response, int tag) override;
    void downloadForURLHasCompletedPercent(const std::string& src, const std::string& dst, float fraction,
                                           int tag) override;
    void downloadForURLCompleteWithObject(const std::string& src, const std::string& dst, const std::string& content,
                                          int tag) override;
    void downloadForURLFailedWithError(const std::string& src, const std::string& dst, const URLError& error,
                                       int tag) override;
    // The file's size is read from the file: a large archive is never read into memory.
    bool wantsContentAtCompletion() const override { return false; }

private:
    // The one move to an end status; false when another end came first.
    bool settle_internal(int status);
    bool hasEnded_internal() const;
    void post_internal(const char* name, const PList& userInfo = PList());
    void fail_internal(const QXDError& error);
    void finish_internal();
    static QXDError packBoundError_internal(const QXDDownloadBudget& budget);

    QXDAssetDownloadItemRef mItem;
    std::weak_ptr<QXDAssetDownloaderNotifyProtocol> mDelegate;
    std::atomic<int> mStatus{Queued};
    std::atomic<float> mPercentage{0.0f};
    // The transfer's cap is what the pack's budget left, not the listed size:
    // a body longer than it reached the pack's bound, it did not arrive damaged.
    bool mCappedByBudget = false;
    std::mutex mUnpackMutex;
    std::thread mUnpackThread;
};

}  // namespace Tovik
