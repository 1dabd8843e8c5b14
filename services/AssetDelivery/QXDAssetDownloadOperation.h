#pragma once

#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetDownloaderNotifyProtocol.h"
#include "Platform/Operation.h"

#include <atomic>
#include <memory>

namespace Tovik {

// One download as an operation of a manager's queue. main() passes the
// network gate, starts the downloader and then polls isDone every 0.05 s,
// passing a cancellation on to the downloader once; the operation thread
// never blocks on the network.
//
// Made with std::make_shared: the downloader holds a weak reference to it.
class QXDAssetDownloadOperation : public Operation,
                                  public QXDAssetDownloaderNotifyProtocol,
                                  public std::enable_shared_from_this<QXDAssetDownloadOperation> {
public:
    static constexpr double kPollSeconds = 0.05;

    QXDAssetDownloadOperation(QXDAssetDownloadItemRef item, int networkReachabilityMode);

    void main() override;

    const QXDAssetDownloadItem& downloadItem() const { return *mItem; }
    int networkReachabilityMode() const { return mNetworkReachabilityMode; }
    // Set once from whichever thread ends the download; read by the poll.
    bool isDone() const { return mIsDone; }
    bool sendErrNotify() const { return mSendErrNotify; }

    void downloadDidFinishLoading(const QXDAssetDownloadItem& item) override;
    void downloadDidFailWithError(const QXDAssetDownloadItem& item, const QXDError& error) override;
    void downloadDidCancel(const QXDAssetDownloadItem& item) override;

private:
    QXDAssetDownloadItemRef mItem;
    int mNetworkReachabilityMode;
    std::atomic<bool> mIsDone{false};
    std::atomic<bool> mSendErrNotify{false};
};

}  // namespace Tovik
