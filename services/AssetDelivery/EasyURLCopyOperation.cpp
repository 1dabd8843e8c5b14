/*
 * Runs one copy from a URL to a file: main() packs the operation's fields and the copier's texts
 * into a setup, and the transfer works through it, reporting to the recipient both hold. Headers,
 * byte bound and redirect rule are read without a lock, so set them before queuing the operation.
 */
#include "AssetDelivery/EasyURLCopyOperation.h"

#include "AssetDelivery/CachedURLResponse.h"
#include "AssetDelivery/EasyURLQueue.h"
#include "Platform/MainQueue.h"

#include <cstdio>

namespace Tovik {

EasyURLCopyOperation::EasyURLCopyOperation(const std::string& srcURL, const std::string& dstURL,
                                           std::shared_ptr<EasyURLCopyNotifyDelegate> recipient, int cacheBehavior,
                                           EasyURLQueue& copier)
    : mSrcURL(srcURL),
      mDstURL(dstURL),
      mRecipient(recipient),
      mCacheBehavior(cacheBehavior),
      mCopier(copier),
      mTransfer(recipient, MainQueue::shared()) {}

void EasyURLCopyOperation::main() {
    EasyURLTransferSetup setup;
    setup.url = mSrcURL;
    setup.headers = mHeaders;
    setup.cacheBehavior = mCacheBehavior;
    // Copies never enter the response cache: their bodies are files already.
    setup.storagePolicy = CachedURLResponse::NotAllowed;
    setup.userAgent = mCopier.userAgent();
    setup.applicationName = mCopier.applicationName();
    setup.maxBytes = mMaxBytes;
    setup.redirectsStayOnHost = mRedirectsStayOnHost;
    mTransfer.run(setup);
    // Reached whenever run() returns, so finished means the copy is over, not that it succeeded.
    setFinished();
}

void EasyURLCopyOperation::cancel() {
    Operation::cancel();
    mTransfer.cancel();
}

std::string EasyURLCopyOperation::description() const {
    // Only the bounded tail goes through the buffer; the URLs are appended as strings, so their
    // length cannot overflow it.
    char text[64];
    snprintf(text, sizeof(text), ", cacheBehavior:%i, running:%s, cancelled:%s, finished:%s)", mCacheBehavior,
             mRunning ? "YES" : "NO", mCancelledShown ? "YES" : "NO", mFinished ? "YES" : "NO");
    return "(EasyURLOperation:" + mSrcURL + " -> " + mDstURL + text;
}

}  // namespace Tovik
