/*
 * Drives the promoter and its page controller from the backend's reply to the delegate calls that
 * follow. Replies are built in memory and handed straight to the promoter, so no ad backend is
 * needed; only sponsor images travel over HTTP, from a loopback server. Downloads and timed
 * removal finish on the shared main queue, which a test has to run before it checks results.
 * Delegates record their calls as strings, so one comparison covers which calls came and in what
 * order. The fixture replaces the process-wide caches folder and restores the shared environment
 * after each test.
 */
#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/RecordingWebView.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/UserDefaults.h"
#include "Promoter/PromoSurface.h"
#include "Promoter/QXDPromoViewController.h"
#include "Promoter/QXDPromoter.h"
#include "Promoter/QXDSponsor.h"
#include "Services/Platform/ServicesTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

using namespace Tovik;

namespace {

// Tests compare the whole list, so a missing, extra or misplaced call fails. The page is kept
// apart because its text is checked on its own.
struct Recorder : QXDPromoterDelegate {
    std::vector<std::string> calls;
    std::string page;
    void interstitialRequestSucceeded(const std::string& html) override {
        calls.push_back("succeeded");
        page = html;
    }
    void interstitialRequestSuceededNoData() override { calls.push_back("no data"); }
    void interstitialRequestDidFailWithError(const Error& error) override {
        calls.push_back("failed " + std::to_string(error.code) + " " + error.domain);
    }
    void sponsorWillBeRemovedFromView(PromoSurface&) override { calls.push_back("will remove"); }
    void sponsorComplete(bool shown) override { calls.push_back(shown ? "complete YES" : "complete NO"); }
};

// Counts removals where a flag would do for one, so a second removal would show.
struct Surface : PromoSurface {
    std::vector<std::string> shown;
    int removed = 0;
    void showImage(const std::string& path) override { shown.push_back(path); }
    void removeImage() override { ++removed; }
};

class PromoterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedEnvironment = ServiceEnvironment::shared();
        // Changes a copy, so the saved environment can be put back exactly in TearDown. The new
        // folder is in place before the promoter is built.
        ServiceEnvironment environment = mSavedEnvironment;
        environment.cachesFolder = caches.path();
        ServiceEnvironment::setShared(environment);
        UserDefaults::setStandardPath(defaults / "UserDefaults.json");
        // Runs on the server's thread, which is why the counter is atomic. The route has to be
        // added before start().
        server.server.Get(R"(/img/.*)", [this](const httplib::Request&, httplib::Response& res) {
            ++imageRequests;
            res.set_content("\x89PNG fake image bytes", "image/png");
        });
        server.start();
        // Nothing is expected to answer at this loopback address; the tests pass replies to
        // interstitialResponse themselves.
        promoter = std::make_unique<QXDPromoter>("key", "secret", "http://127.0.0.1:9/ads/get");
        promoter->setDelegate(&recorder);
    }
    void TearDown() override {
        // The promoter goes first. Work it left on the shared queue then runs while the recorder
        // and server still exist, and does not leak into the next test.
        promoter.reset();
        MainQueue::shared().pump();
        ServiceEnvironment::setShared(mSavedEnvironment);
    }

    // A reply as the backend would give it: the status code and, when given, "response".
    std::shared_ptr<QXDBackendResponse> reply(int code, const PList* response = nullptr) {
        // Tied to the promoter's own connection, with no request parameters.
        auto result = std::make_shared<QXDBackendResponse>(promoter->connection(), PList::Dict());
        PList body = PList::dict();
        PList status = PList::dict();
        status.mutableDict()["code"] = PList::integer(code);
        status.mutableDict()["reason"] = PList::string(code == 1 ? "OK" : "other");
        body.mutableDict()["status"] = status;
        // Left out altogether when null, which is how a reply with an OK status but no content is
        // made.
        if (response != nullptr) body.mutableDict()["response"] = *response;
        result->setReply(body);
        return result;
    }
    // Gives {"data": {"type", "content", "id"}}, the shape the promoter reads. For an image the
    // content is its address, for HTML the page itself.
    static PList data(const std::string& type, const std::string& content, int64_t id) {
        PList item = PList::dict();
        item.mutableDict()["type"] = PList::string(type);
        item.mutableDict()["content"] = PList::string(content);
        item.mutableDict()["id"] = PList::integer(id);
        PList response = PList::dict();
        response.mutableDict()["data"] = item;
        return response;
    }
    std::string imageUrl(const std::string& name) const { return server.url("/img/" + name); }
    void waitForDownloads() {
        // The result is not checked: after five seconds the wait ends anyway, and the caller's own
        // expectations report the failure. The pump afterwards runs what is still queued.
        MainQueue::shared().runUntil([&] { return !promoter->sponsor().downloading(); }, 5.0);
        MainQueue::shared().pump();
    }

    TestSupport::TempDir caches;
    TestSupport::TempDir defaults;
    TestSupport::LoopbackServer server;
    std::atomic<int> imageRequests{0};
    Recorder recorder;
    // Declared after the folders, server and recorder, so it would be destroyed before them even
    // without TearDown.
    std::unique_ptr<QXDPromoter> promoter;

private:
    ServiceEnvironment mSavedEnvironment;
};

}  // namespace

TEST_F(PromoterTest, NoDataForASponsorRequestRemovesTheCachedImage) {
    // The fixture's promoter was built with an empty folder. It is replaced once the file exists,
    // so that the new one starts with a cached image.
    promoter.reset();
    caches.write("qxdsponsorimg.png", "cached");
    promoter = std::make_unique<QXDPromoter>("key", "secret", "http://127.0.0.1:9/ads/get");
    promoter->setDelegate(&recorder);
    ASSERT_TRUE(promoter->sponsor().sponsorImageExists());
    // Code 4 means no data. The second argument tells the kinds of request apart: 0 for a sponsor
    // image, 1 for a page.
    promoter->interstitialResponse(reply(4), 0);
    EXPECT_FALSE(std::filesystem::exists(caches / "qxdsponsorimg.png"));
    EXPECT_TRUE(promoter->requestSucceededWithNoData());
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"no data"});
}

TEST_F(PromoterTest, SponsorImagesTable) {
    struct Case {
        const char* name;
        std::string content;
        int64_t id;
        int requests;  // image requests after this reply, counted from the start
    };
    // The cases share one promoter and depend on their order. The second has a new address but
    // repeats id 7, so the id alone decides. The gif brings a new id and is still skipped, leaving
    // the total at 1 until the jpeg makes it 2.
    const Case cases[] = {
        {.name = "new id downloads", .content = imageUrl("a.png"), .id = 7, .requests = 1},
        {.name = "present id downloads nothing", .content = imageUrl("b.png"), .id = 7, .requests = 1},
        {.name = "gif is not downloaded", .content = imageUrl("c.gif"), .id = 8, .requests = 1},
        {.name = "jpeg is", .content = imageUrl("d.JPEG"), .id = 9, .requests = 2},
    };
    for (const Case& c : cases) {
        const PList response = data("image", c.content, c.id);
        promoter->interstitialResponse(reply(1, &response), 0);
        waitForDownloads();
        EXPECT_EQ(imageRequests.load(), c.requests) << c.name;
    }
    // The address ended in "d.JPEG", so the cached name uses a normalised extension and not the
    // one in the address.
    EXPECT_TRUE(std::filesystem::exists(caches / "qxdsponsorimg.jpg"));
    EXPECT_FALSE(std::filesystem::exists(caches / "qxdsponsorimg.gif"));
}

TEST_F(PromoterTest, PresentingShowsTheImageForItsIntervalOrReportsNoneAtOnce) {
    Surface surface;
    // With no image cached the answer comes inside the call itself, so the queue is not run before
    // checking.
    promoter->presentSponsorInView(surface, 0.05);
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"complete NO"});
    EXPECT_TRUE(surface.shown.empty());

    const PList response = data("image", imageUrl("a.png"), 3);
    promoter->interstitialResponse(reply(1, &response), 0);
    waitForDownloads();
    // Drops the "complete NO" from the first attempt, so the final list holds only this
    // presentation.
    recorder.calls.clear();
    promoter->presentSponsorInView(surface, 0.05);
    ASSERT_EQ(surface.shown, std::vector<std::string>{caches / "qxdsponsorimg.png"});
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return surface.removed == 1; }, 5.0));
    // The delegate hears of the removal before completion, and both calls have been made by the
    // time the wait returns.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"will remove", "complete YES"}));
}

TEST_F(PromoterTest, RepliesToAPageRequest) {
    struct Case {
        const char* name;
        int code;
        bool withResponse;
        std::string type;
        std::string content;
        std::vector<std::string> calls;
        std::string page;
    };
    // The escaped image holds a quote that would end the src attribute and start a script; as
    // entities it all stays inside the attribute. An unknown type makes no call at all, not even a
    // failure. Code 1 without a response is reported as a failure with code 1, so an OK status
    // alone is not success.
    const Case cases[] = {
        {.name = "html", .code = 1, .withResponse = true, .type = "HTML", .content = "<p>hi</p>",
         .calls = {"succeeded"}, .page = "<p>hi</p>"},
        {.name = "image escaped", .code = 1, .withResponse = true, .type = "image",
         .content = "https://ads.example.com/a.png\"/><script>x()</script>",
         .calls = {"succeeded"},
         .page = "<html><body><img src=\"https://ads.example.com/a.png&quot;/&gt;&lt;script&gt;x()&lt;/script&gt;\"/>"
                 "</body></html>"},
        {.name = "other type ignored", .code = 1, .withResponse = true, .type = "video", .content = "x", .calls = {}, .page = ""},
        {.name = "error status", .code = 3, .withResponse = false, .type = "", .content = "",
         .calls = {"failed 3 .QXDPromoter.ErrorDomain"}, .page = ""},
        {.name = "ok without content", .code = 1, .withResponse = false, .type = "", .content = "",
         .calls = {"failed 1 .QXDPromoter.ErrorDomain"}, .page = ""},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        // The page is set only on success, so without this the first case's text would still be
        // there for the later ones.
        recorder.page.clear();
        const PList response = data(c.type, c.content, 1);
        promoter->interstitialResponse(reply(c.code, c.withResponse ? &response : nullptr), 1);
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
        EXPECT_EQ(recorder.page, c.page) << c.name;
    }
}

TEST_F(PromoterTest, NoNetworkSendsNothing) {
    // Replaces the process-wide provider, so it is put back to null before the checks below and
    // later tests do not run offline.
    auto network = std::make_shared<FakeReachability>();
    network->setNetworkStatus(0);
    ReachabilityProvider::setShared(network);
    testing::internal::CaptureStderr();
    promoter->requestInterstitial(1);
    const std::string log = testing::internal::GetCapturedStderr();
    ReachabilityProvider::setShared(nullptr);
    EXPECT_NE(log.find("reachability failed"), std::string::npos) << log;
    // The log line alone would not show that the request stopped there, so the number of open
    // fetches is checked too.
    EXPECT_EQ(QXDBackendResponse::fetchesInFlight(), 0);
}

namespace {

struct PageOwner : QXDPromoViewControllerDelegate {
    std::vector<std::string> calls;
    // Decides where a link goes: to this delegate when true, to the system opener when false. It
    // can be changed while a page is open.
    bool answersLinks = true;
    void didDismissInterstitial(QXDPromoViewController&) override { calls.push_back("dismissed"); }
    void htmlDidFinishLoading() override { calls.push_back("finished"); }
    bool respondsToWantsOpenURL() const override { return answersLinks; }
    void viewControllerWantsOpenURL(QXDPromoViewController&, const std::string& url) override {
        calls.push_back("open " + url);
    }
};

}  // namespace

TEST(PromoViewControllerTest, CloseButtonCornersTable) {
    const WebRect frame{0, 0, 320, 480};
    struct Case {
        int position;
        WebRect button;
    };
    // The button is 26 wide and keeps 1 from the edges: 320 - 26 - 1 = 293 across and 480 - 26 - 1
    // = 453 down. Positions 0 to 3 are the corners, left to right and then top to bottom. An
    // unknown position such as 9 falls back to the origin without the margin.
    for (const Case& c : {Case{0, {1, 1, 26, 26}}, Case{1, {293, 1, 26, 26}}, Case{2, {1, 453, 26, 26}},
                          Case{3, {293, 453, 26, 26}}, Case{9, {0, 0, 26, 26}}}) {
        QXDPromoViewController page(nullptr, frame);
        page.buttonPosition = c.position;
        EXPECT_EQ(page.closeButtonFrame(), c.button) << c.position;
    }
}

TEST(PromoViewControllerTest, LinksGoToTheDelegateAndTheButtonDismisses) {
    PageOwner owner;
    std::vector<std::string> system;
    // The last argument takes the place of the system's link opener, so no browser is started and
    // the addresses can be compared.
    QXDPromoViewController page(&owner, WebRect{0, 0, 320, 480}, nullptr, [&system](const std::string& url) {
        system.push_back(url);
        return true;
    });
    page.loadInterstitial("<html>ad</html>");
    MainQueue::shared().pump();
    // The cast is unchecked and relies on the page having made a RecordingWebView.
    auto& web = static_cast<RecordingWebView&>(*page.webView());
    web.followLink("https://shop.example.com/game");
    // Changed between two links on the same page, so the delegate is asked again for each link and
    // its earlier answer is not kept.
    owner.answersLinks = false;
    web.followLink("https://shop.example.com/other");
    EXPECT_EQ(system, std::vector<std::string>{"https://shop.example.com/other"});
    MainQueue::shared().pump();
    // The point (10, 10) lies inside the top-left button, which covers 1 to 27 both ways, and
    // outside the other three corners.
    EXPECT_TRUE(web.touch(10, 10));
    // The second link replaced the first before it finished: one finish for it.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"finished", "open https://shop.example.com/game", "finished",
                                                     "dismissed"}));
}
