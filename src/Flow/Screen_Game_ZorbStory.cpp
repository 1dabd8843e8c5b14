/*
 * Runs the play screen whose character is the villain, and above all his talk. A voice line about
 * to play is matched to a row of mTalkAnimations, which gives its delay, its number of in and out
 * parts and whether it fires the beam. _playTalkAnimation starts the first part,
 * _handleAnimationEvent strings the remaining parts and the loop together by armature name, and
 * _stopTalkAnimation plays the way out. mTalkStarted spans that talk and holds back the restart
 * after a loss until the line has been stopped.
 */
#include "Flow/Screen_Game_ZorbStory.h"

#include "Animation/Animation.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/StoryCharacterControls.h"
#include "Flow/VoiceController.h"
#include "Interactive/EvilObject.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Sound/SoundManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"

#include <cstdio>

namespace Tovik {

using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

const int kVillainId = 1001;
// The button over him sits a little to his right, where his body is.
const Vector2 kButtonOffset(2.0f, 0.0f);

}  // namespace

Screen_Game_ZorbStory::Screen_Game_ZorbStory() {
    // Which line sets off which talk: the fail lines fire the beam, the
    // agents' lines get his turn towards them and back.
    mTalkAnimations = {
        {"fail_hot", 0.4f, 1, -1, true},   {"fail_cold", 0.6f, 1, -1, true},
        {"fail_water", 0.8f, 1, -1, true}, {"fail_water_klunder", 1.4f, 2, -1, true},
        {"Klunder", 1.1f, 1, 1, false},    {"Velsha", 1.1f, 1, 1, false},
    };
}

// Finished events name the armature, so an actor's animation name is translated before it is
// stored for comparison.
std::string Screen_Game_ZorbStory::_armatureNameOf(const std::string& actorAnimation) const {
    return mCharacter != nullptr ? mCharacter->getArmatureNameForAnimation(actorAnimation) : std::string();
}

void Screen_Game_ZorbStory::_playIdle() {
    if (mCharacter == nullptr) return;
    mCharacter->playAnimationFromGroup("Idle", SkeletonActor::AS_SOUND_ON, Quendal::APM_ONCE, 1, false);
}

// The first row that matches either name wins. The fail rows stand before the speakers' rows, so a
// line with the key fail_hot spoken by Klunder gets the fail_hot row and not Klunder's. The
// pointer refers into mTalkAnimations and is null when nothing matches.
const Screen_Game::talkAnimParams* Screen_Game_ZorbStory::findTalkRow(const std::string& key,
                                                                      const std::string& character) const {
    for (const talkAnimParams& row : mTalkAnimations) {
        if (row.name == key || row.name == character) return &row;
    }
    return nullptr;
}

// The villain's slot in the world decides whether there is a character at all; without one
// mCharacter stays null, and the methods below have to cope with that.
void Screen_Game_ZorbStory::_loadCharacter() {
    mCharacterListener.revoke();
    mCharacter = nullptr;
    if (mWorld == nullptr || mWorld->mVillainActor == nullptr) return;
    mCharacter = Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(kVillainId);
    if (mCharacter != nullptr && mCharacter->getSkeleton() != nullptr) {
        mCharacterListener = mCharacter->getSkeleton()->getAnimationManager().listen(
            reinterpret_cast<unsigned long>(this), Quendal::makeCallback(this, &Screen_Game::_animationEventCallback));
    }
}

void Screen_Game_ZorbStory::_loadLevelPart2(void* parameters) {
    // Nothing to interrupt until a particle has reached a generator.
    mInterruptionTimer = TK::INTERRUPTION_TIMEOUT;
    Screen_Game::_loadLevelPart2(parameters);
}

void Screen_Game_ZorbStory::_finalLoadStep() {
    Screen_Game::_finalLoadStep();
    _setupCollectibleHud();
    GameSettings::ignorePauseMenu = false;
}

void Screen_Game_ZorbStory::_updateCharacterButtonPlacement() {
    StoryCharacterControls::placeButton(*this, mCharacter, kButtonOffset, TK::ZORB_PORTAL_TOUCH_SIZE_IN_GRID_CELLS);
}

void Screen_Game_ZorbStory::_focusOnCharacter(bool stay) { StoryCharacterControls::focus(*this, mCharacter, stay); }

void Screen_Game_ZorbStory::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret,
                                        Quendal::Widget* widget) {
    if (ret.valBool) {
        if (widgetId == 240) {
            if (StoryCharacterControls::tap(*this, mCharacter, mIdleTapPlaying)) mIdleTapPlaying = true;
        } else if (widgetId == 200 && mCharacter != nullptr && !mIsTalking) {
            // He stops what he was doing while the game waits.
            _playIdle();
            Quendal::SoundManager::getInstancePtr()->setVoicesPaused(true);
            NotificationSingleton::getInstancePtr()->hideSubtitle();
        } else if (widgetId == 210 || widgetId == 211) {
            // The retry stops the line: the restart must not wait for its chain.
            mTalkStarted = false;
            mFailTalkPending = false;
        }
    }
    // The base comes last, so on a retry the talk flags are already down when it acts on the
    // button.
    Screen_Game::handleEvent(widgetId, ret, widget);
}

// Win lines keep their own delay and leave the talk key alone. For other lines a matching row
// replaces the delay in the caller's structure and is copied to mTalkParams, from which the part
// counts and the beam flag are read later.
void Screen_Game_ZorbStory::_voiceWillPlayCallback(void* parameters) {
    auto* line = static_cast<VoiceController::VoiceWillPlayParameters*>(parameters);
    if (line == nullptr || mSuspended) return;
    const int type = line->locationType;
    if (type != TK::VL_Zorb_LevelWin && type != TK::VL_Zorb_LevelWin_Bonus) {
        mTalkAnimationKey = line->animation;
        if (const talkAnimParams* row = findTalkRow(mTalkAnimationKey, line->character)) {
            line->delay = row->voiceDelay;
            mTalkParams = *row;
        }
    }
    if (mIsTalking) return;
    // Set before the talk is started, because it lets a fail line through although mTalkStarted is
    // still set from an earlier one.
    if (type == TK::VL_Zorb_LevelFail || type == TK::VL_Zorb_LevelFail_Bonus) mFailTalkPending = true;
    _playTalkAnimation(line->character);
}

// A row found by its key gives names such as TalkIn_fail_hot and TalkLoop_fail_hot and no out
// animation. A row found by the speaker, say Klunder, gives TalkIn, TalkKlunderLoop and TalkOut.
// The counts come from mTalkParams, so _voiceWillPlayCallback must have filled it first.
void Screen_Game_ZorbStory::_playTalkAnimation(std::string& name) {
    mTalkInAnimation = "TalkIn_" + mTalkAnimationKey;
    mTalkLoopAnimation = "TalkLoop_" + mTalkAnimationKey;
    mTalkOutAnimation.clear();
    if (mHasWon || mSuspended || (mTalkStarted && !mFailTalkPending) || mCharacter == nullptr) return;
    if (const talkAnimParams* row = findTalkRow(mTalkAnimationKey, name)) {
        if (row->name == name) {
            mTalkInAnimation = "TalkIn";
            mTalkLoopAnimation = "Talk" + name + "Loop";
            mTalkOutAnimation = "TalkOut";
        }
        mTalkInRemaining = mTalkParams.inParts;
        mTalkOutRemaining = mTalkParams.outParts;
        mTalkFiresBeam = mTalkParams.firesBeam;
        mCharacter->playAnimation(mTalkInAnimation, 0.0f, Quendal::APM_ONCE, 1, true);
        mTalkInAnimation = _armatureNameOf(mTalkInAnimation);
    } else {
        // A key of no row names an animation of its own, which loops. It has
        // no out parts: when the line ends he goes back to his idle rather
        // than mouthing on in silence by what an earlier line left here.
        mTalkOutRemaining = 0;
        if (!mTalkAnimationKey.empty()) {
            mCharacter->playAnimation(mTalkAnimationKey, 0.0f, Quendal::APM_LOOP, -1, false);
        }
    }
    mIsTalking = true;
    mTalkStarted = true;
}

// With one out part TalkOut is played and the count drops to 0, so its end starts nothing more. A
// count of 0 goes straight to idle, while a negative count does neither. stopVO goes to idle
// whatever the count. Clearing mTalkStarted at the end is what frees the restart after a loss.
void Screen_Game_ZorbStory::_stopTalkAnimation(bool force) {
    if (!mIsTalking) return;
    if (mHasLost) mFailAnimationDone = true;
    if (GameSettings::stopVO) {
        _playIdle();
    } else if (!mHasWon && !(mSuspended && !force) && mCharacter != nullptr) {
        if (mTalkOutRemaining > 0 && !mTalkOutAnimation.empty()) {
            mCharacter->playAnimation(mTalkOutAnimation, 0.0f, Quendal::APM_ONCE, 1, true);
            mTalkOutAnimation = _armatureNameOf(mTalkOutAnimation);
            --mTalkOutRemaining;
        } else if (mTalkOutRemaining == 0) {
            _playIdle();
        }
    }
    mIsTalking = false;
    mTalkStarted = false;
    mFailTalkPending = false;
    mTalkAnimationKey.clear();
}

void Screen_Game_ZorbStory::_handleAnimationEvent(Quendal::AnimationCallbackParameters* params) {
    if (params == nullptr || params->animation == nullptr || mCharacter == nullptr) return;
    const std::string name = params->animation->getName();
    if (params->event == Quendal::AET_MARKER) {
        // The first marker of a fail talk is the moment the beam strikes.
        if (params->animation->getLastPassedMarker() == 0 && mTalkFiresBeam && mWorld != nullptr) {
            mWorld->hideBeamSprite();
            if (mWorld->mEvilObject != nullptr) mWorld->mEvilObject->transformToEvil();
            // Cleared so that the beam strikes once in a talk, even if a later animation passes
            // its first marker too.
            mTalkFiresBeam = false;
        }
        return;
    }
    if (params->event != Quendal::AET_FINISHED) return;
    mIdleTapPlaying = false;
    if (!mTalkInAnimation.empty() && name == mTalkInAnimation) {
        // A table row with no parts still goes on to the loop.
        if (--mTalkInRemaining <= 0) {
            mCharacter->playAnimation(mTalkLoopAnimation, 0.0f, Quendal::APM_LOOP, -1, true);
            mTalkInAnimation.clear();
        } else {
            // With inParts 2, the end of the first part leaves 1 remaining, so the suffix is 2 - 1
            // and "_1" is added to the current name. The end of that part brings the count to 0
            // and starts the loop.
            const std::string next =
                mCharacter->getCurrentAnimationName() + "_" + std::to_string(mTalkParams.inParts - mTalkInRemaining);
            mCharacter->playAnimation(next, 0.0f, Quendal::APM_ONCE, 1, true);
            mTalkInAnimation = _armatureNameOf(next);
        }
    } else if (!mTalkOutAnimation.empty() && name == mTalkOutAnimation && mTalkOutRemaining > 0) {
        // _stopTalkAnimation has already counted the first out part. With outParts 2 it leaves 1,
        // so TalkOut is followed by TalkOut_1 and the count reaches 0.
        const std::string next =
            mCharacter->getCurrentAnimationName() + "_" + std::to_string(mTalkParams.outParts - mTalkOutRemaining);
        mCharacter->playAnimation(next, 0.0f, Quendal::APM_ONCE, 1, true);
        mTalkOutAnimation = _armatureNameOf(next);
        --mTalkOutRemaining;
    }
}

// The timer rests at INTERRUPTION_TIMEOUT. A particle reaching a generator sets it to 0, and each
// new one does so again, so the event comes only once the flow has stopped for the whole timeout.
// If a voice is playing at that moment the event is dropped, not put off.
void Screen_Game_ZorbStory::_updateIdleTimer(float dt) {
    if (mWorld != nullptr && mWorld->getJustAddedParticleToGenerator()) {
        mWorld->setJustAddedParticleToGenerator(false);
        mInterruptionTimer = 0.0f;
    }
    if (mInterruptionTimer < TK::INTERRUPTION_TIMEOUT) {
        mInterruptionTimer += dt;
        if (mInterruptionTimer >= TK::INTERRUPTION_TIMEOUT) {
            mInterruptionTimer = TK::INTERRUPTION_TIMEOUT;
            if (!VoiceController::getInstancePtr()->voiceIsPlaying() && !mHasWon && !mHasLost) {
                _goInterruptionEvent(false);
            }
        }
    }
    Screen_Game::_updateIdleTimer(dt);
}

// Force overrides a running idle variation or idle tap, but not a win animation. The voice event
// is offered the level's key and, if there is one, the world's location tag in lower case.
void Screen_Game_ZorbStory::_goInterruptionEvent(bool force) {
    if (mCharacter == nullptr) return;
    if (mCharacter->isCurrentAnimationMemberOfGroup("Win")) return;
    if (!force && (mCharacter->isCurrentAnimationMemberOfGroup("IdleVariation") ||
                   mCharacter->isCurrentAnimationMemberOfGroup("IdleTap"))) {
        return;
    }
    mCharacter->playAnimationFromGroup("Interrupted", SkeletonActor::AS_SOUND_ON, Quendal::APM_ONCE, 1, true);
    std::vector<std::string> locations{_levelKey()};
    const std::string tag =
        mWorld != nullptr ? Quendal::StringHelper::toLower(mWorld->getWorldlocationTag()) : std::string();
    if (!tag.empty()) locations.push_back(tag);
    VoiceController::getInstancePtr()->notifyEvent(TK::VL_Zorb_Interrupted, locations, force, true, 0.0f);
}

void Screen_Game_ZorbStory::_goGameIntro() { _goIntroVoice(); }

void Screen_Game_ZorbStory::_goIdleEvent(bool force) {
    if (StoryCharacterControls::idleEventAllowed(mCharacter, force)) Screen_Game::_goIdleEvent(force);
}

// Only reason 1 looks at the generator: without black ooze among its fluids, running out is an
// unknown_failure. Reason 2 has no case of its own and ends in the default.
std::string Screen_Game_ZorbStory::failureType(int reason, bool generatorTakesBlackOoze) {
    switch (reason) {
        case 1:
            std::printf("OutOfFluids\n");
            return generatorTakesBlackOoze ? "out_of_blackooze" : "unknown_failure";
        case 3:
            return "hot_ooze";
        case 4:
            return "cold_ooze";
        case 5:
            return "water";
        default:
            return "unknown_failure";
    }
}

void Screen_Game_ZorbStory::_gameLost() {
    if (mOutcomeTime != 0.0f || mHasLost) return;
    // He has no fail animation of his own: the base marks it done, and the
    // fail line's talk holds the restart instead.
    Screen_Game::_gameLost();
    bool takesBlackOoze = false;
    if (mWorld != nullptr) {
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object != nullptr && object->mObjectType == InteractiveObject::OT_GENERATOR) {
                // The first generator found decides, and any others are not looked at.
                takesBlackOoze = static_cast<Generator*>(object)->mAllowedFluids.count(TK::FluidType(2)) != 0;
                break;
            }
        }
    }
    const int reason = mWorld != nullptr && mWorld->mGameState != nullptr ? mWorld->mGameState->mLoseReason : 0;
    const std::string type = failureType(reason, takesBlackOoze);
    _sendAnalytics("fail", type, nullptr);
    VoiceController::getInstancePtr()->notifyEvent(
        _isBonusLevel() ? TK::VL_Zorb_LevelFail_Bonus : TK::VL_Zorb_LevelFail, type, false, true, 0.0f);
}

// No minimum time applies here: the restart waits for silence, mFailAnimationDone and the end of
// the talk. mOutcomeTime and mHasLost are both reset because _gameLost ignores a loss while either
// is set.
void Screen_Game_ZorbStory::_updateLostState(float) {
    if (VoiceController::getInstancePtr()->voiceIsPlaying() || !mHasLost || !mFailAnimationDone || mTalkStarted) {
        return;
    }
    mOutcomeTime = 0.0f;
    replayLevel(true);
    mHasLost = false;
    mTalkStarted = false;
    mFailTalkPending = false;
}

// The results depend on WIN_DURATION alone, not on an animation's end, and mResultsPushed stops
// later frames from pushing them again. A bonus level returns before the zoom and the music fade.
void Screen_Game_ZorbStory::_updateWonState(float) {
    GameSettings::ignorePauseMenu = true;
    if (mOutcomeTime > WIN_DURATION && !mResultsPushed) _pushLevelResultsScreen();
    if (_isBonusLevel()) return;
    if (mOutcomeTime > 3.0f * WIN_ZOOM_DELAY && !mWinZoomDone) {
        mWinZoomDone = true;
        mSliderShown = false;
        _focusOnCharacter(true);
    }
    _fadeMusicDuringWin();
}

}  // namespace Tovik
