// The world's looping sounds: requested once when the world is made, kept in
// the sound members as they arrive, and kept in step every fixed step with
// what the level does. A group without sounds never answers and leaves its
// member empty; every use of a sound member allows for that, while the hold
// times and fan timers run on, so the handlers that read them behave alike
// with or without the sound.

#include "World/World.h"

#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <iterator>

namespace Tovik {

using Quendal::SharedPtr;
using Quendal::SoundEffectInstance;
using Quendal::SoundManager;

namespace {

const int kDigSoundGroup = 1;
const int kSpoutSoundGroups[] = {70, 71, 72};
const int kSwitchSoundGroup = 113;
const int kFanSoundGroups[] = {250, 260};
const int kAmbientSoundGroup = 261;
const int kLaserSoundGroups[] = {320, 321, 322, 323, 324};

const SoundManager::SoundInstanceLoadedParameters& soundRecord(void* parameters) {
    return *static_cast<SoundManager::SoundInstanceLoadedParameters*>(parameters);
}

// The slot of a group among its kind's groups, -1 when it is none of them.
template <size_t N>
int slotOf(const int (&groups)[N], int group) {
    for (size_t i = 0; i < N; ++i) {
        if (groups[i] == group) return int(i);
    }
    return -1;
}

}  // namespace

// Each group has a fixed slot, so that a group without sounds leaves its
// slot empty instead of moving the sounds of the groups after it (an object's
// sound index names a group by its slot).
void World::_requestSounds() {
    mSpoutSounds.assign(std::size(kSpoutSoundGroups), Quendal::SharedPtr<Quendal::SoundEffectInstance>());
    mSpoutSoundVolumes.assign(std::size(kSpoutSoundGroups), 0.0f);
    mFanSounds.assign(std::size(kFanSoundGroups), Quendal::SharedPtr<Quendal::SoundEffectInstance>());
    mFanTimers.assign(std::size(kFanSoundGroups), -1.0f);
    mFanSoundStates.assign(std::size(kFanSoundGroups), 0);
    mLaserSounds.assign(std::size(kLaserSoundGroups), Quendal::SharedPtr<Quendal::SoundEffectInstance>());
    mLaserSoundStates.assign(std::size(kLaserSoundGroups), 0);
    SoundManager* sounds = SoundManager::getInstancePtr();
    const Quendal::PropertyList none;
    sounds->newSoundFromGroup(kDigSoundGroup, Quendal::makeCallback(this, &World::_gotOtherSE), none);
    for (int group : kSpoutSoundGroups)
        sounds->newSoundFromGroup(group, Quendal::makeCallback(this, &World::_gotSpoutSE), none);
    sounds->newSoundFromGroup(kSwitchSoundGroup, Quendal::makeCallback(this, &World::_gotOtherSE), none);
    for (int group : kFanSoundGroups)
        sounds->newSoundFromGroup(group, Quendal::makeCallback(this, &World::_gotFanSE), none);
    sounds->newSoundFromGroup(kAmbientSoundGroup, Quendal::makeCallback(this, &World::_gotOtherSE), none);
    for (int group : kLaserSoundGroups)
        sounds->newSoundFromGroup(group, Quendal::makeCallback(this, &World::_gotLaserSE), none);
}

void World::_gotOtherSE(void* parameters) {
    const SoundManager::SoundInstanceLoadedParameters& record = soundRecord(parameters);
    if (record.group == kDigSoundGroup) {
        mDigSound = record.instance;
    } else if (record.group == kSwitchSoundGroup) {
        mSwitchSound = record.instance;
    } else if (record.group == kAmbientSoundGroup) {
        mAmbientSound = record.instance;
    }
}

void World::_gotSpoutSE(void* parameters) {
    const SoundManager::SoundInstanceLoadedParameters& record = soundRecord(parameters);
    const int slot = slotOf(kSpoutSoundGroups, record.group);
    if (slot >= 0) mSpoutSounds[size_t(slot)] = record.instance;
}

void World::_gotFanSE(void* parameters) {
    const SoundManager::SoundInstanceLoadedParameters& record = soundRecord(parameters);
    const int slot = slotOf(kFanSoundGroups, record.group);
    if (slot >= 0) mFanSounds[size_t(slot)] = record.instance;
}

void World::_gotLaserSE(void* parameters) {
    const SoundManager::SoundInstanceLoadedParameters& record = soundRecord(parameters);
    const int slot = slotOf(kLaserSoundGroups, record.group);
    if (slot >= 0) mLaserSounds[size_t(slot)] = record.instance;
}

void World::_keepPlaying(const SharedPtr<SoundEffectInstance>& sound) {
    if (!sound) return;
    const SoundEffectInstance::State state = sound->getState();
    if (state == SoundEffectInstance::SS_STOPPED) {
        sound->play(1.0f);
    } else if (state == SoundEffectInstance::SS_PAUSED) {
        sound->resume();
    }
}

void World::_pauseIfPlaying(const SharedPtr<SoundEffectInstance>& sound) {
    if (sound && sound->getState() == SoundEffectInstance::SS_PLAYING) sound->pause();
}

void World::_holdSound(float& holdTime, const SharedPtr<SoundEffectInstance>& sound, float dt) {
    if (holdTime > 0.0f) {
        holdTime -= dt;
        if (holdTime > 0.0f) {
            _keepPlaying(sound);
            return;
        }
    }
    _pauseIfPlaying(sound);
}

// Spouts and the suction hum play while their hold times last; fans fade in
// over two seconds when switched on and out when switched off; temperature
// rays play while any of theirs is on, quieter once the level has run a while.
void World::_updateLoopingSounds(float dt) {
    const size_t spouts = std::min(mSpoutSoundVolumes.size(), mSpoutSounds.size());
    for (size_t i = 0; i < spouts; ++i) _holdSound(mSpoutSoundVolumes[i], mSpoutSounds[i], dt);
    _holdSound(mAmbientSoundTimer, mAmbientSound, dt);

    // The second fan sound follows the first one's fade: it sinks to 0.4 while
    // the first fades in or out, and plays fully while the first is idle.
    const float length = TK::FAN_ACTIVATE_LENGTH;
    const size_t fans = std::min(std::min(mFanTimers.size(), mFanSoundStates.size()), mFanSounds.size());
    const bool firstWasIdle = fans > 0 && mFanTimers[0] == -1.0f;
    for (size_t i = 0; i < fans; ++i) {
        float& t = mFanTimers[i];
        if (t == -1.0f) {
            _pauseIfPlaying(mFanSounds[i]);
            continue;
        }
        if (mFanSoundStates[i] != 0) {
            if (t > 0.0f) t -= dt;
        } else if (t < length) {
            t += dt;
            if (t >= length) t = -1.0f;
        }
        const SharedPtr<SoundEffectInstance>& sound = mFanSounds[i];
        if (!sound) continue;
        _keepPlaying(sound);
        const float t0 = mFanTimers[0];
        sound->setVolume(std::min(std::max(1.0f - t0 / length, 0.0f), 1.0f));
        if (i == 1) sound->setVolume(firstWasIdle ? 1.0f : 0.4f + 0.6f * t0 / length);
    }

    const float rayVolume = 1.0f - 0.5f * std::min(1.0f, 0.2f * mLevelTime);
    const size_t rays = std::min(mLaserSoundStates.size(), mLaserSounds.size());
    for (size_t i = 0; i < rays; ++i) {
        if (mLaserSoundStates[i] < 1 || !mLaserSounds[i]) continue;
        mLaserSounds[i]->setVolume(rayVolume);
        _keepPlaying(mLaserSounds[i]);
    }
}

}  // namespace Tovik
