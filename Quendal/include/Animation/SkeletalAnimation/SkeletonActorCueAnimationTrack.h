#pragma once

#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include <string>
#include <vector>

namespace Quendal {

// Cut-scenes drive actors through this track: at given times of the owning
// animation's clock it plays an actor animation (optionally pausing it at
// once) or pauses the actor's skeleton. At most one cue runs per apply, in
// the order the cues were added, so callers add them in time order.
class SkeletonActorCueAnimationTrack {
public:
    struct CueAnimationEvent {
        enum Kind {
            KIND_PLAY = 0,
            KIND_PAUSE = 1,
        };

        int kind = KIND_PLAY;
        float time = 0.0f;
        std::string actorAnimation;
        int playbackMode = APM_ONCE;
        int loops = 0;
        int soundState = SkeletonActor::AS_SOUND_ON;
        float offset = 0.0f;
        bool pauseAfterStart = false;
        bool crossFade = false;
    };

    // The actor is not owned and must outlive the track.
    explicit SkeletonActorCueAnimationTrack(SkeletonActor* actor) : mActor(actor) {}
    SkeletonActorCueAnimationTrack(const SkeletonActorCueAnimationTrack& other) = default;
    SkeletonActorCueAnimationTrack& operator=(const SkeletonActorCueAnimationTrack& other) = default;

    void addAnimationEvent(float time, const std::string& actorAnimation, AnimationPlaybackMode mode, int loops,
                           bool pauseAfterStart, bool crossFade, SkeletonActor::AnimationSoundState soundState,
                           float offset);
    void addAnimationPauseEvent(float time);

    // Runs the next cue when time is past it.
    void apply(float time);
    void rewind() { mCursor = -1; }
    // Counts every cue before time as run, without running it (a play from an offset).
    void skipCuesBefore(float time);
    // The time of the last cue, 0 without cues: the owning animation lasts at least this long.
    float getLength() const;

    SkeletonActor* mActor;
    std::vector<CueAnimationEvent> mCues;
    int mCursor = -1;
    int mCueCount = 0;

private:
    static void _pauseActor(SkeletonActor* actor);
};

}  // namespace Quendal
