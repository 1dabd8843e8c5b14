#include "Analytics/QXDAnalytics.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include "Analytics/Network/QXDDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tovik;

namespace {

// A whole run in a process of its own, ended as a program ends: static
// objects are destroyed in the reverse order of their making, which is what
// the shell's exit meets. The client is made before anything asked for the
// notification centre, so the centre is the younger of the two.
void runClientThenExit(bool postLaunchNotice) {
    // Made before the client, so they outlive it at exit.
    static TestSupport::TempDir dir;
    static UserDefaults defaults(dir / "UserDefaults.json");
    static QXDDevice device(defaults);
    QXDAnalytics::Environment environment;
    environment.defaults = &defaults;
    environment.device = &device;
    environment.libraryFolder = dir / "Library";
    QXDAnalytics::setEnvironment(environment);
    // Port 9 on the loopback refuses at once: nothing leaves the machine.
    if (!QXDAnalytics::initWithURL("http://127.0.0.1:9/exit", "key", "secret")) std::exit(3);
    if (postLaunchNotice) {
        NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationDidFinishLaunchingNotification);
        MainQueue::shared().runUntil([] { return false; }, 0.2);
    }
    std::exit(0);
}

}  // namespace

TEST(QXDAnalyticsExitTest, AClientMadeBeforeTheCentreLeavesItCleanlyAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runClientThenExit(false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(runClientThenExit(true), testing::ExitedWithCode(0), "");
}
