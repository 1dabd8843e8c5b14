/*
 * Checks how reachability flags turn into the status numbers 0, 1 and 2, and when a change is
 * announced. A fake provider is installed as the shared one before each test; the tests set flags
 * on it and then question the object under test. Changes travel through the shared main queue, so
 * the tests pump it before they count notices. To listen, an object needs notifications switched
 * on and then a question, which registers it for changes.
 */
#include "Analytics/Network/QXDReachability.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

const uint32_t R = kReachabilityReachable;
const uint32_t C = kReachabilityConnectionRequired;
const uint32_t T = kReachabilityTransientConnection;
const uint32_t W = kReachabilityIsWWAN;
const uint32_t D = kReachabilityIsDirect;

class QXDReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override { ReachabilityProvider::setShared(fake); }
    void TearDown() override {
        // Changes still waiting on the shared main queue are delivered while the fake is in place,
        // so they do not spill into the next test.
        MainQueue::shared().pump();
        ReachabilityProvider::setShared(nullptr);
    }
    std::shared_ptr<FakeReachability> fake = std::make_shared<FakeReachability>();
};

}  // namespace

TEST_F(QXDReachabilityTest, FlagRules) {
    struct Case {
        const char* name;
        uint32_t defaultRoute;
        uint32_t host;
        uint32_t linkLocal;
        int internet;
        int remoteHost;
        int localWiFi;
    };
    // R | C alone gives 0, but with W added it gives 2, while R | T | W gives 1. R | D separates
    // the three questions: no internet through a direct default route, yet the host and the local
    // network both count as 2. The link-local target needs D, as plain R gives 0 for it in the
    // transient case.
    const Case cases[] = {
        {.name = "needs a connection, no carrier", .defaultRoute = R | C, .host = R | C, .linkLocal = 0, .internet = 0,
         .remoteHost = 0, .localWiFi = 0},
        {.name = "needs a carrier connection", .defaultRoute = R | C | W, .host = R | C | W, .linkLocal = 0, .internet = 2,
         .remoteHost = 2, .localWiFi = 0},
        {.name = "ad-hoc default route, host on it", .defaultRoute = R | D, .host = R | D, .linkLocal = R | D,
         .internet = 0, .remoteHost = 2, .localWiFi = 2},
        {.name = "transient carrier", .defaultRoute = R | T | W, .host = R | T | W, .linkLocal = R, .internet = 1,
         .remoteHost = 1, .localWiFi = 0},
        {.name = "plain route", .defaultRoute = R, .host = R, .linkLocal = 0, .internet = 2, .remoteHost = 2,
         .localWiFi = 0},
        {.name = "nothing", .defaultRoute = 0, .host = 0, .linkLocal = 0, .internet = 0, .remoteHost = 0, .localWiFi = 0},
    };
    for (const Case& c : cases) {
        fake->setDefaultRouteFlags(c.defaultRoute);
        fake->setTargetFlags("probe.test", c.host);
        // The local Wi-Fi question is answered from the link-local network address, so its flags
        // are set under that text.
        fake->setTargetFlags("169.254.0.0", c.linkLocal);
        QXDReachability reachability;
        reachability.setHostName("probe.test");
        EXPECT_EQ(reachability.internetConnectionStatus(), c.internet) << c.name;
        EXPECT_EQ(reachability.remoteHostStatus(), c.remoteHost) << c.name;
        EXPECT_EQ(reachability.localWiFiConnectionStatus(), c.localWiFi) << c.name;
        EXPECT_EQ(reachability.isHostReachable("probe.test"), c.remoteHost > 0) << c.name;
    }
}

TEST_F(QXDReachabilityTest, HostQuestionsLeaveTheSharedFieldsAlone) {
    fake->setTargetFlags("down.test", 0);
    QXDReachability reachability;
    reachability.setHostName("probe.test");
    EXPECT_FALSE(reachability.isHostReachable("down.test"));
    EXPECT_FALSE(reachability.isHostReachable(""));
    EXPECT_EQ(reachability.hostName(), "probe.test");
    // Unlike isHostReachable, this call stores the host of the URL as hostName. Text that is no
    // URL gives status 0.
    EXPECT_EQ(reachability.internetConnectionStatusForURL("http://down.test/x"), 0);
    EXPECT_EQ(reachability.hostName(), "down.test");
    EXPECT_EQ(reachability.internetConnectionStatusForURL("not a url"), 0);
}

TEST_F(QXDReachabilityTest, OneNoticePerChangeOfAnyScheduledTarget) {
    NotificationCenter center;
    QXDReachability reachability(&center);
    std::vector<std::pair<int64_t, int64_t>> notices;
    center.addObserver(QXDReachabilityChangedNotification, &reachability, [&](const PostedNotification& n) {
        notices.emplace_back(n.userInfo.find(QXDReachabilityPreviousStatusKey)->integerValue(),
                             n.userInfo.find(QXDReachabilityCurrentStatusKey)->integerValue());
    });
    // Made while notifications were off: nothing is scheduled, nothing heard.
    fake->setTargetFlags("other.test", 0);
    MainQueue::shared().pump();
    EXPECT_TRUE(notices.empty());

    reachability.setNetworkStatusNotificationsEnabled(true);
    reachability.setHostName("probe.test");
    // The answer is not used: asking is what starts the listening.
    reachability.remoteHostStatus();
    struct Step {
        const char* name;
        std::function<void()> change;
        int64_t previous;
        int64_t current;
    };
    // The statuses in a notice are not those of the host: losing only the host gives 2 and 2, yet
    // still counts as a change. Each step starts from the status the step before left behind: 2,
    // then 0, then 1.
    const Step steps[] = {
        {.name = "host goes away", .change = [&] { fake->setTargetFlags("probe.test", 0); }, .previous = 2, .current = 2},
        {.name = "default route lost", .change = [&] { fake->setNetworkStatus(0); }, .previous = 2, .current = 0},
        {.name = "carrier back", .change = [&] { fake->setNetworkStatus(1); }, .previous = 0, .current = 1},
    };
    size_t expected = 0;
    for (const Step& step : steps) {
        step.change();
        MainQueue::shared().pump();
        ASSERT_EQ(notices.size(), ++expected) << step.name;
        EXPECT_EQ(notices.back().first, step.previous) << step.name;
        EXPECT_EQ(notices.back().second, step.current) << step.name;
    }
    reachability.stopListeningForReachabilityChanges();
    fake->setNetworkStatus(2);
    MainQueue::shared().pump();
    EXPECT_EQ(notices.size(), expected);
}

// A short-lived probe takes the provider's change handler from the long-lived
// object and is destroyed while the provider lives on: a change already on
// its way must not reach the probe, and the long-lived object hears changes
// again from its next question on.
TEST_F(QXDReachabilityTest, AnObjectGoneBeforeItsProviderIsNeverCalledBack) {
    NotificationCenter center;
    QXDReachability lasting(&center);
    int lastingNotices = 0;
    int probeNotices = 0;
    center.addObserver(QXDReachabilityChangedNotification, &lasting, [&](const PostedNotification&) { ++lastingNotices; });
    // With no object given, this observer hears other senders as well. It only compares the
    // sender's address and does not touch the object, which may be gone by then.
    center.addObserver(QXDReachabilityChangedNotification, nullptr, [&](const PostedNotification& n) {
        if (n.object != &lasting) ++probeNotices;
    });
    lasting.setNetworkStatusNotificationsEnabled(true);
    lasting.setHostName("probe.test");
    lasting.remoteHostStatus();

    auto probe = std::make_unique<QXDReachability>(&center);
    probe->setNetworkStatusNotificationsEnabled(true);
    probe->setHostName("other.test");
    probe->remoteHostStatus();
    fake->setNetworkStatus(0);
    // The probe goes after the change is queued and before the pump, which is the window under
    // test.
    probe.reset();
    MainQueue::shared().pump();
    EXPECT_EQ(probeNotices, 0);

    lasting.remoteHostStatus();
    fake->setNetworkStatus(2);
    MainQueue::shared().pump();
    // The first change came while the probe held the handler, so only the change to 2, made after
    // the new question, is counted.
    EXPECT_EQ(lastingNotices, 1);
    EXPECT_EQ(probeNotices, 0);
}
