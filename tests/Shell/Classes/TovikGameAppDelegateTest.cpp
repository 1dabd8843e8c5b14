/*
 * Drives the application delegate through launch notifications, notifications received while
 * running, push registration, link checking, the advertising id and a whole launch. Each
 * notification test registers a counting callback for the "open" command, hands the delegate its
 * input, then compares the count and the badge history with a table row. PushCommand and
 * PushRegistry are shared by the whole process, so the notification fixtures reset them around
 * their tests. The whole launch runs in a child process, which keeps its analytics client out of
 * the other tests.
 */
#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameViewController.h"

#include "Analytics/QXDAnalytics.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Messaging/PushCommand.h"
#include "Platform/UserDefaults.h"
#include "System/PushRegistry.h"
#include "Utilities/Callback.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include <string>
#include <vector>

using Tovik::PushRegistry;
using Tovik::TovikGameAppDelegate;

namespace {

// The shared user defaults settle on their file at first use, once per
// process: every test here uses the same folder, which lives as long.
const std::string& defaultsFile() {
    static TestSupport::TempDir folder;
    static const std::string path = folder / "UserDefaults.json";
    // Repeating this on later calls changes nothing, since the static path is the same each time.
    // It has to come before the first use of the shared defaults.
    Tovik::UserDefaults::setStandardPath(path);
    return path;
}

struct DelegateCommandCounter {
    void hit(void*) { ++count; }
    int count = 0;
};

// One launch and its expected outcome. The badge list is the full history in order, so {} means
// the badge was never set and {0, 0} that it was cleared twice.
struct LaunchCase {
    const char* name;
    TovikGameAppDelegate::LaunchOptions options;
    int commandsRun;
    std::vector<int> badges;
};

class LaunchOptionsTest : public ::testing::TestWithParam<LaunchCase> {
protected:
    void SetUp() override {
        defaultsFile();
        Quendal::PushCommand::Get().resetToDefaults();
        PushRegistry::shared().reset();
    }
    void TearDown() override {
        Quendal::PushCommand::Get().resetToDefaults();
        PushRegistry::shared().reset();
    }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LaunchCase; without it, failures would print the struct as raw bytes.
void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

TovikGameAppDelegate::LaunchNotification withURI(const std::string& uri) {
    return {true, true, uri};
}

// The outside services are started by the program's own run (AppProgramTest):
// the analytics client keeps connections of its own for the life of the process.
TEST_P(LaunchOptionsTest, OnlyAGameLinkReachesThePushCommandsAndTheBadgeIsReset) {
    const LaunchCase& c = GetParam();
    DelegateCommandCounter counter;
    auto callback = Quendal::makeCallback(&counter, &DelegateCommandCounter::hit);
    // Registration takes a raw pointer, so the local callback keeps ownership and has to stay
    // alive until the commands have run.
    Quendal::PushCommand::Get().Register(callback.get(), "open", "", "");

    TovikGameAppDelegate delegate(nullptr, {"key", "secret", "tracker", "1234567", "publisher"});
    delegate.readLaunchOptions(c.options);
    // The count is read only after this resume, which follows the reading of the options; the
    // callback is registered before both.
    Quendal::PushCommand::Get().ResumeNotifications();

    EXPECT_EQ(counter.count, c.commandsRun);
    EXPECT_EQ(PushRegistry::shared().badgeHistory(), c.badges);
    EXPECT_TRUE(delegate.initialBootup());
}

// Each notification present clears the badge once, whether or not its link is accepted:
// ForeignScheme runs 0 commands yet expects {0}, and BothNotifications expects 2 commands and {0,
// 0}. The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchOptionsTest,
    ::testing::Values(LaunchCase{"None", {}, 0, {}},
                      LaunchCase{"RemoteWithoutURI", {{true, false, ""}, {}}, 0, {0}},
                      LaunchCase{"RemoteGameLink", {withURI("tovikgame://open:5"), {}}, 1, {0}},
                      LaunchCase{"LocalGameLink", {{}, withURI("tovikgame://open:6")}, 1, {0}},
                      LaunchCase{"ForeignScheme", {withURI("http://open:5"), {}}, 0, {0}},
                      LaunchCase{"BothNotifications", {withURI("tovikgame://open:1"), withURI("tovikgame://open:2")},
                                 2, {0, 0}}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return info.param.name; });

struct ReceivedCase {
    const char* name;
    bool remote;
    TovikGameAppDelegate::ApplicationState state;
    TovikGameAppDelegate::ReceivedNotification notification;
    int commandsRun;
    std::vector<int> badges;
};

class ReceivedNotificationTest : public ::testing::Test {
protected:
    void TearDown() override {
        Quendal::PushCommand::Get().resetToDefaults();
        PushRegistry::shared().reset();
    }
};

// While running, a remote notification's game link is carried out in every
// state; a local one only when it woke the application, which also clears
// the badge.
TEST_F(ReceivedNotificationTest, RemoteCommandsRunInEveryStateLocalOnesOnlyWhenTheyWokeTheApplication) {
    using State = TovikGameAppDelegate::ApplicationState;
    const TovikGameAppDelegate::ReceivedNotification link{true, "tovikgame://open:7"};
    // The remote rows expect no badge change. The last row shows that a local notification which
    // woke the application clears the badge even without a link to run.
    const ReceivedCase cases[] = {
        {"remote, active", true, State::StateActive, link, 1, {}},
        {"remote, background", true, State::StateBackground, link, 1, {}},
        {"remote, foreign scheme", true, State::StateActive, {true, "http://open:7"}, 0, {}},
        {"remote, no command", true, State::StateInactive, {}, 0, {}},
        {"local, active", false, State::StateActive, link, 0, {}},
        {"local, inactive", false, State::StateInactive, link, 1, {0}},
        {"local, background", false, State::StateBackground, link, 1, {0}},
        {"local, background, no command", false, State::StateBackground, {}, 0, {0}},
    };
    for (const ReceivedCase& c : cases) {
        // TearDown runs only once, after the whole loop, so each row has to clear the shared state
        // left by the one before.
        PushRegistry::shared().reset();
        Quendal::PushCommand::Get().resetToDefaults();
        DelegateCommandCounter counter;
        auto callback = Quendal::makeCallback(&counter, &DelegateCommandCounter::hit);
        Quendal::PushCommand::Get().Register(callback.get(), "open", "", "");
        Quendal::PushCommand::Get().ResumeNotifications();
        // Declared before the delegate, which is given its address, so that it is destroyed after
        // it.
        Tovik::TovikGameViewController controller(nullptr, nullptr, {});
        TovikGameAppDelegate delegate(&controller, {"key", "secret", "tracker", "1234567", "publisher"});
        if (c.remote) delegate.didReceiveRemoteNotification(c.notification, c.state);
        else delegate.didReceiveLocalNotification(c.notification, c.state);
        EXPECT_EQ(counter.count, c.commandsRun) << c.name;
        EXPECT_EQ(PushRegistry::shared().badgeHistory(), c.badges) << c.name;
    }
}

TEST(PushRegistrationTest, AFailedRegistrationClearsTheFlagSoALaterAgeChangeRegistersAgain) {
    Tovik::TovikGameViewController controller(nullptr, nullptr, {});
    TovikGameAppDelegate delegate(&controller, {"key", "secret", "tracker", "1234567", "publisher"});
    controller.setHasRegisteredForPush(true);
    // A successful registration must leave the flag set; only the failure below clears it.
    delegate.didRegisterForRemoteNotificationsWithDeviceToken("token");
    EXPECT_TRUE(controller.hasRegisteredForPush());
    delegate.didFailToRegisterForRemoteNotificationsWithError("no push service");
    EXPECT_FALSE(controller.hasRegisteredForPush());
}

TEST(PushURITest, OnlyPrintableGameLinksUpToTheLimitAreAccepted) {
    const std::string link = "tovikgame://open:1";
    struct Row {
        std::string uri;
        bool accepted;
    };
    // The link has 18 characters, so padding it with the limit minus 18 lands exactly on the
    // limit, and one more is refused. The scheme must match in lower case with both slashes, and
    // the last three rows add a newline, a DEL byte and a non-ASCII letter.
    const std::vector<Row> rows = {
        {link, true},
        {link + std::string(TovikGameAppDelegate::kMaxPushURILength - link.size(), 'a'), true},
        {link + std::string(TovikGameAppDelegate::kMaxPushURILength - link.size() + 1, 'a'), false},
        {"TOVIKGAME://open:1", false},
        {"tovikgame:/open", false},
        {"", false},
        {link + "\n", false},
        {link + "\x7f", false},
        {link + "\xc3\xa9", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TovikGameAppDelegate::isAcceptablePushURI(row.uri), row.accepted) << row.uri.substr(0, 40);
    }
}

TEST(AdvertisingIdTest, TheIdIsAUUIDMadeOnceAndKeptInTheUserDefaults) {
    const std::string& file = defaultsFile();
    const std::string first = TovikGameAppDelegate::advertisingIdentifier();
    // A UUID in text form is 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(TovikGameAppDelegate::advertisingIdentifier(), first);
    // Reading through a separate UserDefaults object on the same file shows that the id was stored
    // there, not just remembered in memory.
    EXPECT_EQ(Tovik::UserDefaults(file).stringForKey("TovikAdvertisingIdentifier"), first);
}

// A whole launch in a process of its own, ended as the program ends: the
// analytics client starts, hears the launch notice (its console says
// "app_start") and posts to a loopback port that refuses; at exit the shared
// objects go in whatever order the run made them.
void launchThenExit() {
    defaultsFile();
    static TestSupport::TempDir library;
    Tovik::QXDAnalyticsSettings settings = Tovik::QXDAnalyticsSettings::shared();
    settings.endpoint = "http://127.0.0.1:9/bi";
    // The endpoint and the folder must be in place before the launch below starts the client.
    Tovik::QXDAnalyticsSettings::setShared(settings);
    Tovik::QXDAnalytics::Environment environment;
    environment.libraryFolder = library / "Library";
    Tovik::QXDAnalytics::setEnvironment(environment);
    TovikGameAppDelegate delegate(nullptr, {"key", "secret", "tracker", "1234567", "publisher"});
    delegate.didFinishLaunchingWithOptions({});
    // std::exit destroys static objects but not this function's locals, so the delegate's
    // destructor does not run. Code 3 tells a missing analytics manager apart from a normal end.
    std::exit(Tovik::QXDAnalytics::sharedAnalyticsManager() != nullptr ? 0 : 3);
}

TEST(LaunchTest, TheLaunchNoticeReachesTheAnalyticsClientAndTheProcessEndsCleanly) {
    // The threadsafe style runs the test program anew for the child, so the launch begins with
    // fresh statics instead of those earlier tests have set up. The "app_start" pattern is matched
    // against the child's stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(launchThenExit(), testing::ExitedWithCode(0), "app_start");
}

}  // namespace
