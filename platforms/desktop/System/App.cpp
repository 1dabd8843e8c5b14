#include "App.h"

#include "Analytics/QXDAnalyticsSettings.h"
#include "Classes/EAGLView.h"
#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameViewController.h"
#include "Graphics/ZipUtilities.h"
#include "Utilities/ContentScriptProcess.h"
#include "Platform/HttpClient.h"
#include "Alerts.h"
#include "BuildInfo.h"
#include "Clock.h"
#include "DeviceInfo.h"
#include "FolderKeyValueStore.h"
#include "LocalGameServices.h"
#include "GuidedAccess.h"
#include "LinkOpener.h"
#include "LocalDirRemoteFolder.h"
#include "QuitSignals.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Screens/Screen_Editor.h"
#include "Screens/Screen_MainMenu.h"
#include "Analytics/Network/QXDReachability.h"
#include "Platform/FakeReachability.h"
#include "AssetDelivery/AssetDeliverySettings.h"
#include "Classes/ContentFiles.h"
#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/WebView.h"
#include "ReferralStore/QXNReferralStoreViewController.h"
#include "ReferralStore/ReferralStoreSettings.h"
#if TOVIK_HAVE_WEBKIT
#include "WebKitWebView.h"
#endif
#include "Platform/UserDefaults.h"
#include "Graphics/Fonts/BitmapFont.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/SpriteBatch.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "SDLGLContext.h"
#include "Sound/Audio/System.h"
#include "ShellScriptPlayer.h"
#include "TouchInput.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kAppTag = "Shell";

// What a scrolling list moves, as its group's members, may run past the
// screen.
std::set<const Quendal::Widget*> scrollingListMembers(const std::vector<Quendal::Widget*>& widgets) {
    std::set<const Quendal::Widget*> scrolled;
    for (Quendal::Widget* widget : widgets) {
        auto* list = dynamic_cast<Quendal::Widget_ScrollableGroup*>(widget);
        std::vector<const Quendal::Widget_Group*> groups;
        if (list != nullptr && list->mGroup != nullptr) groups.push_back(list->mGroup);
        while (!groups.empty()) {
            const Quendal::Widget_Group* group = groups.back();
            groups.pop_back();
            for (const Quendal::Widget_Group::WidgetInfo& member : group->getMembers()) {
                if (!scrolled.insert(member.widget).second) continue;
                if (auto* nested = dynamic_cast<const Quendal::Widget_Group*>(member.widget)) groups.push_back(nested);
            }
        }
    }
    return scrolled;
}

// A hidden widget hides what it holds, as drawing does; what a scrolling
// container holds may run past the screen.
struct Placing {
    bool shown;
    bool scrolls;
};
Placing placingOf(const Quendal::Widget* widget) {
    Placing placing{.shown = widget->mVisible, .scrolls = false};
    for (const Quendal::PCSNode* up = widget->getParent(); up != nullptr; up = up->getParent()) {
        const auto* holder = dynamic_cast<const Quendal::Widget*>(up);
        if (holder == nullptr) continue;
        placing.shown = placing.shown && holder->mVisible;
        placing.scrolls = placing.scrolls || holder->mWidgetType == Quendal::WT_SCROLLABLE_GROUP ||
                          holder->mWidgetType == Quendal::WT_SCROLLABLE_SET ||
                          holder->mWidgetType == Quendal::WT_SCROLLABLE_CAMERA;
    }
    return placing;
}

}  // namespace

App::App(const ShellSettings& settings) : mSettings(settings) {}

App::~App() {
    // A transition still running when the run ends is the screen manager's
    // alone; it goes while GL and the engine's managers are still here.
    Quendal::ScreenManager::releaseTransitions();
    // So do the screens still stacked, top first: a screen that is no message
    // receiver (the pause overlay) is held by the stack alone, and would be
    // memory lost at exit.
    std::vector<Quendal::GameScreen*>& stack = Quendal::ScreenManager::mScreenStack;
    while (!stack.empty()) {
        Quendal::GameScreen* top = stack.back();
        stack.pop_back();
        delete top;
    }
    // Sound systems made after this run are no longer paced by its clock.
    if (mClock && mClock->isStepped()) {
        Quendal::Audio::System::setDefaultTimeSource(nullptr);
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
    }
    mScriptPlayer.reset();
    mTouchInput.reset();
    mLifecycle.reset();
    mAppDelegate.reset();
    mViewController.reset();
    mView.reset();
    mContext.reset();
    if (mSDLStarted) {
        QuitSignals::restore();
        SDL_Quit();
    }
}

std::string App::defaultUserDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/tovik";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/tovik";
    return std::string();
}

bool App::makeFolderWithParents(const std::string& path) {
    std::error_code error;
    if (path.empty()) {
        Logger::printf(kAppTag, Logger::SEV_ERROR, "no user folder: set XDG_DATA_HOME or HOME, or give --user-dir\n");
        return false;
    }
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path, error)) {
        Logger::printf(kAppTag, Logger::SEV_ERROR, "could not make the user folder %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string App::describeStack() {
    std::string text = "stack: [";
    for (size_t i = 0; i < Quendal::ScreenManager::mScreenStack.size(); ++i) {
        if (i != 0) text += " ";
        text += std::to_string(Quendal::ScreenManager::mScreenStack[i]->mName);
    }
    return text + "]";
}

bool App::start() {
    // Headless runs draw on EGL with no display; the hint must come before SDL starts.
    if (mSettings.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The window's close button comes as its close event alone, which the
    // game may hold to ask first (AppLifecycle::setCloseGuard); a quit event
    // added beside it would end the program whatever the answer.
    SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Logger::printf(kAppTag, Logger::SEV_ERROR, "could not start SDL: %s\n", SDL_GetError());
        return false;
    }
    mSDLStarted = true;
    QuitSignals::install();
    // A machine with an accelerometer tilts the game itself; without one the
    // arrow keys do. Failing to start the sensors only loses that.
    if (!mSettings.headless && SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) SDL_SensorOpen(i);
        }
    }

    int displayWidth = 0, displayHeight = 0;
    SDL_DisplayMode mode;
    if (!mSettings.headless && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        displayWidth = mode.w;
        displayHeight = mode.h;
    }
    const DeviceInfo device = DeviceInfo::fromSettings(mSettings, displayWidth, displayHeight);
    DeviceInfo::setShared(device);

    const std::string given = mSettings.userDir.empty() ? defaultUserDir() : mSettings.userDir;
    if (!makeFolderWithParents(given)) return false;
    // The download copier writes only to absolute paths (a file URL has no
    // relative form), so a folder given as "player" is taken from where the
    // program started, once, before anything keeps a path below it.
    std::error_code absoluteError;
    const std::filesystem::path absolute = std::filesystem::absolute(given, absoluteError);
    const std::string library = absoluteError ? given : absolute.string();
    mLibrary = library;
    mSettings.loadFiles();
    HttpSettings transport = HttpClient::settings();
    if (!mSettings.trustedAuthorities.empty()) transport.caFile = mSettings.trustedAuthorities;
    if (mSettings.networkNoProgressSeconds > 0.0) transport.noProgressSeconds = mSettings.networkNoProgressSeconds;
    HttpClient::setSettings(transport);

    ServiceEnvironment environment = ServiceEnvironment::shared();
    // The store and the promoter name the application by these.
    if (environment.bundleIdentifier.empty()) environment.bundleIdentifier = "example.tovikgame.tovik";
    if (environment.bundleVersion.empty()) environment.bundleVersion = BuildInfo::version();
    environment.model = "Desktop";
    environment.systemName = "Linux";
    environment.idiom = device.isPad ? "pad" : "phone";
    environment.screenWidthPoints = device.pointsWidth;
    environment.screenHeightPoints = device.pointsHeight;
    environment.screenScale = device.scale;
    environment.languages = {device.preferredLanguage};
    environment.libraryFolder = library;
    if (environment.cachesFolder.empty()) environment.cachesFolder = ServiceEnvironment::defaultCachesFolder();
    if (environment.cachesFolder.empty()) {
        // The phone keeps its caches inside the application's Library: the
        // player's own folder, where no other user of the machine writes.
        environment.cachesFolder = library + "/Caches";
        Logger::printf(kAppTag, Logger::SEV_WARN, "no XDG_CACHE_HOME or HOME: caches kept in %s\n",
                       environment.cachesFolder.c_str());
    }
    ServiceEnvironment::setShared(environment);
    UserDefaults::setStandardPath(library + "/UserDefaults.json");
    QXDAnalyticsSettings analytics = QXDAnalyticsSettings::shared();
    if (!mSettings.analyticsEndpoint.empty()) analytics.endpoint = mSettings.analyticsEndpoint;
    if (!mSettings.analyticsAppKey.empty()) analytics.appKey = mSettings.analyticsAppKey;
    if (!mSettings.analyticsSecret.empty()) analytics.appSecret = mSettings.analyticsSecret;
    QXDAnalyticsSettings::setShared(analytics);
    ReferralStoreSettings store;
    store.bootstrapUrl = mSettings.storeBootstrapUrl;
    store.configUrl = mSettings.storeConfigUrl;
    store.defaultStoreUrl = mSettings.storeDefaultUrl;
    store.keyId = mSettings.storeKeyId;
    store.secret = mSettings.storeSecret;
    store.resourceFolder = mSettings.bundle + "/Content/Tovik/ReferralStore";
    ReferralStoreSettings::setShared(store);
    // Without a root the content service asks nothing of the network.
    AssetDeliverySettings delivery = AssetDeliverySettings::shared();
    const std::string& assetRoot = mSettings.assetDeliveryRoot();
    if (!assetRoot.empty()) delivery.productionRoot = assetRoot;
    if (!mSettings.assetProbeHost.empty()) delivery.reachabilityHost = mSettings.assetProbeHost;
    AssetDeliverySettings::setShared(delivery);
    ContentFiles::setServiceConfigured(!assetRoot.empty());

    mContext = SDLGLContext::create(device.pixelWidth(), device.pixelHeight(), mSettings.headless);
    if (!mContext) return false;

    mClock = std::make_unique<Clock>(mSettings.headless);
    // The main queue's timers (the cloud folder's look, the ad container's
    // animation) run on the shell's clock, so a headless run repeats.
    Clock* clock = mClock.get();
    MainQueue::shared().setClock([clock] { return double(clock->now()) * 1e-9; });
    if (clock->isStepped()) {
        // OpenAL's null device plays in real time on a thread of its own, so a
        // voice line or a dig's sound would end after however many frames fit
        // in its length on this machine today. Mixed away on the stepped clock
        // instead, a sound ends on the same frame every run.
        Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_NOSOUND);
        Quendal::Audio::System::setDefaultTimeSource([clock] { return double(clock->now()) * 1e-9; });
    }
    Alerts::shared().setWindow(mSettings.headless ? nullptr : mContext->window());
    mView = std::make_unique<EAGLView>(device.pointsWidth, device.pointsHeight);
    mViewController = std::make_unique<TovikGameViewController>(
        mView.get(), mClock.get(), TovikGameViewController::Paths{mSettings.bundle, library});
    mViewController->setLogLevelOverride(mSettings.logLevel);
    mViewController->setReachabilityHost(mSettings.reachabilityHost);
    mViewController->setLinks(mSettings.links);
    mViewController->setSocial(mSettings.social);
    mViewController->setLogMessages(mSettings.logMessages);
    if (!mSettings.cloudStoreFolder().empty()) {
        mViewController->setCloudStore(std::make_shared<FolderKeyValueStore>(mSettings.cloudStoreFolder()));
    }
    mViewController->setGameServices(
        std::make_shared<LocalGameServices>(library, LocalGameServices::defaultAlias(mSettings.gameServicesAlias)));
    LinkOpener::shared().setHeadless(mSettings.headless);
    GuidedAccess::shared().setEnabled(mSettings.guidedAccess);
    std::shared_ptr<SDLGLContext> context = mContext;
    mViewController->awakeFromNib([context]() { return context; },
                                  {mSettings.adPublisherId, mSettings.adLaunchZone, mSettings.adBootZone,
                                   mSettings.adStoryEndZone, mSettings.adLevelZones, mSettings.adOfferWallZones});
    if (!mSettings.developerRemoteFolder.empty()) {
        // Before viewWillAppear, so a linked folder's handler goes in with the boot.
        mViewController->createDropboxResources(
            std::make_unique<LocalDirRemoteFolder>(mSettings.developerRemoteFolder,
                                                   TovikGameViewController::remoteRootPath()),
            mSettings.developerTweakFile);
    }

    mAppDelegate = std::make_unique<TovikGameAppDelegate>(
        mViewController.get(),
        TovikGameAppDelegate::ServiceKeys{mSettings.analyticsAppKey, mSettings.analyticsSecret, mSettings.trackerAppId,
                                          mSettings.audienceCustomerNumber, mSettings.audiencePublisherSecret});
    mViewController->viewDidLoad(mAppDelegate.get());
    TovikGameAppDelegate::LaunchOptions options;
    options.remote = {mSettings.launchRemote, !mSettings.launchPushURI.empty(), mSettings.launchPushURI};
    options.local = {mSettings.launchLocal, !mSettings.launchLocalPushURI.empty(), mSettings.launchLocalPushURI};
    mAppDelegate->didFinishLaunchingWithOptions(options);
    mViewController->viewWillAppear();
    mViewController->viewDidAppear();
    mTouchInput = std::make_unique<TouchInput>(*mView, device.scale);
    mViewController->setSaveImageHosts(mSettings.saveImageHosts);
    mViewController->setPicturesFolder(TovikGameViewController::defaultPicturesFolder(mSettings.picturesDir));
    QXNReferralStoreViewController::Platform storePlatform;
    // The store's foreign links leave through the shell's link opener, which
    // opens only web addresses and, headless, opens nothing.
    storePlatform.openURL = [](const std::string& url) { return LinkOpener::shared().openURL(url); };
    storePlatform.makeWebView = makeStoreWebView_internal(mSettings.headless);
#if TOVIK_HAVE_WEBKIT
    if (!mSettings.headless) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(mContext->window(), &x, &y);
        WebKitWebView::setHostWindow(x, y, device.scale);
    }
#endif
    mViewController->setStorePlatform(storePlatform);
    TovikGameAppDelegate* delegate = mAppDelegate.get();
    mLifecycle = std::make_unique<AppLifecycle>([delegate](AppLifecycle::Call call) {
        switch (call) {
            case AppLifecycle::WillResignActive: delegate->applicationWillResignActive(); break;
            case AppLifecycle::DidEnterBackground: delegate->applicationDidEnterBackground(); break;
            case AppLifecycle::WillEnterForeground: delegate->applicationWillEnterForeground(); break;
            case AppLifecycle::DidBecomeActive: delegate->applicationDidBecomeActive(); break;
            case AppLifecycle::WillTerminate: delegate->applicationWillTerminate(); break;
        }
    });
    // A close while the level editor holds edits not saved asks first, as
    // its own ways out do; a yes ends the program as the title menu's quit
    // question does.
    mLifecycle->setCloseGuard([]() {
        auto* editor = dynamic_cast<Screen_Editor*>(Quendal::ScreenManager::getScreenWithName(ST_Editor));
        return editor != nullptr && editor->holdWindowClose([]() { AppLifecycle::requestQuit(); });
    });
    // A launched application becomes active once it is on screen.
    mLifecycle->activate();
    if (!mSettings.openURL.empty() && !mOpenURLDelivered) {
        mOpenURLDelivered = true;
        mAppDelegate->openURL(mSettings.openURL);
    }
    return true;
}

void App::tiltForKey(SDL_Keycode key, float& x, float& y, float& z) {
    // Each press leans the device a tenth of g further, keeping the reading on
    // the sphere of 1 g so that screens reading the angle see a real tilt.
    const float step = 0.1f;
    if (key == SDLK_LEFT) x -= step;
    else if (key == SDLK_RIGHT) x += step;
    else if (key == SDLK_UP) z += step;
    else if (key == SDLK_DOWN) z -= step;
    else return;
    x = std::clamp(x, -1.0f, 1.0f);
    z = std::clamp(z, -1.0f, 1.0f);
    const float rest = 1.0f - x * x - z * z;
    y = rest > 0.0f ? -std::sqrt(rest) : 0.0f;
}

bool App::isBackKey(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        return event.key.repeat == 0 && (key == SDLK_ESCAPE || key == SDLK_AC_BACK);
    }
    return event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_X1;
}

void App::handleDeviceEvent(const SDL_Event& event) {
    if (mLifecycle && mLifecycle->handleEvent(event)) {
        if (mLifecycle->terminated()) mQuit = true;
        return;
    }
    if (isBackKey(event)) {
        // The phone's back key: the top screen hears of it at the next update.
        Quendal::ScreenManager::mBackKeyPressed = true;
    } else if (event.type == SDL_APP_LOWMEMORY) {
        mViewController->didReceiveMemoryWarning();
    } else if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_UP || key == SDLK_DOWN) {
            tiltForKey(key, mTiltX, mTiltY, mTiltZ);
            mViewController->accelerometerDidAccelerate(mTiltX, mTiltY, mTiltZ);
        } else if (key == SDLK_g) {
            GuidedAccess::shared().toggle();
        } else if (mSettings.developer && event.key.repeat == 0) {
            developerKey(key);
        }
    } else if (event.type == SDL_SENSORUPDATE) {
        SDL_Sensor* sensor = SDL_SensorFromInstanceID(event.sensor.which);
        if (sensor != nullptr && SDL_SensorGetType(sensor) == SDL_SENSOR_ACCEL) {
            // SDL reports m/s^2; the game reads g.
            const float g = SDL_STANDARD_GRAVITY;
            mViewController->accelerometerDidAccelerate(event.sensor.data[0] / g, event.sensor.data[1] / g,
                                                        event.sensor.data[2] / g);
        }
    }
}

void App::developerKey(SDL_Keycode key) {
    if (key == SDLK_F9) {
        // Out of the level editor as its back button leaves: edits not saved
        // are asked about first, not dropped with the screens.
        if (auto* editor = dynamic_cast<Screen_Editor*>(Quendal::ScreenManager::getScreenWithName(ST_Editor))) {
            editor->backKeyPressed();
            return;
        }
        Quendal::PropertyList props;
        props.setValueForKey("EditMode", 1);
        ScreenSettings::goEditorLevelSelect(props);
    } else if (key == SDLK_F10) {
        // A second press closes the menu as its back button does; another
        // menu over it would only have to be closed twice.
        const Quendal::GameScreen* top = Quendal::ScreenManager::peekTop();
        if (top != nullptr && top->mName == ST_DebugMenu) {
            Quendal::ScreenManager::mBackKeyPressed = true;
        } else if (!Quendal::ScreenManager::isScreenInQueue(ST_DebugMenu)) {
            ScreenSettings::goDebugMenu(true);
        }
    } else if (key == SDLK_F11) {
        Quendal::ScreenManager::pushScreen(ST_AchievementsTest, Quendal::PropertyList());
        Quendal::ScreenManager::commitScreenChanges();
    } else if (key == SDLK_F12) {
        // The main menu's own hidden route, so the test screen starts as it would there.
        if (auto* menu = dynamic_cast<Screen_MainMenu*>(Quendal::ScreenManager::peekTop())) {
            menu->handleEvent(220, Quendal::Widget::WidgetActionRet(), nullptr);
        }
    }
}

void App::dumpNextFrame(const std::string& path) {
    if (!mFrameWriter) {
        Logger::printf(kAppTag, Logger::SEV_ERROR, "no frame writer: %s not written\n", path.c_str());
        return;
    }
    mPendingDumps.push_back(path);
    armFrameHook_internal();
}

void App::listWidgetsNextFrame() {
    mWidgetsPending = true;
    armFrameHook_internal();
}

void App::printWidgets() {
    for (Quendal::GameScreen* screen : Quendal::ScreenManager::mScreenStack) {
        if (screen == nullptr || screen->mWidgetManager == nullptr) continue;
        const std::vector<Quendal::Widget*> widgets = screen->mWidgetManager->widgetsDepthFirst();
        const std::set<const Quendal::Widget*> scrolled = scrollingListMembers(widgets);
        for (Quendal::Widget* widget : widgets) {
            const Placing placing = placingOf(widget);
            if (!placing.shown) continue;
            widget->_updateAABB();
            const Quendal::AABB& box = widget->mAABB;
            bool captioned = false;
            auto* button = dynamic_cast<Quendal::Widget_PushButton*>(widget);
            if (button != nullptr) captioned = !button->mCaption.empty();
            auto* label = dynamic_cast<Quendal::Widget_Label*>(widget);
            if (label != nullptr) captioned = !label->getText().empty();
            std::printf("widget %u %d %u %.1f %.1f %.1f %.1f %d %d", unsigned(screen->mName),
                        widget->getWidgetNameAsInt(), widget->mWidgetType, double(box.Min.X), double(box.Min.Y),
                        double(box.Max.X), double(box.Max.Y), captioned ? 1 : 0,
                        placing.scrolls || scrolled.count(widget) != 0 ? 1 : 0);
            if (label != nullptr && captioned && label->mFont != nullptr) {
                printText_internal(label->textColor(), label->textBox(), label->textLineHeight());
            }
            // A button without its picture draws no caption either.
            if (button != nullptr && captioned && button->mFont != nullptr && button->mNormalTexture) {
                printText_internal(button->captionColor(), button->captionBox(),
                                   button->mFont->getLineHeight() * button->mTextScale);
            }
            std::printf("\n");
            // What the label says, on a line of its own that no box reader
            // takes for a widget: which text a screen shows is what a
            // script's checks read, as a player would.
            if (label != nullptr && captioned) {
                std::printf("says %u %d %s\n", unsigned(screen->mName), widget->getWidgetNameAsInt(),
                            oneLine_internal(label->getText()).c_str());
            }
        }
    }
}

std::string App::oneLine_internal(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n') line += "\\n";
        else if (c == '\r' || c == '\t') line += ' ';
        else line += c;
    }
    return line;
}

void App::printText_internal(const Quendal::Color& color, const Quendal::AABB& box, float line) {
    std::printf(" text %d %d %d %d %.1f %.1f %.1f %.1f %.1f", int(color.r), int(color.g), int(color.b), int(color.a),
                double(box.Min.X), double(box.Min.Y), double(box.Max.X), double(box.Max.Y), double(line));
}

namespace {

// A picture written beside the frame's: its name with twin before ".png".
std::string besidePicture(const std::string& path, const char* twin) {
    const std::string png = ".png";
    const bool named = path.size() >= png.size() && path.compare(path.size() - png.size(), png.size(), png) == 0;
    return (named ? path.substr(0, path.size() - png.size()) : path) + twin + png;
}

}  // namespace

std::string App::behindTextPath(const std::string& path) { return besidePicture(path, "_behind_text"); }

std::string App::textsOverPath(const std::string& path) { return besidePicture(path, "_texts_over"); }

void App::drawBehindText_internal(const std::string& path, int width, int height) {
    // The frame drawn once more as it was, only without the texts; then, on
    // that, its texts alone, in their own order but after everything else
    // (where a text is drawn the same as in the frame, nothing covers it);
    // then whole again, so the frame presented is the one the script saw.
    // Drawing changes nothing a later frame reads: update moves the game on.
    Quendal::Widget::sHideText = true;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quendal::ScreenManager::draw(Quendal::DM_ALL);
    mFrameWriter(behindTextPath(path), width, height);
    Quendal::Widget::sHideText = false;

    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    Quendal::SpriteBatch::sOnlyTexts = true;
    Quendal::ScreenManager::draw(Quendal::DM_ALL);
    Quendal::SpriteBatch::sOnlyTexts = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    mFrameWriter(textsOverPath(path), width, height);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quendal::ScreenManager::draw(Quendal::DM_ALL);
}

void App::armFrameHook_internal() {
    // The context holds one hook: what is asked before the next frame joins
    // what was asked first rather than replacing it.
    if (mFrameHookArmed) return;
    mFrameHookArmed = true;
    int width = 0, height = 0;
    mContext->drawableSize(width, height);
    mContext->setBeforeNextPresent([this, width, height]() {
        const std::string stack = describeStack();
        for (const std::string& pending : mPendingDumps) {
            mFrameWriter(pending, width, height);
            std::printf("dump %s: %s\n", pending.c_str(), stack.c_str());
        }
        if (mWidgetsPending) {
            printWidgets();
            for (const std::string& pending : mPendingDumps) drawBehindText_internal(pending, width, height);
        }
        std::fflush(stdout);
        mPendingDumps.clear();
        mWidgetsPending = false;
        mFrameHookArmed = false;
    });
}

void App::setScriptNetworkStatus(std::shared_ptr<FakeReachability>& scriptNetwork, int status) {
    if (!scriptNetwork) {
        scriptNetwork = std::make_shared<FakeReachability>(&MainQueue::shared());
        scriptNetwork->setNetworkStatus(status);
        ReachabilityProvider::setShared(scriptNetwork);
        return;
    }
    scriptNetwork->setNetworkStatus(status);
}

void App::setScript(const ShellScript& script) {
    ShellScriptPlayer::Target target;
    target.event = [this](const SDL_Event& event) {
        handleDeviceEvent(event);
        if (storeTouch_internal(event)) return;
        if (mTouchInput) mTouchInput->handleEvent(event);
    };
    target.lifecycle = [this](ShellScript::Kind kind) {
        switch (kind) {
            case ShellScript::Resign: mLifecycle->resign(); break;
            case ShellScript::Background: mLifecycle->enterBackground(); break;
            case ShellScript::Foreground: mLifecycle->enterForeground(); break;
            case ShellScript::Activate: mLifecycle->activate(); break;
            case ShellScript::MemoryWarning: mViewController->didReceiveMemoryWarning(); break;
            case ShellScript::Close: AppLifecycle::requestClose(mContext->window()); break;
            case ShellScript::Quit:
                // A last frame asked for is still drawn, as for a script that
                // runs out; the game terminates after it.
                if (mLastFrameHook && !mScriptLastFrameDrawn) {
                    mScriptTerminatePending = true;
                    break;
                }
                mLifecycle->terminate();
                mQuit = true;
                break;
            default: break;
        }
    };
    target.openURL = [this](const std::string& url) { mAppDelegate->openURL(url); };
    target.network = [this](int status) { setScriptNetworkStatus(mScriptNetwork, status); };
    target.tilt = [this](float x, float y, float z) { mViewController->accelerometerDidAccelerate(x, y, z); };
    target.orient = [this](int orientation) {
        if (mViewController->shouldAutorotateToInterfaceOrientation(orientation)) {
            mViewController->setInterfaceOrientation(orientation);
        }
    };
    target.dump = [this](const std::string& path) { dumpNextFrame(path); };
    target.widgets = [this]() { listWidgetsNextFrame(); };
    target.guidedAccess = [](bool on) { GuidedAccess::shared().setEnabled(on); };
    target.alertAnswer = [](int button) { Alerts::shared().setNextAnswer(button); };
    target.notify = [this](const std::string& uri) {
        TovikGameAppDelegate::ReceivedNotification notification;
        notification.hasURI = true;
        notification.uri = uri;
        mAppDelegate->didReceiveRemoteNotification(
            notification, TovikGameAppDelegate::ApplicationState(int(mLifecycle->state())));
    };
    target.push = [](int id, const std::vector<std::pair<std::string, std::string>>& properties) {
        Quendal::PropertyList props;
        for (const auto& [key, value] : properties) props.setValueForKey(key, Quendal::Property(value));
        // The level editor opens alone, as the level browser opens it: every
        // screen's interface is drawn after every screen's world, so the
        // title menu left beneath covered the editor's level.
        if (id == int(ST_Editor)) Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::pushScreen(unsigned(id), props);
        Quendal::ScreenManager::commitScreenChanges();
    };
    target.topScreen = []() {
        const Quendal::GameScreen* top = Quendal::ScreenManager::peekTop();
        return top != nullptr ? int(top->mName) : -1;
    };
    mScriptPlayer = std::make_unique<ShellScriptPlayer>(script, std::move(target));
}

bool App::refresh() {
    if (mScriptPlayer) {
        const ShellScriptPlayer::Status status = mScriptPlayer->refresh();
        if (status == ShellScriptPlayer::Failed) {
            Logger::printf(kAppTag, Logger::SEV_ERROR, "%s\n", mScriptPlayer->failure().c_str());
            std::fprintf(stderr, "%s\n", mScriptPlayer->failure().c_str());
            mExitCode = 1;
            return false;
        }
        // A finished script asked for the last frame gets one more frame,
        // drawn with the hook, and ends after it.
        // A dump asked on the script's last line is written from one more
        // frame before the run ends; a game that draws none for a second
        // fails the run rather than end it as if written.
        const bool dumpsWaiting = mFrameHookArmed;
        if (status == ShellScriptPlayer::Finished && dumpsWaiting) {
            if (++mDumpWaits > ShellScriptPlayer::kRefreshesPerSecond) {
                const std::string waiting = mPendingDumps.empty() ? "the widgets" : mPendingDumps.front();
                Logger::printf(kAppTag, Logger::SEV_ERROR, "no frame drawn for %s\n", waiting.c_str());
                std::fprintf(stderr, "no frame drawn for %s\n", waiting.c_str());
                mExitCode = 1;
                return false;
            }
        } else if (status == ShellScriptPlayer::Finished) {
            if (mLastFrameHook && !mScriptLastFrameDrawn) {
                mScriptLastFrameDrawn = true;
                mScriptLastFrameDue = true;
            } else {
                if (mScriptTerminatePending) {
                    mScriptTerminatePending = false;
                    mLifecycle->terminate();
                }
                mQuit = true;
            }
        }
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleDeviceEvent(event);
        if (event.type == SDL_QUIT) mQuit = true;
        if (storeTouch_internal(event)) continue;
        mTouchInput->handleEvent(event);
    }
    mTouchInput->refresh();
    MainQueue::shared().pump();
    // A content archive's scripts run in processes of their own; their ends
    // are seen here, in every state of the game, the background included.
    Quendal::ZipUtilities::pollScripts();
#if TOVIK_HAVE_WEBKIT
    // The page's window lives on GTK's events; the game's frames stop meanwhile.
    if (!mSettings.headless && mAppDelegate->rootStore() != nullptr) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(mContext->window(), &x, &y);
        WebKitWebView::setHostWindow(x, y, DeviceInfo::shared().scale);
        WebKitWebView::pumpEvents();
    }
#endif
    if (mQuit) return false;

    ++mRefreshes;
    if (mViewController->frameDueOnNextRefresh()) {
        const bool last = (mSettings.frames > 0 && mFramesDrawn + 1 == mSettings.frames) || mScriptLastFrameDue;
        mScriptLastFrameDue = false;
        if (last && mLastFrameHook) {
            int width = 0, height = 0;
            mContext->drawableSize(width, height);
            auto hook = mLastFrameHook;
            mContext->setBeforeNextPresent([hook, width, height]() { hook(width, height); });
        }
    }
    const bool drawn = mViewController->onDisplayRefresh();
    if (drawn) {
        ++mFramesDrawn;
        const auto now = std::chrono::steady_clock::now();
        if (Quendal::ContentScriptProcess::anyRunning() && mLastFrameAt.time_since_epoch().count() != 0)
            mLongestScriptGap =
                std::max(mLongestScriptGap, std::chrono::duration<double>(now - mLastFrameAt).count());
        mLastFrameAt = now;
    }
    // A swap synced to the display paces a drawn frame; anything else would
    // spin at full speed, so the loop waits for the next 1/60 s itself.
    if (!mSettings.headless && (!drawn || mContext->swapIntervalRefused())) mClock->waitForNextRefresh();
    // The store's page loads in real time: while it has the window even a
    // headless run waits out each refresh, so a script's waits are seconds
    // the network really had.
    // So do downloads and other work on the service queues: most headless
    // frames are not drawn and take a few milliseconds, and a script's wait
    // for archives to arrive and unpack must not end before a machine could.
    const bool storeLoading = !drawn && mAppDelegate->rootStore() != nullptr;
    // And a content script's process, whose deadline is on the wall clock.
    if (mSettings.headless && (storeLoading || OperationQueue::operationsRunningAnywhere() > 0 ||
                               Quendal::ContentScriptProcess::anyRunning()))
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    mClock->step();
    return mSettings.frames <= 0 || mFramesDrawn < mSettings.frames;
}

bool App::storeTouch_internal(const SDL_Event& event) {
    QXNReferralStoreViewController* store = mAppDelegate ? mAppDelegate->rootStore() : nullptr;
    if (store == nullptr || store->webView() == nullptr) return false;
    const WebRect& frame = store->viewFrame();
    // The page takes every touch while it is up; only a lift is a press.
    if (event.type == SDL_FINGERUP) {
        store->webView()->touch(event.tfinger.x * frame.width, event.tfinger.y * frame.height);
    } else if (event.type == SDL_MOUSEBUTTONUP && event.button.which != SDL_TOUCH_MOUSEID) {
        const float scale = DeviceInfo::shared().scale > 0.0f ? DeviceInfo::shared().scale : 1.0f;
        store->webView()->touch(float(event.button.x) / scale, float(event.button.y) / scale);
    }
    return event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP || event.type == SDL_FINGERMOTION ||
           event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEMOTION;
}

std::function<std::unique_ptr<WebView>()> App::makeStoreWebView_internal(bool headless) {
    // Headless, the store gets its recording view; a window gets WebKit when
    // the build has it.
#if TOVIK_HAVE_WEBKIT
    if (!headless && WebKitWebView::initialiseToolkit())
        return []() -> std::unique_ptr<WebView> { return std::make_unique<WebKitWebView>(); };
#else
    (void)headless;
#endif
    return nullptr;
}

int App::run() {
    while (refresh()) {
    }
    Logger::printf(kAppTag, Logger::SEV_INFO, "%d frames drawn\n", mFramesDrawn);
    return mExitCode;
}

}  // namespace Tovik
