#pragma once

#include "Platform/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;

// The headless web view: it shows nothing and records what was asked of it,
// one line each in its log (and on standard error): "decide <url> <type>
// allow|refuse", "load <mime type> <url> <bytes>", "script <text>", "finish",
// "close". A load that is allowed starts at once and finishes at the main
// queue's next pump, as a real view finishes later than it was asked.
class RecordingWebView : public WebView {
public:
    explicit RecordingWebView(MainQueue* mainQueue = nullptr);
    ~RecordingWebView() override;

    void loadData(const std::string& data, const std::string& mimeType, const std::string& encodingName,
                  const std::string& baseURL) override;
    void stopLoading() override;
    void evaluateScript(const std::string& script) override;
    std::string userAgent() override { return kUserAgent; }
    bool touch(float x, float y) override;

    // The player's click on a link to url: asked of the delegate as a link
    // click and loaded when allowed. True when it was allowed.
    bool followLink(const std::string& url);
    // The server sending the load under way on to url: asked with the type of
    // that load, no new click. A page's script navigating: asked as Other.
    bool redirect(const std::string& url);
    bool scriptNavigate(const std::string& url);
    // The next load reports failure instead of finishing.
    void failNextLoad(const std::string& error) { mNextFailure = error; }

    const std::vector<std::string>& log() const { return mLog; }
    std::vector<std::string> scripts() const;
    // The bytes and address of the last load that started.
    const std::string& pageData() const { return mPageData; }
    const std::string& pageURL() const { return mPageURL; }
    int loadsPending() const { return mPending; }

    static const char* const kUserAgent;

private:
    void record_internal(const std::string& line);
    void start_internal(const std::string& url, const std::string& data, const std::string& mimeType);
    bool navigate_internal(const std::string& url, WebViewDelegate::NavigationType type, const char* how);

    MainQueue& mMainQueue;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::vector<std::string> mLog;
    std::string mPageData;
    std::string mPageURL;
    std::string mNextFailure;
    int mPending = 0;
    WebViewDelegate::NavigationType mLastType = WebViewDelegate::Other;
    int mGeneration = 0;
};

}  // namespace Tovik
