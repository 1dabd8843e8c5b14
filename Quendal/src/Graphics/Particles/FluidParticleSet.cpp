/*
 * Simulates and draws fluid particles whose properties live in parallel arrays, with one slot
 * index naming the same particle in all of them. The arrays are sized once by initParticles(),
 * after which adding takes a slot from the free list and removing gives it back. Loops run up to
 * the highest slot in use and skip dead ones, so that bound and the alive flags must stay in step.
 * Updating integrates the accumulated forces, while drawing filters by slot and key, chooses a
 * colour from density or temperature, and appends ten strip vertices per particle.
 */
#include "Graphics/Particles/FluidParticleSet.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {

const float kS = 0.70710677f;  // the float nearest to the square root of one half

// Blend product truncated toward zero. Limited first so that a degenerate
// density range (t infinite or NaN) cannot overflow the int conversion; Color
// clamps the sums to 0..255 anyway, so finite cases are unchanged.
int blendTerm(int from, int to, float t) {
    float p = static_cast<float>(to - from) * t;
    // An infinite t times equal channels gives NaN. It has to be caught here, because
    // std::min(1024.0f, p) would return 1024 for it and saturate the channel.
    if (p != p) return 0;
    p = std::max(-1024.0f, std::min(1024.0f, p));
    return static_cast<int>(p);
}

// Going from 200 to 100 with t = 0.255 adds -25.5, truncated to -25, and gives 175. A negative t
// extrapolates past the first colour.
Color blend(const Color& from, const Color& to, float t) {
    return Color(from.r + blendTerm(from.r, to.r, t), from.g + blendTerm(from.g, to.g, t),
                 from.b + blendTerm(from.b, to.b, t), from.a + blendTerm(from.a, to.a, t));
}

// Red sits in the lowest byte, the order writeVert() unpacks: (255, 128, 0, 255) becomes
// 0xFF0080FF. Channels must be within 0..255 or they spill into their neighbours.
unsigned pack(const Color& c) {
    return unsigned(c.r) | (unsigned(c.g) << 8) | (unsigned(c.b) << 16) | (unsigned(c.a) << 24);
}

void writeVert(PositionTextureColorVert& v, const Vector2& pos, const Vector2& uv, unsigned colour) {
    v.x = pos.X;
    v.y = pos.Y;
    v.u = uv.X;
    v.v = uv.Y;
    v.r = static_cast<unsigned char>(colour & 0xFF);
    v.g = static_cast<unsigned char>((colour >> 8) & 0xFF);
    v.b = static_cast<unsigned char>((colour >> 16) & 0xFF);
    v.a = static_cast<unsigned char>((colour >> 24) & 0xFF);
}

}  // namespace

// Unit circle points in strip order, alternating left and right. Point 0 faces the tail, 1 and 2
// form the middle and 3 to 7 the head, which _drawIntoVertBuffer() relies on.
const Vector2 FluidParticleSet::mTeardropOffsets[8] = {
    Vector2(0.0f, 1.0f),  Vector2(-kS, kS),  Vector2(kS, kS),  Vector2(-1.0f, 0.0f),
    Vector2(1.0f, 0.0f),  Vector2(-kS, -kS), Vector2(kS, -kS), Vector2(0.0f, -1.0f),
};

// These are the offsets mapped to texture space as 0.5 + 0.5 * offset, so -kS becomes 0.1464. A
// change to one table needs the same change in the other.
const Vector2 FluidParticleSet::mTeardropUVs[8] = {
    Vector2(0.5f, 1.0f),
    Vector2(0.14644662f, 0.85355339f),
    Vector2(0.85355339f, 0.85355339f),
    Vector2(0.0f, 0.5f),
    Vector2(1.0f, 0.5f),
    Vector2(0.14644662f, 0.14644662f),
    Vector2(0.85355339f, 0.14644662f),
    Vector2(0.5f, 0.0f),
};

void FluidParticleSet::initParticles(unsigned count) {
    // A second call is refused once there is capacity, so live slots are not wiped. A first call
    // with count 0 does not block a later one.
    if (mCapacity > 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "FluidParticleSet: particles already created (%d)\n",
                       mCapacity);
        return;
    }
    mPos.assign(count, Vector2());
    mOldPos.assign(count, Vector2());
    mVel.assign(count, Vector2());
    mForce.assign(count, Vector2());
    mSize.assign(count, Vector2(1.0f, 1.0f));
    mMass.assign(count, 0.0f);
    mInvMass.assign(count, 0.0f);
    mLife.assign(count, -1.0f);
    mAlive.assign(count, 0);
    mUserFlag.assign(count, 0);
    mTrail.assign(count, Trail());
    mDensity.assign(count, 0.0f);
    mNearDensity.assign(count, 0.0f);
    mTemperature.assign(count, 0.0f);
    mHighlight.assign(count, 0.0f);
    mDrawKey.assign(count, 0);
    mCellIndex.assign(count, 0);
    mFreeList.reserve(static_cast<int>(count));
    mFreeList.appendRange(0, static_cast<int>(count));
    mCapacity = static_cast<int>(count);
}

bool FluidParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& size, int& outIndex) {
    return addParticle(mass, pos, pos, size, Vector2(), Vector2(), outIndex);
}

bool FluidParticleSet::addParticle(float mass, const Vector2& pos, const Vector2& oldPos, const Vector2& size,
                                   const Vector2& vel, const Vector2& force, int& outIndex) {
    // When the set is full nothing is changed except outIndex, which becomes -1.
    if (mFreeList.empty()) {
        Logger::printf("Quendal", Logger::SEV_INFO, "No more free particles!!!\n");
        outIndex = -1;
        return false;
    }
    int i = mFreeList.popFront();
    mMass[i] = mass;
    mInvMass[i] = 1.0f / mass;
    mPos[i] = pos;
    mOldPos[i] = oldPos;
    mVel[i] = vel;
    mForce[i] = force;
    mSize[i] = size;
    mLife[i] = -1.0f;
    mCellIndex[i] = 0;
    mDensity[i] = 0.0f;
    mNearDensity[i] = 0.0f;
    mTemperature[i] = 0.0f;
    // With the whole trail at the start position the teardrop begins round, instead of stretching
    // towards where the slot's previous particle had been.
    mTrail[i].fill(pos);
    mAlive[i] = 1;
    mUserFlag[i] = 1;
    ++mCount;
    mHighestIndex = std::max(mHighestIndex, i);
    outIndex = i;
    return true;
}

void FluidParticleSet::removeParticle(int index) {
    // Ignoring dead slots keeps an index from entering the free list twice and being handed to two
    // particles.
    if (index < 0 || index >= mCapacity || !mAlive[index]) return;
    mAlive[index] = 0;
    --mCount;
    mFreeList.pushFront(index);
    // Shrinks the scanned range to the next live slot: with 0, 2 and 5 alive, removing 5 lowers
    // the bound to 2. It stops at 0 even when nothing is left alive.
    if (index != 0 && index == mHighestIndex) {
        while (mHighestIndex > 0 && !mAlive[mHighestIndex]) --mHighestIndex;
    }
}

void FluidParticleSet::updateParticles(float dt) {
    // With no capacity this is at most -1, so the loop does not touch the empty arrays.
    const int last = std::min(mHighestIndex, mCapacity - 1);
    for (int i = 0; i <= last; ++i) {
        if (!mAlive[i]) continue;
        Vector2 accel = mForce[i] * mInvMass[i];
        mIntegrator.integrateParticle(mPos[i], mOldPos[i], mVel[i], accel, dt);
        // Forces last for one update and must be added again before the next. The callback below
        // runs after this reset, so what it adds is kept for the following update.
        mForce[i] = Vector2();
    }
    if (mUpdateCallback) {
        UpdateCallbackParameters parameters = {this};
        mUpdateCallback->invoke(&parameters);
    }
}

// Splits the slots into two complementary groups: with every = 3, pick draws 0, 3, 6 and so on,
// and without pick the rest are drawn. With every = 1, pick takes all and its opposite none.
bool FluidParticleSet::_isDrawn(int index, int every, bool pick, int key) const {
    if (!mAlive[index] || mDrawKey[index] != key) return false;
    // The solver always passes every = 1; a 0 would divide by zero.
    int m = index % std::max(every, 1);
    return pick ? m == 0 : m != 0;
}

void FluidParticleSet::_drawTeardropOf(int index, PositionTextureColorVert* verts, unsigned& count,
                                       unsigned colour, int trailStep, float pad) {
    // The step is held inside the trail. A step of 5, if the trail is that long, puts the middle
    // at sample 2 and the tail at sample 5.
    int k = std::min(std::max(trailStep, 0), kTrailLength - 1);
    const Trail& trail = mTrail[index];
    _drawIntoVertBuffer(verts, count, colour, mPos[index], trail[k / 2], trail[k], mSize[index].X * 0.5f, pad);
}

void FluidParticleSet::drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, const Color& a,
                                          const Color& b, float densityMin, float densityMax, int every,
                                          bool pick, int trailStep, float pad, const Color& highlight, int key) {
    const int last = std::min(mHighestIndex, mCapacity - 1);
    const float densityRange = densityMax - densityMin;
    for (int i = 0; i <= last; ++i) {
        if (!_isDrawn(i, every, pick, key)) continue;
        // Densities of 10 to 20 put 15 at t = 0.5. There is no lower limit, and a 0/0 from an
        // empty range comes out of std::min as 1, the second colour.
        float t = std::min(1.0f, (mDensity[i] - densityMin) / densityRange);
        Color c = blend(a, b, t);
        c = blend(c, highlight, std::min(1.0f, mHighlight[i]));
        _drawTeardropOf(i, verts, count, pack(c), trailStep, pad);
    }
}

void FluidParticleSet::drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, const Color& cold,
                                          const Color& neutral, const Color& hot, int every, bool pick,
                                          int trailStep, float pad, int key) {
    const int last = std::min(mHighestIndex, mCapacity - 1);
    const unsigned coldColour = pack(cold), neutralColour = pack(neutral), hotColour = pack(hot);
    for (int i = 0; i <= last; ++i) {
        if (!_isDrawn(i, every, pick, key)) continue;
        float temperature = mTemperature[i];
        // The sign alone decides; the size of the temperature has no effect.
        unsigned colour = temperature < 0.0f ? coldColour : (temperature > 0.0f ? hotColour : neutralColour);
        _drawTeardropOf(i, verts, count, colour, trailStep, pad);
    }
}

void FluidParticleSet::_drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, unsigned colour,
                                           const Vector2& head, const Vector2& middle, const Vector2& tail,
                                           float radius, float pad) {
    Vector2 d = tail - head;
    float length = d.length();
    float stretch = length / (3.0f * radius);
    // Full stretch is reached at a length of three radii. The comparison also turns the NaN of a
    // zero radius and zero length into 0.
    float s = stretch > 0.0f ? std::min(1.0f, stretch) : 0.0f;

    // The quarter turn is taken off because offset 0 points along +Y: a tail straight along +Y
    // needs no rotation.
    float angle = static_cast<float>(std::atan2(static_cast<double>(d.Y), static_cast<double>(d.X)) - 1.57079633);
    float sinA = std::sin(angle);
    float cosA = std::cos(angle);

    // For radius 4, length 6 and no pad, s is 0.5, so the tip shrinks to 2.6 and the middle to 3
    // while the head stays at 4.
    float tipRadius = radius - 0.7f * radius * s + pad;
    float middleRadius = radius - 0.5f * radius * s + pad;
    float headRadius = radius + pad;

    PositionTextureColorVert* out = verts + count;
    for (int i = 0; i < 8; ++i) {
        const Vector2& o = mTeardropOffsets[i];
        Vector2 rotated(cosA * o.X - sinA * o.Y, sinA * o.X + cosA * o.Y);
        Vector2 point = i == 0 ? tail + rotated * tipRadius
                               : (i <= 2 ? middle + rotated * middleRadius : head + rotated * headRadius);
        // Points 0 and 7 are written twice: degenerate joins to the neighbours.
        writeVert(out[i + 1], point, mTeardropUVs[i], colour);
    }
    out[0] = out[1];
    out[9] = out[8];
    // The caller's buffer needs room for ten vertices per drawn particle. An even number also
    // keeps the strip's winding the same from one drop to the next.
    count += 10;
}

}  // namespace Quendal
