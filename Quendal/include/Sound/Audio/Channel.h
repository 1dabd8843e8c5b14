#pragma once

#include "Sound/Audio/AudioDefs.h"

namespace Quendal {
namespace Audio {

class ChannelGroup;

// One play of a sound. A Channel* is a handle, not an object: its value encodes
// the system, the voice and the play that made it, and is never dereferenced.
// Callers keep handles after their sound has ended or was taken over by another
// play; such a stale handle must never reach the sound now using its voice, so
// every call checks it and answers RESULT_ERR_INVALID_HANDLE (isPlaying and the
// getters then report false / 0).
class Channel {
public:
    Result stop();

    // The channel's own pause. A paused channel group silences it as well,
    // without changing what getPaused reports.
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    // True from playSound until the sound ends or is stopped, paused or not.
    Result isPlaying(bool* playing);

    // 0..1, multiplied by the group's volume.
    Result setVolume(float volume);
    Result getVolume(float* volume);

    // Playback rate in Hz; it starts at the sound's own sample rate, so twice
    // that plays an octave higher and twice as fast.
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);

    // Null puts the channel back in no group.
    Result setChannelGroup(ChannelGroup* group);

    // The loop bits take effect at once on a playing channel: turning the loop
    // off lets the current pass finish and end.
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);

    Channel() = delete;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
};

}  // namespace Audio
}  // namespace Quendal
