#include "Platform/ServiceEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using Tovik::ServiceEnvironment;

TEST(ServiceEnvironmentTest, CachesFolderFollowsXdgCacheHome) {
    const char* savedCache = getenv("XDG_CACHE_HOME");
    const std::string kept = savedCache ? savedCache : "";
    struct Case {
        const char* cacheHome;  // null: unset
        std::string expected;
    };
    const char* homeVariable = getenv("HOME");
    const std::string home = homeVariable && homeVariable[0] ? homeVariable : "/tmp";
    const Case cases[] = {
        {.cacheHome = "/var/cache/player", .expected = "/var/cache/player/tovik"},
        // A relative value is not a usable base (the XDG rule): the default applies.
        {.cacheHome = "relative/cache", .expected = home + "/.cache/tovik"},
        {.cacheHome = nullptr, .expected = home + "/.cache/tovik"},
    };
    for (const Case& c : cases) {
        if (c.cacheHome) setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        else unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(ServiceEnvironment::defaultCachesFolder(), c.expected) << (c.cacheHome ? c.cacheHome : "unset");
    }
    if (savedCache) setenv("XDG_CACHE_HOME", kept.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
}
