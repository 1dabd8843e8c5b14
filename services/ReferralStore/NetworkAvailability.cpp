#include "ReferralStore/NetworkAvailability.h"

#include "Platform/ReachabilityProvider.h"

#include <cstdint>

namespace Tovik {

bool NetworkAvailability::hasConnectivity() {
    uint32_t flags = 0;
    if (!ReachabilityProvider::shared().addressFlags("0.0.0.0", flags)) return false;
    if ((flags & kReachabilityReachable) == 0) return false;
    // The provider knows no on-demand connections: a connection it reports
    // as required always needs bringing up by hand.
    return (flags & kReachabilityConnectionRequired) == 0 || (flags & kReachabilityIsWWAN) != 0;
}

}  // namespace Tovik
