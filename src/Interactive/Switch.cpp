/*
 * Turns a switch on when a fluid particle reaches its trigger shape or a caller presses it, and
 * passes the state on to the motors of the connected objects. Both ways in meet in _setState,
 * which writes mOn, starts the turn animation and reports. A momentary switch then also marks the
 * nearest button as pressed and restarts a timeout; update counts that down and switches off when
 * it runs out. mButtons and mPressed are parallel arrays and must be changed together.
 */
#include "Interactive/Switch.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kSwitchTag = "SVK";
const float kButtonSpeed = 4.0f;  // units per second

// Zero gives 0, so a button already at its target length is not moved by _slideButtons.
float sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

}  // namespace

Switch::Switch(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_SWITCH].active, kTypeTable[OT_SWITCH].interactive),
      mSwitchType(ST_FLIP),
      mOn(false),
      mMomentaryTimer(0.0f),
      mMomentaryTimeout(TK::SWITCH_MOMENTARY_DEFAULT_TIMEOUT),
      mButtonIn(2.0f),
      mButtonOut(4.0f),
      mTriggerShape(-1) {
    mObjectType = OT_SWITCH;
}

Switch::~Switch() { mStateCallback = SharedPtr<Callback>(); }

// SwitchType has to be read before StartOn, because _setState reports an engaging switch only when
// it is of the flip kind. An unknown type name leaves the type as it was.
void Switch::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("SwitchType")) != nullptr) {
        const std::string type = StringHelper::toLower(p->asString());
        if (type == "flip") mSwitchType = ST_FLIP;
        if (type == "momentary") mSwitchType = ST_MOMENTARY;
    }
    if ((p = properties.getValueForKey("MomentaryTimeout")) != nullptr) mMomentaryTimeout = p->asFloat();
    if ((p = properties.getValueForKey("StartOn")) != nullptr) _setState(p->asInt() == 1);
    // Reading stops at the first number that is absent: with Button0, Button1 and Button3 given,
    // only the first two are taken.
    for (int i = 0; (p = properties.getValueForKey("Button" + std::to_string(i))) != nullptr; ++i) {
        mButtons.push_back(p->asInt());
    }
    if ((p = properties.getValueForKey("ButtonIn")) != nullptr) mButtonIn = p->asFloat();
    if ((p = properties.getValueForKey("ButtonOut")) != nullptr) mButtonOut = p->asFloat();
    if ((p = properties.getValueForKey("SpoutCollisionIndex")) != nullptr) mTriggerShape = p->asInt();
    mPressed.assign(mButtons.size(), false);
}

// Buttons and the trigger shape come from the level; once the object file
// has given the sprites and shapes, names that point past them are dropped
// (a button) or read as no shape named (the trigger), with an error logged.
void Switch::_initFinished() {
    // The index moves on only when nothing is erased, since an erase brings the next button into
    // the same place.
    for (size_t i = 0; i < mButtons.size();) {
        if (_button(i) != nullptr) {
            ++i;
            continue;
        }
        Logger::printf(kSwitchTag, Logger::SEV_ERROR, "switch '%s': button sprite %d does not exist; ignored\n",
                       getName(), mButtons[i]);
        mButtons.erase(mButtons.begin() + long(i));
        // Erased in step with mButtons, so that the flag at i still belongs to the button at i.
        mPressed.erase(mPressed.begin() + long(i));
    }
    if (mTriggerShape < -1 || mTriggerShape >= int(mWorldShapes.size())) {
        Logger::printf(kSwitchTag, Logger::SEV_ERROR,
                       "switch '%s': trigger shape %d does not exist; any shape triggers\n", getName(), mTriggerShape);
        mTriggerShape = -1;
    }
    Sprite* first = !mBackgroundSprites.empty() ? mBackgroundSprites[0].sprite
                                                : (!mForegroundSprites.empty() ? mForegroundSprites[0].sprite : nullptr);
    if (first == nullptr) return;
    first->playAnimation(mOn ? "IDLE_ON" : "IDLE");
    // One sprite's callback serves for all of them: when its turn animation stops, _animationEvent
    // moves every sprite on to the idle one.
    first->setCallback(makeCallback(this, &Switch::_animationEvent));
}

// Switching off also releases the pressed buttons, with one sound for each but a single report of
// 1 for the whole switch. Switching on leaves the buttons to _triggerMomentary.
void Switch::_setState(bool on) {
    // Only a flip switch engaging reports here; a momentary switch reports
    // each newly pressed button instead.
    if (!mOn && on && mSwitchType == ST_FLIP) _report(0);
    mOn = on;
    _playOnAll(on ? "TURN_ON" : "TURN_OFF");
    for (InteractiveObject* object : mConnectedObjects) object->setMotorOn(on);
    if (on) return;
    for (size_t i = 0; i < mPressed.size(); ++i) {
        if (!mPressed[i]) continue;
        SoundManager::getInstancePtr()->playSoundFromGroup(kReleaseSoundGroup, 1.0f, 1.0f);
        mPressed[i] = false;
    }
    _report(1);
}

void Switch::triggerMomentary(const Vector2& position) {
    if (!mOn) _setState(true);
    _triggerMomentary(position);
}

// Presses the button nearest to the contact. Sound and report come only if that button was up, so
// a stream of particles on one button is heard once, while each contact still sets the timer back
// to the full timeout. Without buttons only the timer is restarted.
void Switch::_triggerMomentary(const Vector2& position) {
    int nearest = -1;
    float best = 99999.9f;
    for (size_t i = 0; i < mButtons.size(); ++i) {
        Sprite* button = _button(i);
        if (button == nullptr) continue;
        const float d = (button->getWorldPosition() - position).length();
        if (d < best) {
            best = d;
            nearest = int(i);
        }
    }
    if (nearest >= 0 && !mPressed[size_t(nearest)]) {
        SoundManager::getInstancePtr()->playSoundFromGroup(kPressSoundGroup, 1.0f, 1.0f);
        _report(0);
    }
    if (nearest >= 0) mPressed[size_t(nearest)] = true;
    mMomentaryTimer = mMomentaryTimeout;
}

// The object's motor is not touched here; it first follows the switch at the next _setState.
void Switch::connectObject(InteractiveObject* object) {
    if (object == nullptr) return;
    if (std::find(mConnectedObjects.begin(), mConnectedObjects.end(), object) != mConnectedObjects.end()) return;
    mConnectedObjects.push_back(object);
}

void Switch::notifyObjectDestroyed(InteractiveObject* object) {
    InteractiveObject::notifyObjectDestroyed(object);
    mConnectedObjects.erase(std::remove(mConnectedObjects.begin(), mConnectedObjects.end(), object),
                            mConnectedObjects.end());
}

// Without a trigger shape any contact counts. Otherwise the contact must be with that shape, or
// lie inside it although another shape was reported, as can happen where shapes overlap.
bool Switch::_triggers(const Vector2& position, int shapeIndex) {
    if (mTriggerShape < 0 || mTriggerShape >= int(mWorldShapes.size())) return true;
    return shapeIndex == mTriggerShape || shapeContains(position, mTriggerShape);
}

void Switch::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                 bool& absorbed) {
    absorbed = false;
    FluidParticleSet* set = fluids != nullptr ? fluids->getParticlesForFluid(particle.fluid) : nullptr;
    if (set != nullptr) {
        const Vector2 position = set->mPos[size_t(particle.index)];
        if (_triggers(position, shapeIndex)) {
            // Read before _setState changes mOn: a flip switch absorbs just the particle that
            // turned it on, not those that arrive while it is on.
            const bool wasOn = mOn;
            if (!mOn) _setState(true);
            if (mSwitchType == ST_FLIP) {
                absorbed = !wasOn;
            } else {
                _triggerMomentary(position);
            }
        }
    }
    _handleCollision(fluids, particle, shapeIndex);
}

void Switch::update(float dt) {
    InteractiveObject::update(dt);
    if (mSwitchType == ST_MOMENTARY && mOn) {
        mMomentaryTimer -= dt;
        if (mMomentaryTimer <= 0.0f) _setState(false);
    }
    _slideButtons(dt);
}

// Buttons slide at 4 units a second between "ButtonIn" and "ButtonOut" along
// the line from the switch's origin.
void Switch::_slideButtons(float dt) {
    for (size_t i = 0; i < mButtons.size(); ++i) {
        Sprite* button = _button(i);
        if (button == nullptr) continue;
        const Vector2 p = button->getLocalPosition();
        const float l = p.length();
        // A button at the origin has no direction to slide along; it keeps the zero vector and
        // stays there, which avoids a division by zero.
        const Vector2 u = l <= 1e-8f ? p : p * (1.0f / l);
        const float target = mPressed[i] ? mButtonIn : mButtonOut;
        // With limits 2 and 4 and dt 0.1, a pressed button at 4 moves by 0.4 to 3.6, and the full
        // way takes 0.5 s. The next line cuts an overshoot back to the limit: from 2.1 the step
        // would give 1.7, and the button is set to 2.
        const float next = l + kButtonSpeed * dt * sign(target - l);
        const float length = next <= mButtonIn ? mButtonIn : std::min(mButtonOut, next);
        button->setLocalPosition(u * length);
    }
}

void Switch::_animationEvent(void* parameters) {
    const SpriteCallbackParameters& event = *static_cast<SpriteCallbackParameters*>(parameters);
    if (event.event != SpriteAnimation::EVENT_STOPPED || !event.animation) return;
    const std::string& name = event.animation->getName();
    // The idle animation follows mOn at this moment, not the name of the animation that ended, so
    // the sprites settle in the switch's current state.
    if (name == "TURN_ON" || name == "TURN_OFF") _playOnAll(mOn ? "IDLE_ON" : "IDLE");
}

// The state is 0 for an engaged switch or a newly pressed button and 1 for a release. The record
// lives on the stack, so its pointer is valid only during the call.
void Switch::_report(int state) {
    if (!mStateCallback) return;
    World::SwitchStateChange record = {this, state};
    mStateCallback->invoke(&record);
}

void Switch::_playOnAll(const char* animation) {
    for (SpriteInfo& info : mBackgroundSprites) info.sprite->playAnimation(animation);
    for (SpriteInfo& info : mForegroundSprites) info.sprite->playAnimation(animation);
}

// Button indices count the background sprites first, then the others.
Sprite* Switch::_button(size_t i) {
    // With 3 background sprites, index 2 is the last of them and index 4 is foreground sprite 1. A
    // negative or too large index gives null, which the callers test for.
    const int index = mButtons[i];
    const int background = int(mBackgroundSprites.size());
    if (index >= 0 && index < background) return mBackgroundSprites[size_t(index)].sprite;
    const int foreground = index - background;
    if (index >= 0 && foreground < int(mForegroundSprites.size())) return mForegroundSprites[size_t(foreground)].sprite;
    return nullptr;
}

}  // namespace Tovik
