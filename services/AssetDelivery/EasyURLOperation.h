#pragma once

#include "AssetDelivery/EasyURLDownloaderNotifyDelegate.h"
#include "AssetDelivery/EasyURLTransfer.h"
#include "Platform/Operation.h"

#include <memory>
#include <string>

namespace Tovik {

class EasyURLQueue;

// One in-memory download on the downloader's queue; the copy operation's
// twin. Its responses are offered to the response cache as storable.
class EasyURLOperation : public Operation {
public:
    EasyURLOperation(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyDelegate> recipient,
                     int cacheBehavior, EasyURLQueue& downloader);

    void main() override;
    void cancel() override;

    const std::shared_ptr<EasyURLDownloaderNotifyDelegate>& recipient() const { return mRecipient; }
    void setHeaders(const HttpHeaders& headers) { mHeaders = headers; }
    bool finished() const { return mFinished; }
    std::string description() const;

private:
    std::string mURL;
    std::shared_ptr<EasyURLDownloaderNotifyDelegate> mRecipient;
    int mCacheBehavior;
    EasyURLQueue& mDownloader;
    HttpHeaders mHeaders;
    EasyURLTransfer mTransfer;
    std::atomic<bool> mFinished{false};
};

}  // namespace Tovik
