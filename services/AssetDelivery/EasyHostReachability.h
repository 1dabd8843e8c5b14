#pragma once

#include <string>

namespace Tovik {

// The copier's reachability monitor: one-off status questions about a host,
// answered by the process's ReachabilityProvider on the main thread. A
// question registers nothing and changes no shared state, so copies of
// different hosts running side by side never see each other's host.
class EasyHostReachability {
public:
    // 0 not reachable, 1 carrier, 2 otherwise; -1 while the provider cannot
    // tell yet (a name still resolving). Any thread: a worker waits for the
    // main thread's answer.
    static int hostStatus(const std::string& host);
};

}  // namespace Tovik
