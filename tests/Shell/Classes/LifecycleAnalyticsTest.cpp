#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/QXDAnalytics.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameViewController.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"
#include "support/AnalyticsLoopbackBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::MainQueue;
using Tovik::QXDAnalytics;

const char* const kAppKey = "3C9E0B72-5D4F-4E86-9B17-6A2D0F8C4E53";
const char* const kAppSecret = "7D51C0A4-3E6B-4F29-8A5C-0C9317B5D2E6";

bool contains(const std::vector<std::string>& methods, const char* method) {
    return std::find(methods.begin(), methods.end(), method) != methods.end();
}

// The application delegate tells the analytics client of each lifecycle step
// after the step's own work; the client reports the run's background, return
// and end to the maker's backend.
TEST(LifecycleAnalyticsTest, TheBackendHearsTheBackgroundTheReturnAndTheEnd) {
    TestSupport::TempDir dir;
    TestSupport::AnalyticsLoopbackBackend backend{kAppSecret};
    backend.start();
    Tovik::QXDAnalyticsSettings settings;
    settings.endpoint = backend.url("/velmo/bi/v1");
    Tovik::QXDAnalyticsSettings::setShared(settings);
    Tovik::QXDBackendConnection::setNetworkStatusSource([] { return 2; });
    double now = 1360933389.0;
    Tovik::QXDBackendConnection::setClock([&now] { return now; });
    Tovik::UserDefaults defaults(dir / "Library/UserDefaults.json");
    Tovik::QXDDevice device(defaults);
    QXDAnalytics::Environment environment;
    environment.defaults = &defaults;
    environment.device = &device;
    environment.libraryFolder = dir / "Library";
    QXDAnalytics::setEnvironment(environment);

    Tovik::TovikGameViewController controller{nullptr, nullptr, {"", dir.path()}};
    Tovik::TovikGameAppDelegate delegate(&controller, {kAppKey, kAppSecret, "tracker", "1234567", "publisher"});
    delegate.didFinishLaunchingWithOptions({});
    auto settle = [&](const char* method) {
        return MainQueue::shared().runUntil(
            [&] { return contains(backend.methods(), method) && Tovik::QXDBackendResponse::fetchesInFlight() == 0; },
            10.0);
    };
    ASSERT_TRUE(settle("app_start"));
    delegate.applicationDidEnterBackground();
    EXPECT_TRUE(settle("app_background"));
    now += 60;
    delegate.applicationWillEnterForeground();
    EXPECT_TRUE(settle("app_foreground"));
    delegate.applicationWillTerminate();
    EXPECT_TRUE(settle("app_end"));

    QXDAnalytics::shutdown();
    QXDAnalytics::setEnvironment(QXDAnalytics::Environment());
    Tovik::QXDBackendConnection::setNetworkStatusSource(nullptr);
    Tovik::QXDBackendConnection::setClock(nullptr);
    Tovik::QXDAnalyticsSettings::setShared(Tovik::QXDAnalyticsSettings());
}

}  // namespace
