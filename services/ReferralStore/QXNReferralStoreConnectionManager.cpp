/*
 * Fetches a store configuration over HTTP on a worker and reports the result to a delegate on the
 * main queue. fetchConfigDetailForUrl checks its input and builds the request, the worker block
 * condenses the transfer into an Outcome, and finish_internal turns that into a delegate call.
 * Input turned down before the transfer starts is at most logged, without a delegate call. The
 * destructor lowers mAlive before it drops the queue, so outcomes still waiting on the main queue
 * are discarded.
 */
#include "ReferralStore/QXNReferralStoreConnectionManager.h"

#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "ReferralStore/QXNReferralStoreConnectionDelegate.h"
#include "ReferralStore/QXNReferralStoreUtility.h"
#include "ReferralStore/ReferralStoreSettings.h"

namespace Tovik {

const double QXNReferralStoreConnectionManager::kTimeoutSeconds = 1.0;
// A store's configuration is a few kilobytes; this is room for a hundred times that.
const long long QXNReferralStoreConnectionManager::kMaxReplyBytes = 256ll << 10;

// What the worker hands to the main queue: body is filled when succeeded is true, error when it is
// false. It is captured by value, so nothing is shared between the threads.
struct QXNReferralStoreConnectionManager::Outcome {
    bool succeeded = false;
    std::string body;
    QXNReferralStoreError error;
};

QXNReferralStoreConnectionManager::QXNReferralStoreConnectionManager(MainQueue* mainQueue)
    : mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()),
      mQueue(std::make_unique<OperationQueue>(&mMainQueue)) {}

QXNReferralStoreConnectionManager::~QXNReferralStoreConnectionManager() {
    *mAlive = false;
    mQueue.reset();  // cancels the transfer and waits for its worker
}

std::string QXNReferralStoreConnectionManager::errorDomain() {
    return QXNReferralStoreUtility::hostOf(ReferralStoreSettings::shared().configUrl) + "/mobilenetwork";
}

HttpHeaders QXNReferralStoreConnectionManager::requestHeaders(const std::string& requestUrl) const {
    HttpHeaders headers = {
        {"Accept", "application/json"},
        {"User-Agent", mUserAgent},
        {"Accept-Encoding", "deflate, gzip"},
    };
    // The key travels only to the host it was issued for, and never in the
    // clear beyond this machine: an address from a page's value dictionary
    // may name any host.
    const ReferralStoreSettings& settings = ReferralStoreSettings::shared();
    const std::string host = QXNReferralStoreUtility::hostOf(requestUrl);
    const std::string scheme = QXNReferralStoreUtility::schemeOf(requestUrl);
    // The test for an empty host matters when neither address yields one: two empty texts would
    // compare equal and let the key through.
    const bool configuredHost = !host.empty() && host == QXNReferralStoreUtility::hostOf(settings.configUrl);
    const bool protectedPath = scheme == "https" || (scheme == "http" && HttpClient::isLoopbackHost(host));
    if (configuredHost && protectedPath && !settings.keyId.empty())
        headers.push_back({"Authorization", "FD " + settings.keyId + ":" + settings.secret});
    return headers;
}

void QXNReferralStoreConnectionManager::fetchConfigDetailForUrl(const std::string& url, const std::string& userId,
                                                                const std::string& appId,
                                                                QXNReferralStoreConnectionDelegate* delegate) {
    // Returning here leaves the delegate and address of an earlier call in place.
    if (delegate == nullptr) return;
    // Kept as a bare pointer and read when the outcome arrives, so the delegate must live that
    // long. A second call made while a transfer is running redirects that transfer's outcome to
    // the newer delegate as well.
    mDelegate = delegate;
    mUrl = url;
    if (url.empty()) {
        QXN_LOG("GCS url is invalid");
        return;
    }
    const std::string requestUrl = QXNReferralStoreUtility::generateUrlForGcsUrl(url, userId, appId);
    // The limit applies to the finished address, after the user and application ids have been
    // worked in, not to the one passed in.
    if (requestUrl.size() > QXNReferralStoreUtility::kMaxUrlLength) {
        QXN_LOG("Length of config url %d, is more than expected", static_cast<int>(requestUrl.size()));
        return;
    }
    HttpRequest request;
    request.url = requestUrl;
    request.timeoutSeconds = kTimeoutSeconds;
    request.maxBytes = kMaxReplyBytes;
    request.headers = requestHeaders(requestUrl);
    if (QXNReferralStoreUtility::schemeOf(requestUrl) != "http" && QXNReferralStoreUtility::schemeOf(requestUrl) != "https") {
        QXN_LOG("Not able to setup connection with the GCS url.");
        return;
    }
    // Set only once every check has passed, so a call that was turned down does not count as
    // started.
    mStarted = true;
    HttpClient::initialiseLibrary();
    std::weak_ptr<bool> alive = mAlive;
    MainQueue* mainQueue = &mMainQueue;
    mQueue->addBlock([this, request, alive, mainQueue](Operation& operation) {
        // The flag, the status and the body can live on the worker's stack because perform runs
        // the callbacks before it returns.
        std::atomic<bool> cancel{false};
        long status = 0;
        std::string body;
        HttpCallbacks callbacks;
        callbacks.onResponse = [&](const HttpResponse& response) {
            QXN_LOG("didReceiveResponse");
            QXN_LOG("Status Code: %u, Content-Length: %llu", static_cast<unsigned>(response.status),
                    static_cast<unsigned long long>(response.expectedLength < 0 ? 0 : response.expectedLength));
            status = response.status;
            body.clear();
            // Anything above 200, a 204 or a 301 as much as a 404, ends the transfer without
            // waiting for its body.
            if (status > 200) cancel = true;
        };
        callbacks.onData = [&](const char* bytes, size_t size) {
            QXN_LOG("didReceiveData: %u bytes", static_cast<unsigned>(size));
            body.append(bytes, size);
            // Cancelling the operation reaches the transfer here, as bytes arrive.
            if (operation.isCancelled()) cancel = true;
        };
        const HttpResult result = HttpClient().perform(request, callbacks, &cancel);

        Outcome outcome;
        // The status is tested before the transfer error, because the cancellation made in
        // onResponse could otherwise be reported as a transport failure. A 404 therefore gives the
        // store's domain with code 200, and so does a 200 with no bytes. A connection that fails
        // before any response leaves the status at 0 and falls to the next branch.
        if (status > 200 || (result.error == HttpError::None && body.empty())) {
            if (status <= 200) QXN_LOG("connectionDidFinishLoading");
            outcome.error = {errorDomain(), 200, "empty"};
        } else if (result.error != HttpError::None) {
            QXN_LOG("didFailWithError: %s", result.message.c_str());
            outcome.error = {"HttpClient", static_cast<long>(result.error), result.message};
        } else {
            QXN_LOG("connectionDidFinishLoading");
            outcome.succeeded = true;
            outcome.body = std::move(body);
        }
        mainQueue->post([this, alive, outcome]() {
            // Tested when the posted block runs rather than when it is posted, since the manager
            // may be destroyed while the block waits.
            if (alive.expired() || !*alive.lock()) return;
            finish_internal(outcome);
        });
    });
}

// Makes at most one delegate call for an outcome; when the delegate does not answer that kind, a
// log line takes its place.
void QXNReferralStoreConnectionManager::finish_internal(const Outcome& outcome) {
    if (mDelegate == nullptr) return;
    if (outcome.succeeded) {
        if (mDelegate->respondsToDidSucceed()) mDelegate->storeConnectionDidSucceedWithData(*this, outcome.body);
        else QXN_LOG("delegate does not implement didSucceedWithData");
    } else {
        if (mDelegate->respondsToDidFail()) mDelegate->storeConnectionDidFailWithError(*this, outcome.error);
        else QXN_LOG("delegate does not implement didFailWithError");
    }
}

}  // namespace Tovik
