#pragma once

namespace Quendal {
namespace Audio {

// The engine's own small audio layer. Its shape (a system that makes sounds,
// channels that play them, channel groups that mix them) is the one the sound
// manager was written against; underneath it is OpenAL Soft for mixing and
// libsndfile for decoding.

// Version of this layer. The sound manager refuses a library older than the
// headers it was compiled with.
const unsigned VERSION = 0x00010000;

enum Result {
    RESULT_OK = 0,
    RESULT_ERR_CHANNEL_ALLOC,
    RESULT_ERR_FILE_BAD,
    RESULT_ERR_FILE_NOTFOUND,
    RESULT_ERR_FORMAT,
    RESULT_ERR_INITIALIZED,
    RESULT_ERR_INVALID_HANDLE,
    RESULT_ERR_INVALID_PARAM,
    RESULT_ERR_MEMORY,
    RESULT_ERR_OUTPUT_INIT,
    RESULT_ERR_UNINITIALIZED,
    RESULT_ERR_UNSUPPORTED,
    RESULT_COUNT
};

// Human-readable text of a result; "Unknown error." for a value outside the table.
const char* errorString(int result);

// Mode bits of sounds and channels.
enum ModeFlags : unsigned {
    MODE_DEFAULT = 0,
    MODE_LOOP_OFF = 0x1,
    MODE_LOOP_NORMAL = 0x2,
    // Mixed by the software mixer; every sound of this layer is, the bit is accepted for the callers' sake.
    MODE_SOFTWARE = 0x40,
    // Keep the data compressed and decode while playing. This layer decodes to PCM at
    // load, trading memory for a mixer that never touches the codec; the bit is accepted.
    MODE_CREATECOMPRESSEDSAMPLE = 0x200,
    // The name argument of createSound is a memory block of CreateSoundExInfo::length bytes.
    MODE_OPENMEMORY = 0x800,
    MODE_LOWMEM = 0x8000000,
};

enum TimeUnit {
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
};

// playSound's channel argument: take any free channel (stealing the oldest when all are busy).
const int CHANNEL_FREE = -1;

enum OutputType {
    // The default OpenAL device; when none opens, OUTPUTTYPE_NOSOUND.
    OUTPUTTYPE_AUTODETECT = 0,
    // Mixed in step with the wall clock on every update and thrown away: sounds
    // still start, advance and end, nothing is heard.
    OUTPUTTYPE_NOSOUND,
    // Mixed only when System::renderSamples asks, into the caller's buffer as
    // interleaved stereo float. Time stands still between renders, which is what
    // makes the tests' sample checks exact.
    OUTPUTTYPE_LOOPBACK,
};

enum SoundFormat {
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM16,
    SOUND_FORMAT_PCMFLOAT,
};

enum ResampleMethod {
    RESAMPLE_NOINTERP = 0,
    RESAMPLE_LINEAR,
    RESAMPLE_CUBIC,
    RESAMPLE_SPLINE,
};

enum InitFlags : unsigned {
    INIT_NORMAL = 0,
};

enum MemoryBits : unsigned {
    MEMBITS_ALL = 0xffffffffu,
};

// Extra arguments of createSound/createStream. cbsize must be sizeof(CreateSoundExInfo),
// which guards against a caller built with another layout.
struct CreateSoundExInfo {
    int cbsize;
    unsigned length;  // bytes of the memory block with MODE_OPENMEMORY
};

// Bytes held by one system, by kind.
struct MemoryUsageDetails {
    unsigned other;
    unsigned system;
    unsigned plugins;
    unsigned codec;
    unsigned channel;
    unsigned channelGroup;
    unsigned file;
    unsigned sound;
    unsigned streamBuffer;
};

// Bytes held by every system of the process, now and at the peak.
Result Memory_GetStats(int* currentAllocated, int* maxAllocated, bool blocking);

// Whether another program is playing audio that our music should give way to.
// A desktop sound server mixes every program, so nothing ever has to give way.
Result otherAudioIsPlaying(bool* playing);

// Taking the audio back after an interruption (a call, an alarm). The desktop
// has no such interruption: the device stays ours, and this only reports success.
Result restoreAudioSession();

}  // namespace Audio
}  // namespace Quendal
