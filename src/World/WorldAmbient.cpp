// The small living details of a running level: algae swaying, coal glowing
// and smoking, icicles dripping and steaming, the burst of a collected
// collectible, sparks of lit bombs and running switches, switch flashes,
// curling wind streaks and glints on ice.
//
// Random draws: randomRange(a, b) = a + (rand() % 10001) x ((b - a) / 10000), one
// rand() per use, in the order the fields of each particle are listed here;
// an effect whose particle set is missing draws nothing.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Switch.h"
#include "Math/Curve.h"
#include "Math/Random.h"
#include "World/GameConstants.h"
#include "World/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Tovik {

using Quendal::randomSpin;
using Quendal::randomRange;
using Quendal::randomUnit;
using Quendal::Color;
using Quendal::Particle;
using Quendal::ParticleSet;
using Quendal::Vector2;

namespace {

const float kDegrees = 0.0174533f;

// Texture numbers of the particle list. Smoke, drops, puffs and haze name
// numbers past the list; the drawing skips what the list does not hold.
const int kTexturePuff = 36;
const int kTextureFlash = 51;
const int kTextureIceGlintFirst = 69;
const int kTextureCoalSmokeFirst = 72;
const int kTextureHaze = 77;
const int kTextureDrop = 78;
const int kTextureSteamPuff = 79;

const float kGlowLength = 2.5f;
const float kGlintInterval = 0.25f;

// One effect particle of mass 1 at rest apart from its first step; null when
// the set is full. Gravity pulls it unless the caller clears the flag.
Particle* addEffect(ParticleSet& set, const Vector2& position, const Vector2& previous, float angle,
                    const Vector2& size, float life, float spin, int texture) {
    int index = -1;
    if (!set.addParticle(1.0f, position, previous, angle, size, Vector2(), Vector2(), life, spin, texture, index))
        return nullptr;
    return &set.mParticles[size_t(index)];
}

void noGravity(Particle* p) {
    if (p != nullptr) p->mUserFlag = false;
}

// Turns v counter-clockwise by a radians.
Vector2 turned(const Vector2& v, float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

template <typename Ribbon>
void shiftTrail(Ribbon& p) {
    for (int k = p.mTrailLength - 1; k > 0; --k) p.mTrail[k] = p.mTrail[k - 1];
    p.mTrail[0] = p.mPos;
}

template <typename Ribbon>
void steer(Ribbon& p, float turn) {
    p.mCurl = turn;
    p.mOldPos = p.mPos - turned(p.mPos - p.mOldPos, turn);
}

float wobble(float life) { return 0.035f * std::sin(15.0f * life); }

}  // namespace

void World::_updateAmbientEffects(float dt) {
    _updateAlgaeDots(dt);
    _updateCoalDots(dt);
    _addIcyHotEffects();
    _updateCollectedBurst();
    _addBombSparks();
    _addSwitchSparks();
    _updateSwitchFlashes(dt);
}

// A dot grows in with the bounce curve over its first half second, then
// sways at its own speed (a step's worth, whatever the step).
void World::_updateAlgaeDots(float dt) {
    for (auto& entry : mAlgaeDots) {
        AlgaeDot& dot = entry.second;
        if (dot.phase < 0.5f) {
            dot.phase += dt;
            if (mBounceCurve) {
                const float grow = mBounceCurve->evaluate(2.0f * dot.phase);
                dot.scale[2] = dot.scale[0] * grow;
                dot.scale[3] = dot.scale[1] * grow;
            }
        } else {
            dot.phase += dot.speed;
            if (mRockingCurve) dot.angle2 = dot.angle + 0.75f * std::sin(dot.phase);
        }
    }
}

void World::_updateCoalDots(float dt) {
    for (auto& entry : mCoalDots) {
        CoalDot& dot = entry.second;
        if (mEffectParticles != nullptr && std::rand() % 400 == 0) {
            const float s = randomRange(0.5f, 0.75f);
            const float life = randomRange(3.0f, 4.0f);
            const float jitter = randomRange(-0.015f, 0.015f);
            const Vector2 previous = dot.position + Vector2(jitter, -0.025f);
            const float angle = float(std::rand() % 360);
            const float spin = randomSpin(90, 90, kDegrees);
            const int texture = kTextureCoalSmokeFirst + std::rand() % 2;
            noGravity(addEffect(*mEffectParticles, dot.position, previous, angle, Vector2(s, s), life, spin, texture));
            if (mCoalGlowParticles != nullptr) {
                const float glowAngle = float(std::rand() % 360);
                Particle* glow = addEffect(*mCoalGlowParticles, dot.position, previous, glowAngle,
                                           Vector2(15.0f * s, 15.0f * s), life - 0.25f, 0.0f, 0);
                if (glow != nullptr) glow->mEndSize = Vector2(6.0f * s, 6.0f * s);
            }
        }
        if (!dot.glowRising) {
            dot.phase -= dt;
            if (dot.phase <= 0.0f) {
                dot.phase = 0.0f;
                dot.glowRising = true;
            }
        } else {
            dot.phase += dt;
            if (dot.phase >= kGlowLength) {
                dot.phase = 2.49f;
                dot.glowRising = false;
            }
        }
        if (mCoalGlowColors.size() >= 2) dot.color = _coalGlowGradient(dot.phase);
    }
}

// The fraction within a segment is taken from the segment's own start, so a
// phase exactly on a key gives that key's colour rather than the next one.
Color World::_coalGlowGradient(float phase) const {
    const int keys = int(mCoalGlowColors.size());
    const float segment = kGlowLength / float(keys - 1);
    const int i = std::min(std::max(int(phase / segment), 0), keys - 2);
    const float f = std::min(std::max((phase - float(i) * segment) / segment, 0.0f), 1.0f);
    const Color& a = mCoalGlowColors[size_t(i)];
    const Color& b = mCoalGlowColors[size_t(i) + 1];
    return Color(a.r + int(float(b.r - a.r) * f), a.g + int(float(b.g - a.g) * f), a.b + int(float(b.b - a.b) * f),
                 a.a + int(float(b.a - a.a) * f));
}

// Cold icicles drip, puff and give off a slow haze about their sprite.
void World::_addIcyHotEffects() {
    for (IcyHot* icyHot : mIcyHots) {
        InteractiveObject* object = _objectOf(icyHot);
        const Vector2 p = object->getWorldPosition();
        const Vector2 z = object->getSpriteWorldSizeAt(0);
        if (mEffectParticles != nullptr && std::rand() % 50 == 0) {
            const float x = randomRange(-0.45f, 0.45f);
            const float y = randomRange(-0.35f, 0.25f);
            const Vector2 position = p + Vector2(z.X * x, z.Y * y);
            const float size = randomRange(0.5f, 0.75f);
            const float life = randomRange(6.0f, 8.0f);
            noGravity(addEffect(*mEffectParticles, position, position + Vector2(0.0f, 0.01f), 0.0f,
                                Vector2(size, size), life, 0.0f, kTextureDrop));
        }
        if (mTopParticles == nullptr) continue;
        if (std::rand() % 300 == 0) {
            const float x = randomRange(-0.35f, 0.35f);
            const float y = randomRange(-0.35f, 0.15f);
            const Vector2 position = p + Vector2(z.X * x, z.Y * y);
            const float angle = float(std::rand() % 360);
            const float size = randomRange(2.5f, 2.75f);
            const float life = randomRange(1.0f, 1.5f);
            const float spin = randomSpin(135, 45, kDegrees);
            noGravity(addEffect(*mTopParticles, position, position, angle, Vector2(size, size), life, spin,
                                kTextureSteamPuff));
        }
        if (std::rand() % 13 == 0) {
            const int r = std::rand() % 10001;
            const float x = randomRange(-0.35f, 0.35f);
            const float y = randomRange(-0.3f, 0.1f);
            const Vector2 position = p + Vector2(z.X * x, z.Y * y);
            const float size = randomRange(3.0f, 4.5f);
            Particle* haze = addEffect(*mTopParticles, position, position + Vector2(0.0f, 0.01f), 0.0f,
                                       Vector2(size, size), 8.0f + 0.0004f * float(r), 0.0f, kTextureHaze);
            noGravity(haze);
            if (haze != nullptr) haze->mFadeOutTime = 24.0f + 0.0012f * float(r);
        }
    }
}

// The collect handler counts two steps down; the burst follows on the second.
void World::_updateCollectedBurst() {
    if (mCollectedState < 1 || mEffectParticles == nullptr) return;
    mCollectedState -= 1;
    if (mCollectedState > 0) return;
    mCollectedState = -1;
    for (int k = 0; k < 10; ++k) {
        const float a = float(k) * 0.628319f;
        const Vector2 d(std::cos(a), std::sin(a));
        addEffect(*mEffectParticles, mCollectedPos, mCollectedPos - d * 0.8f, 180.0f, Vector2(2.5f, 2.5f), 0.6f,
                  0.0f, kTexturePuff);
    }
}

// The villain's story has its own bombs, which do not fizz.
void World::_addBombSparks() {
    if (mEffectParticles == nullptr || GameSettings::currentStoryline == TK::SL_Zorb) return;
    for (Bomb* bomb : mBombs) {
        if (std::rand() % 3 != 0) continue;
        const Vector2 position = _objectOf(bomb)->getWorldPosition();
        const Vector2 previous = position + Vector2(randomRange(-0.25f, 0.25f), -0.35f);
        const float angle = float(std::rand() % 360);
        const float size = randomRange(3.0f, 4.0f);
        const float life = randomRange(0.5f, 0.6f);
        const float spin = randomSpin(90, 90, kDegrees);
        addEffect(*mEffectParticles, position, previous, angle, Vector2(size, size), life, spin, kTexturePuff);
    }
}

void World::_addSwitchSparks() {
    if (mEffectParticles == nullptr) return;
    for (Switch* running : mAnimatedSwitches) {
        if (std::rand() % 3 != 0) continue;
        const Vector2 position = _objectOf(running)->getWorldPosition();
        const float x = randomRange(-0.1f, 0.1f);
        const float y = randomRange(-0.1f, 0.1f);
        const float angle = float(std::rand() % 360);
        const float size = randomRange(0.75f, 1.25f);
        const float life = randomRange(0.75f, 1.25f);
        const float spin = randomSpin(30, 30, kDegrees);
        addEffect(*mEffectParticles, position, position + Vector2(x, y), angle, Vector2(size, size), life, spin,
                  kTexturePuff);
    }
}

// Three flashes, at 0, 1/3 and 2/3 s after the switch flipped, on the switch
// and on every object it drives that pulses; the entry goes the step after.
void World::_updateSwitchFlashes(float dt) {
    std::vector<Switch*> finished;
    for (auto& entry : mSwitchAnims) {
        SwitchAnimInfo& anim = entry.second;
        if (anim.step > SWITCH_ANIM_STEPS - 1) {
            finished.push_back(entry.first);
            continue;
        }
        anim.time += dt;
        if (!(anim.time > float(anim.step) / 3.0f)) continue;
        anim.step = int(anim.time * 3.0f) + 1;
        _addSwitchFlash(_objectOf(entry.first)->getWorldPosition());
        for (InteractiveObject* object : entry.first->mConnectedObjects) {
            const Quendal::Property* noPulse = object->mProperties.getValueForKey("NoPulse");
            if (noPulse == nullptr || noPulse->asInt() == 0) _addSwitchFlash(object->getWorldPosition());
        }
    }
    for (Switch* done : finished) mSwitchAnims.erase(done);
}

void World::_addSwitchFlash(const Vector2& position) {
    if (mEffectParticles == nullptr) return;
    const float w = mGrid != nullptr ? mGrid->mCellWidthAbs : mCellSize;
    Particle* flash = addEffect(*mEffectParticles, position, position, 0.0f, Vector2(10.0f * w, 10.0f * w), 1.25f, 0.0f,
                                kTextureFlash);
    noGravity(flash);
    if (flash != nullptr) flash->mEndSize = Vector2(30.0f * w, 30.0f * w);
}

// The streak sets age once per display frame here; a blowing streak wobbles
// until half its life, then curls off to the side its emitter chose, ever
// tighter. Sucking streaks only wobble.
void World::_updateWindRibbons(float dt) {
    if (mBlowRibbons != nullptr) {
        mBlowRibbons->updateParticles(dt);
        if (mBlowRibbons->mCount > 0) {
            for (int i = 0; i <= mBlowRibbons->mHighestIndex; ++i) {
                Quendal::RibbonParticle<10>& p = mBlowRibbons->mParticles[size_t(i)];
                if (!p.mAlive) continue;
                shiftTrail(p);
                const float half = p.mLifeTime * 0.5f;
                if (p.mLife <= half && p.mLife + dt > half) {
                    const float c = randomRange(0.15f, 0.225f);
                    p.mCurl = p.mCurlMode == 1 ? 0.0f : (p.mCurlMode == 0 ? -c : c);
                }
                steer(p, p.mLife > half ? wobble(p.mLife) : p.mCurl * 1.175f);
            }
        }
    }
    if (mSuckRibbons != nullptr) {
        mSuckRibbons->updateParticles(dt);
        if (mSuckRibbons->mCount > 0) {
            for (int i = 0; i <= mSuckRibbons->mHighestIndex; ++i) {
                Quendal::RibbonParticle<10>& p = mSuckRibbons->mParticles[size_t(i)];
                if (!p.mAlive) continue;
                shiftTrail(p);
                steer(p, wobble(p.mLife));
            }
        }
    }
}

// A glint every quarter second by chance, certain from 200 ice cells on.
void World::_updateIceGlints(float dt) {
    const int n = int(mIceParticleCells.size());
    if (n <= 0) return;
    mIceGlintTimer -= dt;
    if (!(mIceGlintTimer < 0.0f)) return;
    mIceGlintTimer = kGlintInterval;
    const float p = std::max(0.05f, std::min(1.0f, 0.005f * float(n)));
    if (!(randomUnit() <= p)) return;
    if (mTopParticles == nullptr || mGrid == nullptr) return;
    auto cell = mIceParticleCells.begin();
    std::advance(cell, std::rand() % n);
    const Vector2 centre = mGrid->getCellPos(cell->first);
    const float angle = randomRange(0.0f, 360.0f);
    const float life = randomRange(1.0f, 1.3f);
    const float spin = randomRange(-3.0f, 3.0f);
    const int texture = kTextureIceGlintFirst + std::rand() % 3;
    Particle* glint = addEffect(*mTopParticles, centre, centre, angle, Vector2(4.0f, -4.0f), life, spin, texture);
    noGravity(glint);
    if (glint != nullptr) glint->mFadeOutTime = 1.2f;
}

}  // namespace Tovik
