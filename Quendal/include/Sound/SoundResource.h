#pragma once

namespace Quendal {

namespace Audio {
class Sound;
}

// One loaded sound, shared through SharedPtr<SoundResource>: the sound list's
// entry holds one reference and every instance made from it one more, so the
// samples live while anything can still play them.
class SoundResource {
public:
    explicit SoundResource(Audio::Sound* sound) : mSound(sound) {}
    ~SoundResource();
    SoundResource(const SoundResource&) = delete;
    SoundResource& operator=(const SoundResource&) = delete;

    Audio::Sound* mSound;  // may be null
};

}  // namespace Quendal
