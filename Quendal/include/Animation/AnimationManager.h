#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"
#include "Utilities/Registration.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class Animation;

// The named animations of one skeleton. Plays one at a time, cross-fades from
// one to the next by weighting the tracks (the outgoing one sets the values
// scaled by 1 - w, the incoming one adds its own scaled by w), and reports
// began, paused, looped, finished and marker events to its listeners.
//
// Cross-fading an animation into itself needs two states of one animation at
// once: the manager then runs a private copy as the current animation and
// folds it back into the registered one when the fade ends.
class AnimationManager {
public:
    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;
    ~AnimationManager();

    // The manager owns what it is given. An animation of the same name is
    // replaced and deleted; when it was in a cross-fade, the fade ends and
    // the other animation of the fade goes on as the current one.
    void addAnimation(Animation* animation);
    Animation* createAnimation(const std::string& name);
    // Null (logged) for an unknown name.
    Animation* getAnimation(const std::string& name) const;

    // Ends any fade and plays the named animation from offset, reporting
    // began and whatever its first update (dt 0) caused. An unknown name is
    // logged and changes nothing.
    void playAnimation(const std::string& name, AnimationPlaybackMode mode, int loops);
    void playAnimation(const std::string& name, float offset, AnimationPlaybackMode mode, int loops);
    void crossFade(const std::string& name, float offset, float fadeLength, AnimationPlaybackMode mode, int loops);

    void update(float dt);

    void playCurrentAnimation();
    void pauseCurrentAnimation();
    bool isCurrentAnimationPlaying() const;

    // Listeners are called in key order; the skeleton actor uses its address.
    void setCallback(unsigned long key, SharedPtr<Callback> callback) { mCallbacks[key] = callback; }
    void removeCallback(unsigned long key) { mCallbacks.erase(key); }
    // setCallback for a listener that may go before this manager, or after
    // it (a screen listening to a character the character manager keeps, and
    // flushes when it likes): the listener keeps the handle, and when the
    // handle ends the callback goes with it, unless another has taken its key
    // since. Once this manager is gone the handle does nothing.
    [[nodiscard]] Registration listen(unsigned long key, SharedPtr<Callback> callback);

    void setMirror(bool mirror) { mMirror = mirror; }
    bool getMirror() const { return mMirror; }

    Animation* getCurrentAnimation() const { return mCurrentAnimation; }
    Animation* getFadingAnimation() const { return mFadingAnimation; }
    bool isCurrentACopy() const { return mCurrentIsCopy; }
    const std::map<std::string, Animation*>& getAnimations() const { return mAnimations; }

    void _fireCallback(Animation* animation, AnimationEventType event, int markerId);
    void _handleAnimationEventCallbackWithBitmask(unsigned bits);

private:
    // Guards the manager's entry points: a listener or a cue track may play
    // another animation while an animation is still inside its own update,
    // so private copies are deleted only once the outermost call is done.
    class BusyScope {
    public:
        explicit BusyScope(AnimationManager* manager);
        ~BusyScope();

    private:
        AnimationManager* mManager;
    };

    Animation* _find(const std::string& name) const;
    void _reportEvents(Animation* animation, unsigned bits);
    // Deletes now, or when the outermost busy call ends.
    void _retire(Animation* animation);
    void _dropPrivateCopy();
    void _endFade();

    std::map<std::string, Animation*> mAnimations;
    Animation* mCurrentAnimation = nullptr;
    Animation* mFadingAnimation = nullptr;
    std::map<unsigned long, SharedPtr<Callback>> mCallbacks;
    float mFadeTimer = 0.0f;
    float mFadeLength = 0.0f;
    bool mCurrentIsCopy = false;
    bool mMirror = false;
    int mBusy = 0;
    std::vector<Animation*> mRetired;
    Registration::Lifeline mLifeline = Registration::makeLifeline();
};

}  // namespace Quendal
