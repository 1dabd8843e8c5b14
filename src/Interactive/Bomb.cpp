/*
 * Counts the fluid particles a bomb swallows and runs it from idle to its removal. Enough
 * particles, or a direct call to setToExplode, arm it; the end of the flash animation starts the
 * explosion animation, whose end marks it exploded, and update then finishes it. mState moves
 * forward only, and each change is reported through mStateCallback. The animation steps depend on
 * _initFinished having hooked the sprite's callback.
 */
#include "Interactive/Bomb.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Math/Random.h"
#include "Sound/SoundManager.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <string>

using namespace Quendal;

namespace Tovik {

Bomb::Bomb(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_BOMB].active, kTypeTable[OT_BOMB].interactive),
      mState(BS_IDLE),
      mHatchCount(TK::NUMBER_WATER_PARTICLES_FOR_BOMB_HATCH),
      mAbsorbedCount(0),
      mAbsorbTimer(0.0f),
      mBlastRadius(15.0f),
      mBlastPower(4000.0f),
      mFuseAnimated(true) {
    mObjectType = OT_BOMB;
}

Bomb::~Bomb() { mStateCallback = SharedPtr<Callback>(); }

void Bomb::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("BlastRadius")) != nullptr) mBlastRadius = p->asFloat();
    if ((p = properties.getValueForKey("BlastPower")) != nullptr) mBlastPower = p->asFloat();
}

// A bomb file without a foreground sprite has nothing to idle or flash.
void Bomb::_initFinished() {
    if (mForegroundSprites.empty()) return;
    Sprite* sprite = mForegroundSprites[0].sprite;
    const std::string idle = "BOMB_IDLE_" + std::to_string(std::rand() % 2);
    sprite->playAnimation(idle, Quendal::randomRange(0.0f, 0.4f));
    sprite->setCallback(makeCallback(this, &Bomb::_explosionAnimationFinished));
}

void Bomb::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex, bool& absorbed) {
    // The timer starts at zero and restarts at each absorption, so at most one particle is
    // swallowed per period, and none during the first. Before the period is over, absorbed keeps
    // the caller's value.
    if (mAbsorbTimer >= TK::BOMB_ABSORB_PERIOD) {
        absorbed = false;
        if (mState == BS_IDLE) {
            mAbsorbedCount += 1;
            mAbsorbTimer = 0.0f;
            absorbed = true;
            // The test is strict: with a hatch count of 10, the eleventh swallowed particle arms
            // the bomb.
            if (mAbsorbedCount > mHatchCount) setToExplode(false);
        }
    }
    _handleCollision(fluids, particle, shapeIndex);
}

void Bomb::setToExplode(bool immediately) {
    if (mState != BS_IDLE) return;
    mAbsorbedCount = 0;
    mState = BS_ARMED;
    mAbsorbTimer = 0.0f;
    mFuseAnimated = _play(immediately ? "BOMB_EXPLODE" : "BOMB_FLASH");
    SoundManager::getInstancePtr()->playSoundFromGroup(immediately ? kExplodeSoundGroup : kFlashSoundGroup, 1.0f,
                                                       1.0f);
    _report(BS_ARMED);
}

void Bomb::_explosionAnimationFinished(void* parameters) {
    const SpriteCallbackParameters& event = *static_cast<SpriteCallbackParameters*>(parameters);
    // An event may carry no animation, and the name below is read through it.
    if (event.event != SpriteAnimation::EVENT_STOPPED || !event.animation) return;
    const std::string& name = event.animation->getName();
    if (name == "BOMB_FLASH") {
        // If the sprite cannot play the explosion, this turns false and update explodes the bomb
        // instead.
        mFuseAnimated = _play("BOMB_EXPLODE");
        SoundManager::getInstancePtr()->playSoundFromGroup(kExplodeSoundGroup, 1.0f, 1.0f);
    } else if (name == "BOMB_EXPLODE") {
        mState = BS_EXPLODED;
        _report(BS_EXPLODED);
    }
}

void Bomb::update(float dt) {
    InteractiveObject::update(dt);
    mAbsorbTimer += dt;
    // Reported from the step, not from the arming: a blast arms bombs while
    // the World is still working through that blast.
    if (mState == BS_ARMED && !mFuseAnimated) {
        mState = BS_EXPLODED;
        _report(BS_EXPLODED);
        // Returning here puts the finished report and the removal off to the next update, so the
        // two reports never share a step on this path.
        return;
    }
    if (mState != BS_EXPLODED) return;
    mState = BS_FINISHED;
    _report(BS_FINISHED);
    mDead = true;
}

void Bomb::_report(int state) {
    if (!mStateCallback) return;
    // The record lives on the stack, so a listener must copy whatever it needs after the call.
    World::BombStateChange record = {this, state, getWorldPosition(), mBlastRadius, mBlastPower};
    mStateCallback->invoke(&record);
}

bool Bomb::_play(const char* animation) {
    if (mForegroundSprites.empty()) return false;
    Sprite* sprite = mForegroundSprites[0].sprite;
    // The running animation, such as the idle one, is stopped first; its name matches neither fuse
    // step in the callback.
    if (sprite->getCurrentAnimation()) sprite->getCurrentAnimation()->stop();
    return !sprite->playAnimation(animation).isNull();
}

}  // namespace Tovik
