// What an actor does when its skeleton's animations report events: the
// event actions of its list, follow-up groups, and group play.

#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/Animation.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

#include <cstdlib>

namespace Quendal {

namespace {

// Event actions that start animations nest: the new animation reports
// "began" before the call that started it returns. Lists whose animations
// start each other on "began" would otherwise recurse until the stack ends.
const int kMaxEventDepth = 16;

// Group play gives up after this many candidates outside the scene.
const int kGroupCandidates = 11;

}  // namespace

// Events carry the armature animation's name, which is mapped back through the index to the actor
// name and its record. Animations that are not in the list, or have no record, are ignored.
void SkeletonActor::_animationEventCallback(void* parameters) {
    auto* event = static_cast<AnimationCallbackParameters*>(parameters);
    if (event->animation == nullptr) return;
    int index = _getAnimationNameIndex(event->animation->getName());
    if (index < 0) return;
    auto record = mAnimationTable.find(mActorNames[index]);
    if (record == mAnimationTable.end()) return;
    // All early returns lie before the increment, so the counter stays balanced. Sixteen levels
    // may run; an event nested deeper loses its actions, its follow-up group and its entry in
    // mLastEvent.
    if (mEventDepth >= kMaxEventDepth) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Skeleton actor: animation \"%s\" started from too many nested events; its actions are skipped\n",
                       event->animation->getName().c_str());
        return;
    }
    ++mEventDepth;
    // Read up front, so that nothing after the actions depends on the parameters object; the
    // actions may start other animations and re-enter this method.
    const AnimationEventType type = event->event;
    const int markerId = event->markerId;
    const int finishedGroups = record->second.groups;
    // Markers are not recorded, so a marker during the first pass still finds AET_BEGAN here and
    // its sound is allowed. This has to precede the actions, because _soundAllowed() reads it.
    if (type != AET_MARKER) mLastEvent = type;

    bool endedByAnimation = false;
    auto actions = record->second.events.find(type);
    if (actions != record->second.events.end()) {
        // The tables do not change once the list is parsed, so the list stays
        // valid while its actions start other animations.
        for (const SharedPtr<EventActionData>& action : actions->second) {
            if (type == AET_MARKER && action->mMarkerId != markerId) continue;
            _doEventAction(*action);
            endedByAnimation = action->mKind == EventActionData::KIND_ANIMATION;
        }
    }
    if (type == AET_FINISHED && !endedByAnimation) _playNextGroup(finishedGroups);
    --mEventDepth;
}

// The casts are unchecked, so mKind must match the real type of the action object. A new kind
// needs its own case here, or it is silently ignored.
void SkeletonActor::_doEventAction(const EventActionData& action) {
    switch (action.mKind) {
        case EventActionData::KIND_SOUND:
            _doSoundAction(static_cast<const SoundActionData&>(action));
            break;
        case EventActionData::KIND_PROP:
            _doPropAction(static_cast<const PropActionData&>(action));
            break;
        case EventActionData::KIND_ANIMATION:
            _doAnimationAction(static_cast<const AnimationActionData&>(action));
            break;
        case EventActionData::KIND_EMITTER:
            _doEmitterAction(static_cast<const EmitterActionData&>(action));
            break;
        default:
            break;
    }
}

// In first-pass mode sound lasts from "began" until the next event that is not a marker. The
// actions of that later event are already silent.
bool SkeletonActor::_soundAllowed() const {
    return mSoundState == AS_SOUND_ON || (mSoundState == AS_SOUND_FIRST_PASS && mLastEvent == AET_BEGAN);
}

void SkeletonActor::_doSoundAction(const SoundActionData& action) {
    if (!_soundAllowed()) return;
    SoundManager* sounds = SoundManager::getInstancePtr();
    // A file action ignores the group fields. Otherwise a group of -1 means no sound, and a
    // specific sound of -1 leaves the pick within the group to the sound manager.
    if (action.mUseFile == 1) {
        if (!action.mSoundFile.empty()) sounds->playSoundFile(action.mSoundFile, 1.0f, 1.0f, action.mIsVO);
    } else if (action.mSoundGroup != -1) {
        if (action.mSpecificSound == -1) {
            sounds->playSoundFromGroup(action.mSoundGroup, 1.0f, 1.0f);
        } else {
            sounds->playSoundSpecific(action.mSoundGroup, action.mSpecificSound, 1.0f);
        }
    }
}

void SkeletonActor::_stopPropAnimation(Prop* prop) {
    const SharedPtr<SpriteAnimation>& current = prop->sprite->getCurrentAnimation();
    if (current) current->stop();
}

void SkeletonActor::_doPropAction(const PropActionData& action) {
    auto found = mProps.find(action.mPropName);
    if (found == mProps.end()) {
        Logger::printf("Quendal", Logger::SEV_WARN, "Skeleton actor: prop action on unknown prop \"%s\"\n",
                       action.mPropName.c_str());
        return;
    }
    Prop* prop = found->second;
    // A prop that was not active may still carry an animation from earlier use, so it is stopped
    // on joining. Unless it is scene bound, the next _playAnimation call takes it out again.
    if (mActiveProps.find(action.mPropName) == mActiveProps.end()) {
        mActiveProps[action.mPropName] = prop;
        _stopPropAnimation(prop);
    }
    // Only the fields flagged in mGiven are applied. The others keep what an earlier action left
    // on the prop, even across animations, and a new relative layer shows at the next draw().
    if ((action.mGiven & PropActionData::GIVEN_VISIBLE) != 0) prop->sprite->mVisible = action.mVisible;
    if ((action.mGiven & PropActionData::GIVEN_ANIMATION) != 0) {
        _stopPropAnimation(prop);
        prop->sprite->playAnimation(action.mAnimationName, action.mPlayOffset,
                                    static_cast<SpriteAnimation::PlaybackMode>(action.mPlaybackMode),
                                    action.mLoopCount);
    }
    if ((action.mGiven & PropActionData::GIVEN_RELATIVE_LAYER) != 0) prop->relativeLayer = action.mRelativeLayer;
}

// The name is an actor animation if mIsSpecific is set and a group otherwise. An unknown animation
// falls back to the first in the list, while an unknown group plays nothing. The sound state of
// the running animation is passed on.
void SkeletonActor::_doAnimationAction(const AnimationActionData& action) {
    if (action.mAnimation.empty()) return;
    const AnimationPlaybackMode mode = action.mLoops != 0 ? APM_LOOP : APM_ONCE;
    if (action.mIsSpecific) {
        _playAnimation(_indexOfActorName(action.mAnimation), mSoundState, action.mPlayOffset, mode, action.mLoops,
                       action.mCrossFade);
        return;
    }
    int mask = _groupMaskOf(action.mAnimation);
    if (mask == -1) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: animation action names no group \"%s\"\n",
                       action.mAnimation.c_str());
        return;
    }
    _playAnimationFromGroup(mask, mSoundState, mode, action.mLoops, action.mCrossFade);
}

void SkeletonActor::_doEmitterAction(const EmitterActionData& action) {
    // An index of -1 means that the action has no emitter and is skipped quietly; other indexes
    // out of range are logged.
    if (action.mEmitterIndex == -1) return;
    if (action.mEmitterIndex < 0 || action.mEmitterIndex >= static_cast<int>(mEmitters.size())) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: emitter action on emitter %d of %d\n",
                       action.mEmitterIndex, static_cast<int>(mEmitters.size()));
        return;
    }
    ParticleEmitter* emitter = mEmitters[action.mEmitterIndex];
    emitter->mActive = action.mActive;
    // A mirrored actor mirrors its emitters' gravity with it.
    if (emitter->mFlipped != mScreenSpace) {
        emitter->mGravityScale = -emitter->mGravityScale;
        emitter->mFlipped = mScreenSpace;
    }
    // Values below -1 leave the emitter's remaining bursts as they are.
    if (action.mNumParticles >= -1) emitter->mBurstsLeft = action.mNumParticles;
}

// Follow-up groups: each next-group list that matches the finished animation
// draws one entry by weight; the last list to draw decides.
void SkeletonActor::_playNextGroup(int finishedGroups) {
    bool chosen = false;
    AnimationGroupData choice;
    for (const auto& entry : mNextGroups) {
        if ((entry.first & finishedGroups) == 0 || entry.second.empty()) continue;
        long long sum = 0;
        for (const AnimationGroupData& next : entry.second) sum += next.probability;
        // A sum of zero would make the modulo below divide by zero.
        if (sum <= 0) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Skeleton actor: follow-up groups of mask %d have no weight; skipped\n", entry.first);
            continue;
        }
        // Gives 0 to sum - 1, and the running total picks the entry. With weights 1 and 3, a draw
        // of 0 takes the first and 1 to 3 take the second, so the odds are one to three. An entry
        // of weight 0 is not picked.
        const long long drawn = std::rand() % sum;
        long long running = 0;
        for (const AnimationGroupData& next : entry.second) {
            running += next.probability;
            if (running >= drawn + 1) {
                choice = next;
                chosen = true;
                break;
            }
        }
    }
    // Playing waits until all lists have drawn, so just one animation is started. A drawn group of
    // 0 means that nothing follows, and it also overrides what an earlier list chose.
    if (chosen && choice.group != 0) {
        _playAnimationFromGroup(choice.group, mSoundState, choice.loops != 0 ? APM_LOOP : APM_ONCE, choice.loops,
                                choice.crossFade);
    }
}

void SkeletonActor::_playAnimationFromGroup(int groupMask, AnimationSoundState soundState,
                                            AnimationPlaybackMode mode, int loops, bool crossFade) {
    if (!mLoaded) return;
    // The mask is looked up as a whole key, not bit by bit, so a combined mask works only if the
    // table has an entry for exactly that value.
    auto members = mGroupMembers.find(groupMask);
    if (members == mGroupMembers.end()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: no animation group of mask %d\n", groupMask);
        return;
    }
    // The tables do not change once the list is parsed.
    const std::vector<std::string>& names = members->second;
    const int count = static_cast<int>(names.size());
    if (count == 0) return;
    // Draws members at random until one belongs to the current scene, and never draws the same one
    // twice in a row. The draws are limited and not exhaustive, so in a large group a fitting
    // member can be missed.
    int candidate = std::rand() % count;
    for (int tried = 0; tried < kGroupCandidates; ++tried) {
        if (tried > 0) {
            // A single member cannot be drawn differently: stop at once.
            if (count == 1) break;
            const int previous = candidate;
            while (candidate == previous) candidate = std::rand() % count;
        }
        auto record = mAnimationTable.find(names[candidate]);
        if (record != mAnimationTable.end() && (static_cast<unsigned>(record->second.scenes) & mSceneMask) != 0) {
            _playAnimation(_indexOfActorName(names[candidate]), soundState, 0.0f, mode, loops, crossFade);
            return;
        }
    }
    // With no fitting member, the current animation is started again with the requested mode and
    // loops. If nothing has played yet, nothing happens.
    if (mCurrentAnimation >= 0) _playAnimation(mCurrentAnimation, soundState, 0.0f, mode, loops, crossFade);
}

}  // namespace Quendal
