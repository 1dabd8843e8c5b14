/*
 * Shows an HTML page in a web view made on first use and sends followed links out to the delegate
 * or the openURL function. A navigation passes through two callbacks: webViewShouldStartLoad
 * records its type and address, and webViewDidStartLoad acts on that pair and clears it. The web
 * view refers back to this object as its delegate, so that tie is cut on dismissal and on
 * destruction.
 */
#include "Promoter/QXDPromoViewController.h"

#include "Platform/RecordingWebView.h"

namespace Tovik {

QXDPromoViewController::QXDPromoViewController(QXDPromoViewControllerDelegate* delegate, const WebRect& frame,
                                               std::function<std::unique_ptr<WebView>()> makeWebView,
                                               std::function<bool(const std::string&)> openURL)
    : mDelegate(delegate), mFrame(frame), mMakeWebView(std::move(makeWebView)), mOpenURL(std::move(openURL)) {}

QXDPromoViewController::~QXDPromoViewController() {
    if (mWebView) mWebView->setDelegate(nullptr);
}

WebRect QXDPromoViewController::closeButtonFrame() const {
    const float size = buttonSize;
    switch (buttonPosition) {
        case TopLeft: return WebRect{mFrame.x + 1, mFrame.y + 1, size, size};
        case TopRight: return WebRect{mFrame.x + mFrame.width - size - 1, mFrame.y + 1, size, size};
        case BottomLeft: return WebRect{mFrame.x + 1, mFrame.y + mFrame.height - size - 1, size, size};
        case BottomRight:
            // For a frame at 0,0 of 320 by 480 and a size of 26, x is 320 - 26 - 1 = 293 and y is
            // 480 - 26 - 1 = 453.
            return WebRect{mFrame.x + mFrame.width - size - 1, mFrame.y + mFrame.height - size - 1, size, size};
        // buttonPosition is a plain int, so a value outside the enum lands here: the frame's
        // origin, without the 1 point margin.
        default: return WebRect{mFrame.x, mFrame.y, size, size};
    }
}

void QXDPromoViewController::loadView() {
    mWebView = mMakeWebView ? mMakeWebView() : std::make_unique<RecordingWebView>();
    mWebView->setFrame(mFrame);
    mWebView->setDelegate(this);
    mWebView->setBackgroundColor(0.0f, 0.0f, 0.0f);
    // The button's place is worked out once here, so buttonPosition and buttonSize have to be set
    // before the view is loaded.
    mWebView->setCloseButton(closeButtonFrame(), std::string(), [this]() { dismiss(); });
    mWebView->show();
}

void QXDPromoViewController::loadInterstitial(const std::string& html) {
    if (!mWebView) loadView();
    mWebView->loadData(html, "text/html", "UTF-8", std::string());
}

void QXDPromoViewController::dismiss() {
    if (mWebView) {
        mWebView->stopLoading();
        mWebView->setDelegate(nullptr);
        mWebView->hide();
    }
    if (mDelegate != nullptr) mDelegate->didDismissInterstitial(*this);
}

bool QXDPromoViewController::webViewShouldStartLoad(WebView&, const std::string& url, NavigationType type) {
    mRequestType = type;
    mRequestURL = url;
    return true;
}

void QXDPromoViewController::webViewDidStartLoad(WebView&) {
    if (mRequestType == LinkClicked && !mRequestURL.empty()) {
        if (mDelegate != nullptr && mDelegate->respondsToWantsOpenURL()) mDelegate->viewControllerWantsOpenURL(*this, mRequestURL);
        else if (mOpenURL) mOpenURL(mRequestURL);
    }
    // Clearing the pair keeps a later start from opening the same link again.
    mRequestType = -1;
    mRequestURL.clear();
}

void QXDPromoViewController::webViewDidFinishLoad(WebView&) {
    if (mDelegate != nullptr) mDelegate->htmlDidFinishLoading();
}

}  // namespace Tovik
