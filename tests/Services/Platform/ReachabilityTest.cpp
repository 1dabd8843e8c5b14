/*
 * Checks how network state is reduced to flags and to a status number, and when a change is
 * announced. The fake provider is driven directly, while the system one reads route tables from a
 * temporary folder that the tests rewrite. Notices arrive through a MainQueue, so a test changes
 * something, runs the queue and then compares a running count. Host names are answered later than
 * they are asked for, so those tests wait on the queue with a time limit.
 */
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/SystemReachability.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>

using Tovik::FakeReachability;
using Tovik::MainQueue;
using Tovik::ReachabilityProvider;
using Tovik::SystemReachability;
using namespace Tovik;

namespace {

// The layout of Linux's /proc/net/route. Addresses are hexadecimal with their bytes reversed on a
// little-endian machine: 0102A8C0 reads from the right as C0 A8 02 01, or 192.168.2.1.
const char kRouteHeader[] = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Default route via 192.168.2.1 and the directly attached 192.168.2.0/24.
const char kDefaultRoute[] = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
// The placeholder is the Use column, a traffic counter, so two tables can differ without any route
// differing. The mask 00FFFFFF is 255.255.255.0.
const char kLocalNet[] = "eth0\t0002A8C0\t00000000\t0001\t0\t%d\t100\t00FFFFFF\t0\t0\t0\n";

std::string localNet(int use) {
    char line[128];
    snprintf(line, sizeof(line), kLocalNet, use);
    return line;
}

}  // namespace

TEST(ReachabilityTest, StatusRuleOnFlagWords) {
    struct Case {
        const char* name;
        uint32_t flags;
        int status;
    };
    // A required connection cancels reachability unless the carrier flag is also set. A transient
    // carrier connection gives 1 where other usable ones give 2, and no flag counts without the
    // reachable one.
    const Case cases[] = {
        {.name = "nothing", .flags = 0, .status = 0},
        {.name = "reachable", .flags = kReachabilityReachable, .status = 2},
        {.name = "needs a connection", .flags = kReachabilityReachable | kReachabilityConnectionRequired, .status = 0},
        {.name = "needs a carrier connection",
         .flags = kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsWWAN, .status = 2},
        {.name = "transient carrier",
         .flags = kReachabilityReachable | kReachabilityTransientConnection | kReachabilityIsWWAN, .status = 1},
        {.name = "connection required alone", .flags = kReachabilityConnectionRequired, .status = 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReachabilityProvider::statusOfFlags(c.flags), c.status) << c.name;
}

TEST(ReachabilityTest, FakeAnnouncesEachChangeOnce) {
    // Declared before the provider that is given its address, so it is destroyed after it.
    MainQueue queue;
    FakeReachability fake(&queue);
    int notices = 0;
    fake.setChangeHandler([&] { ++notices; });
    struct Step {
        int status;
        int notices;
    };
    // The notice counts are running totals. The first step sets 2 and expects no notice, so 2 is
    // also the status the fake starts with. Repeating 0 adds nothing.
    const Step steps[] = {{.status = 2, .notices = 0}, {.status = 0, .notices = 1}, {.status = 0, .notices = 1},
                          {.status = 1, .notices = 2}, {.status = 2, .notices = 3}};
    for (const Step& step : steps) {
        fake.setNetworkStatus(step.status);
        queue.pump();
        EXPECT_EQ(fake.networkStatus(), step.status);
        EXPECT_EQ(notices, step.notices) << "after status " << step.status;
    }
    fake.setTargetFlags("10.1.2.3", kReachabilityReachable | kReachabilityIsDirect);
    // Setting the same flags again is not a change, so the total goes from 3 to 4 and not to 5.
    fake.setTargetFlags("10.1.2.3", kReachabilityReachable | kReachabilityIsDirect);
    queue.pump();
    EXPECT_EQ(notices, 4);
    uint32_t flags = 0;
    ASSERT_TRUE(fake.addressFlags("10.1.2.3", flags));
    EXPECT_EQ(flags, kReachabilityReachable | kReachabilityIsDirect);
    ASSERT_TRUE(fake.hostFlags("unset.example", flags));
    EXPECT_EQ(flags, kReachabilityReachable);  // follows the default route
}

TEST(ReachabilityTest, SystemRoutesGiveFlagsAndOneNoticePerChange) {
    TestSupport::TempDir proc;
    // The folder stands in for the system's route files and is filled before the provider is
    // built, so the first status already reflects a default route.
    proc.write("route", std::string(kRouteHeader) + kDefaultRoute + localNet(0));
    proc.write("ipv6_route", "");
    MainQueue queue;
    SystemReachability system(proc.path(), false, &queue);
    int notices = 0;
    system.setChangeHandler([&] { ++notices; });
    EXPECT_EQ(system.networkStatus(), 2);

    struct Case {
        const char* address;
        uint32_t flags;
    };
    const Case cases[] = {
        {.address = "192.168.2.40", .flags = kReachabilityReachable | kReachabilityIsDirect},
        {.address = "203.0.113.9", .flags = kReachabilityReachable},
        {.address = "127.0.0.1", .flags = kReachabilityReachable | kReachabilityIsLocalAddress | kReachabilityIsDirect},
    };
    for (const Case& c : cases) {
        uint32_t flags = 0;
        ASSERT_TRUE(system.addressFlags(c.address, flags)) << c.address;
        EXPECT_EQ(flags, c.flags) << c.address;
    }
    uint32_t flags = 0;
    EXPECT_FALSE(system.addressFlags("not an address", flags));

    // Traffic counters move without any change of route: no notice.
    proc.write("route", std::string(kRouteHeader) + kDefaultRoute + localNet(17));
    system.refresh();
    queue.pump();
    EXPECT_EQ(notices, 0);
    // The default route goes away: one notice, status 0, the local net still direct.
    proc.write("route", std::string(kRouteHeader) + localNet(17));
    system.refresh();
    // The second refresh sees the same table, so the one removal still gives one notice.
    system.refresh();
    queue.pump();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(system.networkStatus(), 0);
    // The call succeeds with no flags set: having no route is a valid answer. False is what the
    // unreadable address above got.
    ASSERT_TRUE(system.addressFlags("203.0.113.9", flags));
    EXPECT_EQ(flags, 0u);
    // An IPv6 default route alone is a way out too.
    proc.write("ipv6_route",
               "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
               "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n");
    system.refresh();
    queue.pump();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(system.networkStatus(), 2);
}

TEST(ReachabilityTest, HostNamesResolveOnAWorkerAndAnnounceTheAnswer) {
    TestSupport::TempDir proc;
    proc.write("route", std::string(kRouteHeader) + kDefaultRoute);
    proc.write("ipv6_route", "");
    MainQueue queue;
    SystemReachability system(proc.path(), false, &queue);
    int notices = 0;
    system.setChangeHandler([&] { ++notices; });
    uint32_t flags = 0;
    // The call that returns false also starts the lookup that the next line waits for.
    EXPECT_FALSE(system.hostFlags("localhost", flags));  // not yet known, never blocks
    ASSERT_TRUE(queue.runUntil([&] { return notices == 1; }, 10.0));
    ASSERT_TRUE(system.hostFlags("localhost", flags));
    // Tests one bit, since a local address may carry other flags as well.
    EXPECT_TRUE(flags & kReachabilityReachable);
}

// A player who starts with no name service gets the network back: the failed
// answer is asked again 30 s later on the main queue's clock, and at once
// when the routes change.
TEST(ReachabilityTest, AHostThatFailedToResolveIsAskedAgainLater) {
    TestSupport::TempDir proc;
    proc.write("route", std::string(kRouteHeader) + kDefaultRoute);
    proc.write("ipv6_route", "");
    MainQueue queue;
    // The clock reads this variable by reference, so assigning to it moves time without any real
    // waiting.
    double now = 100.0;
    queue.setClock([&] { return now; });
    SystemReachability system(proc.path(), false, &queue);
    // Atomic because the resolver runs on a worker thread while the test reads and sets these.
    std::atomic<int> lookups{0};
    std::atomic<bool> resolves{false};
    system.setResolver([&](const std::string&, SystemReachability::HostAddresses& addresses) {
        ++lookups;
        if (!resolves) return false;
        addresses.ipv4 = {"203.0.113.9"};
        return true;
    });
    int notices = 0;
    system.setChangeHandler([&] { ++notices; });
    uint32_t flags = 0;
    EXPECT_FALSE(system.hostFlags("probe.example", flags));
    // A failed lookup is an answer too and is announced. The clock still says 100, so the next
    // attempt is due at 130.
    ASSERT_TRUE(queue.runUntil([&] { return notices == 1; }, 10.0));

    // From here a lookup would succeed, so a step that stays unreachable shows that the old answer
    // was kept.
    resolves = true;
    struct Step {
        double after;  // seconds since the last answer
        int lookups;   // lookups made once the step has settled
        bool reachable;
    };
    const Step steps[] = {
        {.after = 0.0, .lookups = 1, .reachable = false},
        {.after = 29.9, .lookups = 1, .reachable = false},
        {.after = 30.0, .lookups = 2, .reachable = false},  // asked again; the old answer stands meanwhile
    };
    for (const Step& step : steps) {
        now = 100.0 + step.after;
        ASSERT_TRUE(system.hostFlags("probe.example", flags)) << step.after;
        EXPECT_EQ((flags & kReachabilityReachable) != 0, step.reachable) << step.after;
        // Each answer brings one notice, so the two counts match once a step has settled. In the
        // first two steps the condition already holds; in the third it needs the second lookup to
        // finish.
        queue.runUntil([&] { return lookups == step.lookups && notices == step.lookups; }, 10.0);
        EXPECT_EQ(lookups, step.lookups) << step.after;
    }
    ASSERT_TRUE(system.hostFlags("probe.example", flags));
    EXPECT_TRUE(flags & kReachabilityReachable);

    // The default route goes: the name is looked up again without waiting.
    proc.write("route", std::string(kRouteHeader) + localNet(0));
    system.refresh();
    // Two notices came before this. The route change and the new answer bring the total to at
    // least four.
    ASSERT_TRUE(queue.runUntil([&] { return lookups == 3 && notices >= 4; }, 10.0));
    ASSERT_TRUE(system.hostFlags("probe.example", flags));
    EXPECT_FALSE(flags & kReachabilityReachable);
}
