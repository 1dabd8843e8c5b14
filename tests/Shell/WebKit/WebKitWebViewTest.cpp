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
