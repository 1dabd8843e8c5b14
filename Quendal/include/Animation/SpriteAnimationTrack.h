#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/SpriteAnimation.h"

#include <string>
#include <vector>

namespace Quendal {

class Animation;
class Sprite;

// Starts frame animations of one sprite at given times of the animation's
// clock. Events fire in the order they were added, so callers add them in
// ascending time; one that is due late starts that much into its animation.
class SpriteAnimationTrack {
public:
    struct SpriteAnimationEvent {
        float time = 0.0f;
        float playOffset = 0.0f;
        std::string animationName;
        bool loops = false;        // forces the sprite animation to loop while it plays
        bool singleFrame = false;  // shows the frame at playOffset, paused
    };

    // The sprite is not owned and must outlive the track.
    explicit SpriteAnimationTrack(Sprite* sprite);
    SpriteAnimationTrack(const SpriteAnimationTrack& other) = default;
    SpriteAnimationTrack& operator=(const SpriteAnimationTrack& other) = delete;

    void addSpriteAnimationEvent(float time, const std::string& animationName, bool loops, float playOffset,
                                 bool singleFrame);

    // Fires every event due at time (within 0.00001) that has not fired yet.
    void apply(float time);
    // The next apply starts again from the first event.
    void rewind() { mLastFiredEvent = -1; }

    void setAnimation(Animation* animation) { mAnimation = animation; }
    // 0 without events.
    float getLastEventTime() const;

    Sprite* getSprite() const { return mSprite; }
    const SharedPtr<SpriteAnimation>& getCurrent() const { return mCurrent; }
    const std::vector<SpriteAnimationEvent>& getEvents() const { return mEvents; }
    int getLastFiredEvent() const { return mLastFiredEvent; }
    // Continues where other (a state of the same animation) has got to: its
    // fired index and the sprite animation it started, with the playback
    // mode that animation owes back.
    void takeFiringState(const SpriteAnimationTrack& other);

private:
    void _fire(const SpriteAnimationEvent& event, float time);
    const char* _animationName() const;

    Sprite* mSprite;
    SharedPtr<SpriteAnimation> mCurrent;
    Animation* mAnimation = nullptr;
    std::vector<SpriteAnimationEvent> mEvents;
    int mSavedPlaybackMode = SpriteAnimation::PM_LOOP;
    // Whether mCurrent was forced to loop and owes mSavedPlaybackMode back.
    // Kept apart from the event index, which rewinding and cross-fades move.
    bool mRestoreSavedMode = false;
    int mLastFiredEvent = -1;
    int mEventCount = 0;
};

}  // namespace Quendal
