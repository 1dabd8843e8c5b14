// The windowed web view on a real WebKitGTK under a virtual display (CTest
// runs this binary through xvfb-run): the store's offline page loads, and a
// link the store refuses never navigates and is reported to the delegate.

#include "System/WebKitWebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tovik;

namespace {

struct Decisions : WebViewDelegate {
    std::vector<std::string> asked;
    int started = 0;
    int finished = 0;
    std::vector<std::string> failures;
    bool webViewShouldStartLoad(WebView&, const std::string& url, NavigationType) override {
        asked.push_back(url);
        return url.compare(0, 13, "qxdanalytics:") != 0;
    }
    void webViewDidStartLoad(WebView&) override { ++started; }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void webViewDidFailLoad(WebView&, const std::string& error) override { failures.push_back(error); }
};

bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        WebKitWebView::pumpEvents();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

std::string offlinePage() {
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/ReferralStore/offline.html", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(WebKitWebViewTest, OfflinePageLoadsAndAnAnalyticsLinkIsRefusedAndReported) {
    ASSERT_TRUE(WebKitWebView::initialiseToolkit()) << "no display: run under xvfb-run";
    WebKitWebView view;
    ASSERT_TRUE(view.valid());
    Decisions decisions;
    view.setDelegate(&decisions);
    view.setFrame(WebRect{0, 0, 320, 480});
    view.setCloseButton(WebRect{276, 1, 44, 44}, std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/ReferralStore/close_button.png",
                        [] {});
    view.show();
    EXPECT_FALSE(view.userAgent().empty());

    const std::string page = offlinePage();
    ASSERT_FALSE(page.empty());
    view.loadData(page, "text/html", "UTF-8", std::string());
    ASSERT_TRUE(pumpUntil([&] { return decisions.finished == 1; }, 60.0)) << "the page never finished";
    EXPECT_TRUE(decisions.failures.empty());
    ASSERT_FALSE(decisions.asked.empty());
    EXPECT_EQ(decisions.asked.front(), "about:blank");

    view.evaluateScript("window.location.href = 'qxdanalytics://event?creative=Banner&type=View';");
    ASSERT_TRUE(pumpUntil([&] { return decisions.asked.size() >= 2; }, 30.0)) << "the link was never decided";
    EXPECT_EQ(decisions.asked.back(), "qxdanalytics://event?creative=Banner&type=View");
    // Refused: nothing further loads.
    pumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(decisions.finished, 1);
    view.setDelegate(nullptr);
}

// The referral store on the real web view, with two loopback hosts: the
// store's (127.0.0.1) and a foreign one (127.0.0.2). Nothing of the foreign
// host loads, neither the page's parts (written plainly, or behind the
// store's host as user information, in either case) nor a redirect's
// target; what the page's script does never reaches the browser, even after
// a press of the player's that started nothing; the store's javascript:
// links run; and a real click on a foreign link goes to the browser once.

#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"
#include "ReferralStore/QXNReferralStoreViewController.h"
#include "ReferralStore/ReferralStoreSettings.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>

namespace {

// A server on one loopback address that counts the paths asked of it.
class HostServer {
public:
    explicit HostServer(const char* address) : mAddress(address) { signal(SIGPIPE, SIG_IGN); }
    ~HostServer() {
        server.stop();
        if (mThread.joinable()) mThread.join();
    }
    void start() {
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mMutex);
            ++mHits[request.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        mPort = server.bind_to_any_port(mAddress);
        mThread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string url(const std::string& path) const {
        return "http://" + std::string(mAddress) + ":" + std::to_string(mPort) + path;
    }
    int hits(const std::string& path) {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHits[path];
    }
    int allHits() {
        std::lock_guard<std::mutex> lock(mMutex);
        int total = 0;
        for (const auto& [path, count] : mHits) total += count;
        return total;
    }
    httplib::Server server;

private:
    const char* mAddress;
    int mPort = 0;
    std::thread mThread;
    std::mutex mMutex;
    std::map<std::string, int> mHits;
};

bool pumpBoth(const std::function<bool()>& done, double seconds) {
    return pumpUntil(
        [&] {
            Tovik::MainQueue::shared().pump();
            return done();
        },
        seconds);
}

// Presses and releases the first mouse button on the page at a point (in
// the widget's pixels), as GTK hands the player's click to the view.
void clickAt(GtkWidget* window, int x, int y) {
    GtkWidget* page = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(window))));
    GdkDisplay* display = gtk_widget_get_display(page);
    GdkDevice* mouse = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(page)));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        gdk_event_set_device(event, mouse);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Stands between the view and the store, keeping what the view asked and
// what the store answered.
struct AskedAndAnswered : Tovik::WebViewDelegate {
    explicit AskedAndAnswered(Tovik::WebViewDelegate* store) : store(store) {}
    Tovik::WebViewDelegate* store;
    std::vector<std::pair<std::string, bool>> decisions;
    bool webViewShouldStartLoad(Tovik::WebView& view, const std::string& url, NavigationType type) override {
        const bool allowed = store->webViewShouldStartLoad(view, url, type);
        decisions.emplace_back(url, allowed);
        return allowed;
    }
    void webViewDidStartLoad(Tovik::WebView& view) override { store->webViewDidStartLoad(view); }
    void webViewDidFinishLoad(Tovik::WebView& view) override { store->webViewDidFinishLoad(view); }
    void webViewDidFailLoad(Tovik::WebView& view, const std::string& error) override {
        store->webViewDidFailLoad(view, error);
    }
    int refusedOf(const std::string& text) const {
        int count = 0;
        for (const auto& [url, allowed] : decisions) count += !allowed && url.find(text) != std::string::npos;
        return count;
    }
};

// The store's view controller on a real web view, its settings naming the
// store's host for every address, on WiFi: what each store test sets up
// before its page loads. The links the store hands to the browser are kept.
struct StoreOnWebView {
    explicit StoreOnWebView(const HostServer& store) {
        Tovik::ServiceEnvironment environment = Tovik::ServiceEnvironment::shared();
        environment.screenWidthPoints = 320.0f;
        environment.screenHeightPoints = 480.0f;
        Tovik::ServiceEnvironment::setShared(environment);
        auto network = std::make_shared<Tovik::FakeReachability>();
        network->setNetworkStatus(2);
        Tovik::ReachabilityProvider::setShared(network);
        Tovik::ReferralStoreSettings settings;
        settings.bootstrapUrl = store.url("/boot/");
        settings.configUrl = store.url("/config");
        settings.defaultStoreUrl = store.url("/default/");
        settings.resourceFolder = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/ReferralStore";
        Tovik::ReferralStoreSettings::setShared(settings);
        platform.makeWebView = [this]() {
            auto made = std::make_unique<WebKitWebView>();
            view = made.get();
            return made;
        };
        platform.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        platform.analyticsSink = [](const std::string&, const Tovik::PList&) {};
    }
    // The view goes with the controller, and whatever it queued on the main
    // queue is run before the next test's store.
    ~StoreOnWebView() {
        if (view != nullptr && controller) view->setDelegate(controller.get());
        controller.reset();
        Tovik::MainQueue::shared().pump();
        Tovik::ReachabilityProvider::setShared(nullptr);
    }
    // Makes the controller and loads its view; whether the web view is up.
    bool load() {
        controller = std::make_unique<Tovik::QXNReferralStoreViewController>(platform);
        controller->viewDidLoad();
        return view != nullptr && view->valid();
    }

    Tovik::QXNReferralStoreViewController::Platform platform;
    std::unique_ptr<Tovik::QXNReferralStoreViewController> controller;
    WebKitWebView* view = nullptr;
    std::vector<std::string> opened;
};

}  // namespace

TEST(WebKitStoreTest, OnlyTheStoresHostsLoadAndOnlyAPlayersClickOpensTheBrowserOnce) {
    ASSERT_TRUE(WebKitWebView::initialiseToolkit()) << "no display: run under xvfb-run";
    HostServer store("127.0.0.1");
    HostServer foreign("127.0.0.2");
    foreign.server.Get(R"(.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>foreign</body></html>", "text/html");
    });
    foreign.start();
    ASSERT_GT(foreign.url("/").size(), 20u);
    const std::string away = foreign.url("/away");
    // "http://<store>:x@<foreign>/..." is an address of the foreign host.
    const std::string foreignAuthority = foreign.url("").substr(std::string("http://").size());
    const std::string behindStore = "http://127.0.0.1:x@" + foreignAuthority;
    store.server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"offers\":[]}", "application/json");
    });
    store.server.Get("/boot/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><style>body{margin:0} a,div{display:block;height:100px}</style>"
                        "<link rel=\"stylesheet\" href=\"HTTP://127.0.0.1:X@" + foreignAuthority + "/ui.css\">"
                        "<script src=\"" + behindStore + "/ui.js\"></script>"
                        "</head><body>"
                        "<a id=\"away\" href=\"" + away + "\">away</a>"
                        "<a id=\"file\" href=\"file:///etc/hostname\">file</a>"
                        "<a id=\"js\" href=\"javascript:fetch('/boot/ran')\">js</a>"
                        "<div id=\"blank\" onclick=\"fetch('/boot/pressed')\"></div>"
                        "<a id=\"later\" href=\"" + foreign.url("/later") + "\">later</a>"
                        "<img src=\"" + foreign.url("/pixel.png") + "\"><img src=\"/boot/pixel.png\">"
                        "<img src=\"" + behindStore + "/behind.png\">"
                        "<img src=\"http://127.0.0.1:80@" + foreignAuthority + "/port.png\">"
                        "<img src=\"HTTP://127.0.0.1:X@" + foreignAuthority + "/upper.png\">"
                        "<img src=\"" + store.url("/boot/upper.png").replace(0, 4, "HTTP") + "\">"
                        "<iframe src=\"" + foreign.url("/frame.html") + "\"></iframe>"
                        "<script>function getGCSData(c) { fetch('/boot/configured'); }</script>"
                        "</body></html>",
                        "text/html");
    });
    for (const char* picture : {"/boot/pixel.png", "/boot/upper.png"}) {
        store.server.Get(picture, [](const httplib::Request&, httplib::Response& res) { res.set_content("", "image/png"); });
    }
    store.server.Get("/boot/configured", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    store.server.Get("/boot/ran", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    store.server.Get("/boot/pressed", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    // A chain the page's script starts: the store's host, then the foreign one.
    store.server.Get("/boot/hop", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(foreign.url("/hop2"));
    });
    store.start();

    StoreOnWebView shown(store);
    ASSERT_TRUE(shown.load());
    WebKitWebView* view = shown.view;
    const std::vector<std::string>& opened = shown.opened;
    {
        AskedAndAnswered decisions(view->delegate());
        view->setDelegate(&decisions);
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/configured") == 1; }, 60.0)) << "the page never ran";
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/upper.png") == 1; }, 30.0))
            << "the store's own picture, its address in capitals";
        EXPECT_EQ(foreign.allHits(), 0) << "the page's parts reached the foreign host";
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/pixel.png") == 1; }, 30.0)) << "the store's own picture";

        // The page's script: a redirect chain, a file: link and the store's
        // own javascript: link, each "clicked" by the script.
        view->evaluateScript("document.getElementById('file').click();"
                             "document.getElementById('js').click();");
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/ran") == 1; }, 30.0)) << "the store's javascript: link";
        view->evaluateScript("document.getElementById('away').click();");
        view->evaluateScript("window.location.href = '/boot/hop';");
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/hop") == 1 && decisions.refusedOf(away) == 1; }, 30.0))
            << "the chain's first hop, and the script's click refused";
        EXPECT_TRUE(opened.empty()) << "a script opened " << opened.front();

        // The player's click on the foreign link (the page's top 100 pixels):
        // the browser, once, and the view stays on the store.
        GtkWidget* window = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
            const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
            if (title != nullptr && std::string(title) == "Tovik" && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                window = GTK_WIDGET(item->data);
        }
        g_list_free(windows);
        ASSERT_NE(window, nullptr);
        clickAt(window, 30, 40);
        ASSERT_TRUE(pumpBoth([&] { return !opened.empty(); }, 30.0)) << "the click never reached the store";
        EXPECT_EQ(opened, std::vector<std::string>{away});

        // A press on the page that follows no link, then, later, a link the
        // page's script follows: the press was spent on what it started.
        clickAt(window, 30, 350);
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/pressed") == 1; }, 30.0)) << "the press never reached the page";
        view->evaluateScript("document.getElementById('later').click();");
        ASSERT_TRUE(pumpBoth([&] { return decisions.refusedOf(foreign.url("/later")) == 1; }, 30.0))
            << "the script's later link was never decided";
        EXPECT_EQ(opened, std::vector<std::string>{away}) << "a script's link opened as the player's click";
        EXPECT_EQ(foreign.allHits(), 0) << "the foreign host was reached";
        view->setDelegate(shown.controller.get());
    }
}

// A link the page's script clicks must not so much as open a connection to
// its host: WebKit warms a connection to an anchor's target as the anchor is
// followed, before and apart from the navigation's policy question, which
// would tell a foreign host the player's address and when the store was up.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket standing for a foreign host: it answers nothing and
// counts the connections made to it, including those never used.
class AcceptCounter {
public:
    explicit AcceptCounter(const char* address) {
        mSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        inet_pton(AF_INET, address, &where.sin_addr);
        socklen_t length = sizeof(where);
        if (mSocket < 0 || bind(mSocket, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(mSocket, 16) != 0)
            return;
        getsockname(mSocket, reinterpret_cast<sockaddr*>(&where), &length);
        mAuthority = std::string(address) + ":" + std::to_string(ntohs(where.sin_port));
    }
    ~AcceptCounter() {
        if (mSocket >= 0) close(mSocket);
    }
    // "address:port", empty when the socket could not listen.
    const std::string& authority() const { return mAuthority; }
    // The connections the kernel completed so far (a loopback handshake
    // completes without the listener's accept).
    int accepted() {
        for (int connection; (connection = accept(mSocket, nullptr, nullptr)) >= 0; ++mAccepted) close(connection);
        return mAccepted;
    }

private:
    int mSocket = -1;
    int mAccepted = 0;
    std::string mAuthority;
};

}  // namespace

TEST(WebKitStoreTest, ALinkThePagesScriptClicksOpensNoConnectionToItsHost) {
    ASSERT_TRUE(WebKitWebView::initialiseToolkit()) << "no display: run under xvfb-run";
    AcceptCounter foreign("127.0.0.2");
    ASSERT_FALSE(foreign.authority().empty());
    HostServer store("127.0.0.1");
    store.server.Get("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"offers\":[]}", "application/json");
    });
    // The foreign host written plainly and behind the store's as user
    // information; each followed by the page's script, in the main frame and
    // in a new one.
    store.server.Get("/boot/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><body>"
                        "<a id=\"plain\" href=\"http://" + foreign.authority() + "/plain\">plain</a>"
                        "<a id=\"behind\" href=\"http://127.0.0.1:x@" + foreign.authority() + "/behind\">behind</a>"
                        "<a id=\"blank\" target=\"_blank\" href=\"http://" + foreign.authority() + "/blank\">blank</a>"
                        "<script>function getGCSData(c) { fetch('/boot/configured'); }</script>"
                        "</body></html>",
                        "text/html");
    });
    for (const char* path : {"/boot/configured", "/boot/after"})
        store.server.Get(path, [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
    store.start();

    StoreOnWebView shown(store);
    ASSERT_TRUE(shown.load());
    WebKitWebView* view = shown.view;
    const std::vector<std::string>& opened = shown.opened;
    {
        AskedAndAnswered decisions(view->delegate());
        view->setDelegate(&decisions);
        ASSERT_TRUE(pumpBoth([&] { return store.hits("/boot/configured") == 1; }, 60.0)) << "the page never ran";

        // The store's own request after the clicks leaves the page after
        // whatever the clicks sent WebKit's network process.
        view->evaluateScript("document.getElementById('plain').click();"
                             "document.getElementById('behind').click();"
                             "document.getElementById('blank').click();"
                             "fetch('/boot/after');");
        ASSERT_TRUE(pumpBoth(
            [&] { return decisions.refusedOf(foreign.authority()) == 3 && store.hits("/boot/after") == 1; }, 30.0))
            << "the store never refused the three links";
        EXPECT_EQ(foreign.accepted(), 0) << "the foreign host was connected to";
        EXPECT_TRUE(opened.empty()) << "a script opened " << opened.front();
        view->setDelegate(shown.controller.get());
    }
}
