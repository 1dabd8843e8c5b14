#pragma once

namespace Quendal {

class Animation;

// How an animation runs past its end.
enum AnimationPlaybackMode {
    APM_ONCE = 0,
    APM_LOOP = 1,
    APM_PINGPONG = 2,  // forwards, then backwards; one cycle is both ways
};

// How tracks give their values to their targets.
enum AnimationBlendMode {
    ABM_SET = 0,  // replace the animated value
    ABM_ADD = 1,  // add to it (the incoming side of a cross-fade)
};

// Event bits; an animation update returns the OR of the events it caused.
enum AnimationEventType {
    AET_BEGAN = 1,
    AET_PAUSED = 2,
    AET_STOPPED = 4,  // sprite animations only
    AET_LOOPED = 8,
    AET_FINISHED = 0x10,
    AET_MARKER = 0x20,
};

// What animation listeners receive. Valid during the call only.
struct AnimationCallbackParameters {
    Animation* animation = nullptr;
    int markerId = -1;  // -1 unless the event is a marker
    AnimationEventType event = AET_BEGAN;
};

}  // namespace Quendal
