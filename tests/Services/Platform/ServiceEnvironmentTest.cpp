#include "Platform/ServiceEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using Tovik::ServiceEnvironment;

// A home that is unset or relative gives no folder at all, rather than one
// under a shared folder such as /tmp that another user could make first: the
// shell then keeps its caches in the player's own folder.
TEST(ServiceEnvironmentTest, CachesFolderFollowsXdgCacheHomeThenHome) {
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    } saved[] = {{"XDG_CACHE_HOME", false, ""}, {"HOME", false, ""}};
    for (Saved& s : saved) {
        const char* value = getenv(s.name);
        s.set = value != nullptr;
        s.value = value ? value : "";
    }
    struct Case {
        const char* cacheHome;  // null: unset
        const char* home;       // null: unset
        std::string expected;
    };
    const Case cases[] = {
        {.cacheHome = "/var/cache/player", .home = "/home/player", .expected = "/var/cache/player/tovik"},
        // A relative value is not a usable base (the XDG rule): the default applies.
        {.cacheHome = "relative/cache", .home = "/home/player", .expected = "/home/player/.cache/tovik"},
        {.cacheHome = nullptr, .home = "/home/player", .expected = "/home/player/.cache/tovik"},
        {.cacheHome = nullptr, .home = nullptr, .expected = ""},
        {.cacheHome = nullptr, .home = "", .expected = ""},
        {.cacheHome = "relative/cache", .home = "relative/home", .expected = ""},
    };
    for (const Case& c : cases) {
        if (c.cacheHome) setenv("XDG_CACHE_HOME", c.cacheHome, 1);
        else unsetenv("XDG_CACHE_HOME");
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(ServiceEnvironment::defaultCachesFolder(), c.expected)
            << "XDG_CACHE_HOME " << (c.cacheHome ? c.cacheHome : "unset") << ", HOME " << (c.home ? c.home : "unset");
    }
    for (const Saved& s : saved) {
        if (s.set) setenv(s.name, s.value.c_str(), 1);
        else unsetenv(s.name);
    }
}
