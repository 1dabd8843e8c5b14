/*
 * Checks when the download helper makes extra traffic during a burst of transfers, and that its
 * count of running transfers does not drop below zero. Increments and decrements mark the start
 * and end of transfers, and the test pumps the helper's main queue before it looks at the outcome.
 * Each test gives the helper a queue of its own; the traffic test adds a hand-moved clock and a
 * loopback server that counts requests.
 */
#include "Analytics/Network/QXDDownloadHelper.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"

#include "../../Platform/ServicesTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace Tovik;
using TestSupport::LoopbackServer;
using TestSupport::TempDir;

TEST(QXDDownloadHelperTest, TrafficOnlyForLongBurstsWithTheOptionOnWiFi) {
    LoopbackServer server;
    std::atomic<int> heads{0};
    // httplib hands HEAD requests to Get handlers, so the method is checked here. The count is
    // atomic because handlers run on server threads.
    server.server.Get(R"(/network/(\d+)\.gif)", [&](const httplib::Request& req, httplib::Response&) {
        int n = std::stoi(req.matches[1]);
        if (req.method == "HEAD" && n >= 1 && n <= 10) ++heads;
    });
    server.start();
    const std::string host = "127.0.0.1:" + std::to_string(server.port());

    struct Case {
        const char* name;
        bool option;
        int status;
        bool hasHost;
        double endsAfter;  // seconds on the helper's clock until the last transfer ends
        bool traffic;
    };
    const Case cases[] = {
        {.name = "option off", .option = false, .status = 2, .hasHost = true, .endsAfter = 8, .traffic = false},
        {.name = "carrier network", .option = true, .status = 1, .hasHost = true, .endsAfter = 8, .traffic = false},
        {.name = "no traffic host", .option = true, .status = 2, .hasHost = false, .endsAfter = 8, .traffic = false},
        {.name = "short burst", .option = true, .status = 2, .hasHost = true, .endsAfter = 4.9, .traffic = false},
        {.name = "long burst", .option = true, .status = 2, .hasHost = true, .endsAfter = 8, .traffic = true},
    };
    for (const Case& c : cases) {
        TempDir folder;
        UserDefaults defaults(folder / "defaults.json");
        if (c.option) defaults.setBool(QXDDownloadHelper::kQXDDownloadHelperKey, true);
        MainQueue main;
        main.makeCurrentThreadMain();
        double now = 100.0;
        // Time moves only when now is changed, so a burst of 8 seconds takes no real waiting.
        main.setClock([&] { return now; });
        QXDDownloadHelper::Setup setup;
        setup.mainQueue = &main;
        setup.defaults = &defaults;
        setup.networkStatus = [&] { return c.status; };
        setup.trafficHost = c.hasHost ? host : std::string();
        QXDDownloadHelper helper(setup);
        heads = 0;

        helper.incrementDownloadCount();
        helper.incrementDownloadCount();
        main.pump();
        main.pump();
        now += 1.0;
        helper.decrementDownloadCount();
        main.pump();
        // The short burst counts as enabled too: the helper is armed at first, and only elapsed
        // time decides whether traffic starts.
        bool enabled = c.option && c.status == 2 && c.hasHost;
        EXPECT_EQ(helper.helperState(), enabled ? QXDDownloadHelper::Armed : QXDDownloadHelper::Idle) << c.name;
        // The second transfer is still running.
        now += c.endsAfter - 1.0;
        // The clock stands at 104.9 for the short burst, which is too early for traffic, and at
        // 108 for the other cases.
        main.pump();
        if (c.traffic) {
            EXPECT_EQ(helper.helperState(), QXDDownloadHelper::Running) << c.name;
            EXPECT_EQ(helper.trafficThreadCount(), 2u) << c.name;
            EXPECT_TRUE(main.runUntil([&] { return heads >= 2; }, 5.0)) << c.name;
        } else {
            EXPECT_EQ(helper.trafficThreadCount(), 0u) << c.name;
        }
        helper.decrementDownloadCount();
        main.pump();
        EXPECT_EQ(helper.helperState(), QXDDownloadHelper::Idle) << c.name;
        EXPECT_EQ(helper.trafficThreadCount(), 0u) << c.name;
        EXPECT_EQ(helper.downloadCount(), 0) << c.name;
        // Read once the thread count is zero, so a later request would show as a difference even
        // after the clock jumps 10 seconds.
        int after = heads;
        now += 10.0;
        main.pump();
        EXPECT_EQ(heads, after) << c.name << ": traffic stops with the last transfer";
        if (!c.traffic) {
            EXPECT_EQ(heads, 0) << c.name;
        }
    }
}

TEST(QXDDownloadHelperTest, CountNeverGoesBelowZero) {
    TempDir folder;
    UserDefaults defaults(folder / "defaults.json");
    MainQueue main;
    main.makeCurrentThreadMain();
    QXDDownloadHelper::Setup setup;
    setup.mainQueue = &main;
    setup.defaults = &defaults;
    QXDDownloadHelper helper(setup);
    // A decrement at zero is dropped and not owed: the count goes 0, 1, 0, 0, so the increment
    // after it still registers.
    helper.decrementDownloadCount();
    helper.incrementDownloadCount();
    helper.decrementDownloadCount();
    helper.decrementDownloadCount();
    main.pump();
    EXPECT_EQ(helper.downloadCount(), 0);
}
