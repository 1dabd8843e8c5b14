/*
 * Takes the application delegate through launch, background, return and end, and checks that a
 * loopback backend receives the matching analytics call for each. Endpoint, network status, clock
 * and storage paths are all replaced before the delegate is made, so the launch already uses them.
 * Each step is awaited before the next begins. The outcome leaves the child process as its exit
 * code and a line on the error stream, which the test matches.
 */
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
#include <cstdio>
#include <cstdlib>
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
// and end to the maker's backend. In a process of its own: the analytics
// client and the user defaults it makes are the process's.
void lifecycleThenExit() {
    TestSupport::TempDir dir;
    TestSupport::AnalyticsLoopbackBackend backend{kAppSecret};
    backend.start();
    Tovik::QXDAnalyticsSettings settings;
    settings.endpoint = backend.url("/velmo/bi/v1");
    Tovik::QXDAnalyticsSettings::setShared(settings);
    Tovik::QXDBackendConnection::setNetworkStatusSource([] { return 2; });
    double now = 1360933389.0;
    // The clock reads the local variable by reference, so adding 60 to it below moves the client's
    // time without any waiting.
    Tovik::QXDBackendConnection::setClock([&now] { return now; });
    Tovik::UserDefaults::setStandardPath(dir / "Library/UserDefaults.json");
    QXDAnalytics::Environment environment;
    environment.libraryFolder = dir / "Library";
    QXDAnalytics::setEnvironment(environment);

    Tovik::TovikGameViewController controller{nullptr, nullptr, {"", dir.path()}};
    Tovik::TovikGameAppDelegate delegate(&controller, {kAppKey, kAppSecret, "tracker", "1234567", "publisher"});
    delegate.didFinishLaunchingWithOptions({});
    // Runs the main queue until the backend has the method and no fetch is in flight, or the limit
    // of 10 passes. A method stays in the list once heard, so each call must name a new one.
    auto settle = [&](const char* method) {
        return MainQueue::shared().runUntil(
            [&] { return contains(backend.methods(), method) && Tovik::QXDBackendResponse::fetchesInFlight() == 0; },
            10.0);
    };
    bool heard = settle("app_start");
    delegate.applicationDidEnterBackground();
    // The wait stands left of the && so that it still runs after an earlier step was missed; the
    // other way round it would be skipped.
    heard = settle("app_background") && heard;
    now += 60;
    delegate.applicationWillEnterForeground();
    heard = settle("app_foreground") && heard;
    delegate.applicationWillTerminate();
    heard = settle("app_end") && heard;
    // The flag covers the start as well as the three later steps, so a missed app_start also ends
    // in code 3.
    std::fprintf(stderr, "%s\n", heard ? "backend heard all three" : "backend missed some");
    std::exit(heard ? 0 : 3);
}

TEST(LifecycleAnalyticsTest, TheBackendHearsTheBackgroundTheReturnAndTheEnd) {
    // The threadsafe style starts the test program anew for the child instead of continuing from a
    // fork, so threads of the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(lifecycleThenExit(), testing::ExitedWithCode(0), "backend heard all three");
}

}  // namespace
