#pragma once

#include <string>

namespace Tovik {

class QXNReferralStoreConnectionManager;

// Why a configuration request failed: a status above 200 and an empty body
// carry the store's own domain and code 200; a transport error carries the
// transfer's.
struct QXNReferralStoreError {
    std::string domain;
    long code = 0;
    std::string description;
};

// The outcome of one configuration request, on the main thread. Both are
// optional: a manager whose delegate leaves one out logs that instead.
class QXNReferralStoreConnectionDelegate {
public:
    virtual ~QXNReferralStoreConnectionDelegate() = default;
    virtual bool respondsToDidSucceed() const { return true; }
    virtual bool respondsToDidFail() const { return true; }
    virtual void storeConnectionDidSucceedWithData(QXNReferralStoreConnectionManager&, const std::string&) {}
    virtual void storeConnectionDidFailWithError(QXNReferralStoreConnectionManager&, const QXNReferralStoreError&) {}
};

}  // namespace Tovik
