// The world's looping sounds: requested once when the world is made, kept in
// the sound members as they arrive. A group without sounds never answers and
// leaves its member empty; every use of a sound member allows for that.

#include "World/World.h"

#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"

namespace Tovik {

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

}  // namespace

void World::_requestSounds() {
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
    mSpoutSounds.push_back(soundRecord(parameters).instance);
    mSpoutSoundVolumes.push_back(0.0f);
}

void World::_gotFanSE(void* parameters) {
    mFanSounds.push_back(soundRecord(parameters).instance);
    mFanTimers.push_back(-1.0f);
    mFanSoundStates.push_back(0);
}

void World::_gotLaserSE(void* parameters) {
    mLaserSounds.push_back(soundRecord(parameters).instance);
    mLaserSoundStates.push_back(0);
}

}  // namespace Tovik
