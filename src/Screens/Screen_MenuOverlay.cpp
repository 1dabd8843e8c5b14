/*
 * Runs the pause overlay from loading its layout to leaving it. enter() locks input and starts the
 * load, and the load callback unlocks it again whether or not the layout came. From then on
 * handleEvent() lifts the sound pause first and lets the pressed button's branch set the level
 * flags in GameSettings and ask ScreenSettings for a screen. Those static flags are shared with
 * the rest of the game, and some branches read them before clearing them, so the order of the
 * steps matters. Apart from this, update() counts the time shown and releases the held push
 * commands.
 */
#include "Screens/Screen_MenuOverlay.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Settings.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::SoundManager;
using Quendal::Widget;

namespace {

const char* const kScreenMenuOverlayTag = "SVK";

void menuOverlayBroadcast(int id, const PropertyList& props) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = props;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// A missing key counts as not set, and so does a value other than 1: "IsBonus" 2 gives false.
bool isOne(const PropertyList& props, const char* key) {
    const Quendal::Property* value = props.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}

// Null when no play screen is found or the one found has another type, so callers test the result.
Screen_Game* playScreen() { return dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(ST_Game)); }

}  // namespace

Screen_MenuOverlay::Screen_MenuOverlay() : ZQScreen(ST_MenuOverlay) {}

Screen_MenuOverlay::~Screen_MenuOverlay() = default;

void Screen_MenuOverlay::loadPropertyList(const PropertyList& props) {
    // Both flags are written on each call, so a list without the keys resets them to false. They
    // must be in place before enter(), whose layout choice reads them.
    mIsBonus = isOne(props, "IsBonus");
    mIsSecret = isOne(props, "IsSecret");
    // A deep push always has its held commands resumed; so has every other
    // overlay, so the key only confirms what construction set.
    if (props.keyExists("deepPush")) mResumePushPending = true;
}

const char* Screen_MenuOverlay::layoutPath() const {
    if (mIsSecret) return kLayoutSecret;
    return mIsBonus ? kLayoutBonus : kLayout;
}

void Screen_MenuOverlay::enter() {
    // The lock comes before the load is started, because the load's callback lifts it. Set
    // afterwards, it could shut the overlay for good if the callback ran within the load call.
    mWidgetMgr->ReadyForUserTouches(false);
    mBusy = true;
    mShownTime = 0.0f;
    _buildUI();
    PropertyList banner;
    banner.setValueForKey("ScreenName", int(ST_MenuOverlay));
    menuOverlayBroadcast(MID_ShowBanner, banner);
    SoundManager::getInstancePtr()->setMusicPaused(true);
}

// The collectibles button leaves without hiding the banner itself, so it is hidden here; for the
// other ways out the message is just sent twice.
void Screen_MenuOverlay::exit() { _hideAds(); }

void Screen_MenuOverlay::_hideAds() { menuOverlayBroadcast(MID_HideBanner, PropertyList()); }

void Screen_MenuOverlay::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(layoutPath(), mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_MenuOverlay::_finishedLoadingWidgets));
}

void Screen_MenuOverlay::_finishedLoadingWidgets(void* result) {
    if (result != nullptr && *static_cast<int*>(result) == 1) {
        if (auto* name = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(W_LEVEL_NAME))) {
            name->setText(GameSettings::levelShorthand(GameSettings::currentLevelPackIndex,
                                                       GameSettings::currentLevelIndex, GameSettings::currentStoryline,
                                                       GameSettings::currentLevelIsBonus, false));
        }
        if (mIsSecret || GameSettings::currentLevelIsBonus || GameSettings::currentLevelIsChallenge) _hideNext();
        // Comes after the level name is set, so the common scale is worked out with the real text
        // in place.
        ScreenSettings::setTextToSmallestScale(mWidgetMgr, 0, mWidgetMgr->getHighestWidgetId(), 1);
        Screen_Settings::_updateAudioButtons(mWidgetMgr);
    } else {
        // The player must still be able to leave: the buttons the layout did
        // bring, and the back key, work as ever.
        Logger::printf(kScreenMenuOverlayTag, Logger::SEV_ERROR, "Screen_MenuOverlay: %s did not load\n", layoutPath());
    }
    mBusy = false;
    mWidgetMgr->ReadyForUserTouches(true);
}

void Screen_MenuOverlay::_hideNext() {
    Widget* next = mWidgetMgr->getWidget(W_NEXT);
    if (next == nullptr) return;
    next->mVisible = false;
    // The buttons below move up a place each, so the column keeps the even
    // steps it has with every button shown rather than a gap.
    Quendal::Vector2 place = next->getLocalPosition();
    // With the present ids the loop visits just 504, which takes the place of 503. Handing each
    // old position on lets further buttons close up in the same way, and hidden ones are passed
    // over so that they use up no place.
    for (int id = W_NEXT + 1; id <= W_COLLECTIBLES; ++id) {
        Widget* below = mWidgetMgr->getWidget(id);
        if (below == nullptr || !below->mVisible) continue;
        const Quendal::Vector2 own = below->getLocalPosition();
        below->setLocalPosition(place);
        place = own;
    }
}

// A press that set mClosing and then led to a screen on top would otherwise leave the back key
// unable to close the overlay.
void Screen_MenuOverlay::regainedTop() {
    mClosing = false;
    mBusy = false;
}

void Screen_MenuOverlay::update(float dt, bool /*isTop*/) {
    mShownTime += dt;
    mWidgetMgr->update(dt);
    if (mResumePushPending && mShownTime > kResumePushDelay) {
        Quendal::PushCommand::Get().ResumeNotifications();
        mResumePushPending = false;
    }
}

void Screen_MenuOverlay::draw(int layer) {
    if (layer == 0) return;
    _drawWidgets();
}

void Screen_MenuOverlay::backKeyPressed() {
    if (mBusy) return;
    SoundManager* sound = SoundManager::getInstancePtr();
    // The sound comes back before mClosing is tested, so a press during a pending pop still
    // restores it.
    sound->setAllPaused(false);
    sound->resumeMusic();
    if (mClosing) return;
    mClosing = true;
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
    _hideAds();
}

// game2collectible and currentChallengeStoryLine are not touched here; _goBack() still reads the
// latter after this call.
void Screen_MenuOverlay::_clearLevelFlags() {
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelIsBonus = false;
    GameSettings::currentLevelIsSecret = false;
    GameSettings::tovikLevel2Challenge = false;
    GameSettings::going2ChallengeScreen = false;
    GameSettings::game2challenge = false;
    GameSettings::challenge2game = false;
}

void Screen_MenuOverlay::_resumeMusicIfPaused() {
    SoundManager* sound = SoundManager::getInstancePtr();
    if (sound->isMusicPaused()) sound->resumeMusic();
}

void Screen_MenuOverlay::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& /*ret*/,
                                     Widget* /*widget*/) {
    if (mBusy) return;
    // Runs for each accepted press, the audio switches included, before the button's own branch.
    SoundManager::getInstancePtr()->setAllPaused(false);
    switch (widgetId) {
        case W_RESUME:
            _hideAds();
            mClosing = false;
            backKeyPressed();
            return;
        case W_BACK: _goBack(); return;
        case W_HUB:
            _hideAds();
            _clearLevelFlags();
            ScreenSettings::goHub(false, PropertyList());
            return;
        case W_NEXT: _goNextLevel(); return;
        case W_COLLECTIBLES:
            GameSettings::game2collectible = true;
            _resumeMusicIfPaused();
            ScreenSettings::goCollectiblesWithType(W_COLLECTIBLES, true);
            return;
        default: break;
    }
    // Reached by ids without a case above, which includes the audio switches.
    Screen_Settings::_handleAudioToggles(widgetId, mWidgetMgr, false);
    if (widgetId == W_VOICE) {
        if (Screen_Game* game = playScreen()) game->_stopTalkAnimation(true);
    }
}

// A bonus level goes back to where bonus levels are won: the challenges for
// the two challenge bonus packs, the collectibles for any other. A challenge
// goes back to its storyline's challenges, anything else to the level list.
void Screen_MenuOverlay::_goBack() {
    _hideAds();
    if (GameSettings::currentLevelIsBonus) {
        const std::string& pack = GameSettings::currentLevelPackName;
        if (pack != "LP_BONUS_ZORB" && pack != "LP_AGENTS_BONUS") {
            GameSettings::game2collectible = true;
            _resumeMusicIfPaused();
            ScreenSettings::goCollectiblesWithType(W_BACK, true);
            return;
        }
        _resumeMusicIfPaused();
        _clearLevelFlags();
        ScreenSettings::goChallenges(W_BACK);
        return;
    }
    // Copied first because the next call sets the flag to false; read later, a challenge would end
    // up at the level list.
    const bool wasChallenge = GameSettings::currentLevelIsChallenge;
    _clearLevelFlags();
    if (wasChallenge) {
        _resumeMusicIfPaused();
        // Has to follow _clearLevelFlags(), which resets this same flag.
        GameSettings::going2ChallengeScreen = true;
        GameSettings::currentStoryline = GameSettings::currentChallengeStoryLine;
        ScreenSettings::goChallenges(W_BACK);
        return;
    }
    ScreenSettings::goLevelSelect(false, PropertyList());
}

void Screen_MenuOverlay::_goNextLevel() {
    _hideAds();
    // The challenge state is dropped before the mClosing test, so a repeated press does this much
    // and no more.
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelChallengeID = -1;
    if (mClosing) return;
    mClosing = true;
    if (!GameSettings::nextLevelUnlockable()) {
        ScreenSettings::goLevelSelect(false, PropertyList());
        return;
    }
    if (GameSettings::onLastLevelInPack()) {
        // Storyline 1002 with pack 0 gets the intro payoff; pack 1 of the same storyline goes to
        // goPayoff(1).
        if (GameSettings::currentStoryline == 1002 && GameSettings::currentLevelPackIndex == 0) {
            ScreenSettings::goPayoffIntro(0);
        } else {
            ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        }
        return;
    }
    SoundManager::getInstancePtr()->stopMusic();
    VoiceController* voices = VoiceController::getInstancePtr();
    // Asked before stopVoices(), since afterwards there would be no playing or paused voice left
    // to find.
    if (voices->voiceIsPlaying() || voices->voicesArePaused()) GameSettings::stopVO = true;
    voices->stopVoices();
    voices->cleanupSounds();
    ScreenSettings::goGame(PropertyList());
    if (Screen_Game* game = playScreen()) game->nextLevel(true, true);
}

}  // namespace Tovik
