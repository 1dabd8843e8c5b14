/*
 * Plays one loaded sound through at most one channel at a time. play has _initChannel fetch a
 * paused channel, sets its level and lets it run; stop, setVolume and setPitch act on that channel
 * and do nothing without one. The state is not stored but worked out from mPaused and the channel
 * whenever getState is called. The shared mResource handle keeps the sound loaded for as long as
 * the instance lives.
 */
#include "Sound/SoundEffectInstance.h"

#include "Sound/Audio/Channel.h"
#include "Sound/Audio/Sound.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

namespace Quendal {

namespace {
const char* const kSoundEffectInstanceTag = "Quendal";
}

SoundEffectInstance::SoundEffectInstance(SharedPtr<SoundResource> resource, Audio::ChannelGroup* group,
                                         float baseVolume, const std::string& subtitleKey)
    : mResource(resource), mGroup(group), mBaseVolume(baseVolume), mSubtitleKey(subtitleKey) {}

// A channel that does not loop is left to play out on its own; only the handle to it goes.
SoundEffectInstance::~SoundEffectInstance() {
    if (mChannel == nullptr) return;
    unsigned mode = 0;
    mChannel->getMode(&mode);
    if (mode & Audio::MODE_LOOP_NORMAL) {
        // Nobody could ever stop a loop whose last handle is gone.
        mChannel->setMode(Audio::MODE_LOOP_OFF);
        mChannel->stop();
    }
    mChannel = nullptr;
}

// Clearing mPaused first makes getState look at the channel itself. A paused channel is then
// reused and unpaused, and one already playing keeps its volume.
void SoundEffectInstance::play(float volume) {
    mPaused = false;
    if (volume == 0.0f) {
        stop();
        return;
    }
    if (mResource.isNull() || mResource->mSound == nullptr) {
        Logger::printf(kSoundEffectInstanceTag, Logger::SEV_ERROR, "ERROR SoundInstance mSound is NULL!\n");
        return;
    }
    if (getState() != SS_PLAYING) {
        // A channel that played to its end is only a stale handle: start afresh.
        if (getState() == SS_STOPPED) mChannel = nullptr;
        _initChannel();
        if (mChannel != nullptr) {
            // Volume before unpausing, so the first sample is already at the right level.
            mChannel->setVolume(volume * mBaseVolume);
            mChannel->setPaused(false);
        }
    }
    if (!mSubtitleKey.empty()) SoundManager::getInstancePtr()->subtitlePlayed(mSubtitleKey, getDuration());
}

void SoundEffectInstance::stop() {
    if (mChannel == nullptr) return;
    mChannel->stop();
    mChannel = nullptr;
}

// The flag is set even without a channel, so getState reports a pause, which resume then answers
// with a fresh play at volume 1.
void SoundEffectInstance::pause() {
    mPaused = true;
    if (mChannel != nullptr) mChannel->setPaused(true);
}

void SoundEffectInstance::resume() {
    mPaused = false;
    if (getState() == SS_PAUSED && mChannel != nullptr) {
        mChannel->setPaused(false);
    } else {
        play(1.0f);
    }
}

// With a base volume of 0.8, asking for 0.5 gives the channel 0.4.
void SoundEffectInstance::setVolume(float volume) {
    if (mChannel != nullptr) mChannel->setVolume(volume * mBaseVolume);
}

// The factor applies to the frequency _initChannel read, so 1.5 on 44100 gives 66150. Nothing is
// remembered without a channel, so pitch has to be set after play.
void SoundEffectInstance::setPitch(float pitch) {
    if (mChannel != nullptr) mChannel->setFrequency(pitch * mStartFrequency);
}

// The instance's own pause flag outranks a missing channel, and both outrank what the channel
// reports.
SoundEffectInstance::State SoundEffectInstance::getState() {
    if (mPaused) return SS_PAUSED;
    if (mChannel == nullptr) return SS_STOPPED;
    bool paused = false;
    mChannel->getPaused(&paused);
    if (paused) return SS_PAUSED;
    bool playing = false;
    mChannel->isPlaying(&playing);
    return playing ? SS_PLAYING : SS_STOPPED;
}

// Seconds, so 2500 ms gives 2.5; 0 without a sound or when its length cannot be read.
float SoundEffectInstance::getDuration() {
    if (mResource.isNull() || mResource->mSound == nullptr) return 0.0f;
    unsigned milliseconds = 0;
    Audio::Result result = mResource->mSound->getLength(&milliseconds, Audio::TIMEUNIT_MS);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundEffectInstanceTag, Logger::SEV_ERROR, "ERROR getting sound length! [%s]\n",
                       Audio::errorString(result));
        return 0.0f;
    }
    return static_cast<float>(milliseconds) * 0.001f;
}

// Needs a non-null sound, which play checks beforehand. A failure leaves mChannel null, and play
// tests for that.
void SoundEffectInstance::_initChannel() {
    if (mChannel != nullptr) return;
    Audio::System* system = nullptr;
    Audio::Result result = mResource->mSound->getSystemObject(&system);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundEffectInstanceTag, Logger::SEV_ERROR, "ERROR getting FMOD System object! [%s]\n",
                       Audio::errorString(result));
        return;
    }
    // Created paused so that volume and group are in place before anything is heard.
    result = system->playSound(Audio::CHANNEL_FREE, mResource->mSound, true, &mChannel);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundEffectInstanceTag, Logger::SEV_ERROR, "ERROR playing sound! [%s]\n",
                       Audio::errorString(result));
        mChannel = nullptr;
        return;
    }
    mChannel->setChannelGroup(mGroup);
    result = mChannel->getFrequency(&mStartFrequency);
    if (result != Audio::RESULT_OK) {
        Logger::printf(kSoundEffectInstanceTag, Logger::SEV_ERROR, "ERROR getting frequency for channel! [%s]\n",
                       Audio::errorString(result));
    }
}

}  // namespace Quendal
