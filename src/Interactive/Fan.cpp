#include "Interactive/Fan.h"

#include "Graphics/Sprite.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kFanTag = "SVK";
const float kDegreesToRadians = 0.017453292f;

void appendIndices(const std::string& text, std::vector<int>& out) {
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        int index = 0;
        if (std::sscanf(word.c_str(), "%d", &index) == 1) {
            out.push_back(index);
        } else {
            Logger::printf(kFanTag, Logger::SEV_ERROR, "Fan: '%s' is not a sprite index; ignored\n", word.c_str());
        }
    }
}

// Indices that name no sprite of the list are logged and dropped.
void keepSprites(std::vector<int>& indices, size_t sprites, const char* key, const std::string& file) {
    std::vector<int> kept;
    for (int index : indices) {
        if (index >= 0 && size_t(index) < sprites) {
            kept.push_back(index);
        } else {
            Logger::printf(kFanTag, Logger::SEV_ERROR, "Fan '%s': %s index %d has no sprite; ignored\n", file.c_str(),
                           key, index);
        }
    }
    indices.swap(kept);
}

}  // namespace

Fan::Fan(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_FAN].active, kTypeTable[OT_FAN].interactive),
      mOn(false),
      mFanType(FT_BLOWER),
      mConnectedDrain(nullptr) {
    mObjectType = OT_FAN;
}

Fan::~Fan() {
    mStateCallback = SharedPtr<Callback>();
    mParticleCallback = SharedPtr<Callback>();
}

void Fan::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("Gears")) != nullptr) appendIndices(p->asString(), mGearIndices);
    if ((p = properties.getValueForKey("Fans")) != nullptr) appendIndices(p->asString(), mBladeIndices);
    if ((p = properties.getValueForKey("FanType")) != nullptr)
        mFanType = StringHelper::toLower(p->asString()) == "vacuum" ? FT_VACUUM : FT_BLOWER;
    // A vacuum that starts on was told to the world by the base as it read
    // "VacuumOn"; the fan takes that report as its own, so its first switch
    // off balances it instead of leaving the blowing sound counted for good.
    mOn = mVacuumOn && mVacuumSwitchedCallback;
}

void Fan::_initFinished() {
    keepSprites(mGearIndices, mForegroundSprites.size(), "Gears", mObjectFile);
    keepSprites(mBladeIndices, mBackgroundSprites.size(), "Fans", mObjectFile);
    mBasePositions.clear();
    mBaseAngles.clear();
    for (const SpriteInfo& info : mForegroundSprites) {
        mBasePositions.push_back(info.sprite->getLocalPosition());
        mBaseAngles.push_back(info.sprite->getLocalAngle());
    }
    for (int index : mBladeIndices) {
        SharedPtr<SpriteAnimation> on = mBackgroundSprites[size_t(index)].sprite->playAnimation("On", 0.01f);
        if (on) on->setSpeed(0.0f);
    }
    mStateTime = TK::FAN_ACTIVATE_LENGTH;
}

// From here on the fan speaks for the drain: what the world was told of the
// fan's own vacuum is taken back, and the drain's own "VacuumOn" report at
// load stands for the fan's state.
void Fan::connectDrain(Spout* drain) {
    if (drain == nullptr) {
        mConnectedDrain = nullptr;
        return;
    }
    if (mOn && mStateCallback) {
        World::FanStateChange change = {source(), _mode(), false};
        mStateCallback->invoke(&change);
    }
    mConnectedDrain = drain;
    mOn = drain->mVacuumOn && drain->mVacuumSwitchedCallback;
}

InteractiveObject* Fan::source() {
    return mConnectedDrain != nullptr ? static_cast<InteractiveObject*>(mConnectedDrain) : static_cast<InteractiveObject*>(this);
}

// A drain sucks; a fan of its own blows or sucks as its vacuum says.
int Fan::_mode() { return source()->mVacuumBlows ? 0 : 1; }

void Fan::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex, bool& absorbed) {
    absorbed = false;
    _handleCollision(fluids, particle, shapeIndex);
}

// A drain that goes away (a blast can take one) leaves the fan on its own.
void Fan::notifyObjectDestroyed(InteractiveObject* object) {
    if (mConnectedDrain != nullptr && static_cast<InteractiveObject*>(mConnectedDrain) == object) mConnectedDrain = nullptr;
}

void Fan::update(float dt) {
    InteractiveObject::update(dt);
    if (mOn) {
        _turnGears(dt);
        if (mFanType == FT_VACUUM) _shakeHousing();
    }
    if (mFanType == FT_BLOWER) _spinBlades();
    InteractiveObject* from = source();
    if (from->mVacuumOn != mOn) _setState(from->mVacuumOn);
    if (from->mVacuumOn && mParticleCallback) {
        VacuumRunningParameters running = {from, _mode()};
        mParticleCallback->invoke(&running);
    }
}

// 90 degrees a second at a force of 10 or less, up to 360 at 100 or more.
void Fan::_turnGears(float dt) {
    const float u = (mVacuumForce - 10.0f) * 0.011111111f;
    const float speed = u <= 0.0f ? 90.0f : 90.0f + 270.0f * std::min(u, 1.0f);
    for (int index : mGearIndices) {
        Sprite* gear = mForegroundSprites[size_t(index)].sprite;
        gear->setLocalAngle(gear->getLocalAngle() + speed * dt * kDegreesToRadians);
    }
}

void Fan::_shakeHousing() {
    const float t = mStateTime;
    const float a = std::sin(20.0f * t);
    const float c = 0.1f * std::cos(10.0f * t);
    for (size_t i = 0; i < mForegroundSprites.size() && i < mBasePositions.size(); ++i) {
        Sprite* sprite = mForegroundSprites[i].sprite;
        sprite->setLocalPosition(mBasePositions[i] + Vector2(c * std::cos(a), c * std::sin(a)));
        if (std::find(mGearIndices.begin(), mGearIndices.end(), int(i)) == mGearIndices.end())
            sprite->setLocalAngle(mBaseAngles[i] + 0.075f * std::sin(8.0f * t));
    }
}

// The blades spin up over 2 s after the vacuum switches on, down after it
// switches off.
void Fan::_spinBlades() {
    float k = std::min(1.0f, mStateTime / TK::FAN_ACTIVATE_LENGTH);
    if (!mVacuumOn) k = 1.0f - k;
    for (int index : mBladeIndices) {
        const SharedPtr<SpriteAnimation>& current = mBackgroundSprites[size_t(index)].sprite->getCurrentAnimation();
        if (current) current->setSpeed(2.0f * k);
    }
}

void Fan::_setState(bool on) {
    if (on != mOn && mStateCallback) {
        World::FanStateChange change = {source(), _mode(), on};
        mStateCallback->invoke(&change);
    }
    mOn = on;
}

}  // namespace Tovik
