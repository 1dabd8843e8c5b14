/*
 * Answers a one-off reachability question on the main thread while the caller waits, which is why
 * the lambda may write to the caller's locals by reference.
 */
#include "AssetDelivery/EasyHostReachability.h"

#include "Platform/MainQueue.h"
#include "Platform/ReachabilityProvider.h"

#include <arpa/inet.h>

namespace Tovik {

int EasyHostReachability::hostStatus(const std::string& host) {
    int status = -1;
    MainQueue::shared().performAndWait([&] {
        ReachabilityProvider& provider = ReachabilityProvider::shared();
        in_addr address;
        uint32_t flags = 0;
        // Only dotted IPv4 text counts as an address; other hosts, IPv6 text included, are asked
        // by name.
        bool known = inet_pton(AF_INET, host.c_str(), &address) == 1 ? provider.addressFlags(host, flags)
                                                                     : provider.hostFlags(host, flags);
        if (known) status = ReachabilityProvider::statusOfFlags(flags);
    });
    return status;
}

}  // namespace Tovik
