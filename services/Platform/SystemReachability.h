#pragma once

#include "Platform/ReachabilityProvider.h"

#include <array>
#include <functional>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Tovik {

class OperationQueue;

// Reachability from the kernel's routing tables (/proc/net/route and
// /proc/net/ipv6_route), re-read whenever a netlink route or link message
// arrives. The watcher thread only wakes the main queue; the tables are read
// and compared there, and a change is announced only when the routes that
// matter (interface, destination, prefix, gateway or not) differ, so a burst
// of messages for one change gives one notice.
//
// Linux does not say whether a route runs over WiFi or a carrier, so a
// default route is a plain reachable one (status 2). Host names resolve on a
// worker thread; until a name's first answer hostFlags() is false, and the
// answer is announced as a change. An answer is not kept for the run: a query
// more than kAnswerLifetime seconds (main queue clock) after it resolves the
// name again, and a change of route resolves every known name again at once,
// so a player who started offline gets the network back. The old answer
// stands until the new one arrives.
class SystemReachability : public ReachabilityProvider {
public:
    static constexpr double kAnswerLifetime = 30.0;

    struct HostAddresses {
        std::vector<std::string> ipv4;  // dotted
        bool ipv6 = false;
    };
    // Looks a name up, on a worker thread; false when it does not resolve.
    typedef std::function<bool(const std::string& hostName, HostAddresses& addresses)> Resolver;

    // procNet: where the two route tables are read from (tests point it at a
    // folder of their own); watch: start the netlink watcher.
    explicit SystemReachability(const std::string& procNet = "/proc/net", bool watch = true, MainQueue* mainQueue = nullptr);
    ~SystemReachability() override;

    bool defaultRouteFlags(uint32_t& flags) override;
    bool addressFlags(const std::string& dottedAddress, uint32_t& flags) override;
    bool hostFlags(const std::string& hostName, uint32_t& flags) override;

    // Re-reads the tables and announces a change when they differ. The
    // watcher calls it through the main queue; main thread only.
    void refresh();

    // The system's resolver unless a test gives its own. Main thread, before queries.
    void setResolver(Resolver resolver) { mResolve = std::move(resolver); }
    static bool systemResolve(const std::string& hostName, HostAddresses& addresses);

    struct Route {
        bool ipv6;
        std::string interface;
        std::array<uint8_t, 16> destination;
        int prefixLength;
        bool viaGateway;
        bool operator<(const Route& other) const;
        bool operator==(const Route& other) const;
    };

private:
    struct HostAnswer {
        bool resolved = false;
        bool resolving = false;
        double answeredAt = 0.0;
        HostAddresses addresses;
    };

    std::vector<Route> readRoutes_internal() const;
    uint32_t flagsForIPv4_internal(const std::array<uint8_t, 4>& address) const;
    void watch_internal();
    void resolve_internal(const std::string& hostName);

    std::string mProcNet;
    std::vector<Route> mRoutes;
    std::map<std::string, HostAnswer> mHosts;
    Resolver mResolve = &SystemReachability::systemResolve;
    std::unique_ptr<OperationQueue> mResolver;
    std::thread mWatcher;
    int mStopFd = -1;
};

}  // namespace Tovik
