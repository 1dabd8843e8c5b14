#pragma once

#include "Sound/Audio/AudioDefs.h"

#include <vector>

namespace Quendal {
namespace Audio {

class Decoder;
class System;

// Samples that channels play: either decoded whole into one OpenAL buffer, or a
// file streamed through a few small buffers (createStream).
class Sound {
public:
    // Stops every channel playing the sound, then frees it.
    Result release();
    // RESULT_ERR_INVALID_HANDLE once the system was closed.
    Result getSystemObject(System** system);
    Result getLength(unsigned* length, TimeUnit unit);
    // The loop bits apply to channels started from now on (see Channel::setMode).
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);

private:
    friend class Channel;
    friend class System;

    static const int STREAM_BUFFER_COUNT = 4;
    static const int STREAM_BUFFER_FRAMES = 4096;

    explicit Sound(System* system);
    ~Sound();
    void _dropSamples();
    unsigned _memoryBytes() const;

    System* mSystem;
    unsigned mMode = MODE_DEFAULT;
    int mChannels = 0;
    int mSampleRate = 0;
    unsigned mFrames = 0;
    unsigned int mBuffer = 0;  // an ALuint; 0 for streams and after the system closed

    // Streams only.
    bool mIsStream = false;
    Decoder* mStream = nullptr;
    unsigned int mStreamBuffers[STREAM_BUFFER_COUNT] = {};
    unsigned int mIdleBuffers[STREAM_BUFFER_COUNT] = {};  // not queued on the voice
    int mIdleCount = 0;
    std::vector<short> mStreamScratch;
    bool mStreamFinished = false;
    int mStreamVoice = -1;  // the voice playing it, -1 for none
};

}  // namespace Audio
}  // namespace Quendal
