/*
 * Shows the results after a level and leads the player on to a replay, the next level or a menu.
 * The result fields come in through loadPropertyList, and enter then builds the characters and
 * requests the layout, whose callback fills in and positions the widgets and gives them animation
 * records. From there update steps everything by timers, and a button that returns to play only
 * sets flags and starts the slide out; update starts the level once that time is over. Likes and
 * posts run beside this as a conversation of broadcast messages, in which messageRx uses flags for
 * what is still waiting to decide the next request.
 */
#include "Flow/Screen_Popup.h"

#include "Achievements/Achievement.h"
#include "Achievements/AchievementManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/SeaweedStrand.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

const char* const kScreenPopupTag = "Screen_Popup";
const float kPi = 3.14159265358979f;
// The widgets that slide in with the results, and the buttons.
const int kFirstResultWidget = 100;
const int kLastResultWidget = 192;
// The time, stars and overflow rows count up above their total.
const int kFirstScoreCounter = 150;
const int kTotalCounter = 153;
const int kLikeButton = 180;
const int kLikeLabel = 181;
const int kMessageLabel = 170;
const int kDialogueNetworkError = 16;
// Dialogue answers arrive as general messages that carry the ID the dialogue was opened with.
// messageRx compares it with this value to pick out the answers to its own prompt.
const int kDialoguePublishPrompt = 19;
const int kLikeFeature = 3;

bool likeFeatureOn() { return GameSettings::enabledFeatures[kLikeFeature]; }

// Reads an optional integer. The fallback is used when the key is absent, so a message without the
// property is handled like one carrying the default.
int intValue(const PropertyList& list, const char* key, int fallback) {
    const Quendal::Property* p = list.getValueForKey(key);
    return p != nullptr ? p->asInt() : fallback;
}

}  // namespace

const float Screen_Popup::INTRO_DURATION = TK::DEFAULT_TRANSITION_FADE_LENGTH;
// A step per frame, not per second. The tube label takes it as its tile animation, and _updateTube
// scales it by the screen size to move the hanging widgets.
const Vector2 Screen_Popup::TUBE_TILE_SPEED = Vector2(0.0f, 0.0025f);
const Vector2 Screen_Popup::TUBE_TILE_SPEED_ZORB = Vector2(0.0f, 0.0075f);

Screen_Popup::Screen_Popup() : ZQScreen(ST_Popup), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

// The listeners are dropped before actor 1003 is removed, and the tweaker mappings, which are
// registered under this popup's address, go while that address is still valid.
Screen_Popup::~Screen_Popup() {
    Quendal::ValueTweaker::removeMappingsForOwner(this);
    mTovikListener.revoke();
    mCharacterListeners.clear();
    // The evil agent of the results is built for this popup alone.
    Quendal::CharacterManager::getInstancePtr()->removeSkeletonActorWithID(1003);
}

// Only keys that are present change a field, so a partial list leaves the other results as they
// were. The flags that compare with 1 treat any other number as false, while IsHighScore takes any
// non-zero value as true.
void Screen_Popup::loadPropertyList(const PropertyList& properties) {
    auto has = [&](const char* key) { return properties.getValueForKey(key) != nullptr; };
    if (has("Stars")) mStars = intValue(properties, "Stars", 0);
    if (has("BonusTime")) mBonusTime = intValue(properties, "BonusTime", -1);
    if (has("ScoreStars")) mScoreStars = intValue(properties, "ScoreStars", 0);
    if (has("ScoreTime")) mScoreTime = intValue(properties, "ScoreTime", 0);
    if (has("ScoreOverflow")) mScoreOverflow = intValue(properties, "ScoreOverflow", 0);
    if (has("IsHighScore")) mIsHighScore = intValue(properties, "IsHighScore", 0) != 0;
    if (has("LocationTag")) mLocationTag = properties.getValueForKey("LocationTag")->asString();
    if (has("CollectibleID")) mCollectibleID = properties.getValueForKey("CollectibleID")->asString();
    if (has("IsBonus")) mIsBonus = intValue(properties, "IsBonus", 0) == 1;
    if (has("IsSecret")) mIsSecret = intValue(properties, "IsSecret", 0) == 1;
    if (has("TovikHeadUp")) mTovikHeadUp = intValue(properties, "TovikHeadUp", 0) == 1;
    if (has("EvilAgentName")) mEvilAgentName = properties.getValueForKey("EvilAgentName")->asString();
    if (has("IsFirstTrignome")) mIsFirstTrignome = intValue(properties, "IsFirstTrignome", 0) == 1;
    if (has("IsFirstCollectible")) mIsFirstCollectible = intValue(properties, "IsFirstCollectible", 0) == 1;
}

// Later assignments replace earlier ones, so the order sets the priority: storyline, then bonus,
// then secret, then challenge. A challenge replaces the file just for the three listed pairs and
// otherwise keeps what was chosen before. Storyline 1000 with challenge storyline 1001 gives
// SN_Popup_zorb_challenge even when the level is also a bonus one.
std::string Screen_Popup::layoutFile() {
    const int story = GameSettings::currentStoryline;
    std::string file = story == 1001 ? "SN_Popup_zorb" : story == 1002 ? "SN_Popup_agents" : "SN_Popup";
    if (GameSettings::currentLevelIsBonus) file = story == 1001 ? "SN_Popup_Bonus_zorb" : "SN_Popup_Bonus";
    if (GameSettings::currentLevelIsSecret) file = story == 1001 ? "SN_Popup_Secret_zorb" : "SN_Popup_Secret";
    if (GameSettings::currentLevelIsChallenge) {
        const int challenge = GameSettings::currentChallengeStoryLine;
        if (story == 1000 && challenge == 1001) file = "SN_Popup_zorb_challenge";
        if (story == 1000 && challenge == 1002) file = "SN_Popup_agents_challenge_tovik";
        if (story == 1002 && challenge == 1002) file = "SN_Popup_agents_challenge";
    }
    return "/Tovik/Data/" + file + ".xml";
}

void Screen_Popup::enter() {
    const int story = GameSettings::currentStoryline;
    mShowWind = story == 1000 || story == 1001 || story == 1002;
    // Set before the layout is requested because the layout callback tests it to set up the tile
    // slots. mIsBonus must therefore be loaded before enter runs.
    mEvilAgentMode = story == 1001 && !mIsBonus;
    // The characters are built before the layout is requested, since the layout callback places
    // them and may only do so once they exist.
    _buildCharacters();
    mTime = 0.0f;
    _buildUI();
    _createWind();
    _startAudio();
    // The answers to these two requests come back through messageRx, where they set mNotLoggedIn
    // and decide whether the like button may be seen.
    _send(MID_RequestFacebookLoggedIn);
    _send(MID_RequestGuidedAccess);
}

void Screen_Popup::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(layoutFile(), mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Popup::_finishedLoadingWidgets));
}

int Screen_Popup::resultsMusicGroup(int storyline) {
    switch (storyline) {
        case 1001: return 5;
        case 1002: return 9;
        default: return 1;
    }
}

// Music from the wanted group is left running, so opening the results again does not restart the
// track. The wind is requested here but delivered to _gotSE, so mWindSound can still be empty when
// the other methods look at it.
void Screen_Popup::_startAudio() {
    Quendal::SoundManager* sounds = Quendal::SoundManager::getInstancePtr();
    const int group = resultsMusicGroup(GameSettings::currentStoryline);
    // GameSettings::musicOn mirrors the stored "MusicOn" switch (it is read
    // back whenever the sound manager starts and written by the options).
    if (GameSettings::musicOn && sounds->mCurrentMusicGroup != group) {
        sounds->setMusicVolume(TK::MUSIC_VOL);
        sounds->playMusicFromGroup(group, false);
    }
    if (mShowWind) {
        sounds->newSoundFromGroup(390, Quendal::makeCallback(this, &Screen_Popup::_gotSE), PropertyList());
    }
}

// Takes the instance only when it belongs to the wind group that _startAudio asked for. A null
// result or an empty instance leaves the popup without wind, which the methods using mWindSound
// allow for.
void Screen_Popup::_gotSE(void* parameters) {
    const auto* created = static_cast<const Quendal::SoundManager::SoundInstanceLoadedParameters*>(parameters);
    if (created == nullptr || created->group != 390 || !created->instance) return;
    mWindSound = created->instance;
    mWindSound->play(1.0f);
}

void Screen_Popup::exit() {
    if (mWindSound && mWindSound->getState() == Quendal::SoundEffectInstance::SS_PLAYING) mWindSound->stop();
}

void Screen_Popup::beingStacked() {
    ZQScreen::beingStacked();
    if (mWindSound && mWindSound->getState() == Quendal::SoundEffectInstance::SS_PLAYING) mWindSound->pause();
}

// Counterpart of beingStacked. Checking for the paused state means that a wind which was not
// playing when the popup was covered does not start now.
void Screen_Popup::regainedTop() {
    if (mWindSound && mWindSound->getState() == Quendal::SoundEffectInstance::SS_PAUSED) mWindSound->resume();
}

// The bonus buffer is recreated at once, but the collectible's texture is only flagged here. The
// next update that runs fetches it again and hands it to the icon.
void Screen_Popup::recreateGraphicsContext() {
    Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG, "recreateGraphicsContext\n");
    if (mIsBonus) _createBonusBuffer();
    if (!mIsBonus && !mCollectibleID.empty()) {
        Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG, "Re-initializing collectible texture\n");
        mReloadCollectibleTexture = true;
    }
}

Widget* Screen_Popup::_widget(int id) const { return mWidgetMgr->getWidget(id); }

void Screen_Popup::_hide(int id) {
    if (Widget* w = _widget(id)) w->mVisible = false;
}

void Screen_Popup::_send(int id, const PropertyList& properties) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Does all setup that needs widgets. The steps depend on each other: texts are blanked before the
// messages fill them, and widgets are moved to their final places before _setupRecords notes those
// places as the end of each slide. If the load fails, just the like widgets are dealt with and the
// error is logged.
void Screen_Popup::_finishedLoadingWidgets(void* parameters) {
    const int result = parameters != nullptr ? *static_cast<int*>(parameters) : 0;
    if (result == Quendal::FileManager::RC_SUCCESS) {
        mLayoutLoaded = true;
        if (mEvilAgentMode) _setupTileSlots();
        const Widget* starSize = _widget(120);
        // Stars below mStars are shown at the size of widget 120 and the others are hidden. With
        // two stars, 130 and 131 stay and 132 goes.
        for (int i = 0; i < 3; ++i) {
            Widget* star = _widget(130 + i);
            if (star == nullptr) continue;
            if (i < mStars) {
                star->setLocalScale(Vector2(1.0f, 1.0f));
                if (starSize != nullptr) star->setBaseSize(starSize->mBaseSize);
            } else {
                star->mVisible = false;
            }
        }
        static const char* const kCaptions[] = {"ZERO_STAR_WIN", "ONE_STAR_WIN", "TWO_STAR_WIN", "THREE_STAR_WIN"};
        if (auto* caption = dynamic_cast<Widget_Label*>(_widget(110))) {
            // The clamp keeps the index inside the four captions, whatever number the property
            // list brought.
            caption->setText(Quendal::TextManager::getString(kCaptions[std::clamp(mStars, 0, 3)]));
        }
        if (auto* line = dynamic_cast<Widget_Label*>(_widget(kMessageLabel))) line->setText("");
        if (auto* likes = dynamic_cast<Widget_Label*>(_widget(kLikeLabel))) likes->setText("");
        if (GameSettings::currentStoryline == 1001) {
            if (auto* sludge = dynamic_cast<Widget_Label*>(_widget(142))) {
                sludge->setText(Quendal::TextManager::getString("BONUS_MISC_SLUDGE"));
            }
        }
        _adjustForLanguage();
        _setupBonusCharacters();
        _setupTube();
        _raiseWinVoice();
        // Starts the outro timer although nothing is leaving yet. update ignores its end because
        // mReturnToGameScreen is false; until then it keeps _updateTube from moving the hanging
        // widgets back to their start.
        mOutroTimer = OUTRO_DURATION;
        _placeCharacters();
        _setupCollectibleAndChallenge();
        _setupRecords();
        _setupMessages();
        // Must be set before the connection test is sent. messageRx ignores a test result when
        // nothing is waiting for it, so without this flag the like count would not be requested.
        mWantLikeState = true;
        _send(MID_NetworkConnectionTest);
        if (!isTimebasedEvent("FeskelDay")) _hide(101);
        // When publishing is allowed this sends a connection test of its own. One answer is used
        // up by the like state, and the next one then finds the queued posts.
        _publishLevelResultsToFacebook();
    } else {
        Logger::printf(kScreenPopupTag, Logger::SEV_ERROR, "the results layout '%s' did not load (%d)\n",
                       layoutFile().c_str(), result);
    }
    // Runs whether or not the layout loaded, so that a feature switched off leaves no like button
    // that can be pressed.
    if (!likeFeatureOn()) {
        if (Widget* like = _widget(kLikeButton)) {
            like->mVisible = false;
            like->setEnabled(false);
        }
        _hide(kLikeLabel);
    }
}

void Screen_Popup::_setupTube() {
    mEvilAgentMode = GameSettings::currentStoryline == 1001 && !mIsBonus;
    if (auto* tube = dynamic_cast<Widget_Label*>(_widget(10))) {
        // In bonus levels mEvilAgentMode is false, so the slower speed is taken and then
        // quartered: 0.0025 * 0.25 = 0.000625 per frame.
        const Vector2 speed = (mEvilAgentMode ? TUBE_TILE_SPEED_ZORB : TUBE_TILE_SPEED) * (mIsBonus ? 0.25f : 1.0f);
        tube->setTileAnimation(speed);
        mTubeTileHeight = tube->getTextureTile().Y;
    }
    mTubeWidgets[0] = _widget(21);
    mTubeWidgets[1] = _widget(26);
    // The lead widget's place in the layout is the point the hanging pair returns to after it has
    // travelled out of range.
    if (mTubeWidgets[0] != nullptr) mTubeStart = mTubeWidgets[0]->getLocalPosition();
}

// Moves widgets 21 and 26 along with the tube, and once the lead has left the range shifts both
// back by the same amount, which keeps the distance between them. With a screen height of 768 the
// step is -12.5 * 768 * 0.0025 = -24 per frame.
void Screen_Popup::_updateTube() {
    Widget* lead = mTubeWidgets[0];
    if (lead == nullptr) return;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // A fixed step per frame: the tube's speed is tied to the frame, as the
    // tile animation of widget 10 is.
    const Vector2 step(-12.5f * screen.X * TUBE_TILE_SPEED.X, -12.5f * screen.Y * TUBE_TILE_SPEED.Y);
    for (Widget* w : mTubeWidgets) {
        if (w != nullptr) w->setLocalPosition(w->getLocalPosition() + step);
    }
    const Vector2 at = lead->getLocalPosition();
    const Vector2 half = lead->getSize() * 0.5f;
    // The range covers the screen and also the start point. A lead that starts below the screen
    // would otherwise count as gone on its first step and be put back every time, without ever
    // coming into view.
    const float left = std::min(0.0f, mTubeStart.X), right = std::max(screen.X, mTubeStart.X);
    const float top = std::min(0.0f, mTubeStart.Y), bottom = std::max(screen.Y, mTubeStart.Y);
    const bool inside = at.X + half.X >= left && at.X - half.X <= right && at.Y + half.Y >= top &&
                        at.Y - half.Y <= bottom;
    // While the outro timer runs the pair is not put back, so it cannot appear again at its start
    // during the slide out.
    if (inside || mOutroTimer > 0.0f) return;
    const Vector2 back = mTubeStart - at;
    for (Widget* w : mTubeWidgets) {
        if (w != nullptr) w->setLocalPosition(w->getLocalPosition() + back);
    }
}

// Arranges the lower buttons in stages, each overriding the one before: first normal or bonus
// level, then the challenge caption, then the complete challenge view. It has to run before
// _setupRecords, because the slides end at the positions found there.
void Screen_Popup::_setupCollectibleAndChallenge() {
    const float centreX = Quendal::ScreenCoord::sScreenSize.X * 0.5f;
    auto centre = [&](int id) {
        if (Widget* w = _widget(id)) w->setLocalPosition(Vector2(centreX, w->getLocalPosition().Y));
    };
    auto* collectibleButton = dynamic_cast<Widget_PushButton*>(_widget(303));
    auto* icon = dynamic_cast<Widget_Label*>(_widget(310));
    if (collectibleButton != nullptr && icon != nullptr) collectibleButton->addLabel(icon);
    if (!mIsBonus) {
        if (mCollectibleID.empty()) {
            _hide(303);
            _hide(310);
            centre(302);
        } else if (icon != nullptr) {
            // The layout holds one label per collectible picture from 311 upwards. The index
            // selects the label whose texture is copied to the visible icon 310.
            const int index = GameSettings::getCollectibleTextureIndex(mCollectibleID);
            if (auto* source = dynamic_cast<Widget_Label*>(_widget(311 + index))) icon->setBGTexture(source->mBGTexture);
        }
    } else {
        if (collectibleButton != nullptr) collectibleButton->mVisible = true;
        _hide(310);
    }
    const bool challenge = GameSettings::currentLevelIsChallenge;
    const bool zorbBonus = mIsBonus && GameSettings::currentStoryline == 1001;
    // In these cases button 303 leads to the challenges instead of the collectibles, as
    // handleEvent decides with the same conditions, so its caption has to change too. The font is
    // fitted again for the new text.
    if ((challenge || zorbBonus) && collectibleButton != nullptr) {
        collectibleButton->mCaption = Quendal::TextManager::getString("CHALLENGES");
        collectibleButton->_resizeFont();
    }
    if (zorbBonus) _hide(302);
    if (!challenge) return;
    // A challenge shows a description in place of stars, scores and likes. The like widgets 180
    // and 181 are in this list as well, and messageRx avoids showing them again during a
    // challenge.
    for (int id : {170, 180, 181, 110, 160, 120, 121, 122, 130, 131, 132, 140, 141, 142, 143, 150, 151, 152, 153, 301}) {
        _hide(id);
    }
    if (collectibleButton != nullptr) {
        collectibleButton->mVisible = true;
        // Widget 301 is hidden by now but still has its position, and the challenges button takes
        // over that place.
        if (Widget* next = _widget(301)) collectibleButton->setLocalPosition(next->getLocalPosition());
    }
    _hide(310);
    centre(302);
    if (Widget* panel = _widget(191)) panel->mVisible = true;
    if (auto* text = dynamic_cast<Widget_Label*>(_widget(192))) {
        text->mVisible = true;
        bool available = false;
        const std::string title = GameSettings::currentChallengeStoryLine == 1002 ? "AGENTS_CHALLENGE" : "ZORB_CHALLENGE";
        text->setText(Quendal::TextManager::getString(title) + "\n" +
                      GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available));
    }
}

// Gives each moving widget a record that _updateWidgetAnimations plays. The first loop covers the
// whole result range with a plain slide; the loops after it replace the records of the stars and
// counters in that range, so they have to come later.
void Screen_Popup::_setupRecords() {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    auto slide = [](float delay, float duration, Vector2 direction) {
        AnimationInformation info;
        info.delay = delay;
        info.duration = duration;
        info.direction = direction;
        info.types = {ANIM_SLIDE};
        return info;
    };
    for (int id = kFirstResultWidget; id <= kLastResultWidget; ++id) {
        if (Widget* w = _widget(id)) mWidgetAnimations[w] = slide(0.0f, 1.25f, Vector2(0.0f, -1.0f));
    }
    for (int i = 0; i < 3; ++i) {
        if (Widget* star = _widget(130 + i)) {
            AnimationInformation info;
            // The stars wait until the panel's slide of 1.25 s is over and then pop at 1.25, 1.35
            // and 1.45 s. During the wait they are held at startScale 0 and cannot be seen.
            info.delay = 1.25f + 0.1f * float(i);
            info.duration = 1.25f;
            info.startScale = 0.0f;
            info.types = {ANIM_POP};
            mWidgetAnimations[star] = info;
        }
    }
    // In the order of widgets 150 to 153, the last being the sum of the other three. The sum still
    // matters as the target for the case where none of the rows is counting.
    const int targets[] = {mScoreTime, mScoreStars, mScoreOverflow, mScoreTime + mScoreStars + mScoreOverflow};
    for (int i = 0; i < 4; ++i) {
        if (Widget* counter = _widget(150 + i)) {
            AnimationInformation info = slide(0.0f, 1.25f, Vector2(0.0f, -1.0f));
            info.types.push_back(ANIM_COUNT);
            info.countTarget = targets[i];
            info.countRate = i == 3 ? 1750 : 1000;
            mWidgetAnimations[counter] = info;
        }
    }
    if (Widget* anchor = _widget(30)) {
        // Widget 30 slides in from above, or from below in a bonus level, over a full screen
        // height, since the direction is multiplied by half the screen. Bobbing begins when the
        // slide has ended.
        AnimationInformation info = slide(0.0f, 1.25f, Vector2(0.0f, mIsBonus ? 2.0f : -2.0f));
        info.types.push_back(ANIM_BOB);
        info.bobAmplitude = Vector2(0.0f, 0.0575f * screen.Y);
        mWidgetAnimations[anchor] = info;
    }
    for (int id = 300; id <= 304; ++id) {
        Widget* button = _widget(id);
        if (button == nullptr) continue;
        const float x = button->getLocalPosition().X;
        Vector2 direction(0.0f, 1.5f);
        // A button comes in from the side it is nearest to: those left of 45 % of the width from
        // the left, those right of 55 % from the right, and those between from below.
        if (x < 0.45f * screen.X) direction = Vector2(-1.0f, 0.0f);
        if (x > 0.55f * screen.X) direction = Vector2(1.0f, 0.0f);
        // The buttons start 0.1 s after the start of the last earned star. With three stars the
        // stars pop at 1.25, 1.35 and 1.45 s and the buttons slide at 1.55 s.
        mWidgetAnimations[button] = slide(1.25f + 0.1f * float(mStars), 0.75f, direction);
    }
    for (auto& [widget, info] : mWidgetAnimations) {
        // One timer covers both the wait and the motion. A value above duration means the widget
        // is still waiting, and a value of 0 or less means that it has arrived.
        info.timer = info.delay + info.duration;
        info.basePosition = widget->getLocalPosition();
        info.in = true;
    }
}

// Queues the lines that _updateMessages shows one after another. The order matters at the end of
// the list, because mHasSpecialMessage makes the last line stay on screen. A bonus time of 75 is
// shown as 1:15.
void Screen_Popup::_setupMessages() {
    if (mBonusTime > 0) {
        char time[32];
        std::snprintf(time, sizeof time, "%d:%02d", mBonusTime / 60, mBonusTime % 60);
        mMessages.push_back(Quendal::TextManager::getString("BONUS_TIME") + " " + time);
    }
    if (mIsHighScore && !mIsBonus) {
        mMessages.push_back(Quendal::TextManager::getString("HI_SCORE"));
        mHasSpecialMessage = true;
    }
    if (!mCollectibleID.empty()) {
        mMessages.push_back(Quendal::TextManager::getString(
            GameSettings::currentStoryline == 1001 ? "ZORB_FIRST_COLLECTIBLE" : "FIRST_COLLECTIBLE"));
        mHasSpecialMessage = true;
    }
    auto* line = dynamic_cast<Widget_Label*>(_widget(kMessageLabel));
    // The fades overwrite the label's colour, so the original is kept here and each fade is
    // computed from this copy. Reading the label back would darken it further every frame.
    if (line != nullptr) mMessageColour = line->mTextColor;
    if (mMessages.empty()) return;
    if (line != nullptr) line->setText(mMessages.front());
    // Longer than the 3.75 s given to later lines. The fade-in starts when 3.5 s are left, so the
    // first line stays invisible for 1.5 s while the panel slides in.
    mMessageTimer = 5.0f;
}

void Screen_Popup::update(float dt, bool) {
    if (!mUpdateEnabled) return;
    mTime += dt;
    mWidgetMgr->update(dt);
    _updateWidgetAnimations(dt);
    _updateTube();
    _updateTileSlots();
    _updateWind(dt);
    _updateMessages(dt);
    _updateCharacters(dt);

    mOutroTimer -= dt;
    Screen_Game* game = dynamic_cast<Screen_Game*>(Quendal::ScreenManager::getScreenWithName(ST_Game));
    // True in one frame only, the one in which the timer crosses zero, because the timer keeps
    // falling afterwards. With 0.010 left and a step of 0.016 it becomes -0.006 and the test
    // passes; one frame later it is -0.022 and fails. The level is thus started once, after the
    // outro.
    if (mOutroTimer <= 0.0f && mOutroTimer + dt > 0.0f && mReturnToGameScreen) {
        mActorsFollowWidgets = false;
        if (game != nullptr) {
            if (mReplayChosen) {
                Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG, "calling Screen_Game::replayLevel(false)\n");
                game->replayLevel(false);
            } else {
                game->nextLevel(false, false);
            }
        }
    }
    if (mIntroTimer > 0.0f) {
        mIntroTimer -= dt;
        // Sets the play screen's draw pause when the intro time is over. It is lifted again just
        // before goGame below.
        if (mIntroTimer <= 0.0f && game != nullptr) game->setIsDrawPause(true);
    }
    // Waits for both the end of the outro and the play screen's loading. Without a play screen
    // there is nothing to wait for. The flag is cleared before goGame so that the next frame does
    // not call it again.
    if (mReturnToGameScreen && mOutroTimer <= 0.0f && (game == nullptr || game->finishedLoading())) {
        Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG,
                       "calling ScreenSettings::goGame(); setting mReturnToGameScreen = false, we should not return "
                       "here again... \n");
        mReturnToGameScreen = false;
        if (game != nullptr) game->setIsDrawPause(false);
        ScreenSettings::goGame(PropertyList());
    }
    // Set when the player declines publishing. The profile settings then open from a later update
    // and not from inside the handling of the dialogue's message.
    if (mGoProfileTimer > 0.0f) {
        mGoProfileTimer -= dt;
        if (mGoProfileTimer <= 0.0f) {
            mGoProfileTimer = 0.0f;
            ScreenSettings::goSettingsProfile(false);
        }
    }
    if (mReloadCollectibleTexture) {
        mReloadCollectibleTexture = false;
        Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG, "Manually reloading all textures");
        const int index = GameSettings::getCollectibleTextureIndex(mCollectibleID);
        auto* source = dynamic_cast<Widget_Label*>(_widget(311 + index));
        auto* icon = dynamic_cast<Widget_Label*>(_widget(310));
        if (source != nullptr && icon != nullptr && source->mBGTexture) {
            // Asks the texture manager for the file again by name, so the icon gets whatever the
            // manager now holds for it instead of keeping its old reference.
            const std::string name = source->mBGTexture->getFileName();
            Logger::printf(kScreenPopupTag, Logger::SEV_DEBUG, "reloading filename[%s]", name.c_str());
            icon->setBGTexture(Quendal::TextureManager::getManager()->getTexture(name));
        }
    }
}

// Plays the records in two phases: slide and pop while the timer is positive, then counting and
// bobbing. Counters are merely collected here and written afterwards, since the total depends on
// rows that may come later in the map.
void Screen_Popup::_updateWidgetAnimations(float dt) {
    const Vector2 half = Quendal::ScreenCoord::sScreenSize * 0.5f;
    std::vector<Widget*> counting;
    for (auto& [widget, info] : mWidgetAnimations) {
        // Read before the timer is lowered, so the frame that crosses zero still counts as moving.
        // Its progress is clamped to 0, which puts an arriving widget exactly on its base position
        // and scale.
        const bool moving = info.timer > 0.0f;
        info.timer -= dt;
        if (!moving && std::find(info.types.begin(), info.types.end(), ANIM_COUNT) != info.types.end())
            counting.push_back(widget);
        if (moving) {
            const float p = info.duration > 0.0f ? std::clamp(info.timer / info.duration, 0.0f, 1.0f) : 0.0f;
            // f is the share of the full offset. It falls from 1 to 0 on the way in and rises from
            // 0 to 1 on the way out, so the same formulas serve both directions.
            const float f = info.in ? p : 1.0f - p;
            for (AnimationType type : info.types) {
                if (type == ANIM_SLIDE) {
                    // Eases both ends of the slide: f = 1 gives the full offset, 0.5 gives half,
                    // 0.25 gives about 0.15 and 0 gives none.
                    const float ease = 0.5f - 0.5f * std::cos(kPi * f);
                    widget->setLocalPosition(info.basePosition + Vector2(half.X * info.direction.X * ease,
                                                                         half.Y * info.direction.Y * ease));
                } else if (type == ANIM_POP) {
                    // The same kind of curve for the scale. With startScale 0, f = 1 gives scale
                    // 0, f = 0.5 gives 0.5 and f = 0 gives 1.
                    const float s = (info.startScale - 1.0f) * (0.5f * std::sin(kPi * f - kPi * 0.5f) + 0.5f) + 1.0f;
                    widget->setLocalScale(Vector2(s, s));
                }
            }
            continue;
        }
        for (AnimationType type : info.types) {
            if (type == ANIM_BOB) {
                // The angle runs from -90 to 90 degrees during bobPeriod, so the factor sin(a) - 2
                // goes from -3 to -1. The bob starts with three times its amplitude and calms down
                // to one. As the timer is near 0 at the start, the sine is too, and there is no
                // jump after the slide.
                const float a = kPi * std::min(1.0f, -info.timer / info.bobPeriod) - kPi * 0.5f;
                Vector2 position = widget->getLocalPosition();
                position.Y = info.basePosition.Y +
                             info.bobAmplitude.Y * std::sin(info.timer * info.bobFrequency) * (std::sin(a) - 2.0f);
                widget->setLocalPosition(position);
            }
        }
    }
    _updateCounters(counting);
}

// The timer is negative once the slide is over, so its negated value is the counting time in
// seconds. A target of 3000 at rate 1000 shows 1500 after 1.5 s and stops at 3000 after 3 s. A
// target of 0 returns early because it would be the divisor.
int Screen_Popup::_countShown(const AnimationInformation& info) {
    if (info.countTarget == 0) return 0;
    const float share = std::min(1.0f, -info.timer * float(info.countRate) / float(info.countTarget));
    return int(float(info.countTarget) * share);
}

// After every record has stepped, so that the total adds up the rows of the
// same frame. The total is the sum of the rows as they stand: counting it on
// its own, at its own rate, showed a total that the rows above it did not add
// up to until every count had ended.
void Screen_Popup::_updateCounters(const std::vector<Widget*>& counting) {
    int rows = 0;
    bool anyRow = false;
    for (int id = kFirstScoreCounter; id < kTotalCounter; ++id) {
        Widget* row = _widget(id);
        // Rows that the layout lacks or that are still sliding add nothing. If none is left,
        // anyRow stays false and the total counts towards its own target.
        if (row == nullptr || std::find(counting.begin(), counting.end(), row) == counting.end()) continue;
        rows += _countShown(mWidgetAnimations[row]);
        anyRow = true;
    }
    for (Widget* widget : counting) {
        const bool total = widget == _widget(kTotalCounter) && anyRow;
        const std::string text = std::to_string(total ? rows : _countShown(mWidgetAnimations[widget]));
        if (auto* button = dynamic_cast<Widget_PushButton*>(widget)) {
            // A button's caption needs its font fitted again after each change, while a label
            // takes the new text through setText.
            button->mCaption = text;
            button->_resizeFont();
        } else if (auto* label = dynamic_cast<Widget_Label*>(widget)) {
            label->setText(text);
        }
    }
}

// Shows one line at a time by its remaining time: fade-in from 3.5 to 2.8 s, full colour, then
// fade-out from 0.7 s to 0. The factor 1.4286 is 1 / 0.7. With 3.15 s left the brightness is 1 -
// 0.35 * 1.4286, about one half.
void Screen_Popup::_updateMessages(float dt) {
    if (mMessageIndex >= mMessages.size()) return;
    auto* line = dynamic_cast<Widget_Label*>(_widget(kMessageLabel));
    mMessageTimer -= dt;
    // Scales all four channels of the saved colour, alpha included, so 0 makes the line vanish.
    auto tint = [&](float g) {
        if (line == nullptr) return;
        const Quendal::Color& c = mMessageColour;
        line->mTextColor = Quendal::Color(int(std::lround(c.r * g)), int(std::lround(c.g * g)),
                                          int(std::lround(c.b * g)), int(std::lround(c.a * g)));
    };
    // A special line at the end of the queue skips its fade-out. When its time is up the index
    // moves past the end, updating stops, and the line stays visible at full colour.
    const bool lastSpecial = mMessageIndex + 1 == mMessages.size() && mHasSpecialMessage;
    if (mMessageTimer >= 2.8f) {
        tint(1.0f - std::clamp((mMessageTimer - 2.8f) * 1.4286f, 0.0f, 1.0f));
    } else if (mMessageTimer <= 0.7f && !lastSpecial) {
        tint(std::clamp(mMessageTimer * 1.4286f, 0.0f, 1.0f));
    }
    if (mMessageTimer <= 0.0f) {
        ++mMessageIndex;
        if (mMessageIndex < mMessages.size()) {
            mMessageTimer = 3.75f;
            // The old line has already faded to 0 at this moment, so the change of text is not
            // seen.
            if (line != nullptr) line->setText(mMessages[mMessageIndex]);
        }
    }
}

// Turns every record into a slide away from where its widget stands now, so leaving early, in the
// middle of an entrance, causes no jump. Replacing the types also ends counting, popping and
// bobbing. Widgets leave towards the side they came from, except widget 30, which takes the given
// direction: up for a replay, down for the next level.
void Screen_Popup::_animateWidgetsOut(const Vector2& direction) {
    mOutroTimer = OUTRO_DURATION;
    Widget* anchor = _widget(30);
    for (auto& [widget, info] : mWidgetAnimations) {
        info.delay = 0.0f;
        info.duration = 0.75f;
        info.types = {ANIM_SLIDE};
        info.timer = 0.75f;
        info.basePosition = widget->getLocalPosition();
        info.in = false;
        if (widget == anchor) info.direction = direction;
    }
    mTovikListener.revoke();
}

void Screen_Popup::draw(int layer) {
    if (layer == 0 || !mDrawEnabled) return;
    _setScreenProjection();
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The batch sorts by layer within one flush, so each group below is
    // flushed before the next to keep the characters and the wind between
    // the tube (layer 0) and the panel: what hangs in the tube goes behind
    // the results, never over the words the player reads.
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 0, 0);
    mSpriteBatch.flush();
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawTileSlots();
    mSpriteBatch.flush();
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    _drawCharacters();
    mSpriteBatch.flush();
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    if (mDriftWidget != nullptr) mDriftWidget->draw(&mSpriteBatch);
    if (mWindParticles != nullptr && mWindTexture) {
        mWindParticles->drawParticles(mSpriteBatch, mWindTexture, Quendal::Color::White, 0);
    }
    mSpriteBatch.flush();
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    // Layer 0 was drawn above as the tube, so the panel starts at 1. The maximum keeps the end of
    // the range from falling below its start.
    mWidgetMgr->drawLayerRange(mSpriteBatch, 1, std::max(1, mWidgetMgr->getLayerCount()));
    mSpriteBatch.flush();
    // Called after the panel's sprites have been flushed, so what it draws comes later than they
    // do.
    _drawBonusCharacters();
}

// Widget 30 is kept out of the common focus handling. Taps on it still reach handleEvent, which
// passes them to _tapCharacter.
void Screen_Popup::handleFocus(Widget* widget, Quendal::FocusEvent event) {
    if (widget != nullptr && widget->getWidgetNameAsInt() == 30) return;
    ZQScreen::handleFocus(widget, event);
}

void Screen_Popup::handleEvent(int widgetId, const Widget::WidgetActionRet&, Widget*) {
    // Once a return to play is chosen, further presses are ignored. A second one would restart the
    // outro and could change the choice between replay and next level.
    if (mReturnToGameScreen) return;
    switch (widgetId) {
        case 30:
        case 35:
        case 36: _tapCharacter(widgetId); break;
        case 300:
            // The replay does not start here. These flags wait until the outro timer crosses zero
            // in update, which then calls replayLevel.
            mReturnToGameScreen = true;
            mReplayChosen = true;
            _animateWidgetsOut(Vector2(0.0f, -2.0f));
            if (mLikedThisSession) _send(MID_RequestLevelLikeState, _levelIds());
            if (mAgentActor != nullptr) mAgentActor->playAnimationFromGroup("TubeExitReplay", Quendal::APM_ONCE, 1, true);
            break;
        case 301:
            // If the next level can be entered, update starts it after the outro, and the
            // challenge state is cleared first so that it does not carry over. Otherwise chapter
            // select is opened at once.
            if (GameSettings::nextLevelUnlockable()) {
                mReturnToGameScreen = true;
                mReplayChosen = false;
                GameSettings::currentLevelIsChallenge = false;
                GameSettings::currentLevelChallengeID = -1;
            } else {
                ScreenSettings::goChapterSelect(false, PropertyList());
            }
            if (mAgentActor != nullptr) mAgentActor->playAnimationFromGroup("TubeExit", Quendal::APM_ONCE, 1, true);
            _animateWidgetsOut(Vector2(0.0f, 2.0f));
            break;
        case 302: {
            _animateWidgetsOut(Vector2(0.0f, -2.0f));
            if (!GameSettings::currentLevelIsChallenge) {
                backKeyPressed();
                break;
            }
            // Looks up the pack of the current level, with its name bound to the placeholder. A
            // non-zero value in the column leaves the way the back key does, and zero goes to
            // chapter select.
            Quendal::DatabaseIterator row(
                Quendal::MAIN_DATABASE_ID, TK::LevelPackInfoColumns[4], "LevelPackInfo",
                TK::LevelPackInfoColumns[2] + " = ?",
                Quendal::DatabaseValues{Quendal::DatabaseValue(GameSettings::currentLevelPackName)});
            if (!row.next()) {
                // Without the pack's row nothing would leave, and the popup
                // would sit there with every widget slid away.
                Logger::printf(kScreenPopupTag, Logger::SEV_WARN,
                               "no pack row for '%s'; leaving as the back key does\n",
                               GameSettings::currentLevelPackName.c_str());
                backKeyPressed();
            } else if (row.getIntAtIndex(0) != 0) {
                backKeyPressed();
            } else {
                ScreenSettings::goChapterSelect(false, PropertyList());
            }
            // Cleared after the way out has been chosen, so the challenge state is still in place
            // while the screen change is requested.
            GameSettings::currentLevelIsChallenge = false;
            GameSettings::currentLevelChallengeID = -1;
            break;
        }
        case 303: {
            const int challengeStory = GameSettings::currentChallengeStoryLine;
            if (GameSettings::currentLevelIsChallenge || (mIsBonus && GameSettings::currentStoryline == 1001) ||
                (mIsBonus && challengeStory == 1002)) {
                // The challenge list belongs to the challenge's own storyline, so the current
                // storyline is switched before that screen is opened.
                GameSettings::currentStoryline = challengeStory;
                ScreenSettings::goChallenges(303);
            } else {
                ScreenSettings::goCollectiblesWithType(303, true);
            }
            break;
        }
        case 304: ScreenSettings::goHub(false, PropertyList()); break;
        case kLikeButton: {
            // One like at a time. The flag is cleared when the like is done, when the login fails
            // or when there is no connection.
            if (mLikePending) break;
            PropertyList event;
            event.setValueForKey("Event", "navigation_action");
            event.setValueForKey("player_id", "NULL");
            event.setValueForKey("target_id", "NULL");
            event.setValueForKey("button_pressed", "like_button");
            event.setValueForKey("from_location", GameSettings::currentLevelPackName);
            event.setValueForKey("message", GameSettings::currentLevelIndex + 1);
            _send(MID_LogAnalyticsEvent, event);
            if (Widget* like = _widget(kLikeButton)) {
                like->setEnabled(false);
                like->mVisible = false;
            }
            // The button disappears at once, before anything has been sent. The like itself goes
            // out after the connection test has been answered, and each way of failing brings the
            // button back through _showLikeButton.
            mUserLikes = true;
            mLikePending = true;
            _send(MID_NetworkConnectionTest);
            break;
        }
        default: break;
    }
}

void Screen_Popup::backKeyPressed() {
    // Several paths lead here, among them button 302 and the back key, and one navigation is
    // enough. The target depends on the level: chapter select for a bonus level, the hub for a
    // secret one, level select for the rest.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    if (mIsBonus) {
        ScreenSettings::goChapterSelect(false, PropertyList());
    } else if (GameSettings::currentLevelIsSecret) {
        ScreenSettings::goHub(false, PropertyList());
    } else {
        ScreenSettings::goLevelSelect(false, PropertyList());
    }
}

PropertyList Screen_Popup::_levelIds() const {
    PropertyList ids;
    ids.setValueForKey("LevelPackID", GameSettings::currentLevelPackFacebookName);
    // The stored index starts at 0 and the level number that is sent starts at 1, so index 4 is
    // sent as 5.
    ids.setValueForKey("LevelID", GameSettings::currentLevelIndex + 1);
    return ids;
}

void Screen_Popup::_showLikeButton() {
    if (Widget* like = _widget(kLikeButton)) {
        like->setEnabled(true);
        like->mVisible = true;
    }
}

// Handles the answers to what this popup requested, along with the dialogue replies. Since
// messages are broadcast, each case first checks that the answer concerns this popup: by dialogue
// ID, or by the flags for a like, a like state or posts still waiting.
bool Screen_Popup::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenPopupTag, message);
    const PropertyList& p = message.mProperties;
    switch (message.mID) {
        case MID_NotifyGuidedAccess: {
            // The challenge view has hidden the like widgets, and the branch below would show them
            // again.
            if (GameSettings::currentLevelIsChallenge) return false;
            Widget* like = _widget(kLikeButton);
            Widget* label = _widget(kLikeLabel);
            if (intValue(p, "enabled", 0) != 0) {
                if (like != nullptr) {
                    like->mVisible = false;
                    like->setEnabled(false);
                }
                if (label != nullptr) label->mVisible = false;
            } else {
                // mLikeHidden is set once the player's like is known, so the end of guided access
                // does not bring back a button that has done its work.
                if (like != nullptr && !mLikeHidden && likeFeatureOn()) {
                    like->mVisible = true;
                    like->setEnabled(true);
                }
                if (label != nullptr && likeFeatureOn()) label->mVisible = true;
            }
            return false;
        }
        case MID_DialogueYes:
            if (intValue(p, "ID", 0) != kDialoguePublishPrompt) return false;
            // The player agreed only now: that is when publishing is allowed.
            GameSettings::setAllowFacebookPublishing(1);
            _publishLevelResultsToFacebook();
            return true;
        case MID_DialogueNo:
            if (intValue(p, "ID", 0) != kDialoguePublishPrompt) return false;
            // Storing 0 also keeps the prompt from returning, because it opens only while the
            // stored value is -1.
            GameSettings::setAllowFacebookPublishing(0);
            mGoProfileTimer = 0.1f;
            return true;
        case MID_NotifyFacebookLoggedIn: {
            const bool loggedIn = intValue(p, "isLoggedIn", 0) >= 1;
            // Resumes what was waiting for the login. If the login failed, the pending like is
            // given up and its button returns, while queued posts stay in the list.
            if (mLikePending || !mFacebookActions.empty()) {
                if (loggedIn) {
                    _doFacebookActions();
                } else if (mLikePending) {
                    mLikePending = false;
                    _showLikeButton();
                }
            }
            mNotLoggedIn = !loggedIn;
            return false;
        }
        case MID_NotifyLevelLikeState: {
            mUserLikes = intValue(p, "UserLikes", 0) == 1;
            const std::string format = Quendal::TextManager::getString(mUserLikes ? "FB_POST_LIKE" : "FB_PRE_LIKE");
            int count = intValue(p, "NumberLikes", 0);
            // The text names the other people, so the player's own like is taken off: 12 likes
            // including the player's become 11. If the numbers do not fit together and the result
            // is negative, the label is left alone.
            if (mUserLikes) --count;
            if (count >= 0 && !mReturnToGameScreen) {
                mLikeCount = count;
                _updateFacebookLikeLabel(format);
                if (auto* label = dynamic_cast<Widget_Label*>(_widget(kLikeLabel))) {
                    ScreenSettings::wrapTextInLabel(label, 0.9f);
                }
                if (mUserLikes) _hideLikeAndEnlargenLikeLabel();
            }
            return true;
        }
        case MID_NotifyLikeDone:
            mLikePending = false;
            if (intValue(p, "LikeSuccessful", 0) == 1) {
                _hideLikeAndEnlargenLikeLabel();
                mLikedThisSession = true;
                if (GameSettings::getAllowFacebookPublishing() == -1) {
                    // Nothing is stored until the player answers the prompt.
                    PropertyList dialogue;
                    dialogue.setValueForKey("ID", kDialoguePublishPrompt);
                    dialogue.setValueForKey("DialogueType", 4);
                    dialogue.setValueForKey("Header", Quendal::TextManager::getString("FB_POST_PROMPT_TITLE"));
                    dialogue.setValueForKey("Body", Quendal::TextManager::getString("FB_POST_PROMPT_BODY"));
                    ScreenSettings::goDialogue(dialogue);
                }
            } else {
                _showLikeButton();
            }
            return false;
        case MID_NotifyFacebookActionPublished: _publishNextFacebookAction(); return false;
        case MID_NotifyNetworkConnectionTest: {
            // Other screens may ask for a connection test too, so the result is ignored when
            // nothing here is waiting for it.
            if (!likeFeatureOn() || !(mWantLikeState || mLikePending || !mFacebookActions.empty())) return false;
            const bool connected = intValue(p, "IsConnected", 0) != 0;
            if (connected) {
                // Each answer serves one purpose, in this order: fetch the like state, log in, or
                // carry out the like and the posts. After a login request the work goes on when
                // the login notice arrives.
                if (mWantLikeState) {
                    mWantLikeState = false;
                    _send(MID_RequestLevelLikeState, _levelIds());
                } else if (mNotLoggedIn) {
                    _send(MID_FacebookLogin);
                } else {
                    _doFacebookActions();
                }
                return false;
            }
            if (mWantLikeState) {
                mWantLikeState = false;
                // Offline the count cannot be fetched, but the button is still offered. Pressing
                // it starts a connection test of its own.
                if (!GameSettings::currentLevelIsChallenge) _showLikeButton();
                return false;
            }
            if (mLikePending) {
                Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(12, 1.0f, 1.0f);
                PropertyList dialogue;
                dialogue.setValueForKey("DialogueType", 0);
                dialogue.setValueForKey("Header", Quendal::TextManager::getString("WHOOPS"));
                dialogue.setValueForKey("Body", Quendal::TextManager::getString("ERROR_NETWORK"));
                dialogue.setValueForKey("ID", kDialogueNetworkError);
                ScreenSettings::goDialogue(dialogue);
                mLikePending = false;
                if (!GameSettings::currentLevelIsChallenge) _showLikeButton();
                return false;
            }
            // Without a connection the queued posts are dropped, not kept for a later attempt.
            mFacebookActions.clear();
            return true;
        }
        default: return false;
    }
}

// A pending like goes before the posts. mPublishingStarted makes sure the chain of posts is begun
// once, since each published notice already sends the next one, and a second start would run two
// chains at the same time.
void Screen_Popup::_doFacebookActions() {
    if (mLikePending) {
        _send(MID_LikeLevel, _levelIds());
    } else if (!mFacebookActions.empty() && !mPublishingStarted) {
        mPublishingStarted = true;
        _publishNextFacebookAction();
    }
}

void Screen_Popup::_publishNextFacebookAction() {
    if (mFacebookActions.empty()) return;
    // Copied before pop_back, which destroys the element. Posts are taken from the end, so the one
    // queued last is sent first. It leaves the list before it is sent, so a failed post is not
    // repeated.
    const PropertyList post = mFacebookActions.back();
    mFacebookActions.pop_back();
    _send(MID_PublishFacebookAction, post);
}

PropertyList Screen_Popup::_post(const std::string& action, const std::string& object, const std::string& title,
                                 const std::string& album, int caption) const {
    PropertyList post;
    post.setValueForKey("ActionType", action);
    post.setValueForKey("ObjectType", object);
    post.setValueForKey("ObjectTitle", title);
    post.setValueForKey("AlbumName", album);
    post.setValueForKey("PhotoCaption", caption);
    post.setValueForKey("Locale", Quendal::TextManager::getISOLanguageCountryCodeForCurrentLanguage());
    return post;
}

void Screen_Popup::_publishLevelResultsToFacebook() {
    Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
    // Only a stored 1 permits posting; both a refusal and an unanswered prompt end here. The
    // finished achievements are cleared so that they do not pile up for a later results screen.
    if (GameSettings::getAllowFacebookPublishing() != 1) {
        achievements->clearCompletedAchievementsToPublishToFacebook();
        return;
    }
    // Fetches one integer by a text key. -1 stands for no matching row and is passed on as the
    // caption like any other id.
    auto firstInt = [](const std::string& column, const std::string& table, const std::string& keyColumn,
                       const std::string& key) {
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, column, table, keyColumn + " = ?",
                                      Quendal::DatabaseValues{Quendal::DatabaseValue(key)});
        return row.next() ? row.getIntAtIndex(0) : -1;
    };
    const int story = GameSettings::currentStoryline;
    if (mIsFirstCollectible && !mCollectibleID.empty()) {
        int id = -1;
        std::string album = "Secret Files";
        if (story == 1001) {
            // Storyline 1001 keeps its collectibles in a table with different columns. The other
            // storylines share one set of columns and differ in table and album name.
            id = firstInt(TK::EvilObjectInfoColumns[0], "EvilObjectInfo", TK::EvilObjectInfoColumns[1], mCollectibleID);
            album = "Evil Agent Files";
        } else {
            const std::string table = story == 1002 ? "AgentsCollectibleInfo" : "CollectibleInfo";
            id = firstInt(TK::CollectibleInfoColumns[0], table, TK::CollectibleInfoColumns[6], mCollectibleID);
            if (story == 1002) album = "Agents Secret Files";
        }
        mFacebookActions.push_back(_post("find", "collectible",
                                         Quendal::TextManager::getString("NAME_" + mCollectibleID), album, id));
    }
    if (mIsFirstTrignome && mStars == 3) {
        mFacebookActions.push_back(_post("tri_gnome", "level",
                                         Quendal::TextManager::getString(GameSettings::currentLevelName),
                                         GameSettings::currentLevelPackFacebookName,
                                         GameSettings::currentLevelIndex + 1));
    }
    for (const Quendal::Achievement* achievement : achievements->getCompletedAchievementsToPublishToFacebook()) {
        if (achievement == nullptr) continue;
        const int rowid = firstInt(TK::AchievementsColumns[0], "Achievements", TK::AchievementsColumns[1],
                                   achievement->mID);
        mFacebookActions.push_back(_post("succeed_in", "achievement", Quendal::TextManager::getString(achievement->mID),
                                         "Tovik Achievements", rowid));
    }
    // This method can run twice for one popup, at layout load and after the player agrees to
    // publish. Clearing the list keeps the achievements from being queued again.
    achievements->clearCompletedAchievementsToPublishToFacebook();
    _send(MID_NetworkConnectionTest);
}

// Shortens large counts to one decimal: 12345 becomes 12.3K and 1500000 becomes 1.5M. Counts below
// 10000 are written in full. A trailing .0 is cut, so 9999 stays 9999 and 10000 becomes 10K.
std::string Screen_Popup::likeCountText(int count) {
    double x = count;
    const char* suffix = "";
    if (count >= 1000000) {
        x = count * 0.000001;
        suffix = "M";
    } else if (count >= 10000) {
        x = count * 0.001;
        suffix = "K";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", x);
    std::string number = text;
    if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) number.resize(number.size() - 2);
    return number + suffix;
}

// Replaces the first %s by plain text search. The translated string is not used as a printf
// format, so other percent signs in it do no harm. The result is cut to 511 characters.
std::string Screen_Popup::fillFormat(const std::string& format, const std::string& value) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    if (text.size() > 511) text.resize(511);
    return text;
}

void Screen_Popup::_updateFacebookLikeLabel(const std::string& format) {
    if (auto* label = dynamic_cast<Widget_Label*>(_widget(kLikeLabel))) {
        label->setText(fillFormat(format, likeCountText(mLikeCount)));
    }
}

// Lets the label take over the space of the button it outlives. The new box encloses both: a
// button centred at x 100 with width 40 and a label at 200 with width 100 span 80 to 250, which
// gives centre 165 and width 170.
void Screen_Popup::_hideLikeAndEnlargenLikeLabel() {
    Widget* like = _widget(kLikeButton);
    auto* label = dynamic_cast<Widget_Label*>(_widget(kLikeLabel));
    if (like != nullptr && label != nullptr) {
        const Vector2 a = like->getLocalPosition();
        const Vector2 b = label->getLocalPosition();
        const Vector2 sa = like->getSize() * 0.5f;
        const Vector2 sb = label->getSize() * 0.5f;
        const Vector2 low(std::min(a.X - sa.X, b.X - sb.X), std::min(a.Y - sa.Y, b.Y - sb.Y));
        const Vector2 high(std::max(a.X + sa.X, b.X + sb.X), std::max(a.Y + sa.Y, b.Y + sb.Y));
        if (mEnlargeLikeLabel) {
            const Vector2 centre = (low + high) * 0.5f;
            label->setLocalPosition(centre);
            const Vector2 scale = label->getWorldScale();
            const Vector2 size = high - low;
            // The base size is given before scaling, so the wanted size is divided by the label's
            // world scale. An axis with scale 0 uses the size as it is to avoid the division.
            label->setBaseSize(Vector2(scale.X != 0.0f ? size.X / scale.X : size.X,
                                       scale.Y != 0.0f ? size.Y / scale.Y : size.Y));
            auto record = mWidgetAnimations.find(label);
            // The slide record still holds the old position and would pull the label back to it
            // during the entrance, so its X is moved along.
            if (record != mWidgetAnimations.end()) record->second.basePosition.X = centre.X;
        }
    }
    if (like != nullptr) like->mVisible = false;
    mLikeHidden = true;
    _updateFacebookLikeLabel(Quendal::TextManager::getString("FB_POST_LIKE"));
    // Wrapping comes last because it depends on both the new width and the new text.
    if (label != nullptr) ScreenSettings::wrapTextInLabel(label, 0.9f);
}

}  // namespace Tovik
