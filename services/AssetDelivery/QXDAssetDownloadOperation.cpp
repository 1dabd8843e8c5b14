/*
 * Runs one download as a blocking operation: main() checks the network, then free space, then
 * starts the downloader, and sleeps in short polls until mIsDone is set. The finish, failure and
 * cancel callbacks set that flag. main() calls the failure callback itself when a download can't
 * start, so those errors are reported the same way.
 */
#include "AssetDelivery/QXDAssetDownloadOperation.h"

#include "AssetDelivery/QXDAssetDownloader.h"
#include "AssetDelivery/QXDNetworkReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceLog.h"

#include <chrono>
#include <thread>

namespace Tovik {

QXDAssetDownloadOperation::QXDAssetDownloadOperation(QXDAssetDownloadItemRef item, int networkReachabilityMode)
    : mItem(std::move(item)), mNetworkReachabilityMode(networkReachabilityMode) {}

void QXDAssetDownloadOperation::main() {
    // Cleared before the downloader starts; clearing it later could wipe out a completion already
    // reported and leave the loop waiting.
    mIsDone = false;
    // Handed a weak reference, so the downloader doesn't keep this operation alive through it.
    auto downloader = std::make_shared<QXDAssetDownloader>(mItem, weak_from_this());
    if (!QXDNetworkReachability::isNetworkReachable(mNetworkReachabilityMode)) {
        // Set before the call, because downloadDidFailWithError posts its notification only while
        // this flag is set; otherwise it just logs.
        mSendErrNotify = true;
        downloadDidFailWithError(*mItem, QXDError::cocoa(QXDError::NetworkNotReachable, "Network not reachable"));
        mIsDone = true;
    } else if (mItem->limits().spaceNeeded > 0 &&
               !QXDAssetDownloader::hasFreeSpace(mItem->destinationPath(), mItem->limits().spaceNeeded)) {
        // Checked before the old file goes or a byte is fetched: a download
        // that cannot fit is told apart from one that failed on the way.
        mSendErrNotify = true;
        downloadDidFailWithError(*mItem, QXDError::cocoa(QXDError::NotEnoughSpace, "Not enough free space for the download"));
        mIsDone = true;
    } else {
        QXDError error;
        if (!downloader->startDownload(error)) {
            mSendErrNotify = true;
            downloadDidFailWithError(*mItem, error);
        }
    }
    // Cancellation is passed on once; the loop still runs until mIsDone is set.
    bool cancelSent = false;
    while (!mIsDone) {
        if (isCancelled() && !cancelSent) {
            cancelSent = true;
            downloader->cancelDownload();
        }
        if (mIsDone) break;
        std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
    }
    downloader->waitForUnpacking();
}

void QXDAssetDownloadOperation::downloadDidFinishLoading(const QXDAssetDownloadItem&) { mIsDone = true; }

void QXDAssetDownloadOperation::downloadDidFailWithError(const QXDAssetDownloadItem& item, const QXDError& error) {
    if (mSendErrNotify) {
        PList::Dict info;
        info[ErrorMsgKey] = error.toPList();
        PList userInfo = PList::dict(std::move(info));
        QXDAssetDownloadItemRef held = mItem;
        // The task runs later and passes on a raw item pointer, so it holds its own reference to
        // keep the item alive.
        MainQueue::shared().post([held, userInfo] {
            NotificationCenter::defaultCenter().post(DownloadFailedNotification, held.get(), userInfo);
        });
    }
    ServiceLog::log("QXDAssetDownloadOperation", "Download did fail with error: %s (%s %i) for %s",
                    error.message.c_str(), error.domain.c_str(), error.code, item.sourceURL().c_str());
    mIsDone = true;
}

void QXDAssetDownloadOperation::downloadDidCancel(const QXDAssetDownloadItem&) { mIsDone = true; }

}  // namespace Tovik
