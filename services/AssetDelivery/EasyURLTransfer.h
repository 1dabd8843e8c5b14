#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/EasyURLRecipient.h"
#include "AssetDelivery/URLRequest.h"
#include "Platform/HttpClient.h"

#include <atomic>
#include <memory>
#include <string>

namespace Tovik {

class MainQueue;
class ICache;
class EasyCache;

// What one run needs to know, fixed when its operation starts.
struct EasyURLTransferSetup {
    std::string url;
    HttpHeaders headers;      // the caller's, added after the three standard fields
    int cacheBehavior = 0;    // 0 use the cache, 1 bypass it, 2 answer only from it
    int storagePolicy = 2;    // offered to the URL cache after a 200
    std::string userAgent;
    std::string applicationName;
    // The caller's own bound on the body: a longer one is refused like a body
    // longer than announced, and a larger announced length is refused as the
    // response arrives; the transfer must also keep the settings' pace over
    // its size (AssetDeliverySettings::minDownloadBytesPerSecond). -1: only
    // the announced length or the settings' bound, and no pace.
    int64_t maxBytes = -1;
    // Redirects are followed only on the URL's own host (HttpRequest).
    bool redirectsStayOnHost = false;
};

// The body of one copy or download operation, on the operation's thread: the
// cache answer or the validators, the transfer through HttpClient, and every
// report handed to the recipient on the main thread. The response is handed
// over waiting (the recipient may refuse it before a byte is kept). A
// recipient that writes its own body (the copier's file) gets each chunk on
// this thread and the main queue only a progress report, at most one waiting
// at a time, so a download runs at the network's pace and a frame never
// waits for it; an in-memory recipient's chunks are handed over waiting.
// Completion is posted without waiting, after the last progress report.
//
// A transfer is refused, with its content discarded and a failure reported,
// when the server answers anything but 200 (or 304 while the cache holds the
// entry), announces or sends more than the settings' maxDownloadBytes (or
// the caller's bound, when smaller), or sends more than it announced: an
// announced length only ever lowers the cap. A write of the body that fails
// stops the transfer at once and reports URLError::CannotWriteToFile, the
// partial file removed.
class EasyURLTransfer {
public:
    EasyURLTransfer(std::shared_ptr<EasyURLRecipient> recipient, MainQueue& mainQueue);

    void run(const EasyURLTransferSetup& setup);
    // Any thread; the transfer stops within about 0.1 s and reports nothing more.
    void cancel() { mCancelled = true, mStop = true; }
    bool isCancelled() const { return mCancelled; }

private:
    bool answerFromCache_internal(const EasyURLTransferSetup& setup, URLRequest& request, bool offline);
    void transfer_internal(const EasyURLTransferSetup& setup, const URLRequest& request);
    void finish_internal(const EasyURLTransferSetup& setup, const URLRequest& request, const HttpResult& result);
    void fail_internal(const URLError& error, bool discard);
    void storeInCache_internal(const EasyURLTransferSetup& setup, const URLRequest& request,
                               const std::shared_ptr<ICache>& cache, EasyCache* easy, int status);

    std::shared_ptr<EasyURLRecipient> mRecipient;
    MainQueue& mMainQueue;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mStop{false};
    bool mTooLarge = false;
    int mWriteError = 0;
    int64_t mBound = -1;
    int64_t mReceived = 0;
    // The body went to the recipient on this thread, which then also reads it for the completion.
    bool mWroteOnThisThread = false;
    // A progress report is waiting on the main queue; shared with the report's task.
    std::shared_ptr<std::atomic<bool>> mProgressPosted = std::make_shared<std::atomic<bool>>(false);
    EasyHTTPURLResponse mResponseToCache;
};

}  // namespace Tovik
