#pragma once

#include "Sound/Audio/AudioDefs.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace Quendal {
namespace Audio {

class Channel;
class ChannelGroup;
class Decoder;
class Sound;
class Voice;

// One output and everything playing on it. Sounds (decoded samples or a streamed
// file) are made here; each playSound takes one of a fixed number of voices (an
// OpenAL source) and answers with a Channel handle. Channels start in no group,
// at volume 1 and at the sound's own sample rate; a channel group scales the
// volume of its channels, mutes them and pauses them without touching their own
// settings.
//
// Everything is called from one thread. OpenAL mixes on its own thread for a
// real device; streams are topped up by update (and by renderSamples).
class System {
public:
    // The output that systems created from now on start with. Tests pick
    // OUTPUTTYPE_LOOPBACK before the sound manager creates its system.
    static void setDefaultOutput(OutputType output);
    // Seconds (any origin) by which systems created from now on measure the
    // time an OUTPUTTYPE_NOSOUND update mixes away; empty: the monotonic clock.
    // A headless run hands in its stepped clock, so a sound ends after the
    // same number of frames however long each frame took to draw. A system
    // keeps the source it was made with and reads it only in update, so the
    // source must answer for as long as that system is updated.
    typedef std::function<double()> TimeSource;
    static void setDefaultTimeSource(TimeSource source);

    Result getVersion(unsigned* version);

    // Before init only.
    Result setOutput(OutputType output);
    // The output in use: OUTPUTTYPE_NOSOUND after init when no device opened.
    Result getOutput(OutputType* output);

    Result init(int maxChannels, unsigned flags);
    // Stops every channel and closes the output. Sounds still held by callers
    // lose their samples: they can only be released (and answer getLength).
    Result close();
    // close, then frees the channel groups and the system itself.
    Result release();
    Result update();

    Result getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels,
                             int* maxInputChannels, ResampleMethod* resampleMethod, int* bits);
    // The mixing rate. Before init it is simply recorded. After init it reopens
    // the mixer at the new rate, which is only allowed while no sound, channel
    // group or channel exists yet (RESULT_ERR_INITIALIZED otherwise). The output
    // is always stereo; the other arguments are accepted for the callers' sake.
    Result setSoftwareFormat(int sampleRate, SoundFormat format, int numOutputChannels, int maxInputChannels,
                             ResampleMethod resampleMethod);

    Result createChannelGroup(const char* name, ChannelGroup** group);

    // Decodes a whole sound (WAV, OGG, FLAC, ... whatever libsndfile reads) from
    // memory: mode must hold MODE_OPENMEMORY and exinfo the block's length. The
    // block is not kept: the caller may free it as soon as this returns. A
    // sound that decodes to more than 64 MiB is refused (RESULT_ERR_MEMORY).
    Result createSound(const char* data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);
    // Opens a file for streaming from its file-system path. A stream plays on
    // one channel at a time: playing it again restarts it from the beginning.
    Result createStream(const char* path, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound);

    // channelId must be CHANNEL_FREE. When every voice is busy the one started
    // longest ago is taken over; its old handle then answers RESULT_ERR_INVALID_HANDLE.
    Result playSound(int channelId, Sound* sound, bool paused, Channel** channel);

    Result getMemoryInfo(unsigned memoryBits, unsigned eventMemoryBits, unsigned* memoryUsed,
                         MemoryUsageDetails* details);

    // OUTPUTTYPE_LOOPBACK only: mixes the next frames into out (interleaved stereo
    // float, 2 x frames values), topping streams up as it goes.
    Result renderSamples(float* out, int frames);

private:
    friend Result System_Create(System** system);
    friend class Channel;
    friend class ChannelGroup;
    friend class Sound;

    System();
    ~System();

    // Channel handles: see Channel.h.
    Channel* _makeHandle(int slot);
    // The system and live voice a handle names, or null for a stale or foreign handle.
    static System* _resolveHandle(const Channel* channel, Voice** voice);

    Result _openOutput();
    Result _createContext();
    Result _createSources();
    void _destroyContext();
    void _makeCurrent();
    // Every frame of a sound made from memory, up to the size limit of one
    // decoded sound (beyond it: logged, RESULT_ERR_MEMORY).
    Result _decodeWhole(Decoder& decoder, std::vector<short>& samples);

    Voice* _takeVoice();
    void _freeVoice(Voice& voice);
    // False (and the voice freed) when its sound has played out.
    bool _pollVoice(Voice& voice);
    void _applyGain(Voice& voice);
    void _applyPause(Voice& voice);
    void _applyGroupChange(ChannelGroup* group, bool released);
    void _stopVoicesOf(Sound* sound);

    void _renderChunks(float* out, long long frames);
    void _serviceStreams();
    void _serviceStream(Voice& voice);
    bool _queueStreamBuffer(Voice& voice, unsigned int buffer);
    void _startStream(Voice& voice);

    void _forgetSound(Sound* sound);
    void _forgetGroup(ChannelGroup* group);
    void _renderElapsed();

    OutputType mOutput;
    bool mInitialized = false;
    int mRequestedSampleRate = 0;  // 0: the device's own
    int mMaxChannels = 0;
    int mSystemIndex = 0;
    ALCdevice* mDevice = nullptr;
    ALCcontext* mContext = nullptr;
    void (*mRenderSamples)(ALCdevice*, void*, int) = nullptr;  // ALC_SOFT_loopback's renderer
    int mMixRate = 0;
    std::vector<Voice> mVoices;
    std::set<Sound*> mSounds;
    std::set<ChannelGroup*> mGroups;
    uint64_t mStartCounter = 0;
    TimeSource mTimeSource;
    double mLastUpdate = 0.0;  // mTimeSource's seconds at the last NOSOUND mix
    std::vector<float> mDiscard;  // OUTPUTTYPE_NOSOUND mixes into this
};

Result System_Create(System** system);

}  // namespace Audio
}  // namespace Quendal
