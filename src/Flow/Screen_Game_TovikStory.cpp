/*
 * Drives the character at the goal through a level: it comes in by tube or rock, lands, talks
 * while voice lines play, and acts out the loss or the win. The steps are chained mainly by
 * animation events: a method starts an animation and stores its armature name, and
 * _handleAnimationEvent compares a finished animation with the stored names to choose what
 * follows. _updateCharacter moves the tube travel on each frame, while _updateLostState and
 * _updateWonState go by mOutcomeTime. mInTube and mAtRock tell the win code whether an exit is
 * under way; when neither is set it calls _finishWin directly.
 */
#include "Flow/Screen_Game_TovikStory.h"

#include "Animation/Animation.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/StoryCharacterControls.h"
#include "Flow/VoiceController.h"
#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"

#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

const int kChords = 500;
const Quendal::Color kDoorFlashOn(255, 32, 32, 255);
const Quendal::Color kDoorFlashOff(128, 0, 0, 255);

Door* firstPortalDoor(World* world) {
    if (world == nullptr || world->mGoals.empty() || world->mGoals.front() == nullptr) return nullptr;
    Portal* portal = world->mGoals.front();
    return portal->mDoors.empty() ? nullptr : portal->mDoors.front();
}

}  // namespace

// The old listener is revoked before the pointer is replaced, so no callback stays tied to an
// earlier actor. The world's actor slot only shows whether the level has this character; the actor
// itself comes from the CharacterManager by id.
void Screen_Game_TovikStory::_loadCharacter() {
    mCharacterListener.revoke();
    mCharacter = nullptr;
    if (mWorld == nullptr) return;
    WorldCharacter* worldCharacter = _characterId() == 1002 ? mWorld->mAgentActor : mWorld->mHeroActor;
    if (worldCharacter == nullptr) return;
    mCharacter = Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(_characterId());
    if (mCharacter != nullptr && mCharacter->getSkeleton() != nullptr) {
        mCharacterListener = mCharacter->getSkeleton()->getAnimationManager().listen(
            reinterpret_cast<unsigned long>(this), Quendal::makeCallback(this, &Screen_Game::_animationEventCallback));
    }
}

// Finished events carry the armature's name while playAnimation takes the actor's, so the chains
// compare against this value. An index outside the list, such as -1, gives an empty string, which
// callers take as nothing to wait for.
std::string Screen_Game_TovikStory::_currentArmatureName() const {
    if (mCharacter == nullptr) return std::string();
    const int index = mCharacter->getCurrentAnimation();
    const std::vector<std::string>& names = mCharacter->getArmatureNames();
    if (index < 0 || index >= int(names.size())) return std::string();
    return names[size_t(index)];
}

bool Screen_Game_TovikStory::_headUpFor(AnimateTovikHeadPreference head) const {
    if (head == HEAD_DOWN) return false;
    if (head == HEAD_UP) return true;
    // rand() % 101 yields 0 to 100, and 51 to 100 count as head up: 50 values of 101, just under
    // an even chance.
    return std::rand() % 101 > 50;
}

int& Screen_Game_TovikStory::_characterDrawLayer() { return mWorld->mHeroDrawLayer; }

Vector2 Screen_Game_TovikStory::_landingOffset() const { return TK::GRELM_OFFSET; }

// Multiplies the present scale instead of setting it, so repeated calls pile up. With a tube scale
// of 0.75 a skeleton at 1.0 enters the tube at 0.75, and the landing's factor of 1 / 0.75 brings
// it back to 1.0.
void Screen_Game_TovikStory::_scaleCharacter(float factor) {
    if (mCharacter == nullptr || mCharacter->getSkeleton() == nullptr) return;
    Quendal::Skeleton* skeleton = mCharacter->getSkeleton();
    skeleton->setLocalScale(skeleton->getLocalScale() * factor);
}

// The tube exit, the rock animation, the bonus timer and the fallbacks without a character or an
// exit all end here. mResultsPushed keeps a second arrival from pushing the results again.
void Screen_Game_TovikStory::_finishWin() {
    if (mResultsPushed) return;
    mInTube = false;
    mAtRock = false;
    _pushLevelResultsScreen();
}

// Final load step: the collectible's HUD, then the entrance of a pack's
// first level entered fresh (not on a retry).
void Screen_Game_TovikStory::_finalLoadStep() {
    Screen_Game::_finalLoadStep();
    _setupCollectibleHud();
    mInTube = false;
    mTube = nullptr;
    // _updateWonState sets this flag on each frame of a win, so the next load has to clear it.
    GameSettings::ignorePauseMenu = false;
    if (GameSettings::currentLevelIndex == 0 && !_isBonusLevel() && mFirstAttempt) {
        if (Door* door = firstPortalDoor(mWorld)) {
            door->flashAllLights(kDoorFlashOn, kDoorFlashOff, TK::NUM_FLASHES_ON_FIRST_LEVEL, false);
        }
        if (mCharacter != nullptr) {
            _focusOnCharacter(false);
            _animateTovik(true, HEAD_RANDOM);
        }
    }
}

// Samples 501 points at equal steps of the pipe's parameter and adds up the 500 straight pieces
// between them. On a bend the sum falls slightly short of the true length. The pipe must not be
// null.
float Screen_Game_TovikStory::tubeLength(Pipe* pipe) {
    float length = 0.0f;
    Vector2 last = pipe->getWorldPointAt(0.0f);
    for (int i = 1; i <= kChords; ++i) {
        const Vector2 next = pipe->getWorldPointAt(float(i) / float(kChords));
        length += (next - last).length();
        last = next;
    }
    return length;
}

// Tests both ends of each matching pipe. An end level with from qualifies in neither direction, a
// tie keeps the end found first, and ends 100000 units away or more are passed over. The outputs
// are reset first, so a false return leaves pipe null.
bool Screen_Game_TovikStory::chooseTubeEnd(World* world, const Vector2& from, bool entering, Pipe*& pipe,
                                           bool& atStart) {
    pipe = nullptr;
    atStart = false;
    if (world == nullptr) return false;
    float best = 100000.0f;
    for (InteractiveObject* object : world->mObjects) {
        if (object == nullptr || object->mObjectType != InteractiveObject::OT_PIPE) continue;
        if (std::string(object->getName()).find("tube") == std::string::npos) continue;
        auto* candidate = static_cast<Pipe*>(object);
        // A tube without length would be travelled at an endless speed.
        if (!(tubeLength(candidate) > 0.0f)) continue;
        for (int end = 0; end < 2; ++end) {
            const Vector2 p = candidate->getWorldPointAt(end == 0 ? 0.0f : 1.0f);
            const bool qualifies = entering ? p.Y > from.Y : p.Y < from.Y;
            if (!qualifies) continue;
            const float distance = (p - from).length();
            if (distance < best) {
                best = distance;
                pipe = candidate;
                atStart = end == 0;
            }
        }
    }
    return pipe != nullptr;
}

void Screen_Game_TovikStory::_animateTovik(bool entering, AnimateTovikHeadPreference head) {
    if (mWorld == nullptr || mCharacter == nullptr) return;
    _characterDrawLayer() = 0;
    const Vector2 from = mCharacter->getPosition();
    Pipe* pipe = nullptr;
    bool atStart = false;
    mTubeEntering = entering;
    if (chooseTubeEnd(mWorld, from, entering, pipe, atStart)) {
        mInTube = true;
        mTube = pipe;
        // The chosen end is the one nearest the character, so leaving starts from it and entering
        // finishes at it. Entering with atStart true gives false here, and the parameter runs from
        // 1 down to 0; leaving by that same end gives true, and it runs from 0 upwards.
        mTubeForward = atStart != entering;
        mTovikHeadUp = _headUpFor(head);
        mTubeProgress = 0.0f;
        // Progress is counted in tube lengths, so dividing by the length keeps the pace alike in
        // short and long tubes. A tube of 100 units is entered at 0.5 per second, which takes 2
        // seconds, and left at 0.65 per second. chooseTubeEnd has already ruled out a zero length.
        mTubeSpeed = (entering ? 50.0f : 65.0f) / tubeLength(pipe);
        mCharacter->setPosition(pipe->getWorldPointAt(atStart ? 0.0f : 1.0f));
        mCharacter->playAnimation(_fallAnimation(mTovikHeadUp), 0.0f, Quendal::APM_LOOP, -1, false);
        _scaleCharacter(_tubeScale());
        return;
    }
    if (mAtRock) return;
    const Vector2 portal = mWorld->getPortalPosition();
    // Without a tube the rock objects serve. The name stored in mIntoRockAnimation belongs to
    // leaving, and its end brings the results; the one in mOutOfRockAnimation belongs to entering,
    // and its end brings the landing.
    for (InteractiveObject* object : mWorld->mObjects) {
        if (object == nullptr || object->mObjectType != InteractiveObject::OT_PLAIN) continue;
        const Vector2 p = object->getWorldPosition();
        if (!entering && std::string(object->getName()).find("tube_bottom") != std::string::npos && p.Y < mCharacter->getPosition().Y) {
            mCharacter->setPosition(p + TK::TUBE_EXIT_OFFSET);
            mCharacter->playAnimation(_exitRockAnimation(mTovikHeadUp), 0.0f, Quendal::APM_ONCE, 1, false);
            mIntoRockAnimation = _currentArmatureName();
        } else if (entering && std::string(object->getName()).find("tube_top") != std::string::npos) {
            mCharacter->setPosition(p + TK::TUBE_ENTER_OFFSET);
            mCharacter->playAnimation("TubeEnterRock", 0.0f, Quendal::APM_ONCE, 1, false);
            mOutOfRockAnimation = _currentArmatureName();
        } else {
            continue;
        }
        Quendal::Logger::printf("Screen_Game", Quendal::Logger::SEV_DEBUG, "found tube object, offset:%f,%f\n",
                                p.X - portal.X, p.Y - portal.Y);
        mAtRock = true;
    }
}

// Tube and rock entrances both finish here. The angle returns to 0 because the tube turned the
// character along its path, and the landing's name is read only after the animation has started.
void Screen_Game_TovikStory::_landAtPortal(const Vector2& offset) {
    mCharacter->setPosition(mWorld->getPortalPosition() + offset);
    mCharacter->setAngle(0.0f);
    mCharacter->playAnimationFromGroup(_landGroup(mTovikHeadUp), Quendal::APM_ONCE, 1, false);
    mLandAnimation = _currentArmatureName();
    // A list without a landing has nothing to wait for.
    if (mLandAnimation.empty() && !mIntroDone) mIntroPending = mIntroDone = true;
}

void Screen_Game_TovikStory::_updateAnimatingTovik(float dt) {
    if (!mInTube || mTube == nullptr || mCharacter == nullptr) return;
    mTubeProgress += mTubeSpeed * dt;
    const float t = mTubeForward ? mTubeProgress : 1.0f - mTubeProgress;
    const Vector2 here = mTube->getWorldPointAt(t);
    // The step looks towards a larger parameter, so in backward travel it points against the
    // motion, and the sign of the quarter turn makes up for that. Moving straight towards smaller
    // Y gives an angle of 0 either way: -90 + 90 degrees forward, 90 - 90 backward.
    const Vector2 step = mTube->getWorldPointAt(t + 0.01f) - here;
    mCharacter->setPosition(here);
    const float halfPi = 1.5707963f;
    mCharacter->setAngle(std::atan2(step.Y, step.X) + (mTubeForward ? halfPi : -halfPi));
    // The entry's scale is undone and mInTube cleared before the landing; while mInTube is set,
    // _playTalkAnimation refuses to start a talk.
    if (mTubeEntering && mTubeProgress >= 1.0f) {
        _characterDrawLayer() = 1;
        mInTube = false;
        _scaleCharacter(1.0f / _tubeScale());
        _landAtPortal(_landingOffset());
    } else if (!mTubeEntering && mTubeProgress >= 1.5f) {
        // Leaving runs on until progress is 1.5, half a tube past the end. At 0.65 per second the
        // results come about 2.3 seconds after the start.
        _characterDrawLayer() = 1;
        _finishWin();
    }
}

void Screen_Game_TovikStory::_updateCharacter(float dt) {
    if (mWorld == nullptr) return;
    _updateAnimatingTovik(dt);
    _reactToLevelEvents();
}

// Called on each frame, so the test against "ExplosionOccurred" keeps that flinch from starting
// over while it is still playing. The random draw for a lost star seed is likewise made anew on
// each frame that gets that far.
void Screen_Game_TovikStory::_reactToLevelEvents() {
    if (!GameSettings::didExplode && !mStarseedDead) return;
    if (mCharacter == nullptr || mRestartFade != nullptr || mIsPlayable != 1 || mHasWon || mHasLost) return;
    if (_isBonusLevel()) return;
    // A line being spoken is not cut short by a flinch.
    const std::string current = mCharacter->getCurrentAnimationName();
    for (const std::string& talk : TK::TalkAnimationNames) {
        if (current == talk) return;
    }
    if (GameSettings::didExplode && current != "ExplosionOccurred") {
        mCharacter->playAnimationFromGroup("Explosion", Quendal::APM_ONCE, 1, false);
    }
    if (mStarseedDead && std::rand() % 2 == 1) {
        mCharacter->playAnimationFromGroup("GnomeKilled", Quendal::APM_ONCE, 1, false);
    }
}

void Screen_Game_TovikStory::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret,
                                         Quendal::Widget* widget) {
    if (widgetId == 240 && ret.valBool && StoryCharacterControls::tap(*this, mCharacter, mIdleTapPlaying)) {
        mIdleTapPlaying = true;
    }
    Screen_Game::handleEvent(widgetId, ret, widget);
}

void Screen_Game_TovikStory::_updateCharacterButtonPlacement() {
    StoryCharacterControls::placeButton(*this, mCharacter, Vector2(0.0f, 0.0f), TK::PORTAL_TOUCH_SIZE_IN_GRID_CELLS);
}

void Screen_Game_TovikStory::_focusOnCharacter(bool stay) { StoryCharacterControls::focus(*this, mCharacter, stay); }

void Screen_Game_TovikStory::_goIdleEvent(bool force) {
    if (StoryCharacterControls::idleEventAllowed(mCharacter, force)) Screen_Game::_goIdleEvent(force);
}

float Screen_Game_TovikStory::speakerDelay(const std::string& speaker, float delay) {
    if (speaker == "Kessick" || speaker == "Ferrik") return 0.75f;
    if (speaker == "Zorb") return 1.2f;
    return delay;
}

bool Screen_Game_TovikStory::_isWinVoiceType(int type) const {
    return type == TK::VL_LevelWin || type == TK::VL_LevelWin_Bonus;
}

void Screen_Game_TovikStory::_voiceWillPlayCallback(void* params) {
    auto* line = static_cast<VoiceController::VoiceWillPlayParameters*>(params);
    if (line == nullptr || mSuspended) return;
    // The character turns to the speaker before the line starts; a win line
    // comes at once, over the celebration.
    if (!_isWinVoiceType(line->locationType)) line->delay = speakerDelay(line->character, line->delay);
    // A line that arrives during a talk leaves the running chain alone. The speaker is copied
    // because _playTalkAnimation takes a reference it could write to.
    if (!mIsTalking && _talksFor(line->character)) {
        std::string speaker = line->character;
        _playTalkAnimation(speaker);
    }
}

// The branches are tried in order and at most one acts on a finished event. Each stored name is
// checked for being empty first, because an event without an animation has an empty name and would
// otherwise match an unset member.
void Screen_Game_TovikStory::_handleAnimationEvent(Quendal::AnimationCallbackParameters* params) {
    if (params == nullptr || mCharacter == nullptr) return;
    const std::string name = params->animation != nullptr ? params->animation->getName() : std::string();
    if (params->event == Quendal::AET_MARKER) {
        if (mCharacter->isCurrentAnimationMemberOfGroup("Win") && mWorld != nullptr && !mWorld->mGoals.empty() &&
            mWorld->mGoals.front() != nullptr) {
            mWorld->mGoals.front()->openAllDoors();
        }
        return;
    }
    if (params->event != Quendal::AET_FINISHED) return;
    mIdleTapPlaying = false;
    if (!mFailAnimation.empty() && name == mFailAnimation) {
        mFailAnimationDone = true;
    } else if (mCharacter->isCurrentAnimationMemberOfGroup("Win")) {
        // The event names the armature: the dive's actor name is the list's own.
        _animateTovik(false, name == "win_4_dive" ? HEAD_DOWN : HEAD_UP);
        // No exit tube and no rock: the results come now, not never.
        if (!mInTube && !mAtRock) _finishWin();
    } else if (!mLandAnimation.empty() && name == mLandAnimation && !mIntroDone) {
        mIntroPending = mIntroDone = true;
    } else if (!mTalkInAnimation.empty() && name == mTalkInAnimation) {
        mCharacter->playAnimation(mTalkLoopAnimation, 0.0f, Quendal::APM_LOOP, -1, true);
        mTalkLoopAnimation = _currentArmatureName();
    } else if (!mIntoRockAnimation.empty() && name == mIntoRockAnimation) {
        _finishWin();
    } else if (!mOutOfRockAnimation.empty() && name == mOutOfRockAnimation) {
        mInTube = false;
        // Out of the top rock he stands at the goal: the win's exit must still
        // look for the bottom rock, or the results would never come.
        mAtRock = false;
        _landAtPortal(TK::GRELM_OFFSET);
    }
}

void Screen_Game_TovikStory::_goGameIntro() {
    if (mCharacter != nullptr) {
        mCharacter->playAnimationFromGroup("TubeLandHeadUp", Quendal::APM_ONCE, 1, true);
        mLandAnimation = _currentArmatureName();
    }
    _goIntroVoice();
}

// For the speaker Zorb the chain is TalkZorbIn, TalkZorbLoop and TalkZorbOut. Only the first is
// played here; its end starts the loop, and _stopTalkAnimation plays the last. mTalkInAnimation
// therefore holds an armature name while the other two still hold actor names.
void Screen_Game_TovikStory::_playTalkAnimation(std::string& name) {
    if (mHasWon || mSuspended || mInTube || mCharacter == nullptr) return;
    mCharacter->playAnimation("Talk" + name + "In", 0.0f, Quendal::APM_ONCE, 1, true);
    mTalkInAnimation = _currentArmatureName();
    mTalkLoopAnimation = "Talk" + name + "Loop";
    mTalkOutAnimation = "Talk" + name + "Out";
    mIsTalking = true;
}

void Screen_Game_TovikStory::_stopTalkAnimation(bool force) {
    if (!mIsTalking) return;
    // The talk may have taken the place of the fail animation, whose own end would then never
    // arrive. Marking it done keeps the restart from waiting for it.
    if (mHasLost) mFailAnimationDone = true;
    // These returns leave mIsTalking set; after a win _updateWonState clears it. Force gets past a
    // suspension, but not past a tube or a win.
    if (mInTube || mHasWon || (mSuspended && !force) || mCharacter == nullptr) return;
    mCharacter->playAnimation(mTalkOutAnimation, 0.0f, Quendal::APM_ONCE, 1, true);
    mTalkOutAnimation = _currentArmatureName();
    mIsTalking = false;
}

void Screen_Game_TovikStory::_playFailAnimation(const std::string& name, bool group) {
    if (group) {
        mCharacter->playAnimationFromGroup(name, Quendal::APM_ONCE, 1, true);
    } else {
        mCharacter->playAnimation(name, 0.0f, Quendal::APM_ONCE, 1, true);
    }
}

void Screen_Game_TovikStory::_gameLost() {
    // Lets a loss through once: an outcome already being timed or an earlier loss stops it here,
    // before the base, the analytics or the voice hear of it.
    if (mOutcomeTime != 0.0f || mHasLost) return;
    Screen_Game::_gameLost();
    const int reason = mWorld != nullptr && mWorld->mGameState != nullptr ? mWorld->mGameState->mLoseReason : 0;
    Generator* generator = nullptr;
    if (mWorld != nullptr) {
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object != nullptr && object->mObjectType == InteractiveObject::OT_GENERATOR) {
                generator = static_cast<Generator*>(object);
                break;
            }
        }
    }
    // The world reports a generator spoiled by neutral fluid as 5, never 2:
    // it is the sludge failure all the same.
    const bool sludge = reason == 2 || reason == 5;
    if (mCharacter != nullptr) {
        if (reason == 4) {
            _playFailAnimation("FailCold", false);
        } else if (reason == 3) {
            _playFailAnimation("FailHot", true);
        } else if (sludge) {
            _playFailAnimation("FailSludge", false);
        } else {
            _playFailAnimation("Fail", true);
        }
        if (reason == 2 || reason == 3 || reason == 4 || reason == 5) {
            if (Door* door = firstPortalDoor(mWorld)) {
                door->flashAllLights(kDoorFlashOn, kDoorFlashOff, TK::NUM_FLASHES_ON_FAIL, true);
            }
        }
        mFailAnimation = _currentArmatureName();
        // A list without the fail animation has nothing to wait for.
        mFailAnimationDone = mFailAnimation.empty();
    }
    const std::string type = _failureType(reason, generator);
    _sendAnalytics("fail", type, nullptr);
    VoiceController::getInstancePtr()->notifyEvent(_failVoiceType(), type, false, true, 0.0f);
}

// For reasons 2 and 5 the sign of mKillCause picks the name: above 0 is hot_ooze, below 0
// cold_ooze, exactly 0 black_ooze. For reason 1, fluid 1 is tested before fluid 0, so a generator
// that accepts both reports out_of_water. What fits neither case, or has no generator, is
// unknown_failure.
std::string Screen_Game_TovikStory::_failureType(int reason, Generator* generator) const {
    if (generator != nullptr && (reason == 2 || reason == 5)) {
        const float temperature = generator->mKillCause;
        return temperature > 0.0f ? "hot_ooze" : (temperature < 0.0f ? "cold_ooze" : "black_ooze");
    }
    if (generator != nullptr && reason == 1) {
        if (generator->mAllowedFluids.count(TK::FluidType(1)) != 0) return "out_of_water";
        if (generator->mAllowedFluids.count(TK::FluidType(0)) != 0) return "out_of_steam";
    }
    return "unknown_failure";
}

int Screen_Game_TovikStory::_failVoiceType() const {
    return _isBonusLevel() ? TK::VL_LevelFail_Bonus : TK::VL_LevelFail;
}

// The restart waits for silence, for LOSE_DURATION and for the end of the fail animation. Both
// mOutcomeTime and mHasLost have to be reset, or the guard in _gameLost would swallow the next
// loss.
void Screen_Game_TovikStory::_updateLostState(float) {
    if (VoiceController::getInstancePtr()->voiceIsPlaying()) return;
    if (mOutcomeTime > LOSE_DURATION && !mHasWon && mFailAnimationDone) {
        mOutcomeTime = 0.0f;
        replayLevel(true);
        mHasLost = false;
    }
}

// Runs on each frame of a win, with mWinZoomDone and mDoorDelayDone making the timed steps happen
// once. A bonus level has no zoom, win animation or exit here and only waits for WIN_DURATION.
void Screen_Game_TovikStory::_updateWonState(float) {
    GameSettings::ignorePauseMenu = true;
    if (_isBonusLevel()) {
        if (mOutcomeTime > WIN_DURATION) _finishWin();
        return;
    }
    if (mOutcomeTime > WIN_ZOOM_DELAY && !mWinZoomDone) {
        mWinZoomDone = true;
        mSliderShown = false;
        _focusOnCharacter(true);
    }
    if (mOutcomeTime > WIN_DOOR_DELAY && !mDoorDelayDone) {
        mDoorDelayDone = true;
        mIsTalking = false;
        if (mCharacter == nullptr) {
            // Nothing will walk into a tube: the results come now.
            _finishWin();
        } else {
            mCharacter->playAnimationFromGroup("Win", Quendal::APM_ONCE, 1, _winCrossFade());
            // The end of the win animation normally sends the character off. If none started, that
            // event will not come, so the exit begins here, and with no exit to take the results
            // follow at once.
            if (_currentArmatureName().empty() || !mCharacter->isCurrentAnimationMemberOfGroup("Win")) {
                _animateTovik(false, HEAD_UP);
                if (!mInTube && !mAtRock) _finishWin();
            }
        }
    }
    _fadeMusicDuringWin();
}

}  // namespace Tovik
