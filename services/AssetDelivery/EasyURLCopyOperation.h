#pragma once

#include "AssetDelivery/EasyURLCopyNotifyDelegate.h"
#include "AssetDelivery/EasyURLTransfer.h"
#include "Platform/Operation.h"

#include <memory>
#include <string>

namespace Tovik {

class EasyURLQueue;

// One copy on the copier's queue. main() runs on the queue's thread for this
// copy: the cache answer or the transfer (EasyURLTransfer), with every event
// handed to the recipient on the main thread. A copy cancelled before it
// starts never runs; one cancelled while running stops its transfer and
// reports nothing more (reports already handed over are still delivered).
class EasyURLCopyOperation : public Operation {
public:
    EasyURLCopyOperation(const std::string& srcURL, const std::string& dstURL,
                         std::shared_ptr<EasyURLCopyNotifyDelegate> recipient, int cacheBehavior, EasyURLQueue& copier);

    void main() override;
    void cancel() override;

    const std::shared_ptr<EasyURLCopyNotifyDelegate>& recipient() const { return mRecipient; }
    const HttpHeaders& headers() const { return mHeaders; }
    void setHeaders(const HttpHeaders& headers) { mHeaders = headers; }
    // -1: no bound of the caller's own (see EasyURLTransferSetup::maxBytes).
    void setMaxBytes(int64_t maxBytes) { mMaxBytes = maxBytes; }
    void setRedirectsStayOnHost(bool stay) { mRedirectsStayOnHost = stay; }
    int cacheBehavior() const { return mCacheBehavior; }
    bool finished() const { return mFinished; }
    void setFinished() { mFinished = true; }
    std::string description() const;

private:
    std::string mSrcURL;
    std::string mDstURL;
    std::shared_ptr<EasyURLCopyNotifyDelegate> mRecipient;
    int mCacheBehavior;
    int64_t mMaxBytes = -1;
    bool mRedirectsStayOnHost = false;
    EasyURLQueue& mCopier;
    HttpHeaders mHeaders;
    EasyURLTransfer mTransfer;
    std::atomic<bool> mFinished{false};
    // Never changed; the description shows them as the copier always did.
    bool mRunning = false;
    bool mCancelledShown = false;
};

}  // namespace Tovik
