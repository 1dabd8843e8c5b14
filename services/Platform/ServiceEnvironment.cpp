#include "Platform/ServiceEnvironment.h"

#include <cstdlib>

namespace Tovik {

namespace {

ServiceEnvironment& sharedEnvironment() {
    static ServiceEnvironment environment;
    return environment;
}

}  // namespace

const ServiceEnvironment& ServiceEnvironment::shared() { return sharedEnvironment(); }

void ServiceEnvironment::setShared(const ServiceEnvironment& environment) { sharedEnvironment() = environment; }

std::string ServiceEnvironment::defaultCachesFolder() {
    const char* cache = getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/tovik";
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/tovik";
    // No shared stand-in such as "/tmp/.cache": another user of the machine
    // could make it first and read or plant what the downloads keep there.
    return std::string();
}

}  // namespace Tovik
