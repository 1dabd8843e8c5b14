#pragma once

#include "Analytics/Network/QXDConnectionDelegate.h"
#include "Platform/HttpClient.h"
#include "Platform/PList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tovik {

class QXDHTTPRequest;

// Observer of a backend transfer; every call arrives on the main thread.
class QXDHTTPRequestDelegate {
public:
    virtual ~QXDHTTPRequestDelegate() = default;
    virtual void httpRequestChangedCompleteProgress(QXDHTTPRequest& /*request*/, unsigned /*percent*/) {}
    virtual void httpRequestDidFinishLoading(QXDHTTPRequest& request) = 0;
    virtual void httpRequestDidFailWithError(QXDHTTPRequest& request, const HttpResult& error) = 0;
};

// One backend transfer on a connection operation of its own. It keeps
// itself alive from its start to the end of the transfer, collects the
// reply body, reports progress, and calls its target's done or error
// action on the main thread. A response of status 400 or more, or a failed
// transfer, posts "BackendConnectionFailureNotification" once.
class QXDHTTPRequest : public QXDConnectionDelegate, public std::enable_shared_from_this<QXDHTTPRequest> {
public:
    typedef std::function<void(const std::shared_ptr<QXDHTTPRequest>&)> Action;

    static const char* const kQXDBackendConnectionFailureNotification;  // "BackendConnectionFailureNotification"

    static std::shared_ptr<QXDHTTPRequest> dataWithURL(const std::string& url);
    static std::shared_ptr<QXDHTTPRequest> dataWithRequest(const HttpRequest& request);

    QXDHTTPRequest() = default;
    ~QXDHTTPRequest() override = default;
    void initWithURL(const std::string& url);
    void initWithRequest(const HttpRequest& request);

    void setTarget(Action doneAction, Action errorAction);
    // Nothing happens while a transfer is under way.
    void startRequestWithUsername(const std::optional<std::string>& username,
                                  const std::optional<std::string>& password);
    void startRequest() { startRequestWithUsername(std::nullopt, std::nullopt); }
    void cancelRequest();

    const std::string& data() const { return mData; }
    const PList& object() const { return mObject; }
    void setObject(const PList& object) { mObject = object; }
    const std::string& url() const { return mURL; }
    // The URL initialiser's request is made on first use.
    virtual HttpRequest request();
    QXDHTTPRequestDelegate* delegate() const { return mDelegate; }
    void setDelegate(QXDHTTPRequestDelegate* delegate) { mDelegate = delegate; }
    unsigned completeProgress() const { return mCompleteProgress; }
    long lastResponseCode() const { return mLastResponseCode; }
    bool determinateLength() const { return mExpectedContentLength > 0; }
    bool connectionStarted() const { return mConnectionStarted; }
    // The failure notice was posted for this transfer.
    bool failureNoticePosted() const { return mFailureNoticePosted; }
    const std::string& authUsername() const { return mAuthUsername; }
    void setAuthUsername(const std::string& username) { mAuthUsername = username; }
    const std::string& authPassword() const { return mAuthPassword; }
    void setAuthPassword(const std::string& password) { mAuthPassword = password; }

    // Posts the failure notice once per transfer.
    void postFailureNotice();

    void connectionDidReceiveResponse(const std::shared_ptr<QXDConnectionOperation>& connection,
                                      const HttpResponse& response) override;
    void connectionDidReceiveData(const std::shared_ptr<QXDConnectionOperation>& connection,
                                  const std::string& data) override;
    void connectionDidFailWithError(const std::shared_ptr<QXDConnectionOperation>& connection,
                                    const HttpResult& error) override;
    void connectionDidFinishLoading(const std::shared_ptr<QXDConnectionOperation>& connection) override;

protected:
    std::string mURL;
    std::optional<HttpRequest> mRequest;

private:
    void progress_internal();
    void ended_internal();

    Action mDoneAction;
    Action mErrorAction;
    PList mObject;
    std::string mData;
    int64_t mExpectedContentLength = 0;
    int64_t mReceivedContentLength = 0;
    unsigned mCompleteProgress = 0;
    bool mSentProgressOnce = false;
    long mLastResponseCode = 0;
    QXDHTTPRequestDelegate* mDelegate = nullptr;
    bool mConnectionStarted = false;
    bool mFailureNoticePosted = false;
    std::shared_ptr<QXDConnectionOperation> mOperation;
    std::shared_ptr<QXDHTTPRequest> mSelf;
    std::string mAuthUsername;
    std::string mAuthPassword;
};

}  // namespace Tovik
