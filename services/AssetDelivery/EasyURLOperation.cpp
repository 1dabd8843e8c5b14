/*
 * Runs one download into memory as a queue operation: main() builds the setup from the operation's
 * fields, the downloader's texts and the shared settings, then lets the transfer report to the
 * recipient. Headers are read there without a lock, so set them before queuing.
 */
#include "AssetDelivery/EasyURLOperation.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/CachedURLResponse.h"
#include "AssetDelivery/EasyURLQueue.h"
#include "Platform/MainQueue.h"

#include <cstdio>

namespace Tovik {

EasyURLOperation::EasyURLOperation(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyDelegate> recipient,
                                   int cacheBehavior, EasyURLQueue& downloader)
    : mURL(url),
      mRecipient(recipient),
      mCacheBehavior(cacheBehavior),
      mDownloader(downloader),
      mTransfer(recipient, MainQueue::shared()) {}

void EasyURLOperation::main() {
    EasyURLTransferSetup setup;
    setup.url = mURL;
    setup.headers = mHeaders;
    setup.cacheBehavior = mCacheBehavior;
    setup.storagePolicy = CachedURLResponse::Allowed;
    setup.userAgent = mDownloader.userAgent();
    setup.applicationName = mDownloader.applicationName();
    // The body is held in memory: the settings' bound holds whatever the server announces.
    setup.maxBytes = AssetDeliverySettings::shared().maxDownloadBytes;
    mTransfer.run(setup);
    // Set once run() has returned, whatever the outcome; atomic, so other threads may ask.
    mFinished = true;
}

void EasyURLOperation::cancel() {
    Operation::cancel();
    mTransfer.cancel();
}

std::string EasyURLOperation::description() const {
    char text[64];
    // With behavior 0 and finished YES the tail is 58 characters, which fits the 64 with its
    // terminator; snprintf would cut a longer one.
    snprintf(text, sizeof(text), ", cacheBehavior:%i, running:NO, cancelled:NO, finished:%s)", mCacheBehavior,
             mFinished ? "YES" : "NO");
    return "(EasyURLOperation:" + mURL + text;
}

}  // namespace Tovik
