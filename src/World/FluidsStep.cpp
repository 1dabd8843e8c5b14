// The physics step of Fluids: densities from neighbour pairs, pair pressure,
// viscosity, orphans, contact reports, integration and size smoothing, and the
// spacing constraint the world runs between its terrain passes.
//
// The neighbour search and the viscosity pass avoid data-dependent branches
// that would go either way about half the time (which side of a pair is
// visited, whether two particles are in reach, whether they move the same
// way): a mispredicted branch costs more than doing the arithmetic and
// multiplying it by 0 or 1.

#include "World/FastMath.h"
#include "World/Fluids.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tovik {

using Quendal::FluidParticleSet;
using Quendal::Logger;
using Quendal::Vector2;

namespace {

#if defined(__SSE2__)
// For each 4-bit lane mask: the set lanes' numbers, packed to the front, and
// how many there are.
const __m128i kPackedLanes[16] = {
    _mm_setr_epi32(0, 0, 0, 0), _mm_setr_epi32(0, 0, 0, 0), _mm_setr_epi32(1, 0, 0, 0), _mm_setr_epi32(0, 1, 0, 0),
    _mm_setr_epi32(2, 0, 0, 0), _mm_setr_epi32(0, 2, 0, 0), _mm_setr_epi32(1, 2, 0, 0), _mm_setr_epi32(0, 1, 2, 0),
    _mm_setr_epi32(3, 0, 0, 0), _mm_setr_epi32(0, 3, 0, 0), _mm_setr_epi32(1, 3, 0, 0), _mm_setr_epi32(0, 1, 3, 0),
    _mm_setr_epi32(2, 3, 0, 0), _mm_setr_epi32(0, 2, 3, 0), _mm_setr_epi32(1, 2, 3, 0), _mm_setr_epi32(0, 1, 2, 3),
};
const int kLaneCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
#endif

// A value in [0, 1] from the C library generator, in steps of 1/10000.
inline float rnd() {
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

}  // namespace

void Fluids::update(float dt) {
    if (!(dt > 0.0f)) {
        Logger::printf("JDQ", Logger::SEV_ERROR, "Fluids::update: step of %f s ignored\n", static_cast<double>(dt));
        return;
    }
    _acceptTunedRadius();
    if (mH != mGridH) _rebuildGrid();
    _updateFluidGrid();
    _applyContactList();
    _calculate_densities();
    _calculate_pressure();
    _calculate_forces(dt);
    _scatterStep();
    _update_orphans(dt);
    _handleParticleCollisions();
    _integrate(dt);
}

void Fluids::_applyContactList() {
    size_t kept = 0;
    for (size_t i = 0; i < mContactList.size(); ++i) {
        ContactRecord& c = mContactList[i];
        if (!_isValid(c.particle)) continue;  // appended without addContact
        FluidParticleSet& set = *mFluids[c.particle.fluid].mParticles;
        const int p = c.particle.index;
        if (set.mAlive[p]) {
            const Vector2 pos = set.mPos[p];
            set.mOldPos[p] = pos + (set.mOldPos[p] - pos) * c.factor;
        }
        if (--c.count > 0) mContactList[kept++] = c;
    }
    mContactList.resize(kept);
}

// ---------------------------------------------------------------------------
// Step arrays

void Fluids::_gatherStep() {
    bool anySplash = false;
    for (const Fluid& fluid : mFluids) anySplash = anySplash || fluid.mSplashBubbles;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const FluidParticleSet& set = *mFluids[f].mParticles;
        mStepSlots[f] = 0;
        if (set.mCount <= 0) continue;
        const int first = _stepId(f, 0);
        const int n = set.mHighestIndex + 1;
        mStepSlots[f] = n;
        std::copy_n(set.mPos.begin(), n, mStepPos.begin() + first);
        std::copy_n(set.mVel.begin(), n, mStepVel.begin() + first);
        std::copy_n(set.mForce.begin(), n, mStepForce.begin() + first);
        std::copy_n(set.mMass.begin(), n, mStepMass.begin() + first);
        std::copy_n(set.mTemperature.begin(), n, mStepTemperature.begin() + first);
        std::fill_n(mStepDensity.begin() + first, n, 0.0f);
        std::fill_n(mStepNearDensity.begin() + first, n, 0.0f);
        // Splash tests compare speeds; take each particle's once, not per pair.
        if (anySplash) {
            const Vector2* vel = set.mVel.data();
            float* speed = mStepSpeed.data() + first;
            for (int i = 0; i < n; ++i) speed[i] = std::sqrt(vel[i].X * vel[i].X + vel[i].Y * vel[i].Y);
        }
    }
}

void Fluids::_scatterStep() {
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids[f].mParticles;
        const int first = _stepId(f, 0);
        const int n = mStepSlots[f];
        std::copy_n(mStepDensity.begin() + first, n, set.mDensity.begin());
        std::copy_n(mStepNearDensity.begin() + first, n, set.mNearDensity.begin());
        std::copy_n(mStepForce.begin() + first, n, set.mForce.begin());
    }
}

bool Fluids::_layOutCells() {
    const int rows = mGrid->mRows;
    const int columns = mGrid->mColumns;
    mOccupied.clear();
    mOccupiedKey.clear();
    int firstColumn = columns, lastColumn = -1;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const FluidParticleSet& set = *mFluids[f].mParticles;
        if (set.mCount <= 0) continue;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            const int id = _stepId(f, i);
            const int key = mStepColumn[id] * rows + mStepRow[id];
            if (mCellCount[key] != 0) continue;
            const int cell = set.mCellIndex[i];
            mCellCount[key] = static_cast<int>(mParticleGrid.mData[cell].size());
            mOccupied.push_back(cell);
            mOccupiedKey.push_back(key);
            firstColumn = std::min(firstColumn, mStepColumn[id]);
            lastColumn = std::max(lastColumn, mStepColumn[id]);
        }
    }
    if (lastColumn < 0) return false;

    // Starts for every cell the searches can reach: the occupied columns and
    // one column either side.
    const int from = std::max(firstColumn - 1, 0) * rows;
    const int to = (std::min(lastColumn + 1, columns - 1) + 1) * rows;
    int total = 0;
    for (int key = from; key < to; ++key) {
        mCellStart[key] = total;
        total += mCellCount[key];
    }
    mCellStart[to] = total;
    const int room = mCapacity * TK::NumFluidTypes;
    if (total > room) {
        // Only a list changed behind the fluids' back can hold more handles
        // than there are particles.
        Logger::printf("JDQ", Logger::SEV_ERROR, "Fluids: %d particles listed, at most %d live\n", total, room);
        return false;
    }

    for (size_t o = 0; o < mOccupied.size(); ++o) {
        int e = mCellStart[mOccupiedKey[o]];
        for (const ParticleDescription& d : mParticleGrid.mData[mOccupied[o]]) {
            const int id = _stepId(d.fluid, d.index);
            mLaidX[e] = mStepPos[id].X;
            mLaidY[e] = mStepPos[id].Y;
            mLaidId[e] = id;
            const bool steamSees =
                d.fluid == TK::FT_Steam || (d.fluid == TK::FT_BlackOoze && mStepTemperature[id] < 0.0f);
            mLaidSteamSees[e] = steamSees ? -1 : 0;
            ++e;
        }
    }
    return true;
}

void Fluids::_clearLayout() {
    for (int key : mOccupiedKey) mCellCount[key] = 0;
}

// ---------------------------------------------------------------------------
// Densities, pairs, gravity, contacts and splashes

void Fluids::_calculate_densities() {
    _gatherStep();
    mPairCount = 0;
    const bool laidOut = _layOutCells();
    bool full = !laidOut;
    for (int a = 0; a < TK::NumFluidTypes; ++a) {
        const FluidParticleSet& set = *mFluids[a].mParticles;
        if (!full && set.mCount > 0) {
            for (int j = 0; j <= set.mHighestIndex; ++j) {
                if (!set.mAlive[j]) continue;
                // The pair array is full: the pass ends here, and the particles
                // not visited yet get neither density nor gravity this step.
                if (!_collectPairsOf(a, j)) {
                    full = true;
                    break;
                }
            }
        }
        mPairFluidEnd[a] = mPairCount;
    }
    _clearLayout();
}

bool Fluids::_collectPairsOf(int a, int j) {
    const Fluid& fa = mFluids[a];
    const int self = _stepId(a, j);

    const float massA = mStepMass[self];
    mStepForce[self].X -= mGravityDirection.X * mGravity.X * massA * fa.mGravityScale;
    mStepForce[self].Y -= mGravityDirection.Y * mGravity.Y * massA * fa.mGravityScale;

    const int count = _findCandidates(a, self);
    const unsigned first = mPairCount;
    const bool room = _storePairs(self, count);
    _contactsAndSplashes(a, self, first);
    return room;
}

bool Fluids::_storePairs(int self, int count) {
    // A's own sums stay in registers: no pair of this visit has A as its
    // other end, so storing them at the end gives the same sums in the same order.
    float* density = mStepDensity.data();
    float* nearDensity = mStepNearDensity.data();
    float selfDensity = density[self];
    float selfNearDensity = nearDensity[self];
    const float ax = mStepPos[self].X, ay = mStepPos[self].Y;
    const float h = mH;
    const float* laidX = mLaidX.data();
    const float* laidY = mLaidY.data();
    const int* laidId = mLaidId.data();
    const int* hits = mHits.data();
    int* pairA = mPairA.get();
    int* pairB = mPairB.get();
    float* pairDistance = mPairDistance.get();
    float* pairQ = mPairQ.get();
    Vector2* pairDirection = mPairDirection.get();
    unsigned p = mPairCount;
    bool room = true;
    for (int k = 0; k < count; ++k) {
        const int e = hits[k];
        const int other = laidId[e];
        const Vector2 d(laidX[e] - ax, laidY[e] - ay);
        const float r = fastSqrt(d.X * d.X + d.Y * d.Y);
        const Vector2 n = (r > 1e-8f) ? d * (1.0f / r) : d;
        if (p > kMaxPairs - 1) {
            room = false;
            break;
        }
        const float q = 1.0f - r / h;
        pairA[p] = self;
        pairB[p] = other;
        pairDistance[p] = r;
        pairQ[p] = q;
        pairDirection[p] = n;
        ++p;
        const float q2 = q * q;
        const float q3 = q2 * q;
        selfDensity += q2;
        selfNearDensity += q3;
        density[other] += q2;
        nearDensity[other] += q3;
    }
    density[self] = selfDensity;
    nearDensity[self] = selfNearDensity;
    mPairCount = p;
    return room;
}

void Fluids::_contactsAndSplashes(int a, int self, unsigned first) {
    // Neither reads what the pairs changed, so they can follow the visit's
    // pairs instead of interleaving with them; the order stays the pairs' order.
    const Fluid& fa = mFluids[a];
    CollisionBehavior* const* behaviors = &mBehaviorTable[a * TK::NumFluidTypes];
    if (behaviors[0] != nullptr || behaviors[1] != nullptr || behaviors[2] != nullptr) {
        for (unsigned p = first; p < mPairCount; ++p) {
            if (!(mPairDistance[p] < mCollisionDistance)) continue;
            CollisionBehavior* behavior = behaviors[_describe(mPairB[p]).fluid];
            if (behavior == nullptr) continue;
            _reportContact(behavior, self, mPairB[p]);
            break;  // one contact per particle and step, the first met
        }
    }
    if (fa.mSplashBubbles) {
        const float* speed = mStepSpeed.data();
        const float splashSpeed = fa.mSplashSpeed;
        const bool selfFast = splashSpeed < speed[self];
        for (unsigned p = first; p < mPairCount; ++p)
            if (selfFast || splashSpeed < speed[mPairB[p]]) _splash(a, self, mPairB[p]);
    }
}

int Fluids::_findCandidates(int a, int self) {
    // Candidates in the order the neighbour lists give them: the block's
    // columns left to right, each column's three cells top to bottom, each
    // cell's particles in list order. A candidate pairs when it comes after
    // this particle in fluid-then-slot order (each pair once, and always from
    // the lower fluid), is in reach, and, for steam, is steam or cold ooze.
    const int rows = mGrid->mRows;
    const int column = mStepColumn[self], row = mStepRow[self];
    const int firstRow = std::max(row - 1, 0), lastRow = std::min(row + 1, rows - 1);
    const int firstColumn = std::max(column - 1, 0), lastColumn = std::min(column + 1, mGrid->mColumns - 1);
    const float ax = mStepPos[self].X, ay = mStepPos[self].Y;
    const float hSquared = mFluids[a].mHSquared;
    const int seesAll = (a == TK::FT_Steam) ? 0 : -1;
    const float* laidX = mLaidX.data();
    const float* laidY = mLaidY.data();
    const int* laidId = mLaidId.data();
    const int* steamSees = mLaidSteamSees.data();
    int* hits = mHits.data();
    int count = 0;
#if defined(__SSE2__)
    // Four candidates at a time. The arrays are padded, so a last group may
    // read past the run; its lanes past the run are masked off. The accepted
    // lanes' indices are packed to the front with a table and stored as a
    // group (hits is padded too), then count moves past the accepted ones.
    static const int kTail[5] = {0x0, 0x1, 0x3, 0x7, 0xF};
    const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay), vReach = _mm_set1_ps(hSquared);
    const __m128i vSelf = _mm_set1_epi32(self), vSeesAll = _mm_set1_epi32(seesAll);
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const int end = mCellStart[c * rows + lastRow + 1];
        for (int e = mCellStart[c * rows + firstRow]; e < end; e += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(laidX + e), vax);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(laidY + e), vay);
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128i inReach = _mm_castps_si128(_mm_cmplt_ps(d2, vReach));
            const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(laidId + e)), vSelf);
            const __m128i sees =
                _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(steamSees + e)), vSeesAll);
            const __m128i ok = _mm_and_si128(_mm_and_si128(inReach, later), sees);
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(ok)) & kTail[std::min(end - e, 4)];
            const __m128i packed = _mm_add_epi32(_mm_set1_epi32(e), kPackedLanes[mask]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hits + count), packed);
            count += kLaneCount[mask];
        }
    }
#else
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const int end = mCellStart[c * rows + lastRow + 1];
        for (int e = mCellStart[c * rows + firstRow]; e < end; ++e) {
            const float dx = laidX[e] - ax, dy = laidY[e] - ay;
            const float d2 = dx * dx + dy * dy;
            hits[count] = e;
            count += (laidId[e] > self) & (d2 < hSquared) & ((steamSees[e] | seesAll) != 0);
        }
    }
#endif
    return count;
}

void Fluids::_reportContact(CollisionBehavior* behavior, int stepA, int stepB) {
    const Vector2 posA = mStepPos[stepA];
    const Vector2 posB = mStepPos[stepB];
    behavior->mRecords.push_back(FluidCollisionRecord{_describe(stepA), _describe(stepB), posA + (posB - posA) * 0.5f});
}

void Fluids::_splash(int a, int stepA, int stepB) {
    const Fluid& fa = mFluids[a];
    const float speedA = mStepSpeed[stepA];
    const float speedB = mStepSpeed[stepB];
    if (!(fa.mSplashSpeed < speedA || fa.mSplashSpeed < speedB)) return;
    if (!(mStepVel[stepA].dot(mStepVel[stepB]) <= 0.0f)) return;  // only particles meeting head-on

    if (!(rnd() <= fa.mSplashChance)) return;
    int group = a;
    if (a == TK::FT_BlackOoze) {
        const float t = mStepTemperature[stepA];
        group = t < 0.0f ? 3 : (t > 0.0f ? 4 : 2);
    }
    const std::vector<int>& textures = mBubbleGroups[group];
    const int first = fa.mSplashTextureFirst;
    const int span = fa.mSplashTextureLast - first + 1;
    const int pick = span > 0 ? std::rand() % span + first : -1;
    const float k = rnd() + 1.0f;
    const float life = static_cast<float>(std::rand() % 10001) * 0.00011f + 0.4f;
    if (pick < 0 || pick >= static_cast<int>(textures.size())) return;  // a mistuned texture range

    // The bubble starts with the faster particle's motion.
    const ParticleDescription source = _describe(speedB < speedA ? stepA : stepB);
    const FluidParticleSet& set = *mFluids[source.fluid].mParticles;
    int bubble = -1;
    if (mBubbles.addParticle(1.0f, set.mPos[source.index], set.mOldPos[source.index], 0.0f, Vector2(k, -k), Vector2(),
                             Vector2(), life, 0.0f, textures[pick], bubble))
        mBubbles.mParticles[bubble].mEndSize = Vector2();
}

// ---------------------------------------------------------------------------
// Pair forces

void Fluids::_calculate_pressure() {
    const float* density = mStepDensity.data();
    const float* nearDensity = mStepNearDensity.data();
    Vector2* force = mStepForce.data();
    const int* pairA = mPairA.get();
    const int* pairB = mPairB.get();
    const float* pairQ = mPairQ.get();
    const Vector2* direction = mPairDirection.get();
    unsigned p = 0;
    for (int a = 0; a < TK::NumFluidTypes; ++a) {
        // Each fluid's visits found a run of pairs, all with that fluid's material.
        const float stiffness = mFluids[a].mStiffness;
        const float nearStiffness = mFluids[a].mNearStiffness;
        const float twiceRest = 2.0f * mFluids[a].mRestDensity;
        for (const unsigned end = mPairFluidEnd[a]; p < end; ++p) {
            const int ia = pairA[p], ib = pairB[p];
            const float q = pairQ[p];
            const float pressure = q * stiffness * (density[ia] + density[ib] - twiceRest) +
                                   q * q * nearStiffness * (nearDensity[ia] + nearDensity[ib]);
            const float fx = direction[p].X * pressure * 0.5f;
            const float fy = direction[p].Y * pressure * 0.5f;
            force[ia].X -= fx;
            force[ia].Y -= fy;
            force[ib].X += fx;
            force[ib].Y += fy;
        }
    }
}

void Fluids::_calculate_forces(float dt) {
    const Vector2* vel = mStepVel.data();
    const float* mass = mStepMass.data();
    const float* viscosity = mStepViscosity.data();
    Vector2* force = mStepForce.data();
    const int* pairA = mPairA.get();
    const int* pairB = mPairB.get();
    const float* pairQ = mPairQ.get();
    const float k = 0.5f / dt;
    for (unsigned p = 0; p < mPairCount; ++p) {
        const int ia = pairA[p], ib = pairB[p];
        const float ax = vel[ia].X, ay = vel[ia].Y;
        const float bx = vel[ib].X, by = vel[ib].Y;
        // Particles moving apart keep their spread; only a shared drift is
        // evened out. (A factor of 0 or 1, not a branch: see the top.)
        const float on = (ax * bx + ay * by > 0.0f) ? 1.0f : 0.0f;
        const float mx = (ax + bx) * 0.5f, my = (ay + by) * 0.5f;
        const float q = pairQ[p];
        const float va = viscosity[ia], ma = mass[ia];
        const float vb = viscosity[ib], mb = mass[ib];
        force[ia].X += (mx - ax) * k * q * va * ma * on;
        force[ia].Y += (my - ay) * k * q * va * ma * on;
        force[ib].X += (mx - bx) * k * q * vb * mb * on;
        force[ib].Y += (my - by) * k * q * vb * mb * on;
    }
}

// ---------------------------------------------------------------------------
// Orphans, contact reports, integration

void Fluids::_update_orphans(float dt) {
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const Fluid& fluid = mFluids[f];
        FluidParticleSet& set = *fluid.mParticles;
        // Thresholds above 999 switch orphans off (water and steam).
        if (set.mCount <= 0 || fluid.mOrphanDensity > 999.0f) continue;
        for (int j = 0; j <= set.mHighestIndex; ++j) {
            if (!set.mAlive[j]) continue;
            const Vector2 v = set.mVel[j];
            if (set.mDensity[j] > fluid.mOrphanDensity || v.X * v.X + v.Y * v.Y > fluid.mOrphanSpeedSquared)
                set.mLife[j] = 0.0f;
            else
                set.mLife[j] += dt;
            if (set.mLife[j] >= fluid.mOrphanTime) removeParticle(ParticleDescription(f, j));
        }
    }
}

void Fluids::_handleParticleCollisions() {
    // By index: a handler may register another behaviour.
    for (size_t i = 0; i < mCollisionBehaviors.size(); ++i) {
        CollisionBehavior* behavior = mCollisionBehaviors[i];
        if (behavior->mRecords.empty()) continue;
        if (behavior->mCallback) {
            mRecordsCopy = behavior->mRecords;
            behavior->mCallback->invoke(&mRecordsCopy);
        }
        behavior->mRecords.clear();
    }
}

void Fluids::_integrate(float dt) {
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids[f].mParticles;
        if (set.mCount <= 0) continue;
        set.updateParticles(dt);
        _smoothSizes(f);
    }
}

void Fluids::_smoothSizes(int fluid) {
    // sin(-pi/2) and sin(+pi/2) as the curve below evaluates them at its ends,
    // where almost every particle sits (alone, or packed past the top density).
    static const float kLow = std::sin(-1.570796f) * 0.5f + 0.5f;
    static const float kHigh = std::sin(3.1415927f - 1.570796f) * 0.5f + 0.5f;

    const Fluid& f = mFluids[fluid];
    FluidParticleSet& set = *f.mParticles;
    const float* density = set.mDensity.data();
    Vector2* size = set.mSize.data();
    const float densityMin = mSizeDensityMin;
    const float densityRange = mSizeDensityMax - mSizeDensityMin;
    const float sizeRange = f.mSizeMax - f.mSizeMin;
    for (int j = 0; j <= set.mHighestIndex; ++j) {
        const float t = (density[j] - densityMin) / densityRange;
        float s = kLow;
        if (t > 0.0f) {
            const float turn = t * 3.1415927f;
            s = (turn >= 3.1415927f) ? kHigh : std::sin(turn - 1.570796f) * 0.5f + 0.5f;
        }
        const float target = f.mSizeMin + sizeRange * s;
        size[j].X += (target - size[j].X) * 0.2f;
        size[j].Y += (target - size[j].Y) * 0.2f;
    }
}

// ---------------------------------------------------------------------------
// Spacing constraint

void Fluids::applyParticleConstraints() {
    // The world moves particles between these passes, so positions (and
    // masses, should a slot have changed hands) are taken fresh each pass, for
    // every slot the step's pairs can name.
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const FluidParticleSet& set = *mFluids[f].mParticles;
        const int first = _stepId(f, 0);
        std::copy_n(set.mPos.begin(), mStepSlots[f], mStepPos.begin() + first);
        std::copy_n(set.mMass.begin(), mStepSlots[f], mStepMass.begin() + first);
    }
    Vector2* pos = mStepPos.data();
    const float* mass = mStepMass.data();
    const float limitSquared = mConstraintDistanceSquared;
    const float limit = mConstraintDistance;
    for (unsigned p = 0; p < mPairCount; ++p) {
        Vector2& posA = pos[mPairA[p]];
        Vector2& posB = pos[mPairB[p]];
        const Vector2 d = posB - posA;
        const float d2 = d.X * d.X + d.Y * d.Y;
        // A branch, unlike the other pair loops: most pairs are not too close,
        // and skipping them keeps the corrections of one particle's pairs from
        // forming one long chain through its position.
        if (!(d2 < limitSquared)) continue;
        const float r = fastSqrt(d2);
        const Vector2 n = (r > 1e-8f) ? d * (1.0f / r) : d;
        const float massA = mass[mPairA[p]];
        const float massB = mass[mPairB[p]];
        const float w = massB / (massA + massB);
        const float c = (limit - r) * TK::CONSTRAINT_RESOLUTION_FACTOR;
        // Old positions stay: the push also becomes next step's velocity.
        posA -= n * c * w;
        posB += n * c * (1.0f - w);
    }
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids[f].mParticles;
        std::copy_n(mStepPos.begin() + _stepId(f, 0), mStepSlots[f], set.mPos.begin());
    }
}

}  // namespace Tovik
