/*
 * Answers reachability questions from flag words set by hand. The setters store a word and call
 * announceChange(), and the queries read the stored words back.
 */
#include "Platform/FakeReachability.h"

namespace Tovik {

FakeReachability::FakeReachability(MainQueue* mainQueue) : ReachabilityProvider(mainQueue), mDefaultFlags(flagsOfStatus(2)) {}

uint32_t FakeReachability::flagsOfStatus(int status) {
    switch (status) {
        case 1: return kReachabilityReachable | kReachabilityTransientConnection | kReachabilityIsWWAN;
        case 2: return kReachabilityReachable;
        default: return 0;
    }
}

void FakeReachability::setNetworkStatus(int status) {
    uint32_t flags = flagsOfStatus(status);
    if (flags == mDefaultFlags) return;
    mDefaultFlags = flags;
    announceChange();
}

void FakeReachability::setDefaultRouteFlags(uint32_t flags) {
    if (flags == mDefaultFlags) return;
    mDefaultFlags = flags;
    announceChange();
}

// The first entry for a target counts as a change even when its flags equal the default route's,
// because the target stops following that route from then on.
void FakeReachability::setTargetFlags(const std::string& target, uint32_t flags) {
    auto it = mTargetFlags.find(target);
    if (it != mTargetFlags.end() && it->second == flags) return;
    mTargetFlags[target] = flags;
    announceChange();
}

// True means the question was answered; with no route the flags are 0 and the result is still
// true.
bool FakeReachability::defaultRouteFlags(uint32_t& flags) {
    flags = mDefaultFlags;
    return true;
}

bool FakeReachability::targetFlags_internal(const std::string& target, uint32_t& flags) {
    auto it = mTargetFlags.find(target);
    flags = it == mTargetFlags.end() ? mDefaultFlags : it->second;
    return true;
}

// Addresses and host names share one map, keyed by the text as given.
bool FakeReachability::addressFlags(const std::string& dottedAddress, uint32_t& flags) {
    return targetFlags_internal(dottedAddress, flags);
}

bool FakeReachability::hostFlags(const std::string& hostName, uint32_t& flags) {
    return targetFlags_internal(hostName, flags);
}

}  // namespace Tovik
