#pragma once

#include "AdMediationDelegate.h"
#include "IO/FileManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quendal {
struct Message;
}

namespace Tovik {

class Clock;
class EAGLView;
class GLContext;
class LocalAdInterstitial;
class ScreenLoader;
class TovikGameAppDelegate;
class TovikGameMessageForwarder;
struct Notification;

// The root view controller: it boots the engine and the game into their
// first frame and then drives one frame per display refresh. The view is the
// window's, not this controller's; the context and everything the boot makes
// are its own.
class TovikGameViewController : public AdMediationDelegate {
public:
    typedef std::function<std::shared_ptr<GLContext>()> ContextMaker;

    // Where the boot finds things: the bundle (holding "Content") and the
    // user's Library folder, which must exist.
    struct Paths {
        std::string bundle;
        std::string library;
    };

    // Zones and publisher of the three interstitials made in awakeFromNib.
    struct AdSettings {
        std::string publisherId;
        std::string launchZone;
        std::string bootZone;
        std::string storyEndZone;
    };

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

    // Frame loop.
    void startAnimation();
    void stopAnimation();
    void setAnimationFrameInterval(int frameInterval);
    void drawFrame();

    // The engine's messages, from the forwarder: non-zero consumes one.
    int messageRx(const Quendal::Message& message);
    void reachabilityStatusChanged(const Notification& notification);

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
    const std::vector<std::unique_ptr<LocalAdInterstitial>>& interstitials() const { return mInterstitials; }
    EAGLView* view() const { return mView; }

    // Guided access keeps the player inside the app: external links stay shut.
    bool guidedAccess() const { return mGuidedAccess; }
    void setGuidedAccess(bool on) { mGuidedAccess = on; }

private:
    // The engine-message handlers, kept with their dispatch table in their own
    // source; they work on this controller's fields.
    struct MessageHandlers;

    void setContext_internal();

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
    std::vector<std::unique_ptr<LocalAdInterstitial>> mInterstitials;
    int mReachabilityObserver = 0;
    bool mGuidedAccess = false;
    bool mICloudAvailable = false;
};

}  // namespace Tovik
