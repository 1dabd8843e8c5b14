// The view controller's side of the application's lifecycle and of the
// device: deactivation and return, memory warnings, tilt and rotation, opened
// URLs and the bounded voice-over retry. The frame loop itself lives with the
// boot in TovikGameViewController.cpp.
#include "TovikGameViewController.h"

#include "Data/GameSettings.h"
#include "DeviceHelpers.h"
#include "DropboxResources.h"
#include "EAGLView.h"
#include "FacebookManager.h"
#include "GameCenterManager.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "TovikGameAppDelegate.h"
#include "Utilities/Logger.h"
#include "VoiceAssetManager.h"

#include <GLES/gl.h>

#include <algorithm>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerLifecycleTag = "TovikGameViewController";
const int kMidCheckLocalizedVoice = 1127;
// Frame time before each resend of the voice-over check: a failing download
// is tried a few times, further apart each time, never forever.
const float kVoiceRetryDelays[TovikGameViewController::kMaxVoiceRetries] = {1.0f, 2.0f, 4.0f};
const char* const kSecureScheme = "https://";

// The host of "scheme://host/path?query": empty when there is no "://".
std::string hostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::string();
    const size_t start = scheme + 3;
    // The host ends at the first slash, question mark or hash, or at the end of the text. A port
    // or a user part before the host stays in the result, so callers compare it as one exact
    // string.
    const size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

bool TovikGameViewController::isOnTop() const {
    return mAppDelegate != nullptr && mAppDelegate->rootViewController() == this;
}

// Counts display refreshes and draws on each mAnimationFrameInterval-th one: with an interval of
// 2, the first call returns false and the second draws and returns true. While the animation is
// stopped the count stands still.
bool TovikGameViewController::onDisplayRefresh() {
    if (!mAnimating) return false;
    ++mRefreshCount;
    if (mRefreshCount < mAnimationFrameInterval) return false;
    mRefreshCount = 0;
    drawFrame();
    return true;
}

void TovikGameViewController::startAnimationIfOnTop() {
    if (isOnTop() && !mShowingFullScreenAd) startAnimation();
}

void TovikGameViewController::viewWillDisappear() {
    stopAnimation();
    SoundManager::getInstancePtr()->setAllPaused(true);
}

// Dithering starts enabled in OpenGL ES, the other capabilities start disabled; turning off the
// whole set gives drawing a known state.
void TovikGameViewController::firstFrame_internal() {
    for (GLenum capability : {GL_DITHER, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_FOG, GL_DEPTH_TEST, GL_CULL_FACE}) {
        glDisable(capability);
    }
}

// Called with the frame time while mRetryVODownload is raised. Time adds up only while the voice
// queue is empty, so a long download does not use up the delay before the next check.
void TovikGameViewController::retryVoiceDownload_internal(float dt) {
    if (!mRetryVODownload) return;
    // The check goes again only once the voice queue is empty.
    if (mVoiceOverAssetManager && mVoiceOverAssetManager->pendingDownloads() > 0) return;
    // This test must come before kVoiceRetryDelays is indexed, as the array has exactly
    // kMaxVoiceRetries entries. Giving up keeps the count, so raising the flag again ends here
    // until voiceDownloadSucceeded clears it.
    if (mVoiceRetriesSent >= kMaxVoiceRetries) {
        mRetryVODownload = false;
        Logger::printf(kTovikGameViewControllerLifecycleTag, Logger::SEV_WARN,
                       "Voice-over download failed %d times; not retried again this run\n", mVoiceRetriesSent);
        return;
    }
    mVoiceRetryWait += dt;
    // The small tolerance stops rounding in the summed frame times from costing an extra frame.
    // With one retry already sent the delay is 2 seconds, so a sum of 1.99995 passes.
    if (mVoiceRetryWait + 1e-4f < kVoiceRetryDelays[mVoiceRetriesSent]) return;
    mVoiceRetryWait = 0.0f;
    // The flag and counters are settled before the message goes out, so a listener that raises the
    // flag again while handling it is not overruled.
    mRetryVODownload = false;
    ++mVoiceRetriesSent;
    Message check(MC_GENERAL, kMidCheckLocalizedVoice);
    BroadcastManager::getInstancePtr()->messageTx(check);
}

// The next failure starts with the full number of retries and the shortest delay. A retry already
// asked for stays pending, since mRetryVODownload is not touched.
void TovikGameViewController::voiceDownloadSucceeded() {
    mVoiceRetriesSent = 0;
    mVoiceRetryWait = 0.0f;
}

void TovikGameViewController::accelerometerDidAccelerate(float x, float y, float z) {
    // Orientation 2 is the screen turned upside down, so the sideways tilt changes sign: 0.3
    // becomes -0.3. The other axes pass unchanged.
    ScreenManager::accelerometerChanged(mInterfaceOrientation == 2 ? -x : x, y, z);
}

bool TovikGameViewController::shouldAutorotate() const {
    return GameSettings::AllowDeviceRotation;
}

// More than a query: an accepted orientation is also stored in CurrentDeviceOrientation, 0 for
// orientation 1 and 1 for orientation 2. A refused one leaves the stored value alone.
bool TovikGameViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    if (!GameSettings::AllowDeviceRotation) return false;
    const bool accepted = orientation == 1 || (orientation == 2 && DeviceHelpers::isIpad());
    if (accepted) GameSettings::CurrentDeviceOrientation = orientation == 1 ? 0 : 1;
    return accepted;
}

unsigned TovikGameViewController::supportedInterfaceOrientations() {
    unsigned mask = 0;
    // Each bit is 1 shifted left by the orientation, so 3 gives 8. The order matters because each
    // accepted orientation is stored as it is asked: the last one accepted stays. The mask is 0
    // with rotation off, 2 normally and 6 on an iPad.
    const std::pair<int, unsigned> bits[] = {{3, 8u}, {4, 16u}, {1, 2u}, {2, 4u}};
    for (const auto& [orientation, bit] : bits) {
        if (shouldAutorotateToInterfaceOrientation(orientation)) mask |= bit;
    }
    return mask;
}

void TovikGameViewController::didReceiveMemoryWarning() {
    const GameScreen* top = ScreenManager::peekTop();
    // The platform's own handling frees nothing on the desktop, so only the
    // main-menu test of when it would run is kept.
    if (top != nullptr && top->mName != ST_MainMenu) {
        Logger::printf(kTovikGameViewControllerLifecycleTag, Logger::SEV_DEBUG, "Memory warning on screen %u\n",
                       top->mName);
    }
    TextureManager::getManager()->memoryWarning(true);
    SoundManager::getInstancePtr()->optimize(true);
    // A screenshot still being taken needs its buffer, so it is kept until a later warning.
    if (!GameSettings::isTakingScreenShot) mScreenShot.reset();
}

void TovikGameViewController::suspended() {
    mSuspended = true;
    SoundManager::getInstancePtr()->setAllPaused(true);
    stopAnimation();
    GameScreen* top = ScreenManager::peekTop();
    // The pause menu goes up only over a running game, and not when one is already queued or the
    // level's results have been pushed.
    if (top != nullptr && top->mName == ST_Game && !GameSettings::ignorePauseMenu &&
        !ScreenManager::isScreenInQueue(ST_MenuOverlay)) {
        const Screen_Game* game = dynamic_cast<const Screen_Game*>(top);
        if (game == nullptr || !game->didPushLevelResultsScreen()) {
            PropertyList properties;
            properties.setValueForKey("IsBonus", Property(GameSettings::currentLevelIsBonus ? 1 : 0));
            properties.setValueForKey("IsSecret", Property(GameSettings::currentLevelIsSecret ? 1 : 0));
            ScreenManager::pushScreen(ST_MenuOverlay, properties);
            // Committed at once, because the animation was stopped above.
            ScreenManager::commitScreenChanges();
        }
    }
    // No framebuffer has the name -1, so the cached state no longer claims a binding from before
    // the suspension.
    GraphicsGL::getState().boundFramebuffer = -1;
}

void TovikGameViewController::backFromSuspension() {
    mSuspended = false;
    // The player may have signed out of either service while away.
    if (mGameCenterManager) mGameCenterManager->authenticateLocalPlayer();
    if (mFacebookManager) mFacebookManager->authenticateSession();
    SoundManager* sound = SoundManager::getInstancePtr();
    sound->restoreAudioSession();
    if (isOnTop()) sound->setAllPaused(false);
    if (mView != nullptr) mView->clearFramebuffer();
}

void TovikGameViewController::regainedForeground() {
    mSuspended = false;
    SoundManager* sound = SoundManager::getInstancePtr();
    if (mGameHasLoaded) {
        if (!sound->mIsInitialized) GameSettings::reinitializeSoundManager();
        // Fetched again, since reinitializing may have replaced the instance.
        sound = SoundManager::getInstancePtr();
        sound->updateMusicMuteStatus();
    }
    if (isOnTop()) {
        const GameScreen* top = ScreenManager::peekTop();
        if (!mShowingFullScreenAd && top != nullptr) {
            // A game on top comes back paused unless ignorePauseMenu is set, as does the pause
            // menu itself.
            const bool paused =
                top->mName == ST_MenuOverlay || (top->mName == ST_Game && !GameSettings::ignorePauseMenu);
            sound->setAllPaused(paused);
        }
        if (GameSettings::musicOn && mGameHasLoaded) sound->setMusicPaused(false);
        if (GameSettings::soundOn) sound->setSoundsPaused(false);
        if (GameSettings::voiceOn) sound->setVoicesPaused(false);
    }
    sound->updateMusicMuteStatus();
    if (mFacebookManager) mFacebookManager->handleDidBecomeActive();
}

void TovikGameViewController::playEndsWithTheGame() {
    // The counters are cleared as they are written, so a later flush (a
    // screen that still leaves) adds nothing: the play is counted once.
    for (GameScreen* screen : ScreenManager::mScreenStack) {
        // The whole stack is walked because a game may lie beneath a menu; other screens fail the
        // cast and are skipped.
        if (auto* game = dynamic_cast<Screen_Game*>(screen)) game->_flushCounters();
    }
}

// The result tells only whether one of the two sign-in handlers took the URL. A game link can be
// acted on here and still return false.
bool TovikGameViewController::handleURL(const std::string& url) {
    // Only the game's own links are acted on: the desktop opens whatever
    // address it is handed, where the phone only ever passed the game's scheme.
    const bool gameLink = TovikGameAppDelegate::isAcceptablePushURI(url);
    if (gameLink && hostOf(url) == "saveimage") {
        const size_t query = url.find('?');
        const size_t equals = query == std::string::npos ? std::string::npos : url.find('=', query);
        // Everything after the first equals sign of the query is the address, so its own
        // parameters survive: "?u=A?x=1&y=2" gives "A?x=1&y=2".
        const std::string address = equals == std::string::npos ? std::string() : url.substr(equals + 1);
        if (address.size() >= 2) {
            const bool secure = address.compare(0, std::string(kSecureScheme).size(), kSecureScheme) == 0;
            const std::string host = hostOf(address);
            // The whole host must match an entry exactly, so a subdomain or an added port is
            // refused, and an empty list refuses every address.
            const bool listed = std::find(mSaveImageHosts.begin(), mSaveImageHosts.end(), host) != mSaveImageHosts.end();
            if (secure && listed && !host.empty()) {
                Logger::printf(kTovikGameViewControllerLifecycleTag, Logger::SEV_DEBUG, "image URL: %s\n",
                               address.c_str());
                mImageDownloads.push_back(address);
                downloadImageToPhotoRoll(address);
            } else {
                Logger::printf(kTovikGameViewControllerLifecycleTag, Logger::SEV_ERROR,
                               "Dropped a picture address that is not https on a listed host\n");
            }
        }
    }
    // The social login's return link, then the remote folder's sign-in.
    bool handled = mFacebookManager ? mFacebookManager->handleURL(url) : false;
    if (!handled) handled = mDropboxResource && mDropboxResource->handleOpenURL(url);
    // Runs whether or not a sign-in handler took the URL.
    if (gameLink) {
        PushCommand::Get().Parse(url);
    } else {
        Logger::printf(kTovikGameViewControllerLifecycleTag, Logger::SEV_ERROR,
                       "Dropped an opened URL that is not an acceptable tovikgame:// link\n");
    }
    return handled;
}

}  // namespace Tovik
