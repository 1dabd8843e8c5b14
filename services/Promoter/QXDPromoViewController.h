#pragma once

#include "Platform/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace Tovik {

class QXDPromoViewController;

// What a promoter page tells its owner; every operation is optional.
class QXDPromoViewControllerDelegate {
public:
    virtual ~QXDPromoViewControllerDelegate() = default;
    virtual void didDismissInterstitial(QXDPromoViewController&) {}
    virtual void htmlDidFinishLoading() {}
    // A link the player followed; without it the link goes to the system.
    virtual bool respondsToWantsOpenURL() const { return false; }
    virtual void viewControllerWantsOpenURL(QXDPromoViewController&, const std::string&) {}
};

// A promoter page full-screen in a web view, with a border and a close
// button in one corner. The button and the outline are drawn by the web
// view's backend; this class places them and routes the page's links.
class QXDPromoViewController : public WebViewDelegate {
public:
    enum ButtonPosition { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

    // The web view is made in loadView (null maker: a RecordingWebView);
    // openURL takes links the delegate does not (null: they go nowhere).
    QXDPromoViewController(QXDPromoViewControllerDelegate* delegate, const WebRect& frame,
                           std::function<std::unique_ptr<WebView>()> makeWebView = nullptr,
                           std::function<bool(const std::string&)> openURL = nullptr);
    ~QXDPromoViewController() override;

    void loadView();
    // The page's text, loaded without a base address.
    void loadInterstitial(const std::string& html);
    void dismiss();

    WebView* webView() const { return mWebView.get(); }
    const WebRect& frame() const { return mFrame; }
    // The close button: buttonSize points, 1 point inside the chosen corner.
    WebRect closeButtonFrame() const;

    bool useBorder = true;
    float borderWidth = 1.5f;
    float borderCornerRadius = 10.0f;
    int buttonPosition = TopLeft;
    float buttonSize = 26.0f;
    bool useFadeIn = false;
    bool useFadeOut = false;

    bool webViewShouldStartLoad(WebView& webView, const std::string& url, NavigationType type) override;
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void webViewDidFailLoad(WebView&, const std::string&) override {}

private:
    QXDPromoViewControllerDelegate* mDelegate;
    WebRect mFrame;
    std::function<std::unique_ptr<WebView>()> mMakeWebView;
    std::function<bool(const std::string&)> mOpenURL;
    std::unique_ptr<WebView> mWebView;
    int mRequestType = -1;
    std::string mRequestURL;
};

}  // namespace Tovik
