/*
 * Catches steam, queues it as water and lets it out again through randomly chosen mouths.
 * particleHasCollided fills mQueue; update earns release credit from the rate and calls
 * _releaseOne, which picks a mouth, clears room there with _pushRecentApart and adds the particle
 * to mFluids. The last few released are remembered by fluid and slot index, so each must be
 * checked for life before it is moved. Sprites are reached through _sprite, which gives null when
 * one is not there.
 */
#include "Interactive/IcyHot.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Random.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/FastMath.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kIcyHotTag = "Tovik";
const float kPushGap = 0.001f;
const float kTwoToThe31 = 2147483648.0f;

}  // namespace

IcyHot::IcyHot(const Vector2& position, float angle, const Vector2& scale, Fluids* fluids)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_ICY_HOT].active, kTypeTable[OT_ICY_HOT].interactive),
      mOffsetVariation(0.0f),
      mRecentCount(0),
      mRecentNext(0),
      mFluids(fluids),
      mParticleSpeed(1.0f),
      mQueueCount(0),
      mParticlesPerSecond(1),
      mReleaseAccumulator(0.0f),
      mTemperatureType(0),
      mIcicle(false),
      mShineTimer(0.0f),
      mShowGlow(true),
      mGlowTimer(0.0f),
      mGlowRising(true) {
    mObjectType = OT_ICY_HOT;
}

IcyHot::~IcyHot() {}

void IcyHot::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = properties.getValueForKey("TemperatureType");
    if (p != nullptr) {
        const std::string type = StringHelper::toLower(p->asString());
        // Other text leaves the type as it was, which is cold after construction.
        if (type == "hot") mTemperatureType = 1;
        if (type == "cold") mTemperatureType = 0;
    }
    if ((p = properties.getValueForKey("ObjectType")) != nullptr)
        mIcicle = StringHelper::toLower(p->asString()) == "icicle";
    if ((p = properties.getValueForKey("ParticleSpeed")) != nullptr) mParticleSpeed = p->asFloat();
    if ((p = properties.getValueForKey("ParticlesPerSecond")) != nullptr) mParticlesPerSecond = p->asInt();
    if ((p = properties.getValueForKey("OffsetVariation")) != nullptr) mOffsetVariation = p->asFloat();
    // Mouths are read from number 0 up to the first gap, so SpawnOffset2 is never seen if
    // SpawnOffset1 is missing.
    for (int i = 0;; ++i) {
        const Property* offset = properties.getValueForKey("SpawnOffset" + std::to_string(i));
        if (offset == nullptr) break;
        const Property* chance = properties.getValueForKey("SpawnOffsetProbability" + std::to_string(i));
        addOffsetToMouthWithProbability(offset->asVector2(), chance != nullptr ? chance->asFloat() : 1.0f);
    }
    if ((p = properties.getValueForKey("ShowGlow")) != nullptr) mShowGlow = p->asInt() != 0;
    if (mShowGlow) {
        // A random starting point keeps fixtures from pulsing in step.
        mGlowTimer = randomRange(0.0f, kGlowTop);
    } else if (Sprite* glow = _sprite(0)) {
        glow->mColor = Color::White;
    }
}

// Gives the mouth the next free stretch of the draws 0 to 99. Probabilities 0.25 and 0.75 become 0
// to 24 and 25 to 99. Probability 0 leaves high one below low, a range no draw can hit, and the
// next mouth starts at the same low.
void IcyHot::addOffsetToMouthWithProbability(const Vector2& offset, float probability) {
    const int n = int(probability * 100.0f);
    Mouth mouth;
    mouth.offset = offset;
    mouth.low = mMouths.empty() ? 0 : mMouths.back().high + 1;
    mouth.high = mouth.low + n - 1;
    mMouths.push_back(mouth);
}

Sprite* IcyHot::_sprite(int index) const {
    if (index < 0 || size_t(index) >= mBackgroundSprites.size()) return nullptr;
    return mBackgroundSprites[size_t(index)].sprite;
}

void IcyHot::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                 bool& absorbed) {
    // Without a fluids object the steam position below could not be read, so such a hit is handled
    // as an ordinary collision.
    if (particle.fluid != TK::FT_Steam || fluids == nullptr) {
        absorbed = false;
        _handleCollision(fluids, particle, shapeIndex);
        return;
    }
    // The change from steam to water happens here; the queue holds the fluid to release, not the
    // one caught.
    mQueue.push_back(TK::FT_Water);
    mQueueCount += 1;
    if (mStateCallback) {
        // The record lives on the stack, so a listener must copy what it wants to keep after
        // invoke returns.
        World::IcyHotStateChange record = {1, fluids->getParticlesForFluid(particle.fluid)->mPos[size_t(particle.index)]};
        mStateCallback->invoke(&record);
    }
    absorbed = true;
}

void IcyHot::_initFinished() {
    for (int index = 0; index < 2; ++index) {
        if (_sprite(index) == nullptr)
            Logger::printf(kIcyHotTag, Logger::SEV_WARN, "IcyHot: '%s' has no sprite %d (glow, then body)\n",
                           mObjectFile.c_str(), index);
    }
    // setProperties may have run before sprite 0 was there, so the steady colour is set again.
    if (!mShowGlow && _sprite(0) != nullptr) _sprite(0)->mColor = Color::White;
    if (isColdIcicle() && _sprite(1) != nullptr) _sprite(1)->playAnimation("ICICLE_IDLE");
}

void IcyHot::update(float dt) {
    InteractiveObject::update(dt);
    mShineTimer += dt;
    if (mShineTimer >= kShinePeriod) {
        mShineTimer = 0.0f;
        if (isColdIcicle() && _sprite(1) != nullptr) _sprite(1)->playAnimation("ICICLE_SHINE");
    }
    if (mShowGlow) _updateGlow(dt);
    // As credit is taken off before the loop, releases that find the queue empty or the fluid full
    // are lost, not saved up for a burst.
    mReleaseAccumulator += float(mParticlesPerSecond) * dt;
    const int due = int(mReleaseAccumulator);
    mReleaseAccumulator -= float(due);
    // Kept across the releases of one frame: a draw that hits no range reuses the last mouth, and
    // -1 means none was picked yet.
    int mouth = -1;
    for (int released = 0; released < due && !mQueue.empty(); ++released) {
        if (!_releaseOne(mouth, dt)) break;
    }
}

void IcyHot::_updateGlow(float dt) {
    mGlowTimer += mGlowRising ? dt : -dt;
    if (mGlowTimer >= kGlowTop) {
        mGlowTimer = kGlowTop;
        mGlowRising = false;
    } else if (mGlowTimer <= 0.0f) {
        mGlowTimer = 0.0f;
        mGlowRising = true;
    }
    // The timer runs between 0 and 5, which takes the sine from -1 to 1 and v from about 128 to
    // about 192, with 160 at 2.5. The sine eases the turn at both ends.
    const int v = int(160.0f + 32.0f * std::sin(0.62831855f * mGlowTimer - 1.570796f));
    if (Sprite* glow = _sprite(0)) glow->mColor = Color(uint8_t(v), uint8_t(v), uint8_t(v), uint8_t(v));
}

Vector2 IcyHot::_mouthPosition(int mouth) {
    const Vector2 offset = mouth >= 0 ? mMouths[size_t(mouth)].offset : Vector2();
    const Vector2 scale = getWorldScale();
    return getWorldPosition() + rotate(Vector2(offset.X * scale.X, offset.Y * scale.Y), getWorldAngle());
}

// The front entry is only read at first and is popped after addParticle succeeds, so a failed
// release loses nothing.
bool IcyHot::_releaseOne(int& mouth, float dt) {
    const int fluid = mQueue.front();
    const int r = std::rand() % 100;
    for (size_t m = 0; m < mMouths.size(); ++m) {
        // Ranges do not overlap, so at most one matches. With a single mouth of probability 0.25,
        // draws 25 to 99 leave mouth unchanged.
        if (r >= mMouths[m].low && r <= mMouths[m].high) mouth = int(m);
    }
    Vector2 position = _mouthPosition(mouth);
    if (mOffsetVariation != 0.0f) {
        // Dividing by 2^31 turns a 31-bit rand() into a fraction from 0 to 1; the next line picks
        // the sign with even odds. The shift is along world X and does not turn with the object.
        float shift = mOffsetVariation * float(std::rand()) / kTwoToThe31;
        if (std::rand() % 100 <= 49) shift = -shift;
        position.X += shift;
    }
    // Room is made before the particle is added, so it does not start on top of an earlier one.
    _pushRecentApart(position, fluid);
    if (mFluids == nullptr) return false;
    const int index = mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, position,
                                           position + Vector2(0.0f, mParticleSpeed * dt), 0.0f);
    // A full fluid keeps the steam queued for a later frame.
    if (index < 0) return false;
    // The ring overwrites its oldest entry once it is full.
    mRecent[mRecentNext] = ParticleDescription(fluid, index);
    mRecentNext = (mRecentNext + 1) % kRecentParticles;
    if (mRecentCount < kRecentParticles) ++mRecentCount;
    mQueueCount -= 1;
    mQueue.pop_front();
    return true;
}

void IcyHot::_pushRecentApart(const Vector2& position, int fluid) {
    if (mFluids == nullptr) return;
    const float spacing = TK::FluidDescriptions[fluid].mH;
    // One pass is enough when nothing was too close. If the first pass moved something, two more
    // follow.
    for (int pass = 0, passes = 1; pass < passes; ++pass) {
        bool moved = false;
        for (int k = 0; k < mRecentCount; ++k) {
            const ParticleDescription& q = mRecent[k];
            FluidParticleSet* set = mFluids->getParticlesForFluid(q.fluid);
            // A released particle may since have gone (taken in, or its slot reused by nothing).
            if (set == nullptr || q.index < 0 || q.index >= set->mCapacity || !set->mAlive[size_t(q.index)]) continue;
            const Vector2 away = set->mPos[size_t(q.index)] - position;
            const float d2 = away.lengthSquared();
            // Written as negations so that a NaN distance is skipped too. At distance 0 there is
            // no direction to push in.
            if (!(d2 < spacing * spacing) || !(d2 > 0.0f)) continue;
            const float d = fastSqrt(d2);
            // With a spacing of 1 and a distance of 0.3, the particle moves about 0.701 and ends
            // just outside the spacing.
            const Vector2 push = away * (fastInvSqrt(d2) * (spacing - d + kPushGap));
            set->mPos[size_t(q.index)] += push;
            // Moving the old position by the same amount keeps the difference between the two, so
            // the push adds no speed.
            set->mOldPos[size_t(q.index)] += push;
            moved = true;
        }
        if (pass == 0 && moved) passes = 3;
    }
}

void IcyHot::draw(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    (void)layer;
    (void)debugDraw;
    (void)lineWidth;
    Sprite* glow = _sprite(0);
    Sprite* body = _sprite(1);
    // Sprites already batched must go out before the blend mode changes, or they would be drawn
    // with the glow's blending. The flush after the glow is needed for the same reason.
    batch->flush();
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    GraphicsGL::setAlphaBlending(true, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    if (glow != nullptr) glow->draw(batch);
    batch->flush();
    // Puts back blending for premultiplied alpha. The body stays in the batch started next and is
    // drawn at a later flush.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    if (body != nullptr) body->draw(batch);
}

}  // namespace Tovik
