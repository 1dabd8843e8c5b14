/*
 * Plays and pauses an actor's animations at set times. The add methods append cues, and apply()
 * fires the next one once the time has passed it, with mCursor marking the last cue consumed. Cues
 * must be added in ascending time, because apply() looks only at the next cue and getLength()
 * takes the last one as the end.
 */
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"

#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"

namespace Quendal {

void SkeletonActorCueAnimationTrack::addAnimationEvent(float time, const std::string& actorAnimation,
                                                       AnimationPlaybackMode mode, int loops, bool pauseAfterStart,
                                                       bool crossFade, SkeletonActor::AnimationSoundState soundState,
                                                       float offset) {
    CueAnimationEvent cue;
    cue.kind = CueAnimationEvent::KIND_PLAY;
    cue.time = time;
    cue.actorAnimation = actorAnimation;
    cue.playbackMode = mode;
    cue.loops = loops;
    cue.soundState = soundState;
    cue.offset = offset;
    cue.pauseAfterStart = pauseAfterStart;
    cue.crossFade = crossFade;
    mCues.push_back(cue);
    mCueCount = static_cast<int>(mCues.size());
}

void SkeletonActorCueAnimationTrack::addAnimationPauseEvent(float time) {
    CueAnimationEvent cue;
    cue.kind = CueAnimationEvent::KIND_PAUSE;
    cue.time = time;
    mCues.push_back(cue);
    mCueCount = static_cast<int>(mCues.size());
}

// Fires at most one cue per call, so cues that fall due together are spread over successive calls.
// A cue is used up even when there is no actor.
void SkeletonActorCueAnimationTrack::apply(float time) {
    const int next = mCursor + 1;
    if (next >= mCueCount || next >= static_cast<int>(mCues.size()) || !(time > mCues[next].time)) return;
    mCursor = next;
    // Copied, actor included: playing may end the animation that owns this track.
    const CueAnimationEvent cue = mCues[next];
    SkeletonActor* actor = mActor;
    if (actor == nullptr) return;
    if (cue.kind == CueAnimationEvent::KIND_PAUSE) {
        _pauseActor(actor);
        return;
    }
    actor->playAnimation(cue.actorAnimation, static_cast<SkeletonActor::AnimationSoundState>(cue.soundState),
                         cue.offset, static_cast<AnimationPlaybackMode>(cue.playbackMode), cue.loops, cue.crossFade);
    if (cue.pauseAfterStart) _pauseActor(actor);
}

// Places the cursor as if all earlier cues had fired, without playing them. With cues at 0, 1 and
// 2, skipping to 1 leaves the cursor on the first, and the cue at 1 fires once the time exceeds 1.
void SkeletonActorCueAnimationTrack::skipCuesBefore(float time) {
    mCursor = -1;
    const int count = static_cast<int>(mCues.size());
    for (int i = 0; i < count && i < mCueCount; ++i) {
        if (mCues[i].time < time) mCursor = i;
    }
}

float SkeletonActorCueAnimationTrack::getLength() const { return mCues.empty() ? 0.0f : mCues.back().time; }

void SkeletonActorCueAnimationTrack::_pauseActor(SkeletonActor* actor) {
    Skeleton* skeleton = actor->getSkeleton();
    if (skeleton != nullptr) skeleton->getAnimationManager().pauseCurrentAnimation();
}

}  // namespace Quendal
