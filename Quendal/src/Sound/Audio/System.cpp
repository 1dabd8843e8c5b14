/*
 * Runs the audio engine on OpenAL: it owns the device, the context and a fixed set of voices, and
 * creates the sounds and groups played on them. init must succeed before sounds, groups or
 * playback; playSound takes a voice and returns a handle, which is later checked against that
 * voice's generation. update has to be called regularly, since it frees voices whose sound has
 * ended and refills streams. Without a device a loopback device takes its place, and update
 * renders and discards the time that has passed.
 */
#include "Sound/Audio/System.h"

#include "Sound/Audio/Channel.h"
#include "Sound/Audio/ChannelGroup.h"
#include "Sound/Audio/Sound.h"
#include "Utilities/Logger.h"

#include "Decoder.h"
#include "MemoryTracker.h"
#include "Voice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <climits>

namespace Quendal {
namespace Audio {

namespace {

// A channel handle packs generation | system index | voice slot into one word.
const int kSlotBits = 12;
const int kSystemBits = 8;
const int kMaxVoices = 1 << kSlotBits;
const int kMaxSystems = 1 << kSystemBits;
// With 12 bits for the slot and 8 for the system, 44 bits are left for the generation.
static_assert(sizeof(uintptr_t) >= 8, "channel handles need 64-bit pointers");

const int kRenderChunkFrames = 1024;
const int kLoopbackDefaultRate = 44100;
const int kMinSampleRate = 8000;
const int kMaxSampleRate = 192000;
// A NOSOUND system left without updates for a long time catches up at most this much.
const double kMaxCatchUpSeconds = 1.0;

// A sound decoded whole into one buffer: ten minutes of 16-bit stereo at
// 22 kHz fit, and a header cannot make the decoder ask for more. Longer
// sounds are music, which streams from its file.
const size_t kMaxDecodedSoundBytes = 64u * 1024u * 1024u;
// Frames read per decoder call while the buffer grows.
const long long kDecodeChunkFrames = 16384;

System* gSystems[kMaxSystems] = {};
// Shared by all systems, so a handle from a released system never matches a voice of a new one.
uint64_t gNextGeneration = 1;
OutputType gDefaultOutput = OUTPUTTYPE_AUTODETECT;
System::TimeSource gDefaultTimeSource;

// Steady rather than wall-clock time, so setting the computer's clock does not disturb the time
// between updates.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ALenum alFormatFor(int channels) {
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Reading the error also clears it, so callers first call alGetError once to throw away an older
// error that would be blamed on their own call.
bool alFailed() {
    return alGetError() != AL_NO_ERROR;
}

// The null file asks libsndfile for the error of the last failed open, so this must run before
// another open.
Result decoderOpenError() {
    int code = sf_error(nullptr);
    if (code == SF_ERR_UNRECOGNISED_FORMAT) return RESULT_ERR_FORMAT;
    if (code == SF_ERR_SYSTEM) return RESULT_ERR_FILE_NOTFOUND;
    return RESULT_ERR_FILE_BAD;
}

unsigned normalisedLoopBits(unsigned mode) {
    unsigned loop = (mode & MODE_LOOP_NORMAL) ? MODE_LOOP_NORMAL : MODE_LOOP_OFF;
    return (mode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | loop;
}

}  // namespace

// Copied by the System constructor, so a change reaches systems created afterwards.
void System::setDefaultOutput(OutputType output) {
    gDefaultOutput = output;
}

void System::setDefaultTimeSource(TimeSource source) {
    gDefaultTimeSource = std::move(source);
}

Result System_Create(System** system) {
    if (system == nullptr) return RESULT_ERR_INVALID_PARAM;
    *system = nullptr;
    for (int index = 1; index < kMaxSystems; ++index) {
        if (gSystems[index] != nullptr) continue;
        System* created = new System();
        created->mSystemIndex = index;
        gSystems[index] = created;
        MemoryTracker::add(sizeof(System));
        *system = created;
        return RESULT_OK;
    }
    return RESULT_ERR_MEMORY;
}

System::System()
    : mOutput(gDefaultOutput), mTimeSource(gDefaultTimeSource ? gDefaultTimeSource : TimeSource(steadySeconds)) {}

System::~System() = default;

Result System::getVersion(unsigned* version) {
    if (version == nullptr) return RESULT_ERR_INVALID_PARAM;
    *version = VERSION;
    return RESULT_OK;
}

Result System::setOutput(OutputType output) {
    if (mInitialized) return RESULT_ERR_INITIALIZED;
    mOutput = output;
    return RESULT_OK;
}

Result System::getOutput(OutputType* output) {
    if (output == nullptr) return RESULT_ERR_INVALID_PARAM;
    *output = mOutput;
    return RESULT_OK;
}

// The steps build on each other: device, context with its sources, then the flag. When the context
// fails the device is closed again, so a later init starts afresh.
Result System::init(int maxChannels, unsigned /*flags*/) {
    if (mInitialized) return RESULT_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxVoices) return RESULT_ERR_INVALID_PARAM;
    mMaxChannels = maxChannels;
    Result result = _openOutput();
    if (result != RESULT_OK) return result;
    result = _createContext();
    if (result != RESULT_OK) {
        alcCloseDevice(mDevice);
        mDevice = nullptr;
        return result;
    }
    mInitialized = true;
    mLastUpdate = mTimeSource();
    return RESULT_OK;
}

// Falling back changes mOutput itself, so getOutput and the later tests see OUTPUTTYPE_NOSOUND and
// not the request. The loopback functions belong to an extension and have to be looked up by name;
// mRenderSamples is kept for _renderChunks.
Result System::_openOutput() {
    if (mOutput == OUTPUTTYPE_AUTODETECT) {
        mDevice = alcOpenDevice(nullptr);
        if (mDevice != nullptr) return RESULT_OK;
        // No device (a server without sound, a desktop without a sound server):
        // keep the game's sound logic running with nothing heard.
        mOutput = OUTPUTTYPE_NOSOUND;
    }
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return RESULT_ERR_OUTPUT_INIT;
    LPALCLOOPBACKOPENDEVICESOFT openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    mRenderSamples = reinterpret_cast<void (*)(ALCdevice*, void*, int)>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (openLoopback == nullptr || mRenderSamples == nullptr) return RESULT_ERR_OUTPUT_INIT;
    mDevice = openLoopback(nullptr);
    return mDevice != nullptr ? RESULT_OK : RESULT_ERR_OUTPUT_INIT;
}

Result System::_createContext() {
    // _openOutput has already replaced a failed autodetect, so here autodetect means a real device
    // and the other outputs mean loopback.
    const bool loopback = mOutput != OUTPUTTYPE_AUTODETECT;
    int rate = mRequestedSampleRate;
    // The fullest case, loopback, uses 13 entries: six for the format and limiter, two for the
    // rate, four for HRTF and mono sources, and the closing zero.
    ALCint attributes[16];
    int count = 0;
    if (loopback) {
        if (rate == 0) rate = kLoopbackDefaultRate;
        LPALCISRENDERFORMATSUPPORTEDSOFT supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(mDevice, "alcIsRenderFormatSupportedSOFT"));
        if (supported == nullptr || !supported(mDevice, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            return RESULT_ERR_OUTPUT_INIT;
        attributes[count++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[count++] = ALC_STEREO_SOFT;
        attributes[count++] = ALC_FORMAT_TYPE_SOFT;
        attributes[count++] = ALC_FLOAT_SOFT;
        // Rendered samples are checked against exact levels: no limiter may squash them.
        attributes[count++] = ALC_OUTPUT_LIMITER_SOFT;
        attributes[count++] = ALC_FALSE;
    }
    if (rate != 0) {
        attributes[count++] = ALC_FREQUENCY;
        attributes[count++] = rate;
    }
    // Everything is 2D: a sound is heard the same wherever it comes from.
    attributes[count++] = ALC_HRTF_SOFT;
    attributes[count++] = ALC_FALSE;
    attributes[count++] = ALC_MONO_SOURCES;
    attributes[count++] = mMaxChannels;
    attributes[count++] = 0;

    mContext = alcCreateContext(mDevice, attributes);
    if (mContext == nullptr) return RESULT_ERR_OUTPUT_INIT;
    // The device may grant another rate than asked for, and rendering has to count in the real
    // one.
    alcGetIntegerv(mDevice, ALC_FREQUENCY, 1, &mMixRate);
    Result result = _createSources();
    if (result != RESULT_OK) _destroyContext();
    return result;
}

Result System::_createSources() {
    _makeCurrent();
    alGetError();
    // The vector is sized once per context and keeps its size until _destroyContext clears it, so
    // voice pointers and slot numbers stay good. Its bytes are counted before the sources are
    // made, because _destroyContext takes the whole amount off even when a source fails halfway.
    mVoices.assign(static_cast<size_t>(mMaxChannels), Voice());
    MemoryTracker::add(static_cast<unsigned>(mVoices.size() * sizeof(Voice)));
    for (Voice& voice : mVoices) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alFailed()) return RESULT_ERR_OUTPUT_INIT;
        voice.mSource = source;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // Stereo sounds go to the speakers as recorded instead of being panned as a point.
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    if (mOutput == OUTPUTTYPE_NOSOUND) mDiscard.assign(static_cast<size_t>(kRenderChunkFrames) * 2, 0.0f);
    return RESULT_OK;
}

// Voices go first so that buffers are detached from their sources, then the sources, then the
// context, which should not be current when it is destroyed. After a failed _createSources some
// voices still have source 0, and there is nothing to delete for them.
void System::_destroyContext() {
    if (mContext == nullptr) return;
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (!voice.isFree()) _freeVoice(voice);
        if (voice.mSource != 0) alDeleteSources(1, &voice.mSource);
    }
    MemoryTracker::remove(static_cast<unsigned>(mVoices.size() * sizeof(Voice)));
    mVoices.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(mContext);
    mContext = nullptr;
}

// OpenAL calls act on the current context, so with several systems alive each has to select its
// own before touching sources or buffers.
void System::_makeCurrent() {
    if (mContext != nullptr && alcGetCurrentContext() != mContext) alcMakeContextCurrent(mContext);
}

Result System::close() {
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (!voice.isFree()) _freeVoice(voice);
    }
    // Sounds callers still hold keep their length but lose their samples, which
    // live in the device being closed.
    for (Sound* sound : mSounds) {
        sound->_dropSamples();
        sound->mSystem = nullptr;
    }
    mSounds.clear();
    _destroyContext();
    alcCloseDevice(mDevice);
    mDevice = nullptr;
    mInitialized = false;
    return RESULT_OK;
}

// Groups outlive close but not this call. Sounds are left to their callers, who can still release
// them because close cleared their mSystem.
Result System::release() {
    if (mInitialized) close();
    for (ChannelGroup* group : mGroups) {
        MemoryTracker::remove(sizeof(ChannelGroup));
        delete group;
    }
    mGroups.clear();
    gSystems[mSystemIndex] = nullptr;
    MemoryTracker::remove(sizeof(System));
    delete this;
    return RESULT_OK;
}

Result System::update() {
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    _makeCurrent();
    for (Voice& voice : mVoices) _pollVoice(voice);
    _serviceStreams();
    // A loopback device moves on only when it is rendered, so without this sounds would neither
    // advance nor end.
    if (mOutput == OUTPUTTYPE_NOSOUND) _renderElapsed();
    return RESULT_OK;
}

void System::_renderElapsed() {
    const double now = mTimeSource();
    double seconds = now - mLastUpdate;
    mLastUpdate = now;
    // After a gap of 5 seconds 1 second is rendered and the rest is dropped, as mLastUpdate has
    // already moved to now. Should the time source step back, frames is not positive and nothing
    // is rendered.
    seconds = std::min(seconds, kMaxCatchUpSeconds);
    long long frames = static_cast<long long>(seconds * mMixRate);
    if (frames > 0) _renderChunks(nullptr, frames);
}

// Streams are refilled before each chunk so that a long render does not drain their queues: 2500
// frames go as 1024, 1024 and 452. Output is interleaved stereo, so out moves two floats per
// frame; with a null out the chunks overwrite each other in mDiscard.
void System::_renderChunks(float* out, long long frames) {
    while (frames > 0) {
        int chunk = static_cast<int>(std::min<long long>(frames, kRenderChunkFrames));
        _serviceStreams();
        mRenderSamples(mDevice, out != nullptr ? out : mDiscard.data(), chunk);
        if (out != nullptr) out += static_cast<size_t>(chunk) * 2;
        frames -= chunk;
    }
}

// The caller's block must hold frames x 2 floats.
Result System::renderSamples(float* out, int frames) {
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    if (mOutput != OUTPUTTYPE_LOOPBACK) return RESULT_ERR_UNSUPPORTED;
    if (out == nullptr || frames < 0) return RESULT_ERR_INVALID_PARAM;
    _makeCurrent();
    _renderChunks(out, frames);
    return RESULT_OK;
}

Result System::getSoftwareFormat(int* sampleRate, SoundFormat* format, int* numOutputChannels,
                                 int* maxInputChannels, ResampleMethod* resampleMethod, int* bits) {
    const bool loopback = mOutput != OUTPUTTYPE_AUTODETECT;
    int rate = mInitialized ? mMixRate : mRequestedSampleRate;
    if (rate == 0) rate = kLoopbackDefaultRate;
    if (sampleRate != nullptr) *sampleRate = rate;
    if (format != nullptr) *format = loopback ? SOUND_FORMAT_PCMFLOAT : SOUND_FORMAT_PCM16;
    if (numOutputChannels != nullptr) *numOutputChannels = 2;
    if (maxInputChannels != nullptr) *maxInputChannels = 2;
    if (resampleMethod != nullptr) *resampleMethod = RESAMPLE_LINEAR;
    if (bits != nullptr) *bits = loopback ? 32 : 16;
    return RESULT_OK;
}

Result System::setSoftwareFormat(int sampleRate, SoundFormat /*format*/, int /*numOutputChannels*/,
                                 int /*maxInputChannels*/, ResampleMethod /*resampleMethod*/) {
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) return RESULT_ERR_INVALID_PARAM;
    if (!mInitialized) {
        mRequestedSampleRate = sampleRate;
        return RESULT_OK;
    }
    // A new rate after init means destroying the context with its voices, so it is refused while a
    // sound, a group or a taken voice exists.
    bool busy = !mSounds.empty() || !mGroups.empty();
    for (const Voice& voice : mVoices) busy = busy || !voice.isFree();
    if (busy) return RESULT_ERR_INITIALIZED;
    if (sampleRate == mMixRate) return RESULT_OK;

    const int previous = mRequestedSampleRate;
    mRequestedSampleRate = sampleRate;
    _destroyContext();
    Result result = _createContext();
    if (result == RESULT_OK) return RESULT_OK;
    // The device refused the rate: go back to the one that worked.
    mRequestedSampleRate = previous;
    // Should the old rate fail as well, the system ends up uninitialised and init can be called
    // again. The caller gets the error of the refused rate either way.
    if (_createContext() != RESULT_OK) {
        alcCloseDevice(mDevice);
        mDevice = nullptr;
        mInitialized = false;
    }
    return result;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group) {
    if (group == nullptr) return RESULT_ERR_INVALID_PARAM;
    *group = nullptr;
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    ChannelGroup* created = new ChannelGroup(this, name != nullptr ? name : "");
    mGroups.insert(created);
    MemoryTracker::add(sizeof(ChannelGroup));
    *group = created;
    return RESULT_OK;
}

// Decodes the block at once into an OpenAL buffer and keeps no pointer to it, so the caller may
// free data when this returns. mode must carry MODE_OPENMEMORY, and exinfo must give its own size
// and the block's length.
Result System::createSound(const char* data, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound) {
    if (sound == nullptr) return RESULT_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    if ((mode & MODE_OPENMEMORY) == 0) return RESULT_ERR_UNSUPPORTED;
    if (data == nullptr || exinfo == nullptr || exinfo->cbsize != static_cast<int>(sizeof(CreateSoundExInfo)) ||
        exinfo->length == 0)
        return RESULT_ERR_INVALID_PARAM;

    Decoder decoder;
    if (!decoder.openMemory(data, exinfo->length)) return decoderOpenError();
    const int channels = decoder.channels();
    if (channels < 1 || channels > 2 || decoder.sampleRate() <= 0) return RESULT_ERR_FORMAT;
    if (decoder.frames() <= 0) return RESULT_ERR_FILE_BAD;

    std::vector<short> samples;
    const Result decoded = _decodeWhole(decoder, samples);
    if (decoded != RESULT_OK) return decoded;
    // Counted from the samples that arrived, not from the header.
    const long long frames = static_cast<long long>(samples.size()) / channels;

    _makeCurrent();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alFailed()) return RESULT_ERR_MEMORY;
    alBufferData(buffer, alFormatFor(channels), samples.data(),
                 static_cast<ALsizei>(frames * channels * sizeof(short)), decoder.sampleRate());
    if (alFailed()) {
        alDeleteBuffers(1, &buffer);
        return RESULT_ERR_MEMORY;
    }

    Sound* created = new Sound(this);
    created->mMode = normalisedLoopBits(mode & ~MODE_OPENMEMORY);
    created->mChannels = channels;
    created->mSampleRate = decoder.sampleRate();
    created->mFrames = static_cast<unsigned>(frames);
    created->mBuffer = buffer;
    mSounds.insert(created);
    // Added once the fields are filled in, since _memoryBytes works from them and release later
    // takes off the same amounts.
    MemoryTracker::add(created->_memoryBytes());
    *sound = created;
    return RESULT_OK;
}

// The buffer grows with the frames that arrive: the frame count in a header
// is only a claim, and a few hundred bytes can claim a gigabyte.
Result System::_decodeWhole(Decoder& decoder, std::vector<short>& samples) {
    const size_t channels = static_cast<size_t>(decoder.channels());
    // For stereo, 64 MiB at 4 bytes a frame gives 16777216 frames; for mono it is twice that.
    const size_t limitFrames = kMaxDecodedSoundBytes / (channels * sizeof(short));
    std::vector<short> chunk(static_cast<size_t>(kDecodeChunkFrames) * channels);
    while (true) {
        const long long got = decoder.read(chunk.data(), kDecodeChunkFrames);
        if (got <= 0) break;
        if (samples.size() / channels + static_cast<size_t>(got) > limitFrames) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Sound decodes to more than %zu MiB; refused (music streams from its file)\n",
                           kMaxDecodedSoundBytes >> 20);
            return RESULT_ERR_MEMORY;
        }
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<long>(got * channels));
    }
    return samples.empty() ? RESULT_ERR_FILE_BAD : RESULT_OK;
}

Result System::createStream(const char* path, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound) {
    if (sound == nullptr) return RESULT_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    if ((mode & MODE_OPENMEMORY) != 0) return RESULT_ERR_UNSUPPORTED;
    if (path == nullptr || (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(CreateSoundExInfo))))
        return RESULT_ERR_INVALID_PARAM;

    Decoder* decoder = new Decoder();
    if (!decoder->openPath(path)) {
        delete decoder;
        return decoderOpenError();
    }
    if (decoder->channels() < 1 || decoder->channels() > 2 || decoder->sampleRate() <= 0) {
        delete decoder;
        return RESULT_ERR_FORMAT;
    }

    _makeCurrent();
    alGetError();
    Sound* created = new Sound(this);
    alGenBuffers(Sound::STREAM_BUFFER_COUNT, created->mStreamBuffers);
    if (alFailed()) {
        // The decoder has not been handed to the sound yet, so the sound's destructor would not
        // delete it.
        delete decoder;
        delete created;
        return RESULT_ERR_MEMORY;
    }
    created->mIsStream = true;
    created->mStream = decoder;
    created->mMode = normalisedLoopBits(mode);
    created->mChannels = decoder->channels();
    created->mSampleRate = decoder->sampleRate();
    // The clamp keeps a negative or too large count within an unsigned. Playback does not depend
    // on it, as _queueStreamBuffer reads until the decoder ends.
    created->mFrames = static_cast<unsigned>(std::clamp<long long>(decoder->frames(), 0, UINT_MAX));
    created->mStreamScratch.assign(static_cast<size_t>(Sound::STREAM_BUFFER_FRAMES) * created->mChannels, 0);
    mSounds.insert(created);
    MemoryTracker::add(created->_memoryBytes());
    *sound = created;
    return RESULT_OK;
}

Result System::playSound(int channelId, Sound* sound, bool paused, Channel** channel) {
    if (channel != nullptr) *channel = nullptr;
    if (!mInitialized) return RESULT_ERR_UNINITIALIZED;
    if (channelId != CHANNEL_FREE || sound == nullptr || sound->mSystem != this) return RESULT_ERR_INVALID_PARAM;
    _makeCurrent();
    // A stream has one decoder and one set of buffers, so it can play on one voice at a time;
    // playing it again stops the earlier run.
    if (sound->mIsStream && sound->mStreamVoice >= 0) _freeVoice(mVoices[static_cast<size_t>(sound->mStreamVoice)]);

    Voice* voice = _takeVoice();
    if (voice == nullptr) return RESULT_ERR_CHANNEL_ALLOC;
    // A number not used before, which makes handles to the slot's earlier sounds stale.
    voice->mGeneration = gNextGeneration++;
    voice->mStartOrder = ++mStartCounter;
    voice->mSound = sound;
    voice->mGroup = nullptr;
    voice->mVolume = 1.0f;
    voice->mFrequency = static_cast<float>(sound->mSampleRate);
    voice->mMode = sound->mMode;
    voice->mPaused = paused;
    voice->mStarted = false;

    // The last user of this source may have changed the pitch.
    alSourcef(voice->mSource, AL_PITCH, 1.0f);
    if (sound->mIsStream) {
        alSourcei(voice->mSource, AL_LOOPING, AL_FALSE);
        sound->mStreamVoice = static_cast<int>(voice - mVoices.data());
        _startStream(*voice);
    } else {
        alSourcei(voice->mSource, AL_BUFFER, static_cast<ALint>(sound->mBuffer));
        alSourcei(voice->mSource, AL_LOOPING, (voice->mMode & MODE_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
    }
    _applyGain(*voice);
    // Starts the source unless it is to stay paused; until then mStarted is false and _pollVoice
    // takes the voice as alive.
    _applyPause(*voice);
    if (channel != nullptr) *channel = _makeHandle(static_cast<int>(voice - mVoices.data()));
    return RESULT_OK;
}

// Tries three things in turn: a free voice, one whose sound has ended since the last poll, and at
// last the voice started longest ago, which is cut off. Null comes back only when the system has
// no voices.
Voice* System::_takeVoice() {
    for (Voice& voice : mVoices) {
        if (voice.isFree()) return &voice;
    }
    for (Voice& voice : mVoices) {
        if (!_pollVoice(voice)) return &voice;
    }
    if (mVoices.empty()) return nullptr;
    Voice* oldest = &mVoices[0];
    for (Voice& voice : mVoices) {
        if (voice.mStartOrder < oldest->mStartOrder) oldest = &voice;
    }
    _freeVoice(*oldest);
    return oldest;
}

void System::_freeVoice(Voice& voice) {
    // Buffers can be detached only from a source that is neither playing nor paused; setting
    // buffer 0 then also empties a stream's queue.
    alSourceStop(voice.mSource);
    alSourceRewind(voice.mSource);
    alSourcei(voice.mSource, AL_BUFFER, 0);
    if (voice.mSound != nullptr && voice.mSound->mIsStream) {
        Sound* stream = voice.mSound;
        stream->mStreamVoice = -1;
        // Counted from zero, so buffers already on the idle list are not entered twice.
        stream->mIdleCount = 0;
        for (unsigned int buffer : stream->mStreamBuffers) stream->mIdleBuffers[stream->mIdleCount++] = buffer;
    }
    // Generations start at 1, so 0 matches no handle.
    voice.mGeneration = 0;
    voice.mSound = nullptr;
    voice.mGroup = nullptr;
    voice.mPaused = false;
    voice.mStarted = false;
}

// Tells whether the voice is still in use, and frees it when its sound has ended. A paused source
// is not stopped and so stays in use.
bool System::_pollVoice(Voice& voice) {
    if (voice.isFree()) return false;
    if (!voice.mStarted) return true;
    ALint state = AL_STOPPED;
    alGetSourcei(voice.mSource, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return true;
    // A stream that ran dry between two updates has not ended: it is topped up and resumed.
    if (voice.mSound->mIsStream && !voice.mSound->mStreamFinished) return true;
    _freeVoice(voice);
    return false;
}

// Channel volume 0.5 in a group at 0.4 gives a gain of 0.2. Muting leaves the group's volume as it
// was, so unmuting brings it back.
void System::_applyGain(Voice& voice) {
    float groupGain = 1.0f;
    if (voice.mGroup != nullptr) groupGain = voice.mGroup->mMute ? 0.0f : voice.mGroup->mVolume;
    alSourcef(voice.mSource, AL_GAIN, voice.mVolume * groupGain);
}

// Paused when either the voice or its group is. alSourcePlay resumes a paused source where it was
// but starts a stopped one from the beginning, so a voice already in use is polled before this is
// called; otherwise a sound that had ended would play again.
void System::_applyPause(Voice& voice) {
    const bool paused = voice.mPaused || (voice.mGroup != nullptr && voice.mGroup->mPaused);
    ALint state = AL_INITIAL;
    alGetSourcei(voice.mSource, AL_SOURCE_STATE, &state);
    if (paused) {
        if (state == AL_PLAYING) alSourcePause(voice.mSource);
    } else if (state != AL_PLAYING) {
        alSourcePlay(voice.mSource);
        voice.mStarted = true;
    }
}

void System::_applyGroupChange(ChannelGroup* group, bool released) {
    _makeCurrent();
    for (Voice& voice : mVoices) {
        if (voice.mGroup != group || !_pollVoice(voice)) continue;
        // A released group's voices carry on with their own volume and pause, so a sound held just
        // by the group's pause starts again.
        if (released) voice.mGroup = nullptr;
        _applyGain(voice);
        _applyPause(voice);
    }
}

void System::_stopVoicesOf(Sound* sound) {
    for (Voice& voice : mVoices) {
        if (voice.mSound == sound) _freeVoice(voice);
    }
}

// Fills the buffers from the start of the file. The voice's mMode must be set already, as it
// decides whether the end of the file rewinds. A short file that does not loop may end in the
// first buffer, and the others then wait on the idle list.
void System::_startStream(Voice& voice) {
    Sound& stream = *voice.mSound;
    stream.mStream->rewind();
    stream.mStreamFinished = false;
    stream.mIdleCount = 0;
    for (unsigned int buffer : stream.mStreamBuffers) {
        if (stream.mStreamFinished) {
            stream.mIdleBuffers[stream.mIdleCount++] = buffer;
            continue;
        }
        _queueStreamBuffer(voice, buffer);
    }
}

void System::_serviceStreams() {
    for (Voice& voice : mVoices) {
        if (voice.isFree() || !voice.mSound->mIsStream) continue;
        if (_pollVoice(voice)) _serviceStream(voice);
    }
}

// Takes played buffers off the queue, fills them again and puts them at its back. A refill that
// finds no frames returns its buffer to the idle list but also sets mStreamFinished, so the loop
// ends.
void System::_serviceStream(Voice& voice) {
    Sound& stream = *voice.mSound;
    ALint processed = 0;
    alGetSourcei(voice.mSource, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice.mSource, 1, &buffer);
        stream.mIdleBuffers[stream.mIdleCount++] = buffer;
    }
    while (stream.mIdleCount > 0 && !stream.mStreamFinished) {
        unsigned int buffer = stream.mIdleBuffers[--stream.mIdleCount];
        _queueStreamBuffer(voice, buffer);
    }
    const bool paused = voice.mPaused || (voice.mGroup != nullptr && voice.mGroup->mPaused);
    ALint state = AL_STOPPED;
    ALint queued = 0;
    alGetSourcei(voice.mSource, AL_SOURCE_STATE, &state);
    alGetSourcei(voice.mSource, AL_BUFFERS_QUEUED, &queued);
    // A source that played its whole queue before being serviced has stopped by itself, and new
    // buffers do not start it again. Voices that are paused or were not started yet are left
    // alone.
    if (!paused && voice.mStarted && state == AL_STOPPED && queued > 0) alSourcePlay(voice.mSource);
}

// Fills one buffer, going past the end of a looping file without a gap. With 1000 frames wanted
// and 600 left it reads 600, gets 0, rewinds and reads 400 from the start. A file that does not
// loop queues its 600 and sets mStreamFinished. Returns false when there was nothing to queue.
bool System::_queueStreamBuffer(Voice& voice, unsigned int buffer) {
    Sound& stream = *voice.mSound;
    const int channels = stream.mChannels;
    const long long wanted = Sound::STREAM_BUFFER_FRAMES;
    long long got = 0;
    bool justRewound = false;
    while (got < wanted) {
        long long read = stream.mStream->read(&stream.mStreamScratch[static_cast<size_t>(got * channels)], wanted - got);
        if (read > 0) {
            got += read;
            justRewound = false;
            continue;
        }
        // At the end: a looping stream starts over (an empty file would loop forever, hence justRewound).
        if ((voice.mMode & MODE_LOOP_NORMAL) == 0 || justRewound || !stream.mStream->rewind()) {
            stream.mStreamFinished = true;
            break;
        }
        justRewound = true;
    }
    if (got == 0) {
        stream.mIdleBuffers[stream.mIdleCount++] = buffer;
        return false;
    }
    alBufferData(buffer, alFormatFor(channels), stream.mStreamScratch.data(),
                 static_cast<ALsizei>(got * channels * sizeof(short)), stream.mSampleRate);
    alSourceQueueBuffers(voice.mSource, 1, &buffer);
    return true;
}

void System::_forgetSound(Sound* sound) {
    _makeCurrent();
    // Voices point at the sound, so none may be left playing it when Sound::release deletes it.
    _stopVoicesOf(sound);
    sound->_dropSamples();
    mSounds.erase(sound);
}

void System::_forgetGroup(ChannelGroup* group) {
    _applyGroupChange(group, true);
    mGroups.erase(group);
    MemoryTracker::remove(sizeof(ChannelGroup));
}

Result System::getMemoryInfo(unsigned /*memoryBits*/, unsigned /*eventMemoryBits*/, unsigned* memoryUsed,
                             MemoryUsageDetails* details) {
    MemoryUsageDetails usage = {};
    usage.system = sizeof(System);
    usage.channel = static_cast<unsigned>(mVoices.size() * sizeof(Voice));
    usage.channelGroup = static_cast<unsigned>(mGroups.size() * sizeof(ChannelGroup));
    for (const Sound* sound : mSounds) {
        const unsigned bytes = sound->_memoryBytes();
        if (sound->mIsStream) {
            usage.codec += sizeof(Decoder);
            // What _memoryBytes counts for a stream beyond decoder and object: the OpenAL buffers
            // and the scratch block. This relies on streams in mSounds still having their decoder;
            // without it the unsigned subtraction would wrap.
            usage.streamBuffer += bytes - sizeof(Decoder) - sizeof(Sound);
            usage.sound += sizeof(Sound);
        } else {
            usage.sound += bytes;
        }
    }
    if (memoryUsed != nullptr) {
        *memoryUsed = usage.other + usage.system + usage.plugins + usage.codec + usage.channel +
                      usage.channelGroup + usage.file + usage.sound + usage.streamBuffer;
    }
    if (details != nullptr) *details = usage;
    return RESULT_OK;
}

// Generation 3, system 1 and slot 5 become 3 x 1048576 + 1 x 4096 + 5 = 3149829.
Channel* System::_makeHandle(int slot) {
    uintptr_t value = (static_cast<uintptr_t>(mVoices[static_cast<size_t>(slot)].mGeneration)
                       << (kSlotBits + kSystemBits)) |
                      (static_cast<uintptr_t>(mSystemIndex) << kSlotBits) | static_cast<uintptr_t>(slot);
    return reinterpret_cast<Channel*>(value);
}

// Undoes _makeHandle and checks the parts before the voice is touched: 3149829 gives slot 5,
// system 1, generation 3, and null gives generation 0. The slot is compared with the voice count,
// as a system may have fewer than 4096. Polling comes last and may free the voice, so a handle can
// go stale in this very call. On success the system's context is current, which callers rely on
// for their OpenAL calls.
System* System::_resolveHandle(const Channel* channel, Voice** voice) {
    *voice = nullptr;
    const uintptr_t value = reinterpret_cast<uintptr_t>(channel);
    const size_t slot = value & (kMaxVoices - 1);
    const int index = static_cast<int>((value >> kSlotBits) & (kMaxSystems - 1));
    const uint64_t generation = value >> (kSlotBits + kSystemBits);
    System* system = gSystems[index];
    if (generation == 0 || system == nullptr || slot >= system->mVoices.size()) return nullptr;
    Voice& candidate = system->mVoices[slot];
    if (candidate.mGeneration != generation) return nullptr;
    system->_makeCurrent();
    if (!system->_pollVoice(candidate)) return nullptr;
    *voice = &candidate;
    return system;
}

}  // namespace Audio
}  // namespace Quendal
