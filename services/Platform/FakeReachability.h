#pragma once

#include "Platform/ReachabilityProvider.h"

#include <map>

namespace Tovik {

// Reachability as a test or a play script sets it ("network 0|1|2"): the
// default route's status, and optionally flags per host or address; a target
// with none set follows the default route. A change is announced only when a
// value actually changes.
class FakeReachability : public ReachabilityProvider {
public:
    explicit FakeReachability(MainQueue* mainQueue = nullptr);

    // 0: no route; 1: a carrier connection; 2: a plain default route.
    void setNetworkStatus(int status);
    void setTargetFlags(const std::string& target, uint32_t flags);
    // Any flag word for the default route, for the rules beyond the three statuses.
    void setDefaultRouteFlags(uint32_t flags);

    bool defaultRouteFlags(uint32_t& flags) override;
    bool addressFlags(const std::string& dottedAddress, uint32_t& flags) override;
    bool hostFlags(const std::string& hostName, uint32_t& flags) override;

    static uint32_t flagsOfStatus(int status);

private:
    bool targetFlags_internal(const std::string& target, uint32_t& flags);

    uint32_t mDefaultFlags;
    std::map<std::string, uint32_t> mTargetFlags;
};

}  // namespace Tovik
