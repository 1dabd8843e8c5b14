#pragma once

#include "Platform/HttpClient.h"

#include <atomic>
#include <memory>
#include <string>

namespace Tovik {

class MainQueue;
class OperationQueue;
class QXNReferralStoreConnectionDelegate;

// One configuration request and its reply. The transfer runs on a worker of
// the manager's own; every delegate call arrives on the main queue. Dropping
// the manager cancels the transfer and waits for it, and no call reaches a
// delegate after that.
class QXNReferralStoreConnectionManager {
public:
    static const double kTimeoutSeconds;  // 1.0
    // A longer reply is a failed request: the store shows its default page.
    static const long long kMaxReplyBytes;

    explicit QXNReferralStoreConnectionManager(MainQueue* mainQueue = nullptr);
    ~QXNReferralStoreConnectionManager();
    QXNReferralStoreConnectionManager(const QXNReferralStoreConnectionManager&) = delete;
    QXNReferralStoreConnectionManager& operator=(const QXNReferralStoreConnectionManager&) = delete;

    // Nothing without a delegate; nothing reaches the delegate when the base
    // address is empty or the request address is over 4096 characters.
    void fetchConfigDetailForUrl(const std::string& url, const std::string& userId, const std::string& appId,
                                 QXNReferralStoreConnectionDelegate* delegate);

    void setUserAgent(const std::string& userAgent) { mUserAgent = userAgent; }
    const std::string& userAgent() const { return mUserAgent; }
    const std::string& url() const { return mUrl; }
    void setDelegate(QXNReferralStoreConnectionDelegate* delegate) { mDelegate = delegate; }
    QXNReferralStoreConnectionDelegate* delegate() const { return mDelegate; }
    bool started() const { return mStarted; }

    // The failure domain: the configuration host followed by "/mobilenetwork".
    static std::string errorDomain();
    // The request's headers, in order; Authorization only for the configured
    // host over https or on a loopback address.
    HttpHeaders requestHeaders(const std::string& requestUrl) const;

private:
    struct Outcome;
    void finish_internal(const Outcome& outcome);

    MainQueue& mMainQueue;
    QXNReferralStoreConnectionDelegate* mDelegate = nullptr;
    std::string mUrl;
    std::string mUserAgent;
    bool mStarted = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::unique_ptr<OperationQueue> mQueue;
};

}  // namespace Tovik
