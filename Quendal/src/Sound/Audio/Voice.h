#pragma once

#include <cstdint>

namespace Quendal {
namespace Audio {

class ChannelGroup;
class Sound;

// One OpenAL source and the play it is serving. The system owns a fixed array
// of these; a Channel handle names one by index and generation.
class Voice {
public:
    bool isFree() const { return mGeneration == 0; }

    unsigned int mSource = 0;   // ALuint
    uint64_t mGeneration = 0;   // the play using the voice; 0 when free
    uint64_t mStartOrder = 0;   // for taking over the oldest voice
    Sound* mSound = nullptr;
    ChannelGroup* mGroup = nullptr;
    float mVolume = 1.0f;
    float mFrequency = 0.0f;
    unsigned mMode = 0;
    bool mPaused = false;       // the channel's own pause, not its group's
    bool mStarted = false;      // alSourcePlay has run; before that a stopped source has not ended
};

}  // namespace Audio
}  // namespace Quendal
