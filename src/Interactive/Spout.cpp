/*
 * Moves queued fluid entries out through a mouth that follows the object's position, angle and
 * scale. setProperties fills the queue at first, and addParticles refills it later, replacing an
 * endless supply with a counted one. update first settles whether the spout is active and its
 * mouth is free, then works through the queue at a steady rate, and last turns the valve and runs
 * the emitter. Each particle poured goes to a tied balloon or into the fluid pool, and the state
 * listener is told. Spouts share the per-fluid flags kept in the world, so a change in one spout
 * rebuilds them from the whole object list.
 */
#include "Interactive/Spout.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/WaterBalloon.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/FastMath.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace Quendal;

namespace Tovik {

namespace {

const float kSpoutDegreesToRadians = 0.017453292f;
const float kValveOpenAngle = 2.3561945f;  // 3 pi / 4
const float kValveTurnSpeed = 4.712389f;   // 3 pi / 2 per second
// Capacity of the ring of just-poured particles, and so the most that one new particle has to push
// aside.
const int kRecentParticles = 3;
// A pass roughly doubles a particle's distance from the spawn point, so a few passes are enough
// and the work per poured particle stays bounded.
const int kClearingPasses = 3;

// rand() / 2^31: a fraction in [0, 1).
float randomFraction() {
    return static_cast<float>(std::rand()) / 2147483648.0f;
}

// half x a fresh fraction, negative on about half the draws; no draw at all
// for a zero half-width.
float randomSpread(float half) {
    if (half == 0.0f) return 0.0f;
    const float r = randomFraction();
    return (std::rand() % 100 <= 49 ? -half : half) * r;
}

// Approximates 1 / sqrt(d2): halving and negating the exponent through the bit pattern gives a
// first guess, and one Newton step refines it. The memcpy calls reinterpret the bits without
// breaking the aliasing rules. For d2 = 0 the result is huge but finite, so a zero vector scaled
// by it stays zero instead of becoming NaN.
float fastInverseSqrt(float d2) {
    int32_t bits;
    std::memcpy(&bits, &d2, sizeof(bits));
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * d2 * y * y);
}

// The name is lower-cased first, so "TouchSpout" and "touchspout" select the same kind. A misspelt
// name raises no error and yields a connector.
Spout::SpoutType spoutTypeForName(const std::string& name) {
    const std::string lower = StringHelper::toLower(name);
    if (lower == "openspout") return Spout::ST_OPEN_SPOUT;
    if (lower == "touchspout") return Spout::ST_TOUCH_SPOUT;
    if (lower == "drain") return Spout::ST_DRAIN;
    if (lower == "particlotron") return Spout::ST_PARTICLOTRON;
    return Spout::ST_CONNECTOR;
}

// The spout keeps its filters as plain fluid numbers, as the accept filter
// records carry them.
std::set<int> fluidSet(const std::string& names) {
    const std::set<TK::FluidType> fluids = TK::stringToFluidTypes(names);
    return std::set<int>(fluids.begin(), fluids.end());
}

}  // namespace

// Starts as an open spout with an empty queue, so it pours nothing until properties or
// addParticles supply fluid. The high queue threshold amounts to no limit unless a property lowers
// it.
Spout::Spout(const Vector2& position, float angle, const Vector2& scale, Fluids* fluids)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_SPOUT].active, kTypeTable[OT_SPOUT].interactive),
      mSpoutType(ST_OPEN_SPOUT),
      mFluids(fluids),
      mOffsetVariation(0.0f),
      mExpulsionAngle(0.0f),
      mExpulsionAngleVariation(0.0f),
      mParticleSpeed(1.0f),
      mFluidTemperature(FT_NORMAL),
      mFluidType(-1),
      mInfiniteParticles(false),
      mRemainingParticles(0),
      mParticleQueueThreshold(1000000),
      mParticlesPerSecond(1),
      mEmitAccumulator(0.0f),
      mRecentParticles(kRecentParticles),
      mBlocked(false),
      mConverter(nullptr),
      mAttachedBalloon(nullptr),
      mValveIndex(-1),
      mCutHole(true),
      mIsGoal(false),
      mDrainSprite(-1),
      mEmitter(nullptr),
      mFedOnce(false),
      mShootTimer(0.0f),
      mParticlesTaken(0) {
    mObjectType = OT_SPOUT;
}

Spout::~Spout() {
    // The emitter takes itself off the node's children.
    delete mEmitter;
    mStateListener = SharedPtr<Callback>();
    mAcceptFilter = SharedPtr<Callback>();
}

// Keys that are absent leave their members as they were. The order matters for the supply: the
// spout type and the temperature class have to be known before _readSupply runs, because the
// queued entries take their temperature from that class.
void Spout::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("SpoutType")) != nullptr) {
        mSpoutType = spoutTypeForName(p->asString());
        // A touch spout reacts to fingers and waits inactive; the other kinds start active and
        // ignore touch. This replaces the defaults the constructor took from the type table.
        mInteractive = mSpoutType == ST_TOUCH_SPOUT;
        mActive = mSpoutType != ST_TOUCH_SPOUT;
    }
    if ((p = properties.getValueForKey("ExpulsionAngle")) != nullptr)
        mExpulsionAngle = p->asFloat() * kSpoutDegreesToRadians;
    if ((p = properties.getValueForKey("ExpulsionAngleVariation")) != nullptr) {
        mExpulsionAngleVariation = p->asFloat() * kSpoutDegreesToRadians;
    }
    if ((p = properties.getValueForKey("ParticleSpeed")) != nullptr) mParticleSpeed = p->asFloat();
    if ((p = properties.getValueForKey("OffsetToMouth")) != nullptr) mOffsetToMouth = p->asVector2();
    if ((p = properties.getValueForKey("OffsetVariation")) != nullptr) mOffsetVariation = p->asFloat();
    // The key is negative and the member positive, so "NoCutHole" 1 stores false.
    if ((p = properties.getValueForKey("NoCutHole")) != nullptr) mCutHole = p->asInt() == 0;
    if ((p = properties.getValueForKey("FluidTemperature")) != nullptr) {
        const std::string t = StringHelper::toLower(p->asString());
        // The four tests stand alone without a fallback, so an unknown word keeps the earlier
        // class.
        if (t == "normal") mFluidTemperature = FT_NORMAL;
        if (t == "hot") mFluidTemperature = FT_HOT;
        if (t == "cold") mFluidTemperature = FT_COLD;
        if (t == "any") mFluidTemperature = FT_ANY;
    }
    _readSupply(properties);
    if ((p = properties.getValueForKey("ParticleQueueThreshold")) != nullptr) mParticleQueueThreshold = p->asInt();
    if ((p = properties.getValueForKey("ParticlesPerSecond")) != nullptr) mParticlesPerSecond = p->asInt();
    if ((p = properties.getValueForKey("Goal")) != nullptr) {
        if (p->asInt() != 0) mIsGoal = true;
        const Property* preset = properties.getValueForKey("GoalPreset");
        if (preset != nullptr) mGoalPreset = preset->asString();
    }
    if ((p = properties.getValueForKey("ValveIndex")) != nullptr) mValveIndex = p->asInt();
    if ((p = properties.getValueForKey("DrainSprite")) != nullptr) {
        mDrainSprite = p->asInt();
        Sprite* sprite = _backgroundSprite(mDrainSprite);
        // The sprite's animation events come back to this object through the callback; an index
        // outside the background sprites registers nothing.
        if (sprite != nullptr) sprite->setCallback(makeCallback(this, &Spout::_particlotronSpriteCallback));
    }
    _readParticleEmitter(properties);
    if ((p = properties.getValueForKey("AllowedFluids")) != nullptr) mAllowedFluids = fluidSet(p->asString());
    if ((p = properties.getValueForKey("BlockedFluids")) != nullptr) mBlockedFluids = fluidSet(p->asString());
    _readParticlotronSprites(properties);
}

// "FluidType" fills the supply: "NumberParticles" of them, endless without
// that key, none (and no endless one left) for 0.
void Spout::_readSupply(const PropertyList& properties) {
    const Property* type = properties.getValueForKey("FluidType");
    if (type == nullptr) return;
    const int t = TK::stringToFluidType(type->asString());
    mFluidType = t;
    // The class becomes a number here: cold is minus the threshold, hot is plus the threshold, and
    // both normal and any stay at 0.
    float temperature = 0.0f;
    if (mFluidTemperature == FT_COLD) temperature = -TK::TEMP_THRESHOLD;
    if (mFluidTemperature == FT_HOT) temperature = TK::TEMP_THRESHOLD;
    const Property* number = properties.getValueForKey("NumberParticles");
    // A missing count is turned into -1, the same value that asks for an endless supply, so
    // leaving the key out and writing -1 act alike.
    const int n = number != nullptr ? number->asInt() : -1;
    if (n >= 1) {
        // The level's own supply: a touch spout is inactive until touched, and
        // addParticles would turn its supply away.
        if (mInfiniteParticles) {
            mInfiniteParticles = false;
            if (!mParticleQueue.empty()) mParticleQueue.pop_front();
        }
        // One entry is stored per particle, so a count of 200 adds 200 entries behind whatever is
        // already queued.
        mParticleQueue.insert(mParticleQueue.end(), static_cast<size_t>(n), QueueEntry{t, temperature});
    } else if (n == -1) {
        setInfiniteParticles(t, true, temperature);
    } else if (mInfiniteParticles) {
        mInfiniteParticles = false;
        if (!mParticleQueue.empty()) mParticleQueue.pop_front();
    }
    if (t <= TK::FT_Water) mRemainingParticles = n;
}

void Spout::_initFinished() {
    _checkSpriteIndices();
}

// Accepts any index, including the -1 that stands for no sprite, and returns null when it is out
// of range. Callers therefore test the result instead of the index.
Sprite* Spout::_backgroundSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(mBackgroundSprites.size())) return nullptr;
    return mBackgroundSprites[static_cast<size_t>(index)].sprite;
}

int Spout::addParticles(int fluidType, int count, float temperature) {
    if (mDead) return 0;
    // The spray device skips these tests and takes particles even when inactive. For the other
    // kinds the threshold is compared before adding, so a batch may overshoot it: with a threshold
    // of 10 and 9 entries queued, a batch of 5 is taken whole and leaves 14.
    if (mSpoutType != ST_PARTICLOTRON) {
        if (!mActive || static_cast<int>(mParticleQueue.size()) >= mParticleQueueThreshold || mBlocked) return 0;
    }
    // Ooze is handled before the accept filter, so a filter cannot stop it from breaking the
    // device. It counts as taken but never enters the queue.
    if (mSpoutType == ST_PARTICLOTRON && fluidType == TK::FT_BlackOoze) {
        _breakParticlotron();
        return 1;
    }
    if (mAcceptFilter) {
        // The filter changes count inside this local record, so the value has to be read back
        // after the call.
        AcceptFilterParameters filter = {this, fluidType, count};
        mAcceptFilter->invoke(&filter);
        count = filter.count;
        if (count == 0) return 0;
    }
    // The single endless entry must go before counted ones are added; otherwise it would stay at
    // the head and be poured as an ordinary particle.
    if (mInfiniteParticles) {
        mInfiniteParticles = false;
        if (!mParticleQueue.empty()) mParticleQueue.pop_front();
    }
    if (count >= 1) {
        mParticleQueue.insert(mParticleQueue.end(), static_cast<size_t>(count), QueueEntry{fluidType, temperature});
        // Restarts the half second of the shooting look with each feed, so steady feeding keeps it
        // running without a break.
        mShootTimer = 0.5f;
        if (mSpoutType == ST_PARTICLOTRON && !mFedOnce) {
            mFedOnce = true;
            SoundManager::getInstancePtr()->playSoundFromGroup(kFirstFeedSoundGroup, 1.0f, 1.0f);
        }
    }
    return 1;
}

// Keeps the rule that an endless supply is exactly one entry at the moment it is set: the queue is
// emptied first, and the flag is raised only once the entry is in. With endless false, the fluid
// and temperature are ignored and the call just empties the queue.
void Spout::setInfiniteParticles(int fluidType, bool endless, float temperature) {
    mParticleQueue.clear();
    mInfiniteParticles = false;
    if (!endless) return;
    mParticleQueue.push_back(QueueEntry{fluidType, temperature});
    mInfiniteParticles = true;
}

Vector2 Spout::getWorldMouthPosition(float extra) {
    const Vector2 m = Node::rotate(mOffsetToMouth * getWorldScale(), getWorldAngle());
    const float length = m.length();
    // A mouth offset of almost zero has no direction, so it is not normalised. Such a mouth stays
    // at the object's position and extra has practically no effect.
    const Vector2 out = length > 1e-8f ? m / length : m;
    return getWorldPosition() + m + out * extra;
}

// Does not look at mBlocked, unlike getCurrentFluidType, so a caller that needs a free mouth has
// to check that itself, as _refreshFluidFlags does.
int Spout::getTouchSpoutFluidType() const {
    if (mSpoutType != ST_TOUCH_SPOUT || mParticleQueue.empty()) return -1;
    return mParticleQueue.front().fluidType;
}

int Spout::getCurrentFluidType() const {
    if (mParticleQueue.empty() || mBlocked) return -1;
    return mParticleQueue.front().fluidType;
}

// The queue keeps the original fluid and conversion happens only as a particle leaves, so linking
// or losing a converter also affects entries that are already queued.
int Spout::_convertedFluid(int fallback) const {
    return mConverter != nullptr ? mConverter->getCurrentFluid() : fallback;
}

void Spout::update(float dt) {
    InteractiveObject::update(dt);
    // With a timer queue, the current timer state overrides mActive on each update, so setting
    // mActive from elsewhere does not last for such an open spout.
    if (mSpoutType == ST_OPEN_SPOUT && !mTimerQueue.empty()) mActive = mTimerQueue[mTimerIndex].state;
    if (mSpoutType == ST_OPEN_SPOUT || mSpoutType == ST_TOUCH_SPOUT) {
        const bool wasBlocked = mBlocked;
        // Only open and touch spouts probe the terrain. For the other kinds mBlocked keeps the
        // value it was given elsewhere.
        _testMouth();
        if (mWorld != nullptr && mFluidTemperature == FT_NORMAL && mFluidType == TK::FT_BlackOoze) {
            mWorld->mOozeSpoutsAllowed = true;
        }
        // Rebuilding the flags walks the world's whole object list, so it is done only when the
        // mouth has just become blocked or free.
        if (mBlocked != wasBlocked) _refreshFluidFlags(wasBlocked);
    }
    if (mActive && !mBlocked) _pour(dt);
    // A broken device keeps playing its break: the idle look would cut it
    // short, and its end is what blows the device up.
    if (mSpoutType == ST_PARTICLOTRON && mActive) _updateParticlotron(dt);
    _updateValve(dt);
    if (mEmitter != nullptr) mEmitter->update(dt);
}

// Nine samples of the material grid around the mouth, a cell apart.
void Spout::_testMouth() {
    // Cleared before the early return, so a spout without a world or grid counts as free.
    mBlocked = false;
    if (mWorld == nullptr || mWorld->mGrid == nullptr) return;
    const Vector2 p = getWorldMouthPosition(0.0f);
    const float w = mWorld->mGrid->mCellWidth;
    const float h = mWorld->mGrid->mCellHeight;
    for (int i = -1; i <= 1 && !mBlocked; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // One solid sample is enough. If only the mouth's own cell is solid, the fifth sample
            // (i = 0, j = 0) finds it; the break leaves the inner loop and the outer condition
            // ends the search.
            if (mWorld->getMaterialForPosition(Vector2(p.X + j * w, p.Y + i * h)) != TK::MT_Empty) {
                mBlocked = true;
                break;
            }
        }
    }
}

// The world's record of which fluids the player can still pour.
void Spout::_refreshFluidFlags(bool wasBlocked) {
    (void)wasBlocked;
    if (mWorld == nullptr) return;
    if (mSpoutType == ST_TOUCH_SPOUT) {
        // The array is cleared and rebuilt from all touch spouts, because another spout may still
        // offer the fluid this one has just lost. Clearing a single flag would miss that.
        std::fill(std::begin(mWorld->mFluidFromSpout), std::end(mWorld->mFluidFromSpout), 0);
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object->mObjectType != OT_SPOUT) continue;
            Spout* spout = static_cast<Spout*>(object);
            const int f = spout->getTouchSpoutFluidType();
            if (f >= 0 && f <= 2 && !spout->mBlocked) mWorld->mFluidFromSpout[f] = 1;
        }
    } else if (mSpoutType == ST_OPEN_SPOUT && mInfiniteParticles) {
        std::fill(std::begin(mWorld->mFluidSpoutType), std::end(mWorld->mFluidSpoutType), 0);
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object->mObjectType != OT_SPOUT) continue;
            Spout* spout = static_cast<Spout*>(object);
            if (spout->mSpoutType != ST_OPEN_SPOUT || !spout->mInfiniteParticles || spout->mBlocked) continue;
            const int f = spout->mParticleQueue.empty() ? -1 : spout->mParticleQueue.front().fluidType;
            if (f >= 0 && f <= 2) mWorld->mFluidSpoutType[f] = 1;
        }
    }
}

void Spout::_pour(float dt) {
    // The fraction left over carries into the next update, so the rate holds at any frame time. At
    // 30 particles per second and dt = 1/60 the accumulator gains 0.5, and one particle is due
    // every second update.
    mEmitAccumulator += static_cast<float>(mParticlesPerSecond) * dt;
    const int n = static_cast<int>(mEmitAccumulator);
    mEmitAccumulator -= static_cast<float>(n);
    const bool pours = mSpoutType == ST_OPEN_SPOUT || mSpoutType == ST_TOUCH_SPOUT;
    for (int step = 0; step < n && !mParticleQueue.empty(); ++step) {
        // The head entry is removed only after a successful pour, so a failure keeps it for a
        // later update. The other steps due in this update are dropped and do not return as a
        // burst. Kinds that do not pour skip this call, and their entries simply drain away at the
        // same rate.
        if (pours && !_pourOne(mParticleQueue.front(), dt)) return;
        if (mInfiniteParticles) continue;
        // Counts by the queued fluid, not by what a converter made of it.
        if (mParticleQueue.front().fluidType == TK::FT_Water) mRemainingParticles -= 1;
        mParticleQueue.pop_front();
        // A touch spout that has given its last drop no longer offers its
        // fluid at will; the world's flags would otherwise keep the level
        // from ever running out of it.
        if (mParticleQueue.empty() && mSpoutType == ST_TOUCH_SPOUT) _refreshFluidFlags(mBlocked);
    }
}

bool Spout::_pourOne(const QueueEntry& entry, float dt) {
    const Vector2 m = Node::rotate(mOffsetToMouth * getWorldScale(), getWorldAngle());
    const int fluid = _convertedFluid(entry.fluidType);
    // A tied balloon takes the particle instead of the fluid.
    if (mAttachedBalloon != nullptr) {
        // The balloon is checked before the fluid pool, so a tied balloon fills even when mFluids
        // is null. The return value of true then uses up the queue entry.
        _notify(getWorldPosition() + m, fluid, entry.temperature);
        mAttachedBalloon->addFluidParticles(TK::FluidType(fluid), 1);
        return true;
    }
    if (mFluids == nullptr) return false;
    const float v = randomSpread(mExpulsionAngleVariation);
    const float a1 = getWorldAngle() + mExpulsionAngle;
    // Unit vector at right angles to the pouring direction, used to spread particles across the
    // mouth. For a1 = 0 the pour goes along (1, 0) and the spread along (0, 1).
    Vector2 side(-std::sin(a1), std::cos(a1));
    const float sideLength = side.length();
    if (sideLength > 1e-8f) side = side / sideLength;
    const float o = randomSpread(mOffsetVariation);
    const Vector2 p = getWorldPosition() + m + side * o;
    _pushRecentParticlesClear(p);
    const float a2 = a1 + v;
    // The starting velocity is given as a previous position. With a speed of 3 and dt = 0.02, q
    // lies 0.06 behind p, against the pouring direction. The angle variation turns only this step
    // back, not the spawn point.
    const Vector2 q = p - Vector2(std::cos(a2), std::sin(a2)) * (mParticleSpeed * dt);
    const int index = mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, q, entry.temperature);
    if (index == -1) return false;
    // Recorded after the clearing step, so a new particle is first moved when the next one is
    // poured.
    mRecentParticles.push(ParticleDescription(fluid, index));
    _notify(getWorldPosition() + m, fluid, entry.temperature);
    return true;
}

// New particles would sit on the ones just poured and blow the pool apart;
// the last few are moved straight away from the spawn point, keeping their
// velocity.
void Spout::_pushRecentParticlesClear(const Vector2& p) {
    for (int pass = 0; pass < kClearingPasses; ++pass) {
        bool moved = false;
        for (int age = 0; age < mRecentParticles.count(); ++age) {
            const ParticleDescription& d = mRecentParticles.getByAge(age);
            FluidParticleSet* set = mFluids->getParticlesForFluid(d.fluid);
            // The ring holds indices, not particles, and a particle may have died since it was
            // poured, so the slot is checked before use.
            if (set == nullptr || d.index < 0 || d.index >= set->mCapacity || !set->mAlive[d.index]) continue;
            Vector2& x = set->mPos[d.index];
            const Vector2 delta = p - x;
            const float d2 = delta.dot(delta);
            if (!(d2 < TK::H_DISTANCE_SQR)) continue;
            // The shift is the distance to the spawn point plus 0.001, directed away from it,
            // which slightly more than doubles that distance. A particle 0.1 away ends about 0.201
            // away, and a second pass, if it is still in range, takes it to about 0.403. Moving
            // the old position by the same vector is what preserves the velocity.
            const Vector2 w = delta * (fastInverseSqrt(d2) * (fastSqrt(d2) + 0.001f));
            x -= w;
            set->mOldPos[d.index] -= w;
            moved = true;
        }
        if (!moved) return;
    }
}

void Spout::_notify(const Vector2& position, int fluidType, float temperature) {
    if (!mStateListener) return;
    // The record lives on the stack and is passed by address, so it is valid only while the
    // listener runs. The initialisers follow the field order of the struct.
    World::SpoutStateChange record = {this, 1, position, fluidType, temperature, mMute, mConverter, hasVacuum()};
    mStateListener->invoke(&record);
}

void Spout::_updateValve(float dt) {
    Sprite* valve = _backgroundSprite(mValveIndex);
    if (valve == nullptr) return;
    const float target = mActive ? kValveOpenAngle : 0.0f;
    const float angle = valve->getLocalAngle();
    // The valve turns at a constant speed and is clamped at the target, so it cannot swing past.
    // Fully opening or closing takes 3 pi / 4 divided by 3 pi / 2 per second, which is half a
    // second.
    const float step = kValveTurnSpeed * dt;
    if (angle < target) {
        valve->setLocalAngle(std::min(target, angle + step));
    } else if (angle > target) {
        valve->setLocalAngle(std::max(target, angle - step));
    }
}

void Spout::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    InteractiveObject::draw(batch, layer, debugDraw, lineWidth);
    if (mEmitter != nullptr) mEmitter->draw(batch);
}

void Spout::handleTouchDown(const Vector2& position) {
    (void)position;
    SoundManager::getInstancePtr()->playSoundFromGroup(kTouchDownSoundGroup, 1.0f, 1.0f);
    // Only raises the flag; the pouring itself happens in update, and only while the mouth is
    // free.
    mActive = true;
}

void Spout::handleTouchMoved(const Vector2& position, const Vector2& previous) {
    (void)position;
    (void)previous;
}

void Spout::handleTouchUp(const Vector2& position) {
    (void)position;
    SoundManager::getInstancePtr()->playSoundFromGroup(kTouchUpSoundGroup, 1.0f, 1.0f);
    // The queue and the accumulator stay as they are, so the next touch carries on with the
    // remaining supply.
    mActive = false;
}

// The finger slid off: the spout keeps it and keeps pouring.
bool Spout::handleLostTouch() {
    return true;
}

void Spout::addConnectedSpout(Spout* target, float probability) {
    const int a = static_cast<int>(probability * 100.0f);
    if (mConnectedRanges.empty()) {
        mConnectedRanges.emplace_back(0, a - 1);
    } else {
        const int h = mConnectedRanges.back().second;
        mConnectedRanges.emplace_back(h + 1, h + 1 + a);
    }
    // A touch spout fed by a connector pours only what it is passed.
    if (target->mSpoutType == ST_TOUCH_SPOUT) target->setInfiniteParticles(TK::FT_Water, false, 0.0f);
    // mConnectedSpouts and mConnectedRanges run in parallel: the same index in both describes one
    // link, so they must grow and shrink together.
    mConnectedSpouts.push_back(target);
}

bool Spout::hasGenerator(Generator* generator) const {
    return std::find(mGenerators.begin(), mGenerators.end(), generator) != mGenerators.end();
}

// Unlinks the generator without deleting it, and returns false when it was not linked.
bool Spout::removeGenerator(Generator* generator) {
    std::vector<Generator*>::iterator it = std::find(mGenerators.begin(), mGenerators.end(), generator);
    if (it == mGenerators.end()) return false;
    mGenerators.erase(it);
    return true;
}

// Every link to the dying object goes, the converter and the balloon too:
// pouring through either would read freed memory.
void Spout::notifyObjectDestroyed(InteractiveObject* object) {
    for (size_t i = 0; i < mConnectedSpouts.size(); ++i) {
        if (mConnectedSpouts[i] != object) continue;
        mConnectedSpouts.erase(mConnectedSpouts.begin() + static_cast<long>(i));
        // The range goes at the same index as the spout, or the later links would be paired with
        // the wrong percentages.
        mConnectedRanges.erase(mConnectedRanges.begin() + static_cast<long>(i));
        break;
    }
    // Spout.h only forward-declares the linked types, and comparing raw addresses needs no
    // conversion to a common base. It relies on the InteractiveObject part lying at the very start
    // of those objects.
    void* address = object;
    for (size_t i = 0; i < mGenerators.size(); ++i) {
        if (static_cast<void*>(mGenerators[i]) != address) continue;
        mGenerators.erase(mGenerators.begin() + static_cast<long>(i));
        break;
    }
    if (static_cast<void*>(mConverter) == address) mConverter = nullptr;
    if (static_cast<void*>(mAttachedBalloon) == address) mAttachedBalloon = nullptr;
}

}  // namespace Tovik
