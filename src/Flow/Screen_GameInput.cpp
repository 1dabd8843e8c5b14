// The play screen's input: the fingers that dig, its buttons, the pause and
// what being covered and uncovered does to the sounds, the challenge offer
// and the messages of its dialogue.

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Flow/VoiceController.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/ScreenCoord.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <vector>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kScreenGameInputTag = "SVK";

// The dialogue ids of the challenge offer: play it now, or get its pack first.
const int kOfferPlay = 11;
const int kOfferDownload = 13;
// Updates between the yes and the launch, so the dialogue is gone first.
const int kChallengeDelay = 5;
const char* const kMaybeLaterKey = "MAYBE_LATER";

// _pauseSounds pauses music only when its group passes this test. Music of any other group plays
// on while the screen is covered.
bool isMusicGroupOfLevels(int group) { return group == 2 || group == 6 || group == 10; }

}  // namespace

// Dispatches on the widget's numeric id. The buttons act only when valBool is set. The banner's id
// is held in a member, so it cannot be a case label and is compared in the default branch.
void Screen_Game::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* widget) {
    switch (widgetId) {
        case 200:
            if (ret.valBool) backKeyPressed();
            return;
        case 210:
        case 211:
            if (!ret.valBool) return;
            _sendAnalytics("retry", "", nullptr);
            // While a restart fade runs, a further press is still reported to analytics but starts
            // nothing, so one fade is never replaced by another from here.
            if (mRestartFade != nullptr) return;
            VoiceController::getInstancePtr()->stopVoices();
            VoiceController::getInstancePtr()->cleanupSounds();
            Quendal::SoundManager::getInstancePtr()->stopVoices();
            NotificationSingleton::getInstancePtr()->hideSubtitle();
            // Read by the next _resumeSounds, which then stops the voices instead of resuming them
            // and clears the flag again.
            GameSettings::stopVO = true;
            mWidgetMgr->_clearFingers();
            replayLevel(true);
            // Counts towards the persistence achievement. _gameLost and _checkOneTimeAchievements
            // set it back to zero.
            ++mRetryPressCount;
            mBannerTime = -1.0f;
            // A disabled pause button also makes _requestPause refuse, so the back key cannot open
            // the menu over the retry.
            if (Widget* pause = _widget(200)) pause->setEnabled(false);
            return;
        case 230:
            // During a pan _updateCameras writes the slider from the camera. Letting the slider
            // move the camera at the same time would make the two drive each other.
            if (mSliderShown && !mCameraController->isAnimating()) {
                _setCameraFromSlider();
                _updateCharacterButtonPlacement();
            }
            return;
        case 220:
            _digWithFingers(widget, ret);
            return;
        default:
            if (widgetId == mBannerWidgetId) _showChallengeDialog();
            return;
    }
}

// Turns finger positions into world positions and hands them to the world as down, moved and up.
// Screen Y grows downwards and world Y upwards, hence the minus. With the camera at (0, 0), a view
// of 20 by 30 and a screen of 320 by 480, a finger at (160, 120) lands on (0, 7.5).
void Screen_Game::_digWithFingers(Widget* widget, const Widget::WidgetActionRet& ret) {
    auto* catcher = dynamic_cast<Quendal::Widget_FingerCatcher*>(widget);
    if (catcher == nullptr || mWorld == nullptr) return;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2 cameraPos = mCamera->getPosition();
    const Vector2 cameraSize = mCamera->getSize();
    auto toWorld = [&](const Vector2& p) {
        return Vector2(cameraPos.X - cameraSize.X * 0.5f + cameraSize.X * p.X / screen.X,
                       cameraPos.Y + cameraSize.Y * 0.5f - cameraSize.Y * p.Y / screen.Y);
    };
    if (ret.valInt1 > 0) {
        for (const auto& [id, caught] : catcher->mCaughtFingers) {
            if (mCameraController->isAnimating()) {
                // A finger during a pan digs nothing; it hurries the pan on
                // unless the camera holds a focus.
                if (!(mFocusTimer > 0.0f) && !mFocusHeld) mCamera->endAnimations(false);
                continue;
            }
            const Quendal::FingerInfo* info = caught.second;
            if (info == nullptr) continue;
            // A non-zero first value marks a finger already down, which needs its last position
            // too, so that the world gets a stroke and not a lone point.
            if (caught.first != 0) {
                mWorld->handleTouchMoved(id, toWorld(info->position), toWorld(info->lastPosition));
            } else {
                mWorld->handleTouchDown(id, toWorld(info->position));
            }
        }
        // Reset even when a pan swallowed the touches: a finger on the glass counts as input
        // whether or not it digs.
        mNoInputTime = 0.0f;
    }
    if (ret.valInt2 > 0) {
        // The ids are copied first, so neither loop depends on mLostFingers staying as it is while
        // fingers are marked handled. Each position is asked for before its finger is marked.
        // Lifts are passed on during a pan too, so a finger that went down before it is still
        // released.
        const std::vector<int> lost(catcher->mLostFingers.begin(), catcher->mLostFingers.end());
        for (int id : lost) mWorld->handleTouchUp(id, toWorld(catcher->getLostFingerPosition(id)));
        for (int id : lost) catcher->lostFingerHandled(id);
    }
}

void Screen_Game::handleFocus(Widget* widget, Quendal::FocusEvent event) {
    // Focus events of widget 240 stop here and do not reach the base class.
    if (widget != nullptr && widget->getWidgetNameAsInt() == 240) return;
    ZQScreen::handleFocus(widget, event);
}

void Screen_Game::backKeyPressed() { _requestPause(false); }

void Screen_Game::pauseGameForDeepPush() { _requestPause(true); }

// Shared by the back key and the deep push. It refuses while a pause is already pending, while the
// pause button exists but is disabled, and during a restart fade. A missing pause button does not
// block it.
void Screen_Game::_requestPause(bool deepPush) {
    Widget* pause = _widget(200);
    if (mPausePending || (pause != nullptr && !pause->mEnabled) || mRestartFade != nullptr) return;
    mWidgetMgr->_clearFingers();
    mPausePending = true;
    // A level started from the editor has no pause menu: pausing pops the play screen.
    if (mCameFromEditor) {
        Quendal::ScreenManager::popScreen(false);
        Quendal::ScreenManager::commitScreenChanges();
        return;
    }
    // The latch is lifted when the overlay goes and this screen has the top
    // again; an overlay that cannot be built never goes, so it is not set.
    if (!Quendal::ScreenManager::canLoadScreen(ST_MenuOverlay)) {
        mPausePending = false;
        Logger::printf(kScreenGameInputTag, Logger::SEV_ERROR,
                       "the pause overlay cannot be built; the level plays on\n");
        return;
    }
    PropertyList props;
    props.setValueForKey("IsBonus", _isBonusLevel() ? 1 : 0);
    props.setValueForKey("IsSecret", GameSettings::currentLevelIsSecret ? 1 : 0);
    if (deepPush) props.setValueForKey("deepPush", 1);
    ScreenSettings::goGameMenu(props);
}

void Screen_Game::beingStacked() {
    ZQScreen::beingStacked();
    // Holds back the cameras, the world and the outcome in update, while the widgets go on being
    // updated. A performance test keeps running under whatever covers it.
    if (mIsPlayable && !mPerformanceTest) mSuspended = true;
    if (mWidgetsLoaded && mTitleTimer > 0.0f) {
        // Hides the whole id range while the title is still up. regainedTop brings back 110, 120
        // and the corner widget.
        for (int id = 110; id <= 130; ++id) _setWidgetVisible(id, false);
    }
    _pauseSounds();
}

void Screen_Game::regainedTop() {
    // Clearing the pause latch here lets _requestPause work again, and clearing mSuspended sets
    // the world going.
    mSuspended = mResultsPushed = mPausePending = false;
    if (mTitleTimer > 0.0f && !mCameraController->isAnimating()) {
        for (int id : {110, 120, mCornerWidgetId}) _setWidgetVisible(id, true);
    }
    _resumeSounds();
}

void Screen_Game::_pauseSounds() {
    if (mWorld != nullptr) mWorld->stopSounds();
    // Once the level is won, the voices and their subtitle are left to run on under the covering
    // screen.
    if (!(mWorld != nullptr && _levelWon())) {
        VoiceController::getInstancePtr()->pauseVoices(-1);
        NotificationSingleton::getInstancePtr()->holdSubtitle(true);
    }
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    if (mIsPlayable && isMusicGroupOfLevels(sound->mCurrentMusicGroup) && sound->isMusicPlaying()) {
        sound->pauseMusic();
    }
}

void Screen_Game::_resumeSounds() {
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    sound->resumeMusic();
    // Music that did not come back at once is tried again by update through _retryMusic.
    if (GameSettings::musicOn && !sound->isMusicPlaying()) mMusicRetry = true;

    VoiceController* voices = VoiceController::getInstancePtr();
    // stopVO works once: it silences this resume and is cleared, so the next one may bring voices
    // back.
    if (!GameSettings::voiceOn || GameSettings::stopVO || _isBonusLevel()) {
        voices->stopVoices();
        GameSettings::stopVO = false;
    } else {
        voices->resumeVoices();
    }
    NotificationSingleton* notices = NotificationSingleton::getInstancePtr();
    notices->holdSubtitle(false);
    // Must follow the voice handling above, since it asks whether a voice still plays after the
    // resume or the stop. A subtitle without a running voice is taken down.
    if (!(GameSettings::subtitlesOn && voices->voiceIsPlaying())) notices->hideSubtitle();
}

// Builds the offer from the current level's challenge. The ID put into the dialogue comes back
// with the yes in messageRx, which uses it to choose between launch and download.
void Screen_Game::_showChallengeDialog() {
    bool available = false;
    const int id = GameSettings::currentLevelChallengeID;
    // Starts out false, so the dialogue offers the download unless this call reports the challenge
    // as available.
    const std::string body = GameSettings::getChallengeDescription(id, available);
    const bool agents = GameSettings::currentChallengeStoryLine == 1002;
    PropertyList props;
    props.setValueForKey("DialogueType", 1);
    props.setValueForKey("Header",
                         Quendal::TextManager::getString(agents ? "CHALLENGE_AVAILABLE_AGENTS_2" : "CHALLENGE_AVAILABLE"));
    props.setValueForKey("Body", body);
    props.setValueForKey("NoText", Quendal::TextManager::getString(kMaybeLaterKey));
    if (GameSettings::currentChallengeStoryLine == 1001) props.setValueForKey("ZorbUI", 1);
    props.setValueForKey("ID", available ? kOfferPlay : kOfferDownload);
    props.setValueForKey("YesText", Quendal::TextManager::getString(available ? "TRY_NOW" : "DOWNLOAD"));
    ScreenSettings::goDialogue(props);
}

// Returns true only for messages it acted on. A yes without an ID, or with an ID of another
// dialogue, is left for others.
bool Screen_Game::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("Screen_Game", message);
    if (message.mID == MID_StartChallenge) {
        mChallengeCountdown = kChallengeDelay;
        return true;
    }
    if (message.mID != MID_DialogueYes) return false;
    const Quendal::Property* id = message.mProperties.getValueForKey("ID");
    if (id == nullptr) return false;
    if (id->asInt() == kOfferPlay) {
        mChallengeCountdown = kChallengeDelay;
        return true;
    }
    if (id->asInt() == kOfferDownload) {
        if (GameSettings::currentChallengeStoryLine == 1002) {
            ScreenSettings::goAgentsDownload(PropertyList());
        } else {
            ScreenSettings::goZorbDownload(PropertyList());
        }
        return true;
    }
    return false;
}

// Counts the delay down once per call. From 5, the first four calls leave 4, 3, 2 and 1, and the
// fifth reaches 0 and launches. update calls this only while the screen is not suspended, so the
// count stands still under a covering dialogue.
void Screen_Game::_updateChallengeLaunch() {
    if (mChallengeCountdown <= 0) return;
    if (--mChallengeCountdown > 0) return;
    bool available = false;
    std::string levelName;
    std::string requirements;
    GameSettings::getChallengeInfo(GameSettings::currentLevelChallengeID, available, levelName, requirements);
    // Availability is asked again at launch and not carried over from the offer. If it is gone by
    // now, the level on screen simply plays on.
    if (!available) return;
    GameSettings::currentLevelIsChallenge = true;
    GameSettings::goPlayLevel(levelName, true, GameSettings::currentLevelChallengeID);
}

}  // namespace Tovik
