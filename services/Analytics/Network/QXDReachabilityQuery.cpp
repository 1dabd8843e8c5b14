/*
 * Picks which of the provider's three questions (default route, address or host) answers for a
 * target.
 */
#include "Analytics/Network/QXDReachabilityQuery.h"

#include "Platform/ReachabilityProvider.h"

namespace Tovik {

QXDReachabilityQuery::QXDReachabilityQuery(const std::string& hostNameOrAddress, bool isAddress)
    : mHostNameOrAddress(hostNameOrAddress), mIsAddress(isAddress) {}

bool QXDReachabilityQuery::readFlags(ReachabilityProvider& provider, uint32_t& flags) const {
    if (mIsAddress && mHostNameOrAddress == "0.0.0.0") return provider.defaultRouteFlags(flags);
    return mIsAddress ? provider.addressFlags(mHostNameOrAddress, flags) : provider.hostFlags(mHostNameOrAddress, flags);
}

}  // namespace Tovik
