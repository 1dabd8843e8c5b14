#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tovik {

class WebView;

// A rectangle in points, origin top left.
struct WebRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const WebRect& other) const = default;
};

// What a web view tells its owner, on the main thread.
class WebViewDelegate {
public:
    // How a load came about, numbered as the store's page expects.
    enum NavigationType { LinkClicked = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = 5 };

    virtual ~WebViewDelegate() = default;
    // Asked before every load, the web view's own data loads included (a load
    // of bytes without a base address arrives as "about:blank").
    virtual bool webViewShouldStartLoad(WebView& webView, const std::string& url, NavigationType type) = 0;
    virtual void webViewDidStartLoad(WebView& webView) = 0;
    virtual void webViewDidFinishLoad(WebView& webView) = 0;
    virtual void webViewDidFailLoad(WebView& webView, const std::string& error) = 0;
};

// A page over the game's window, with a close button laid on top of it: the
// interface the store and the promoter's page are written against. The
// windowed backend is WebKitGTK; RecordingWebView is the headless one every
// test uses. Main thread only.
class WebView {
public:
    virtual ~WebView() = default;

    void setDelegate(WebViewDelegate* delegate) { mDelegate = delegate; }
    WebViewDelegate* delegate() const { return mDelegate; }

    virtual void setFrame(const WebRect& frame) { mFrame = frame; }
    const WebRect& frame() const { return mFrame; }
    // Components 0..1.
    virtual void setBackgroundColor(float red, float green, float blue) {
        mRed = red;
        mGreen = green;
        mBlue = blue;
    }

    // Shows the bytes as a page of that type; baseURL (may be empty) is where
    // its relative links resolve.
    virtual void loadData(const std::string& data, const std::string& mimeType, const std::string& encodingName,
                          const std::string& baseURL) = 0;
    virtual void stopLoading() {}
    // Runs the script in the page; its result is not waited for.
    virtual void evaluateScript(const std::string& script) = 0;
    // What the page's navigator.userAgent answers.
    virtual std::string userAgent() = 0;

    // The only hosts the view loads anything from, pages and everything a
    // page asks for alike (the page's own bytes, about: and data: aside);
    // empty: no fence. Set before the first load.
    virtual void setAllowedHosts(const std::vector<std::string>& hosts) { mAllowedHosts = hosts; }
    const std::vector<std::string>& allowedHosts() const { return mAllowedHosts; }
    // The player's presses on the page so far. A load reported as LinkClicked
    // follows the latest of them; a script's navigation is reported as Other,
    // and a redirect keeps the type of the load it redirects.
    int clickCount() const { return mClicks; }

    // The button over the page: its frame, its picture (a PNG path, may be
    // empty) and what a press does.
    virtual void setCloseButton(const WebRect& frame, const std::string& imagePath, std::function<void()> onPress) {
        mCloseFrame = frame;
        mCloseImage = imagePath;
        mOnClose = std::move(onPress);
    }
    virtual void setCloseButtonFrame(const WebRect& frame) { mCloseFrame = frame; }
    const WebRect& closeButtonFrame() const { return mCloseFrame; }

    // Shown over the game's window, or taken away.
    virtual void show() { mShown = true; }
    virtual void hide() { mShown = false; }
    bool shown() const { return mShown; }

    // A touch in points; true when it pressed the close button.
    virtual bool touch(float x, float y) {
        if (!mOnClose || !mCloseFrame.contains(x, y)) return false;
        auto press = mOnClose;
        press();
        return true;
    }

protected:
    void playerPressed() { ++mClicks; }

    WebViewDelegate* mDelegate = nullptr;
    std::vector<std::string> mAllowedHosts;
    int mClicks = 0;
    WebRect mFrame;
    WebRect mCloseFrame;
    std::string mCloseImage;
    std::function<void()> mOnClose;
    float mRed = 0.0f, mGreen = 0.0f, mBlue = 0.0f;
    bool mShown = false;
};

}  // namespace Tovik
