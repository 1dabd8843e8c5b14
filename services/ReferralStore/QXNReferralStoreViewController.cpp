/*
 * Runs the referral store screen from the configuration request to the shown page. viewDidLoad
 * builds the web view, then asks the connection manager for a configuration or, without a network,
 * shows the offline page. A usable reply is kept in mConfigJson while a worker downloads the
 * bootstrap page; a failed request leads to the default page. When a page finishes loading, the
 * kept reply is handed to its getGCSData function once. Results return through the main queue,
 * where mAlive tells a late block whether the object still exists.
 */
#include "ReferralStore/QXNReferralStoreViewController.h"

#include "Analytics/QXDAnalytics.h"
#include "Platform/HttpClient.h"
#include "Platform/JsonBounds.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/OperationQueue.h"
#include "Platform/RecordingWebView.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"
#include "ReferralStore/QXNReferralStoreConnectionManager.h"
#include "ReferralStore/QXNReferralStoreDeviceInfo.h"
#include "ReferralStore/QXNReferralStoreUtility.h"
#include "ReferralStore/QXNReferralStoreViewControllerDelegate.h"
#include "ReferralStore/ReferralStoreReachability.h"
#include "ReferralStore/ReferralStoreSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace Tovik {

const double QXNReferralStoreViewController::kPageTimeoutSeconds = 1.0;
const long long QXNReferralStoreViewController::kMaxPageBytes = 8ll << 20;
const size_t QXNReferralStoreViewController::kMaxConfigBytes =
    size_t(QXNReferralStoreConnectionManager::kMaxReplyBytes);

namespace {

// The content type without its parameters, "text/html" when none was sent.
std::string mimeTypeOf_internal(const HttpHeaders& headers) {
    for (const HttpHeader& header : headers) {
        std::string name = header.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "content-type") continue;
        std::string type = header.value.substr(0, header.value.find(';'));
        while (!type.empty() && type.back() == ' ') type.pop_back();
        // A header with an empty type does not end the search; a later one may still name a type.
        if (!type.empty()) return type;
    }
    return "text/html";
}

std::string headersText_internal(const HttpHeaders& headers) {
    std::string out = "{";
    for (const HttpHeader& header : headers) {
        // A size above 1 means something already follows the opening brace, so the separator
        // stands between entries only: "{A = 1; B = 2}".
        if (out.size() > 1) out += "; ";
        out += header.name + " = " + header.value;
    }
    return out + "}";
}

}  // namespace

QXNReferralStoreViewController::QXNReferralStoreViewController() : QXNReferralStoreViewController(Platform()) {}

QXNReferralStoreViewController::QXNReferralStoreViewController(const Platform& platform)
    : mPlatform(platform),
      mMainQueue(platform.mainQueue != nullptr ? *platform.mainQueue : MainQueue::shared()),
      mCenter(platform.center != nullptr ? *platform.center : NotificationCenter::defaultCenter()) {
    // The observer is in place before the notifier starts, so no change posted from then on is
    // missed. A change that arrives this early starts nothing, because reachabilityChanged needs a
    // web view and there is none yet.
    mReachabilityObserver = mCenter.addObserver(ReferralStoreReachability::kChangedNotification, nullptr,
                                                [this](const PostedNotification& note) { reachabilityChanged(note); });
    mInternetReach = std::make_unique<ReferralStoreReachability>(&mCenter);
    mInternetReach->startNotifier();
    mReferralOperationQueue = std::make_unique<OperationQueue>(&mMainQueue);
    const ReferralStoreSettings& settings = ReferralStoreSettings::shared();
    mBootStrapUrl = settings.bootstrapUrl;
    mGcsUrl = settings.configUrl;
    mDefaultStoreUrl = settings.defaultStoreUrl;
    mAppId = ServiceEnvironment::shared().bundleIdentifier;
}

// The settings are filled in by the other constructor first, and the values given here then
// replace them one by one. A key that is absent or not a string leaves the earlier value, and so
// does an address that validateUrl refuses.
QXNReferralStoreViewController::QXNReferralStoreViewController(const PList& value, const Platform& platform)
    : QXNReferralStoreViewController(platform) {
    auto text = [&value](const char* key) -> const std::string* {
        const PList* found = value.find(key);
        return found != nullptr && found->is(PList::Type::String) ? &found->stringValue() : nullptr;
    };
    if (const std::string* boot = text("boot_url"); boot != nullptr && QXNReferralStoreUtility::validateUrl(*boot))
        mBootStrapUrl = *boot;
    if (const std::string* gcs = text("gcs_url"); gcs != nullptr && QXNReferralStoreUtility::validateUrl(*gcs))
        mGcsUrl = *gcs;
    if (const std::string* qxd = text("qxd_user_id")) mQxdId = *qxd;
    if (const std::string* ombrel = text("ombrel_id")) mOmbrelId = *ombrel;
    mReferralStoreStatusBarHidden = true;
    // The phone installed a 4 MiB / 32 MiB URL cache here; our page downloads
    // go through no URL cache, so there is none to install.
}

QXNReferralStoreViewController::~QXNReferralStoreViewController() {
    *mAlive = false;
    // The order matters. mAlive is already false, so blocks waiting on the main queue do nothing.
    // The observer and the delegate pointers go next, so no new call comes in, and the queue and
    // the manager are taken down last, while the members their work refers to still exist.
    mCenter.removeObserver(mReachabilityObserver);
    if (mWebView) mWebView->setDelegate(nullptr);
    if (mConnectionManager) mConnectionManager->setDelegate(nullptr);
    mReferralOperationQueue.reset();  // cancels and waits for the page downloads
    mConnectionManager.reset();
}

int QXNReferralStoreViewController::pendingDownloads() const {
    return mReferralOperationQueue ? mReferralOperationQueue->operationCount() : 0;
}

void QXNReferralStoreViewController::viewDidLoad() {
    // No navigation bar or status bar exists on the desktop to record or hide.
    initializeViews_internal();
    // The views must exist by now: initConnectionManager takes the user agent from the web view,
    // and loadErrorView draws into it. After an offline start no connection manager exists, which
    // lets reachabilityChanged begin the request once the network is there.
    if (mInternetReach->internetIsReachable()) initConnectionManager();
    else loadErrorView();
}

// Places the button by its centre, 23 points down and fromRight points in from the right edge. A
// view of 320 by 568 with fromRight 22 gets size 44 and centre 298, so the frame starts at x 276,
// y 1. A view of 768 by 1024 with fromRight 23 gets size 94 and starts at x 698, y -24.
WebRect QXNReferralStoreViewController::closeButtonFrame_internal(float width, float height, float fromRight) {
    const float size = (width > 480.0f || height > 568.0f) ? 94.0f : 44.0f;
    const float centreX = width - fromRight;
    const float centreY = 23.0f;
    return WebRect{centreX - size / 2.0f, centreY - size / 2.0f, size, size};
}

void QXNReferralStoreViewController::initializeViews_internal() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    float width = environment.screenWidthPoints;
    float height = environment.screenHeightPoints;
    // Orientations 3 and 4 are the landscape ones, here as in willRotateToInterfaceOrientation.
    // The environment's size is taken as upright and turned for them.
    if (mPlatform.interfaceOrientation == 3 || mPlatform.interfaceOrientation == 4) std::swap(width, height);
    mViewFrame = WebRect{0.0f, 0.0f, width, height};

    // The platform may supply its own web view; otherwise a RecordingWebView on the same main
    // queue stands in.
    mWebView = mPlatform.makeWebView ? mPlatform.makeWebView() : std::make_unique<RecordingWebView>(&mMainQueue);
    mWebView->setFrame(mViewFrame);
    mWebView->setDelegate(this);
    // Only the store's pages load, and only what they ask of the store's hosts.
    std::vector<std::string> hosts;
    for (const std::string* address : {&mBootStrapUrl, &mDefaultStoreUrl}) {
        const std::string host = QXNReferralStoreUtility::hostOf(*address);
        // An address without a host adds nothing, and two addresses on one host add it once.
        if (!host.empty() && std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    }
    mWebView->setAllowedHosts(hosts);
    mWebView->setBackgroundColor(1.0f / 255.0f, 94.0f / 255.0f, 164.0f / 255.0f);

    // The desktop has no status bar, so the button never moves below one.
    const WebRect button =
        closeButtonFrame_internal(width, height, (width > 480.0f || height > 568.0f) ? 23.0f : 22.0f);
    const std::string image = ReferralStoreSettings::shared().resourceFolder + "/close_button.png";
    mWebView->setCloseButton(button, image, [this]() { closeWebView(); });
    mWebView->show();
}

void QXNReferralStoreViewController::viewWillAppear() {
    // Centres a 44-point square, so viewDidLoad must have set mViewFrame: 320 by 568 gives x 138,
    // y 262.
    mActivityIndicatorFrame =
        WebRect{mViewFrame.width / 2.0f - 22.0f, mViewFrame.height / 2.0f - 22.0f, 44.0f, 44.0f};
    mActivityIndicatorAnimating = true;
}

void QXNReferralStoreViewController::willRotateToInterfaceOrientation(int orientation) {
    mPlatform.interfaceOrientation = orientation;
    const bool landscape = orientation == 3 || orientation == 4;
    const bool viewLandscape = mViewFrame.width > mViewFrame.height;
    // The sides are swapped only when the frame does not match the new orientation yet, so hearing
    // the same orientation twice does not turn the view back.
    if (landscape != viewLandscape) std::swap(mViewFrame.width, mViewFrame.height);
    if (!mWebView) return;
    mWebView->setFrame(mViewFrame);
    // After a rotation the button keeps its size and sits 22 points in, whatever its size.
    const WebRect old = mWebView->closeButtonFrame();
    const float centreX = mViewFrame.width - 22.0f;
    // After 320 by 568 turns to 568 by 320, the centre is 546 and a 44-point button starts at x
    // 524, y 1.
    mWebView->setCloseButtonFrame(WebRect{centreX - old.width / 2.0f, 23.0f - old.height / 2.0f, old.width, old.height});
    mActivityIndicatorFrame =
        WebRect{mViewFrame.width / 2.0f - 22.0f, mViewFrame.height / 2.0f - 22.0f, 44.0f, 44.0f};
}

void QXNReferralStoreViewController::initConnectionManager() {
    mConnectionManager = std::make_unique<QXNReferralStoreConnectionManager>(&mMainQueue);
    std::string userId;
    // mOmbrelId takes precedence over mQxdId. With neither, userId stays empty and the request
    // goes out without an id parameter.
    if (!mOmbrelId.empty()) userId = mOmbrelId;
    else if (!mQxdId.empty()) userId = mQxdId;
    // Set before the fetch, so the manager already holds the page's user agent when it makes the
    // request.
    if (mWebView) mConnectionManager->setUserAgent(mWebView->userAgent());
    mConnectionManager->fetchConfigDetailForUrl(mGcsUrl, userId, mAppId, this);
}

void QXNReferralStoreViewController::storeConnectionDidSucceedWithData(QXNReferralStoreConnectionManager&,
                                                                       const std::string& data) {
    // A reply out of bounds is no configuration: the default store, as for a failed request.
    const bool usable = configWithinBounds(data);
    if (!usable) {
        QXN_LOG("configuration reply of %u bytes is over the size or nesting bound; showing the default store",
                static_cast<unsigned>(data.size()));
    }
    // An unusable reply leaves this empty, and loadJsonData then sends the default page nothing.
    mConfigJson = usable ? data : std::string();
    // The weak pointer does not keep the flag alive. The block therefore has two things to test:
    // the flag is false once the destructor has begun, and expired once the object is gone.
    std::weak_ptr<bool> alive = mAlive;
    mMainQueue.post([this, alive, usable]() {
        if (!alive.expired() && *alive.lock()) loadWebView(usable ? mBootStrapUrl : mDefaultStoreUrl);
    });
}

void QXNReferralStoreViewController::storeConnectionDidFailWithError(QXNReferralStoreConnectionManager&,
                                                                     const QXNReferralStoreError&) {
    std::weak_ptr<bool> alive = mAlive;
    mMainQueue.post([this, alive]() {
        if (!alive.expired() && *alive.lock()) loadWebView(mDefaultStoreUrl);
    });
}

void QXNReferralStoreViewController::loadWebView(const std::string& url) {
    const std::string button = "Main_Button";
    // The event is logged for each page load asked for, before the download starts and whatever
    // its result.
    logQXDAnalyticsEventWithDict(nullptr, &button);
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = kPageTimeoutSeconds;
    request.maxBytes = kMaxPageBytes;
    // Done here, before the block is queued, so the library is set up by the time the worker uses
    // it.
    HttpClient::initialiseLibrary();
    std::weak_ptr<bool> alive = mAlive;
    MainQueue* mainQueue = &mMainQueue;
    // Runs on a worker. The block carries this, but uses it only inside the block it posts to the
    // main queue, after the mAlive test; view and members are not touched from here.
    mReferralOperationQueue->addBlock([this, request, alive, mainQueue](Operation& operation) {
        std::atomic<bool> cancel{false};
        std::string body;
        HttpCallbacks callbacks;
        callbacks.onData = [&](const char* bytes, size_t size) {
            body.append(bytes, size);
            // Cancellation is noticed when data arrives: the operation's state is copied into the
            // flag that perform was given. Until the next bytes come, the request's own timeout
            // limits the wait.
            if (operation.isCancelled()) cancel = true;
        };
        const HttpResult result = HttpClient().perform(request, callbacks, &cancel);
        const bool good = result.error == HttpError::None && result.response.status <= 200;
        const HttpHeaders headers = result.response.headers;
        const std::string url = request.url;
        // The body and headers are captured by value, because the worker's locals are gone when
        // this runs.
        mainQueue->post([this, alive, good, headers, body, url]() {
            if (alive.expired() || !*alive.lock()) return;
            if (!good) {
                loadErrorView();
                return;
            }
            ServiceLog::log("QXNReferralStoreViewController", "The headers are: %s",
                            headersText_internal(headers).c_str());
            // Set before the page is loaded, so webViewShouldStartLoad already accepts the page's
            // javascript: links while it loads.
            mShowingStorePage = true;
            // The web view may have been released by viewWillDisappear while the download ran; the
            // page is then dropped.
            if (mWebView) mWebView->loadData(body, mimeTypeOf_internal(headers), "UTF-8", url);
        });
    });
}

void QXNReferralStoreViewController::loadErrorView() {
    const std::string path = ReferralStoreSettings::shared().resourceFolder + "/offline.html";
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    // A missing file is logged and an empty page is loaded in its place, so the view still gets a
    // load.
    if (in) bytes << in.rdbuf();
    else QXN_LOG("offline page missing: %s", path.c_str());
    mShowingStorePage = true;
    if (mWebView) mWebView->loadData(bytes.str(), "text/html", "UTF-8", std::string());
}

bool QXNReferralStoreViewController::configWithinBounds(const std::string& reply) {
    return JsonBounds::textWithin(reply, kMaxConfigBytes, kMaxConfigDepth);
}

std::string QXNReferralStoreViewController::scriptArgumentFor(const std::string& reply) {
    // The bounds are tested on the raw text, before the parser builds anything from it.
    if (!configWithinBounds(reply)) return "null";
    // With exceptions turned off, text that is not JSON comes back as a discarded value instead of
    // throwing.
    const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
    // Writing the parsed value out again gives compact JSON, so {"a": 1} becomes {"a":1}. The
    // replace handler puts a substitute character where bytes are not valid UTF-8; the default
    // handler would throw.
    if (!parsed.is_discarded()) return parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Text that is not JSON goes over as one quoted string, hello as "hello", so getGCSData
    // receives it as a value and it is not run as script.
    return nlohmann::json(reply).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Called after each finished load. Clearing mConfigJson at the end means a reply is sent once, and
// later loads find it empty and return at once.
void QXNReferralStoreViewController::loadJsonData() {
    if (mConfigJson.empty()) return;
    QXN_LOG("JavaScript: Send data %s", mConfigJson.substr(0, 512).c_str());
    if (mWebView) mWebView->evaluateScript("getGCSData(" + scriptArgumentFor(mConfigJson) + ")");
    mConfigJson.clear();
}

void QXNReferralStoreViewController::webViewDidStartLoad(WebView&) { QXN_LOG("webViewDidStartLoad"); }

void QXNReferralStoreViewController::webViewDidFinishLoad(WebView&) {
    QXN_LOG("webViewDidFinishLoad");
    loadJsonData();
    mActivityIndicatorAnimating = false;
}

void QXNReferralStoreViewController::webViewDidFailLoad(WebView&, const std::string& error) {
    QXN_LOG("Error while loading webview: %s", error.c_str());
    // mConfigJson is left as it is, so a later load that finishes can still deliver it.
    mActivityIndicatorAnimating = false;
}

bool QXNReferralStoreViewController::isStoreHost(const std::string& host) const {
    // Without the test for an empty host, an address that has none would match a store address
    // that is empty or has none either.
    return !host.empty() && (host == QXNReferralStoreUtility::hostOf(mBootStrapUrl) ||
                             host == QXNReferralStoreUtility::hostOf(mDefaultStoreUrl));
}

// Decides for each load the view asks about; true lets the view carry on. The order of the tests
// counts: the page's own bytes and the event links are settled first, then script links, then the
// store's hosts, and what remains goes to the browser or is refused. schemeOf returns lower case,
// so "HTTPS:" passes as https.
bool QXNReferralStoreViewController::webViewShouldStartLoad(WebView& webView, const std::string& url,
                                                            NavigationType type) {
    const bool online = mInternetReach->internetIsReachable();
    if (url.empty()) return false;
    // The store's own bytes: its page, or the offline page of its resources.
    if (url == "about:blank") return true;
    const std::string scheme = QXNReferralStoreUtility::schemeOf(url);
    if (scheme == "qxdanalytics") {
        if (!online) return true;
        QXN_LOG("%s", url.c_str());
        const Fields fields = QXNReferralStoreRequestParser::analyticsDataDict(url);
        QXN_LOG("%u", static_cast<unsigned>(fields.size()));
        // A link the parser turns down logs no event, and the view does not follow it either.
        if (fields.empty()) QXN_LOG("QXDAnalytics data is empty.");
        else logQXDAnalyticsEventWithDict(&fields, nullptr);
        return false;
    }
    if (scheme == "javascript") {
        if (mShowingStorePage) return true;
        QXN_LOG("refused a javascript: link with no page of the store's shown");
        return false;
    }
    const bool web = scheme == "http" || scheme == "https";
    if (web && isStoreHost(QXNReferralStoreUtility::hostOf(url))) return true;
    // Nothing else loads in the view. A web address the player clicked goes
    // to the system's browser, once for that click however many redirects
    // follow it; what a page's script asks for goes nowhere.
    const int click = webView.clickCount();
    // If the count is 3 and mClickOpened is 2, the address opens and mClickOpened becomes 3. A
    // redirect that follows still sees 3 and is refused; the next click makes it 4 and may open
    // again.
    if (web && online && type == LinkClicked && click != mClickOpened && mPlatform.openURL) {
        mClickOpened = click;
        mPlatform.openURL(url);
        return false;
    }
    QXN_LOG("refused %s (%s)", url.substr(0, 256).c_str(), type == LinkClicked ? "a link already opened" : "no click");
    return false;
}

void QXNReferralStoreViewController::reachabilityChanged(const PostedNotification& notification) {
    QXN_LOG("reachabilityChanged");
    if (notification.object == nullptr) return;
    // The cast relies on the sender of this notification being a ReferralStoreReachability.
    const int status = static_cast<const ReferralStoreReachability*>(notification.object)->currentReachabilityStatus();
    if (status == 1 || status == 2) {
        QXN_LOG("Internet is reachable");
        // Requires a view on screen and no manager yet. The manager stays after its request ends,
        // even a failed one, so a network that comes and goes does not repeat the request.
        if (mWebView && !mConnectionManager) initConnectionManager();
    } else {
        QXN_LOG("Internet is NOT reachable");
    }
}

// Builds one "ad_action" event. Defaults are filled in first, and the fields of a link, when
// given, then overwrite some of them.
void QXNReferralStoreViewController::logQXDAnalyticsEventWithDict(const Fields* fields,
                                                                  const std::string* buttonName) {
    const QXNReferralStoreDeviceInfo info = QXNReferralStoreDeviceInfo::deviceInfo();
    // Equal sides count as Landscape.
    const std::string orientation = mViewFrame.height > mViewFrame.width ? "Portrait" : "Landscape";
    std::map<std::string, std::string> context = {
        {"referralstore_version", version()},
        {"player_id", mOmbrelId},
        {"creative", buttonName == nullptr || buttonName->empty() ? "Main_Button" : *buttonName},
        {"placement", "More_Ombrel"},
        {"offer", ""},
        {"type", "Tap"},
        {"gross_revenue", ""},
        {"currency", ""},
        {"locale", info.language()},
        {"message", ""},
        {"orientation", orientation},
        {"url", mBootStrapUrl},
    };
    if (fields != nullptr && !fields->empty()) {
        if (mOmbrelId == "ombrel_id") context["player_id"].clear();
        // Only these keys can be changed by a link; version, locale and orientation keep the
        // values set above. A value of "null" counts as absent: "creative=Banner&offer=null"
        // changes creative and leaves offer empty.
        for (const char* key : {"creative", "placement", "offer", "type", "gross_revenue", "currency", "message", "url"}) {
            auto found = fields->find(key);
            if (found != fields->end() && found->second != "null") context[key] = found->second;
        }
    }
    QXN_LOG("ad_action creative=%s type=%s", context["creative"].c_str(), context["type"].c_str());
    PList event = PList::dict();
    for (const auto& [key, value] : context) event.mutableDict()[key] = PList::string(value);
    // A sink given by the platform takes the event instead of the shared analytics manager, not in
    // addition to it.
    if (mPlatform.analyticsSink) {
        mPlatform.analyticsSink("ad_action", event);
        return;
    }
    QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager();
    if (analytics != nullptr) analytics->logAnalyticsEvent(std::string("ad_action"), &event);
}

void QXNReferralStoreViewController::closeWebView() {
    QXN_LOG("Close web view");
    mReferralStoreStatusBarHidden = false;
    const std::string button = "Close_Button";
    logQXDAnalyticsEventWithDict(nullptr, &button);
    // The delegate is told last, after the event is logged, and this object is not used again here
    // after the call.
    if (mDelegate != nullptr) mDelegate->referralStoreViewControllerDidFinish(*this);
    else QXN_LOG("Delegate not set.");
}

void QXNReferralStoreViewController::viewWillDisappear() {
    // Both delegates are cleared before their objects are released, so neither can call back
    // during the teardown. Page downloads are not cancelled here; a late one finds no web view and
    // loads nothing. With mWebView empty, reachabilityChanged starts no request either.
    if (mConnectionManager) mConnectionManager->setDelegate(nullptr);
    mConnectionManager.reset();
    if (mWebView) {
        mWebView->setDelegate(nullptr);
        mWebView->hide();
    }
    mWebView.reset();
}

}  // namespace Tovik
