// The villain story's portal door: the door sprite of the first goal that has
// doors, and what its closing animation's markers set off (the villain's win,
// the evil object's change, the door's smoke and sounds).

#include "World/World.h"

#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/Door.h"
#include "Interactive/EvilObject.h"
#include "Interactive/Portal.h"
#include "Sound/SoundManager.h"
#include "Utilities/PlatformManager.h"
#include "World/GameConstants.h"
#include "World/WorldCharacter.h"

namespace Tovik {

using Quendal::Sprite;
using Quendal::Vector2;

namespace {

// Markers of the door's closing animation, and the sound groups two of them
// play.
const int kMarkerVillainWins = 499;
const int kMarkerTurnEvil = 500;
const int kMarkerSmoke = 501;
const int kMarkerLastSound = 502;
// Markers and sound groups are separate number spaces that happen to share 501 and 502: the marker
// constants are compared with event.markerId, these are handed to playSoundFromGroup. Changing one
// does not require changing the other.
const int kSoundDoorSmoke = 501;
const int kSoundDoorLast = 502;

}  // namespace

// Walks the goals in order, passing over null entries and goals without doors, so the result need
// not belong to mGoals.front(). With goals {null, doorless, two doors} it gives the third goal's
// front door. Null means no goal has a door, and callers must test for it.
Door* World::_firstPortalDoor() {
    for (Portal* goal : mGoals) {
        if (goal != nullptr && !goal->mDoors.empty()) return goal->mDoors.front();
    }
    return nullptr;
}

Sprite* World::getPortalDoorSprite() {
    Door* door = _firstPortalDoor();
    return door != nullptr ? door->getDoorSprite() : nullptr;
}

Sprite* World::getPurpleSmokeSprite() {
    Door* door = _firstPortalDoor();
    return door != nullptr ? door->getPurpleSmokeSprite() : nullptr;
}

// Only looks up a position; the smoke itself is started by the marker callback. Without a door it
// gives (0, 0), which a caller cannot tell from a real position there.
Vector2 World::showSmoke() {
    Door* door = _firstPortalDoor();
    return door != nullptr ? door->getSmokeEmitterPos() : Vector2(0.0f, 0.0f);
}

// The argument must point to a SpriteCallbackParameters, since it is cast and dereferenced
// untested.
void World::_portalDoorAnimCallback(void* parameters) {
    const Quendal::SpriteCallbackParameters& event = *static_cast<Quendal::SpriteCallbackParameters*>(parameters);
    if (event.event != Quendal::SpriteAnimation::EVENT_MARKER) return;
    Sprite* door = getPortalDoorSprite();
    // Markers count only while the door's current animation is CLOSED; the same marker number
    // arriving during another animation does nothing.
    if (door == nullptr || !door->getCurrentAnimation() || door->getCurrentAnimation()->getName() != "CLOSED")
        return;
    Quendal::SoundManager* sounds = Quendal::SoundManager::getInstancePtr();
    switch (event.markerId) {
        case kMarkerVillainWins:
            if (mVillainActor != nullptr) mVillainActor->playAnimationFromGroup("Win", false);
            break;
        case kMarkerTurnEvil: {
            // Each target is tested on its own, so a missing evil object does not keep the door
            // actor from moving or the smoke from playing.
            if (mEvilObject != nullptr) mEvilObject->transformToEvil();
            if (mPortalDoorActor != nullptr) mPortalDoorActor->setPosition(mFirstGoalPos + TK::ZORB_EVIL_OBJ_OFFSET);
            Sprite* smoke = getPurpleSmokeSprite();
            if (smoke != nullptr) {
                smoke->mVisible = true;
                smoke->playAnimation("DEFAULT");
            }
            break;
        }
        case kMarkerSmoke:
            // Played before the emitter is tested, so the sound is heard even when there is no
            // emitter.
            sounds->playSoundFromGroup(kSoundDoorSmoke, 1.0f, 1.0f);
            if (mPortalDoorEmitter != nullptr) {
                using Quendal::PlatformManager;
                const bool tablet = PlatformManager::getInstancePtr()->deviceClass == PlatformManager::PF_DEVICE_TABLET;
                Quendal::ParticleEmitter::EmitterZone zone;
                zone.rect = tablet ? Vector2(1.8f, 3.5f) : Vector2(7.0f, 14.0f);
                zone.ringParticles = 1;
                zone.ringRadius = 0.0f;
                mPortalDoorEmitter->mZones.push_back(zone);
                mPortalDoorEmitter->setLocalPosition(showSmoke());
                // Assigned, not added: a repeated marker sets the count back to 60.
                mPortalDoorEmitter->mBurstsLeft = 60;
                mPortalDoorEmitter->mActive = true;
            }
            break;
        case kMarkerLastSound:
            sounds->playSoundFromGroup(kSoundDoorLast, 1.0f, 1.0f);
            break;
        default:
            break;
    }
}

}  // namespace Tovik

namespace Tovik {

// Looks at the front goal alone, unlike _firstPortalDoor, so a null first entry gives (-1, -1)
// even if later goals exist.
Quendal::Vector2 World::getPortalPosition() {
    if (mGoals.empty() || mGoals.front() == nullptr) return Quendal::Vector2(-1.0f, -1.0f);
    return _objectOf(mGoals.front())->getWorldPosition();
}

// Covers every goal, with or without doors.
void World::hideBeamSprite() {
    for (Portal* goal : mGoals) {
        if (goal != nullptr) goal->hideBeamSprite();
    }
}

}  // namespace Tovik
