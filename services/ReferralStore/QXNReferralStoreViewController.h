#pragma once

#include "Platform/PList.h"
#include "Platform/WebView.h"
#include "ReferralStore/QXNReferralStoreConnectionDelegate.h"
#include "ReferralStore/QXNReferralStoreRequestParser.h"

#include <functional>
#include <memory>
#include <string>

namespace Tovik {

class MainQueue;
class NotificationCenter;
class OperationQueue;
class QXNReferralStoreConnectionManager;
class QXNReferralStoreViewControllerDelegate;
class ReferralStoreReachability;
struct PostedNotification;

// The maker's cross-promotion store, a full-screen page. It asks for this
// device's configuration, downloads the bootstrap page itself and hands the
// configuration to the page's getGCSData once the page has loaded; without a
// configuration it shows the default store page, and without a page the
// offline page of its resources. The page's "qxdanalytics" links become
// "ad_action" events.
//
// The view is fenced to the store's hosts (the bootstrap's and the default
// store's): a load of any other address, a page's sub-resources included, is
// refused. A web address the player clicks goes to the system's browser
// instead, once per click whatever redirects follow; a page's script never
// opens anything. "javascript:" links run only once a page of the store's
// is shown.
//
// Life of one visit: construct (init), viewDidLoad, viewWillAppear, and once
// the delegate has heard the close, viewWillDisappear and destruction. The
// close reaches the delegate from inside the web view's press, so the owner
// must not destroy the store from that call.
class QXNReferralStoreViewController : public WebViewDelegate, public QXNReferralStoreConnectionDelegate {
public:
    typedef QXNReferralStoreRequestParser::Fields Fields;
    typedef std::function<void(const std::string& name, const PList& context)> AnalyticsSink;

    // What the store runs on; null members take the process's shared ones.
    struct Platform {
        std::function<std::unique_ptr<WebView>()> makeWebView;  // null: a RecordingWebView
        // Foreign http(s) links of the page; null: nothing is opened.
        std::function<bool(const std::string& url)> openURL;
        AnalyticsSink analyticsSink;  // null: the shared analytics client
        MainQueue* mainQueue = nullptr;
        NotificationCenter* center = nullptr;
        int interfaceOrientation = 1;  // 1, 2 portrait; 3, 4 landscape
    };

    static const char* version() { return "01.02.01"; }

    // init: the settings' addresses, no user ids, the bundle identifier as
    // application id; hears reachability changes from now on.
    QXNReferralStoreViewController();
    explicit QXNReferralStoreViewController(const Platform& platform);
    // initWithValue: "boot_url" and "gcs_url" replace the addresses when they
    // are valid web addresses; "qxd_user_id" and "ombrel_id" replace the ids.
    QXNReferralStoreViewController(const PList& value, const Platform& platform);
    ~QXNReferralStoreViewController() override;
    QXNReferralStoreViewController(const QXNReferralStoreViewController&) = delete;
    QXNReferralStoreViewController& operator=(const QXNReferralStoreViewController&) = delete;

    void setDelegate(QXNReferralStoreViewControllerDelegate* delegate) { mDelegate = delegate; }
    QXNReferralStoreViewControllerDelegate* delegate() const { return mDelegate; }

    void viewDidLoad();
    void viewWillAppear();
    void viewWillDisappear();
    void willRotateToInterfaceOrientation(int orientation);
    void closeWebView();

    void initConnectionManager();
    void loadWebView(const std::string& url);
    void loadErrorView();
    void loadJsonData();
    void reachabilityChanged(const PostedNotification& notification);
    // One "ad_action" event: the twelve defaults, with the bridge fields
    // (when given) over them.
    void logQXDAnalyticsEventWithDict(const Fields* fields, const std::string* buttonName);
    // The page's argument to getGCSData: a reply that is JSON, written out
    // again; anything else as a JSON string literal, so no reply can add
    // script of its own. A reply over kMaxConfigBytes or nested deeper than
    // kMaxConfigDepth is measured before it is parsed and answers "null"
    // (writing a deep value out recurses once per level).
    static std::string scriptArgumentFor(const std::string& reply);
    // Whether a reply is within the bounds above.
    static bool configWithinBounds(const std::string& reply);
    static const size_t kMaxConfigBytes;
    static const int kMaxConfigDepth = 64;

    const std::string& bootStrapUrl() const { return mBootStrapUrl; }
    const std::string& gcsUrl() const { return mGcsUrl; }
    const std::string& defaultStoreUrl() const { return mDefaultStoreUrl; }
    const std::string& ombrelId() const { return mOmbrelId; }
    void setOmbrelId(const std::string& id) { mOmbrelId = id; }
    const std::string& qxdId() const { return mQxdId; }
    void setQxdId(const std::string& id) { mQxdId = id; }
    const std::string& appId() const { return mAppId; }
    void setAppId(const std::string& id) { mAppId = id; }
    void setGcsUrl(const std::string& url) { mGcsUrl = url; }
    const std::string& configJson() const { return mConfigJson; }
    bool referralStoreStatusBarHidden() const { return mReferralStoreStatusBarHidden; }
    WebView* webView() const { return mWebView.get(); }
    const WebRect& viewFrame() const { return mViewFrame; }
    QXNReferralStoreConnectionManager* connectionManager() const { return mConnectionManager.get(); }
    bool activityIndicatorAnimating() const { return mActivityIndicatorAnimating; }
    const WebRect& activityIndicatorFrame() const { return mActivityIndicatorFrame; }
    // Page downloads still under way.
    int pendingDownloads() const;

    // WebViewDelegate.
    bool webViewShouldStartLoad(WebView& webView, const std::string& url, NavigationType type) override;
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void webViewDidFailLoad(WebView& webView, const std::string& error) override;

    // QXNReferralStoreConnectionDelegate.
    void storeConnectionDidSucceedWithData(QXNReferralStoreConnectionManager& manager, const std::string& data) override;
    void storeConnectionDidFailWithError(QXNReferralStoreConnectionManager& manager,
                                         const QXNReferralStoreError& error) override;

    static const double kPageTimeoutSeconds;  // 1.0
    static const long long kMaxPageBytes;     // a page over this is treated as a failed download

    // The bootstrap's or the default store's host.
    bool isStoreHost(const std::string& host) const;

private:
    void initializeViews_internal();
    // The close button's frame for a view of this size, centred cx points
    // from the right edge.
    static WebRect closeButtonFrame_internal(float width, float height, float fromRight);

    Platform mPlatform;
    MainQueue& mMainQueue;
    NotificationCenter& mCenter;
    QXNReferralStoreViewControllerDelegate* mDelegate = nullptr;
    std::string mBootStrapUrl;
    std::string mGcsUrl;
    std::string mDefaultStoreUrl;
    std::string mOmbrelId;
    std::string mQxdId = "qxd_user_id";
    std::string mAppId;
    std::string mConfigJson;
    bool mReferralStoreStatusBarHidden = false;
    bool mWebViewLoaded = false;
    bool mShowingStorePage = false;
    int mClickOpened = -1;  // the view's click that last went to the browser
    WebRect mViewFrame;
    bool mActivityIndicatorAnimating = false;
    WebRect mActivityIndicatorFrame;
    std::unique_ptr<WebView> mWebView;
    std::unique_ptr<QXNReferralStoreConnectionManager> mConnectionManager;
    std::unique_ptr<ReferralStoreReachability> mInternetReach;
    std::unique_ptr<OperationQueue> mReferralOperationQueue;
    int mReachabilityObserver = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
