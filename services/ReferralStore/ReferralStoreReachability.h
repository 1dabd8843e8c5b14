#pragma once

namespace Tovik {

class NotificationCenter;

// The store's monitor of the general internet connection. It follows the
// services' reachability (the shared QXDReachability, which it switches to
// notifying) and posts "NetworkReachabilityChangedNotification" with itself
// as the sender on each change, on the main thread.
class ReferralStoreReachability {
public:
    static const char* const kChangedNotification;  // "NetworkReachabilityChangedNotification"

    explicit ReferralStoreReachability(NotificationCenter* center = nullptr);
    ~ReferralStoreReachability();
    ReferralStoreReachability(const ReferralStoreReachability&) = delete;
    ReferralStoreReachability& operator=(const ReferralStoreReachability&) = delete;

    void startNotifier();
    void stopNotifier();
    // 0 unreachable, 1 carrier, 2 anything else.
    int currentReachabilityStatus() const;
    bool internetIsReachable() const { return currentReachabilityStatus() != 0; }

private:
    NotificationCenter& mCenter;
    int mObserver = 0;
};

}  // namespace Tovik
