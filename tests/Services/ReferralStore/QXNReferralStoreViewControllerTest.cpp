/*
 * Runs a whole store screen against a loopback server that serves the configuration, the bootstrap
 * page and the default page. A test sets the replies, network state and screen first, then makes
 * the store and loads its view, and often pumps the main queue until the expected page has
 * finished. A recording web view shows the page, its address and the scripts run in it, while the
 * callbacks given to the store write events and opened addresses into fixture lists. Those lists
 * are cleared after loading where just the later steps matter.
 */
#include "Platform/MainQueue.h"
#include "Platform/RecordingWebView.h"
#include "ReferralStore/QXNReferralStoreViewController.h"
#include "ReferralStore/QXNReferralStoreViewControllerDelegate.h"
#include "ReferralStoreTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

using namespace Tovik;
using TestSupport::LoopbackServer;

namespace {

// Writes to the same journal as the analytics sink, so the order of event and delegate call can be
// compared. The journal has to be set before the first callback, which writes through the pointer.
struct CloseRecorder : QXNReferralStoreViewControllerDelegate {
    std::vector<std::string>* journal = nullptr;
    int calls = 0;
    void referralStoreViewControllerDidFinish(QXNReferralStoreViewController&) override {
        ++calls;
        journal->push_back("delegate");
    }
};

class StoreScreenTest : public TestSupport::ReferralStoreTest {
protected:
    void SetUp() override {
        ReferralStoreTest::SetUp();
        server.server.Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            // Handlers run on server threads, so the counter and the reply are touched under the
            // lock here.
            std::lock_guard<std::mutex> lock(mutex);
            ++configRequests;
            res.status = configStatus;
            res.set_content(configBody, "application/json");
        });
        server.server.Get("/boot/", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            res.status = bootStatus;
            res.set_content("<html>boot</html>", "text/html; charset=utf-8");
        });
        server.server.Get("/default/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>default</html>", "text/html");
        });
        server.start();
        useServer(server);
    }

    std::unique_ptr<QXNReferralStoreViewController> makeStore() {
        QXNReferralStoreViewController::Platform platform;
        platform.analyticsSink = [this](const std::string&, const PList& context) {
            // Each event is expected to carry a creative field, which is enough to tell the events
            // apart here.
            journal.push_back("event " + context.find("creative")->stringValue());
        };
        // Returning true tells the store the address was opened; it is just recorded, and no
        // browser starts.
        platform.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        // Read when the store is made, so a test has to set orientation before it calls makeStore.
        platform.interfaceOrientation = orientation;
        return std::make_unique<QXNReferralStoreViewController>(platform);
    }

    static RecordingWebView& web(QXNReferralStoreViewController& store) {
        return *static_cast<RecordingWebView*>(store.webView());
    }

    // Pumps until the page shown is the one asked for and has finished.
    bool waitForPage(QXNReferralStoreViewController& store, const std::string& marker) {
        return pumpUntil([&] {
            // All three conditions are needed: an earlier page may have nothing pending, and the
            // marker may be there before loading has ended.
            return web(store).pageData().find(marker) != std::string::npos && web(store).loadsPending() == 0 &&
                   store.pendingDownloads() == 0;
        });
    }

    LoopbackServer server;
    std::mutex mutex;
    int configRequests = 0;
    int configStatus = 200;
    std::string configBody = "{\"offers\":[\"a\"]}";
    int bootStatus = 200;
    int orientation = 1;
    std::vector<std::string> journal;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(StoreScreenTest, OfflineThenNetworkBackLoadsBootstrapWithConfigurationOnce) {
    network->setNetworkStatus(0);
    // Lets the change of network state arrive before the store is made, so the store starts
    // offline.
    MainQueue::shared().pump();
    auto store = makeStore();
    store->viewDidLoad();
    store->viewWillAppear();
    // No manager means that no configuration request was tried while offline; the network coming
    // back is what leads to one.
    EXPECT_EQ(store->connectionManager(), nullptr);
    ASSERT_TRUE(waitForPage(*store, "No connection"));
    EXPECT_EQ(web(*store).pageURL(), "about:blank");
    EXPECT_TRUE(web(*store).scripts().empty());

    network->setNetworkStatus(2);
    ASSERT_TRUE(waitForPage(*store, "boot"));
    EXPECT_EQ(configRequests, 1);
    EXPECT_EQ(web(*store).pageURL(), server.url("/boot/"));
    EXPECT_FALSE(store->activityIndicatorAnimating());
    // The configuration is written straight into the call as a JavaScript value, not as a quoted
    // string, and the page gets it once.
    ASSERT_EQ(web(*store).scripts(), std::vector<std::string>{"getGCSData({\"offers\":[\"a\"]})"});

    // Navigation inside the store gets no second call.
    web(*store).followLink(server.url("/boot/next"));
    MainQueue::shared().pump();
    EXPECT_EQ(web(*store).scripts().size(), 1u);
    EXPECT_TRUE(opened.empty());
}

TEST_F(StoreScreenTest, FailedConfigurationShowsDefaultPageWithoutScript) {
    configStatus = 404;
    auto store = makeStore();
    store->viewDidLoad();
    ASSERT_TRUE(waitForPage(*store, "default"));
    EXPECT_EQ(web(*store).pageURL(), server.url("/default/"));
    EXPECT_TRUE(web(*store).scripts().empty());
    // Just the event from opening is logged; the failed configuration adds none.
    EXPECT_EQ(journal, std::vector<std::string>{"event Main_Button"});
}

TEST_F(StoreScreenTest, FailedBootstrapGivesTheOfflinePageTheScript) {
    bootStatus = 500;
    auto store = makeStore();
    store->viewDidLoad();
    ASSERT_TRUE(waitForPage(*store, "No connection"));
    // The configuration arrived although the bootstrap page failed, so the one script call still
    // happens, on the offline page.
    EXPECT_EQ(web(*store).scripts().size(), 1u);
    // The manager exists, so the network coming back asks for nothing again.
    network->setNetworkStatus(0);
    network->setNetworkStatus(2);
    MainQueue::shared().pump();
    // The second pump runs work that the first may have queued, before the count is read.
    MainQueue::shared().pump();
    EXPECT_EQ(configRequests, 1);
}

TEST_F(StoreScreenTest, NonJsonReplyReachesThePageAsAString) {
    configBody = "hello\"); alert(1); (\"";
    auto store = makeStore();
    store->viewDidLoad();
    ASSERT_TRUE(waitForPage(*store, "boot"));
    // The reply is no JSON, so it is passed as a quoted string. Its double quotes get a backslash,
    // which keeps the text inside the one argument; unescaped, the first would end the string and
    // alert(1) would run.
    EXPECT_EQ(web(*store).scripts(), std::vector<std::string>{"getGCSData(\"hello\\\"); alert(1); (\\\"\")"});
}

// Writing a reply out recurses once per level: a deep or long reply is
// measured before it is parsed and shows the default store, as a failed
// request does; one just inside the bounds reaches the page whole.
TEST_F(StoreScreenTest, ConfigurationRepliesOverTheBoundsShowTheDefaultStore) {
    // nested(3) gives [[[]]], which is valid JSON as deep as the number asked for.
    const auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    const int limit = QXNReferralStoreViewController::kMaxConfigDepth;
    struct Case {
        const char* name;
        std::string body;
        const char* page;
    };
    // The depth limit is inclusive: limit levels reach the page, limit + 1 show the default store.
    // The row over the size is one string without nesting; its two quotes put it two bytes over
    // kMaxConfigBytes, so size alone is what refuses it. Brackets inside a string leave that reply
    // one level deep.
    const Case cases[] = {
        {.name = "twenty thousand deep", .body = nested(20000), .page = "default"},
        {.name = "one level over", .body = nested(limit + 1), .page = "default"},
        {.name = "brackets inside strings do not count", .body = "[\"" + std::string(5000, '[') + "\"]", .page = "boot"},
        {.name = "at the bound", .body = nested(limit), .page = "boot"},
        {.name = "over the size", .body = "\"" + std::string(QXNReferralStoreViewController::kMaxConfigBytes, 'a') + "\"",
         .page = "default"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            configBody = c.body;
        }
        auto store = makeStore();
        store->viewDidLoad();
        ASSERT_TRUE(waitForPage(*store, c.page)) << c.name;
        const bool boot = std::string(c.page) == "boot";
        EXPECT_EQ(web(*store).scripts().size(), boot ? 1u : 0u) << c.name;
        if (boot) {
            EXPECT_EQ(web(*store).scripts()[0], "getGCSData(" + c.body + ")") << c.name;
        }
    }
    // The depth check also holds when the function is called directly, and yields null as the
    // argument.
    EXPECT_EQ(QXNReferralStoreViewController::scriptArgumentFor(nested(20000)), "null");
}

TEST_F(StoreScreenTest, RoutingTable) {
    struct Case {
        const char* name;
        std::string url;
        int network;
        bool allowed;
        bool opened;
        bool event;
    };
    // Online, the store's host loads in the view, a foreign http or https link is refused and goes
    // to the browser, and mail and file links are refused and go nowhere. Hosts are compared
    // whole, so 127.0.0.1.evil.test is foreign though it begins with the store's address. Offline,
    // the analytics link is allowed and logs nothing, and a foreign link is no longer handed to
    // the browser.
    const Case cases[] = {
        {.name = "bootstrap host", .url = server.url("/boot/more"), .network = 2, .allowed = true, .opened = false, .event = false},
        {.name = "foreign https", .url = "https://games.example.com/x", .network = 2, .allowed = false, .opened = true, .event = false},
        {.name = "store host name inside another", .url = "http://127.0.0.1.evil.test/x", .network = 2, .allowed = false, .opened = true, .event = false},
        {.name = "foreign other scheme", .url = "mailto:me@example.com", .network = 2, .allowed = false, .opened = false, .event = false},
        {.name = "file link", .url = "file:///etc/passwd", .network = 2, .allowed = false, .opened = false, .event = false},
        {.name = "javascript link, no store page shown yet", .url = "javascript:alert(1)", .network = 2, .allowed = false, .opened = false, .event = false},
        {.name = "analytics link", .url = "qxdanalytics://e?type=View", .network = 2, .allowed = false, .opened = false, .event = true},
        {.name = "empty analytics link", .url = "qxdanalytics://e", .network = 2, .allowed = false, .opened = false, .event = false},
        {.name = "empty url", .url = "", .network = 2, .allowed = false, .opened = false, .event = false},
        {.name = "offline analytics link", .url = "qxdanalytics://e?type=View", .network = 0, .allowed = true, .opened = false, .event = false},
        {.name = "offline foreign link", .url = "https://games.example.com/x", .network = 0, .allowed = false, .opened = false, .event = false},
    };
    ReferralStoreSettings settings = ReferralStoreSettings::shared();
    settings.configUrl.clear();  // no configuration request in the way
    ReferralStoreSettings::setShared(settings);
    for (const Case& c : cases) {
        network->setNetworkStatus(c.network);
        MainQueue::shared().pump();
        auto store = makeStore();
        store->viewDidLoad();
        journal.clear();
        opened.clear();
        EXPECT_EQ(store->webViewShouldStartLoad(*store->webView(), c.url, WebViewDelegate::LinkClicked), c.allowed)
            << c.name;
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.name;
        EXPECT_EQ(journal.size(), c.event ? 1u : 0u) << c.name;
    }
    // A page's own bytes load as about:blank, which is never handed on.
    EXPECT_TRUE(opened.empty());
}

// What the player clicks leaves for the browser once, however the servers
// and scripts send it on; nothing but the store's hosts loads in the view.
TEST_F(StoreScreenTest, OnlyAClickLeavesForTheBrowserAndOnlyOnceWhateverFollowsIt) {
    auto store = makeStore();
    store->viewDidLoad();
    ASSERT_TRUE(waitForPage(*store, "boot"));
    RecordingWebView& view = web(*store);
    EXPECT_EQ(view.allowedHosts(), std::vector<std::string>{"127.0.0.1"});
    struct Step {
        const char* name;
        std::function<bool()> act;
        bool allowed;
        // Everything opened since the start of the test, not just by this step, so the steps
        // depend on their order.
        std::vector<std::string> opened;
    };
    const std::string away = "https://games.example.com/a";
    const Step steps[] = {
        // Script-driven redirects open nothing, however many there are.
        {"script to a foreign host", [&] { return view.scriptNavigate(away); }, false, {}},
        {"script again", [&] { return view.scriptNavigate(away + "2"); }, false, {}},
        // A click inside the store stays there; the server sending it on to
        // another host takes the player to the browser once, and the chain's
        // further hops open nothing more.
        {"click on the store's host", [&] { return view.followLink(server.url("/boot/hop")); }, true, {}},
        {"redirect to a foreign host", [&] { return view.redirect(away); }, false, {away}},
        {"redirect on", [&] { return view.redirect(away + "/next"); }, false, {away}},
        {"script after the click", [&] { return view.scriptNavigate(away + "/again"); }, false, {away}},
        // A new click is a new chance.
        {"a second click", [&] { return view.followLink("https://other.example.org/"); }, false,
         {away, "https://other.example.org/"}},
        {"file link clicked", [&] { return view.followLink("file:///etc/passwd"); }, false,
         {away, "https://other.example.org/"}},
        // The store's own page may run its javascript: links.
        {"javascript link on the store's page", [&] { return view.followLink("javascript:void(0)"); }, true,
         {away, "https://other.example.org/"}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(step.act(), step.allowed) << step.name;
        EXPECT_EQ(opened, step.opened) << step.name;
    }
}

TEST_F(StoreScreenTest, CloseLogsTheEventBeforeOneDelegateCall) {
    auto store = makeStore();
    CloseRecorder recorder;
    recorder.journal = &journal;
    store->setDelegate(&recorder);
    store->viewDidLoad();
    journal.clear();
    const WebRect button = store->webView()->closeButtonFrame();
    // One point left of the frame misses the button; one point inside both edges hits it and
    // closes the store.
    EXPECT_FALSE(store->webView()->touch(button.x - 1.0f, button.y + 1.0f));
    EXPECT_TRUE(store->webView()->touch(button.x + 1.0f, button.y + 1.0f));
    EXPECT_EQ(journal, (std::vector<std::string>{"event Close_Button", "delegate"}));
    EXPECT_EQ(recorder.calls, 1);

    // With no delegate set, closing logs a message to stderr instead of calling anyone, and the
    // earlier recorder is not called again.
    store->setDelegate(nullptr);
    testing::internal::CaptureStderr();
    store->closeWebView();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" - Delegate not set.\n"), std::string::npos) << log;
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(StoreScreenTest, GeometryTable) {
    struct Case {
        const char* name;
        float width, height;
        int orientation;
        WebRect view;
        WebRect button;
    };
    // The button's centre is 23 points from the top. The small one, 44 wide, touches the right
    // edge: 320 - 44 = 276. On a screen 667 high it is 94 wide with its centre 23 points in, so
    // 375 - 23 - 47 = 305 and 23 - 47 = -24, partly outside the view. Height 568 still gets the
    // small one. Orientation 3 swaps width and height, so the left edge is 480 - 44 = 436.
    const Case cases[] = {
        {.name = "phone portrait", .width = 320, .height = 480, .orientation = 1, .view = {0, 0, 320, 480},
         .button = {276, 1, 44, 44}},
        {.name = "tall phone", .width = 320, .height = 568, .orientation = 1, .view = {0, 0, 320, 568},
         .button = {276, 1, 44, 44}},
        {.name = "taller than 568", .width = 375, .height = 667, .orientation = 1, .view = {0, 0, 375, 667},
         .button = {305, -24, 94, 94}},
        {.name = "pad", .width = 768, .height = 1024, .orientation = 1, .view = {0, 0, 768, 1024},
         .button = {698, -24, 94, 94}},
        {.name = "phone landscape", .width = 320, .height = 480, .orientation = 3, .view = {0, 0, 480, 320},
         .button = {436, 1, 44, 44}},
    };
    ReferralStoreSettings settings = ReferralStoreSettings::shared();
    settings.configUrl.clear();
    ReferralStoreSettings::setShared(settings);
    for (const Case& c : cases) {
        ServiceEnvironment environment = ServiceEnvironment::shared();
        environment.screenWidthPoints = c.width;
        environment.screenHeightPoints = c.height;
        // The store takes its screen size from the shared environment, so that has to be replaced
        // before makeStore.
        ServiceEnvironment::setShared(environment);
        orientation = c.orientation;
        auto store = makeStore();
        store->viewDidLoad();
        store->viewWillAppear();
        EXPECT_EQ(store->viewFrame(), c.view) << c.name;
        EXPECT_EQ(store->webView()->frame(), c.view) << c.name;
        EXPECT_EQ(store->webView()->closeButtonFrame(), c.button) << c.name;
        // A 44 point square in the middle of the view: for 320 by 480 it starts at 138, 218.
        EXPECT_EQ(store->activityIndicatorFrame(), (WebRect{c.view.width / 2 - 22, c.view.height / 2 - 22, 44, 44}))
            << c.name;
    }
    // After a rotation the big button sits 22 points in.
    ServiceEnvironment pad = ServiceEnvironment::shared();
    pad.screenWidthPoints = 768;
    pad.screenHeightPoints = 1024;
    ServiceEnvironment::setShared(pad);
    orientation = 1;
    auto store = makeStore();
    store->viewDidLoad();
    store->willRotateToInterfaceOrientation(1);
    // The left edge is now 699, one point right of the 698 in the pad row; the top stays at -24.
    EXPECT_EQ(store->webView()->closeButtonFrame(), (WebRect{768 - 22 - 47, 23 - 47, 94, 94}));
}

TEST_F(StoreScreenTest, ValueDictionaryReplacesOnlyValidAddresses) {
    PList value = PList::dict();
    value.mutableDict()["boot_url"] = PList::string("http://localhost/boot");
    value.mutableDict()["gcs_url"] = PList::string("https://api.example.net/config");
    value.mutableDict()["ombrel_id"] = PList::string("om-7");
    QXNReferralStoreViewController store(value, QXNReferralStoreViewController::Platform());
    // localhost fails the address check, so boot_url is ignored and the default stays, while the
    // gcs_url beside it is still taken.
    EXPECT_EQ(store.bootStrapUrl(), server.url("/boot/"));
    EXPECT_EQ(store.gcsUrl(), "https://api.example.net/config");
    // Taken as it is, since it is no address; qxdId is not in the dictionary and keeps its
    // default.
    EXPECT_EQ(store.ombrelId(), "om-7");
    EXPECT_EQ(store.qxdId(), "qxd_user_id");
    EXPECT_TRUE(store.referralStoreStatusBarHidden());
}
