#pragma once

#include "Platform/WebView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitUserContentFilter WebKitUserContentFilter;

namespace Tovik {

// The windowed web view: a GTK window over the game's window holding a
// WebKitGTK view, with the close button laid over the page at its frame
// (the frame's picture, or a drawn disc and cross when there is none).
// GTK's events are pumped by the App's loop (pumpEvents) while a page is
// up; nothing here blocks. Built only when WebKitGTK 4.1 was found; tests
// and headless runs use RecordingWebView.
class WebKitWebView : public WebView {
public:
    // GTK's set-up on the first view; false (logged) without a display.
    static bool initialiseToolkit();
    // Runs GTK's pending events; cheap when there are none.
    static void pumpEvents();
    // Where the game's window is on the screen and its pixels per point, so
    // that the page covers it.
    static void setHostWindow(int x, int y, float scale);

    WebKitWebView();
    ~WebKitWebView() override;
    WebKitWebView(const WebKitWebView&) = delete;
    WebKitWebView& operator=(const WebKitWebView&) = delete;

    bool valid() const { return mWindow != nullptr; }

    void setFrame(const WebRect& frame) override;
    void setBackgroundColor(float red, float green, float blue) override;
    // Builds the fence as a content rule list of WebKit's (compiled in the
    // background: a page loaded before it is ready waits for it).
    void setAllowedHosts(const std::vector<std::string>& hosts) override;
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encodingName,
                  const std::string& baseURL) override;
    void stopLoading() override;
    void evaluateScript(const std::string& script) override;
    std::string userAgent() override;
    void setCloseButton(const WebRect& frame, const std::string& imagePath, std::function<void()> onPress) override;
    void setCloseButtonFrame(const WebRect& frame) override;
    void show() override;
    void hide() override;

    // Signal handlers, reached through GTK's C callbacks.
    bool decidePolicy_internal(const std::string& url, int navigationType);
    void loadChanged_internal(int event);
    void loadFailed_internal(const std::string& message);
    void pressed_internal();
    void pagePressed_internal();
    // The navigation type the delegate hears for what WebKit reported;
    // startedByPress: WebKit names the button that started the navigation.
    int reportedType_internal(int navigationType, bool redirect, bool startedByPress);
    void filterReady_internal(WebKitUserContentFilter* filter);

private:
    void placeButton_internal();

    GtkWidget* mWindow = nullptr;
    GtkWidget* mOverlay = nullptr;
    GtkWidget* mView = nullptr;
    GtkWidget* mButton = nullptr;
    bool mLoadFailed = false;
    struct HeldLoad {
        std::string data, mimeType, encodingName, baseURL;
    };
    bool mPressPending = false;
    int mLastReported = 5;  // Other
    bool mFilterPending = false;
    bool mFenceFailed = false;
    std::optional<HeldLoad> mHeldLoad;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
