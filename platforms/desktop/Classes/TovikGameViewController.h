#pragma once

#include "AdMediationDelegate.h"
#include "AssetDelivery/QXDAssetManagerDelegateProtocol.h"
#include "DropboxResourcesDelegate.h"
#include "FacebookManagerDelegate.h"
#include "IO/FileManager.h"
#include "Math/Rect.h"
#include "ReferralStore/QXNReferralStoreViewController.h"
#include "ReferralStore/QXNReferralStoreViewControllerDelegate.h"
#include "System/BridgeLinks.h"
#include "System/RgbaImage.h"
#include "System/SocialPicture.h"
#include "System/SocialSettings.h"
#include "System/TweetComposer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quendal {
class Message;
class PropertyList;
}

namespace Tovik {

class AdBannerView;
class AdClientFactory;
class AdInterstitial;
class Clock;
class CloudKeyValueStore;
class DropboxResources;
class RemoteFolderClient;
class EAGLView;
class FacebookManager;
class GameCenterManager;
class GameServices;
class GLContext;
class AgentsPackAssetManager;
class OfferWallComponent;
class OperationQueue;
class PList;
class QXDAssetManager;
struct QXDDownloadBudget;
class StoryPackAssetManager;
class VoiceAssetManager;
class ZorbPackAssetManager;
class ScreenLoader;
class SkeletonCharacterSource;
class SocialClient;
class TovikGameAppDelegate;
class TovikGameMessageForwarder;
struct PostedNotification;
struct QXDError;

// The root view controller: it boots the engine and the game into their
// first frame and then drives one frame per display refresh. The view is the
// window's, not this controller's; the context and everything the boot makes
// are its own.
class TovikGameViewController : public AdMediationDelegate,
                                public DropboxResourcesDelegate,
                                public FacebookManagerDelegate,
                                public QXDAssetManagerDelegateProtocol,
                                public QXNReferralStoreViewControllerDelegate {
public:
    typedef std::function<std::shared_ptr<GLContext>()> ContextMaker;

    // Where the boot finds things: the bundle (holding "Content") and the
    // user's Library folder, which must exist.
    struct Paths {
        std::string bundle;
        std::string library;
    };

    // Zones and publisher of the three interstitials made in awakeFromNib,
    // the end-of-story interstitial's zone for each storyline that has one
    // (1000, 1001, 1002) and the offer wall's seven zones.
    struct AdSettings {
        std::string publisherId;
        std::string launchZone;
        std::string bootZone;
        std::string storyEndZone;
        std::map<int, std::string> levelZones;
        std::vector<std::string> offerWallZones;
    };

    // The animated advertisement container: there are no views on the
    // desktop, so this is what would be drawn. Its background and tile
    // container move with it; its banner (interstitialBanner()) sits in the
    // tile container, and the close button calls actionCloseInterstitial().
    struct AdContainer {
        Quendal::Rect frame;
        bool hidden = true;
        bool closeButtonHidden = true;
        bool animating = false;
    };
    static constexpr double kAdContainerSeconds = 0.33;
    static constexpr double kAdContainerStepSeconds = 1.0 / 60.0;

    TovikGameViewController(EAGLView* view, Clock* clock, const Paths& paths);
    ~TovikGameViewController() override;

    // Start-up, in the order the application calls them.
    void awakeFromNib(const ContextMaker& makeContext, const AdSettings& ads);
    void viewDidLoad(TovikGameAppDelegate* appDelegate);
    void viewWillAppear();
    void viewDidAppear();

    void initializeGame();
    void createUserFolders();
    // Nothing when the folder exists; otherwise made without its parents.
    static bool createDirectoryHere(const std::string& parent, const std::string& name);
    void setPlatformConstants();
    void initLocalization();
    void loadLocalizationScript();
    // The virtual paths ("/Tovik/Script/sub/b.txt") of every ".txt" file below
    // the user store's "VOSK/Content/Script", at any depth, in name order.
    static std::vector<std::string> additionalScriptPaths(const std::string& userStore);

    // The player's database ("tovik.db" in the user store) and the shipped
    // one ("Tovik/Data/tovik.db" in the content folder); false, logged, while
    // either folder is unknown, so no path is ever made from an empty base.
    static bool databasePaths(std::string* userDatabase, std::string* shippedDatabase);
    // Update steps still due between the player's copy and the shipped
    // database: 1 when either is unreadable (the step copies), 0 or below when
    // the player's copy is current, 0 while it is busy.
    int getDatabaseUpdateSteps(const std::string& userDatabase, const std::string& shippedDatabase);
    // One step: the first copy, one update script in a transaction of its
    // own (its archive description applied once it committed), or setting
    // an unreadable copy aside for a fresh one. An unreadable shipped
    // database or a busy player's copy leaves everything as it is.
    void updateDatabaseAt(const std::string& userDatabase, const std::string& shippedDatabase);
    // Gives the database layer the game's rules for content scripts on
    // database 1000 (contentScriptRules): what they may add, and the keys by
    // which every row that was there before them is compared after them.
    static void protectPlayersRows();
    // Replaces the player's copy by the shipped one and leaves database 1000
    // open on it.
    void resetDatabaseAt(const std::string& userDatabase, const std::string& shippedDatabase);

    // Frame loop.
    void startAnimation();
    void stopAnimation();
    void setAnimationFrameInterval(int frameInterval);
    void drawFrame();

    // Starts the loop only when this controller is the window's root and no
    // full-screen advertisement covers it.
    void startAnimationIfOnTop();
    void viewWillDisappear();

    // Device events.
    void accelerometerDidAccelerate(float x, float y, float z);
    bool shouldAutorotate() const;
    // Orientations: 1 portrait, 2 upside down, 3 landscape right, 4 landscape left.
    bool shouldAutorotateToInterfaceOrientation(int orientation);
    unsigned supportedInterfaceOrientations();
    bool prefersStatusBarHidden() const { return true; }
    void setInterfaceOrientation(int orientation) { mInterfaceOrientation = orientation; }
    int interfaceOrientation() const { return mInterfaceOrientation; }
    void didReceiveMemoryWarning();

    // The application's lifecycle, from the delegate.
    void suspended();
    void backFromSuspension();
    void regainedForeground();
    // The game ends with a level or challenge still on the stack: what its
    // play screen has counted is written to the play's own row, as leaving
    // it would have written it. The screens still stacked then go with the
    // program, not by leaving, and the database closes after the run.
    void playEndsWithTheGame();

    // A notification that arrived while the game is on screen; the game
    // shows nothing for it.
    void didReceiveRemoteNotificationInGame(const std::string&) {}

    // Screen capture, saved pictures, the referral store and in-app links
    // (TovikGameViewControllerPictures.cpp).
    //
    // The frame drawn last, w x h pixels for the screen's points times its
    // scale, row 0 the top.
    RgbaImage getUIImageFromScreen();
    // The capture a sharing dialog is using; a memory warning releases it
    // unless GameSettings::isTakingScreenShot holds it.
    void setScreenShot(std::unique_ptr<RgbaImage> picture) { mScreenShot = std::move(picture); }
    const RgbaImage* screenShot() const { return mScreenShot.get(); }
    // Fetches the picture (60 s, at most 16 MiB) on a worker; back on the main
    // queue it is decoded, and only a picture that decodes is written, as a
    // PNG under a new name in picturesFolder(). The player hears which: a
    // failed transfer, decode or write saves nothing and says so.
    void downloadImageToPhotoRoll(const std::string& address);
    void setPicturesFolder(const std::string& folder) { mPicturesFolder = folder; }
    const std::string& picturesFolder() const { return mPicturesFolder; }
    // "Tovik" in the player's pictures folder (PictureFiles::picturesFolder);
    // base replaces the pictures folder.
    static std::string defaultPicturesFolder(const std::string& base = std::string());
    int picturesDownloading() const;
    const std::vector<std::string>& savedPictures() const { return mSavedPictures; }

    // 1010: the store takes the window; 1082: stops the frame loop, opens nothing.
    void goReferralStore();
    void goInAppUrl(const std::string& url, bool append);
    void referralStoreViewControllerDidFinish(QXNReferralStoreViewController& store) override;
    // What the store is made with: the web view backend and the link opener.
    void setStorePlatform(const QXNReferralStoreViewController::Platform& platform) { mStorePlatform = platform; }

    // An opened URL. Picture links are accepted only as https on one of
    // these hosts; the accepted addresses are kept, in order.
    bool handleURL(const std::string& url);
    void setSaveImageHosts(const std::vector<std::string>& hosts) { mSaveImageHosts = hosts; }
    const std::vector<std::string>& requestedImageDownloads() const { return mImageDownloads; }

    // A voice-over download failed (set by the voice service) or succeeded.
    void setRetryVODownload(bool retry) { mRetryVODownload = retry; }
    bool retryVODownload() const { return mRetryVODownload; }
    void voiceDownloadSucceeded();
    int voiceRetriesSent() const { return mVoiceRetriesSent; }
    static constexpr int kMaxVoiceRetries = 3;

    void setDeviceWasLocked(bool locked) { mDeviceWasLocked = locked; }
    bool deviceWasLocked() const { return mDeviceWasLocked; }
    void setShowingFullScreenAd(bool showing) { mShowingFullScreenAd = showing; }
    void setGameHasLoaded(bool loaded) { mGameHasLoaded = loaded; }
    bool isSuspended() const { return mSuspended; }
    uint64_t prevTime() const { return mPrevTime; }
    // Refreshes the display link counted and frames it drew; the App drives
    // the link, calling onDisplayRefresh once per refresh.
    bool onDisplayRefresh();
    bool frameDueOnNextRefresh() const { return mAnimating && mRefreshCount + 1 >= mAnimationFrameInterval; }
    int displayLinksInstalled() const { return mDisplayLinksInstalled; }
    bool hasDisplayLink() const { return mAnimating; }
    bool isOnTop() const;

    // The engine's messages, from the forwarder: non-zero consumes one.
    int messageRx(const Quendal::Message& message);
    // Starts hearing the network status's changes and asks about the probe
    // host once, which starts watching it; the boot calls it, and it is harmless twice.
    void observeReachability();
    void reachabilityStatusChanged(const PostedNotification& notification);

    // Set when the shell ran with a --log-level; the boot then keeps it.
    void setLogLevelOverride(int level) { mLogLevelOverride = level; }
    // The public host whose reachability the boot starts probing.
    void setReachabilityHost(const std::string& host) { mReachabilityHost = host; }

    bool isAnimating() const { return mAnimating; }
    int animationFrameInterval() const { return mAnimationFrameInterval; }
    bool bootingUp() const { return mBootingUp; }
    bool initialized() const { return mInitialized; }
    int reachabilityStatus() const { return mReachabilityStatus; }
    bool hasContext() const { return mContext != nullptr; }
    TovikGameMessageForwarder* messageForwarder() const { return mMessageForwarder.get(); }
    TovikGameAppDelegate* appDelegate() const { return mAppDelegate; }
    const std::vector<std::unique_ptr<AdInterstitial>>& interstitials() const { return mInterstitials; }
    EAGLView* view() const { return mView; }

    // Guided access keeps the player inside the app: external links stay shut.
    bool guidedAccess() const { return mGuidedAccess; }
    void setGuidedAccess(bool on) { mGuidedAccess = on; }

    // The age gate's consequences (TovikGameViewControllerAge.cpp): push
    // registration, the social logout and the advertisements' targeting
    // follow the age each time it is evaluated (message 1173).
    void handleAgeChange(int oldAge, int newAge);
    // Starts hearing GuidedAccess's changes, taking its state now; the boot
    // calls it, and it is harmless twice.
    void observeGuidedAccess();
    void guidedAccessToggled(const PostedNotification& notification);
    bool hasRegisteredForPush() const { return mHasRegisteredForPush; }
    // The application delegate clears it when a registration failed.
    void setHasRegisteredForPush(bool registered) { mHasRegisteredForPush = registered; }
    // The ad client's own configuration: the age gate alone ("gate=1"). The
    // requests of the interstitials and the wall's banners carry the longer
    // text with the language ("language='en',gate=1").
    std::string targetingText() override;
    // The content-download alert's answer: button 1 downloads.
    void alertViewWillDismissWithButtonIndex(int buttonIndex);

    // Where 1017, 1033 and 1048 go (the settings' links).
    void setLinks(const BridgeLinks& links) { mLinks = links; }
    const BridgeLinks& links() const { return mLinks; }
    // Where 1013's events go; without one, the shared analytics client.
    typedef std::function<void(const std::string& name, const PList& context)> AnalyticsSink;
    void setAnalyticsSink(AnalyticsSink sink) { mAnalyticsSink = std::move(sink); }
    // Prints each message the bridge handles, its replies and its verdict.
    void setLogMessages(bool on) { mLogMessages = on; }

    // The cloud copy of progress (TovikGameViewControllerCloud.cpp). The
    // store is given before the boot; none means the platform has no store.
    static const char* const kCloudKeys[6];
    static constexpr int kMaxCloudSendsPerCall = 3;
    void setCloudStore(std::shared_ptr<CloudKeyValueStore> store) { mCloudStore = std::move(store); }
    CloudKeyValueStore* cloudStore() const { return mCloudStore.get(); }
    bool iCloudAvailable() const { return mICloudAvailable; }
    bool gameHasLoaded() const { return mGameHasLoaded; }
    void initiCloudAvailability();
    void registeriCloudNotifications();
    void unregisteriCloudNotifications();
    void remotePlayerDataChanged(const PostedNotification& notification);
    void initLocalPlayerData() {}
    void getRemotePlayerData();
    void updateLocalPlayerDataAndSendToCloud();
    void sendPlayerDataToCloud();
    void clearCloudData();
    // Sends to the store since the outermost cloud call began.
    int cloudSendsThisCall() const { return mCloudSends; }

    // Achievements: the service is given before the boot, which makes the manager.
    void setGameServices(std::shared_ptr<GameServices> services) { mGameServices = std::move(services); }
    GameCenterManager* gameCenterManager() const { return mGameCenterManager.get(); }
    // The boot's step: a manager over the service given (or none).
    void createGameCenterManager();
    // The achievements view: an alert listing what the player has.
    void showAchievementsView();
    void achievementViewControllerDidFinish();
    bool achievementsViewShown() const { return mAchievementsViewShown; }

    // Advertisements (TovikGameViewControllerAds.cpp). The factory is given
    // before awakeFromNib; without one the desktop's local client is made.
    void setAdClientFactory(std::shared_ptr<AdClientFactory> factory) { mAdFactory = std::move(factory); }
    // False when the current storyline has no level zone.
    bool getLevelInterstitialZoneId(std::string* zone) const;
    void showAds(int screenId);
    void showAds() {}
    void hideAds();
    void checkTileStatus();
    void setUpOfferwall();
    void showAdContainer();
    void hideAdContainer();
    void presentAdContainer() {}
    void stopAdTimer() {}
    void hideAdTimer() { hideAdContainer(); }
    void actionCloseInterstitial() { hideAdContainer(); }
    void buyFullVersion() { actionCloseInterstitial(); }
    void logAnalyticsBuyFullVersion();
    void setAdViewsDirty(bool dirty) { mAdViewsDirty = dirty; }
    bool adViewsDirty() const { return mAdViewsDirty; }
    OfferWallComponent* offerwall() const { return mOfferwall.get(); }
    int offerwallsBuilt() const { return mOfferwallsBuilt; }
    const AdContainer& adContainer() const { return mAdContainer; }
    AdBannerView* interstitialBanner() const { return mInterstitialBanner.get(); }
    bool hasBurstlyResultInterstital() const { return mHasBurstlyResultInterstital; }
    bool showingFullScreenAd() const { return mShowingFullScreenAd; }

    std::string publisherId() override { return mAdSettings.publisherId; }
    Quendal::Vector2 anchorPoint() override;
    TovikGameViewController* viewControllerForModalPresentation() override { return this; }
    void interstitialWillTakeOverFullScreen(AdInterstitial* ad) override;
    void interstitialWillDismissFullScreen(AdInterstitial* ad) override;
    void interstitialDidCache(AdInterstitial* ad) override;
    void bannerWillTakeOverFullScreen(AdBannerView*) override { showAdContainer(); }
    void bannerWillDismissFullScreen(AdBannerView*) override { hideAdContainer(); }
    void bannerFailed(AdBannerView*, const std::string&) override { hideAdContainer(); }
    // The social network and the tweet sheet (TovikGameViewControllerSocial.cpp).
    // A client or sheet maker left unset is the desktop's own, recording
    // into the Library's "social" folder. Set before the boot.
    void setSocial(const SocialSettings& settings, std::shared_ptr<SocialClient> client = nullptr,
                   TweetComposer::Maker makeComposer = nullptr);
    // The boot's step 10: the likes store in the Library's "Documents" and
    // the social-network manager with this controller as its delegate.
    void initFacebookManager();
    FacebookManager* facebookManager() const { return mFacebookManager.get(); }
    bool twitterAvailable() const { return mTwitterAvailable; }
    bool hasPendingLike() const { return mHasPendingLike; }
    bool hasPendingActionToPublish() const { return mHasPendingActionToPublish; }
    const SocialPicture& socialShot() const { return mSocialShot; }
    // The manager's reports.
    void permissionsSuccess() override;
    void loginSuccess() override;
    void loginFailed(bool cancelled) override;
    void logoutSuccess() override;
    void requestSuccessful(int type, const nlohmann::json& arrayOfDictionaries) override;
    void requestFailed(int type, const SocialClient::Error& error) override;
    void dialogFinished() override;
    // The developer tools' remote folder (TovikGameViewControllerDropbox.cpp).
    // The application makes it after awakeFromNib and before viewWillAppear,
    // so a sign-in that succeeds installs the handler in initializeGame;
    // tweakFile is relative to the remote root.
    void createDropboxResources(std::unique_ptr<RemoteFolderClient> client, const std::string& tweakFile);
    void DropboxResourcesInitSuccess(DropboxResources* resources) override;
    void DropboxResourcesInitFailOrCancel(DropboxResources* resources) override;
    // Answers 1003 with 1004: the remote names sorted, then the bundle's own.
    void DropboxResourcesGotFiles(const std::vector<std::string>& names, const std::string& directory,
                                  const std::string& extension) override;
    void tweakerFileUpdated(const std::string& localPath) override;
    DropboxResources* dropboxResource() const { return mDropboxResource.get(); }
    bool dropboxInitComplete() const { return mDropboxInitComplete; }
    bool shouldAddDropboxHandler() const { return mShouldAddDropboxHandler; }
    // "/" + the application's bundle identifier.
    static std::string remoteRootPath();
    // ---- The content service (TovikGameViewControllerContent.cpp) ----
    // The main content ("VOSK" under the user store), the voice-over pack and
    // the two story packs: set-up (1050), catalog checks (1051), the
    // download offer (1052 / 1054) and the five download notifications of all
    // four clients, classified by their item's user information. Nothing
    // exists before the set-up, and every content message finds nothing to do.
    void setupContentService();
    // The main content's archive descriptions still in the content folder:
    // those whose scripts were stopped by a reason of the moment (or by the
    // end of the run) hold what runs again now.
    void loadLeftDescriptions_internal();
    void checkContentCatalog();
    void requestVOSKAssetCatalog();
    void assetManagerServerListDidFinishLoading() override;
    void assetManagerServerListDidFailWithError(const QXDError& error) override;
    void presentDownloadAlert();
    void downloadVOSKAssets();
    void setVOSKDownloadInterrupted();
    void resursiveSetFilesDoNotBackupPermissions(const std::string& folder);
    void deletePartiallyDownloadedFileAtPath(const std::string& path);
    // Removes "Content/Tovik" of the content folder, an earlier version's
    // tablet content; the database update calls it before its steps.
    void deleteOldHDAssets();
    void downloadStarted(const PostedNotification& notification);
    void downloadSucceeded(const PostedNotification& notification);
    void downloadFailed(const PostedNotification& notification);
    void downloadCancelled(const PostedNotification& notification);
    void downloadProgress(const PostedNotification& notification);
    static bool getIsVoiceOverAssetManagerNotification(const PostedNotification& notification);
    static bool getIsZorbPackAssetManagerNotification(const PostedNotification& notification);
    static bool getIsAgentsPackAssetManagerNotification(const PostedNotification& notification);
    // The voice-over and story-pack side.
    void setupLocalizedVoice();
    int downloadLocalizedVoice();
    void stopLocalizedVoiceDownload();
    void cancelPackDownload(StoryPackAssetManager* pack);
    // Starts a pack's database script on database 1000, in one transaction
    // in a process of its own (Quendal::ContentScriptProcess), and returns:
    // the game draws on while it runs, and each frame's main-queue pump
    // looks at it. A script that fails, is missing, reaches its deadline or
    // is still running from an earlier request is rolled back and the pack
    // goes back to needs download: its records unmarked, its PlayerData
    // state 1. Installed (state 2) is written in the script's transaction.
    void runPackUpdateScript(const std::string& script, StoryPackAssetManager* pack);
    void synchronizeZorbPackState();
    void synchronizeAgentsPackState();
    void deleteZorbPackContent();
    void deleteAgentsPackContent();
    // The lifecycle's part in the service.
    void suspendContentQueues(bool background);
    void resumeContentQueues();
    void stopContentDownloads();

    QXDAssetManager* assetManager() const { return mAssetManager.get(); }
    VoiceAssetManager* voiceOverAssetManager() const { return mVoiceOverAssetManager.get(); }
    ZorbPackAssetManager* zorbPackAssetManager() const { return mZorbPackAssetManager.get(); }
    AgentsPackAssetManager* agentsPackAssetManager() const { return mAgentsPackAssetManager.get(); }
    const std::string& contentFolder() const { return mContentFolder; }
    const std::string& localCatalogSavePath() const { return mLocalCatalogSavePath; }
    bool hasAssetsToDownload() const { return mHasAssetsToDownload; }
    int64_t numBytesForDownload() const { return mNumBytesForDownload; }
    int64_t totalBytesDownloaded() const { return mTotalBytesDownloaded; }
    void setTotalBytesDownloaded(int64_t bytes) { mTotalBytesDownloaded = bytes; }
    int totalNumDownloads() const { return mTotalNumDownloads; }
    int returnedDownloads() const { return mReturnedDownloads; }
    int numDownloads() const { return mNumDownloads; }
    int currentDownloadCount() const { return mCurrentDownloadCount; }
    bool successfullyQueriedVosk() const { return mSuccessfullyQueriedVosk; }
    bool shouldRequestVOSKCatalog() const { return mShouldRequestVOSKCatalog; }
    bool buildAssetCatalog() const { return mBuildAssetCatalog; }
    bool initialReachabilityChecked() const { return mInitialReachabilityChecked; }
    void setReachabilityStatus(int status) { mReachabilityStatus = status; }

private:
    // The engine-message handlers, kept with their dispatch table in their own
    // source; they work on this controller's fields.
    struct MessageHandlers;

    // Broadcasts a message of the shell's (category MC_GENERAL) from inside
    // a handler: every receiver hears it before the handler returns.
    // The pack's records unmarked and its PlayerData state 1 (needs download).
    void sendPackBackToDownload_internal(StoryPackAssetManager* pack);
    // Once a frame while a pack's script runs; ends its run when it has ended.
    void pollPackScript_internal();
    // The pack's PlayerData state (1 needs download, 2 installed); true when it holds.
    bool setPackState_internal(StoryPackAssetManager* pack, int state);
    void endMainDownloadIfLast_internal(const std::string& name, bool failed);
    static void broadcast_internal(int id);
    static void broadcast_internal(int id, const Quendal::PropertyList& properties);

    void setContext_internal();
    void firstFrame_internal();
    // The social and sharing messages (1065, 1071, 1074-1079, 1102-1108).
    int socialMessageRx_internal(const Quendal::Message& message);
    // The frame on screen, row 0 the top; empty without a GL context.
    SocialPicture getUIImageFromScreen_internal();
    void tweet_internal(const Quendal::Message& message);
    void postToFeed_internal(const Quendal::Message& message);
    void levelLikes_internal(const Quendal::Message& message);
    void publishAction_internal(const Quendal::Message& message);
    void broadcastLoggedIn_internal();
    void retryVoiceDownload_internal(float dt);
    // Keeps the fetch, merge and send cycle to a few sends: the outermost of
    // the three cloud operations resets the count.
    struct CloudCall;
    // Moves the container's frame to target over kAdContainerSeconds on the
    // main queue's timers, then runs done.
    void animateAdContainer_internal(const Quendal::Rect& target, std::function<void()> done);
    void makeAdContainer_internal();
    // The targeting text ("language='..',gate=N") for the interstitials and
    // the wall; the wall is rebuilt after an age evaluation (ageEvaluated) or
    // when the text changed.
    void retarget_internal(bool ageEvaluated);
    Quendal::Rect viewFrame_internal() const;

    EAGLView* mView;
    Clock* mClock;
    Paths mPaths;
    std::shared_ptr<GLContext> mContext;
    TovikGameAppDelegate* mAppDelegate = nullptr;

    bool mAnimating = false;
    int mAnimationFrameInterval = 1;
    bool mBootingUp = true;
    bool mInitialized = false;
    bool mGameHasLoaded = false;
    uint64_t mPrevTime = 0;
    int mReachabilityStatus = 0;
    bool mInitialReachabilityChecked = false;
    int mLogLevelOverride = -1;
    std::string mReachabilityHost;

    std::unique_ptr<TovikGameMessageForwarder> mMessageForwarder;
    std::unique_ptr<Quendal::FileManager::FH_ZipFileSystem> mQndtexHandler;
    std::unique_ptr<ScreenLoader> mScreenLoader;
    std::unique_ptr<SkeletonCharacterSource> mCharacterSource;
    std::vector<std::unique_ptr<AdInterstitial>> mInterstitials;
    int mReachabilityObserver = 0;
    bool mGuidedAccess = false;
    bool mICloudAvailable = false;
    int mGuidedAccessObserver = 0;
    bool mHasRegisteredForPush = false;
    std::string mTargetingText;
    BridgeLinks mLinks;
    AnalyticsSink mAnalyticsSink;
    bool mLogMessages = false;

    std::shared_ptr<CloudKeyValueStore> mCloudStore;
    int mCloudObserver = 0;
    int mCloudDepth = 0;
    int mCloudSends = 0;
    // Keys whose cloud text holds a later version's records and so were left
    // as they are, by kCloudKeys index; each is logged once when first kept.
    bool mCloudKeyKept[6] = {};

    std::shared_ptr<GameServices> mGameServices;
    std::unique_ptr<GameCenterManager> mGameCenterManager;
    bool mAchievementsViewShown = false;
    // Main-queue work that outlives this controller checks it first.
    std::shared_ptr<int> mLifeToken = std::make_shared<int>(0);

    std::shared_ptr<AdClientFactory> mAdFactory;
    AdSettings mAdSettings;
    bool mHasBurstlyResultInterstital = false;
    bool mHasAd = false;
    bool mWantsAd = false;
    bool mAdViewsDirty = false;
    int mOfferwallsBuilt = 0;
    std::unique_ptr<OfferWallComponent> mOfferwall;
    AdContainer mAdContainer;
    int mAdContainerTimer = 0;
    int mAdContainerStepTimer = 0;
    std::unique_ptr<AdBannerView> mInterstitialBanner;
    int mAdContainerGeneration = 0;
    std::unique_ptr<DropboxResources> mDropboxResource;
    bool mDropboxInitComplete = false;
    bool mShouldAddDropboxHandler = false;
    bool mDropboxHandlerInstalled = false;
    std::unique_ptr<QXDAssetManager> mAssetManager;
    std::unique_ptr<VoiceAssetManager> mVoiceOverAssetManager;
    std::unique_ptr<ZorbPackAssetManager> mZorbPackAssetManager;
    std::unique_ptr<AgentsPackAssetManager> mAgentsPackAssetManager;
    // The pack script running now, if any: shared with the frame's poll,
    // which holds it weakly, so a poll left queued after the controller has
    // gone finds nothing.
    struct PackScriptRun;
    std::shared_ptr<PackScriptRun> mPackScript;
    std::vector<int> mDownloadObservers;
    std::string mContentFolder;
    std::string mLocalCatalogSavePath;
    bool mBuildAssetCatalog = true;
    // The main content's descriptions a launch finds left with scripts to
    // run again are loaded once a run, however often the set-up comes.
    bool mLeftDescriptionsLoaded = false;
    bool mSuccessfullyQueriedVosk = false;
    bool mShouldRequestVOSKCatalog = false;
    bool mHasAssetsToDownload = false;
    int64_t mNumBytesForDownload = 0;
    int64_t mTotalBytesDownloaded = 0;
    int mTotalNumDownloads = 0;
    int mReturnedDownloads = 0;
    int mNumDownloads = 0;
    int mCurrentDownloadCount = 0;
    // The main content's request under way: the records whose archives are
    // queued and not yet ended, whether one of them failed or was cancelled,
    // whether one of them arrived, and the bound its archives share. The
    // request ends with its last archive, whatever the listing said of their
    // sizes.
    std::set<std::string> mQueuedDownloads;
    bool mQueuedDownloadFailed = false;
    bool mQueuedDownloadArrived = false;
    // A request whose listing gave no sizes: fetched without the offer (it
    // could not say how much), and its end announced all the same.
    bool mUnsizedDownload = false;
    std::shared_ptr<QXDDownloadBudget> mDownloadBudget;

    bool mSuspended = false;
    bool mRetryVODownload = false;
    bool mShowingFullScreenAd = false;
    bool mDeviceWasLocked = false;
    int mInterfaceOrientation = 1;
    int mVoiceRetriesSent = 0;
    float mVoiceRetryWait = 0.0f;
    float mLastFrameTime = 0.0f;
    int mRefreshCount = 0;
    int mDisplayLinksInstalled = 0;
    std::vector<std::string> mSaveImageHosts;
    std::vector<std::string> mImageDownloads;

    // The social network: the client outlives the manager that calls it.
    SocialSettings mSocialSettings;
    std::shared_ptr<SocialClient> mSocialClient;
    TweetComposer::Maker mMakeTweetComposer;
    std::unique_ptr<FacebookManager> mFacebookManager;
    bool mTwitterAvailable = true;
    SocialPicture mSocialShot;
    bool mHasPendingLike = false;
    std::string mPendingLevelPackID;
    std::string mPendingLevelID;
    bool mHasPendingActionToPublish = false;
    std::string mPendingFacebookActionType;
    std::string mPendingFacebookObjectType;
    std::string mPendingFacebookObjectTitle;
    std::string mPendingFacebookPhotoIndex;
    // Sheet completions queued past this controller's life find it empty.
    std::shared_ptr<int> mSocialAlive = std::make_shared<int>(0);
    void pictureArrived_internal(const std::string& address, bool transferred, const std::string& bytes);
    void pictureAlert_internal(bool saved);

    std::unique_ptr<RgbaImage> mScreenShot;
    std::string mPicturesFolder;
    std::vector<std::string> mSavedPictures;
    QXNReferralStoreViewController::Platform mStorePlatform;
    std::unique_ptr<OperationQueue> mPictureQueue;
    std::shared_ptr<std::atomic<bool>> mPictureCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
