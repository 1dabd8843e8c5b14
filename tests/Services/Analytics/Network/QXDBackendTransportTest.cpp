/*
 * Sends real HTTP requests to servers on loopback and checks what comes back: reply parsing, the
 * failure notice, the activity indicator, cancelling, authentication and redirects. A server
 * thread answers while the test thread pumps the main queue, where targets and delegates are
 * called, so each wait goes through runUntil with a time limit. Replies and hooks are set before
 * the request is started by returnTarget or startRequest. TransportFixture points the static
 * settings and the connection at one server and puts the statics back afterwards.
 */
#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDHTTPRequest.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include "../../Platform/ServicesTestSupport.h"
#include "support/AnalyticsLoopbackBackend.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

using namespace Tovik;
using TestSupport::AnalyticsLoopbackBackend;
using TestSupport::LoopbackServer;

namespace {

// The backend and the connection share it, which lets the backend compute each signature for
// itself and compare.
const char* const kSecret = "s3cr3t";

// A backend on loopback with the settings pointing at it, and a connection to it.
struct TransportFixture {
    TestSupport::TempDir dir;
    UserDefaults defaults{dir / "UserDefaults.json"};
    QXDDevice device{defaults};
    AnalyticsLoopbackBackend backend{kSecret};
    std::shared_ptr<QXDBackendConnection> connection;
    int failureNotices = 0;
    int observer = 0;

    explicit TransportFixture(const std::string& path = "/velmo/bi/v1") {
        backend.start();
        useEndpoint(backend.url(path));
        QXDBackendConnection::setNetworkStatusSource([] { return 2; });
        // The callback captures this fixture, so the destructor has to remove the observer before
        // the counter it raises is gone.
        observer = NotificationCenter::defaultCenter().addObserver(
            QXDHTTPRequest::kQXDBackendConnectionFailureNotification, nullptr,
            [this](const PostedNotification&) { ++failureNotices; });
    }
    // Changes the settings and the connection together. An analytics call carries the credential
    // only if its connection matches the endpoint in the settings, so moving just one of them
    // would test a call without it. Tests that bring their own server call this again after the
    // constructor.
    void useEndpoint(const std::string& url) {
        QXDAnalyticsSettings settings;
        settings.endpoint = url;
        QXDAnalyticsSettings::setShared(settings);
        connection = QXDBackendConnection::initWithURL(url, "key", kSecret, &device);
    }
    ~TransportFixture() {
        NotificationCenter::defaultCenter().removeObserver(observer);
        QXDBackendConnection::setNetworkStatusSource(nullptr);
        // Cleared here although only some tests set it: the hooks capture local variables of their
        // test and must not be called in a later one.
        QXDBackendResponse::setActivityIndicatorHook(nullptr);
        QXDAnalyticsSettings::setShared(QXDAnalyticsSettings());
    }

    // Starts the request and pumps the main queue until it is delivered.
    bool deliver(const std::shared_ptr<QXDBackendResponse>& response) {
        bool delivered = false;
        response->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList*) { delivered = true; });
        // The reply is handed over on the main queue, so a wait that did not pump it would never
        // see one. The result is false if ten seconds pass without delivery.
        return MainQueue::shared().runUntil([&] { return delivered; }, 10.0);
    }
};

// Holds the replies to requests whose "method" is "slow" until released.
struct Gate {
    // The mutex guards open, which the test thread sets and a server thread reads. Once released
    // the gate stays open, so later slow requests pass straight through.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a release that came before the wait as well as a spurious wakeup.
        // The limit keeps a test that fails before its release from holding a server thread for
        // good.
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
};

// A reply whose status code is the given property-list element.
std::string replyWithCode(const std::string& element) {
    // The element goes in as it stands, tag included, so a case chooses the type of the code as
    // well as its value.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>status</key><dict>"
           "<key>code</key>" +
           element + "<key>reason</key><string>OK</string></dict></dict></plist>";
}

}  // namespace

TEST(QXDBackendTransportTest, RepliesAsTheyAreRead) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool ok;
        int64_t code;
        bool hasContent;
        int notices;
    };
    // Only code 1 makes a reply ok. The failure notice is a separate matter, raised by an HTTP
    // error or an unreadable body: code 2 fails without a notice, while HTTP 500 with a good
    // property list is ok and still gives one. Empty content reads as none. A real counts only if
    // it is whole, so 1.0 becomes 1 while 200.5 becomes 0.
    const Case cases[] = {
        {"code 1, XML", 200, TestSupport::readFixture("analytics/reply_ok.plist"), true, 1, false, 0},
        {"code 2, binary", 200, TestSupport::readFixture("analytics/reply_code2.bplist"), false, 2, true, 0},
        {"empty content", 200, TestSupport::readFixture("analytics/reply_empty_content.plist"), true, 1, false, 0},
        {"not a property list", 200, "<html>busy</html>", false, 0, false, 1},
        {"empty body", 200, "", false, 0, false, 1},
        {"HTTP 500", 500, "Internal Server Error", false, 0, false, 1},
        {"HTTP 500 with a plist", 500, TestSupport::readFixture("analytics/reply_ok.plist"), true, 1, false, 1},
        // Codes no status can be: a failed reply, not a cast beyond range.
        {"code 1e300", 200, replyWithCode("<real>1e300</real>"), false, 0, false, 0},
        {"code -1e300", 200, replyWithCode("<real>-1e300</real>"), false, 0, false, 0},
        {"code nan", 200, replyWithCode("<real>nan</real>"), false, 0, false, 0},
        {"code inf", 200, replyWithCode("<real>inf</real>"), false, 0, false, 0},
        {"code 200.5", 200, replyWithCode("<real>200.5</real>"), false, 0, false, 0},
        {"code 1 as a real", 200, replyWithCode("<real>1.0</real>"), true, 1, false, 0},
        {"code text past 64 bits", 200, replyWithCode("<string>99999999999999999999</string>"), false, 0, false, 0},
    };
    TransportFixture fixture;
    for (const Case& c : cases) {
        // The replier refers to the current case from a server thread. That holds because each
        // request is delivered before the loop moves on to the next case.
        fixture.backend.setReplier([&](const TestSupport::ReceivedRequest&) {
            return AnalyticsLoopbackBackend::Reply{c.status, c.body};
        });
        // One fixture serves all the cases, so the count must start again for each.
        fixture.failureNotices = 0;
        auto response = fixture.connection->callAnalyticsRemoteMethod("e", std::string("a b"));
        ASSERT_TRUE(fixture.deliver(response)) << c.name;
        EXPECT_EQ(response->ok(), c.ok) << c.name;
        EXPECT_EQ(response->statusCode(), c.code) << c.name;
        EXPECT_EQ(response->content() != nullptr, c.hasContent) << c.name;
        EXPECT_EQ(fixture.failureNotices, c.notices) << c.name;
    }
    // Every request reached the backend signed as the backend computes it,
    // the space in "data" posted as a space.
    for (const auto& request : fixture.backend.received()) {
        EXPECT_TRUE(request.signatureChecked);
        EXPECT_EQ(request.field("data"), "a b");
    }
}

TEST(QXDBackendTransportTest, StandardReplyFieldsAndBytesReachTheirPlaces) {
    TransportFixture fixture;
    fixture.backend.setReplier([](const TestSupport::ReceivedRequest&) {
        return AnalyticsLoopbackBackend::Reply{200, TestSupport::readFixture("analytics/reply_user.bplist")};
    });
    // Bytes among the parameters are sent as a file part. The leading zero byte shows that nothing
    // on the way treats them as a C string.
    auto response = fixture.connection->callRemoteMethod("upload", {{"photo", PList::data(std::string("\x00\x01z", 3))}});
    ASSERT_TRUE(fixture.deliver(response));
    EXPECT_TRUE(response->ok());
    // One reply feeds two places: the user fields are stored on the connection, while the rest is
    // read from the content of the response.
    EXPECT_EQ(fixture.connection->authenticatedUsername(), "ada");
    EXPECT_EQ(fixture.connection->authenticatedID(), "77");
    ASSERT_NE(response->content(), nullptr);
    EXPECT_EQ(response->content()->find("rank")->integerValue(), 3);
    ASSERT_EQ(fixture.backend.count(), 1u);
    EXPECT_EQ(fixture.backend.received()[0].files.at("photo"), std::string("\x00\x01z", 3));
}

TEST(QXDBackendTransportTest, TwoFetchesKeepTheIndicatorOnUntilBothAreDelivered) {
    TransportFixture fixture;
    Gate gate;
    fixture.backend.setReplier([&](const TestSupport::ReceivedRequest& request) {
        // Holding back the first request makes the order certain: the fast one is delivered while
        // the slow one is still under way.
        if (request.field("method") == "slow") gate.wait();
        return AnalyticsLoopbackBackend::Reply{200, AnalyticsLoopbackBackend::okReply()};
    });
    std::vector<bool> indicator;
    QXDBackendResponse::setActivityIndicatorHook([&](bool visible) { indicator.push_back(visible); });
    bool fastDone = false, slowDone = false;
    auto slow = fixture.connection->callAnalyticsRemoteMethod("slow", std::nullopt);
    auto fast = fixture.connection->callAnalyticsRemoteMethod("fast", std::nullopt);
    slow->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList*) { slowDone = true; });
    fast->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList*) { fastDone = true; });
    // Both count as soon as returnTarget has been called, before the main queue has run at all.
    EXPECT_EQ(QXDBackendResponse::fetchesInFlight(), 2);
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return fastDone; }, 10.0));
    // The hook hears only the changes between none and some. Two starts took the count from 0 to 2
    // and gave one true; the fast delivery took it from 2 to 1 and gave nothing.
    EXPECT_EQ(indicator, std::vector<bool>{true});
    gate.release();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return slowDone; }, 10.0));
    // The last delivery brings the count from 1 to 0, and only that turns the indicator off.
    EXPECT_EQ(indicator, (std::vector<bool>{true, false}));
    EXPECT_EQ(QXDBackendResponse::fetchesInFlight(), 0);
}

TEST(QXDBackendTransportTest, UserValueReachesTheTargetOnlyWhenGiven) {
    TransportFixture fixture;
    std::vector<std::string> seen;
    auto response = fixture.connection->callAnalyticsRemoteMethod("e", std::nullopt);
    // The user value belongs to this one call of returnTarget. The second call on the same
    // response passes none, and its target must get a null pointer and not the earlier "mine".
    response->returnTarget(
        [&](const std::shared_ptr<QXDBackendResponse>&, const PList* user) {
            seen.push_back(user ? user->stringValue() : "none");
        },
        PList::string("mine"));
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return seen.size() == 1; }, 10.0));
    response->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList* user) {
        seen.push_back(user ? user->stringValue() : "none");
    });
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return seen.size() == 2; }, 10.0));
    EXPECT_EQ(seen, (std::vector<std::string>{"mine", "none"}));
}

TEST(QXDBackendTransportTest, CancelStopsAndClearReturnTargetOnlySilences) {
    TransportFixture fixture;
    Gate gate;
    std::atomic<int> answered{0};
    fixture.backend.onRequest = [&](const TestSupport::ReceivedRequest&) { ++answered; };
    fixture.backend.setReplier([&](const TestSupport::ReceivedRequest& request) {
        if (request.field("method") == "slow") gate.wait();
        return AnalyticsLoopbackBackend::Reply{200, AnalyticsLoopbackBackend::okReply()};
    });
    std::vector<bool> indicator;
    QXDBackendResponse::setActivityIndicatorHook([&](bool visible) { indicator.push_back(visible); });
    bool delivered = false;
    auto cancelled = fixture.connection->callAnalyticsRemoteMethod("slow", std::nullopt);
    cancelled->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList*) { delivered = true; });
    // The request is held at the gate, so it cannot have finished by itself. The checks that
    // follow run without pumping the main queue: cancel must end the flight, lower the count and
    // turn the indicator off before it returns.
    cancelled->cancel();
    EXPECT_FALSE(cancelled->inFlight());
    EXPECT_EQ(QXDBackendResponse::fetchesInFlight(), 0);
    EXPECT_EQ(indicator, (std::vector<bool>{true, false}));
    // Lets the server's handler for the cancelled request return, so that it does not sit out its
    // time limit.
    gate.release();

    auto silenced = fixture.connection->callAnalyticsRemoteMethod("quiet", std::nullopt);
    // Both targets set the same flag, so the check below would also notice a late delivery from
    // the cancelled request while the queue is pumped.
    silenced->returnTarget([&](const std::shared_ptr<QXDBackendResponse>&, const PList*) { delivered = true; });
    silenced->clearReturnTarget();
    // Its reply ends its flight and is delivered, or not, in the one step on
    // the main queue that handles it: nothing is left to come after.
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !silenced->inFlight(); }, 10.0));
    EXPECT_FALSE(delivered);
    // Unlike a cancelled request, a silenced one runs to its end and its reply is still read; only
    // the call to the target is left out.
    EXPECT_TRUE(silenced->ok());
    EXPECT_EQ(QXDBackendResponse::fetchesInFlight(), 0);
}

TEST(QXDBackendTransportTest, BasicChallengeAnsweredAndAWrongOneGivenUp) {
    const QXDAnalyticsSettings defaults;
    struct Case {
        std::string expected;  // the Basic token the server accepts
        bool ok;
        int requests;
    };
    // Base64 of "<key id>:<secret>", worked out with the base64 command line.
    const std::string right = "Basic " + std::string("QjA1RTdBMTktNkQ0Mi00QzgzLTlFMUYtMkE3QzQwRDhFNjE1OjVEMEU3QjE5RjRBNkMyODMwRTlEMUI3NEE1RjBDMzZFODJEOUIxNDcwRkEzRTZDNQ==");
    // With the right token the first request is refused and the second accepted, which makes 2.
    // The other token is one the client never sends, so every try is refused, and it gives up
    // after 3 requests with one failure notice.
    const Case cases[] = {{right, true, 2}, {"Basic d3Jvbmc6d3Jvbmc=", false, 3}};
    for (const Case& c : cases) {
        LoopbackServer server;
        // Atomic because the handler counts on a server thread while the test reads on its own.
        std::atomic<int> requests{0};
        server.server.Post("/auth", [&](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            if (req.get_header_value("Authorization") == c.expected) {
                res.set_content(AnalyticsLoopbackBackend::okReply(), "application/x-plist");
            } else {
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"bi\"");
            }
        });
        server.start();
        TransportFixture fixture;
        // The fixture's constructor has pointed everything at its own backend; this moves it to
        // the server that asks for Basic authentication.
        fixture.useEndpoint(server.url("/auth"));
        auto response = fixture.connection->callAnalyticsRemoteMethod("e", std::nullopt);
        ASSERT_TRUE(fixture.deliver(response));
        EXPECT_EQ(response->ok(), c.ok);
        EXPECT_EQ(requests.load(), c.requests);
        EXPECT_EQ(fixture.failureNotices, c.ok ? 0 : 1);
    }
    // Ties the encoded token above to the default settings. If the defaults change, this fails and
    // shows that the token has to be worked out again.
    EXPECT_EQ(defaults.credentialKeyId + ":" + defaults.credentialSecret,
              "B05E7A19-6D42-4C83-9E1F-2A7C40D8E615:5D0E7B19F4A6C2830E9D1B74A5F0C36E82D9B1470FA3E6C5");
}

TEST(QXDBackendTransportTest, RedirectedHostGetsNoCredential) {
    LoopbackServer other;
    std::vector<std::string> otherAuthorization;
    std::mutex mutex;
    // The landing page records the header and then asks for Basic authentication, so the list
    // would show a credential carried along by the redirect as well as one sent in answer to the
    // challenge. It is registered for GET because clients commonly follow such a redirect of a
    // POST with a GET.
    other.server.Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        otherAuthorization.push_back(req.get_header_value("Authorization"));
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"elsewhere\"");
    });
    other.start();
    LoopbackServer endpoint;
    endpoint.server.Post("/velmo/bi/v1", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.url("/landing"));
    });
    endpoint.start();
    TransportFixture fixture;
    fixture.useEndpoint(endpoint.url("/velmo/bi/v1"));
    auto response = fixture.connection->callAnalyticsRemoteMethod("e", std::nullopt);
    ASSERT_TRUE(fixture.deliver(response));
    EXPECT_FALSE(response->ok());
    // The list is filled on a server thread, so it is read under the same mutex.
    std::lock_guard<std::mutex> lock(mutex);
    // A header that is absent reads as an empty text. Exactly one entry means that the page was
    // reached and the challenge was not answered with a second request.
    EXPECT_EQ(otherAuthorization, std::vector<std::string>{""});
}

TEST(QXDHTTPRequestTest, ProgressAndARestartWhileUnderWay) {
    LoopbackServer server;
    const std::string body = TestSupport::patternBody(1000);
    server.server.Get("/file", [&](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/plain"); });
    server.start();
    // A failure is not recorded: finished then stays false, the wait below runs out, and the
    // ASSERT reports it. The observer is declared before the request that points to it, so it is
    // destroyed after it.
    struct Observer : QXDHTTPRequestDelegate {
        std::vector<unsigned> percents;
        bool finished = false;
        void httpRequestChangedCompleteProgress(QXDHTTPRequest&, unsigned percent) override { percents.push_back(percent); }
        void httpRequestDidFinishLoading(QXDHTTPRequest&) override { finished = true; }
        void httpRequestDidFailWithError(QXDHTTPRequest&, const HttpResult&) override {}
    } observer;
    auto request = QXDHTTPRequest::dataWithURL(server.url("/file"));
    request->setDelegate(&observer);
    int done = 0;
    request->setTarget([&](const std::shared_ptr<QXDHTTPRequest>&) { ++done; }, nullptr);
    request->startRequest();
    // Starting again while the first start is under way must not lead to a second completion; the
    // target is expected to have run once.
    request->startRequest();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return observer.finished; }, 10.0));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(request->data(), body);
    EXPECT_EQ(request->lastResponseCode(), 200);
    // The server sends the body with its length, so a percentage can be worked out and the reports
    // run from 0 to 100.
    EXPECT_TRUE(request->determinateLength());
    ASSERT_FALSE(observer.percents.empty());
    EXPECT_EQ(observer.percents.front(), 0u);
    EXPECT_EQ(observer.percents.back(), 100u);
}
