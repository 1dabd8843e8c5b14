#pragma once

#include "Sound/Audio/AudioDefs.h"

#include <string>

namespace Quendal {
namespace Audio {

class System;

// A named set of channels mixed together. Volume, mute and pause apply to every
// channel in the group on top of each channel's own settings; mute is separate
// from volume, so unmuting brings back the volume that was set.
class ChannelGroup {
public:
    // Channels still in the group go on playing in no group.
    Result release();
    Result stop();

    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);

private:
    friend class Channel;
    friend class System;

    ChannelGroup(System* system, const char* name);
    ~ChannelGroup() = default;

    System* mSystem;
    std::string mName;
    float mVolume = 1.0f;
    bool mMute = false;
    bool mPaused = false;
};

}  // namespace Audio
}  // namespace Quendal
