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
#include "World/FluidsVectorWidth.h"

#include "Math/Random.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The 256-bit paths: functions compiled for AVX2 one by one (the rest of the
// program stays plain x86-64), run only when FluidsVectorWidth says so.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOVIK_FLUIDS_WIDE 1
#define TOVIK_WIDE_FUNCTION __attribute__((target("avx2,popcnt")))
#endif

namespace Tovik {

using Quendal::FluidParticleSet;
using Quendal::Logger;
using Quendal::randomRange;
using Quendal::randomUnit;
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

// where mask ? a : b, bit for bit.
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 fastSqrt4(__m128 d2) {
    const __m128i one = _mm_set1_epi32(0x3F800000);
    const __m128i bits = _mm_castps_si128(d2);
    return _mm_castsi128_ps(_mm_add_epi32(_mm_srai_epi32(_mm_sub_epi32(bits, one), 1), one));
}

#endif

// A vector's two components, as the pair loops work on them: two lanes of a
// register where there is SSE2. Each operation is the same float operation on
// each component that Vector2's operators perform.
#if defined(__SSE2__)
typedef __m128 Pair2;
inline Pair2 load2(const Vector2* v) {
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(v)));
}
inline void store2(Vector2* v, Pair2 p) {
    _mm_store_sd(reinterpret_cast<double*>(v), _mm_castps_pd(p));
}
inline Pair2 splat2(float f) {
    return _mm_set1_ps(f);
}
inline Pair2 add2(Pair2 a, Pair2 b) {
    return _mm_add_ps(a, b);
}
inline Pair2 sub2(Pair2 a, Pair2 b) {
    return _mm_sub_ps(a, b);
}
inline Pair2 mul2(Pair2 a, Pair2 b) {
    return _mm_mul_ps(a, b);
}
// (a0, a0, a1, a1) from (a0, a1, ...).
inline __m128 twice(__m128 a) {
    return _mm_unpacklo_ps(a, a);
}
// (1, 1) when a . b > 0, else (0, 0).
inline Pair2 movingTogether(Pair2 a, Pair2 b) {
    const __m128 products = _mm_mul_ps(a, b);
    const __m128 dot = _mm_add_ss(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 positive = _mm_cmpgt_ss(dot, _mm_setzero_ps());
    return _mm_and_ps(_mm_shuffle_ps(positive, positive, 0), _mm_set1_ps(1.0f));
}
#else
typedef Vector2 Pair2;
inline Pair2 load2(const Vector2* v) {
    return *v;
}
inline void store2(Vector2* v, Pair2 p) {
    *v = p;
}
inline Pair2 splat2(float f) {
    return Vector2(f, f);
}
inline Pair2 add2(Pair2 a, Pair2 b) {
    return a + b;
}
inline Pair2 sub2(Pair2 a, Pair2 b) {
    return a - b;
}
inline Pair2 mul2(Pair2 a, Pair2 b) {
    return a * b;
}
inline Pair2 movingTogether(Pair2 a, Pair2 b) {
    const float on = (a.X * b.X + a.Y * b.Y > 0.0f) ? 1.0f : 0.0f;
    return Vector2(on, on);
}
#endif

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
    float fastest = 0.0f;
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
            for (int i = 0; i < n; ++i) {
                speed[i] = std::sqrt(vel[i].X * vel[i].X + vel[i].Y * vel[i].Y);
                fastest = std::max(fastest, speed[i]);
            }
        }
    }
    mFastestSpeed = fastest;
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
            mLaidSteamKey[e] = steamSees ? id : -1;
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

namespace {

// What the pair search reads and writes, hoisted out of the visits so the
// loops keep it in registers.
struct PairScan {
    const float* laidX;
    const float* laidY;
    const int* laidId;
    const int* cellStart;
    int rows;
    int columns;
    const Vector2* pos;
    const int* column;
    const int* row;
    float* density;
    float* nearDensity;
    int* pairA;
    int* pairB;
    float* pairDistance;
    float* pairQ;
    Vector2* pairDirection;
    int* hits;
    float h;
};

// The layout runs a particle's search reads: one per column of its 3 x 3
// block, left to right, each the column's three cells top to bottom.
struct BlockColumns {
    int count;
    int begin[3];
    int end[3];
};

inline BlockColumns blockColumns(const PairScan& s, int self) {
    const int row = s.row[self], column = s.column[self];
    const int firstRow = std::max(row - 1, 0), lastRow = std::min(row + 1, s.rows - 1);
    const int firstColumn = std::max(column - 1, 0), lastColumn = std::min(column + 1, s.columns - 1);
    BlockColumns b;
    b.count = 0;
    for (int c = firstColumn; c <= lastColumn; ++c, ++b.count) {
        b.begin[b.count] = s.cellStart[c * s.rows + firstRow];
        b.end[b.count] = s.cellStart[c * s.rows + lastRow + 1];
    }
    return b;
}

// The candidates of particle self, as indices into the layout, into s.hits.
// Candidates come in the order the neighbour lists give them: the block's
// columns left to right, each column's three cells top to bottom, each cell's
// particles in list order. A candidate pairs when it is in reach and its key
// is above self: keys are step ids, so that each pair is found once, from the
// lower fluid; for steam, only steam and cold ooze carry their id as key, the
// others -1.
inline int findCandidates(const PairScan& s, const int* key, float reach, int self) {
    const BlockColumns block = blockColumns(s, self);
    const float ax = s.pos[self].X, ay = s.pos[self].Y;
    int* hits = s.hits;
    int count = 0;
#if defined(__SSE2__)
    // Four candidates at a time. The arrays are padded, so a last group may
    // read past the run; its lanes past the run are masked off. The accepted
    // lanes' indices are packed to the front with a table and stored as a
    // group (hits is padded too), then count moves past the accepted ones.
    const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay), vReach = _mm_set1_ps(reach);
    const __m128i vSelf = _mm_set1_epi32(self);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (int c = 0; c < block.count; ++c) {
        const int begin = block.begin[c], end = block.end[c];
        // Lane l of the group at e is in the run when e < end - l.
        const __m128i vLimit = _mm_sub_epi32(_mm_set1_epi32(end), lanes);
        __m128i vBase = _mm_set1_epi32(begin);
        for (int e = begin; e < end; e += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(s.laidX + e), vax);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(s.laidY + e), vay);
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const __m128i inReach = _mm_castps_si128(_mm_cmplt_ps(d2, vReach));
            const __m128i later = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(key + e)), vSelf);
            const __m128i inRun = _mm_cmpgt_epi32(vLimit, vBase);
            const __m128i ok = _mm_and_si128(_mm_and_si128(inReach, later), inRun);
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(ok));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hits + count), _mm_add_epi32(vBase, kPackedLanes[mask]));
            count += kLaneCount[mask];
            vBase = _mm_add_epi32(vBase, four);
        }
    }
#else
    for (int c = 0; c < block.count; ++c) {
        for (int e = block.begin[c]; e < block.end[c]; ++e) {
            const float dx = s.laidX[e] - ax, dy = s.laidY[e] - ay;
            hits[count] = e;
            count += (key[e] > self) & (dx * dx + dy * dy < reach);
        }
    }
#endif
    return count;
}

// Stores the geometry of the first count candidates of self (from
// findCandidates) as pairs p on.
inline void storeGeometry(const PairScan& s, int self, int count, unsigned p) {
    const float ax = s.pos[self].X, ay = s.pos[self].Y;
    const int* hits = s.hits;
    int* pairB = s.pairB + p;
    float* pairQ = s.pairQ + p;
#if defined(__SSE2__)
    // Four pairs at a time; a last group's spare lanes write past the pairs
    // found, into the arrays' padding or slots the next pairs overwrite.
    int* pairA = s.pairA + p;
    float* pairDistance = s.pairDistance + p;
    float* pairDirection = reinterpret_cast<float*>(s.pairDirection + p);
    const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay), vh = _mm_set1_ps(s.h);
    const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-8f);
    const __m128i vSelf = _mm_set1_epi32(self);
    const float* x = s.laidX;
    const float* y = s.laidY;
    const int* id = s.laidId;
    for (int k = 0; k < count; k += 4) {
        const int* e = hits + k;
        const __m128 dx = _mm_sub_ps(_mm_setr_ps(x[e[0]], x[e[1]], x[e[2]], x[e[3]]), vax);
        const __m128 dy = _mm_sub_ps(_mm_setr_ps(y[e[0]], y[e[1]], y[e[2]], y[e[3]]), vay);
        const __m128 r = fastSqrt4(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
        const __m128 inverse = _mm_div_ps(one, r);
        const __m128 far = _mm_cmpgt_ps(r, tiny);
        const __m128 nx = select(far, _mm_mul_ps(dx, inverse), dx);
        const __m128 ny = select(far, _mm_mul_ps(dy, inverse), dy);
        _mm_storeu_ps(pairDistance + k, r);
        _mm_storeu_ps(pairQ + k, _mm_sub_ps(one, _mm_div_ps(r, vh)));
        _mm_storeu_ps(pairDirection + 2 * k, _mm_unpacklo_ps(nx, ny));
        _mm_storeu_ps(pairDirection + 2 * k + 4, _mm_unpackhi_ps(nx, ny));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairA + k), vSelf);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairB + k), _mm_setr_epi32(id[e[0]], id[e[1]], id[e[2]], id[e[3]]));
    }
#else
    for (int k = 0; k < count; ++k) {
        const Vector2 d(s.laidX[hits[k]] - ax, s.laidY[hits[k]] - ay);
        const float r = fastSqrt(d.X * d.X + d.Y * d.Y);
        s.pairA[p + k] = self;
        pairB[k] = s.laidId[hits[k]];
        s.pairDistance[p + k] = r;
        pairQ[k] = 1.0f - r / s.h;
        s.pairDirection[p + k] = (r > 1e-8f) ? d * (1.0f / r) : d;
    }
#endif
}

#if defined(TOVIK_FLUIDS_WIDE)
// Lane permutations for the 256-bit search, eight lane numbers each.
struct alignas(32) LaneOrder {
    int32_t lane[8];
};

// For each 8-bit lane mask: the numbers of the set lanes packed to the front.
constexpr std::array<LaneOrder, 256> packedLaneOrders() {
    std::array<LaneOrder, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int n = 0;
        for (int lane = 0; lane < 8; ++lane)
            if (mask >> lane & 1) table[mask].lane[n++] = lane;
    }
    return table;
}
alignas(32) constexpr std::array<LaneOrder, 256> kPackedOrder = packedLaneOrders();

// For each shift k: lane i takes lane (i - k) mod 8, moving packed lanes up
// behind the k already waiting.
constexpr std::array<LaneOrder, 8> laneRotations() {
    std::array<LaneOrder, 8> table{};
    for (int k = 0; k < 8; ++k)
        for (int lane = 0; lane < 8; ++lane) table[k].lane[lane] = (lane - k) & 7;
    return table;
}
alignas(32) constexpr std::array<LaneOrder, 8> kRotation = laneRotations();

// For each count k: all bits set in lanes below k.
constexpr std::array<LaneOrder, 8> lowLanes() {
    std::array<LaneOrder, 8> table{};
    for (int k = 0; k < 8; ++k)
        for (int lane = 0; lane < 8; ++lane) table[k].lane[lane] = lane < k ? -1 : 0;
    return table;
}
alignas(32) constexpr std::array<LaneOrder, 8> kLowLanes = lowLanes();

TOVIK_WIDE_FUNCTION inline __m256i loadLanes(const LaneOrder& order) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(order.lane));
}

TOVIK_WIDE_FUNCTION inline __m256 fastSqrt8(__m256 d2) {
    const __m256i one = _mm256_set1_epi32(0x3F800000);
    const __m256i bits = _mm256_castps_si256(d2);
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_srai_epi32(_mm256_sub_epi32(bits, one), 1), one));
}

// Accepted candidates of the particle being searched that wait in registers
// for a group of eight: offsets from it and step ids, lanes below count.
struct WidePending {
    __m256 dx;
    __m256 dy;
    __m256i id;
    int count;
};

// Stores eight pairs of self from their offsets and other ends' ids at p on.
TOVIK_WIDE_FUNCTION inline void storePairs8(const PairScan& s, __m256i self, const WidePending& w, unsigned p) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 r = fastSqrt8(_mm256_add_ps(_mm256_mul_ps(w.dx, w.dx), _mm256_mul_ps(w.dy, w.dy)));
    const __m256 inverse = _mm256_div_ps(one, r);
    const __m256 far = _mm256_cmp_ps(r, _mm256_set1_ps(1e-8f), _CMP_GT_OQ);
    const __m256 nx = _mm256_blendv_ps(w.dx, _mm256_mul_ps(w.dx, inverse), far);
    const __m256 ny = _mm256_blendv_ps(w.dy, _mm256_mul_ps(w.dy, inverse), far);
    _mm256_storeu_ps(s.pairDistance + p, r);
    _mm256_storeu_ps(s.pairQ + p, _mm256_sub_ps(one, _mm256_div_ps(r, _mm256_set1_ps(s.h))));
    // Unpacking interleaves within each 128-bit half: pairs 0 1 4 5 and 2 3 6 7.
    float* direction = reinterpret_cast<float*>(s.pairDirection + p);
    const __m256 low = _mm256_unpacklo_ps(nx, ny), high = _mm256_unpackhi_ps(nx, ny);
    _mm256_storeu_ps(direction, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(direction + 8, _mm256_permute2f128_ps(low, high, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.pairA + p), self);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.pairB + p), w.id);
}

// The search of particle self eight candidates at a time, in the same order
// as findCandidates, storing the pairs as it goes: the accepted candidates of
// a group are packed (a lane permutation) behind those already waiting in
// registers, and every full eight become pairs at once. Nothing goes through
// memory between the test and the pair arrays: reading back packed groups
// that were just stored at odd offsets stalls on every load. Only the first
// room pairs are stored (the rest would pass the pair cap); spare lanes of
// the last group write into the padding or slots the next pairs overwrite.
// (Filling a column's last, partly used group from the start of the next
// column's run was tried: its extra loads, blends and branches cost more than
// the groups it saved.)
// The number of pairs found, stored or not.
TOVIK_WIDE_FUNCTION int searchPairsWide(const PairScan& s, const int* key, float reach, int self, unsigned p,
                                        unsigned room) {
    const BlockColumns block = blockColumns(s, self);
    const __m256 ax = _mm256_set1_ps(s.pos[self].X), ay = _mm256_set1_ps(s.pos[self].Y);
    const __m256 vReach = _mm256_set1_ps(reach);
    const __m256i vSelf = _mm256_set1_epi32(self);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    WidePending w = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_si256(), 0};
    unsigned stored = 0;
    for (int c = 0; c < block.count; ++c) {
        const int end = block.end[c];
        for (int e = block.begin[c]; e < end; e += 8) {
            // The arrays are padded, so a last group may read past the run;
            // its lanes past the run are masked off.
            const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(s.laidX + e), ax);
            const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(s.laidY + e), ay);
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256i inReach = _mm256_castps_si256(_mm256_cmp_ps(d2, vReach, _CMP_LT_OQ));
            const __m256i later =
                _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(key + e)), vSelf);
            const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(end - e), lanes);
            const __m256i ok = _mm256_and_si256(_mm256_and_si256(inReach, later), inRun);
            const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
            // Accepted lanes to the front, then up behind the waiting ones;
            // the lanes that do not fit wrap round to the bottom.
            const __m256i order = _mm256_permutevar8x32_epi32(loadLanes(kPackedOrder[mask]), loadLanes(kRotation[w.count]));
            const __m256 movedX = _mm256_permutevar8x32_ps(dx, order);
            const __m256 movedY = _mm256_permutevar8x32_ps(dy, order);
            const __m256i movedId = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.laidId + e)), order);
            const __m256i waiting = loadLanes(kLowLanes[w.count]);
            w.dx = _mm256_blendv_ps(movedX, w.dx, _mm256_castsi256_ps(waiting));
            w.dy = _mm256_blendv_ps(movedY, w.dy, _mm256_castsi256_ps(waiting));
            w.id = _mm256_blendv_epi8(movedId, w.id, waiting);
            w.count += _mm_popcnt_u32(mask);
            if (w.count >= 8) {
                if (stored < room) storePairs8(s, vSelf, w, p + stored);
                stored += 8;
                w.count -= 8;
                w = WidePending{movedX, movedY, movedId, w.count};
            }
        }
    }
    if (w.count > 0 && stored < room) storePairs8(s, vSelf, w, p + stored);
    return static_cast<int>(stored) + w.count;
}
#endif

// Adds the weights of the count pairs from p on (all with first end self) to
// both ends' densities, in pair order. With kWatchSpeed, tells whether any
// other end is faster than fastSpeed.
template <bool kWatchSpeed>
inline bool addDensities(const PairScan& s, int self, int count, unsigned p, const float* speed, float fastSpeed) {
    const int* pairB = s.pairB + p;
    const float* pairQ = s.pairQ + p;
    // A's own sums stay in registers: no pair of this visit has A as its
    // other end.
    float* density = s.density;
    float* nearDensity = s.nearDensity;
    float selfDensity = density[self];
    float selfNearDensity = nearDensity[self];
    bool fast = false;
    for (int k = 0; k < count; ++k) {
        const float q = pairQ[k];
        const float q2 = q * q;
        const float q3 = q2 * q;
        const int other = pairB[k];
        selfDensity += q2;
        selfNearDensity += q3;
        density[other] += q2;
        nearDensity[other] += q3;
        if (kWatchSpeed) fast |= fastSpeed < speed[other];
    }
    density[self] = selfDensity;
    nearDensity[self] = selfNearDensity;
    return fast;
}

}  // namespace

void Fluids::_calculate_densities() {
    _gatherStep();
    mPairCount = 0;
    mRunCount = 0;
    for (int a = 0; a < TK::NumFluidTypes; ++a) mPairFluidEnd[a] = 0;
    // Without a layout (lists changed behind the fluids' back) no particle
    // is visited.
    if (_layOutCells()) _visitParticles();
    mRunStart[mRunCount] = mPairCount;
    _clearLayout();
}

void Fluids::_visitParticles() {
    const PairScan scan = {mLaidX.data(),        mLaidY.data(),       mLaidId.data(),     mCellStart.data(),
                           mGrid->mRows,         mGrid->mColumns,     mStepPos.data(),    mStepColumn.data(),
                           mStepRow.data(),      mStepDensity.data(), mStepNearDensity.data(), mPairA.get(),
                           mPairB.get(),         mPairDistance.get(), mPairQ.get(),       mPairDirection.get(),
                           mHits.data(),         mH};
#if defined(TOVIK_FLUIDS_WIDE)
    const bool wide = FluidsVectorWidth::wide();
#endif
    Vector2* force = mStepForce.data();
    const float* mass = mStepMass.data();
    const float* speed = mStepSpeed.data();
    int* runSelf = mRunSelf.data();
    unsigned* runStart = mRunStart.data();
    unsigned pairs = 0, runs = 0;
    bool full = false;
    for (int a = 0; a < TK::NumFluidTypes; ++a) {
        const Fluid& fa = mFluids[a];
        const FluidParticleSet& set = *fa.mParticles;
        if (set.mCount > 0 && !full) {
            const int* key = (a == TK::FT_Steam) ? mLaidSteamKey.data() : mLaidId.data();
            const float reach = fa.mHSquared;
            // The first two factors of the gravity force, as the force computes them.
            const float gravityX = mGravityDirection.X * mGravity.X;
            const float gravityY = mGravityDirection.Y * mGravity.Y;
            const float gravityScale = fa.mGravityScale;
            CollisionBehavior* const* behaviors = &mBehaviorTable[a * TK::NumFluidTypes];
            const bool contacts = behaviors[0] != nullptr || behaviors[1] != nullptr || behaviors[2] != nullptr;
            // Only a particle faster than the splash speed can splash; in a
            // fluid at rest none is, and the pairs need no look.
            const bool splashes = fa.mSplashBubbles && fa.mSplashSpeed < mFastestSpeed;
            const float splashSpeed = fa.mSplashSpeed;
            const uint8_t* alive = set.mAlive.data();
            const int base = _stepId(a, 0);
            for (int j = 0; j <= set.mHighestIndex; ++j) {
                if (!alive[j]) continue;
                const int self = base + j;
                force[self].X -= gravityX * mass[self] * gravityScale;
                force[self].Y -= gravityY * mass[self] * gravityScale;
                // The wide search stores the pairs as it finds them (up to
                // the cap); the narrow one lists the candidates first.
#if defined(TOVIK_FLUIDS_WIDE)
                int count = wide ? searchPairsWide(scan, key, reach, self, pairs, kMaxPairs - pairs)
                                 : findCandidates(scan, key, reach, self);
#else
                int count = findCandidates(scan, key, reach, self);
#endif
                if (count == 0) continue;
                // The pair array is full: the pass ends here, and the
                // particles not visited yet get neither density nor gravity
                // this step.
                full = static_cast<unsigned>(count) > kMaxPairs - pairs;
                if (full) count = static_cast<int>(kMaxPairs - pairs);
                if (count > 0) {
#if defined(TOVIK_FLUIDS_WIDE)
                    if (!wide) storeGeometry(scan, self, count, pairs);
#else
                    storeGeometry(scan, self, count, pairs);
#endif
                    // Splashes need a particle faster than the splash speed
                    // at one end.
                    bool splash = false;
                    if (splashes)
                        splash = addDensities<true>(scan, self, count, pairs, speed, splashSpeed) ||
                                 splashSpeed < speed[self];
                    else
                        addDensities<false>(scan, self, count, pairs, speed, splashSpeed);
                    runSelf[runs] = self;
                    runStart[runs] = pairs;
                    ++runs;
                    pairs += static_cast<unsigned>(count);
                    if (contacts || splash) {
                        mPairCount = pairs;
                        _contactsAndSplashes(a, self, pairs - static_cast<unsigned>(count), contacts, splash);
                    }
                }
                if (full) break;
            }
        }
        mPairFluidEnd[a] = pairs;
    }
    mPairCount = pairs;
    mRunCount = runs;
}

void Fluids::_contactsAndSplashes(int a, int self, unsigned first, bool contacts, bool splashes) {
    // Neither reads what the pairs changed, so they can follow the visit's
    // pairs instead of interleaving with them; the order stays the pairs' order.
    if (contacts) {
        CollisionBehavior* const* behaviors = &mBehaviorTable[a * TK::NumFluidTypes];
        for (unsigned p = first; p < mPairCount; ++p) {
            if (!(mPairDistance[p] < mCollisionDistance)) continue;
            CollisionBehavior* behavior = behaviors[_describe(mPairB[p]).fluid];
            if (behavior == nullptr) continue;
            _reportContact(behavior, self, mPairB[p]);
            break;  // one contact per particle and step, the first met
        }
    }
    if (splashes) {
        const float* speed = mStepSpeed.data();
        const float splashSpeed = mFluids[a].mSplashSpeed;
        const bool selfFast = splashSpeed < speed[self];
        const unsigned end = mPairCount;
        for (unsigned p = first; p < end; ++p)
            if (selfFast || splashSpeed < speed[mPairB[p]]) _splash(a, self, mPairB[p]);
    }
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

    if (!(randomUnit() <= fa.mSplashChance)) return;
    int group = a;
    if (a == TK::FT_BlackOoze) {
        const float t = mStepTemperature[stepA];
        group = t < 0.0f ? 3 : (t > 0.0f ? 4 : 2);
    }
    const std::vector<int>& textures = mBubbleGroups[group];
    const int first = fa.mSplashTextureFirst;
    const int span = fa.mSplashTextureLast - first + 1;
    const int pick = span > 0 ? std::rand() % span + first : -1;
    const float k = randomUnit() + 1.0f;
    const float life = randomRange(0.4f, 1.5f);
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
    const int* pairB = mPairB.get();
    const float* pairQ = mPairQ.get();
    const Vector2* direction = mPairDirection.get();
    unsigned run = 0;
    for (int a = 0; a < TK::NumFluidTypes; ++a) {
        // Each fluid's visits found a run of pairs, all with that fluid's material.
        const float stiffness = mFluids[a].mStiffness;
        const float nearStiffness = mFluids[a].mNearStiffness;
        const float twiceRest = 2.0f * mFluids[a].mRestDensity;
        for (; run < mRunCount && mRunStart[run] < mPairFluidEnd[a]; ++run) {
            // A's force stays in registers through its run (no pair of the
            // run has A as its other end); its sums keep their order.
            const int self = mRunSelf[run];
            const float densityA = density[self];
            const float nearDensityA = nearDensity[self];
            Pair2 forceA = load2(force + self);
            const unsigned end = mRunStart[run + 1];
            for (unsigned p = mRunStart[run]; p < end; ++p) {
                const int other = pairB[p];
                const float q = pairQ[p];
                const float pressure = q * stiffness * (densityA + density[other] - twiceRest) +
                                       q * q * nearStiffness * (nearDensityA + nearDensity[other]);
                const Pair2 f = mul2(mul2(load2(direction + p), splat2(pressure)), splat2(0.5f));
                forceA = sub2(forceA, f);
                store2(force + other, add2(load2(force + other), f));
            }
            store2(force + self, forceA);
        }
    }
}

void Fluids::_calculate_forces(float dt) {
    const Vector2* vel = mStepVel.data();
    const float* mass = mStepMass.data();
    const float* viscosity = mStepViscosity.data();
    Vector2* force = mStepForce.data();
    const int* pairB = mPairB.get();
    const float* pairQ = mPairQ.get();
    const Pair2 k = splat2(0.5f / dt);
    const Pair2 half = splat2(0.5f);
    for (unsigned run = 0; run < mRunCount; ++run) {
        const int self = mRunSelf[run];
        const Pair2 velA = load2(vel + self);
        const Pair2 viscosityA = splat2(viscosity[self]);
        const Pair2 massA = splat2(mass[self]);
        Pair2 forceA = load2(force + self);
        const unsigned end = mRunStart[run + 1];
        unsigned p = mRunStart[run];
#if defined(__SSE2__)
        // Two pairs at a time, one in each half of the registers.
        const __m128 velAA = _mm_movelh_ps(velA, velA);
        for (; p + 1 < end; p += 2) {
            const int b0 = pairB[p], b1 = pairB[p + 1];
            const __m128 velB = _mm_loadh_pi(load2(vel + b0), reinterpret_cast<const __m64*>(vel + b1));
            const __m128 products = _mm_mul_ps(velAA, velB);
            // Each pair's x x + y y, in both of its lanes.
            const __m128 dot = _mm_add_ps(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(2, 3, 0, 1)));
            const __m128 on = _mm_and_ps(_mm_cmpgt_ps(dot, _mm_setzero_ps()), _mm_set1_ps(1.0f));
            const __m128 mean = _mm_mul_ps(_mm_add_ps(velAA, velB), half);
            const __m128 q = twice(_mm_unpacklo_ps(_mm_load_ss(pairQ + p), _mm_load_ss(pairQ + p + 1)));
            const __m128 viscosityB = twice(_mm_unpacklo_ps(_mm_load_ss(viscosity + b0), _mm_load_ss(viscosity + b1)));
            const __m128 massB = twice(_mm_unpacklo_ps(_mm_load_ss(mass + b0), _mm_load_ss(mass + b1)));
            const __m128 pullA = mul2(mul2(mul2(mul2(mul2(sub2(mean, velAA), k), q), viscosityA), massA), on);
            forceA = add2(add2(forceA, pullA), _mm_movehl_ps(pullA, pullA));
            const __m128 pullB = mul2(mul2(mul2(mul2(mul2(sub2(mean, velB), k), q), viscosityB), massB), on);
            store2(force + b0, add2(load2(force + b0), pullB));
            store2(force + b1, add2(load2(force + b1), _mm_movehl_ps(pullB, pullB)));
        }
#endif
        for (; p < end; ++p) {
            const int other = pairB[p];
            const Pair2 velB = load2(vel + other);
            // Particles moving apart keep their spread; only a shared drift
            // is evened out. (A factor of 0 or 1, not a branch: the test goes
            // either way about half the time.)
            const Pair2 on = movingTogether(velA, velB);
            const Pair2 mean = mul2(add2(velA, velB), half);
            const Pair2 q = splat2(pairQ[p]);
            forceA = add2(forceA, mul2(mul2(mul2(mul2(mul2(sub2(mean, velA), k), q), viscosityA), massA), on));
            const Pair2 pullB = mul2(mul2(mul2(mul2(mul2(sub2(mean, velB), k), q), splat2(viscosity[other])),
                                          splat2(mass[other])), on);
            store2(force + other, add2(load2(force + other), pullB));
        }
        store2(force + self, forceA);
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
    int j = 0;
#if defined(__SSE2__)
    // Four slots at a time; the sine only for the slots between the ends.
    const __m128 vMin = _mm_set1_ps(densityMin), vRange = _mm_set1_ps(densityRange);
    const __m128 pi = _mm_set1_ps(3.1415927f), zero = _mm_setzero_ps();
    const __m128 low = _mm_set1_ps(kLow), high = _mm_set1_ps(kHigh);
    const __m128 sizeMin = _mm_set1_ps(f.mSizeMin), vSizeRange = _mm_set1_ps(sizeRange);
    const __m128 fifth = _mm_set1_ps(0.2f);
    for (; j <= set.mHighestIndex && j + 4 <= set.mCapacity; j += 4) {
        const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(density + j), vMin), vRange);
        const __m128 positive = _mm_cmpgt_ps(t, zero);
        const __m128 turn = _mm_mul_ps(t, pi);
        const __m128 full = _mm_cmpge_ps(turn, pi);
        __m128 s = select(positive, select(full, high, zero), low);
        const int between = _mm_movemask_ps(_mm_andnot_ps(full, positive));
        if (between != 0) {
            alignas(16) float turns[4], curve[4];
            _mm_store_ps(turns, turn);
            _mm_store_ps(curve, s);
            for (int k = 0; k < 4; ++k)
                if (between >> k & 1) curve[k] = std::sin(turns[k] - 1.570796f) * 0.5f + 0.5f;
            s = _mm_load_ps(curve);
        }
        const __m128 target = _mm_add_ps(sizeMin, _mm_mul_ps(vSizeRange, s));
        float* out = reinterpret_cast<float*>(size + j);
        const __m128 size01 = _mm_loadu_ps(out);
        const __m128 size23 = _mm_loadu_ps(out + 4);
        const __m128 target01 = _mm_unpacklo_ps(target, target);
        const __m128 target23 = _mm_unpackhi_ps(target, target);
        _mm_storeu_ps(out, _mm_add_ps(size01, _mm_mul_ps(_mm_sub_ps(target01, size01), fifth)));
        _mm_storeu_ps(out + 4, _mm_add_ps(size23, _mm_mul_ps(_mm_sub_ps(target23, size23), fifth)));
    }
#endif
    for (; j <= set.mHighestIndex; ++j) {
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
    _constrainInOrder();
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids[f].mParticles;
        std::copy_n(mStepPos.begin() + _stepId(f, 0), mStepSlots[f], set.mPos.begin());
    }
}

// Pair by pair, each correction from the positions the earlier ones left.
// Testing a block of pairs for any within the distance first, and correcting
// only from the first such pair, was tried and was slower on both vector
// widths: about a third of the pairs are within the distance, so nearly every
// block of four or eight holds one, and restarting right after each correction
// made the next block's loads wait for it instead of running ahead. So was
// forecasting a block's corrections from one test against A's position at the
// block's start, correcting the forecast pairs at once and confirming each
// (and the skipped pairs) beside it from A's moved position: the corrections
// form one chain through A's position, and the extra tests and the loop over
// the forecast cost more than the branches they spare.
void Fluids::_constrainInOrder() {
    Vector2* pos = mStepPos.data();
    const float* mass = mStepMass.data();
    const int* pairB = mPairB.get();
    const float limitSquared = mConstraintDistanceSquared;
    const float limit = mConstraintDistance;
    for (unsigned run = 0; run < mRunCount; ++run) {
        // No pair of a run has its first particle as the other end, so that
        // particle's position can stay in registers through the run.
        const int self = mRunSelf[run];
        Vector2 posA = pos[self];
        const float massA = mass[self];
        const unsigned end = mRunStart[run + 1];
        for (unsigned p = mRunStart[run]; p < end; ++p) {
            const int other = pairB[p];
            Vector2 posB = pos[other];
            const Vector2 d = posB - posA;
            const float d2 = d.X * d.X + d.Y * d.Y;
            if (!(d2 < limitSquared)) continue;
            const float r = fastSqrt(d2);
            const Vector2 n = (r > 1e-8f) ? d * (1.0f / r) : d;
            const float massB = mass[other];
            const float w = massB / (massA + massB);
            const float c = (limit - r) * TK::CONSTRAINT_RESOLUTION_FACTOR;
            // Old positions stay: the push also becomes next step's velocity.
            posA -= n * c * w;
            posB += n * c * (1.0f - w);
            pos[other] = posB;
        }
        pos[self] = posA;
    }
}

}  // namespace Tovik
