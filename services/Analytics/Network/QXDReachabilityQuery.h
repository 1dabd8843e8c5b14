#pragma once

#include <cstdint>
#include <string>

namespace Tovik {

class ReachabilityProvider;

// One reachability target of QXDReachability: a host name, a dotted IPv4
// address, "0.0.0.0" (the default route) or "169.254.0.0" (the link-local
// network). The flags come from the process's ReachabilityProvider; being
// scheduled means the target's changes post the change notification. The
// clients have one event loop, the main thread's, so a query is scheduled
// at most once.
class QXDReachabilityQuery {
public:
    QXDReachabilityQuery(const std::string& hostNameOrAddress, bool isAddress);

    const std::string& hostNameOrAddress() const { return mHostNameOrAddress; }
    // False when the provider cannot tell yet (counted as not reachable).
    bool readFlags(ReachabilityProvider& provider, uint32_t& flags) const;

    void scheduleOnRunLoop() { mScheduled = true; }
    bool isScheduledOnRunLoop() const { return mScheduled; }
    void unschedule() { mScheduled = false; }

private:
    std::string mHostNameOrAddress;
    bool mIsAddress;
    bool mScheduled = false;
};

}  // namespace Tovik
