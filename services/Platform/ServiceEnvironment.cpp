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
    return std::string(home && home[0] ? home : "/tmp") + "/.cache/tovik";
}

}  // namespace Tovik
