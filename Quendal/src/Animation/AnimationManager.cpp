/*
 * Plays named animations, one at a time or two during a cross-fade, and tells listeners when they
 * begin, pause, loop, finish or pass a marker. mCurrentAnimation is the one in charge, and
 * mFadingAnimation is set only while a fade runs. Fading an animation into itself needs two play
 * states, so the manager then runs a private copy, flagged by mCurrentIsCopy, and folds it back
 * when the fade ends. Listeners and cue tracks can call back in, so the methods that run
 * animations hold a BusyScope, and animations dropped meanwhile wait in mRetired until the
 * outermost scope closes.
 */
#include "Animation/AnimationManager.h"

#include "Animation/Animation.h"
#include "Utilities/Logger.h"

namespace Quendal {

AnimationManager::BusyScope::BusyScope(AnimationManager* manager) : mManager(manager) { ++mManager->mBusy; }

AnimationManager::BusyScope::~BusyScope() {
    // Scopes nest: playAnimation called by a listener inside update brings mBusy from 2 back to 1,
    // and the animation that update is still using survives until the outer scope ends.
    if (--mManager->mBusy != 0) return;
    std::vector<Animation*> retired;
    retired.swap(mManager->mRetired);
    for (Animation* animation : retired) delete animation;
}

AnimationManager::~AnimationManager() {
    // Handles still held by listeners revoke nothing from here on.
    mLifeline.reset();
    // The private copy is not in mAnimations, so it needs its own delete; a current animation that
    // is no copy goes with the map below.
    if (mCurrentIsCopy) delete mCurrentAnimation;
    for (auto& entry : mAnimations) delete entry.second;
    for (Animation* animation : mRetired) delete animation;
}

void AnimationManager::_retire(Animation* animation) {
    if (mBusy > 0) {
        mRetired.push_back(animation);
    } else {
        delete animation;
    }
}

void AnimationManager::addAnimation(Animation* animation) {
    if (animation == nullptr) return;
    animation->setManager(this);
    // For a new name operator[] inserts a null slot, so old is null and there is nothing to
    // replace.
    Animation*& slot = mAnimations[animation->getName()];
    Animation* old = slot;
    slot = animation;
    // Adding the same object twice must stop here, or the animation just stored would be retired.
    if (old == nullptr || old == animation) return;
    // The replaced animation is deleted, so nothing may keep running it. A
    // fade it took part in ends, and the other side of the fade, which is
    // still running, carries on alone with its values set, not added.
    if (mFadingAnimation == old) {
        mFadingAnimation = nullptr;
        if (mCurrentAnimation != nullptr) mCurrentAnimation->setBlendMode(ABM_SET);
    }
    if (mCurrentAnimation == old) {
        // The fading side takes over; without a fade this is null and nothing is current any more.
        mCurrentAnimation = mFadingAnimation;
        mFadingAnimation = nullptr;
        if (mCurrentAnimation != nullptr) {
            mCurrentAnimation->setBlendMode(ABM_SET);
            // crossFade silenced its sprite tracks when it became the fading side.
            mCurrentAnimation->setSpriteTracksSuppressed(false);
        }
    }
    _retire(old);
}

// The manager owns the result, and an animation already filed under this name is retired.
Animation* AnimationManager::createAnimation(const std::string& name) {
    Animation* animation = new Animation(name, this);
    addAnimation(animation);
    return animation;
}

Animation* AnimationManager::_find(const std::string& name) const {
    auto found = mAnimations.find(name);
    return found != mAnimations.end() ? found->second : nullptr;
}

Animation* AnimationManager::getAnimation(const std::string& name) const {
    Animation* animation = _find(name);
    if (animation == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "No animation [%s]\n", name.c_str());
    }
    return animation;
}

// After dropping a copy this leaves no current animation, so the callers set a new one straight
// away.
void AnimationManager::_dropPrivateCopy() {
    if (!mCurrentIsCopy) return;
    _retire(mCurrentAnimation);
    mCurrentAnimation = nullptr;
    mCurrentIsCopy = false;
}

void AnimationManager::playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops) {
    playAnimation(name, 0.0f, mode, loops);
}

void AnimationManager::playAnimation(const std::string& name, float offset, AnimationPlaybackMode mode, int loops) {
    BusyScope busy(this);
    // Looked up before any state changes, so an unknown name leaves the running animation alone.
    Animation* animation = getAnimation(name);
    if (animation == nullptr) return;
    _dropPrivateCopy();
    mFadingAnimation = nullptr;
    mCurrentAnimation = animation;
    animation->setSpriteTracksSuppressed(false);
    animation->play(mode, offset, loops, ABM_SET);
    // A zero step at full weight, taken before listeners hear of the start; its events are
    // reported after AET_BEGAN. The local pointer stays valid even if a listener replaces the
    // animation, because busy defers the delete.
    int bits = animation->update(0.0f, 1.0f, mMirror);
    _fireCallback(animation, AET_BEGAN, -1);
    _reportEvents(animation, bits);
}

void AnimationManager::crossFade(const std::string& name, float offset, float fadeLength, AnimationPlaybackMode mode,
                                 int loops) {
    BusyScope busy(this);
    if (mCurrentAnimation == nullptr) {
        playAnimation(name, 0.0f, mode, loops);
        if (mCurrentAnimation != nullptr) _fireCallback(mCurrentAnimation, AET_BEGAN, -1);
        return;
    }
    Animation* target = getAnimation(name);
    if (target == nullptr) return;

    Animation* fadeOut = mCurrentAnimation;
    // The current one is a copy from a self-fade. Its play state moves to the stored animation,
    // which then fades out from where the copy had got to.
    if (mCurrentIsCopy) {
        fadeOut = _find(mCurrentAnimation->getName());
        fadeOut->copyProperties(*mCurrentAnimation);
    }
    fadeOut->setBlendMode(ABM_SET);

    // Three cases: another name drops the copy and uses the target; the same name without a copy
    // makes one; the same name with a copy restarts that copy, its old state having been saved in
    // fadeOut above.
    if (name != fadeOut->getName()) {
        _dropPrivateCopy();
        mCurrentAnimation = target;
    } else if (!mCurrentIsCopy) {
        mCurrentAnimation = new Animation(*fadeOut);
        mCurrentIsCopy = true;
    }

    mFadingAnimation = fadeOut;
    fadeOut->setSpriteTracksSuppressed(true);
    Animation* current = mCurrentAnimation;
    current->setSpriteTracksSuppressed(false);
    mFadeTimer = 0.0f;
    mFadeLength = fadeLength;
    // The outgoing side sets values and the incoming side adds to them, so update has to run the
    // outgoing side first.
    current->play(mode, offset, loops, ABM_ADD);
    int bits = current->update(0.0f, 0.0f, false);
    _fireCallback(current, AET_BEGAN, -1);
    _reportEvents(current, bits);
}

// Needs a running fade. After a self-fade the copy's state returns to the stored animation, so
// mCurrentAnimation again points into the map and the copy can go.
void AnimationManager::_endFade() {
    if (mCurrentIsCopy) {
        Animation* copy = mCurrentAnimation;
        mFadingAnimation->copyProperties(*copy);
        mCurrentAnimation = mFadingAnimation;
        mCurrentIsCopy = false;
        _retire(copy);
    }
    if (mCurrentAnimation != nullptr) mCurrentAnimation->setBlendMode(ABM_SET);
    mFadingAnimation = nullptr;
}

void AnimationManager::update(float dt) {
    BusyScope busy(this);
    if (mFadingAnimation != nullptr) {
        mFadeTimer += dt;
        // A fade of no length ends at once rather than weighting by 0 / 0.
        if (mFadeTimer > mFadeLength || !(mFadeLength > 0.0f)) {
            _endFade();
            return;
        }
        // With a fade length of 0.5 and a timer of 0.1, w is 0.2: the old animation weighs 0.8 and
        // the new one 0.2.
        float w = mFadeTimer / mFadeLength;
        // Held in locals because a cue track can start another animation in the middle of an
        // update and change both members.
        Animation* fading = mFadingAnimation;
        Animation* current = mCurrentAnimation;
        fading->update(dt, 1.0f - w, mMirror);
        // Listeners hear of the incoming animation's events; the return value of the fading one is
        // dropped.
        int bits = current->update(dt, w, mMirror);
        _reportEvents(current, bits);
        return;
    }
    if (mCurrentAnimation == nullptr) return;
    Animation* current = mCurrentAnimation;
    int bits = current->update(dt, 1.0f, mMirror);
    _reportEvents(current, bits);
}

void AnimationManager::playCurrentAnimation() {
    if (mCurrentAnimation == nullptr) return;
    BusyScope busy(this);
    mCurrentAnimation->play();
    _fireCallback(mCurrentAnimation, AET_BEGAN, -1);
}

void AnimationManager::pauseCurrentAnimation() {
    if (mCurrentAnimation == nullptr) return;
    BusyScope busy(this);
    mCurrentAnimation->pause();
    _fireCallback(mCurrentAnimation, AET_PAUSED, -1);
}

bool AnimationManager::isCurrentAnimationPlaying() const {
    return mCurrentAnimation != nullptr && mCurrentAnimation->isPlaying();
}

Registration AnimationManager::listen(unsigned long key, SharedPtr<Callback> callback) {
    // A second listen under the same key replaces the first callback; the older handle then finds
    // a different pointer in the entry and leaves it there.
    mCallbacks[key] = callback;
    // The handle holds the callback too, so no later one can take its address
    // and be mistaken for it.
    return Registration(mLifeline, [this, key, callback] {
        auto entry = mCallbacks.find(key);
        if (entry != mCallbacks.end() && entry->second.get() == callback.get()) mCallbacks.erase(entry);
    });
}

void AnimationManager::_fireCallback(Animation* animation, AnimationEventType event, int markerId) {
    // The record lives on the stack, so listeners may use it only during the call.
    AnimationCallbackParameters parameters;
    parameters.animation = animation;
    parameters.markerId = markerId;
    parameters.event = event;
    // By key rather than by iterator: a listener may remove itself.
    auto entry = mCallbacks.begin();
    while (entry != mCallbacks.end()) {
        unsigned long key = entry->first;
        // This copy keeps the callback alive while it runs, even if it removes its own entry.
        SharedPtr<Callback> callback = entry->second;
        if (callback) callback->invoke(&parameters);
        // With keys 1, 4 and 9, a listener at 4 that removes itself is followed by 9; a key 6
        // added meanwhile is called too.
        entry = mCallbacks.upper_bound(key);
    }
}

void AnimationManager::_handleAnimationEventCallbackWithBitmask(unsigned bits) {
    BusyScope busy(this);
    _reportEvents(mCurrentAnimation, bits);
}

void AnimationManager::_reportEvents(Animation* animation, unsigned bits) {
    if (bits == 0 || mCallbacks.empty() || animation == nullptr) return;
    if (bits & AET_LOOPED) _fireCallback(animation, AET_LOOPED, -1);
    if (bits & AET_FINISHED) _fireCallback(animation, AET_FINISHED, -1);
    // By index: a listener may replay the animation, which clears the list.
    for (size_t i = 0; i < animation->getPassedMarkers().size(); ++i) {
        _fireCallback(animation, AET_MARKER, animation->getPassedMarkers()[i]);
    }
}

}  // namespace Quendal
