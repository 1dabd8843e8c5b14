// The play screen's voice lines: what it asks the voice controller for when
// a level starts and when the player idles, and how it follows the lines the
// controller plays (talk animations, the agents' first-play response).

#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/Screen_Game.h"
#include "Flow/VoiceController.h"
#include "Math/Random.h"
#include "Sound/SoundEffectInstance.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <cstdlib>
#include <vector>

namespace Tovik {

using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::StringHelper;

namespace {

// Sound instance states the voice controller reports.
const int kLinePlaying = 0;
const int kLineStopped = 2;

// The very first level of a story speaks up sooner during its first seconds.
const float kFirstLevelWindow = 10.0f;

// A unit draw below this forces an intro line at a tagged place.
const float kTagForceChance = 0.75f;

const char* const kFirstPlayResponse = "intro_pack_0-firstPlayResponse";

}  // namespace

// Builds storyline, pack index and level index joined by dashes, so pack 2, level 5 ends in
// "-2-5". Both indices count from 0. The intro and idle requests share this key, though only the
// intro adds a retry suffix.
std::string Screen_Game::_levelKey() {
    return TK::storyLineToStr(TK::StorylineType(GameSettings::currentStoryline)) + "-" +
           std::to_string(GameSettings::currentLevelPackIndex) + "-" + std::to_string(GameSettings::currentLevelIndex);
}

// Any storyline other than 1001 and 1002 falls through to the general pair of types.
int Screen_Game::_introVoiceType(int storyline, bool bonus) {
    if (storyline == 1001) return bonus ? TK::VL_Zorb_LevelIntro_Bonus : TK::VL_Zorb_LevelIntro;
    if (storyline == 1002) return bonus ? TK::VL_Agents_LevelIntro_Bonus : TK::VL_Agents_LevelIntro;
    return bonus ? TK::VL_LevelIntro_Bonus : TK::VL_LevelIntro;
}

int Screen_Game::_idleVoiceType(int storyline, bool bonus) {
    if (storyline == 1001) return bonus ? TK::VL_Zorb_IdleBark_Bonus : TK::VL_Zorb_IdleBark;
    if (storyline == 1002) return bonus ? TK::VL_Agents_IdleBark_Bonus : TK::VL_Agents_IdleBark;
    return bonus ? TK::VL_IdleBark_Bonus : TK::VL_IdleBark;
}

// Collects the places an intro line may be written for, and decides through force whether one is
// insisted on. The level's database row sets force first; the tag rules below can raise it to true
// but never lower it. A level without a row starts from false.
std::vector<std::string> Screen_Game::_introVoiceLocations(bool& force) {
    const int storyline = GameSettings::currentStoryline;
    force = false;
    {
        Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID, TK::LevelInfoColumns[19], "LevelInfo",
                                      TK::LevelInfoColumns[2] + "=?", DatabaseValues{DatabaseValue(_levelFileKey())});
        if (row.next()) force = row.getIntAtIndex(0) == 1;
    }

    std::vector<std::string> locations;
    const int index = GameSettings::currentLevelIndex;
    const std::string pack = std::to_string(GameSettings::currentLevelPackIndex);
    // The first and last levels of a pack also ask for pack-wide lines. In a pack of 16 levels
    // those are index 0 and index 15.
    if (index == 0 || index == GameSettings::getLevelCountForChapter(GameSettings::currentLevelPackName) - 1) {
        locations.push_back("intro_pack_" + pack);
        locations.push_back("intro_pack");
    }
    // Counts the intro requests accepted for this level. The first attempt uses the plain key; if
    // that was accepted, a replay, which clears mFirstAttempt, asks for the key with "-r1", then
    // "-r2". The reset must come before the suffix is built, or a new level would inherit the
    // count of the previous one.
    if (mFirstAttempt) mIntroVoiceCount = 0;
    std::string key = _levelKey();
    if (mIntroVoiceCount > 0) key += "-r" + std::to_string(mIntroVoiceCount);
    locations.push_back(key);

    const std::string tag = mWorld != nullptr ? StringHelper::toLower(mWorld->getWorldlocationTag()) : std::string();
    if (!tag.empty()) {
        locations.push_back(tag);
        // A tag that contains the storyline's name forces a line every time. Other tags take a
        // random draw, where 0.6 forces a line and 0.8 leaves force as the database set it.
        if (tag.find(TK::storyLineToStr(TK::StorylineType(storyline))) != std::string::npos) {
            force = true;
        } else if (Quendal::randomUnit() < kTagForceChance) {
            force = true;
        }
    }
    const std::string speaker = _characterLocation();
    if (!speaker.empty()) locations.push_back(speaker);
    return locations;
}

// The agents' lines can be written for one agent: the location is the name
// the agent's skeleton was loaded under.
std::string Screen_Game::_characterLocation() {
    if (GameSettings::currentStoryline != 1002) return std::string();
    Quendal::SkeletonActor* character = _getCharacter();
    if (character == nullptr || character->getSkeleton() == nullptr) return std::string();
    return StringHelper::toLower(character->getSkeleton()->getName());
}

void Screen_Game::_goIntroVoice() {
    bool force = false;
    std::vector<std::string> locations = _introVoiceLocations(force);
    if (locations.empty()) locations.push_back("");
    // The count goes up only when the controller accepts the request, so a refused intro is asked
    // for under the same key next time.
    if (VoiceController::getInstancePtr()->notifyEvent(_introVoiceType(GameSettings::currentStoryline, _isBonusLevel()),
                                                      locations, force, true, 0.5f)) {
        ++mIntroVoiceCount;
    }
}

// Runs two clocks, one for missing input and one for idling, and asks for an idle line when either
// passes its limit. Each update fires at most one request, and the input clock is tested first.
void Screen_Game::_updateIdleTimer(float dt) {
    mNoInputTime += dt;
    mIdleTime += dt;
    const int storyline = GameSettings::currentStoryline;
    float idleLimit = storyline == 1001 ? TK::IDLE_TIMEOUT_REDUCED : TK::IDLE_TIMEOUT;
    bool first = false;
    // Shortens the wait early in the opening level. Outside storyline 1001, a player idle for 7.5
    // seconds at play time 8 gets a forced line; from play time 10 the normal limit applies again.
    if (GameSettings::currentLevelPackIndex == 0 && GameSettings::currentLevelIndex == 0 &&
        mPlayTime < kFirstLevelWindow) {
        first = true;
        idleLimit = storyline == 1001 ? 15.0f : 7.0f;
    }

    VoiceController* voices = VoiceController::getInstancePtr();
    // The clocks have already advanced above, so time spent listening counts, and a request can
    // follow as soon as the voice falls silent.
    if (voices->voiceIsPlaying() || voices->voiceWillPlay()) return;
    const float noInputLimit = storyline == 1001 ? TK::IDLE_TIMEOUT_NO_INPUT_REDUCED : TK::IDLE_TIMEOUT_NO_INPUT;
    bool fire = false;
    if (mNoInputTime > noInputLimit) {
        mNoInputTime = 0.0f;
        // In storyline 1001 only an odd random number lets the line through. The clock is reset
        // either way, so a miss waits out the full limit again.
        fire = storyline != 1001 || std::rand() % 2 == 1;
    } else if (mIdleTime > idleLimit) {
        mIdleTime = mNoInputTime = 0.0f;
        fire = true;
    }
    // The clocks are reset before this test, so an idle period that ends after a win or loss is
    // used up silently.
    if (fire && !mHasWon && !mHasLost) _goIdleEvent(first);
}

void Screen_Game::_goIdleEvent(bool force) {
    std::vector<std::string> locations{_levelKey()};
    const std::string tag = mWorld != nullptr ? StringHelper::toLower(mWorld->getWorldlocationTag()) : std::string();
    if (!tag.empty()) locations.push_back(tag);
    const std::string speaker = _characterLocation();
    if (!speaker.empty()) locations.push_back(speaker);
    VoiceController::getInstancePtr()->notifyEvent(_idleVoiceType(GameSettings::currentStoryline, _isBonusLevel()),
                                                   locations, force, true, 0.0f);
}

// Follows the state of a line's sound instance: playing starts the talk animation, stopped ends
// it, and other states are ignored. A report without an instance is dropped.
void Screen_Game::_voiceEventCallback(void* params) {
    auto* line = static_cast<VoiceController::VoiceStateParameters*>(params);
    if (line == nullptr || !line->instance) return;
    const int state = line->instance->getState();
    if (state == kLinePlaying) {
        // Repeated playing reports must not restart a talk that is already running.
        if (!mIsTalking) _playTalkAnimation(line->animation);
    } else if (state == kLineStopped) {
        _stopTalkAnimation(false);
        if (!mFirstPlayResponseDone && line->locationType == TK::VL_Agents_LevelIntro &&
            GameSettings::currentLevelPackIndex == 0 && GameSettings::currentLevelIndex == 0 && mLoadCount == 0) {
            // Set before the request because the response has the same voice type as the intro.
            // Otherwise its own stop would meet the condition above and ask for it again.
            mFirstPlayResponseDone = true;
            VoiceController::getInstancePtr()->notifyEvent(TK::VL_Agents_LevelIntro, kFirstPlayResponse, true, true,
                                                           0.0f);
        }
    }
}

// Passes a null straight on, so the handler has to test for it, as the one in
// Screen_Game_AgentsStory does.
void Screen_Game::_animationEventCallback(void* params) {
    _handleAnimationEvent(static_cast<Quendal::AnimationCallbackParameters*>(params));
}

}  // namespace Tovik
