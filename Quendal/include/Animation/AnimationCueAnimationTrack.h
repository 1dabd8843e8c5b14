#pragma once

#include "Animation/AnimationTypes.h"

#include <string>
#include <vector>

namespace Quendal {

class AnimationManager;

// Starts animations of a manager at given times of the owning animation's
// clock, at most one per update, in the order the events were added.
class AnimationCueAnimationTrack {
public:
    struct CueAnimationEvent {
        float time = 0.0f;
        std::string animationName;
        AnimationPlaybackMode playbackMode = APM_ONCE;
        int loops = 0;
    };

    // The manager is not owned and must outlive the track.
    explicit AnimationCueAnimationTrack(AnimationManager* manager) : mManager(manager) {}
    AnimationCueAnimationTrack(const AnimationCueAnimationTrack& other) = default;
    AnimationCueAnimationTrack& operator=(const AnimationCueAnimationTrack& other) = delete;

    // Fires the next event when time is past it.
    void apply(float time);
    void rewind() { mLastFiredEvent = -1; }
    // Marks every event before time as fired, without firing it.
    void skipEventsBefore(float time);

    AnimationManager* mManager;
    std::vector<CueAnimationEvent> mEvents;
    int mLastFiredEvent = -1;
    // Number of events; kept equal to mEvents.size() by whoever appends.
    int mEventCount = 0;
};

}  // namespace Quendal
