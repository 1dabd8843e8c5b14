/*
 * Runs a transfer on a worker queue, gathers the body in memory and writes it out once the request
 * has ended without an error and with status 200. The outcome returns through the main queue,
 * where the shared mAlive flag is tested so that a destroyed download's callback is dropped.
 */
#include "Promoter/QXDFileDownload.h"

#include "Platform/AtomicFile.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "Platform/ServiceLog.h"

namespace Tovik {

const long long QXDFileDownload::kMaxBytes = 16ll << 20;

QXDFileDownload::QXDFileDownload() : mConnection(std::make_unique<OperationQueue>()) {}

QXDFileDownload::~QXDFileDownload() {
    *mAlive = false;
    *mCancel = true;
    // Both flags are set before the queue is torn down, so a running transfer can see the cancel
    // request and a result already posted is ignored.
    mConnection.reset();
}

bool QXDFileDownload::inFlight() const { return mConnection->operationCount() > 0; }

void QXDFileDownload::downloadImageFromURL(const std::string& url, const std::string& localPath,
                                           std::function<void(bool)> done) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 60.0;
    request.maxBytes = kMaxBytes;
    HttpClient::initialiseLibrary();
    // The worker shares ownership of the flag, so the pointer given to perform stays valid for the
    // whole transfer.
    std::shared_ptr<std::atomic<bool>> cancel = mCancel;
    std::weak_ptr<bool> alive = mAlive;
    mConnection->addBlock([request, localPath, done, cancel, alive](Operation&) {
        std::string data;
        HttpCallbacks callbacks;
        // Each response starts an empty body, so bytes of an earlier one do not reach the file.
        callbacks.onResponse = [&data](const HttpResponse&) { data.clear(); };
        callbacks.onData = [&data](const char* bytes, size_t size) { data.append(bytes, size); };
        const HttpResult result = HttpClient().perform(request, callbacks, cancel.get());
        bool written = false;
        if (result.error == HttpError::None && result.response.status == 200) {
            written = AtomicFile::write(localPath, data);
        } else {
            ServiceLog::log("QXDFileDownload", "download failed: %s, status %ld", HttpClient::errorName(result.error),
                            result.response.status);
        }
        if (!done) return;
        MainQueue::shared().post([done, written, alive]() {
            if (!alive.expired() && *alive.lock()) done(written);
        });
    });
}

}  // namespace Tovik
