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

// Layout flags: which side of the steam rule a particle is on.
const int kIsSteam = 1;
const int kShunsSteam = 2;  // water, and ooze that is not cold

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
    mConstraintPass = 0;
    _acceptTunedRadius();
    if (mH != mGridH) _rebuildGrid();
    _updateFluidGrid();
    _applyContactList();
    _calculate_densities();
    _calculate_pair_forces(dt);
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
    mLaidCount = total;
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
            const bool coldOoze = d.fluid == TK::FT_BlackOoze && mStepTemperature[id] < 0.0f;
            mLaidFlags[e] = d.fluid == TK::FT_Steam ? kIsSteam : (coldOoze ? 0 : kShunsSteam);
            mLaidReach[e] = mFluids[d.fluid].mHSquared;
            ++e;
        }
    }
    return true;
}

void Fluids::_clearLayout() {
    for (int key : mOccupiedKey) mCellCount[key] = 0;
}

// ---------------------------------------------------------------------------
// The neighbour search
//
// The order of the pairs, which every later pass follows. The listed particles
// are laid out by cell, cells in column-major order (column x rows + row),
// each cell's particles in its list's order. Each particle, in layout order,
// pairs with the particles after it in its own cell and then with its forward
// neighbours: the cell below it in its column (the rest of the same run of
// the layout) and the three cells of the next column, top to bottom. That is
// half of the 3 x 3 block, so every pair is tested once, from the particle
// laid out first, and none is tested and discarded. A pair is stored as
// (that particle, the other), its direction pointing from the first to the
// other; its material is the lower fluid's (getPair() turns it that way).
// The pairs of one particle are one run of the pair arrays; runs follow the
// layout. Steam pairs only with steam and cold ooze, and two particles pair
// when closer than the lower fluid's radius.

namespace {

inline int steamRuleMask(int flags) {
    return ((flags & kIsSteam) << 1) | ((flags & kShunsSteam) >> 1);
}

// What the search reads, hoisted out of its loops.
struct PairScan {
    const float* laidX;
    const float* laidY;
    const int* laidId;
    const int* laidFlags;
    const float* laidReach;  // the radius squared of the particle's fluid
    const int* cellStart;
    const int* column;
    const int* row;
    int rows;
    int columns;
    float h;
    float reach;  // when every fluid has the same radius
    // With kBands (one radius only): the reaches whose pairs a search at
    // reach counts on the side, narrowed a sixty-fourth closer, one further
    // and two further.
    float bandReach[3];
};

// The pairs a search with kBands found closer than each of PairScan's
// bandReach, over every particle, past the cap too.
struct ReachBands {
    unsigned within[3];
};

// Where one part of the search stores its pairs.
struct PairSink {
    int* pairA;
    int* pairB;
    int* pairBLaid;  // the other end's layout index
    float* pairDistance;
    float* pairQ;
    Vector2* pairDirection;
    int* hits;
};

// The layout runs that hold the candidates of the particle laid at e: the
// rest of its column's run down to the cell below it, and the next column's
// three cells.
struct ForwardRuns {
    int begin[2];
    int end[2];
};

inline ForwardRuns forwardRuns(const PairScan& s, int e, int self) {
    const int row = s.row[self], column = s.column[self];
    const int key = column * s.rows + row;
    const int below = row + 1 < s.rows ? 1 : 0;
    ForwardRuns f;
    f.begin[0] = e + 1;
    f.end[0] = s.cellStart[key + 1 + below];
    if (column + 1 < s.columns) {
        const int next = key + s.rows;
        f.begin[1] = s.cellStart[next - (row > 0 ? 1 : 0)];
        f.end[1] = s.cellStart[next + 1 + below];
    } else {
        f.begin[1] = f.end[1] = 0;
    }
    return f;
}

// The candidates of the particle laid at e, as layout indices, into hits;
// their number. With kUniformReach every fluid has the radius s.reach;
// otherwise a pair's radius is its lower fluid's. With kBands (one radius
// only) the pairs closer than each of s.bandReach are added to bands.
template <bool kUniformReach, bool kBands = false>
inline int findCandidates(const PairScan& s, int* hits, int e, ReachBands* bands = nullptr) {
    static_assert(kUniformReach || !kBands, "the bands are counted with one radius only");
    const int self = s.laidId[e];
    const ForwardRuns runs = forwardRuns(s, e, self);
    const float ax = s.laidX[e], ay = s.laidY[e];
    const int rule = steamRuleMask(s.laidFlags[e]);
    const float selfReach = s.laidReach[e];
    int count = 0;
    unsigned within[3] = {0, 0, 0};
#if defined(__SSE2__)
    // Four candidates at a time. The arrays are padded, so a last group may
    // read past the run; its lanes past the run are masked off. The accepted
    // lanes' indices are packed to the front with a table and stored as a
    // group (hits is padded too), then count moves past the accepted ones.
    const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay);
    const __m128 vReach = _mm_set1_ps(kUniformReach ? s.reach : selfReach);
    const __m128i vSelf = _mm_set1_epi32(self);
    const __m128i vRule = _mm_set1_epi32(rule);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (int r = 0; r < 2; ++r) {
        const int begin = runs.begin[r], end = runs.end[r];
        // Lane l of the group at c is in the run when c < end - l.
        const __m128i vLimit = _mm_sub_epi32(_mm_set1_epi32(end), lanes);
        __m128i vBase = _mm_set1_epi32(begin);
        for (int c = begin; c < end; c += 4) {
            const __m128 dx = _mm_sub_ps(_mm_loadu_ps(s.laidX + c), vax);
            const __m128 dy = _mm_sub_ps(_mm_loadu_ps(s.laidY + c), vay);
            const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            __m128 reach = vReach;
            if (!kUniformReach) {
                const __m128i id = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.laidId + c));
                reach = select(_mm_castsi128_ps(_mm_cmplt_epi32(id, vSelf)), _mm_loadu_ps(s.laidReach + c), vReach);
            }
            const __m128i inReach = _mm_castps_si128(_mm_cmplt_ps(d2, reach));
            const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.laidFlags + c));
            const __m128i allowed = _mm_cmpeq_epi32(_mm_and_si128(flags, vRule), _mm_setzero_si128());
            const __m128i inRun = _mm_cmpgt_epi32(vLimit, vBase);
            const __m128 valid = _mm_castsi128_ps(_mm_and_si128(allowed, inRun));
            const __m128i ok = _mm_and_si128(inReach, _mm_castps_si128(valid));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(ok));
            if (kBands) {
                for (int b = 0; b < 3; ++b)
                    within[b] += kLaneCount[_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(d2, _mm_set1_ps(s.bandReach[b])), valid))];
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hits + count), _mm_add_epi32(vBase, kPackedLanes[mask]));
            count += kLaneCount[mask];
            vBase = _mm_add_epi32(vBase, four);
        }
    }
#else
    for (int r = 0; r < 2; ++r) {
        for (int c = runs.begin[r]; c < runs.end[r]; ++c) {
            const float dx = s.laidX[c] - ax, dy = s.laidY[c] - ay;
            const float d2 = dx * dx + dy * dy;
            const float reach = kUniformReach ? s.reach : (s.laidId[c] < self ? s.laidReach[c] : selfReach);
            const bool valid = (s.laidFlags[c] & rule) == 0;
            hits[count] = c;
            count += valid & (d2 < reach);
            if (kBands)
                for (int b = 0; b < 3; ++b) within[b] += valid & (d2 < s.bandReach[b]);
        }
    }
#endif
    if (kBands)
        for (int b = 0; b < 3; ++b) bands->within[b] += within[b];
    return count;
}

// Stores the geometry of the first count candidates in hits of the particle
// laid at e as pairs p on.
inline void storeGeometry(const PairScan& s, const PairSink& out, int e, int count, unsigned p) {
    const int self = s.laidId[e];
    const float ax = s.laidX[e], ay = s.laidY[e];
    const int* hits = out.hits;
    int* pairB = out.pairB + p;
    float* pairQ = out.pairQ + p;
#if defined(__SSE2__)
    // Four pairs at a time; a last group's spare lanes write past the pairs
    // found, into the arrays' padding or slots the next pairs overwrite.
    int* pairA = out.pairA + p;
    float* pairDistance = out.pairDistance + p;
    float* pairDirection = reinterpret_cast<float*>(out.pairDirection + p);
    const __m128 vax = _mm_set1_ps(ax), vay = _mm_set1_ps(ay), vh = _mm_set1_ps(s.h);
    const __m128 one = _mm_set1_ps(1.0f), tiny = _mm_set1_ps(1e-8f);
    const __m128i vSelf = _mm_set1_epi32(self);
    const float* x = s.laidX;
    const float* y = s.laidY;
    const int* id = s.laidId;
    for (int k = 0; k < count; k += 4) {
        const int* c = hits + k;
        const __m128 dx = _mm_sub_ps(_mm_setr_ps(x[c[0]], x[c[1]], x[c[2]], x[c[3]]), vax);
        const __m128 dy = _mm_sub_ps(_mm_setr_ps(y[c[0]], y[c[1]], y[c[2]], y[c[3]]), vay);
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairB + k), _mm_setr_epi32(id[c[0]], id[c[1]], id[c[2]], id[c[3]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.pairBLaid + p + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    }
#else
    for (int k = 0; k < count; ++k) {
        const Vector2 d(s.laidX[hits[k]] - ax, s.laidY[hits[k]] - ay);
        const float r = fastSqrt(d.X * d.X + d.Y * d.Y);
        out.pairA[p + k] = self;
        pairB[k] = s.laidId[hits[k]];
        out.pairBLaid[p + k] = hits[k];
        out.pairDistance[p + k] = r;
        pairQ[k] = 1.0f - r / s.h;
        out.pairDirection[p + k] = (r > 1e-8f) ? d * (1.0f / r) : d;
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
    __m256i laid;
    int count;
};


// Stores eight pairs of self from their offsets and other ends' ids at p on.
TOVIK_WIDE_FUNCTION inline void storePairs8(const PairScan& s, const PairSink& out, __m256i self, const WidePending& w,
                                            unsigned p) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 r = fastSqrt8(_mm256_add_ps(_mm256_mul_ps(w.dx, w.dx), _mm256_mul_ps(w.dy, w.dy)));
    const __m256 inverse = _mm256_div_ps(one, r);
    const __m256 far = _mm256_cmp_ps(r, _mm256_set1_ps(1e-8f), _CMP_GT_OQ);
    const __m256 nx = _mm256_blendv_ps(w.dx, _mm256_mul_ps(w.dx, inverse), far);
    const __m256 ny = _mm256_blendv_ps(w.dy, _mm256_mul_ps(w.dy, inverse), far);
    _mm256_storeu_ps(out.pairDistance + p, r);
    _mm256_storeu_ps(out.pairQ + p, _mm256_sub_ps(one, _mm256_div_ps(r, _mm256_set1_ps(s.h))));
    // Unpacking interleaves within each 128-bit half: pairs 0 1 4 5 and 2 3 6 7.
    float* direction = reinterpret_cast<float*>(out.pairDirection + p);
    const __m256 low = _mm256_unpacklo_ps(nx, ny), high = _mm256_unpackhi_ps(nx, ny);
    _mm256_storeu_ps(direction, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(direction + 8, _mm256_permute2f128_ps(low, high, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.pairA + p), self);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.pairB + p), w.id);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.pairBLaid + p), w.laid);
}

// The search of the particle laid at e eight candidates at a time, in the
// same order as findCandidates, storing the pairs as it goes: the accepted
// candidates of a group are packed (a lane permutation) behind those already
// waiting in registers, and every full eight become pairs at once. Nothing
// goes through memory between the test and the pair arrays: reading back
// packed groups that were just stored at odd offsets stalls on every load.
// Only the first room pairs are stored (the rest would pass the pair cap);
// spare lanes of the last group write into the padding or slots the next
// pairs overwrite. The number of pairs found, stored or not. kBands counts
// as findCandidates does, lane by lane into within.
template <bool kUniformReach, bool kBands>
TOVIK_WIDE_FUNCTION inline __attribute__((always_inline)) int searchPairsWide(const PairScan& s, const PairSink& out,
                                                                              int e, unsigned p, unsigned room,
                                                                              __m256i (&within)[3]) {
    static_assert(kUniformReach || !kBands, "the bands are counted with one radius only");
    const int self = s.laidId[e];
    const ForwardRuns runs = forwardRuns(s, e, self);
    const __m256 ax = _mm256_set1_ps(s.laidX[e]), ay = _mm256_set1_ps(s.laidY[e]);
    const __m256 vReach = _mm256_set1_ps(kUniformReach ? s.reach : s.laidReach[e]);
    const __m256i vSelf = _mm256_set1_epi32(self);
    const __m256i vRule = _mm256_set1_epi32(steamRuleMask(s.laidFlags[e]));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // (Read once: the pair stores could alias them.)
    const __m256 bandReach[3] = {_mm256_set1_ps(s.bandReach[0]), _mm256_set1_ps(s.bandReach[1]),
                                 _mm256_set1_ps(s.bandReach[2])};
    const __m256 far = _mm256_set1_ps(INFINITY);
    WidePending w = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_si256(), _mm256_setzero_si256(), 0};
    unsigned stored = 0;
    for (int r = 0; r < 2; ++r) {
        const int end = runs.end[r];
        for (int c = runs.begin[r]; c < end; c += 8) {
            // The arrays are padded, so a last group may read past the run;
            // its lanes past the run are masked off.
            const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(s.laidX + c), ax);
            const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(s.laidY + c), ay);
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
            const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.laidId + c));
            __m256 reach = vReach;
            if (!kUniformReach)
                reach = _mm256_blendv_ps(vReach, _mm256_loadu_ps(s.laidReach + c),
                                         _mm256_castsi256_ps(_mm256_cmpgt_epi32(vSelf, id)));
            const __m256i inReach = _mm256_castps_si256(_mm256_cmp_ps(d2, reach, _CMP_LT_OQ));
            const __m256i flags = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.laidFlags + c));
            const __m256i allowed = _mm256_cmpeq_epi32(_mm256_and_si256(flags, vRule), _mm256_setzero_si256());
            const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(end - c), lanes);
            const __m256 valid = _mm256_castsi256_ps(_mm256_and_si256(allowed, inRun));
            const __m256i ok = _mm256_and_si256(inReach, _mm256_castps_si256(valid));
            const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
            if (kBands) {
                // Lanes that may not pair count as infinitely far; a lane in
                // reach adds one (its mask is -1).
                const __m256 d2Valid = _mm256_blendv_ps(far, d2, valid);
                for (int b = 0; b < 3; ++b)
                    within[b] = _mm256_sub_epi32(
                        within[b], _mm256_castps_si256(_mm256_cmp_ps(d2Valid, bandReach[b], _CMP_LT_OQ)));
            }
            // Accepted lanes to the front, then up behind the waiting ones;
            // the lanes that do not fit wrap round to the bottom.
            // (Through data(): GCC 12 mistakes the tables' operator[] for one
            // another's once this is inlined, and warns of bounds.)
            const __m256i order = _mm256_permutevar8x32_epi32(loadLanes(kPackedOrder.data()[mask]),
                                                              loadLanes(kRotation.data()[w.count]));
            const __m256 movedX = _mm256_permutevar8x32_ps(dx, order);
            const __m256 movedY = _mm256_permutevar8x32_ps(dy, order);
            const __m256i movedId = _mm256_permutevar8x32_epi32(id, order);
            const __m256i movedLaid = _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_set1_epi32(c), lanes), order);
            const __m256i waiting = loadLanes(kLowLanes.data()[w.count]);
            w.dx = _mm256_blendv_ps(movedX, w.dx, _mm256_castsi256_ps(waiting));
            w.dy = _mm256_blendv_ps(movedY, w.dy, _mm256_castsi256_ps(waiting));
            w.id = _mm256_blendv_epi8(movedId, w.id, waiting);
            w.laid = _mm256_blendv_epi8(movedLaid, w.laid, waiting);
            w.count += _mm_popcnt_u32(mask);
            if (w.count >= 8) {
                if (stored < room) storePairs8(s, out, vSelf, w, p + stored);
                stored += 8;
                w.count -= 8;
                w = WidePending{movedX, movedY, movedId, movedLaid, w.count};
            }
        }
    }
    if (w.count > 0 && stored < room) storePairs8(s, out, vSelf, w, p + stored);
    return static_cast<int>(stored) + w.count;
}
#endif

// Adds the weights of the count pairs from p on (all with first end e) to
// both ends' densities, in pair order. A's own sums stay in registers: no
// pair of its run has A as its other end, and no later run names A at all.
inline __attribute__((always_inline)) void addDensities(float* density, float* nearDensity, const int* pairBLaid,
                                                        const float* pairQ, int e, unsigned p, unsigned count) {
    float selfDensity = density[e];
    float selfNearDensity = nearDensity[e];
    for (unsigned k = p; k < p + count; ++k) {
        const float q = pairQ[k];
        const float q2 = q * q;
        const float q3 = q2 * q;
        const int other = pairBLaid[k];
        selfDensity += q2;
        selfNearDensity += q3;
        density[other] += q2;
        nearDensity[other] += q3;
    }
    density[e] = selfDensity;
    nearDensity[e] = selfNearDensity;
}

// What the search writes besides the pair arrays: the runs and the
// densities, by layout index.
struct SearchRecord {
    const int* laidId;
    float* density;
    float* nearDensity;
    int* runSelf;
    int* runLaid;
    unsigned* runStart;
    unsigned* runEnd;
    unsigned runs;
    unsigned stored;
    int cutLaid;  // the particle whose pairs met the cap, or -1
};

// Takes the run of the particle laid at e, whose search found count pairs
// and stored the first room of them from the record's end on. False once the
// cap is passed: the search ends there.
inline __attribute__((always_inline)) bool takeRun(SearchRecord& r, const PairSink& sink, int e, unsigned count,
                                                   unsigned room) {
    const unsigned kept = std::min(count, room);
    const unsigned p = r.stored;
    addDensities(r.density, r.nearDensity, sink.pairBLaid, sink.pairQ, e, p, kept);
    if (kept > 0) {
        r.runSelf[r.runs] = r.laidId[e];
        r.runLaid[r.runs] = e;
        r.runStart[r.runs] = p;
        r.runEnd[r.runs] = p + kept;
        ++r.runs;
    }
    r.stored += kept;
    if (count <= room) return true;
    r.cutLaid = e;
    return false;
}

// The search over the whole layout with a given per-particle search, up to
// the cap. Search(e, p, room) returns the pairs found for the particle laid
// at e, having stored the first room of them from p on. With kBands the
// particles past the cap are still searched, with no room, for their bands.
template <bool kBands, typename Search>
inline __attribute__((always_inline)) void searchLayoutWith(Search search, const PairSink& sink, SearchRecord& r,
                                                            int laid, unsigned cap) {
    for (int e = 0; e < laid; ++e) {
        const unsigned room = cap - r.stored;
        const int count = search(e, r.stored, room);
        if (kBands && r.cutLaid >= 0) continue;
        if (count != 0 && !takeRun(r, sink, e, static_cast<unsigned>(count), room) && !kBands) break;
    }
}

#if defined(TOVIK_FLUIDS_WIDE)
template <bool kUniformReach, bool kBands>
TOVIK_WIDE_FUNCTION void searchLayoutWide(const PairScan& scan, const PairSink& sink, SearchRecord& r, int laid,
                                          unsigned cap, ReachBands* bands) {
    // searchLayoutWith's loop, written out: a function for AVX2 cannot be
    // inlined through one that is not.
    __m256i within[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (int e = 0; e < laid; ++e) {
        const unsigned room = cap - r.stored;
        const int count = searchPairsWide<kUniformReach, kBands>(scan, sink, e, r.stored, room, within);
        if (kBands && r.cutLaid >= 0) continue;
        if (count != 0 && !takeRun(r, sink, e, static_cast<unsigned>(count), room) && !kBands) break;
    }
    if (!kBands) return;
    for (int b = 0; b < 3; ++b) {
        alignas(32) unsigned lane[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), within[b]);
        for (unsigned n : lane) bands->within[b] += n;
    }
}
#endif

template <bool kUniformReach, bool kBands = false>
void searchLayout(const PairScan& scan, const PairSink& sink, SearchRecord& r, bool wide, int laid, unsigned cap,
                  ReachBands* bands = nullptr) {
#if defined(TOVIK_FLUIDS_WIDE)
    // The wide search stores the pairs as it finds them (up to the room
    // left); the narrow one lists the candidates first.
    if (wide) {
        searchLayoutWide<kUniformReach, kBands>(scan, sink, r, laid, cap, bands);
        return;
    }
#else
    (void)wide;
#endif
    searchLayoutWith<kBands>(
        [&](int e, unsigned p, unsigned room) {
            const int count = findCandidates<kUniformReach, kBands>(scan, sink.hits, e, bands);
            storeGeometry(scan, sink, e, static_cast<int>(std::min(static_cast<unsigned>(count), room)), p);
            return count;
        },
        sink, r, laid, cap);
}

// A pair's reach narrowed to steps of reachSteps sixty-fourths of its
// squared radius; every comparison with a narrowed reach goes through here,
// so that counting and searching agree to the last bit.
inline float narrowedReach(float reach, int steps) {
    return reach * (static_cast<float>(steps) / static_cast<float>(Fluids::kReachSteps));
}

// Counts every pair in reach by the sixty-fourth of its squared radius it
// lies in: bins[j] counts the pairs with narrowedReach(reach, j) <= d2 <
// narrowedReach(reach, j + 1).
template <bool kUniformReach>
void countByReach(const PairScan& s, int* hits, int laid, unsigned* bins) {
    const int steps = Fluids::kReachSteps;
    for (int e = 0; e < laid; ++e) {
        const int count = findCandidates<kUniformReach>(s, hits, e);
        const int self = s.laidId[e];
        const float ax = s.laidX[e], ay = s.laidY[e];
        for (int k = 0; k < count; ++k) {
            const int c = hits[k];
            const float dx = s.laidX[c] - ax, dy = s.laidY[c] - ay;
            const float d2 = dx * dx + dy * dy;
            const float reach = kUniformReach ? s.reach : (s.laidId[c] < self ? s.laidReach[c] : s.laidReach[e]);
            int bin = std::min(static_cast<int>(d2 * (static_cast<float>(steps) / reach)), steps - 1);
            while (bin + 1 < steps && !(d2 < narrowedReach(reach, bin + 1))) ++bin;
            while (bin > 0 && d2 < narrowedReach(reach, bin)) --bin;
            ++bins[bin];
        }
    }
}

#if defined(TOVIK_FLUIDS_WIDE)
// countByReach eight candidates at a time, with the same bins: the first
// guess of a bin is at most one off the comparisons that define it, and is
// moved up, then down, as the scalar count moves it.
template <bool kUniformReach>
TOVIK_WIDE_FUNCTION void countByReachWide(const PairScan& s, int laid, unsigned* bins) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 steps = _mm256_set1_ps(static_cast<float>(Fluids::kReachSteps));
    const __m256 perStep = _mm256_set1_ps(1.0f / static_cast<float>(Fluids::kReachSteps));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i last = _mm256_set1_epi32(Fluids::kReachSteps - 1);
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) int binOf[8];
    for (int e = 0; e < laid; ++e) {
        const int self = s.laidId[e];
        const ForwardRuns runs = forwardRuns(s, e, self);
        const __m256 ax = _mm256_set1_ps(s.laidX[e]), ay = _mm256_set1_ps(s.laidY[e]);
        const __m256 vReach = _mm256_set1_ps(kUniformReach ? s.reach : s.laidReach[e]);
        const __m256i vSelf = _mm256_set1_epi32(self);
        const __m256i vRule = _mm256_set1_epi32(steamRuleMask(s.laidFlags[e]));
        for (int r = 0; r < 2; ++r) {
            const int end = runs.end[r];
            for (int c = runs.begin[r]; c < end; c += 8) {
                const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(s.laidX + c), ax);
                const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(s.laidY + c), ay);
                const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
                __m256 reach = vReach;
                if (!kUniformReach) {
                    const __m256i id = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.laidId + c));
                    reach = _mm256_blendv_ps(vReach, _mm256_loadu_ps(s.laidReach + c),
                                             _mm256_castsi256_ps(_mm256_cmpgt_epi32(vSelf, id)));
                }
                const __m256i inReach = _mm256_castps_si256(_mm256_cmp_ps(d2, reach, _CMP_LT_OQ));
                const __m256i flags = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s.laidFlags + c));
                const __m256i allowed = _mm256_cmpeq_epi32(_mm256_and_si256(flags, vRule), zero);
                const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(end - c), lanes);
                const __m256i ok = _mm256_and_si256(_mm256_and_si256(inReach, allowed), inRun);
                unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
                if (mask == 0) continue;
                __m256i bin = _mm256_cvttps_epi32(_mm256_mul_ps(d2, _mm256_div_ps(steps, reach)));
                bin = _mm256_max_epi32(_mm256_min_epi32(bin, last), zero);
                // narrowedReach(reach, bin + 1), exactly: j / 64 is exact.
                const __m256 up =
                    _mm256_mul_ps(reach, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(bin, one)), perStep));
                const __m256i notBelowUp = _mm256_castps_si256(_mm256_cmp_ps(d2, up, _CMP_NLT_UQ));
                bin = _mm256_sub_epi32(bin, _mm256_and_si256(notBelowUp, _mm256_cmpgt_epi32(last, bin)));
                const __m256 down = _mm256_mul_ps(reach, _mm256_mul_ps(_mm256_cvtepi32_ps(bin), perStep));
                const __m256i belowDown = _mm256_castps_si256(_mm256_cmp_ps(d2, down, _CMP_LT_OQ));
                bin = _mm256_add_epi32(bin, _mm256_and_si256(belowDown, _mm256_cmpgt_epi32(bin, zero)));
                _mm256_store_si256(reinterpret_cast<__m256i*>(binOf), bin);
                for (; mask != 0; mask &= mask - 1) ++bins[binOf[__builtin_ctz(mask)]];
            }
        }
    }
}
#endif

}  // namespace

void Fluids::_calculate_densities() {
    mLaidCount = 0;
    _gatherStep();
    mPairCount = 0;
    mRunCount = 0;
    mCutLaid = -1;
    // Without a layout (lists changed behind the fluids' back) no particle
    // is visited.
    if (_layOutCells()) {
        _searchPairs();
        _finishDensities();
        _contactsAndSplashes();
    }
    _clearLayout();
}

// The pair cap. Cutting the search short where the pairs fill the array
// leaves every pair among the particles laid out after that point unfound:
// in layout order that is a solid band of the fluid's last columns, inside
// which nothing holds particles apart (no pressure, no spacing) or up (no
// gravity). The spacing passes and the pressure along the band's edge push
// its particles one way only, into the band, and they pile up there, on one
// another and against the walls; once the cut moves and the pile is
// searched, its near densities give pushes of thousands of units, the
// faster fluid finds more pairs, the cut comes earlier and the band grows.
// So a step with more pairs than the cap narrows the reach instead: it
// counts the pairs by how far apart their ends are and keeps, for every
// particle alike, those closer than the widest narrowed reach whose pairs
// fit (the weakest pairs go: a pair at the edge of the radius weighs
// nothing, and one at 0.7 of it q^2 = 0.09). Every particle is then visited,
// with gravity, its nearest pairs and its spacing. Only when even a
// sixty-fourth of the reach holds more pairs than the cap (particles piled
// on one point) does the search still stop at the cap.
//
// A fluid over the cap stays over it, and its narrowed reach mostly holds
// from one step to the next (in the benchmark's boxes about nine steps in
// ten) or moves by a sixty-fourth. So a step after one that narrowed
// searches at that reach and counts on the side the pairs within a
// sixty-fourth less, one more and two more: that settles whether the reach
// still holds (the search is the step's) or moves by one (one more search),
// and only otherwise does the step count every pair by distance. The count
// walks every candidate again and costs about half a search; the side
// counts cost a few instructions a group of candidates. With radii tuned
// apart the step counts before it searches.
void Fluids::_searchPairs() {
    const int laid = mLaidCount;
    // The fluids share one radius unless tuned apart.
    const float reach = mFluids[0].mHSquared;
    bool uniform = true;
    for (const Fluid& fluid : mFluids) uniform = uniform && fluid.mHSquared == reach;
    PairScan scan = {mLaidX.data(),     mLaidY.data(),     mLaidId.data(),     mLaidFlags.data(),
                     mLaidReach.data(), mCellStart.data(), mStepColumn.data(), mStepRow.data(),
                     mGrid->mRows,      mGrid->mColumns,   mH,                 reach,
                     {reach, reach, reach}};
#if defined(TOVIK_FLUIDS_WIDE)
    const bool wide = FluidsVectorWidth::wide();
#else
    const bool wide = false;
#endif
    const PairSink sink = {mPairA.get(), mPairB.get(), mPairBLaid.get(), mPairDistance.get(), mPairQ.get(),
                           mPairDirection.get(), mHits.data()};
    // The reach narrowed to steps, from the fluids' radii, so that it can be
    // set again.
    auto narrow = [&](int steps) {
        scan.reach = narrowedReach(reach, steps);
        for (int b = 0; b < 3; ++b) {
            const int band = std::min(steps + (b == 0 ? -1 : b), static_cast<int>(kReachSteps));
            scan.bandReach[b] = narrowedReach(reach, std::max(band, 0));
        }
        if (uniform) return;
        for (int e = 0; e < laid; ++e) {
            const int self = mLaidId[e];
            const int fluid = (self >= mCapacity) + (self >= 2 * mCapacity);
            mLaidReach[e] = narrowedReach(mFluids[fluid].mHSquared, steps);
        }
    };
    // With bands (one radius only) the search also counts them.
    auto search = [&](int steps, ReachBands* bands = nullptr) {
        narrow(steps);
        std::fill(mLaidDensity.begin(), mLaidDensity.begin() + laid, 0.0f);
        std::fill(mLaidNearDensity.begin(), mLaidNearDensity.begin() + laid, 0.0f);
        SearchRecord r = {mLaidId.data(), mLaidDensity.data(), mLaidNearDensity.data(), mRunSelf.data(),
                          mRunLaid.data(), mRunStart.data(), mRunEnd.data(), 0, 0, -1};
        if (bands)
            searchLayout<true, true>(scan, sink, r, wide, laid, mMaxPairs, bands);
        else if (uniform)
            searchLayout<true>(scan, sink, r, wide, laid, mMaxPairs);
        else
            searchLayout<false>(scan, sink, r, wide, laid, mMaxPairs);
        mRunCount = r.runs;
        mPairCount = r.stored;
        mCutLaid = r.cutLaid < 0 ? laid - 1 : r.cutLaid;
        return r.cutLaid >= 0;
    };
    // The widest narrowed reach whose pairs fit, else the narrowest.
    auto fitting = [&]() {
        narrow(kReachSteps);
        unsigned bins[kReachSteps] = {};
#if defined(TOVIK_FLUIDS_WIDE)
        if (wide) {
            if (uniform)
                countByReachWide<true>(scan, laid, bins);
            else
                countByReachWide<false>(scan, laid, bins);
        } else
#endif
        if (uniform)
            countByReach<true>(scan, mHits.data(), laid, bins);
        else
            countByReach<false>(scan, mHits.data(), laid, bins);
        unsigned fit = 0;
        int steps = 0;
        while (steps < kReachSteps && fit + bins[steps] <= mMaxPairs) fit += bins[steps++];
        return std::max(steps, 1);
    };
    if (mReachSteps < kReachSteps && uniform) {
        const int steps = mReachSteps;
        ReachBands bands = {{0, 0, 0}};
        const bool over = search(steps, &bands);
        const unsigned* within = bands.within;
        // The widest reach that fits where the side counts settle it, else 0.
        // Over the cap at the narrowest reach the search stops at the cap.
        int fit = 0;
        if (over)
            fit = steps == 1 ? 1 : (within[0] <= mMaxPairs ? steps - 1 : 0);
        else if (within[1] > mMaxPairs)
            fit = steps;
        else if (steps + 1 == kReachSteps)
            fit = kReachSteps;
        else if (within[2] > mMaxPairs)
            fit = steps + 1;
        if (fit == steps) return;
        mReachSteps = fit != 0 ? fit : fitting();
        search(mReachSteps);
        return;
    }
    // After a step that narrowed, with radii tuned apart: count before
    // searching.
    if (mReachSteps < kReachSteps) {
        mReachSteps = fitting();
        search(mReachSteps);
        return;
    }
    if (search(kReachSteps)) {
        mReachSteps = fitting();
        if (mReachSteps < kReachSteps) search(mReachSteps);
    }
}

void Fluids::_finishDensities() {
    // Every particle the search visited (up to the one whose pairs met the
    // cap) gets gravity; the force pass starts from there.
    const float gravityX = mGravityDirection.X * mGravity.X;
    const float gravityY = mGravityDirection.Y * mGravity.Y;
    const float scale[TK::NumFluidTypes] = {mFluids[0].mGravityScale, mFluids[1].mGravityScale,
                                            mFluids[2].mGravityScale};
    const int* laidId = mLaidId.data();
    const float* mass = mStepMass.data();
    const Vector2* force = mStepForce.data();
    const float* density = mLaidDensity.data();
    const float* nearDensity = mLaidNearDensity.data();
    Vector2* laidForce = mLaidForce.data();
    const int capacity = mCapacity;
    for (int e = 0; e < mLaidCount; ++e) {
        const int self = laidId[e];
        Vector2 f = force[self];
        if (e <= mCutLaid) {
            const int fluid = (self >= capacity) + (self >= 2 * capacity);
            f.X -= gravityX * mass[self] * scale[fluid];
            f.Y -= gravityY * mass[self] * scale[fluid];
        }
        laidForce[e] = f;
        mStepDensity[self] = density[e];
        mStepNearDensity[self] = nearDensity[e];
    }
}

void Fluids::_contactsAndSplashes() {
    // Both follow the pair list, each pair seen from its lower end: contacts
    // report at most one per particle and step (the first met), and splashes
    // draw from the generator in pair order.
    bool contacts = false;
    bool splashes[TK::NumFluidTypes];
    bool anySplash = false;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        splashes[f] = mFluids[f].mSplashBubbles && mFluids[f].mSplashSpeed < mFastestSpeed;
        anySplash = anySplash || splashes[f];
    }
    for (CollisionBehavior* b : mBehaviorTable) contacts = contacts || b != nullptr;
    if (!contacts && !anySplash) return;
    const int* pairB = mPairB.get();
    if (contacts) {
        std::fill(mReported.begin(), mReported.end(), static_cast<uint8_t>(0));
        const float* distance = mPairDistance.get();
        for (unsigned run = 0; run < mRunCount; ++run) {
            const int self = mRunSelf[run];
            for (unsigned p = mRunStart[run]; p < mRunEnd[run]; ++p) {
                if (!(distance[p] < mCollisionDistance)) continue;
                const int other = pairB[p];
                const int low = std::min(self, other), high = std::max(self, other);
                if (mReported[low]) continue;
                CollisionBehavior* behavior =
                    mBehaviorTable[_describe(low).fluid * TK::NumFluidTypes + _describe(high).fluid];
                if (behavior == nullptr) continue;
                _reportContact(behavior, low, high);
                mReported[low] = 1;
            }
        }
    }
    if (anySplash) {
        // Only a pair with an end faster than the splash speed can splash.
        float slowest = mFastestSpeed;
        for (int f = 0; f < TK::NumFluidTypes; ++f)
            if (splashes[f]) slowest = std::min(slowest, mFluids[f].mSplashSpeed);
        const float* speed = mStepSpeed.data();
        for (unsigned run = 0; run < mRunCount; ++run) {
            const int self = mRunSelf[run];
            const bool selfFast = slowest < speed[self];
            for (unsigned p = mRunStart[run]; p < mRunEnd[run]; ++p) {
                const int other = pairB[p];
                if (!selfFast && !(slowest < speed[other])) continue;
                const int low = std::min(self, other), high = std::max(self, other);
                const int lowFluid = _describe(low).fluid;
                const float splashSpeed = mFluids[lowFluid].mSplashSpeed;
                if (splashes[lowFluid] && (splashSpeed < speed[low] || splashSpeed < speed[high]))
                    _splash(lowFluid, low, high);
            }
        }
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

namespace {

// What the force passes read.
struct ForceInputs {
    const float* density;
    const float* nearDensity;
    const Vector2* vel;
    const float* drag;  // per step id: viscosity x mass x 0.5 / dt x 0.5
    const int* pairA;
    const int* pairB;
    const float* pairQ;
    const Vector2* direction;
    int capacity;
    // Per fluid, halved: the push is shared half and half by the two ends.
    float halfStiffness[TK::NumFluidTypes];
    float halfNearStiffness[TK::NumFluidTypes];
    float twiceRest[TK::NumFluidTypes];
};

// What pair p (first end a, other end b) adds to the force of each end: the
// pressure push along the pair, with the lower fluid's material, and the
// viscosity pull towards the pair's mean velocity, (other's velocity - own)
// x q x drag, only while the two move the same way (a factor of 0 or 1, not a
// branch: the test goes either way about half the time).
struct PairTerms {
    Pair2 first;
    Pair2 other;
};

inline PairTerms pairTerms(const ForceInputs& in, unsigned p, int a, int b) {
    const int low = std::min(a, b);
    const int m = (low >= in.capacity) + (low >= 2 * in.capacity);
    const float q = in.pairQ[p];
    const float push = q * in.halfStiffness[m] * (in.density[a] + in.density[b] - in.twiceRest[m]) +
                       q * q * in.halfNearStiffness[m] * (in.nearDensity[a] + in.nearDensity[b]);
    const Pair2 pushed = mul2(load2(in.direction + p), splat2(push));
    const Pair2 velA = load2(in.vel + a);
    const Pair2 velB = load2(in.vel + b);
    const Pair2 towardsB = mul2(sub2(velB, velA), movingTogether(velA, velB));
    return PairTerms{sub2(mul2(towardsB, splat2(q * in.drag[a])), pushed),
                     sub2(pushed, mul2(towardsB, splat2(q * in.drag[b])))};
}

}  // namespace

void Fluids::_calculate_pair_forces(float dt) {
    const float perStep = 0.5f / dt * 0.5f;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const int first = _stepId(f, 0);
        const float viscosity = TK::FluidDescriptions[f].mViscosity;
        for (int i = first; i < first + mStepSlots[f]; ++i) mStepDrag[i] = viscosity * mStepMass[i] * perStep;
    }
    ForceInputs in = {mStepDensity.data(), mStepNearDensity.data(), mStepVel.data(), mStepDrag.data(),
                      mPairA.get(), mPairB.get(), mPairQ.get(), mPairDirection.get(), mCapacity, {}, {}, {}};
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        in.halfStiffness[f] = 0.5f * mFluids[f].mStiffness;
        in.halfNearStiffness[f] = 0.5f * mFluids[f].mNearStiffness;
        in.twiceRest[f] = 2.0f * mFluids[f].mRestDensity;
    }
    const int* pairBLaid = mPairBLaid.get();
    Vector2* force = mLaidForce.data();
    // Pair by pair, each adding to both ends, by layout index. A run's first
    // end keeps its force in registers (no pair of the run has it as its
    // other end).
    for (unsigned run = 0; run < mRunCount; ++run) {
        const int e = mRunLaid[run];
        const int self = mRunSelf[run];
        Pair2 forceA = load2(force + e);
        for (unsigned p = mRunStart[run]; p < mRunEnd[run]; ++p) {
            const PairTerms terms = pairTerms(in, p, self, in.pairB[p]);
            forceA = add2(forceA, terms.first);
            const int other = pairBLaid[p];
            store2(force + other, add2(load2(force + other), terms.other));
        }
        store2(force + e, forceA);
    }
    for (int e = 0; e < mLaidCount; ++e) mStepForce[mLaidId[e]] = force[e];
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
    // The pair list runs through the fluid in space, column by column, and a
    // sweep in one direction pushes the fluid that way a little every time
    // (a column released in a box never settles): every second pass of a
    // step sweeps the list backwards.
    _constrainInOrder(mConstraintPass++ % 2 == 1);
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
void Fluids::_constrainInOrder(bool backwards) {
    Vector2* pos = mStepPos.data();
    const float* mass = mStepMass.data();
    const int* pairB = mPairB.get();
    const float limitSquared = mConstraintDistanceSquared;
    const float limit = mConstraintDistance;
    // One correction, from the positions the earlier ones left.
    auto correct = [&](Vector2& posA, float massA, int other) {
        Vector2 posB = pos[other];
        const Vector2 d = posB - posA;
        const float d2 = d.X * d.X + d.Y * d.Y;
        if (!(d2 < limitSquared)) return;
        const float r = fastSqrt(d2);
        const Vector2 n = (r > 1e-8f) ? d * (1.0f / r) : d;
        const float massB = mass[other];
        const float w = massB / (massA + massB);
        const float c = (limit - r) * TK::CONSTRAINT_RESOLUTION_FACTOR;
        // Old positions stay: the push also becomes next step's velocity.
        posA -= n * c * w;
        posB += n * c * (1.0f - w);
        pos[other] = posB;
    };
    // No pair of a run has its first particle as the other end, so that
    // particle's position can stay in registers through the run.
    if (!backwards) {
        for (unsigned run = 0; run < mRunCount; ++run) {
            const int self = mRunSelf[run];
            Vector2 posA = pos[self];
            const float massA = mass[self];
            for (unsigned p = mRunStart[run]; p < mRunEnd[run]; ++p) correct(posA, massA, pairB[p]);
            pos[self] = posA;
        }
        return;
    }
    for (unsigned run = mRunCount; run-- > 0;) {
        const int self = mRunSelf[run];
        Vector2 posA = pos[self];
        const float massA = mass[self];
        for (unsigned p = mRunEnd[run]; p-- > mRunStart[run];) correct(posA, massA, pairB[p]);
        pos[self] = posA;
    }
}

}  // namespace Tovik
