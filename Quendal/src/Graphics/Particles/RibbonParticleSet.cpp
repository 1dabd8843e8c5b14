/*
 * Keeps a fixed pool of particles that each carry a trail of N points, and draws a particle with a
 * running life as a textured ribbon along that trail. Slots come from a free list and the highest
 * used index bounds the loops. Drawing builds one ribbon at a time in vertex arrays shared by the
 * whole set, so each ribbon is submitted before the next one overwrites them. A particle with life
 * -1 is drawn as a plain quad instead.
 */
#include "Graphics/Particles/RibbonParticleSet.h"

#include "Graphics/SpriteBatch.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quendal {

namespace {

const float kRibbonDegToRad = 0.017453292f;

// One Newton step of the bit-trick inverse square root. A zero input gives a
// huge finite value, so a zero-length segment scales to (0, 0), not NaN.
float fastInverseSqrt(float x) {
    int32_t bits;
    // Copying the bytes avoids reading a float through an integer pointer, which the language
    // leaves undefined. The result is approximate: an input of 4 gives about 0.4992 instead of
    // 0.5.
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y * (1.5f - 0.5f * x * y * y);
}

uint8_t ribbonScaleChannel(uint8_t channel, float f) {
    float v = static_cast<float>(channel) * f;
    // Also catches NaN, which arises when a channel of 0 meets an infinite f, as with a fade-out
    // time of 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(v));
}

// Takes the sine and cosine ready-made: (1, 0) with s = 1 and c = 0 becomes (0, 1).
Vector2 rotate(const Vector2& v, float s, float c) { return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c); }

}  // namespace

template <int N>
RibbonParticleSet<N>::RibbonParticleSet(unsigned capacity)
    : mParticles(capacity), mCapacity(static_cast<int>(capacity)) {
    mFreeList.reserve(mCapacity);
    mFreeList.appendRange(0, mCapacity);
    // The scratch arrays need room for 2 * N + 2 vertices, the most that _buildRibbon writes.
    std::fill(mRibbonColors, mRibbonColors + kRibbonVertexCount, Color(0, 0, 0, 255));
}

template <int N>
bool RibbonParticleSet<N>::addParticle(float mass, const Vector2& pos, const Vector2& oldPos, float angle,
                                       const Vector2& size, const Vector2& vel, const Vector2& force, float life,
                                       float omega, int textureIndex, int& outIndex) {
    if (mFreeList.empty()) {
        Logger::printf("Quendal", Logger::SEV_INFO, "No more free particles!!!\n");
        outIndex = -1;
        return false;
    }
    int index = mFreeList.popFront();
    RibbonParticle<N>& p = mParticles[index];
    p.mMass = mass;
    p.mInvMass = 1.0f / mass;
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
    p.mEndSize = size;
    p.mFadeOutTime = 0.5f;
    // Collapses the trail onto the spawn point, so a reused slot does not show the path of its
    // previous particle. Until the points separate, the directions are (0, 0) and the ribbon has
    // no width.
    std::fill(p.mTrail, p.mTrail + N, pos);
    p.mCurl = 0.0f;
    ++mCount;
    mHighestIndex = std::max(mHighestIndex, index);
    outIndex = index;
    return true;
}

template <int N>
void RibbonParticleSet<N>::removeParticle(int index) {
    if (index < 0 || index >= mCapacity || !mParticles[index].mAlive) return;
    // Cleared before the walk below, which would otherwise stop at the slot being removed.
    mParticles[index].mAlive = false;
    --mCount;
    mFreeList.pushFront(index);
    if (index != 0 && index == mHighestIndex) {
        while (mHighestIndex > 0 && !mParticles[mHighestIndex].mAlive) --mHighestIndex;
    }
}

template <int N>
void RibbonParticleSet<N>::updateParticles(float dt) {
    // Removing the top particle lowers mHighestIndex during the loop, so the bound must not be
    // cached. The step moves mPos but leaves mTrail as it is.
    for (int i = 0; i <= mHighestIndex && i < mCapacity; ++i) {
        RibbonParticle<N>& p = mParticles[i];
        if (!p.mAlive) continue;
        if (p.mLife > 0.0f) {
            p.mLife -= dt;
            if (p.mLife <= 0.0f) {
                removeParticle(i);
                continue;
            }
        }
        p.mForce *= p.mInvMass;
        mIntegrator.integrateParticle(p.mPos, p.mOldPos, p.mVel, p.mForce, dt);
        p.mForce = Vector2();
    }
    if (mUpdateCallback) {
        UpdateCallbackParameters parameters = {this};
        mUpdateCallback->invoke(&parameters);
    }
}

// Writes a left and a right vertex for each trail point used and returns the vertex count. Trail
// (4, 0), (2, 0), (0, 0) with size (2, 2) has direction of about (1, 0) throughout, so the ribbon
// runs from x = 5 to x = -1 and from y = -1 to y = 1.
template <int N>
int RibbonParticleSet<N>::_buildRibbon(const RibbonParticle<N>& p, const Color& colour) {
    // The scratch arrays hold N trail points; a shorter trail draws fewer.
    const int n = std::clamp(p.mTrailLength, 2, N);
    float f = p.mLife / p.mFadeOutTime;
    Color c;
    c.r = ribbonScaleChannel(colour.r, f);
    c.g = ribbonScaleChannel(colour.g, f);
    c.b = ribbonScaleChannel(colour.b, f);
    c.a = ribbonScaleChannel(colour.a, f);

    float a = p.mAngle * kRibbonDegToRad;
    Vector2 offset = rotate(p.mOffset, std::sin(a), std::cos(a));
    float w = p.mSize.X * 0.5f;
    float h = p.mSize.Y * 0.5f;
    for (int k = 0; k < n; ++k) {
        // Each point uses the segment to its successor; the last has none and reuses the segment
        // before it.
        Vector2 d = k < n - 1 ? p.mTrail[k] - p.mTrail[k + 1] : p.mTrail[k - 1] - p.mTrail[k];
        Vector2 u = d * fastInverseSqrt(d.lengthSquared());
        Vector2 centre = p.mTrail[k] + offset;
        Vector2 left = centre + Vector2(-u.Y, u.X) * w;
        Vector2 right = centre + Vector2(u.Y, -u.X) * w;
        // The ends reach half a particle beyond the first and last trail points.
        if (k == 0) {
            left += u * h;
            right += u * h;
        } else if (k == n - 1) {
            left -= u * h;
            right -= u * h;
        }
        // Spreads the texture over the points drawn, whatever their number: three points get 0,
        // 0.5 and 1.
        float v = static_cast<float>(k) / static_cast<float>(n - 1);
        mRibbonPositions[2 * k + 1] = left;
        mRibbonUVs[2 * k + 1] = Vector2(1.0f, v);
        mRibbonColors[2 * k + 1] = c;
        mRibbonPositions[2 * k + 2] = right;
        mRibbonUVs[2 * k + 2] = Vector2(0.0f, v);
        mRibbonColors[2 * k + 2] = c;
    }
    // Slot 0 and the last slot repeat their neighbours. With n = 3 the pairs fill 1 to 6, the
    // copies go to 0 and 7, and 8 is returned. In a triangle strip such repeats form triangles
    // without area, so strips can follow one another without a visible join.
    const int last = 2 * n + 1;
    mRibbonPositions[0] = mRibbonPositions[1];
    mRibbonUVs[0] = mRibbonUVs[1];
    mRibbonColors[0] = mRibbonColors[1];
    mRibbonPositions[last] = mRibbonPositions[last - 1];
    mRibbonUVs[last] = mRibbonUVs[last - 1];
    mRibbonColors[last] = mRibbonColors[last - 1];
    return last + 1;
}

template <int N>
void RibbonParticleSet<N>::drawParticles(SpriteBatch& batch, const SharedPtr<Texture>& texture,
                                         const Color& colour, int layer) {
    for (int i = 0; i <= mHighestIndex && i < mCapacity; ++i) {
        const RibbonParticle<N>& p = mParticles[i];
        if (!p.mAlive) continue;
        if (p.mLife == -1.0f) {
            float a = p.mAngle * kRibbonDegToRad;
            Vector2 pos = p.mPos + rotate(p.mOffset, std::sin(a), std::cos(a));
            batch.drawQuad(layer, texture, pos, a, p.mSize, colour, VCBM_MODULATE);
            continue;
        }
        unsigned count = static_cast<unsigned>(_buildRibbon(p, colour));
        batch.drawVerts(layer, texture, count, false, mRibbonPositions, mRibbonUVs, mRibbonColors,
                        VCBM_MODULATE);
    }
}

// The member bodies are in a .cpp, so another trail length needs its own instantiation here or it
// will not link.
template class RibbonParticleSet<10>;

}  // namespace Quendal
