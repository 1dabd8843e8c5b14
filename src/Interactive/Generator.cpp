/*
 * Takes in offered fluid particles, turns a gear while they keep coming and pours them out again
 * at a spawn point. addParticles is the entry: a taken offer renews mRunTime, raises
 * mParticleCount and, with a spawn point, fills mSpawnQueue. update then counts the run time down,
 * turns the gear and lets _spawn drain the queue, while getParticleData empties the count
 * separately. The first unsuitable fluid sets mKilled for good; suitable offers are refused from
 * then on, but particles already queued still pour out.
 */
#include "Interactive/Generator.h"

#include "Data/GameSettings.h"
#include "Graphics/Sprite.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kGeneratorTag = "SVK";
// Full speed of the gear, radians per second; it slows over the last second.
const float kGearSpeed = 5.0f;

}  // namespace

Generator::Generator(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_GENERATOR].active, kTypeTable[OT_GENERATOR].interactive),
      mKilled(false),
      mTemperatureRule(TR_ANY),
      mGearSprite(-1),
      mRunTime(0.0f),
      mParticleCount(0),
      mSpawns(false),
      mFluids(nullptr),
      mEmitAccumulator(0.0f),
      mParticleSpeed(1.0f),
      mParticlesPerSecond(1),
      mSpawnDirection(1.0f, 1.0f),
      mKillCause(0.0f) {
    mObjectType = OT_GENERATOR;
}

Generator::~Generator() {}

void Generator::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("GearSpriteIndex")) != nullptr) mGearSprite = p->asInt();
    // With no allowed fluids at all, _qualifies fails for each fluid, so the first offer that is
    // not blocked breaks the generator.
    if ((p = properties.getValueForKey("AllowedFluids")) != nullptr) mAllowedFluids = TK::stringToFluidTypes(p->asString());
    if ((p = properties.getValueForKey("SpawnOffset")) != nullptr) {
        mSpawnOffset = p->asVector2();
        // Only the presence of the key turns pouring on. Without it, taken particles are counted
        // but never queued.
        mSpawns = true;
    }
    if ((p = properties.getValueForKey("ParticleSpeed")) != nullptr) mParticleSpeed = p->asFloat();
    // The rate is cut to a whole number: 2.9 becomes 2.
    if ((p = properties.getValueForKey("ParticlesPerSecond")) != nullptr) mParticlesPerSecond = int(p->asFloat());
    if ((p = properties.getValueForKey("SpawnDirection")) != nullptr) mSpawnDirection = p->asVector2();
    if ((p = properties.getValueForKey("GeneratorSprites")) != nullptr) {
        std::istringstream words(p->asString());
        std::string word;
        while (words >> word) {
            int index = 0;
            // %i also reads hexadecimal and octal, so "0x10" gives 16 and "010" gives 8.
            std::sscanf(word.c_str(), "%i", &index);
            mMeterSprites.insert(index);
        }
    }
    _initFinished();
}

// Sprite indices can only be judged once every sprite of the object file is
// in its list: that is when loading has finished (or for an object that was
// never loaded).
void Generator::_initFinished() {
    if (mPendingLoads != 0) return;
    const int sprites = int(mBackgroundSprites.size());
    // -1 means no gear and passes silently. With 3 sprites, 0 to 2 are kept and 3 is reset to -1.
    if (mGearSprite >= sprites || mGearSprite < -1) {
        Logger::printf(kGeneratorTag, Logger::SEV_ERROR, "Generator '%s': GearSpriteIndex %d has no sprite; ignored\n",
                       mObjectFile.c_str(), mGearSprite);
        mGearSprite = -1;
    }
    for (std::set<int>::iterator it = mMeterSprites.begin(); it != mMeterSprites.end();) {
        if (*it >= 0 && *it < sprites) {
            ++it;
            continue;
        }
        Logger::printf(kGeneratorTag, Logger::SEV_ERROR, "Generator '%s': GeneratorSprites %d has no sprite; ignored\n",
                       mObjectFile.c_str(), *it);
        // erase hands back the next element, so the iterator moves on here without ++. The log
        // line above must read *it before this.
        it = mMeterSprites.erase(it);
    }
}

// Water always suits a generator that allows it; any other fluid must also
// have the temperature the rule asks for.
bool Generator::_qualifies(int fluidType, float temperature) const {
    if (mAllowedFluids.count(TK::FluidType(fluidType)) == 0) return false;
    if (fluidType == TK::FT_Water) return true;
    switch (mTemperatureRule) {
        case TR_NORMAL:
            return temperature == 0.0f;
        case TR_HOT:
            return temperature > 0.0f;
        case TR_COLD:
            return temperature < 0.0f;
        default:
            return true;
    }
}

// The order of the tests decides the outcome. A blocked fluid is refused first, so it can never
// break the generator; an unsuitable one is swallowed even after the kill; a suitable one is
// refused once mKilled is set.
int Generator::addParticles(int fluidType, int count, float temperature) {
    if (mBlockedFluids.count(TK::FluidType(fluidType)) != 0) return 0;
    if (!_qualifies(fluidType, temperature)) {
        // The particle is swallowed whether or not this breaks the generator.
        if (!mKilled) _kill(temperature);
        return 1;
    }
    if (mKilled) return 0;
    // Each taken offer resets the run time instead of adding to it. Two durations give one at full
    // gear speed and one in which _spinGear slows down.
    mRunTime = 2.0f * TK::MOMENTARY_DOOR_DURATION;
    mParticleCount += count;
    mActive = true;
    // One entry is queued per particle: a count of 3 of fluid 2 appends 2, 2, 2. The max keeps a
    // negative count from becoming a huge size_t.
    if (mSpawns) mSpawnQueue.insert(mSpawnQueue.end(), size_t(std::max(count, 0)), fluidType);
    if (GameSettings::currentStoryline == TK::SL_Zorb && mWorld != nullptr) mWorld->setJustAddedParticleToGenerator(true);
    return 1;
}

// Only the sign of the temperature picks the cause: -5 plays COLD_KILL and stores -1, while
// exactly 0 counts as ooze.
void Generator::_kill(float temperature) {
    mKilled = true;
    std::string animation = "GOO_KILL";
    mKillCause = 0.0f;
    if (temperature > 0.0f) {
        animation = "HEAT_KILL";
        mKillCause = 1.0f;
    } else if (temperature < 0.0f) {
        animation = "COLD_KILL";
        mKillCause = -1.0f;
    }
    _playOnMeters(animation);
}

void Generator::_playOnMeters(const std::string& animation) {
    for (int index : mMeterSprites) {
        // Bad indices are pruned only when loading ends, and this can run earlier, so the range is
        // checked again.
        if (index >= 0 && index < int(mBackgroundSprites.size())) mBackgroundSprites[size_t(index)].sprite->playAnimation(animation);
    }
}

int Generator::getParticleData() {
    const int count = mParticleCount;
    mParticleCount = 0;
    return count;
}

// The number is drawn once, so the meters all play the same variant: 0 or 1 for a win, 0 to 3
// otherwise.
void Generator::playRandomMeterAnimation(bool won) {
    const std::string animation = won ? "WIGGLE_WIN_" + std::to_string(std::rand() % 2)
                                      : "WIGGLE_" + std::to_string(std::rand() % 4);
    _playOnMeters(animation);
}

// Duplicates are not filtered. A door added twice needs two removeDoor calls, whereas
// notifyObjectDestroyed clears each entry at once.
bool Generator::addDoor(Door* door) {
    mDoors.push_back(door);
    return true;
}

bool Generator::removeDoor(Door* door) {
    std::vector<Door*>::iterator it = std::find(mDoors.begin(), mDoors.end(), door);
    if (it == mDoors.end()) return false;
    mDoors.erase(it);
    return true;
}

int Generator::nextFluidInQueue() const { return mSpawnQueue.empty() ? -1 : mSpawnQueue.front(); }

// A door that goes away must not be reached through this list again.
void Generator::notifyObjectDestroyed(InteractiveObject* object) {
    // The pointer is only compared, never followed, so other kinds of object may arrive here. The
    // cast keeps the address as it is, so a door matches only if its InteractiveObject part starts
    // at the door's own address.
    Door* door = static_cast<Door*>(static_cast<void*>(object));
    mDoors.erase(std::remove(mDoors.begin(), mDoors.end(), door), mDoors.end());
}

void Generator::update(float dt) {
    InteractiveObject::update(dt);
    if (mActive) {
        mRunTime -= dt;
        if (mRunTime <= 0.0f) mActive = false;
    }
    if ((mRunTime > 0.0f || mActive) && mGearSprite != -1) _spinGear(dt);
    _spawn(dt);
}

void Generator::_spinGear(float dt) {
    if (mGearSprite < 0 || mGearSprite >= int(mBackgroundSprites.size())) return;
    const float r = mRunTime / TK::MOMENTARY_DOOR_DURATION;
    // r is the remaining time in door durations. At 1.5 the gear turns at 5 radians per second, at
    // 0.5 it turns at 2.5.
    const float speed = r <= 0.0f ? 0.0f : (r < 1.0f ? kGearSpeed * r : kGearSpeed);
    Sprite* gear = mBackgroundSprites[size_t(mGearSprite)].sprite;
    gear->setLocalAngle(gear->getLocalAngle() + speed * dt);
}

// Taken particles leave the spawn point at the generator's rate, in the order
// taken; one the fluid has no room for is dropped.
void Generator::_spawn(float dt) {
    // The fraction carries over: at 10 per second and a dt of 0.25, the sum is 2.5, so 2 are due
    // and 0.5 stays. Whole particles due while the queue is empty are dropped, so a refill does
    // not burst out.
    mEmitAccumulator += float(mParticlesPerSecond) * dt;
    const int n = int(mEmitAccumulator);
    mEmitAccumulator -= float(n);
    if (mFluids == nullptr) {
        // The frame that fetches the fluids pours nothing; the queue waits for the next one.
        if (mWorld != nullptr) mFluids = mWorld->mFluids;
        return;
    }
    if (mSpawnQueue.empty() || n < 1) return;
    const Vector2 scale = getWorldScale();
    const float angle = getWorldAngle();
    const Vector2 p = getWorldPosition() + Node::rotate(Vector2(mSpawnOffset.X * scale.X, mSpawnOffset.Y * scale.Y), angle);
    // q lies behind p, against the spawn direction, by one step of travel. Speed 3, dt 0.1 and
    // direction (1, 0) at angle 0 put it 0.3 to the left. A longer direction vector lengthens the
    // step.
    const Vector2 q = p - Node::rotate(mSpawnDirection, angle) * (mParticleSpeed * dt);
    for (int i = 0; i < n && !mSpawnQueue.empty(); ++i) {
        const int fluid = mSpawnQueue.front();
        mSpawnQueue.pop_front();
        // An index outside the table must not reach FluidDescriptions. The entry is already popped
        // and uses up one of this frame's n.
        if (fluid < 0 || fluid >= TK::NumFluidTypes) continue;
        mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, q, 0.0f);
    }
}

}  // namespace Tovik
