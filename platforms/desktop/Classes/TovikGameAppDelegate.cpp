/*
 * Turns the platform's launch, lifecycle, link and notification callbacks into calls on the game's
 * view controller, the push command parser and the analytics client. Launch reads the pending
 * notifications first, then starts the services, then posts the notice that analytics listens for.
 * Later callbacks pause, resume or end the game's work and tell the rest of the game through
 * broadcasts. A push text reaches the command parser only after passing one shared check, at
 * launch as well as while running. A referral store can stand in as the root for a while, and the
 * root pointer then decides whether the game controller is told that it regained the foreground.
 */
#include "TovikGameAppDelegate.h"

#include "Analytics/QXDAnalytics.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Messaging/PushCommand.h"
#include "Platform/Crypto.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PList.h"
#include "Platform/UserDefaults.h"
#include "System/PushRegistry.h"
#include "TovikGameViewController.h"
#include "Utilities/Logger.h"

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kDeepPush = "DeepPush";
const char* const kPushScheme = "tovikgame://";
// The stored identifier is found again by this key alone, so changing the text would give each
// existing player a new identifier.
const char* const kAdvertisingIdKey = "TovikAdvertisingIdentifier";

}  // namespace

// The view controller is held by plain pointer and not freed here. The lifecycle callbacks use it
// without a null test, so it must be set and outlive them; the notification callbacks accept null.
TovikGameAppDelegate::TovikGameAppDelegate(TovikGameViewController* viewController, const ServiceKeys& keys)
    : mViewController(viewController), mKeys(keys) {}

// A block posted by resetRootViewController may still be waiting in the main queue with this
// object's pointer in it. Clearing the flag tells that block to leave the object alone.
TovikGameAppDelegate::~TovikGameAppDelegate() { *mAlive = false; }

// Takes ownership of the store and makes it the root. A null store changes nothing, so the current
// root stays.
void TovikGameAppDelegate::switchRootViewController(std::unique_ptr<QXNReferralStoreViewController> store) {
    if (!store) return;
    mRetiredStore.reset();
    mRootStore = std::move(store);
    // Null means that the game's controller is not the root: applicationDidBecomeActive compares
    // the two pointers and skips regainedForeground while the store is up.
    mRootViewController = nullptr;
    mRootStore->viewDidLoad();
    mRootStore->viewWillAppear();
}

// Puts the game's controller back as root. The store is told it will disappear, then kept in
// mRetiredStore until the main queue runs the posted block, so a call that came from the store
// itself can still return into a living object.
void TovikGameAppDelegate::resetRootViewController() {
    if (mRootStore) {
        mRootStore->viewWillDisappear();
        mRetiredStore = std::move(mRootStore);
        // The block holds the flag weakly, so it does not prolong its life: an expired flag and a
        // false one both mean the delegate is gone.
        std::weak_ptr<bool> alive = mAlive;
        MainQueue::shared().post([this, alive]() {
            if (!alive.expired() && *alive.lock()) mRetiredStore.reset();
        });
    }
    mRootViewController = mViewController;
}

bool TovikGameAppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options) {
    readLaunchOptions(options);
    startOutsideServices();
    // The launch notice follows the launch callback; the analytics client reports the run's start on it.
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationDidFinishLaunchingNotification);
    return true;
}

void TovikGameAppDelegate::readLaunchOptions(const LaunchOptions& options) {
    mRootViewController = mViewController;
    mInitialBootup = true;
    Logger::printf(kDeepPush, Logger::SEV_DEBUG,
                   "[DeepPush]TovikGameAppDelegate - did launch with options (dbgdesc): [remote %d, local %d]",
                   int(options.remote.present), int(options.local.present));
    Logger::printf(kDeepPush, Logger::SEV_DEBUG, "[DeepPush]TovikGameAppDelegate started up - checking for push commands\n");
    // Remote comes before local. If both are present both are parsed, the local one last.
    readLaunchNotification_internal(options.remote, false);
    readLaunchNotification_internal(options.local, true);
}

// The analytics client has to be created first, because sendDefaultAnalyticsInfo fetches the
// shared instance and sends nothing when there is none. The identifier is read, or made, only when
// a client was returned.
void TovikGameAppDelegate::startOutsideServices() {
    QXDAnalytics* analytics = QXDAnalytics::initWithAppKey(mKeys.analyticsAppKey, mKeys.analyticsSecret);
    if (analytics != nullptr) analytics->setDIIDA(advertisingIdentifier());
    sendDefaultAnalyticsInfo();
    startInstallTracker_internal();
    startAudienceMeasurement_internal();
}

void TovikGameAppDelegate::readLaunchNotification_internal(const LaunchNotification& notification, bool local) {
    if (!notification.present) {
        Logger::printf(kDeepPush, Logger::SEV_DEBUG,
                       local ? "[DeepPush]TovikGameAppDelegate - NO local launchOptions found! problem?"
                             : "[DeepPush]TovikGameAppDelegate - NO launchOptions found! problem?");
        return;
    }
    // With no URI the log shows (null), and the test further down keeps that placeholder from
    // being taken for refused text.
    const std::string shown = notification.hasURI ? notification.uri : "(null)";
    const bool acceptable = notification.hasURI && isAcceptablePushURI(notification.uri);
    // An unacceptable text is not echoed: it may hold anything, control bytes included.
    Logger::printf(kDeepPush, Logger::SEV_DEBUG,
                   local ? "[DeepPush]TovikGameAppDelegate found local notifcation with URI [%s]\n"
                         : "[DeepPush]TovikGameAppDelegate found notifcation with URI [%s]\n",
                   acceptable || !notification.hasURI ? shown.c_str() : "(refused)");
    if (notification.hasURI) {
        if (acceptable) {
            Logger::printf(kDeepPush, Logger::SEV_DEBUG,
                           local ? "[DeepPush]TovikGameAppDelegate - found local command [%s]"
                                 : "[DeepPush]TovikGameAppDelegate - found command [%s]",
                           notification.uri.c_str());
            Quendal::PushCommand::Get().Parse(notification.uri);
        } else {
            Logger::printf(kDeepPush, Logger::SEV_ERROR,
                           "[DeepPush]TovikGameAppDelegate - dropped a launch URI that is not a tovikgame:// "
                           "link of printable ASCII (%zu bytes)\n",
                           notification.uri.size());
        }
    }
    // Reached for any notification that is present, even one whose URI is absent or refused; a
    // launch without a notification returned earlier and leaves the badge as it was.
    PushRegistry::shared().setApplicationIconBadgeNumber(0);
}

bool TovikGameAppDelegate::isAcceptablePushURI(const std::string& uri) {
    if (uri.size() > kMaxPushURILength || uri.compare(0, std::string(kPushScheme).size(), kPushScheme) != 0) {
        return false;
    }
    for (unsigned char c : uri) {
        // Printable ASCII runs from space (0x20) to tilde (0x7E), both accepted. A line feed
        // (0x0A), DEL (0x7F) and each byte of a multi-byte UTF-8 character (0x80 and up) are
        // refused, which keeps log lines whole.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

std::string TovikGameAppDelegate::advertisingIdentifier() {
    UserDefaults& defaults = UserDefaults::standard();
    std::string id = defaults.stringForKey(kAdvertisingIdKey);
    // A UUID in text form is 32 hexadecimal digits and 4 hyphens, 36 characters. Only the length
    // is tested: a stored text of any other length, the empty one included, is replaced by a new
    // identifier and saved, so later calls return the same one.
    if (id.size() != 36) {
        id = Crypto::uuid();
        defaults.setString(kAdvertisingIdKey, id);
        defaults.synchronize();
    }
    return id;
}

void TovikGameAppDelegate::sendDefaultAnalyticsInfo() {
    QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager();
    if (analytics == nullptr) return;
    // The events carry the text "NULL" as a placeholder, not a null value, so their keys are
    // present even though no player is known yet.
    const PList none = PList::string("NULL");
    const PList player = PList::dict({{"device_id", none}, {"player_id", none}});
    const PList user =
        PList::dict({{"device_id", none}, {"user_id", none}, {"user_id_domain", none}, {"user_profile", none}});
    analytics->logAnalyticsEvent(std::string("player_info"), &player);
    analytics->logAnalyticsEvent(std::string("user_info"), &user);
    analytics->flushAnalyticsQueue();
}

// Only fills the settings table and logs. The log tells whether an id is set, not the id itself.
void TovikGameAppDelegate::startInstallTracker_internal() {
    mInstallTracker = {{"appId", mKeys.trackerAppId},
                       {"currency", "USD"},
                       {"enableLogging", "0"},
                       {"anonymousDeviceId", "1"}};
    Logger::printf("Shell", Logger::SEV_DEBUG, "install attribution started (tracker id %s)\n",
                   mKeys.trackerAppId.empty() ? "missing" : "set");
}

void TovikGameAppDelegate::startAudienceMeasurement_internal() {
    // The measurement service is not reachable from the desktop; its start is
    // all there is, and it touches nothing of the game.
    Logger::printf("Shell", Logger::SEV_DEBUG, "audience measurement started for \"Splorvik\" (customer %s)\n",
                   mKeys.audienceCustomerNumber.empty() ? "missing" : "set");
}

namespace {

// Listeners recognise these broadcasts by number, so a change here must be made in them too.
const int kMidAppWillResignActive = 1011;
const int kMidAppDidBecomeActive = 1012;

void broadcastLifecycle(int id) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

void flushAnalytics() {
    if (QXDAnalytics* analytics = QXDAnalytics::sharedAnalyticsManager()) analytics->flushAnalyticsQueue();
}

}  // namespace

// Each operation's own work comes first; the analytics client hears of it
// afterwards.
void TovikGameAppDelegate::applicationWillResignActive() {
    // The controller is suspended before the broadcast, so listeners that react to it find the
    // game already paused.
    mViewController->suspended();
    broadcastLifecycle(kMidAppWillResignActive);
    mViewController->suspendContentQueues(false);
    // Set on every loss of the active state, with no test for an actual lock.
    mViewController->setDeviceWasLocked(true);
}

void TovikGameAppDelegate::applicationDidEnterBackground() {
    mViewController->updateLocalPlayerDataAndSendToCloud();
    mViewController->unregisteriCloudNotifications();
    mViewController->suspendContentQueues(true);
    flushAnalytics();
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationDidEnterBackgroundNotification);
}

void TovikGameAppDelegate::applicationWillEnterForeground() {
    mViewController->backFromSuspension();
    mViewController->getRemotePlayerData();
    mViewController->resumeContentQueues();
    Quendal::PushCommand::Get().PumpNotifications();
    // Coming back to the game clears the badge even when no notification was opened.
    PushRegistry::shared().setApplicationIconBadgeNumber(0);
    flushAnalytics();
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationWillEnterForegroundNotification);
}

void TovikGameAppDelegate::applicationDidBecomeActive() {
    // The removal request is used up once: the flag is cleared here, so the next activation takes
    // the other branch. While no interstitial shows, the flag is left as it is.
    if (showingInterstitial() && mRemoveInterstitial) {
        mViewController->startAnimation();
        mRemoveInterstitial = false;
    } else {
        mViewController->startAnimationIfOnTop();
    }
    if (mRootViewController == mViewController) mViewController->regainedForeground();
    // Repeats the resume of applicationWillEnterForeground because an interruption can take the
    // active state away without sending the game to the background. Then only this callback
    // follows, and the queues suspended on resigning would otherwise stay suspended.
    mViewController->resumeContentQueues();
    broadcastLifecycle(kMidAppDidBecomeActive);
    mViewController->registeriCloudNotifications();
}

// Play is ended before the animation stops, and the content downloads are stopped last, after the
// analytics notice.
void TovikGameAppDelegate::applicationWillTerminate() {
    mViewController->playEndsWithTheGame();
    mViewController->stopAnimation();
    NotificationCenter::defaultCenter().post(QXDAnalytics::UIApplicationWillTerminateNotification);
    mViewController->stopContentDownloads();
}

bool TovikGameAppDelegate::openURL(const std::string& url) {
    return mViewController->handleURL(url);
}

namespace {

// The user information as the log shows it: a text that is no game link may
// hold anything, control bytes included, and is not echoed.
std::string describeNotification(const TovikGameAppDelegate::ReceivedNotification& notification) {
    if (!notification.hasURI) return "{}";
    if (!TovikGameAppDelegate::isAcceptablePushURI(notification.uri)) return "{PushCommandURI = (refused)}";
    return "{PushCommandURI = " + notification.uri + "}";
}

}  // namespace

// Hands a running game's notification link to the command parser. A missing URI is passed over
// silently; a refused one is logged by its byte count alone.
void TovikGameAppDelegate::parsePushURI_internal(const ReceivedNotification& notification) {
    if (!notification.hasURI) return;
    if (!isAcceptablePushURI(notification.uri)) {
        Logger::printf(kDeepPush, Logger::SEV_ERROR,
                       "[DeepPush]TovikGameAppDelegate - dropped a notification URI that is not a tovikgame:// "
                       "link of printable ASCII (%zu bytes)\n",
                       notification.uri.size());
        return;
    }
    Quendal::PushCommand::Get().Parse(notification.uri);
}

// The state decides only whether the game is shown the description; the link is parsed in every
// state.
void TovikGameAppDelegate::didReceiveRemoteNotification(const ReceivedNotification& notification,
                                                        ApplicationState state) {
    const std::string description = describeNotification(notification);
    Logger::printf(kDeepPush, Logger::SEV_DEBUG, "%s\n", description.c_str());
    if (state == StateActive && mViewController != nullptr) mViewController->didReceiveRemoteNotificationInGame(description);
    parsePushURI_internal(notification);
}

// The reverse of the remote case: the game is told in every state, but the link is parsed and the
// badge cleared only when the game was inactive or in the background. A local notification
// arriving during active play therefore runs no command.
void TovikGameAppDelegate::didReceiveLocalNotification(const ReceivedNotification& notification,
                                                       ApplicationState state) {
    if (mViewController != nullptr) mViewController->didReceiveRemoteNotificationInGame(describeNotification(notification));
    if (state != StateInactive && state != StateBackground) return;
    parsePushURI_internal(notification);
    PushRegistry::shared().setApplicationIconBadgeNumber(0);
}

void TovikGameAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    Logger::printf("Shell", Logger::SEV_ERROR, "Error in registration. Error: %s\n", error.c_str());
    if (mViewController != nullptr) mViewController->setHasRegisteredForPush(false);
}

}  // namespace Tovik
