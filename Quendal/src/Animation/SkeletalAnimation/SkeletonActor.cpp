/*
 * Couples a skeleton with sprite props, particle emitters and the tables of an animation list, so
 * that callers can play animations by actor name or by group. Skeleton and list are loaded
 * separately and each answers through a callback. A name resolves to an index shared by the actor
 * and armature name lists, a group to a bit mask, and both routes end in _playAnimation, which
 * starts the armature animation on the skeleton's animation manager. That manager reports back
 * through the listener set in _skeletonLoaded. The scene mask given to init() decides which props
 * start active and which group members may play.
 */
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/AnimationListLoader.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

namespace Quendal {

namespace {

// The actor listens to its skeleton's animation manager under its own address.
unsigned long _listenerKey(const SkeletonActor* actor) { return reinterpret_cast<unsigned long>(actor); }

}  // namespace

SkeletonActor::SkeletonActor() = default;

SkeletonActor::~SkeletonActor() {
    // The listener goes first, so that nothing done during the teardown can call back into a
    // half-destroyed actor. The skeleton goes last because clearProps() may still detach sprites
    // from it.
    if (mSkeleton != nullptr) mSkeleton->getAnimationManager().removeCallback(_listenerKey(this));
    clearProps();
    for (ParticleEmitter* emitter : mEmitters) delete emitter;
    delete mSkeleton;
}

// The actor owns both the Prop records and their sprites. mActiveProps holds the same pointers
// without owning them, so both maps have to be emptied together or draw() would reach deleted
// props.
void SkeletonActor::clearProps() {
    for (auto& entry : mProps) {
        Sprite* sprite = entry.second->sprite;
        // Sprites leave their links alone when deleted; attached props hang on
        // the skeleton, which is still alive here.
        if (sprite->getParent() != nullptr) sprite->getParent()->removeChild(sprite);
        delete sprite;
        delete entry.second;
    }
    mProps.clear();
    mActiveProps.clear();
}

// Loading and placing ---------------------------------------------------------

void SkeletonActor::loadSkeleton(const std::string& name, const std::string& skeletonPath) {
    if (mSkeleton != nullptr) {
        mSkeleton->getAnimationManager().removeCallback(_listenerKey(this));
        delete mSkeleton;
        mSkeleton = nullptr;
    }
    Skeleton::loadSkeletonWithCallback(skeletonPath, makeCallback(this, &SkeletonActor::_skeletonLoaded), mPosition,
                                       mAngle, mScale, name);
}

void SkeletonActor::_skeletonLoaded(void* answer) {
    auto* loaded = static_cast<SkeletonLoadedParameters*>(answer);
    if (loaded->result != SkeletonLoadedParameters::RESULT_LOADED || loaded->skeleton == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: the skeleton could not be loaded\n");
        return;
    }
    // Usually null already, since loadSkeleton() drops the old skeleton. If two loads are started
    // before either answers, the second answer finds the first one's skeleton here and replaces
    // it. The actor owns the new skeleton from now on.
    delete mSkeleton;
    mSkeleton = loaded->skeleton;
    mSkeleton->getAnimationManager().setCallback(_listenerKey(this),
                                                 makeCallback(this, &SkeletonActor::_animationEventCallback));
    // A fresh skeleton always takes the actor's placement, also when it
    // replaces one that had it already.
    mSkeleton->setLocalPosition(mPosition);
    mSkeleton->setLocalScale(mScale);
    mSkeleton->setScreenSpace(mScreenSpace);
}

void SkeletonActor::loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeletonPath,
                                                          const std::string& animationListPath) {
    if (mLoaded) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Skeleton actor \"%s\" already holds a character; \"%s\" refused\n", name.c_str(),
                       animationListPath.c_str());
        return;
    }
    loadSkeleton(name, skeletonPath);
    _clearAnimationGroupData();
    // The loader has to outlive this call, because its result arrives through the callback.
    // _animationListLoaded receives it as its argument and deletes it, so it must not be deleted
    // here.
    AnimationListLoader* loader = new AnimationListLoader(makeCallback(this, &SkeletonActor::_animationListLoaded));
    loader->_loadAnimationList(animationListPath);
}

void SkeletonActor::_animationListLoaded(void* loader) {
    AnimationListLoader* lists = static_cast<AnimationListLoader*>(loader);
    if (!lists->mDocuments.empty()) _parseAnimationList(*lists);
    delete lists;
}

// The tables refer to each other and are cleared as a set: mActorNameIndexMap holds positions that
// are valid in both name lists, and mAnimationTable is keyed by actor name. Pointers from
// _recordOfIndex do not survive this call.
void SkeletonActor::_clearAnimationGroupData() {
    mActorNames.clear();
    mArmatureNames.clear();
    mActorNameIndexMap.clear();
    mGroupMap.clear();
    mSceneMap.clear();
    mAnimationTable.clear();
    mGroupMembers.clear();
    mNextGroups.clear();
}

void SkeletonActor::_applyDeferredInit() {
    if (mDeferredInitDone) return;
    // Set before init() runs, because init() resets the flag when the actor is still not loaded,
    // which leaves the request pending.
    mDeferredInitDone = true;
    init(mDeferredPosition, mSceneMask, mDeferredScale, mDeferredScreenSpace);
}

bool SkeletonActor::init(const Vector2& position, const std::string& sceneName, const Vector2& scale,
                         bool screenSpace) {
    // All bits set matches every prop or animation that belongs to at least one scene. An empty
    // scene name keeps this mask.
    unsigned mask = 0xFFFFFFFFu;
    if (mLoaded && !sceneName.empty()) {
        auto scene = mSceneMap.find(sceneName);
        if (scene == mSceneMap.end()) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: no scene \"%s\" in its list\n",
                           sceneName.c_str());
            return false;
        }
        mask = static_cast<unsigned>(scene->second);
    }
    init(position, mask, scale, screenSpace);
    return true;
}

void SkeletonActor::init(const Vector2& position, unsigned sceneMask, const Vector2& scale, bool screenSpace) {
    if (!mLoaded) {
        mDeferredInitDone = false;
        mDeferredPosition = position;
        mDeferredScale = scale;
        mDeferredScreenSpace = screenSpace;
        return;
    }
    mSceneMask = sceneMask;
    mActiveProps.clear();
    for (auto& entry : mProps) {
        Prop* prop = entry.second;
        // Scenes are bits, so one prop can belong to several. A prop with scenes 6 (binary 110) is
        // active under mask 2 but not under mask 1; one with scenes 0 is left out even under the
        // full mask.
        if ((static_cast<unsigned>(prop->scenes) & mSceneMask) != 0) {
            if (!prop->startAnimation.empty()) prop->sprite->playAnimation(prop->startAnimation);
            mActiveProps[entry.first] = prop;
        }
        prop->sprite->mScreenSpace = screenSpace;
    }
    mPosition = position;
    mScale = scale;
    mScreenSpace = screenSpace;
    if (mSkeleton != nullptr) {
        mSkeleton->setLocalPosition(mPosition);
        mSkeleton->setLocalAngle(mAngle);
        mSkeleton->setLocalScale(mScale);
        mSkeleton->setScreenSpace(mScreenSpace);
    }
    mTransformApplied = true;
}

// Works with or without a skeleton: the stored position is applied in _skeletonLoaded when the
// skeleton arrives later.
void SkeletonActor::setPosition(const Vector2& position) {
    mPosition = position;
    if (mSkeleton != nullptr) mSkeleton->setLocalPosition(mPosition);
}

void SkeletonActor::setAngle(float angle) {
    mAngle = angle;
    if (mSkeleton != nullptr) mSkeleton->setLocalAngle(mAngle);
}

void SkeletonActor::setColor(const Color& color) {
    if (mSkeleton != nullptr) mSkeleton->setColor(color);
}

// Playing ---------------------------------------------------------------------

void SkeletonActor::_playAnimation(int index, AnimationSoundState soundState, float offset,
                                   AnimationPlaybackMode mode, int loops, bool crossFade) {
    // Every way of playing passes this check, so callers may hand over an index without testing
    // it. With empty tables even index 0 is rejected.
    if (!mLoaded || mSkeleton == nullptr || index < 0 || index >= static_cast<int>(mArmatureNames.size())) return;
    // Props an animation showed belong to that animation; scene props stay.
    for (auto prop = mActiveProps.begin(); prop != mActiveProps.end();) {
        if ((prop->second->flags & Prop::PROP_SCENE_BOUND) == 0) {
            prop = mActiveProps.erase(prop);
        } else {
            ++prop;
        }
    }
    for (ParticleEmitter* emitter : mEmitters) emitter->mActive = false;
    // Both are stored before the animation starts, because the manager reports "began" inside the
    // play call. The actions of that event read mSoundState and may start another animation;
    // storing afterwards would overwrite the newer state with this older one.
    mSoundState = soundState;
    mCurrentAnimation = index;

    const AnimationData* record = _recordOfIndex(index);
    const std::string armature = mArmatureNames[index];
    AnimationManager& manager = mSkeleton->getAnimationManager();
    // The caller's wish to cross-fade is only granted if the animation's record permits it. An
    // animation without a record has no objection and fades as asked.
    if (crossFade && (record == nullptr || record->canCrossFade)) {
        manager.crossFade(armature, offset, kCrossFadeLength, mode, loops);
    } else {
        manager.playAnimation(armature, offset, mode, loops);
    }
}

void SkeletonActor::playAnimation(const std::string& name, float offset, AnimationPlaybackMode mode, int loops,
                                  bool crossFade) {
    playAnimation(name, mSoundState, offset, mode, loops, crossFade);
}

void SkeletonActor::playAnimation(const std::string& name, AnimationSoundState soundState, float offset,
                                  AnimationPlaybackMode mode, int loops, bool crossFade) {
    _playAnimation(_indexOfActorName(name), soundState, offset, mode, loops, crossFade);
}

void SkeletonActor::playAnimationFromGroup(const std::string& group, AnimationPlaybackMode mode, int loops,
                                           bool crossFade) {
    playAnimationFromGroup(group, mSoundState, mode, loops, crossFade);
}

// Turns the group name into its mask and leaves the choice of a member to _playAnimationFromGroup.
// An unknown name is logged and the current animation carries on.
void SkeletonActor::playAnimationFromGroup(const std::string& group, AnimationSoundState soundState,
                                           AnimationPlaybackMode mode, int loops, bool crossFade) {
    if (!mLoaded) return;
    int mask = _groupMaskOf(group);
    if (mask == -1) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Skeleton actor: no animation group \"%s\"\n", group.c_str());
        return;
    }
    _playAnimationFromGroup(mask, soundState, mode, loops, crossFade);
}

// Tests the animation that was started last. The answer is false before anything has played, and
// also for a group whose mask is 0, since no bit can match it.
bool SkeletonActor::isCurrentAnimationMemberOfGroup(const std::string& group) const {
    int mask = _groupMaskOf(group);
    const AnimationData* record = _recordOfIndex(mCurrentAnimation);
    if (mask == -1 || record == nullptr) return false;
    return (record->groups & mask) != 0;
}

// Steps through the whole list with a cursor of its own, independent of mCurrentAnimation and of
// scenes and groups. Returns the armature name, not the actor name, or an empty string for an
// empty list.
std::string SkeletonActor::playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade) {
    const int count = static_cast<int>(mArmatureNames.size());
    if (count == 0) return std::string();
    int cursor = mTestCursor + (forward ? 1 : -1);
    // Wraps at both ends. With three animations, going forward from 2 gives 3 and becomes 0, and
    // going back from 0 gives -1 and becomes 2.
    if (cursor >= count) cursor = 0;
    if (cursor < 0) cursor = count - 1;
    mTestCursor = static_cast<int16_t>(cursor);
    Logger::printf("Quendal", Logger::SEV_DEBUG, "Play Animation %d/%d\n", cursor, count - 1);
    _playAnimation(cursor, AS_SOUND_ON, 0.0f, mode, -1, crossFade);
    return mArmatureNames[cursor];
}

// Names -----------------------------------------------------------------------

std::string SkeletonActor::getAnimationNameForArmatureAnimationName(const std::string& armatureName) const {
    int index = _getAnimationNameIndex(armatureName);
    return index < 0 ? std::string("ERROR") : mActorNames[index];
}

// Marks an unknown name with the text "ERR", whereas getArmatureNameForAnimation does the same
// lookup and returns an empty string. Callers have to test for the one that fits.
std::string SkeletonActor::getArmatureAnimationForActorAnimation(const std::string& actorName) const {
    auto index = mActorNameIndexMap.find(actorName);
    return index == mActorNameIndexMap.end() ? std::string("ERR") : mArmatureNames[index->second];
}

std::string SkeletonActor::getArmatureNameForAnimation(const std::string& actorName) const {
    auto index = mActorNameIndexMap.find(actorName);
    return index == mActorNameIndexMap.end() ? std::string() : mArmatureNames[index->second];
}

// Linear search in list order. If several actor animations share one armature animation, the first
// of them is returned, and its record is the one whose events _animationEventCallback runs.
int SkeletonActor::_getAnimationNameIndex(const std::string& armatureName) const {
    for (size_t i = 0; i < mArmatureNames.size(); ++i) {
        if (mArmatureNames[i] == armatureName) return static_cast<int>(i);
    }
    return -1;
}

// Names the animation started last, whether or not it is still running.
std::string SkeletonActor::getCurrentAnimationName() const {
    if (mCurrentAnimation < 0 || mCurrentAnimation >= static_cast<int>(mActorNames.size())) return std::string();
    return mActorNames[mCurrentAnimation];
}

// Returns 0 for an unknown name, never -1, so the result does not tell whether the name exists.
int SkeletonActor::_indexOfActorName(const std::string& actorName) const {
    auto index = mActorNameIndexMap.find(actorName);
    if (index != mActorNameIndexMap.end()) return static_cast<int>(index->second);
    // Callers rely on an unknown name falling back to the first animation.
    if (mLoaded) {
        Logger::printf("Quendal", Logger::SEV_WARN, "Skeleton actor: no animation \"%s\", playing the first\n",
                       actorName.c_str());
    }
    return 0;
}

// -1 for a name the list does not define ("none" is mask 0).
int SkeletonActor::_groupMaskOf(const std::string& group) const {
    auto mask = mGroupMap.find(group);
    return mask == mGroupMap.end() ? -1 : mask->second;
}

const SkeletonActor::AnimationData* SkeletonActor::_recordOfIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(mActorNames.size())) return nullptr;
    auto record = mAnimationTable.find(mActorNames[index]);
    return record == mAnimationTable.end() ? nullptr : &record->second;
}

// Frame -----------------------------------------------------------------------

void SkeletonActor::update(float dt) {
    if (mSkeleton != nullptr) mSkeleton->update(dt);
    // Goes over all props rather than just the active ones, so a visible sprite keeps animating
    // while it is not being drawn.
    for (auto& entry : mProps) {
        if (entry.second->sprite->mVisible) entry.second->sprite->update(dt);
    }
    for (ParticleEmitter* emitter : mEmitters) emitter->update(dt);
}

void SkeletonActor::draw(SpriteBatch* batch, bool drawProps, bool drawEmitters) {
    if (mSkeleton != nullptr) mSkeleton->draw(batch);
    if (drawProps) {
        // Prop layers are relative to the skeleton and set anew on each draw, so they follow a
        // skeleton that changes layer. With the skeleton on layer 10, a relative layer of -1 puts
        // the prop on 9.
        const int baseLayer = mSkeleton != nullptr ? mSkeleton->getLayer() : 0;
        for (auto& entry : mActiveProps) {
            entry.second->sprite->setLayer(baseLayer + entry.second->relativeLayer);
            entry.second->sprite->draw(batch);
        }
    }
    if (drawEmitters) {
        for (ParticleEmitter* emitter : mEmitters) emitter->draw(batch);
    }
}

}  // namespace Quendal
