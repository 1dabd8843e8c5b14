/*
 * Fires timed cues in index order, at most one per apply call, by having the manager play the
 * named animation; mLastFiredEvent is the shared cursor, which skipEventsBefore moves when
 * playback starts partway.
 */
#include "Animation/AnimationCueAnimationTrack.h"

#include "Animation/AnimationManager.h"

namespace Quendal {

void AnimationCueAnimationTrack::apply(float time) {
    int next = mLastFiredEvent + 1;
    if (next >= mEventCount || next >= static_cast<int>(mEvents.size())) return;
    if (!(time > mEvents[next].time)) return;
    mLastFiredEvent = next;
    // Copied: playing may replace the animation that owns this track.
    CueAnimationEvent event = mEvents[next];
    if (mManager != nullptr) mManager->playAnimation(event.animationName, event.playbackMode, event.loops);
}

void AnimationCueAnimationTrack::skipEventsBefore(float time) {
    mLastFiredEvent = -1;
    int count = static_cast<int>(mEvents.size());
    for (int i = 0; i < count && i < mEventCount; ++i) {
        // Strict like the test in apply: a cue exactly at time stays pending.
        if (mEvents[i].time < time) mLastFiredEvent = i;
    }
}

}  // namespace Quendal
