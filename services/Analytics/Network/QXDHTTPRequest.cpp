/*
 * Runs one transfer from start to end. startRequestWithUsername completes a copy of the request
 * and queues it with this object as delegate; the callbacks then record the status, gather the
 * body and report progress. Finish, failure and cancel all close through ended_internal, which
 * clears mConnectionStarted and drops the self-reference. That flag blocks a second start and
 * keeps finish and failure from being reported when no transfer is under way.
 */
#include "Analytics/Network/QXDHTTPRequest.h"

#include "Analytics/Network/QXDConnectionQueueManager.h"
#include "Platform/NotificationCenter.h"

namespace Tovik {

const char* const QXDHTTPRequest::kQXDBackendConnectionFailureNotification = "BackendConnectionFailureNotification";

namespace {
// Replies are small property lists; a longer body is refused rather than buffered.
const int64_t kMaxReplyBytes = 1 << 20;
}  // namespace

// The object must be owned by a shared_ptr, as here, because starting it calls shared_from_this.
std::shared_ptr<QXDHTTPRequest> QXDHTTPRequest::dataWithURL(const std::string& url) {
    auto request = std::make_shared<QXDHTTPRequest>();
    request->initWithURL(url);
    return request;
}

std::shared_ptr<QXDHTTPRequest> QXDHTTPRequest::dataWithRequest(const HttpRequest& httpRequest) {
    auto request = std::make_shared<QXDHTTPRequest>();
    request->initWithRequest(httpRequest);
    return request;
}

void QXDHTTPRequest::initWithURL(const std::string& url) {
    mURL = url;
    // Drops a request made for an earlier URL, which request() would otherwise return again.
    mRequest.reset();
}

void QXDHTTPRequest::initWithRequest(const HttpRequest& request) {
    mRequest = request;
    mURL = request.url;
}

HttpRequest QXDHTTPRequest::request() {
    if (!mRequest) {
        HttpRequest made;
        made.url = mURL;
        made.timeoutSeconds = 60.0;
        mRequest = made;
    }
    return *mRequest;
}

void QXDHTTPRequest::setTarget(Action doneAction, Action errorAction) {
    mDoneAction = std::move(doneAction);
    mErrorAction = std::move(errorAction);
}

void QXDHTTPRequest::startRequestWithUsername(const std::optional<std::string>& username,
                                             const std::optional<std::string>& password) {
    if (mConnectionStarted) return;
    // An absent name or password leaves the one set earlier in place.
    if (username) mAuthUsername = *username;
    if (password) mAuthPassword = *password;
    // A copy, so the credentials and the size limit set below do not stay in mRequest. The call is
    // virtual, and a subclass may build the request anew here.
    HttpRequest transfer = request();
    // The client answers a Basic challenge itself (twice at most) and never
    // lets the credential follow a redirect to another host.
    transfer.username = mAuthUsername;
    transfer.password = mAuthPassword;
    // A negative limit or one above 1,048,576 bytes becomes 1,048,576; a smaller one such as 4096
    // is kept.
    if (transfer.maxBytes < 0 || transfer.maxBytes > kMaxReplyBytes) transfer.maxBytes = kMaxReplyBytes;
    mConnectionStarted = true;
    mFailureNoticePosted = false;
    mData.clear();
    mLastResponseCode = 0;
    // Keeps the object alive if the caller lets go of it. This is a reference cycle that
    // ended_internal must break on each way out.
    mSelf = shared_from_this();
    mOperation = QXDConnectionQueueManager::sharedConnectionQueueManager().addRequestToQueue(transfer, mSelf);
}

// Ends the transfer without calling the actions or the delegate.
void QXDHTTPRequest::cancelRequest() {
    if (!mConnectionStarted) return;
    if (mOperation) mOperation->cancel();
    ended_internal();
}

void QXDHTTPRequest::postFailureNotice() {
    if (mFailureNoticePosted) return;
    mFailureNoticePosted = true;
    NotificationCenter::defaultCenter().post(kQXDBackendConnectionFailureNotification);
}

void QXDHTTPRequest::progress_internal() {
    // Without a known length there is no percentage to report.
    if (mExpectedContentLength <= 0) return;
    // Multiplying first keeps the integer division useful: 50 of 200 bytes gives 25, and 199 of
    // 200 gives 99.
    unsigned percent = static_cast<unsigned>(mReceivedContentLength * 100 / mExpectedContentLength);
    // Skips data that leaves the whole percentage unchanged, but lets the first report through
    // even at 0.
    if (percent == mCompleteProgress && mSentProgressOnce) return;
    mCompleteProgress = percent;
    mSentProgressOnce = true;
    if (mDelegate) mDelegate->httpRequestChangedCompleteProgress(*this, percent);
}

void QXDHTTPRequest::connectionDidReceiveResponse(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                                  const HttpResponse& response) {
    mLastResponseCode = response.status;
    // An error status does not end the transfer here: connectionDidFinishLoading still calls the
    // done action, which has to check lastResponseCode or failureNoticePosted itself.
    if (response.status >= 400) postFailureNotice();
    // Each response starts the body afresh, so data belongs to the latest one.
    mData.clear();
    mExpectedContentLength = response.expectedLength;
    mReceivedContentLength = 0;
    progress_internal();
}

void QXDHTTPRequest::connectionDidReceiveData(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                              const std::string& data) {
    mData += data;
    mReceivedContentLength = static_cast<int64_t>(mData.size());
    progress_internal();
}

void QXDHTTPRequest::connectionDidFailWithError(const std::shared_ptr<QXDConnectionOperation>& /*connection*/,
                                                const HttpResult& error) {
    if (!mConnectionStarted) return;
    postFailureNotice();
    // Holds the object through both calls below, since the action may cancel the request and so
    // release mSelf. mConnectionStarted is still set while they run, so a startRequest made from
    // them returns without effect.
    std::shared_ptr<QXDHTTPRequest> self = shared_from_this();
    if (mErrorAction) mErrorAction(self);
    if (mDelegate) mDelegate->httpRequestDidFailWithError(*this, error);
    ended_internal();
}

void QXDHTTPRequest::connectionDidFinishLoading(const std::shared_ptr<QXDConnectionOperation>& /*connection*/) {
    if (!mConnectionStarted) return;
    // As on failure, this reference keeps the object valid if the action cancels it.
    std::shared_ptr<QXDHTTPRequest> self = shared_from_this();
    if (mDoneAction) mDoneAction(self);
    if (mDelegate) mDelegate->httpRequestDidFinishLoading(*this);
    ended_internal();
}

void QXDHTTPRequest::ended_internal() {
    mConnectionStarted = false;
    mOperation.reset();
    // The last line: letting go of ourselves may end this object.
    std::shared_ptr<QXDHTTPRequest> self = std::move(mSelf);
}

}  // namespace Tovik
