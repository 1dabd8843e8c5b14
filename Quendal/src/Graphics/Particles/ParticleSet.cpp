/*
 * Keeps a fixed pool of moving sprites and draws them as textured quads through a SpriteBatch.
 * Free slots are handed out by index from a list that adding pops and removing refills, while the
 * highest used index bounds the update and draw loops. An update ages and integrates the live
 * slots and then calls the update callback; drawing derives size and colour from the remaining
 * life. A set built with capacity 0 needs initParticles before it can hold particles.
 */
#include "Graphics/Particles/ParticleSet.h"

#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

const float kHalfPi = 1.57079633f;
const float kDegToRad = 0.017453292f;

// Channel times f, truncated and limited to 0..255. Limited before the
// conversion: f has no upper bound while a long life fades out.
uint8_t scaleChannel(uint8_t channel, float f) {
    float v = static_cast<float>(channel) * f;
    // Written as a negated test so that NaN also ends here; converting NaN to int would be
    // undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}

}  // namespace

ParticleSet::ParticleSet(unsigned capacity) : mParticles(capacity), mCapacity(static_cast<int>(capacity)) {
    mFreeList.reserve(mCapacity);
    mFreeList.appendRange(0, mCapacity);
}

// Works only while the capacity is 0. A second run would wipe live particles and put their indices
// on the free list again, so it is refused.
void ParticleSet::initParticles(unsigned count) {
    if (mCapacity > 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "ParticleSet: particles already created (%d)\n", mCapacity);
        return;
    }
    mParticles.assign(count, Particle());
    mFreeList.reserve(static_cast<int>(count));
    mFreeList.appendRange(0, static_cast<int>(count));
    mCapacity = static_cast<int>(count);
}

bool ParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle,
                              const Vector2& size, const Vector2& vel, const Vector2& force, float life,
                              float omega, int textureIndex, int& outIndex) {
    if (mFreeList.empty()) {
        Logger::printf("Quendal", Logger::SEV_INFO, "No more free particles!!!\n");
        outIndex = -1;
        return false;
    }
    int index = mFreeList.popFront();
    Particle& p = mParticles[index];
    p.mMass = mass;
    // Mass 0 gives an inverse of 0, so forces have no effect on the particle and nothing divides
    // by zero.
    p.mInvMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    p.mAngle = angle;
    p.mPos = pos;
    p.mOldPos = oldPos;
    p.mVel = vel;
    p.mForce = force;
    p.mSize = size;
    p.mLife = life;
    p.mLifeTime = life;
    p.mOmega = omega;
    p.mTextureIndex = textureIndex;
    p.mAlive = true;
    p.mUserFlag = true;
    // With the end size equal to the size, the shrink phase changes nothing until a caller sets
    // another end size.
    p.mEndSize = size;
    p.mFadeOutTime = 0.5f;
    ++mCount;
    mHighestIndex = std::max(mHighestIndex, index);
    outIndex = index;
    return true;
}

bool ParticleSet::addParticle(float mass, const Vector2& pos, float angle, const Vector2& size, int& outIndex) {
    return addParticle(mass, pos, pos, angle, size, Vector2(), Vector2(), -1.0f, 0.0f, 0, outIndex);
}

// Ignoring dead slots keeps an index from entering the free list twice and being given to two
// particles. Pushing to the front makes the freed slot the next one reused.
void ParticleSet::removeParticle(int index) {
    if (index < 0 || index >= mCapacity || !mParticles[index].mAlive) return;
    mParticles[index].mAlive = false;
    --mCount;
    mFreeList.pushFront(index);
    // Walks down to the next live slot: with 0, 2 and 5 alive, removing 5 leaves 2. It stops at 0
    // even if slot 0 is dead, so the loops still have to test mAlive.
    if (index != 0 && index == mHighestIndex) {
        while (mHighestIndex > 0 && !mParticles[mHighestIndex].mAlive) --mHighestIndex;
    }
}

void ParticleSet::updateParticles(float dt) {
    // Removal lowers mHighestIndex, so the bound is read every iteration.
    for (int i = 0; i <= mHighestIndex && i < mCapacity; ++i) {
        Particle& p = mParticles[i];
        if (!p.mAlive) continue;
        // Only a positive life runs down. A life of 0.05 with a step of 0.1 goes to -0.05 and the
        // particle is removed at once, so ageing cannot leave a live particle at -1, the value
        // drawParticles tests for.
        if (p.mLife > 0.0f) {
            p.mLife -= dt;
            if (p.mLife <= 0.0f) {
                removeParticle(i);
                continue;
            }
        }
        // Damping and spin apply once per call, without dt, so mOmega is in degrees per update.
        if (p.mOmega != 0.0f) {
            p.mOmega *= mAngularDamping;
            p.mAngle += p.mOmega;
        }
        // Turns the force into an acceleration in place. It is cleared after the step, so a
        // lasting force has to be set again before each update.
        p.mForce *= p.mInvMass;
        mIntegrator.integrateParticle(p.mPos, p.mOldPos, p.mVel, p.mForce, dt);
        p.mForce = Vector2();
    }
    if (mUpdateCallback) {
        UpdateCallbackParameters parameters = {this};
        mUpdateCallback->invoke(&parameters);
    }
}

Vector2 ParticleSet::getParticleSize(int index) const {
    const Particle& p = mParticles[index];
    float age = p.mLifeTime - p.mLife;
    if (age < p.mGrowTime) {
        float t = age / p.mGrowTime;
        if (p.mEaseGrow) t = std::sin(t * kHalfPi);
        return p.mStartSize + (p.mSize - p.mStartSize) * t;
    }
    if (age < p.mShrinkStart) return p.mSize;
    float t = (age - p.mShrinkStart) / (p.mLifeTime - p.mShrinkStart);
    if (p.mEaseShrink) t = 1.0f - std::cos(t * kHalfPi);
    return p.mSize + (p.mEndSize - p.mSize) * t;
}

Color ParticleSet::_getParticleColor(const Particle& p, const Color& c) const {
    // With no fade-in the quotient is infinite once the particle has aged, and
    // 0/0 (not above 0) at birth, so a new particle is invisible until its
    // first update.
    float x = (p.mLifeTime - p.mLife) / p.mFadeInTime;
    float f = x > 0.0f ? std::min(1.0f, x) : 0.0f;
    if (f >= 1.0f) {
        if (p.mFadeOutTime == 0.0f) return c;
        // Life 0.25 with a fade-out time of 0.5 gives f = 0.5, so a channel of 200 becomes 100.
        f = p.mLife / p.mFadeOutTime;
    }
    Color out;
    out.r = scaleChannel(c.r, f);
    out.g = scaleChannel(c.g, f);
    out.b = scaleChannel(c.b, f);
    out.a = scaleChannel(c.a, f);
    return out;
}

void ParticleSet::drawParticles(SpriteBatch& batch, const std::vector<SharedPtr<Texture>>& textures,
                                const Color& colour, int layer) {
    for (int i = 0; i <= mHighestIndex && i < mCapacity; ++i) {
        const Particle& p = mParticles[i];
        if (!p.mAlive) continue;
        float a = p.mAngle * kDegToRad;
        float s = std::sin(a), c = std::cos(a);
        // The offset turns with the particle: (1, 0) at 90 degrees moves the quad by (0, 1).
        Vector2 pos = p.mPos + Vector2(p.mOffset.X * c - p.mOffset.Y * s, p.mOffset.X * s + p.mOffset.Y * c);
        if (p.mTextureIndex < 0 || size_t(p.mTextureIndex) >= textures.size()) {
            _reportTextureIndex(p.mTextureIndex, textures.size());
            continue;
        }
        const SharedPtr<Texture>& texture = textures[size_t(p.mTextureIndex)];
        // The exact comparison works because updateParticles leaves a negative life untouched.
        // Such a particle has no age, so it skips the size and fade calculations.
        if (p.mLife == -1.0f) {
            batch.drawQuad(layer, texture, pos, a, p.mSize, colour, VCBM_MODULATE);
        } else {
            batch.drawQuad(layer, texture, pos, a, getParticleSize(i), _getParticleColor(p, colour), VCBM_MODULATE);
        }
    }
}

// Once per set: the list is the same every frame, so the fault would repeat.
void ParticleSet::_reportTextureIndex(int index, size_t count) {
    if (mReportedTextureIndex) return;
    mReportedTextureIndex = true;
    Logger::printf("Quendal", Logger::SEV_ERROR, "Particle texture %d is outside the %zu textures given; not drawn\n",
                   index, count);
}

}  // namespace Quendal
