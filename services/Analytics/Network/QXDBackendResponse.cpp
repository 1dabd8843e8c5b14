/*
 * Turns a parameter dictionary into a multipart POST, sends it and keeps the parsed property-list
 * reply for the accessors. The constructor fixes the request; returnTarget runs it in the
 * background and ends in httpRequestDone_internal, while response fetches on the calling thread if
 * no reply is held yet. Both routes read the body through parseReply and hand the reply to the
 * connection. A process-wide count of background fetches drives the activity hook, so a
 * returnTarget must be matched by one uncount_internal, from a delivery, a restart or a cancel.
 */
#include "Analytics/Network/QXDBackendResponse.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDDownloadHelper.h"
#include "Analytics/Network/QXDHTTPRequest.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceLog.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <strings.h>

namespace Tovik {

// The Content-Type header and the part separators are both built from this constant, so they
// cannot disagree.
const char* const QXDBackendResponse::kBoundary = "GOGO-87dae883c6039b244c0d341f45f8-SEP";

namespace {

// 1,048,576 bytes, applied twice: as the transfer's limit and again in parseReply, which can also
// be called on its own.
const int64_t kMaxReplyBytes = 1 << 20;
// Well beyond any status the backend gives, and exact in a double.
const double kLargestStatusCode = 2147483647.0;

// The process-wide count of background fetches, under the lock the client
// has always called "mutex".
struct FetchCount {
    std::mutex mutex;
    int count = 0;
    std::function<void(bool)> hook;
};

// A function-local static is built on first use, so the count and hook are ready even for a call
// made during static initialisation.
FetchCount& fetchCount() {
    static FetchCount count;
    return count;
}

}  // namespace

// The hook is stored and later called under the same lock, and std::mutex is not recursive, so a
// hook must not call setActivityIndicatorHook or fetchesInFlight.
void QXDBackendResponse::setActivityIndicatorHook(std::function<void(bool)> hook) {
    std::lock_guard<std::mutex> lock(fetchCount().mutex);
    fetchCount().hook = std::move(hook);
}

int QXDBackendResponse::fetchesInFlight() {
    std::lock_guard<std::mutex> lock(fetchCount().mutex);
    return fetchCount().count;
}

// A text value 1 named a becomes a separator line, its Content-Disposition line, a blank line,
// then 1 and a line end; an empty dictionary gives just the closing separator. Blocks of bytes are
// copied raw and carry a file name, which marks the part as a file.
std::string QXDBackendResponse::multipartBody(const PList::Dict& parameters) {
    std::string body;
    const std::string boundary = kBoundary;
    for (const auto& [name, value] : parameters) {
        if (value.is(PList::Type::Data)) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                    "\"; filename=\"uplodedPhoto\"\r\nContent-Type: application/octet-stream\r\n\r\n";
            body += value.dataValue();
            body += "\r\n";
        } else {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    QXDBackendConnection::textForm(value) + "\r\n";
        }
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QXDBackendResponse::QXDBackendResponse(std::shared_ptr<QXDBackendConnection> connection, const PList::Dict& parameters,
                                       const HttpHeaders& headers)
    : mParams(parameters), mConnection(std::move(connection)) {
    mRequest.method = "POST";
    mRequest.url = mConnection ? mConnection->URL() : std::string();
    mRequest.timeoutSeconds = 60.0;
    mRequest.maxBytes = kMaxReplyBytes;
    mRequest.contentType = std::string("multipart/form-data; boundary=") + kBoundary;
    // Decided before the header loop and the two credential setters, which depend on it. The URL
    // is read once here, so a later setURL on the connection does not move this request.
    mCredentialAllowed = QXDAnalyticsSettings::shared().credentialAllowedFor(mRequest.url);
    for (const HttpHeader& header : headers) {
        if (strcasecmp(header.name.c_str(), "Authorization") == 0 && !mCredentialAllowed) {
            ServiceLog::log("QXDBackendResponse", "credential withheld from a request outside the endpoint host");
            continue;
        }
        mRequest.headers.push_back(header);
    }
    // The body is built once, so a later setParams changes only what params reports.
    mRequest.body = multipartBody(mParams);
}

QXDBackendResponse::~QXDBackendResponse() = default;

void QXDBackendResponse::setAuthUsername(const std::string& username) {
    mAuthUsername = mCredentialAllowed ? username : std::string();
}

void QXDBackendResponse::setAuthPassword(const std::string& password) {
    mAuthPassword = mCredentialAllowed ? password : std::string();
}

// A start counts itself before letting an earlier transfer go: on a restart the count goes 1, 2, 1
// without touching 0, so the hook does not switch off and on.
void QXDBackendResponse::returnTarget(Action action, std::optional<PList> userData) {
    {
        std::lock_guard<std::mutex> lock(fetchCount().mutex);
        // The increment stands first in the condition, so the fetch is counted even when no hook
        // is set.
        if (fetchCount().count++ == 0 && fetchCount().hook) fetchCount().hook(true);
    }
    QXDDownloadHelper::sharedDownloadHelper().incrementDownloadCount();
    mAction = std::move(action);
    mUserData = std::move(userData);
    mDontReturn = false;
    // A restart while a transfer is under way makes a second transfer; the
    // first is let go uncounted, so the count stays one per delivery.
    if (mHttpRequest) {
        mHttpRequest->setTarget(nullptr, nullptr);
        mHttpRequest->cancelRequest();
        uncount_internal();
    }
    auto http = QXDHTTPRequest::dataWithRequest(mRequest);
    std::shared_ptr<QXDBackendResponse> self = shared_from_this();
    // The action holds a shared pointer to this object, so a caller may drop its own pointer once
    // the fetch has started.
    QXDHTTPRequest::Action done = [self](const std::shared_ptr<QXDHTTPRequest>& request) {
        self->httpRequestDone_internal(request);
    };
    // Success and failure share one action, since httpRequestDone_internal judges both by the
    // bytes received.
    http->setTarget(done, done);
    // Stored before the start, because httpRequestDone_internal ignores a request that is not the
    // current one.
    mHttpRequest = http;
    http->startRequestWithUsername(mAuthUsername, mAuthPassword);
}

// The flag is set after returnTarget, which clears it. The reply is still stored and passed to the
// connection; just the action is skipped.
void QXDBackendResponse::ignoreReturn() {
    returnTarget(nullptr);
    mDontReturn = true;
}

bool QXDBackendResponse::parseReply(const std::string& bytes, PList& reply) {
    // Made an empty dictionary first, so after a failure the accessors find no status and
    // statusCode gives 0.
    reply = PList::dict();
    PList parsed;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(kMaxReplyBytes) || !PList::read(bytes, parsed) ||
        !parsed.is(PList::Type::Dict))
        return false;
    reply = std::move(parsed);
    return true;
}

void QXDBackendResponse::httpRequestDone_internal(const std::shared_ptr<QXDHTTPRequest>& request) {
    if (request != mHttpRequest) return;
    PList reply;
    if (!parseReply(request->data(), reply)) request->postFailureNotice();
    // Cleared before the delivery, so a fetch started from inside the action is not taken for a
    // restart.
    mHttpRequest.reset();
    asyncResponseDone_internal(reply, mUserData);
}

void QXDBackendResponse::uncount_internal() {
    QXDDownloadHelper::sharedDownloadHelper().decrementDownloadCount();
    std::lock_guard<std::mutex> lock(fetchCount().mutex);
    // The count cannot go below zero, and the hook is told false just on the step from 1 to 0.
    if (fetchCount().count > 0 && --fetchCount().count == 0 && fetchCount().hook) fetchCount().hook(false);
}

void QXDBackendResponse::asyncResponseDone_internal(const PList& reply, const std::optional<PList>& userData) {
    std::shared_ptr<QXDBackendResponse> keep = shared_from_this();
    uncount_internal();
    mResponse = reply;
    // mResponse is already set, so this makes no transfer; it is called to hand the reply to the
    // connection.
    response();
    // Moved out before the call, so a fetch started by the action can set a new mAction without
    // having it wiped.
    Action action = std::move(mAction);
    mAction = nullptr;
    if (!mDontReturn && action) action(keep, userData ? &*userData : nullptr);
}

// The result is not stored here; response does that. The download helper counts this transfer but
// the background count does not, so the activity hook is not called.
PList QXDBackendResponse::fetchResponseSyncronously() {
    QXDDownloadHelper::sharedDownloadHelper().incrementDownloadCount();
    HttpRequest transfer = mRequest;
    transfer.username = mAuthUsername;
    transfer.password = mAuthPassword;
    std::string body;
    HttpCallbacks callbacks;
    callbacks.onData = [&](const char* bytes, size_t size) { body.append(bytes, size); };
    HttpResult result = HttpClient().perform(transfer, callbacks);
    QXDDownloadHelper::sharedDownloadHelper().decrementDownloadCount();
    PList reply;
    bool parsed = parseReply(body, reply);
    if (result.response.status >= 400 || result.error != HttpError::None || !parsed)
        NotificationCenter::defaultCenter().post(QXDHTTPRequest::kQXDBackendConnectionFailureNotification);
    return reply;
}

const PList* QXDBackendResponse::response() {
    if (!mResponse) mResponse = fetchResponseSyncronously();
    // Runs on each call, not just after a fetch, so the status and content accessors below repeat
    // it too.
    if (mConnection) mConnection->processStandardResponseFields(*mResponse);
    return mResponse->is(PList::Type::Dict) ? &*mResponse : nullptr;
}

int64_t QXDBackendResponse::statusCode() {
    const PList* reply = response();
    const PList* status = reply ? reply->find("status") : nullptr;
    const PList* code = status ? status->find("code") : nullptr;
    if (!code) return 0;
    // The reply comes from outside: a code that is no whole number in the
    // range of a status (1e300, nan, 200.5) is a failed reply, never a cast
    // with an undefined result.
    if (code->is(PList::Type::String)) {
        // strtoll reports overflow through errno, so it must be zeroed first. The text 200 gives
        // 200; text with no leading number gives 0.
        errno = 0;
        long long value = strtoll(code->stringValue().c_str(), nullptr, 10);
        return errno == ERANGE ? 0 : value;
    }
    if (code->is(PList::Type::Real)) {
        double value = code->realValue();
        if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > kLargestStatusCode) return 0;
        return static_cast<int64_t>(value);
    }
    return code->integerValue(0);
}

std::string QXDBackendResponse::statusText() {
    const PList* reply = response();
    const PList* status = reply ? reply->find("status") : nullptr;
    const PList* reason = status ? status->find("reason") : nullptr;
    return reason ? reason->stringValue() : std::string();
}

const PList* QXDBackendResponse::content() {
    const PList* reply = response();
    const PList* value = reply ? reply->find("content") : nullptr;
    // Empty text counts as no content, so a caller need only test for null.
    if (value && value->is(PList::Type::String) && value->stringValue().empty()) return nullptr;
    return value;
}

// With no transfer under way this just sets the flag, which the next returnTarget clears. The
// local pointer is needed because dropping the request's action may release the last other
// reference to this object.
void QXDBackendResponse::cancel() {
    mDontReturn = true;
    if (!mHttpRequest) return;
    std::shared_ptr<QXDBackendResponse> keep = shared_from_this();
    mHttpRequest->setTarget(nullptr, nullptr);
    mHttpRequest->cancelRequest();
    mHttpRequest.reset();
    mAction = nullptr;
    // A cancelled transfer is never delivered, so its count ends here, else
    // the activity indicator would stay on for the rest of the run.
    uncount_internal();
}

}  // namespace Tovik
