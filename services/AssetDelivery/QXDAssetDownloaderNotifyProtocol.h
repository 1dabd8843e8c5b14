#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/QXDError.h"

namespace Tovik {

class QXDAssetDownloadItem;

// What a downloader tells its delegate (the download operation). Every call
// is optional: the defaults do nothing. Transfer events arrive on the main
// thread; an archive's finish comes from its unpacking thread and a
// cancellation from the operation's own thread.
class QXDAssetDownloaderNotifyProtocol {
public:
    virtual ~QXDAssetDownloaderNotifyProtocol() = default;

    virtual void downloadDidStart(const QXDAssetDownloadItem& /*item*/) {}
    virtual void downloadDidReceiveResponse(const QXDAssetDownloadItem& /*item*/,
                                            const EasyHTTPURLResponse& /*response*/) {}
    virtual void downloadDidCompletePercentage(const QXDAssetDownloadItem& /*item*/, float /*fraction*/) {}
    virtual void downloadDidFinishLoading(const QXDAssetDownloadItem& /*item*/) {}
    virtual void downloadDidFailWithError(const QXDAssetDownloadItem& /*item*/, const QXDError& /*error*/) {}
    virtual void downloadDidCancel(const QXDAssetDownloadItem& /*item*/) {}
};

}  // namespace Tovik
