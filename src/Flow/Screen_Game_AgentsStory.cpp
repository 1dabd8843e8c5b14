/*
 * Adapts the hero's play screen to the agents by overriding its hooks for placement, voice and
 * failure, while the base class keeps running the level. Tube scale, landing offset and draw layer
 * come from the world. After each widget event the screen also checks whether a ray has been
 * touched on the opening level, and answers with a voice line once per load. mLastTalker, kept by
 * _talksFor, decides whether that answer also cuts off the current talk animation.
 */
#include "Flow/Screen_Game_AgentsStory.h"

#include "Animation/Animation.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/VoiceController.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <cctype>
#include <cstdio>

namespace Tovik {

// Hands out a reference into the world, so writes change the world's own value. Having no fallback
// to refer to, it needs mWorld to be set.
int& Screen_Game_AgentsStory::_characterDrawLayer() { return mWorld->mAgentDrawLayer; }

float Screen_Game_AgentsStory::_tubeScale() const {
    // A scale of zero could never be undone at the landing.
    return mWorld != nullptr && mWorld->mAgentTubeScale > 0.0f ? mWorld->mAgentTubeScale : 1.0f;
}

Quendal::Vector2 Screen_Game_AgentsStory::_landingOffset() const {
    return mWorld != nullptr ? mWorld->mAgentOffset : TK::GRELM_OFFSET;
}

// Clears the per-load flags before the base step runs, so the first-touch line can play again
// after a reload.
void Screen_Game_AgentsStory::_finalLoadStep() {
    mTurfTouchHandled = false;
    mIsTalking = false;
    Screen_Game_TovikStory::_finalLoadStep();
}

void Screen_Game_AgentsStory::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret,
                                          Quendal::Widget* widget) {
    // The base handles the event first, so any change it makes to a ray is seen by the check in
    // the same call.
    Screen_Game_TovikStory::handleEvent(widgetId, ret, widget);
    _checkFirstTouch();
}

void Screen_Game_AgentsStory::_checkFirstTouch() {
    if (mTurfTouchHandled || mWorld == nullptr) return;
    if (GameSettings::currentLevelPackIndex != 0 || GameSettings::currentLevelIndex != 0) return;
    bool touched = false;
    for (InteractiveObject* object : mWorld->mObjects) {
        // The type test must come before the cast, since mObjects mixes kinds of object and may
        // hold nulls.
        if (object != nullptr && object->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY &&
            static_cast<TemperatureRay*>(object)->hasBeenTouched()) {
            touched = true;
            break;
        }
    }
    if (!touched) return;
    mTurfTouchHandled = true;
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->stopVoices();
    // The line requested below is also an agents' intro, so its stop would otherwise trigger the
    // first-play response in _voiceEventCallback.
    mFirstPlayResponseDone = true;
    // Zorb's talk belongs to him, not to the agent: it is left to end itself.
    if (mLastTalker != "Zorb") _stopTalkAnimation(true);
    voices->notifyEvent(TK::VL_Agents_LevelIntro, "turfotron_first_touch", true, true, 0.0f);
}

bool Screen_Game_AgentsStory::_isWinVoiceType(int type) const {
    return type == TK::VL_Agents_LevelWin || type == TK::VL_Agents_LevelWin_Bonus;
}

// Speakers A, A, B, A give true, false, true, true: only the immediately preceding speaker is
// remembered.
bool Screen_Game_AgentsStory::_talksFor(const std::string& speaker) {
    if (speaker == mLastTalker) return false;
    mLastTalker = speaker;
    return true;
}

void Screen_Game_AgentsStory::_goGameIntro() {
    // Taken before the intro voice is requested, so a talk animation started by that line cannot
    // be recorded instead.
    mLandAnimation = _currentArmatureName();
    _goIntroVoice();
}

void Screen_Game_AgentsStory::_handleAnimationEvent(Quendal::AnimationCallbackParameters* params) {
    if (params != nullptr && params->event == Quendal::AET_FINISHED && params->animation != nullptr) {
        std::printf("armature finished [%s]\n", params->animation->getName().c_str());
        std::printf("mLandAnimation [%s]\n", mLandAnimation.c_str());
        std::printf("mIntoRockAnimation [%s]\n", mIntoRockAnimation.c_str());
        std::printf("mOutOfRockAnimation [%s]\n", mOutOfRockAnimation.c_str());
    }
    Screen_Game_TovikStory::_handleAnimationEvent(params);
}

void Screen_Game_AgentsStory::_playFailAnimation(const std::string& name, bool) {
    // The caller's group flag is ignored; agents always pass true.
    Screen_Game_TovikStory::_playFailAnimation(name, true);
}

// Reports the agent's skeleton name in lower case whatever the reason, or "unknown_failure" when
// there is no name to read.
std::string Screen_Game_AgentsStory::_failureType(int, Generator*) const {
    if (mCharacter == nullptr || mCharacter->getSkeleton() == nullptr) return "unknown_failure";
    const char* skeletonName = mCharacter->getSkeleton()->getName();
    if (skeletonName == nullptr) return "unknown_failure";
    std::string name = skeletonName;
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int Screen_Game_AgentsStory::_failVoiceType() const {
    return _isBonusLevel() ? TK::VL_Agents_LevelFail_Bonus : TK::VL_Agents_LevelFail;
}

}  // namespace Tovik
