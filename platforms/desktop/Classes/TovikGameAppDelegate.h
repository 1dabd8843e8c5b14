#pragma once

#include <map>
#include <memory>
#include <string>

namespace Tovik {

class QXNReferralStoreViewController;
class TovikGameViewController;

// Receives the application's own events and hands almost all of them to the
// root view controller. At launch it also reads the notification the game was
// started from and starts the outside services: analytics, install
// attribution and audience measurement.
class TovikGameAppDelegate {
public:
    // A notification the application was launched from; uri is its
    // "PushCommandURI", absent when hasURI is false.
    struct LaunchNotification {
        bool present = false;
        bool hasURI = false;
        std::string uri;
    };
    struct LaunchOptions {
        LaunchNotification remote;
        LaunchNotification local;
    };
    // A notification received while the application runs; uri is its
    // "PushCommandURI", absent when hasURI is false.
    struct ReceivedNotification {
        bool hasURI = false;
        std::string uri;
    };
    // The application's state when a notification arrives, as the system reports it.
    enum ApplicationState { StateActive = 0, StateInactive = 1, StateBackground = 2 };
    // The outside services' keys, from the shell's settings file.
    struct ServiceKeys {
        std::string analyticsAppKey;
        std::string analyticsSecret;
        std::string trackerAppId;
        std::string audienceCustomerNumber;
        std::string audiencePublisherSecret;
    };

    static constexpr size_t kMaxPushURILength = 1024;

    TovikGameAppDelegate(TovikGameViewController* viewController, const ServiceKeys& keys);
    ~TovikGameAppDelegate();

    // Reads the launch notifications, then starts the outside services.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);
    // The two halves of the launch: the root and the notifications; the
    // analytics, attribution and audience clients.
    void readLaunchOptions(const LaunchOptions& options);
    void startOutsideServices();
    void sendDefaultAnalyticsInfo();

    // The application's lifecycle, in the order the system delivers it.
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    bool openURL(const std::string& url);

    // Notifications while the application runs. A remote one's command is
    // carried out in every state (the in-game hook hears it first when the
    // application is active); a local one reaches the hook and is carried out
    // only when it woke an inactive or background application.
    void didReceiveRemoteNotification(const ReceivedNotification& notification, ApplicationState state);
    void didReceiveLocalNotification(const ReceivedNotification& notification, ApplicationState state);
    // The desktop has no push service to hand a token to.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string&) {}
    // Clears the view controller's registration, so that a later age change registers again.
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error);

    // No promoter is created, so no interstitial ever shows.
    bool showingInterstitial() const { return false; }

    // Only "tovikgame://" links of printable ASCII, at most 1,024 bytes, may
    // reach the push-command parser: the rest is outside input it was never
    // meant to see.
    static bool isAcceptablePushURI(const std::string& uri);
    // The advertising id of this install: a UUID made once and kept in the
    // user defaults.
    static std::string advertisingIdentifier();

    // The window's root is the game or the referral store. The store, once
    // switched in, is loaded and shown; reset takes it away and puts the game
    // back as it was, its frame loop still stopped until the next activation.
    // The store is destroyed on the main queue afterwards, as its own close
    // button is what asks for the reset.
    void switchRootViewController(std::unique_ptr<QXNReferralStoreViewController> store);
    void resetRootViewController();
    QXNReferralStoreViewController* rootStore() const { return mRootStore.get(); }

    TovikGameViewController* viewController() const { return mViewController; }
    // The game's controller while it is the root, else null.
    TovikGameViewController* rootViewController() const { return mRootViewController; }
    bool initialBootup() const { return mInitialBootup; }
    const std::map<std::string, std::string>& installTrackerParameters() const { return mInstallTracker; }

private:
    void readLaunchNotification_internal(const LaunchNotification& notification, bool local);
    // The notification's command to the push-command parser, when it is a game link.
    void parsePushURI_internal(const ReceivedNotification& notification);
    void startInstallTracker_internal();
    void startAudienceMeasurement_internal();

    TovikGameViewController* mViewController;
    TovikGameViewController* mRootViewController = nullptr;
    ServiceKeys mKeys;
    bool mInitialBootup = false;
    bool mRemoveInterstitial = false;
    std::map<std::string, std::string> mInstallTracker;
    std::unique_ptr<QXNReferralStoreViewController> mRootStore;
    std::unique_ptr<QXNReferralStoreViewController> mRetiredStore;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
