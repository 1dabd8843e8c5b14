#pragma once

#include "Platform/HttpClient.h"
#include "Platform/PList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tovik {

class QXDBackendConnection;
class QXDHTTPRequest;

// One signed backend call: the finished multipart POST and, once fetched,
// its reply, a property list {"status": {"code", "reason"}, "content", ...}
// where code 1 means success. A background fetch runs on a QXDHTTPRequest
// and delivers to the return target on the main thread; a reply that is
// not a property-list dictionary, an HTTP status of 400 or more or a failed
// transfer deliver an empty reply (ok() false) and post the failure notice
// once.
//
// The Authorization header and the Basic answer are attached only when the
// request goes to the configured analytics endpoint host over https (or
// plain http to a loopback address); elsewhere they are left off, logged.
class QXDBackendResponse : public std::enable_shared_from_this<QXDBackendResponse> {
public:
    // The delivered response and the user value given at the start (null when none).
    typedef std::function<void(const std::shared_ptr<QXDBackendResponse>&, const PList* userData)> Action;

    static const char* const kBoundary;  // "GOGO-87dae883c6039b244c0d341f45f8-SEP"

    // The hook the shell sets to show or hide its network-activity indicator;
    // called under the fetch count's lock when the first fetch starts and
    // when the last one is delivered.
    static void setActivityIndicatorHook(std::function<void(bool visible)> hook);
    static int fetchesInFlight();

    QXDBackendResponse(std::shared_ptr<QXDBackendConnection> connection, const PList::Dict& parameters,
                       const HttpHeaders& headers = HttpHeaders());
    ~QXDBackendResponse();

    // Starts a background fetch; each start is a transfer of its own.
    void returnTarget(Action action, std::optional<PList> userData = std::nullopt);
    void ignoreReturn();
    // Blocks the calling thread for the whole transfer.
    PList fetchResponseSyncronously();

    // The reply dictionary, fetched on the calling thread first when there is
    // none yet; null when the reply is not a dictionary.
    const PList* response();
    bool ok() { return statusCode() == 1; }
    int64_t statusCode();
    std::string statusText();
    // Null when absent or empty text.
    const PList* content();
    // Keeps a reply as a delivery does, without a transfer: for a reply read
    // elsewhere (the fuzz target of the reply reader).
    void setReply(const PList& reply) { mResponse = reply; }

    // Stops the transfer and suppresses the delivery.
    void cancel();
    // Suppresses the delivery only.
    void clearReturnTarget() { mDontReturn = true; }
    // A background fetch of this response is under way.
    bool inFlight() const { return mHttpRequest != nullptr; }

    const HttpRequest& request() const { return mRequest; }
    const std::shared_ptr<QXDBackendConnection>& connection() const { return mConnection; }
    const PList& object() const { return mObject; }
    void setObject(const PList& object) { mObject = object; }
    const PList::Dict& params() const { return mParams; }
    void setParams(const PList::Dict& params) { mParams = params; }
    const std::string& authUsername() const { return mAuthUsername; }
    void setAuthUsername(const std::string& username);
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthPassword(const std::string& password);

    // A reply body as a dictionary; false (and an empty dictionary) for
    // anything else.
    static bool parseReply(const std::string& bytes, PList& reply);

    // The multipart body of a parameter dictionary, parts in key order.
    static std::string multipartBody(const PList::Dict& parameters);

private:
    void httpRequestDone_internal(const std::shared_ptr<QXDHTTPRequest>& request);
    void asyncResponseDone_internal(const PList& reply, const std::optional<PList>& userData);
    void uncount_internal();

    HttpRequest mRequest;
    std::optional<PList> mResponse;
    PList::Dict mParams;
    std::shared_ptr<QXDBackendConnection> mConnection;
    PList mObject;
    bool mDontReturn = false;
    bool mCredentialAllowed = false;
    std::shared_ptr<QXDHTTPRequest> mHttpRequest;
    Action mAction;
    std::optional<PList> mUserData;
    std::string mAuthUsername;
    std::string mAuthPassword;
};

}  // namespace Tovik
