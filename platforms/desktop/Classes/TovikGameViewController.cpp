/*
 * Boots the game for the desktop shell, runs its frames and takes down what it registered with the
 * engine. awakeFromNib makes the drawing context, viewWillAppear runs the long initializeGame
 * once, and viewDidAppear starts the frame loop; that order matters, because startAnimation
 * refuses to run while the boot flag is set. A frame turns clock ticks into a limited time step
 * that drives the screens and the sound. Several engine singletons and static fields hold plain
 * pointers to objects owned here, so the destructor has to withdraw those before it frees them.
 */
#include "TovikGameViewController.h"

#include "AdBannerView.h"

#include "Analytics/Network/QXDReachability.h"
#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "DropboxFileHandler.h"
#include "DropboxResources.h"
#include "EAGLView.h"
#include "FacebookManager.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FH_ZipFileSystem.h"
#include "AdClientFactory.h"
#include "AdInterstitial.h"
#include "GameCenterManager.h"
#include "System/Alerts.h"
#include "System/GameServices.h"
#include "OfferWallComponent.h"
#include "Platform/MainQueue.h"
#include "AgentsPackAssetManager.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "Messaging/PushCommand.h"
#include "Platform/NotificationCenter.h"
#include "Platform/OperationQueue.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ScreenLoader.h"
#include "Sound/SoundManager.h"
#include "System/Clock.h"
#include "System/DeviceInfo.h"
#include "System/GLContext.h"
#include "Text/TextManager.h"
#include "TovikGameMessageForwarder.h"
#include "Transitions/CustomTransitionLoader.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/ValueTweaker.h"
#include "VoiceAssetManager.h"
#include "World/SkeletonCharacters.h"
#include "ZorbPackAssetManager.h"

#include <GLES/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerTag = "Shell";
// The longest step a single frame may hand to the game, about 0.067 seconds; drawFrame cuts
// anything longer down to it.
const float kMaxFrameTime = 1.0f / 15.0f;

}  // namespace

TovikGameViewController::TovikGameViewController(EAGLView* view, Clock* clock, const Paths& paths)
    : mView(view), mClock(clock), mPaths(paths) {}

// Teardown goes from the outside in: first whatever could still call back into this object, then
// the asset managers, then the handlers and pointers lent to the engine, and the drawing context
// last.
TovikGameViewController::~TovikGameViewController() {
    // A picture still on its way is dropped, and its transfer stopped at once.
    *mAlive = false;
    *mPictureCancel = true;
    // The cancel flag above must be set before this, so that a transfer still running sees it
    // while the queue is being taken down.
    mPictureQueue.reset();
    // A token of 0 means nothing was registered, so a controller destroyed before initializeGame
    // ran skips these removals.
    if (mReachabilityObserver != 0) NotificationCenter::defaultCenter().removeObserver(mReachabilityObserver);
    if (mGuidedAccessObserver != 0) NotificationCenter::defaultCenter().removeObserver(mGuidedAccessObserver);
    unregisteriCloudNotifications();
    if (mAdContainerTimer != 0) MainQueue::shared().invalidate(mAdContainerTimer);
    if (mAdContainerStepTimer != 0) MainQueue::shared().invalidate(mAdContainerStepTimer);
    for (int token : mDownloadObservers) NotificationCenter::defaultCenter().removeObserver(token);
    mDownloadObservers.clear();
    // The clients wait for their downloads to end; nothing may hear them after this.
    mVoiceOverAssetManager.reset();
    mZorbPackAssetManager.reset();
    mAgentsPackAssetManager.reset();
    mAssetManager.reset();
    mMessageForwarder.reset();
    DropboxFileHandler* dropbox = DropboxFileHandler::getInstancePtr();
    // The file manager was given a plain pointer, so the handler is taken out only if
    // initializeGame really put it in.
    if (mDropboxHandlerInstalled) FileManager::getInstancePtr()->removeFileHandler(dropbox);
    // The handler outlives this controller; it must not keep our resources.
    if (mDropboxResource && dropbox->mResources == mDropboxResource.get()) dropbox->clearConfiguration();
    mDropboxResource.reset();
    // The static source is cleared only while it still points at this controller's object; one set
    // by somebody else since then is left alone.
    if (WorldCharacterSource::sSource == mCharacterSource.get()) WorldCharacterSource::sSource = nullptr;
    // Unregister before freeing, otherwise the file manager would keep a pointer to a destroyed
    // handler.
    if (mQndtexHandler) FileManager::getInstancePtr()->removeFileHandler(mQndtexHandler.get());
    mQndtexHandler.reset();
    // The view lets go of the context before this controller does, but only if it is still showing
    // this one and not a replacement.
    if (mView != nullptr && mView->context() == mContext) mView->setContext(nullptr);
    mContext.reset();
}

// Sets the state the later view calls rely on. Failing to make a context, or to make it current,
// is logged and not fatal: set-up carries on, and mContext is null when none was made.
void TovikGameViewController::awakeFromNib(const ContextMaker& makeContext, const AdSettings& ads) {
    mContext = makeContext ? makeContext() : nullptr;
    if (!mContext) {
        Logger::printf(kTovikGameViewControllerTag, Logger::SEV_ERROR, "Failed to create ES context\n");
    } else if (!mContext->makeCurrent()) {
        Logger::printf(kTovikGameViewControllerTag, Logger::SEV_ERROR, "Failed to set ES context current\n");
    }
    setContext_internal();
    mAnimating = false;
    mAnimationFrameInterval = 1;
    // This arms the one-time boot in viewWillAppear and holds startAnimation back until that boot
    // has begun.
    mBootingUp = true;
    mInitialized = false;
    mGameHasLoaded = false;
    mPrevTime = 0;
    mReachabilityStatus = 0;
    mDropboxResource.reset();
    mDropboxInitComplete = false;
    mShouldAddDropboxHandler = false;
    // Accelerometer readings and guided access come with the device events.
    mAdSettings = ads;
    // A factory put in place beforehand is kept, and the default one is made only when there is
    // none.
    if (!mAdFactory) mAdFactory = std::make_shared<AdClientFactory>();
    mInterstitials.clear();
    // The order of the list is launch, boot, story end, and the interstitials are stored in that
    // same order.
    for (const std::string* zone : {&ads.launchZone, &ads.bootZone, &ads.storyEndZone}) {
        mInterstitials.push_back(mAdFactory->makeInterstitial(ads.publisherId, *zone, this, false));
    }
    makeAdContainer_internal();
}

// Hands the context to the view before asking it to bind its framebuffer. Without a view it does
// nothing, so the controller can also run with no window.
void TovikGameViewController::setContext_internal() {
    if (mView == nullptr) return;
    mView->setContext(mContext);
    mView->setFramebuffer();
}

void TovikGameViewController::viewDidLoad(TovikGameAppDelegate* appDelegate) {
    setContext_internal();
    // The window has no status bar to hide.
    mAppDelegate = appDelegate;
}

// Boots the game on the first appearance only. The flag is cleared before initializeGame, so later
// appearances return at once, and the frame drawn at the end of the boot is presented here, before
// the frame loop starts.
void TovikGameViewController::viewWillAppear() {
    if (!mBootingUp) return;
    mBootingUp = false;
    initializeGame();
    if (mView != nullptr) mView->presentFramebuffer();
}

// Must follow viewWillAppear: until that has cleared the boot flag, startAnimation returns without
// starting anything.
void TovikGameViewController::viewDidAppear() {
    mDropboxInitComplete = true;
    startAnimation();
    SoundManager::getInstancePtr()->setAllPaused(false);
}

// Runs the whole boot in numbered steps whose order matters. Screen size and content paths come
// before the loaders, and the main menu is drawn only after text, textures and the screen loader
// are ready.
void TovikGameViewController::initializeGame() {
    // 1-4: the screen in points, its coordinates and real size.
    const float width = float(int(mView != nullptr ? mView->boundsWidth() : 320.0f));
    const float height = float(int(mView != nullptr ? mView->boundsHeight() : 480.0f));
    std::srand(unsigned(mClock != nullptr ? mClock->calendarTime() : std::time(nullptr)));
    Logger::mMinimalSeverityToLog = mLogLevelOverride >= 0 ? mLogLevelOverride : Logger::SEV_ERROR;
    GameSettings::currentSKU = 2;
    ScreenCoord::sScreenSize = Vector2(width, height);
    ScreenCoord::sDesignRes = Vector2(320.0f, 480.0f);
    // Factors from design units to screen points: a 640 by 960 view gives 2 and 2, while a 480 by
    // 480 view gives 1.5 across and 1 down, so the two axes may differ.
    ScreenCoord::sResConvert = Vector2(width / 320.0f, height / 480.0f);
    const Vector2 millimetres = DeviceHelpers::screenDimensionsInMMPortrait();
    ScreenCoord::sRealScreenSize = millimetres;
    // This is points per millimetre on each axis: 320 points across 50 millimetres gives 6.4.
    ScreenCoord::sRealScreenConvert = Vector2(width / millimetres.X, height / millimetres.Y);

    // 5-8: device classes, orientation and the content folders.
    setPlatformConstants();
    FileManager::getInstancePtr()->updatePlatformTags();
    GameSettings::CurrentDeviceOrientation = 0;
    const std::string content = mPaths.bundle + "/Content";
    GameSettings::ContentBasePath = content;
    protectPlayersRows();
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content, 1);
    // No texture archive ships with the desktop build; the handler stays, so
    // loose files keep winning over an archive dropped in later.
    mQndtexHandler = std::make_unique<FileManager::FH_ZipFileSystem>(content + "/Tovik/qndtex.bin", "/Tovik/Textures/");
    // The file manager keeps only the pointer, so mQndtexHandler has to live until the destructor
    // removes it.
    FileManager::getInstancePtr()->addFileHandler(FileManager::DEFAULT_HANDLER_PRIORITY + 1, mQndtexHandler.get());

    // 9-11: the achievements manager, the social network (recorded locally),
    // the cloud copy, the user's folders and the language.
    createGameCenterManager();
    initFacebookManager();
    initiCloudAvailability();
    createUserFolders();
    initLocalization();

    // 12-13: the user store and the message forwarder, first on the bus.
    GameSettings::UserStoreBasePath = mPaths.library;
    FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(mPaths.library + "/VOSK", 1);
    GameSettings::loadSettings();
    mMessageForwarder = std::make_unique<TovikGameMessageForwarder>(this);
    observeGuidedAccess();

    // 14-19: textures, transitions, the remote folder's handler, tweakables,
    // layers and the screen loader.
    TextureManager::getManager()->loadTextureSettings("/Tovik/Data/textureSettings.xml");
    CustomTransitionLoader::init();
    // The installed flag prevents adding the handler twice and tells the destructor whether there
    // is anything to remove.
    if (mShouldAddDropboxHandler && !mDropboxHandlerInstalled) {
        FileManager::getInstancePtr()->addFileHandler(25, DropboxFileHandler::getInstancePtr());
        mDropboxHandlerInstalled = true;
    }
    ValueTweaker::loadFromFile(content + "/Tovik/Data/tweakables.csv");
    ScreenManager::mLayerCount = 2;
    mScreenLoader = std::make_unique<ScreenLoader>();
    ScreenManager::addScreenLoader(makeCallback(mScreenLoader.get(), &ScreenLoader::screenFromName), 50);
    // The levels' story characters are the character manager's skeleton actors.
    mCharacterSource = std::make_unique<SkeletonCharacterSource>();
    WorldCharacterSource::sSource = mCharacterSource.get();

    // 20: the main menu's first load, committed, updated and drawn once.
    ScreenSettings::goMainMenu(true, PropertyList());
    ScreenManager::commitScreenChanges();
    // A step of zero lets the new screen update once without any game time passing before it is
    // first drawn.
    ScreenManager::update(0.0f);
    ScreenManager::draw(DM_ALL);

    // 21: network status changes, then the first question that starts the probe.
    mInitialReachabilityChecked = false;
    observeReachability();

    // 22: no database is open yet, so held push commands stay in memory.
    PushCommand::Get().SetDataBaseKey(DatabaseManager::firstEntryInMap());
}

// Succeeds if the folder already exists or can be made. Only the last level is created, so the
// parent must be there; a plain file with the same name makes mkdir fail, which is printed and
// returned as false.
bool TovikGameViewController::createDirectoryHere(const std::string& parent, const std::string& name) {
    const std::string path = parent + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    if (mkdir(path.c_str(), 0755) == 0) return true;
    std::printf("ERROR!  could not create directory [%s] -- full path is [%s]\n", name.c_str(), path.c_str());
    return false;
}

void TovikGameViewController::createUserFolders() {
    // The parent comes first, since createDirectoryHere cannot make the three folders below it
    // otherwise.
    createDirectoryHere(mPaths.library, "Tovik");
    const std::string tovik = mPaths.library + "/Tovik";
    for (const char* name : {"Levels", "Objects", "Music"}) createDirectoryHere(tovik, name);
}

// Looks up the device model in a table and stores the resulting classes in the platform manager.
// initializeGame calls it before updatePlatformTags.
void TovikGameViewController::setPlatformConstants() {
    struct Classes {
        const char* name;
        int memory;
        int generation;
    };
    static const Classes kClasses[] = {
        {"iPhone 1G", 64, 1},       {"iPhone 3G", 64, 1},       {"iPod touch 1G", 64, 1},
        {"iPod touch 2G", 128, 4},  {"iPhone 3GS", 256, 8},     {"iPod touch 3G", 256, 8},
        {"iPhone 4G", 512, 16},     {"iPod touch 4G", 512, 16}, {"iPad 1G", 256, 16},
        {"iPad 2G", 1024, 32},      {"iPad 3G", 1024, 32},
    };
    const char* model = DeviceHelpers::platformString();
    // A null model or one not in the table keeps these values, the highest the table holds.
    int memoryClass = 1024;
    int generationClass = 32;
    for (const Classes& entry : kClasses) {
        if (model != nullptr && std::string(model) == entry.name) {
            memoryClass = entry.memory;
            generationClass = entry.generation;
            break;
        }
    }
    PlatformManager* platform = PlatformManager::getInstancePtr();
    const float scale = DeviceHelpers::screenScale();
    platform->isSimulator = model != nullptr && std::string(model) == "Simulator" ? 1 : 0;
    platform->resolutionClass = scale > 1.0f ? PlatformManager::PF_RESOLUTION_RETINA
                                             : PlatformManager::PF_RESOLUTION_STANDARD;
    if (scale > 1.0f) platform->screenScale = scale;
    platform->deviceClass = DeviceHelpers::isIpad() ? PlatformManager::PF_DEVICE_TABLET : PlatformManager::PF_DEVICE_PHONE;
    platform->generationClass = generationClass;
    platform->memoryClass = memoryClass;
    // The classes are joined bit by bit: an "iPad 1G" gives 256 | 16 = 272 before the device and
    // resolution bits are added.
    platform->platformFlags = memoryClass | generationClass | platform->deviceClass | platform->resolutionClass;
    const float longer = mView != nullptr ? std::max(mView->boundsWidth(), mView->boundsHeight()) : 480.0f;
    platform->updateMemoryConstraints(DeviceHelpers::memsizeMB(), int(longer));
    // The smallest devices get a frame interval of 2. An "iPod touch 2G" at 128 qualifies, an
    // "iPhone 3GS" at 256 does not. The loop is not running yet during the boot, so the interval
    // is just stored.
    if (memoryClass <= 128) {
        setAnimationFrameInterval(2);
        GameSettings::TargetFramerate = 0;
    }
}

// Picks the language from the device: an empty preference counts as "en", and "es" becomes "es-sp"
// only with the locale "es_ES", so "es_MX" stays "es". A language the game does not support falls
// back to Language(0).
void TovikGameViewController::initLocalization() {
    const DeviceInfo& device = DeviceInfo::shared();
    std::string language = device.preferredLanguage.empty() ? "en" : device.preferredLanguage;
    if (language == "es" && device.localeIdentifier == "es_ES") language = "es-sp";
    Language chosen = TextManager::CountryInfoToLanguage(language);
    TextManager::mCurrentLanguage = GameSettings::languageIsSupported(chosen) ? chosen : Language(0);
    loadLocalizationScript();
}

// Empties the tables before filling them, so no text from an earlier language remains. The game's
// own script and subtitles load first, then the extra scripts from the user's store.
void TovikGameViewController::loadLocalizationScript() {
    const std::vector<Language> languages{TextManager::mCurrentLanguage};
    TextManager::clearTables();
    TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", languages);
    TextManager::loadSubtitlesFromTSV("/Tovik/Script/VO.txt", languages);
    for (const std::string& path : additionalScriptPaths(mPaths.library)) {
        Logger::printf(kTovikGameViewControllerTag, Logger::SEV_DEBUG, "loading additional script: %s\n", path.c_str());
        TextManager::loadScriptFromTSV(path, languages);
    }
}

// Collects the .txt files at any depth under the store's script folder and returns them as game
// paths: "fr/extra.txt" there becomes "/Tovik/Script/fr/extra.txt". A missing folder gives an
// empty list, and an error while walking ends the search with what was found so far.
std::vector<std::string> TovikGameViewController::additionalScriptPaths(const std::string& userStore) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    const fs::path root = fs::path(userStore) / "VOSK" / "Content" / "Script";
    std::error_code error;
    if (!fs::is_directory(root, error)) return paths;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || it->path().extension() != ".txt") continue;
        paths.push_back("/Tovik/Script/" + it->path().lexically_relative(root).generic_string());
    }
    // Directory walks come in no fixed order; sorting makes the scripts load in the same order on
    // each run.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Does nothing if the loop already runs, the boot has not begun or a dialog is open, so callers
// may repeat it freely.
void TovikGameViewController::startAnimation() {
    if (mAnimating || mBootingUp || GameSettings::dialogOpen) return;
    mAnimating = true;
    mRefreshCount = 0;
    ++mDisplayLinksInstalled;
}

void TovikGameViewController::stopAnimation() {
    mAnimating = false;
}

// Ignores zero and negative intervals. A running loop is stopped and started again, which also
// resets its refresh count.
void TovikGameViewController::setAnimationFrameInterval(int frameInterval) {
    if (frameInterval <= 0) return;
    mAnimationFrameInterval = frameInterval;
    if (mAnimating) {
        stopAnimation();
        startAnimation();
    }
}

// Runs one frame: measure the time, update the screens, draw if the picture is wanted, then update
// the sound. While suspended it returns before reading the clock, so the first frame afterwards
// sees the whole pause as elapsed time and depends on the limit below.
void TovikGameViewController::drawFrame() {
    if (mSuspended) return;
    if (!mInitialized) {
        firstFrame_internal();
        mInitialized = true;
    }
    if (mView != nullptr) mView->setFramebuffer();
    const uint64_t now = mClock != nullptr ? mClock->now() : 0;
    const uint64_t elapsed = now - mPrevTime;
    mPrevTime = now;
    if (GameSettings::musicOn && mGameHasLoaded) SoundManager::getInstancePtr()->updateMusicMuteStatus();
    // Ticks become nanoseconds through the timebase and then seconds: with a timebase of 1/1,
    // 16,000,000 ticks are 0.016 seconds.
    const double seconds =
        double(elapsed) * (double(Clock::kTimebaseNumerator) * 1e-9 / double(Clock::kTimebaseDenominator));
    // After half a second's pause the game still moves on by only 1/15 of a second, so it slows
    // down instead of jumping ahead.
    const float dt = std::min(float(seconds), kMaxFrameTime);
    retryVoiceDownload_internal(dt);
    ScreenManager::update(dt);
    // When the context does not want a frame, only drawing and presenting are skipped; game time
    // and sound go on. With no view or no context the frame counts as wanted.
    const bool seen = mView == nullptr || mView->context() == nullptr || mView->context()->frameWanted();
    if (seen) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ScreenManager::draw(DM_ALL);
    }
    SoundManager::getInstancePtr()->update(dt);
    if (mView != nullptr && seen) mView->presentFramebuffer();
}

void TovikGameViewController::observeReachability() {
    // The token check keeps a repeated call from adding a second observer, which would handle each
    // change twice.
    if (mReachabilityObserver == 0) {
        mReachabilityObserver = NotificationCenter::defaultCenter().addObserver(
            QXDReachabilityChangedNotification, nullptr,
            [this](const PostedNotification& notification) { reachabilityStatusChanged(notification); });
    }
    QXDReachability& reachability = QXDReachability::sharedReachability();
    reachability.setNetworkStatusNotificationsEnabled(true);
    if (!mReachabilityHost.empty()) reachability.setHostName(mReachabilityHost);
    // The observer and notifications are set up before this question, so its answer cannot be
    // missed. With no host name there is nothing to ask.
    if (!reachability.hostName().empty()) reachability.remoteHostStatus();
}

void TovikGameViewController::reachabilityStatusChanged(const PostedNotification& notification) {
    const int status = QXDReachability::sharedReachability().internetConnectionStatus();
    // Reports of no connection or without details change nothing, so a waiting catalog check stays
    // pending until a usable report comes.
    if (status == 0 || notification.userInfo.dictValue().empty()) return;
    mReachabilityStatus = status;
    // A catalog check that came before the first report is made now, on
    // WiFi only; on the carrier network it lapses until the next check.
    if (!mInitialReachabilityChecked && mShouldRequestVOSKCatalog && status == 2) requestVOSKAssetCatalog();
    mShouldRequestVOSKCatalog = false;
    mInitialReachabilityChecked = true;
    // Downloads resume on WiFi only. On another connection the locked flag stays set, so a later
    // WiFi report still resumes them.
    if (status == 2 && mDeviceWasLocked) {
        if (mVoiceOverAssetManager) mVoiceOverAssetManager->resumeDownloadQueue();
        mDeviceWasLocked = false;
    }
}

void TovikGameViewController::createGameCenterManager() {
    mGameCenterManager = std::make_unique<GameCenterManager>(mGameServices);
}

// Shows the player's achievements in an alert, in two delayed steps: the service answers with the
// list, then closing the alert clears the shown flag. Without a services object it returns before
// setting that flag.
void TovikGameViewController::showAchievementsView() {
    GameServices* services = mGameCenterManager ? mGameCenterManager->services() : nullptr;
    if (services == nullptr) return;
    const std::string alias = mGameCenterManager->getPlayerAliasUTF8String();
    mAchievementsViewShown = true;
    // The view lists what the service has recorded, as the service's own view would.
    std::weak_ptr<int> alive = mLifeToken;
    services->loadAchievements([this, alias, alive](const std::vector<GameServices::Achievement>& achievements,
                                                    const std::string& error) {
        // The weak token shows whether this controller still exists; the check must come before
        // any member is used, as the answer may arrive after its destruction.
        if (alive.expired()) return;
        std::string listing;
        if (!error.empty()) listing = error;
        for (const GameServices::Achievement& achievement : achievements) {
            // The third character from the end being an asterisk marks a missing text; the length
            // test keeps that position valid for short names.
            std::string name = TextManager::getString(achievement.identifier);
            // A name missing from the script shows as its identifier rather than with the missing marks.
            if (name.size() >= 3 && name.compare(name.size() - 3, 1, "*") == 0) name = achievement.identifier;
            char percent[32];
            std::snprintf(percent, sizeof(percent), "%.0f %%", achievement.percentComplete);
            listing += name + ": " + percent + "\n";
        }
        Alerts::shared().show(Alerts::Alert{alias, listing, {"OK"}, 0},
                              [this, alive](int) {
                                  // The same token is checked again, because the controller may be
                                  // gone by the time the player closes the alert.
                                  if (!alive.expired()) achievementViewControllerDidFinish();
                              });
    });
}

void TovikGameViewController::achievementViewControllerDidFinish() {
    mAchievementsViewShown = false;
}

}  // namespace Tovik
