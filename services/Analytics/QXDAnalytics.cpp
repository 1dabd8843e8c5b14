/*
 * Keeps one analytics client per run and passes events and application lifecycle notices to its
 * queueing connection. initWithURL() makes the backend and the backlog first because the
 * connection uses both, then observes reachability so that permission to post follows the network.
 * Lifecycle handlers and direct logging calls both end in mConnection; without a connection their
 * events are dropped. The run's flags and environment live outside the client in RunState, so
 * setEnvironment() has to come before initialisation and shutdown() has to clear the flags before
 * another run.
 */
#include "Analytics/QXDAnalytics.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDJSON.h"
#include "Analytics/Network/QXDReachability.h"
#include "Analytics/QXDAnalyticsSettings.h"
#include "Analytics/QXDBacklogManager.h"
#include "Analytics/QXDPersistentAnalyticsConnection.h"
#include "Platform/Crypto.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"

#include <cstdio>

namespace Tovik {

const char* const QXDAnalytics::kAnalyticsEvent_ApplicationStart = "app_start";
const char* const QXDAnalytics::kAnalyticsEvent_ApplicationQuit = "app_end";
const char* const QXDAnalytics::kAnalyticsEvent_ApplicationForeground = "app_foreground";
const char* const QXDAnalytics::kAnalyticsEvent_ApplicationBackground = "app_background";

const char* const QXDAnalytics::UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
const char* const QXDAnalytics::UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
const char* const QXDAnalytics::UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
const char* const QXDAnalytics::UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace {

// The run's state: the client, whether app start was reported, and whether
// setCanUseNetwork has run once.
struct RunState {
    std::unique_ptr<QXDAnalytics> shared;
    bool isQXDAppStart = false;
    bool canUseNetworkSetOnce = false;
    QXDAnalytics::Environment environment;
};

RunState& runState() {
    static RunState state;
    return state;
}

// Looked up anew at each call, so observers are added and removed in the same centre only while
// the environment stays unchanged.
NotificationCenter& center() {
    NotificationCenter* center = runState().environment.center;
    return center ? *center : NotificationCenter::defaultCenter();
}

// Fields whose values identify the device or sign the request; the console never shows them.
bool isSecretKey(const std::string& key) {
    static const char* const kSecret[] = {"api_key", "api_sig", "m_token", "ios_vendor_id", "ios_advertising_id",
                                          "session_hash", "device_token", "Authorization", "DIIDA"};
    for (const char* secret : kSecret)
        if (key == secret) return true;
    return false;
}

// Builds a masked copy for the console and leaves the original, which is what gets sent,
// untouched. Keys are checked at every depth of dictionaries and arrays, by exact spelling. A
// secret key hides its whole value, even a nested dictionary: {"user": {"m_token": "x"}} shows
// "***" for m_token.
PList masked(const PList& value) {
    if (value.is(PList::Type::Dict)) {
        PList::Dict copy;
        for (const auto& [key, item] : value.dictValue()) copy[key] = isSecretKey(key) ? PList::string("***") : masked(item);
        return PList::dict(copy);
    }
    if (value.is(PList::Type::Array)) {
        PList::Array copy;
        for (const PList& item : value.arrayValue()) copy.push_back(masked(item));
        return PList::array(copy);
    }
    return value;
}

}  // namespace

// Replacing the centre while a client lives would leave that client's observer tokens registered
// in the old one, since removal goes through center().
void QXDAnalytics::setEnvironment(const Environment& environment) { runState().environment = environment; }

QXDAnalytics* QXDAnalytics::sharedAnalyticsManager() {
    if (!runState().shared) {
        ServiceLog::log("QXDAnalytics",
                        "ERROR: QXDAnalytics needs to be initialized with one of its designated initializers, e.g. "
                        "initWithURL:appKey:secret:");
        return nullptr;
    }
    return runState().shared.get();
}

std::string QXDAnalytics::endpoint() { return QXDAnalyticsSettings::shared().endpoint; }

QXDAnalytics* QXDAnalytics::initWithAppKey(const std::string& appKey, const std::string& secret, bool useNotifications) {
    return initWithURL(endpoint(), appKey, secret, useNotifications);
}

QXDAnalytics* QXDAnalytics::initWithURL(const std::string& url, const std::string& appKey, const std::string& secret,
                                        bool useNotifications) {
    RunState& state = runState();
    // A second call ignores its arguments, even a different URL or key; shutdown() has to come
    // first for them to count.
    if (state.shared) return state.shared.get();
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<QXDAnalytics> client(new QXDAnalytics());
    // The observers capture the client's bare address, which stays the same when the unique_ptr is
    // moved into the run state below. A notification arriving before the connection exists does
    // nothing, as the lifecycle methods test mConnection.
    client->setUseNotificationsForStandardEvents(useNotifications);
    client->mRestrictedTracking = false;
    client->mDebugLogging = false;
    client->mBackend = QXDBackendConnection::initWithURL(url, appKey, secret, state.environment.device);
    client->mBacklog = std::make_unique<QXDBacklogManager>(state.environment.libraryFolder);
    client->mBacklog->setMaxRequests(QXDAnalyticsSettings::shared().backlogLimit);
    if (!client->mBackend) ServiceLog::log("QXDAnalytics", "ERROR: No backend connection.");
    if (client->mBackend) {
        QXDPersistentAnalyticsConnection::Setup setup;
        setup.defaults = state.environment.defaults;
        setup.mainQueue = state.environment.mainQueue;
        // The connection gets a plain pointer while the client keeps ownership, so the backlog has
        // to outlive the connection's use of it.
        setup.backlog = client->mBacklog.get();
        client->mConnection = QXDPersistentAnalyticsConnection::initWithBackendConnection(client->mBackend, setup);
    }
    // Taken before the move, which leaves client empty.
    QXDAnalytics* raw = client.get();
    state.shared = std::move(client);
    // This is the run's first setCanUseNetwork() call, so it is passed on to the connection
    // without being compared with the old value.
    if (raw->mConnection)
        raw->setCanUseNetwork(true);
    else
        ServiceLog::log("QXDAnalytics", "ERROR: No analytics connection.");
    // Posting follows the network: nothing is started while there is none.
    raw->mReachabilityObserver = center().addObserver(
        QXDReachabilityChangedNotification, nullptr, [raw](const PostedNotification& notification) {
            const PList* status = notification.userInfo.find("currentStatus");
            // Both 1 and 2 allow posting and 0 stops it. A notice without the key changes nothing.
            if (status) raw->setCanUseNetwork(status->integerValue() != 0);
        });
    return raw;
}

void QXDAnalytics::shutdown() {
    RunState& state = runState();
    // The destructor runs while the environment is still in place, so it removes its observers
    // from the centre they were added to. The environment itself is kept for the next run.
    state.shared.reset();
    state.isQXDAppStart = false;
    state.canUseNetworkSetOnce = false;
}

QXDAnalytics::~QXDAnalytics() {
    // From here on canUseNetwork() answers from the stored field and no longer calls the delegate.
    mDelegate = nullptr;
    setUseNotificationsForStandardEvents(false);
    if (mReachabilityObserver) center().removeObserver(mReachabilityObserver);
    // mBacklog is declared after mConnection, so members alone would be destroyed backlog first.
    // Releasing the connection here gives up the client's hold on it while the backlog it points
    // to still exists.
    mConnection.reset();
}

unsigned QXDAnalytics::backgroundTask() const {
    return mConnection ? mConnection->backgroundTaskIdentifier() : 0;
}

void QXDAnalytics::setUseNotificationsForStandardEvents(bool use) {
    // Without this test a repeated true would register the four observers twice, and background,
    // foreground and quit events would be sent twice.
    if (use == mUseNotifications) return;
    mUseNotifications = use;
    if (!use) {
        for (int token : mObservers) center().removeObserver(token);
        mObservers.clear();
        return;
    }
    mObservers.push_back(center().addObserver(UIApplicationDidFinishLaunchingNotification, nullptr,
                                              [this](const PostedNotification&) { logAnalyticsEventAppStart(); }));
    mObservers.push_back(center().addObserver(UIApplicationDidEnterBackgroundNotification, nullptr,
                                              [this](const PostedNotification&) { logAnalyticsEventAppBackground(); }));
    mObservers.push_back(center().addObserver(UIApplicationWillEnterForegroundNotification, nullptr,
                                              [this](const PostedNotification&) { logAnalyticsEventAppForeground(); }));
    mObservers.push_back(center().addObserver(UIApplicationWillTerminateNotification, nullptr,
                                              [this](const PostedNotification&) { logAnalyticsEventAppQuit(); }));
}

// The identifier is kept even without a backend, so DIIDA() still returns it.
void QXDAnalytics::setDIIDA(const std::string& identifier) {
    mDIIDA = identifier;
    if (mBackend) mBackend->setAdvertisingID(identifier);
}

void QXDAnalytics::logToConsole(const std::string& text) {
    if (mDebugLogging) ServiceLog::log("QXDAnalytics", "QXDAnalytics Event:\n%s", text.c_str());
}

std::string QXDAnalytics::contextText_internal(const PList* context) const {
    if (!context) return "(null)";
    PList shown = masked(*context);
    return QXDJSON::JSONStringFromDictionary(&shown);
}

void QXDAnalytics::logAnalyticsEvent(const std::string& name) {
    if (mDebugLogging) {
        std::string note = mRestrictedTracking
                               ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get posted!\n"
                               : "";
        logToConsole(note + name);
    }
    // The console text above is written even for an event that is dropped here. Such an event is
    // not held for later, so lifting the restriction does not bring it back.
    if (mRestrictedTracking || !mConnection) return;
    mConnection->analyticsEvent(name);
}

void QXDAnalytics::logAnalyticsEvent(const std::optional<std::string>& name, const PList* context) {
    logAnalyticsEvent(name, context, nullptr);
}

void QXDAnalytics::logAnalyticsEvent(const std::optional<std::string>& name, const PList* context,
                                     const PList::Dict* fields) {
    // A missing name is sent as "nil_scope" but shown on the console as "(null)", which keeps it
    // apart from an event really given that name.
    std::string event = name ? *name : "nil_scope";
    if (mDebugLogging) {
        std::string note = mRestrictedTracking
                               ? "NOTE: \"restrictedTracking\" is set to ON, so this won't actually get posted!\n"
                               : "";
        std::string text = note + "scope: " + (name ? *name : "(null)") + "\ndetails: " + contextText_internal(context);
        if (fields) {
            // The fields are wrapped in a dictionary so that masked() checks their own keys too,
            // not only those nested in their values.
            PList shown = masked(PList::dict(*fields));
            text += "\n fields: " + QXDJSON::JSONStringFromDictionary(&shown);
        }
        logToConsole(text);
    }
    if (mRestrictedTracking || !mConnection) return;
    mConnection->analyticsEvent(event, context, fields);
}

void QXDAnalytics::flushAnalyticsQueue() {
    if (mConnection) mConnection->flushQueue();
}

bool QXDAnalytics::canUseNetwork() const {
    // A delegate's answer replaces the stored one and is asked for afresh at each call.
    if (mDelegate) return mDelegate->analyticsCanUseNetwork();
    return mCanUseNetwork;
}

void QXDAnalytics::setCanUseNetwork(bool canUseNetwork) {
    RunState& state = runState();
    // mCanUseNetwork starts as false, so a first call with false would look like no change and
    // never reach the connection. The flag makes the first call of a run go through whatever its
    // value.
    if (!state.canUseNetworkSetOnce) {
        state.canUseNetworkSetOnce = true;
        mCanUseNetwork = canUseNetwork;
        if (mConnection) mConnection->setCanPost(canUseNetwork);
        return;
    }
    // Without a delegate, a move from status 2 to 1 compares true with true and stops here, while
    // a drop to 0 goes on to setCanPost(false).
    if (canUseNetwork == this->canUseNetwork()) return;
    mCanUseNetwork = canUseNetwork;
    if (mConnection) mConnection->setCanPost(canUseNetwork);
}

void QXDAnalytics::logAnalyticsEventAppStart() {
    RunState& state = runState();
    // App start is reported once per run, whether it comes from the notification or a direct call.
    // A call without a connection leaves the flag clear.
    if (state.isQXDAppStart || !mConnection) return;
    ServiceLog::log("QXDAnalytics", "%s", kAnalyticsEvent_ApplicationStart);
    mConnection->analyticsStart(kAnalyticsEvent_ApplicationStart);
    // Follows the start event, so app_start is handed to the connection ahead of what an earlier
    // run left unsent.
    mConnection->restoreBacklogQueue();
    state.isQXDAppStart = true;
}

void QXDAnalytics::logAnalyticsEventAppBackground() {
    if (!mConnection) return;
    ServiceLog::log("QXDAnalytics", "%s", kAnalyticsEvent_ApplicationBackground);
    // The token stands for the platform's background task: held from here
    // until the queue is saved or the application returns.
    mConnection->setBackgroundTaskIdentifier(mNextBackgroundTask++);
    // The token is already set when this event is handed over. Tokens count up from 1, which
    // leaves 0 free to mean no task in backgroundTask().
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationBackground);
}

// Unlike app start this has no once-only guard: each return to the foreground reports the event
// and restores the backlog.
void QXDAnalytics::logAnalyticsEventAppForeground() {
    if (!mConnection) return;
    ServiceLog::log("QXDAnalytics", "%s", kAnalyticsEvent_ApplicationForeground);
    mConnection->checkForBackgroundTask();
    mConnection->analyticsEvent(kAnalyticsEvent_ApplicationForeground);
    mConnection->restoreBacklogQueue();
}

void QXDAnalytics::logAnalyticsEventAppQuit() {
    if (!mConnection) return;
    ServiceLog::log("QXDAnalytics", "%s", kAnalyticsEvent_ApplicationQuit);
    mConnection->analyticsEnd(kAnalyticsEvent_ApplicationQuit);
    // Saving comes after the end event, so that app_end is already with the connection when its
    // queue is saved.
    mConnection->saveQueue();
}

void QXDAnalytics::sendDeviceToken(const std::string& token, const std::string& key, const std::string& secret) {
    std::string url = QXDAnalyticsSettings::shared().deviceTokenEndpoint;
    // Checked before a connection is made or the token is converted, so a refused endpoint costs
    // only a log line.
    if (QXDAnalyticsSettings::schemeOf(url) != "https") {
        ServiceLog::log("QXDAnalytics", "device token not sent: its endpoint is not https");
        return;
    }
    // Only the first two characters of the preferred language are used: "pt-BR" becomes "pt". An
    // empty list gives "en".
    std::string language = ServiceEnvironment::shared().languages.empty()
                               ? std::string("en")
                               : ServiceEnvironment::shared().languages.front().substr(0, 2);
    // Made at the first upload and reused until the client ends, so url, key and secret take
    // effect only on that first call.
    if (!mTokenConnection) {
        // Making it must not take the analytics connection's shared place.
        std::shared_ptr<QXDBackendConnection> previous = QXDBackendConnection::sharedBackendConnection();
        mTokenConnection = QXDBackendConnection::initWithURL(url, key, secret, runState().environment.device);
        if (previous) QXDBackendConnection::makeShared(previous);
    }
    PList::Dict parameters;
    // The token is a string of raw bytes, so it travels as hexadecimal text.
    parameters["device_token"] = PList::string(Crypto::hex(token, true));
    parameters["locale"] = PList::string(language);
    parameters["locale_language"] = PList::string(language);
    // Nothing here waits for the answer or reports whether the upload succeeded.
    mTokenConnection->callRemoteMethod("save_notification", parameters)->ignoreReturn();
}

}  // namespace Tovik
