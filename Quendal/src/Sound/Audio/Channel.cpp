/*
 * Controls one playing sound through a handle. A Channel pointer is not the address of an object
 * but a packed number, so the methods hand it to System::_resolveHandle and work on the Voice
 * found there. A handle whose sound has ended fails with RESULT_ERR_INVALID_HANDLE. Setters store
 * the value in the voice and then pass it on to OpenAL; getters put a default in the result first,
 * so a stale handle still leaves a defined value.
 */
#include "Sound/Audio/Channel.h"

#include "Sound/Audio/ChannelGroup.h"
#include "Sound/Audio/Sound.h"
#include "Sound/Audio/System.h"

#include "Voice.h"

#include <AL/al.h>

#include <cmath>

namespace Quendal {
namespace Audio {

Result Channel::stop() {
    Voice* voice = nullptr;
    System* system = System::_resolveHandle(this, &voice);
    if (system == nullptr) return RESULT_ERR_INVALID_HANDLE;
    // Freeing the voice zeroes its generation, so this handle is stale from here on.
    system->_freeVoice(*voice);
    return RESULT_OK;
}

Result Channel::setPaused(bool paused) {
    Voice* voice = nullptr;
    System* system = System::_resolveHandle(this, &voice);
    if (system == nullptr) return RESULT_ERR_INVALID_HANDLE;
    // The channel's own flag is kept apart from its group's: resuming a channel in a paused group
    // leaves it silent until the group resumes.
    voice->mPaused = paused;
    system->_applyPause(*voice);
    return RESULT_OK;
}

Result Channel::getPaused(bool* paused) {
    if (paused == nullptr) return RESULT_ERR_INVALID_PARAM;
    *paused = false;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    *paused = voice->mPaused;
    return RESULT_OK;
}

// A paused sound still counts as playing, because its voice stays taken until the sound ends or is
// stopped.
Result Channel::isPlaying(bool* playing) {
    if (playing == nullptr) return RESULT_ERR_INVALID_PARAM;
    *playing = false;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    *playing = true;
    return RESULT_OK;
}

Result Channel::setVolume(float volume) {
    Voice* voice = nullptr;
    System* system = System::_resolveHandle(this, &voice);
    if (system == nullptr) return RESULT_ERR_INVALID_HANDLE;
    voice->mVolume = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    system->_applyGain(*voice);
    return RESULT_OK;
}

Result Channel::getVolume(float* volume) {
    if (volume == nullptr) return RESULT_ERR_INVALID_PARAM;
    *volume = 0.0f;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    *volume = voice->mVolume;
    return RESULT_OK;
}

Result Channel::setFrequency(float frequency) {
    // Written as a negated test so that NaN is refused too.
    if (!(frequency > 0.0f) || std::isinf(frequency)) return RESULT_ERR_INVALID_PARAM;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    voice->mFrequency = frequency;
    // OpenAL takes a ratio, not a rate: a 44100 Hz sound set to 22050 gets pitch 0.5.
    alSourcef(voice->mSource, AL_PITCH, frequency / static_cast<float>(voice->mSound->mSampleRate));
    return RESULT_OK;
}

Result Channel::getFrequency(float* frequency) {
    if (frequency == nullptr) return RESULT_ERR_INVALID_PARAM;
    *frequency = 0.0f;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    *frequency = voice->mFrequency;
    return RESULT_OK;
}

Result Channel::setChannelGroup(ChannelGroup* group) {
    Voice* voice = nullptr;
    System* system = System::_resolveHandle(this, &voice);
    if (system == nullptr) return RESULT_ERR_INVALID_HANDLE;
    // A null group is allowed and leaves the voice with just its own volume and pause.
    if (group != nullptr && group->mSystem != system) return RESULT_ERR_INVALID_PARAM;
    voice->mGroup = group;
    system->_applyGain(*voice);
    system->_applyPause(*voice);
    return RESULT_OK;
}

Result Channel::setMode(unsigned mode) {
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    if ((mode & (MODE_LOOP_OFF | MODE_LOOP_NORMAL)) == 0) return RESULT_OK;
    const bool loop = (mode & MODE_LOOP_NORMAL) != 0;
    voice->mMode = (voice->mMode & ~(MODE_LOOP_OFF | MODE_LOOP_NORMAL)) | (loop ? MODE_LOOP_NORMAL : MODE_LOOP_OFF);
    Sound* sound = voice->mSound;
    // A stream's source keeps AL_LOOPING off, since that would repeat the queued buffers and not
    // the file; _queueStreamBuffer reads the voice's mode and rewinds instead.
    if (!sound->mIsStream) {
        alSourcei(voice->mSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    } else if (loop) {
        // A stream that had read its last frames reads on from the start.
        sound->mStreamFinished = false;
    }
    return RESULT_OK;
}

Result Channel::getMode(unsigned* mode) {
    if (mode == nullptr) return RESULT_ERR_INVALID_PARAM;
    *mode = 0;
    Voice* voice = nullptr;
    if (System::_resolveHandle(this, &voice) == nullptr) return RESULT_ERR_INVALID_HANDLE;
    *mode = voice->mMode;
    return RESULT_OK;
}

}  // namespace Audio
}  // namespace Quendal
