#pragma once

#include "Containers/SharedPtr.h"
#include "Sound/SoundResource.h"

#include <string>

namespace Quendal {

namespace Audio {
class Channel;
class ChannelGroup;
}  // namespace Audio

// One playable use of a loaded sound, with its own channel, volume and pitch,
// in one of the sound manager's channel groups. Handed out by SoundManager in
// a SharedPtr; when the last handle goes, a looping sound stops at once while
// a one-shot is left to finish.
class SoundEffectInstance {
public:
    enum State {
        SS_PLAYING = 0,
        SS_PAUSED = 1,
        SS_STOPPED = 2,
    };

    SoundEffectInstance(SharedPtr<SoundResource> resource, Audio::ChannelGroup* group, float baseVolume,
                        const std::string& subtitleKey);
    virtual ~SoundEffectInstance();

    // Starts (or restarts, once ended) at volume x the base volume; 0 stops. An
    // instance already playing keeps its channel and volume, but still reports
    // its subtitle.
    void play(float volume);
    void stop();
    void pause();
    // Unpauses a paused channel; anything else plays from the start at volume 1.
    void resume();
    void setVolume(float volume);
    // A multiple of the frequency the channel started at.
    void setPitch(float pitch);
    State getState();
    // Seconds; 0 without a sound.
    float getDuration();

private:
    void _initChannel();

    SharedPtr<SoundResource> mResource;
    Audio::Channel* mChannel = nullptr;
    Audio::ChannelGroup* mGroup;
    float mStartFrequency = 0.0f;
    float mBaseVolume;
    std::string mSubtitleKey;
    bool mPaused = false;
};

}  // namespace Quendal
