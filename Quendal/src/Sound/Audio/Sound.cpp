/*
 * Holds a sound's samples, either whole in one OpenAL buffer or as a decoder with a set of stream
 * buffers, along with its length and mode. The system creates it, while the caller ends it with
 * release. Closing the system drops the samples and clears mSystem, after which length and mode
 * can still be read.
 */
#include "Sound/Audio/Sound.h"

#include "Sound/Audio/System.h"

#include "Decoder.h"
#include "MemoryTracker.h"

#include <AL/al.h>

namespace Quendal {
namespace Audio {

Sound::Sound(System* system) : mSystem(system) {}

Sound::~Sound() {
    delete mStream;
}

Result Sound::release() {
    if (mSystem != nullptr) mSystem->_forgetSound(this);
    // _forgetSound has already taken the sample bytes off through _dropSamples, so what is left to
    // remove is the object itself.
    MemoryTracker::remove(_memoryBytes());
    delete this;
    return RESULT_OK;
}

Result Sound::getSystemObject(System** system) {
    if (system == nullptr) return RESULT_ERR_INVALID_PARAM;
    *system = mSystem;
    return mSystem != nullptr ? RESULT_OK : RESULT_ERR_INVALID_HANDLE;
}

Result Sound::getLength(unsigned* length, TimeUnit unit) {
    if (length == nullptr) return RESULT_ERR_INVALID_PARAM;
    *length = 0;
    if (unit == TIMEUNIT_PCM) {
        *length = mFrames;
    } else if (unit == TIMEUNIT_MS) {
        // Widened to 64 bits before multiplying, since 5 million frames times 1000 would overflow
        // 32 bits; 66150 frames at 44100 Hz give 1500 ms.
        if (mSampleRate > 0) *length = static_cast<unsigned>(static_cast<unsigned long long>(mFrames) * 1000 / mSampleRate);
    } else {
        return RESULT_ERR_INVALID_PARAM;
    }
    return RESULT_OK;
}

Result Sound::setMode(unsigned mode) {
    // Voices copy the mode when they start, so a change reaches later plays and not a sound
    // already playing.
    if ((mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL)) == 0) return RESULT_OK;
    const unsigned loop = (mode & MODE_LOOP_NORMAL) ? MODE_LOOP_NORMAL : MODE_LOOP_OFF;
    mMode = (mMode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | loop;
    return RESULT_OK;
}

Result Sound::getMode(unsigned* mode) {
    if (mode == nullptr) return RESULT_ERR_INVALID_PARAM;
    *mode = mMode;
    return RESULT_OK;
}

// OpenAL refuses to delete a buffer that a source still holds, so voices playing this sound must
// be freed beforehand.
void Sound::_dropSamples() {
    const unsigned before = _memoryBytes();
    if (mBuffer != 0) alDeleteBuffers(1, &mBuffer);
    mBuffer = 0;
    if (mIsStream) {
        alDeleteBuffers(STREAM_BUFFER_COUNT, mStreamBuffers);
        for (unsigned int& buffer : mStreamBuffers) buffer = 0;
        mIdleCount = 0;
        mStreamVoice = -1;
        delete mStream;
        mStream = nullptr;
        std::vector<short>().swap(mStreamScratch);
    }
    MemoryTracker::remove(before - _memoryBytes());
}

unsigned Sound::_memoryBytes() const {
    unsigned bytes = sizeof(Sound);
    if (mBuffer != 0) bytes += mFrames * static_cast<unsigned>(mChannels) * sizeof(short);
    if (mStream != nullptr) {
        bytes += sizeof(Decoder);
        bytes += STREAM_BUFFER_COUNT * STREAM_BUFFER_FRAMES * static_cast<unsigned>(mChannels) * sizeof(short);
        bytes += static_cast<unsigned>(mStreamScratch.size() * sizeof(short));
    }
    return bytes;
}

}  // namespace Audio
}  // namespace Quendal
