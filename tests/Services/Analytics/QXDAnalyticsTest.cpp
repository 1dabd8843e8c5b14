/*
 * Runs the analytics client end to end against a loopback HTTP backend and checks which requests
 * arrive, how often and with which fields. A fixture owns one user folder; run() launches a client
 * on it, post() feeds it lifecycle notifications, and settle() or quiet() pumps the main queue
 * until the transfers are over. The client, its settings, both clocks and the network status are
 * process-wide, so the fixture sets them when made and resets them when destroyed, and two
 * fixtures must not be alive at once. The clocks it installs move only when a test changes now or
 * mainClock.
 */
#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDReachability.h"
#include "Analytics/QXDAnalytics.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Analytics/QXDPersistentAnalyticsConnection.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include "support/AnalyticsLoopbackBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tovik;
using TestSupport::AnalyticsLoopbackBackend;
namespace fs = std::filesystem;

namespace {

const char* const kAppKey = "3C9E0B72-5D4F-4E86-9B17-6A2D0F8C4E53";
// The client and each loopback backend are given this same secret; the tests that look at
// signatureChecked count on the two agreeing.
const char* const kAppSecret = "7D51C0A4-3E6B-4F29-8A5C-0C9317B5D2E6";

// One user folder and one backend; each run() is a launch of the
// application on that folder: fresh defaults, device and client.
struct AnalyticsFixture {
    // Declared first so that it is destroyed last: the defaults, whose file lies in this folder,
    // go before the folder does.
    TestSupport::TempDir dir;
    AnalyticsLoopbackBackend backend{kAppSecret};
    // Declared before device, which is built on a reference to it, so that the device goes first
    // when the fixture is destroyed.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<QXDDevice> device;
    // Seconds since the epoch, as the connection's clock reports them. Tests add to it to reach
    // the next second, hour or day without waiting.
    double now = 1360933389.0;
    // Drives only the main queue's timers. It is apart from now, so a test can let an hour pass
    // for the client without setting off a delayed task.
    double mainClock = 0.0;

    // The backend starts first because its URL goes into the shared settings.
    AnalyticsFixture() {
        backend.start();
        QXDAnalyticsSettings settings;
        settings.endpoint = backend.url("/velmo/bi/v1");
        QXDAnalyticsSettings::setShared(settings);
        // A fixed status takes the place of the machine's own, so posting starts out allowed
        // whatever network the tests run on.
        QXDBackendConnection::setNetworkStatusSource([] { return 2; });
        // Both clocks capture this fixture by pointer; the destructor has to take them out again,
        // or the next reader would touch a destroyed object.
        QXDBackendConnection::setClock([this] { return now; });
        MainQueue::shared().setClock([this] { return mainClock; });
    }
    // The client is shut down first, while the clocks, the defaults and the device it was given
    // still exist; the members themselves are destroyed only after this body has run.
    ~AnalyticsFixture() {
        QXDAnalytics::shutdown();
        QXDAnalytics::setEnvironment(QXDAnalytics::Environment());
        QXDBackendConnection::setNetworkStatusSource(nullptr);
        QXDBackendConnection::setClock(nullptr);
        MainQueue::shared().setClock(nullptr);
        QXDAnalyticsSettings::setShared(QXDAnalyticsSettings());
    }

    // Ends the previous run (if any) and launches the next on the same folder.
    QXDAnalytics& run(bool launchNotification = true) {
        // Has to come before the two assignments below: they destroy the objects whose raw
        // pointers the running client got through its environment.
        QXDAnalytics::shutdown();
        // New objects on the same file: whatever one run hands to the next has to come from the
        // folder, not from memory.
        defaults = std::make_unique<UserDefaults>(dir / "Library/UserDefaults.json");
        device = std::make_unique<QXDDevice>(*defaults);
        QXDAnalytics::Environment environment;
        environment.defaults = defaults.get();
        environment.device = device.get();
        environment.libraryFolder = dir / "Library";
        QXDAnalytics::setEnvironment(environment);
        QXDAnalytics* client = QXDAnalytics::initWithURL(backend.url("/velmo/bi/v1"), kAppKey, kAppSecret);
        // Without this notification no "app_start" is sent, so a test that passes false finds only
        // its own events in the queue and at the backend.
        if (launchNotification) post(QXDAnalytics::UIApplicationDidFinishLaunchingNotification);
        return *client;
    }
    void post(const char* name) { NotificationCenter::defaultCenter().post(name); }
    // Valid only after run(): before that, and after a shutdown, there is no shared client to
    // dereference.
    QXDPersistentAnalyticsConnection& queue() { return *QXDAnalytics::sharedAnalyticsManager()->connection(); }

    // Pumps until the backend has seen count requests and nothing is in flight.
    bool settle(size_t count) {
        // Both halves are needed: the backend may have counted a request whose response is still
        // on its way back. More than count requests also pass, so a test that needs an exact
        // number compares the list of methods or calls quiet() afterwards. False means that the
        // time ran out.
        return MainQueue::shared().runUntil(
            [&] { return backend.count() >= count && QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    }
    // Runs the main queue until nothing more can reach the backend unless the
    // test acts: no fetch in flight (a request is counted as it starts, on the
    // caller's thread) and no task left to run; the queue's timers go by the
    // test's own clock, which stands still meanwhile. What the backend has
    // seen then is all it will see.
    bool quiet() {
        // The order matters: pump() runs only once no fetch is in flight, and a result other than
        // zero means that a task has just run and may have started something new, so the whole
        // condition is tried again.
        return MainQueue::shared().runUntil(
            [] { return QXDBackendResponse::fetchesInFlight() == 0 && MainQueue::shared().pump() == 0; }, 10.0);
    }
    // The names come in the order the directory gives them, which is unspecified; callers use the
    // number of files or read them all.
    std::vector<std::string> backlogFiles() const {
        std::vector<std::string> names;
        // A run that never saved has no such folder, and the iterator below would throw on it.
        if (!fs::exists(dir / "Library/analytics")) return names;
        // The tries kept beside a backlog file are not requests of their own.
        for (const auto& entry : fs::recursive_directory_iterator(dir / "Library/analytics"))
            if (entry.is_regular_file() && entry.path().extension() == ".backlog") names.push_back(entry.path().string());
        return names;
    }
};

// The level is a string even when it looks like a number, which is why the data field checked
// further down has quotes around the 1.
PList context(const char* level) { return PList::dict({{"level", PList::string(level)}}); }

}  // namespace

// Has no fixture on purpose, and so relies on every earlier one having shut the shared client
// down.
TEST(QXDAnalyticsTest, BeforeInitialisationThereIsNoClient) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(QXDAnalytics::sharedAnalyticsManager(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("needs to be initialized"), std::string::npos);
}

// Three requests are expected from four happenings: the launch, the return and the move to the
// background are sent, while "page_view" shows up on the console only.
TEST(QXDAnalyticsTest, RestrictedTrackingDropsEventsButNotTheLifecycle) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run();
    // The launch request is let through before the restriction goes on, so the later count of
    // three starts from a known one.
    ASSERT_TRUE(fixture.settle(1));
    client.setRestrictedTracking(true);
    client.setDebugLogging(true);
    testing::internal::CaptureStderr();
    PList ctx = context("3");
    client.logAnalyticsEvent(std::string("page_view"), &ctx);
    std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("NOTE: \"restrictedTracking\" is set to ON"), std::string::npos);
    EXPECT_NE(console.find("scope: page_view"), std::string::npos);
    fixture.post(QXDAnalytics::UIApplicationDidEnterBackgroundNotification);
    fixture.now += 2;
    fixture.post(QXDAnalytics::UIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(fixture.settle(3));
    auto methods = fixture.backend.methods();
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"app_background", "app_foreground", "app_start"}));
}

TEST(QXDAnalyticsTest, SameEventInTheSameSecondIsQueuedOnce) {
    struct Case {
        const char* name;
        const char* secondLevel;  // null: no context at all
        double later;
        size_t queued;
    };
    const Case cases[] = {
        {"same context, same second", "3", 0.4, 1},
        {"other context", "4", 0.0, 2},
        {"next second", "3", 1.0, 2},
    };
    for (const Case& c : cases) {
        AnalyticsFixture fixture;
        QXDAnalytics& client = fixture.run(false);
        // With posting off the events stay in the outbound queue, where they can be counted
        // without a transfer racing the check.
        client.setCanUseNetwork(false);
        PList first = context("3");
        PList second = context(c.secondLevel);
        client.logAnalyticsEvent(std::string("page_view"), &first);
        fixture.now += c.later;
        client.logAnalyticsEvent(std::string("page_view"), &second);
        EXPECT_EQ(fixture.queue().outboundQueue().size(), c.queued) << c.name;
    }
    // The second part covers events without a context: the repeated "tick" is dropped just like a
    // repeated event with one, which leaves two entries from three calls.
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run(false);
    client.setCanUseNetwork(false);
    client.logAnalyticsEvent("tick");
    client.logAnalyticsEvent("tick");
    client.logAnalyticsEvent(std::nullopt, nullptr);
    auto queued = fixture.queue().outboundQueue();
    ASSERT_EQ(queued.size(), 2u);
    // The two forms differ: an event logged by name alone has no data field at all, while a
    // missing name is replaced by "nil_scope" and its null context becomes an empty data field.
    EXPECT_FALSE(queued[0]->params().count("data"));
    EXPECT_EQ(queued[1]->params().at("method").stringValue(), "nil_scope");
    EXPECT_EQ(queued[1]->params().at("data").stringValue(), "");
}

TEST(QXDAnalyticsTest, NothingPostsUntilAllowedThenEachRequestOnce) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run(false);
    client.setCanUseNetwork(false);
    PList ctx = context("1");
    client.logAnalyticsEvent(std::string("player_info"), &ctx);
    client.logAnalyticsEvent(std::string("user_info"), &ctx);
    // Asking for a flush must not get round the switch: the events stay queued, and quiet() shows
    // that no transfer was started.
    client.flushAnalyticsQueue();
    ASSERT_TRUE(fixture.quiet());
    EXPECT_EQ(fixture.backend.count(), 0u);
    client.setCanUseNetwork(true);
    client.flushAnalyticsQueue();
    // A second flush while both travel starts nothing more.
    client.flushAnalyticsQueue();
    ASSERT_TRUE(fixture.settle(2));
    // By now both requests have been accepted and have left the queue, so this flush has nothing
    // to send; quiet() gives a wrongly repeated one the time to arrive.
    client.flushAnalyticsQueue();
    ASSERT_TRUE(fixture.quiet());
    // Each transfer has its own thread, so they may arrive in either order.
    auto methods = fixture.backend.methods();
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"player_info", "user_info"}));
    EXPECT_TRUE(fixture.queue().outboundQueue().empty());
    for (const auto& request : fixture.backend.received()) {
        EXPECT_TRUE(request.signatureChecked);
        // Compared as exact text, including the two spaces before the closing brace, because the
        // signature is checked on the fields as sent.
        EXPECT_EQ(request.field("data"), "{ \"level\" : \"1\"  }");
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for a prefix.
        EXPECT_EQ(request.authorization.rfind("FD B05E7A19-", 0), 0u);
    }
}

TEST(QXDAnalyticsTest, PostingFollowsTheNetworkStatus) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run(false);
    EXPECT_TRUE(fixture.queue().canPost());
    // The fixture's status source goes on returning 2 all the while, so the change seen below can
    // only come from the value carried by the notification: 0 stops posting and 1 allows it again.
    NotificationCenter::defaultCenter().post(QXDReachabilityChangedNotification, nullptr,
                                             PList::dict({{"currentStatus", PList::integer(0)}}));
    EXPECT_FALSE(fixture.queue().canPost());
    NotificationCenter::defaultCenter().post(QXDReachabilityChangedNotification, nullptr,
                                             PList::dict({{"currentStatus", PList::integer(1)}}));
    EXPECT_TRUE(fixture.queue().canPost());
    EXPECT_TRUE(client.canUseNetwork());
}

// The end of the application is the exception to the posting switch: its request leaves at once,
// since the process may not live to flush a queue.
TEST(QXDAnalyticsTest, AppEndIsSentOncePerRunEvenWithPostingOff) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run(false);
    client.setCanUseNetwork(false);
    fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
    fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
    ASSERT_TRUE(fixture.settle(1));
    // settle(1) is content with the first request; this wait is what would reveal a second one
    // from the repeated notification.
    ASSERT_TRUE(fixture.quiet());
    EXPECT_EQ(fixture.backend.methods(), std::vector<std::string>{"app_end"});
    EXPECT_FALSE(fixture.backend.received()[0].fields.count("data"));
}

TEST(QXDAnalyticsTest, NewUserOnlyOnTheFirstLaunch) {
    AnalyticsFixture fixture;
    fixture.run();
    // run() has already posted this once. The repeat must add nothing, which the list of exactly
    // two "app_start" below proves.
    fixture.post(QXDAnalytics::UIApplicationDidFinishLaunchingNotification);
    // Waiting here fixes the order of arrival, so received[0] is surely the first launch and
    // received[1] the second.
    ASSERT_TRUE(fixture.settle(1));
    fixture.run();
    ASSERT_TRUE(fixture.settle(2));
    auto received = fixture.backend.received();
    ASSERT_EQ(fixture.backend.methods(), (std::vector<std::string>{"app_start", "app_start"}));
    EXPECT_EQ(received[0].field("is_new_user"), "1");
    EXPECT_EQ(received[1].field("is_new_user"), "0");
    EXPECT_EQ(received[0].field("QXDLibVersion"), "3.1.5");
    EXPECT_EQ(received[0].field("tag"), "clicked_link");
    // The clock did not move between the two launches, so the difference does not come from the
    // time.
    EXPECT_NE(received[0].field("session_hash"), received[1].field("session_hash"));
    EXPECT_TRUE(received[0].signatureChecked && received[1].signatureChecked);
}

// Coming back sends "app_foreground" at once, but what was queued before waits for a timer on the
// main queue. The test moves now and mainClock separately to tell the two apart.
TEST(QXDAnalyticsTest, ReturningInTheSameRunFlushesFiveSecondsLater) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run();
    ASSERT_TRUE(fixture.settle(1));
    client.setCanUseNetwork(false);
    client.logAnalyticsEvent("queued");
    // In the background with posting off, each queued event saves the queue.
    fixture.post(QXDAnalytics::UIApplicationDidEnterBackgroundNotification);
    // One file, not one per event: each save replaces the one this run made before.
    EXPECT_EQ(fixture.backlogFiles().size(), 1u);
    EXPECT_EQ(client.backgroundTask(), 0u);
    client.setCanUseNetwork(true);
    fixture.now += 60;
    fixture.post(QXDAnalytics::UIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(fixture.settle(2));
    EXPECT_EQ(fixture.backend.methods(), (std::vector<std::string>{"app_start", "app_foreground"}));
    // 4.9 is just short of the delay and must start nothing; the 0.1 added below makes it 5.0,
    // where the timer has to fire.
    fixture.mainClock += 4.9;
    ASSERT_TRUE(fixture.quiet());
    EXPECT_EQ(fixture.backend.count(), 2u);
    fixture.mainClock += 0.1;
    ASSERT_TRUE(fixture.settle(4));
    auto methods = fixture.backend.methods();
    // The first two arrived one after the other and keep their places; only the last two travelled
    // together and need sorting.
    std::sort(methods.begin() + 2, methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"app_start", "app_foreground", "app_background", "queued"}));
    // The backlog file of this run went when its requests were accepted.
    EXPECT_TRUE(fixture.backlogFiles().empty());
}

TEST(QXDAnalyticsTest, UnsentRequestsAreSentOnceByTheNextRunUnchanged) {
    AnalyticsFixture fixture;
    QXDAnalytics& first = fixture.run();
    PList ctx = context("2");
    first.logAnalyticsEvent(std::string("player_info"), &ctx);
    first.flushAnalyticsQueue();
    ASSERT_TRUE(fixture.settle(2));
    // run() goes on using the URL of the fixture's own backend, so the one that replaces it must
    // listen on the same port.
    int port = fixture.backend.port();
    fixture.backend.stop();
    fixture.now += 30;
    first.logAnalyticsEvent(std::string("level_end"), &ctx);
    first.logAnalyticsEvent("quit_button");
    fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
    // settle() would be no use here, as a stopped backend counts nothing; it is enough that every
    // attempt has failed.
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    auto files = fixture.backlogFiles();
    ASSERT_EQ(files.size(), 1u);
    std::vector<PList::Dict> stored;
    // The failed requests are still queued: "level_end", "quit_button" and "app_end". Their
    // parameters are copied now because the next run() does away with this queue.
    for (const auto& request : fixture.queue().outboundQueue()) stored.push_back(request->params());
    ASSERT_EQ(stored.size(), 3u);

    AnalyticsLoopbackBackend second{kAppSecret};
    second.start(port);
    ASSERT_EQ(second.port(), port);
    fixture.now += 3600;
    fixture.run();
    // Four requests: the three restored ones and the new run's own "app_start".
    ASSERT_TRUE(MainQueue::shared().runUntil(
        [&] { return second.count() >= 4 && QXDBackendResponse::fetchesInFlight() == 0; }, 10.0));
    ASSERT_TRUE(fixture.quiet());
    auto received = second.received();
    ASSERT_EQ(received.size(), 4u);
    // Keyed by signature: the restored requests travel side by side.
    std::map<std::string, std::map<std::string, std::string>> resent;
    for (const auto& request : received) {
        EXPECT_TRUE(request.signatureChecked) << request.field("method");
        // The new run's launch request has no counterpart among the stored ones, so it is left out
        // of the comparison.
        if (request.field("method") != "app_start") resent[request.field("api_sig")] = request.fields;
    }
    ASSERT_EQ(resent.size(), 3u);
    for (const PList::Dict& request : stored) {
        // A signature that was not sent again gives an empty map here, so a request signed anew
        // fails on the size check just below.
        const auto& sent = resent[request.at("api_sig").stringValue()];
        EXPECT_EQ(sent.size(), request.size());
        for (const auto& [key, value] : request) EXPECT_EQ(sent.at(key), QXDBackendConnection::textForm(value)) << key;
    }
    EXPECT_TRUE(fixture.backlogFiles().empty());

    // A third run shows that delivery emptied the backlog: the count goes from four to five
    // through its "app_start" alone.
    fixture.now += 3600;
    fixture.run();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return second.count() >= 5; }, 10.0));
    ASSERT_TRUE(fixture.quiet());
    EXPECT_EQ(second.count(), 5u);
    EXPECT_EQ(second.received().back().field("method"), "app_start");
}

TEST(QXDAnalyticsTest, RestoredRequestsNotYetAcceptedAreSavedAgain) {
    AnalyticsFixture fixture;
    // Stopped before the first launch, so all three of that run's requests, "app_start",
    // "level_end" and "app_end", end up in the file.
    fixture.backend.stop();
    QXDAnalytics& first = fixture.run();
    first.logAnalyticsEvent("level_end");
    fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    ASSERT_EQ(fixture.backlogFiles().size(), 1u);

    // The second run reads the file (deleting it) but cannot deliver.
    fixture.now += 3600;
    fixture.run();
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    // Restored requests are held in a queue of their own, apart from what this run logs, until
    // they are accepted.
    EXPECT_EQ(fixture.queue().backlogOutboundQueue().size(), 3u);
    // This save has to cover both queues. The file was deleted when it was read, so restored
    // requests left out here would be lost.
    fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    ASSERT_EQ(fixture.backlogFiles().size(), 1u);

    AnalyticsLoopbackBackend back{kAppSecret};
    back.start(fixture.backend.port());
    fixture.now += 3600;
    fixture.run();
    // Six: five from the file, which are three of run 1 and two of run 2, and the "app_start" of
    // this third run.
    ASSERT_TRUE(MainQueue::shared().runUntil(
        [&] { return back.count() >= 6 && QXDBackendResponse::fetchesInFlight() == 0; }, 10.0));
    ASSERT_TRUE(fixture.quiet());
    auto methods = back.methods();
    std::sort(methods.begin(), methods.end());
    // Run 1's three requests and run 2's "app_start" and "app_end", each once.
    EXPECT_EQ(methods, (std::vector<std::string>{"app_end", "app_end", "app_start", "app_start", "app_start", "level_end"}));
    EXPECT_TRUE(fixture.backlogFiles().empty());
}

TEST(QXDAnalyticsTest, DeviceTokenGoesOnlyToAnHttpsEndpoint) {
    AnalyticsFixture fixture;
    QXDAnalytics& client = fixture.run(false);
    // Kept to compare with later: sending a token must not put another connection in the shared
    // place.
    std::shared_ptr<QXDBackendConnection> analytics = client.backend();
    QXDAnalyticsSettings settings = QXDAnalyticsSettings::shared();
    settings.deviceTokenEndpoint = fixture.backend.url("/misc/notifications/save_notification");
    QXDAnalyticsSettings::setShared(settings);
    testing::internal::CaptureStderr();
    // Refused before anything is sent: the endpoint is the fixture's plain http backend, so a line
    // is logged and no connection is made.
    client.sendDeviceToken(std::string("\x01\xab", 2), "k", "s");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not https"), std::string::npos);
    EXPECT_EQ(client.tokenConnection(), nullptr);
    // An https endpoint (nothing answers there) gets its own connection, and
    // the analytics connection keeps its shared place for restored requests.
    settings.deviceTokenEndpoint = "https://127.0.0.1:9/misc/notifications/save_notification";
    // The local settings are a copy; the client sees the new endpoint only once they are set as
    // shared again.
    QXDAnalyticsSettings::setShared(settings);
    client.sendDeviceToken(std::string("\x01\xab", 2), "k", "s");
    ASSERT_NE(client.tokenConnection(), nullptr);
    EXPECT_EQ(QXDBackendConnection::sharedBackendConnection(), analytics);
    MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
    // Neither call reached the http backend: the first was refused and the second went to another
    // address.
    EXPECT_EQ(fixture.backend.count(), 0u);
}

TEST(QXDAnalyticsTest, LogsHoldNoSecret) {
    AnalyticsFixture fixture;
    HttpSettings trace = HttpClient::settings();
    HttpSettings traced = trace;
    traced.trace = true;
    // Tracing goes on before the launch so that the "app_start" exchange is in the captured output
    // too.
    HttpClient::setSettings(traced);
    testing::internal::CaptureStderr();
    QXDAnalytics& client = fixture.run();
    client.setDebugLogging(true);
    client.setDIIDA("AD-1234");
    // The key is also put inside the event's own context, so hiding only the fields that the
    // client adds would not be enough.
    PList ctx = PList::dict({{"api_key", PList::string(kAppKey)}, {"level", PList::string("3")}});
    client.logAnalyticsEvent(std::string("page_view"), &ctx);
    ASSERT_TRUE(fixture.settle(2));
    std::string logs = testing::internal::GetCapturedStderr();
    HttpClient::setSettings(trace);
    const QXDAnalyticsSettings settings;
    // Guards the checks below: an empty log would hold no secret either.
    EXPECT_NE(logs.find("page_view"), std::string::npos);
    std::vector<std::string> secrets = {kAppKey, kAppSecret, settings.credentialKeyId, settings.credentialSecret,
                                        "AD-1234"};
    for (const auto& request : fixture.backend.received()) {
        secrets.push_back(request.field("api_sig"));
        secrets.push_back(request.field("m_token"));
        secrets.push_back(request.field("ios_vendor_id"));
    }
    for (const std::string& secret : secrets) {
        // An empty string is found in any text, so a field that was not filled in is caught here
        // rather than reported as a leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
}

// Each run launches, logs one event and quits against an endpoint that never
// answers; what the backlog holds after each run shows the bounds at work.
TEST(QXDAnalyticsTest, ADeadEndpointsBacklogStaysBounded) {
    // Stored counts are taken after each run; the two line counts are totals over all runs of a
    // case.
    struct Case {
        const char* name;
        double secondsBetweenRuns;
        size_t limit;
        std::vector<size_t> storedAfterRun;
        size_t agedOrTriedLines;
        size_t limitLines;
    };
    // Each run adds three requests. Hourly, run 5 would hold 15, but run 1's three have had five
    // tries, so 12 stay; runs 5 and 6 each log one such line. Three days apart, run 1's requests
    // are 6 days old in run 3 and 9 in run 4, so runs 4 to 6 each drop three. With a limit of 7,
    // run 3 cuts 9 to 7 and later runs cut 10 to 7, which pushes requests out before their tries
    // run out.
    const Case cases[] = {
        // A request is tried in its own run and four more, then let go.
        {.name = "hourly runs", .secondsBetweenRuns = 3600.0, .limit = 10000,
         .storedAfterRun = {3, 6, 9, 12, 12, 12}, .agedOrTriedLines = 2, .limitLines = 0},
        // Runs three days apart: a request is let go once it is a week old.
        {.name = "runs days apart", .secondsBetweenRuns = 3 * 86400.0, .limit = 10000,
         .storedAfterRun = {3, 6, 9, 9, 9, 9}, .agedOrTriedLines = 3, .limitLines = 0},
        {.name = "a small limit", .secondsBetweenRuns = 3600.0, .limit = 7,
         .storedAfterRun = {3, 6, 7, 7, 7, 7}, .agedOrTriedLines = 0, .limitLines = 4},
    };
    for (const Case& c : cases) {
        AnalyticsFixture fixture;
        // Changed after the fixture has set its own settings and before the first launch, so every
        // run of the case has the limit.
        QXDAnalyticsSettings settings = QXDAnalyticsSettings::shared();
        settings.backlogLimit = c.limit;
        QXDAnalyticsSettings::setShared(settings);
        fixture.backend.stop();
        std::vector<size_t> stored;
        std::string logs;
        for (size_t run = 0; run < c.storedAfterRun.size(); ++run) {
            testing::internal::CaptureStderr();
            QXDAnalytics& client = fixture.run();
            client.logAnalyticsEvent("level_end");
            fixture.post(QXDAnalytics::UIApplicationWillTerminateNotification);
            MainQueue::shared().runUntil([] { return QXDBackendResponse::fetchesInFlight() == 0; }, 10.0);
            logs += testing::internal::GetCapturedStderr();
            size_t count = 0;
            // Adds up all files, since the requests may be spread over more than one.
            for (const std::string& path : fixture.backlogFiles()) {
                std::ifstream in(path, std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                PList root;
                ASSERT_TRUE(PList::read(bytes, root)) << c.name << " " << path;
                count += root.arrayValue().size();
            }
            stored.push_back(count);
            fixture.now += c.secondsBetweenRuns;
        }
        EXPECT_EQ(stored, c.storedAfterRun) << c.name;
        auto lines = [&](const char* text) {
            size_t n = 0;
            for (size_t at = logs.find(text); at != std::string::npos; at = logs.find(text, at + 1)) ++n;
            return n;
        };
        // The 3 in the text is part of the check: requests of one run reach their end together and
        // share one line.
        EXPECT_EQ(lines("not keeping 3 analytics requests"), c.agedOrTriedLines) << c.name << logs;
        EXPECT_EQ(lines("over the backlog limit of 7"), c.limitLines) << c.name << logs;
    }
}
