#pragma once

#include "Platform/PList.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;
class NotificationCenter;
class QXDBackendConnection;
class QXDBacklogManager;
class QXDDevice;
class QXDPersistentAnalyticsConnection;
class UserDefaults;

// Answers whether the analytics client may use the network now.
class QXDAnalyticsDelegate {
public:
    virtual ~QXDAnalyticsDelegate() = default;
    virtual bool analyticsCanUseNetwork() = 0;
};

// The analytics client the rest of the program sees: one shared instance
// per run, made by the shell at launch. It queues events through its
// outbound queue, sends the application's lifecycle events on the four
// application notifications, follows the reachability status, and writes
// what is unsent to the backlog at termination.
//
// What the shell calls (main thread):
// - at launch, after filling QXDAnalyticsSettings from its settings file:
//   QXDAnalytics::initWithURL(settings.endpoint, settings.appKey,
//   settings.appSecret), then setDIIDA, then logs "player_info" and
//   "user_info" with their "NULL" contexts and flushAnalyticsQueue();
// - it posts "UIApplicationDidFinishLaunchingNotification" after that,
//   "UIApplicationDidEnterBackgroundNotification",
//   "UIApplicationWillEnterForegroundNotification" and
//   "UIApplicationWillTerminateNotification" on the default notification
//   centre from its delegate operations, and flushAnalyticsQueue() on
//   entering the background and returning to the foreground;
// - QXDBackendResponse::setActivityIndicatorHook for its activity indicator;
// - message 1013 hands its event to logAnalyticsEvent(name, &context).
class QXDAnalytics {
public:
    static const char* const kAnalyticsEvent_ApplicationStart;       // "app_start"
    static const char* const kAnalyticsEvent_ApplicationQuit;        // "app_end"
    static const char* const kAnalyticsEvent_ApplicationForeground;  // "app_foreground"
    static const char* const kAnalyticsEvent_ApplicationBackground;  // "app_background"

    static const char* const UIApplicationDidFinishLaunchingNotification;
    static const char* const UIApplicationDidEnterBackgroundNotification;
    static const char* const UIApplicationWillEnterForegroundNotification;
    static const char* const UIApplicationWillTerminateNotification;

    // What the client runs on; null members take the process's shared ones.
    struct Environment {
        UserDefaults* defaults = nullptr;
        MainQueue* mainQueue = nullptr;
        NotificationCenter* center = nullptr;
        QXDDevice* device = nullptr;
        std::string libraryFolder;  // empty: the service environment's
    };
    // Set before the client is made.
    static void setEnvironment(const Environment& environment);

    // Null (logged) before initialisation.
    static QXDAnalytics* sharedAnalyticsManager();
    // The settings' endpoint.
    static std::string endpoint();

    // Each answers the shared instance; when one exists it is answered
    // unchanged.
    static QXDAnalytics* initWithAppKey(const std::string& appKey, const std::string& secret,
                                        bool useNotifications = true);
    static QXDAnalytics* initWithURL(const std::string& url, const std::string& appKey, const std::string& secret,
                                     bool useNotifications = true);
    // Ends the run's client: observers removed, queue and connections
    // released, the run's flags cleared. The shell never calls it; tests
    // use it to begin another run in the same process.
    static void shutdown();

    ~QXDAnalytics();

    void setDIIDA(const std::string& identifier);
    const std::string& DIIDA() const { return mDIIDA; }

    void logAnalyticsEvent(const std::string& name);
    // A null name becomes "nil_scope"; a null context sends "data" empty.
    void logAnalyticsEvent(const std::optional<std::string>& name, const PList* context);
    void logAnalyticsEvent(const std::optional<std::string>& name, const PList* context, const PList::Dict* fields);
    void flushAnalyticsQueue();

    void setCanUseNetwork(bool canUseNetwork);
    bool canUseNetwork() const;

    void setRestrictedTracking(bool restricted) { mRestrictedTracking = restricted; }
    bool restrictedTracking() const { return mRestrictedTracking; }
    // The console shows each event; identifiers and keys appear as "***".
    void setDebugLogging(bool debugLogging) { mDebugLogging = debugLogging; }
    bool debugLogging() const { return mDebugLogging; }
    void setDelegate(QXDAnalyticsDelegate* delegate) { mDelegate = delegate; }
    QXDAnalyticsDelegate* delegate() const { return mDelegate; }
    void setUseNotificationsForStandardEvents(bool use);
    bool useNotificationsForStandardEvents() const { return mUseNotifications; }

    void logAnalyticsEventAppStart();
    void logAppStart() { logAnalyticsEventAppStart(); }
    void logAnalyticsEventAppBackground();
    void logAnalyticsEventAppForeground();
    void logAnalyticsEventAppQuit();

    // Uploads a push-notification token ("save_notification"); only to an
    // https endpoint of the settings, else logged and not sent.
    void sendDeviceToken(const std::string& token, const std::string& key, const std::string& secret);
    void logToConsole(const std::string& text);

    const std::shared_ptr<QXDPersistentAnalyticsConnection>& connection() const { return mConnection; }
    const std::shared_ptr<QXDBackendConnection>& backend() const { return mBackend; }
    const std::shared_ptr<QXDBackendConnection>& tokenConnection() const { return mTokenConnection; }
    // The background task held from entering the background, 0 when none.
    unsigned backgroundTask() const;

private:
    QXDAnalytics() = default;

    std::string contextText_internal(const PList* context) const;

    std::shared_ptr<QXDBackendConnection> mBackend;
    std::shared_ptr<QXDPersistentAnalyticsConnection> mConnection;
    std::shared_ptr<QXDBackendConnection> mTokenConnection;
    std::unique_ptr<QXDBacklogManager> mBacklog;
    bool mCanUseNetwork = false;
    bool mDebugLogging = false;
    bool mUseNotifications = false;
    bool mRestrictedTracking = false;
    std::string mDIIDA;
    QXDAnalyticsDelegate* mDelegate = nullptr;
    std::vector<int> mObservers;
    int mReachabilityObserver = 0;
    unsigned mNextBackgroundTask = 1;
};

}  // namespace Tovik
