#include "World/Fluids.h"

// Complete type for the texture references the fluids copy and release.
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tovik {

using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Logger;
using Quendal::ValueTweaker;
using Quendal::Vector2;

namespace {

const char* const kFluidsTag = "JDQ";

// Room per cell list for the particles a cell holds in a packed pool, so the
// lists stop growing after the first few steps of a level.
const int kCellListReserve = 8;
const int kContactListReserve = 256;

// What a tuning file may set the solver's values to; anything else is logged
// and ignored where it is bound. The radius is also the grid's cell size: at
// 0.001 a level's grid asked for 245 GB, and below about half a unit the
// neighbour lists of a full level outgrow the pair budget anyway. Above the
// game's 2.5 the densities of a pool at rest jump with the square of the
// radius the moment it is taken (rest density and stiffnesses are the game's
// own), and the pool bursts: a level's 400 settled water particles reach
// 15 units/s at 3, 41 at 3.5, 150 at 5; at 20 the spacing (half the radius)
// fits only some 70 particles in a level, so the water never settles at all.
const float kTunedRadiusMin = 0.5f;
const float kTunedRadiusMax = 3.0f;
const float kTunedCollisionDistanceMax = 20.0f;
const float kTunedGravityMax = 200.0f;  // per component; the game's own is 10
const float kTunedDensityMax = 100.0f;
// A radius that would give the level more cells than this is refused too.
const double kMaxGridCells = 1 << 20;

// Bubble texture index -> group, in the order the textures are loaded:
// three water bubbles, four steam puffs, five ooze, five cold-ooze and five
// hot-ooze bubbles.
const int kBubbleTextureGroups[Fluids::kNumBubbleTextures] = {1, 1, 1, 0, 0, 0, 0, 2, 2, 2, 2,
                                                              2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4};

// Truncate toward zero and limit to [0, last], the way Grid::getCellForPos
// does (limits applied to the float so far-off positions cannot overflow).
inline int clampedCellIndex(float q, int last) {
    float upper = static_cast<float>(last);
    if (!(q <= upper)) q = upper;
    if (!(q >= 0.0f)) q = 0.0f;
    return static_cast<int>(q);
}

}  // namespace

Fluids::Fluids(int capacity, const AABB& bounds, unsigned maxPairs)
    : mFluids(TK::NumFluidTypes),
      mGravityDirection(0.0f, -1.0f),
      mCapacity(capacity > 0 ? capacity : 0),
      mPairCount(0),
      mMaxPairs(maxPairs),
      mBehaviorTable(),
      mBounds(bounds),
      mGravity(TK::GRAVITY),
      mCollisionDistance(TK::COLLISION_DISTANCE),
      mGridH(TK::H_DISTANCE),
      mH(TK::H_DISTANCE),
      mHSquared(TK::H_DISTANCE_SQR),
      mConstraintDistanceSquared(0.0f),
      mConstraintDistance(0.0f),
      mSizeDensityMin(0.0f),
      mSizeDensityMax(1.0f),
      mBubbles(kBubbleCapacity),
      mBubbleTextureGroup(),
      mBubbleSpawnCounter(0) {
    if (capacity < 0)
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids: negative capacity %d, using 0\n", capacity);

    ValueTweaker::mapTweakableValue("GRAVITY", &mGravity, this, -kTunedGravityMax, kTunedGravityMax);
    ValueTweaker::mapTweakableValue("COLLISION_DISTANCE", &mCollisionDistance, this, 0.0f,
                                    kTunedCollisionDistanceMax);
    ValueTweaker::mapTweakableValue("H_DISTANCE", &mH, this, kTunedRadiusMin, kTunedRadiusMax);
    // The squared radius follows the radius; a value of its own in the file
    // lands here only to be reported (_acceptTunedRadius). NaN: none came.
    mTunedHSquared = std::numeric_limits<float>::quiet_NaN();
    ValueTweaker::mapTweakableValue("H_DISTANCE_SQR", &mTunedHSquared, this, kTunedRadiusMin * kTunedRadiusMin,
                                    kTunedRadiusMax * kTunedRadiusMax);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MIN", &mSizeDensityMin, this, 0.0f, kTunedDensityMax);
    ValueTweaker::mapTweakableValue("PARTICLE_SIZE_DENSITY_MAX", &mSizeDensityMax, this, 0.0f, kTunedDensityMax);
    _acceptTunedRadius();

    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        Fluid& fluid = mFluids[f];
        fluid.mParticles.reset(new FluidParticleSet());
        fluid.mParticles->initParticles(static_cast<unsigned>(mCapacity));
        // Steam drifts: more damping keeps its puffs from sailing off.
        if (f == TK::FT_Steam) fluid.mParticles->mIntegrator.mDamping = 0.01f;
        static_cast<TK::FluidDescription&>(fluid) = TK::FluidDescriptions[f];
    }
    _deriveFromRadius();
    _initStepArrays();

    _initFluidsWithBounds(bounds);
    _initParticles();

    mContactList.reserve(kContactListReserve);
    mRecordsCopy.reserve(TK::DEFAULT_COLLISION_RECORD_AMOUNT);
}

Fluids::~Fluids() {
    for (CollisionBehavior* behavior : mCollisionBehaviors) delete behavior;
    mCollisionBehaviors.clear();
    ValueTweaker::removeMappingsForOwner(this);
}

bool Fluids::_isValid(const ParticleDescription& d) const {
    return d.fluid >= 0 && d.fluid < TK::NumFluidTypes && d.index >= 0 && d.index < mCapacity;
}

// ---------------------------------------------------------------------------
// Particles

int Fluids::addParticle(int fluid, float mass, const Vector2& pos, float temperature) {
    if (fluid < 0 || fluid >= TK::NumFluidTypes) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::addParticle: no fluid %d\n", fluid);
        return -1;
    }
    Fluid& f = mFluids[fluid];
    FluidParticleSet& set = *f.mParticles;
    int index = -1;
    if (!set.addParticle(mass, pos, Vector2(1.0f, 1.0f), index)) return -1;
    set.mSize[index] = Vector2(f.mSizeMin, f.mSizeMin);
    set.mTemperature[index] = temperature;
    set.mLife[index] = 0.0f;
    set.mCellIndex[index] = kNotListed;
    return index;
}

int Fluids::addParticle(int fluid, float mass, const Vector2& pos, const Vector2& previousPos, float temperature) {
    if (fluid < 0 || fluid >= TK::NumFluidTypes) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::addParticle: no fluid %d\n", fluid);
        return -1;
    }
    Fluid& f = mFluids[fluid];
    FluidParticleSet& set = *f.mParticles;
    int index = -1;
    if (!set.addParticle(mass, pos, previousPos, Vector2(1.0f, 1.0f), Vector2(), Vector2(), index)) return -1;
    set.mSize[index] = Vector2(f.mSizeMin, f.mSizeMin);
    set.mTemperature[index] = temperature;
    set.mLife[index] = 0.0f;
    set.mCellIndex[index] = kNotListed;
    return index;
}

void Fluids::removeParticle(const ParticleDescription& d) {
    if (!_isValid(d)) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::removeParticle: no particle (%d, %d)\n", d.fluid,
                       d.index);
        return;
    }
    mFluids[d.fluid].mParticles->removeParticle(d.index);
    _unlistParticle(d.fluid, d.index);
}

void Fluids::changeParticleToFluidType(int newFluid, const ParticleDescription& d) {
    if (!_isValid(d) || newFluid < 0 || newFluid >= TK::NumFluidTypes) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR,
                       "Fluids::changeParticleToFluidType: no particle (%d, %d) or fluid %d\n", d.fluid, d.index,
                       newFluid);
        return;
    }
    FluidParticleSet& from = *mFluids[d.fluid].mParticles;
    // A dead handle has nothing to convert; copying its stale slot would make
    // a particle out of nothing (a pool converted twice, say).
    if (!from.mAlive[d.index]) return;

    FluidParticleSet& to = *mFluids[newFluid].mParticles;
    const int i = d.index;
    int n = -1;
    if (to.addParticle(mFluids[newFluid].mMass, from.mPos[i], from.mOldPos[i], from.mSize[i], from.mVel[i],
                       from.mForce[i], n)) {
        // The new particle's life stays the set's -1: an ooze orphan timer then
        // starts a second behind, which the fluid's tuning expects.
        to.mTemperature[n] = from.mTemperature[i];
        to.mDensity[n] = from.mDensity[i];
        to.mNearDensity[n] = from.mNearDensity[i];
        const int cell = from.mCellIndex[i];
        to.mCellIndex[n] = cell;
        if (cell != kNotListed) {
            ParticleList& list = mParticleGrid.mData[cell];
            list.erase(std::remove(list.begin(), list.end(), d), list.end());
            list.push_back(ParticleDescription(newFluid, n));
            from.mCellIndex[i] = kNotListed;
        }
    }
    removeParticle(d);
}

Quendal::FluidParticleSet* Fluids::getParticlesForFluid(int fluid) {
    if (fluid < 0 || fluid >= TK::NumFluidTypes) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::getParticlesForFluid: no fluid %d\n", fluid);
        return nullptr;
    }
    return mFluids[fluid].mParticles.get();
}

Fluids::ParticleList& Fluids::getParticleListForFluidCell(GridCell& cell) {
    assert(cell.X >= 0 && cell.X < mParticleGrid.mWidth && cell.Y >= 0 && cell.Y < mParticleGrid.mHeight);
    return mParticleGrid.mData[cell.X + cell.Y * mParticleGrid.mWidth];
}

void Fluids::getBoundaryFluidCellsForAABB(const AABB& box, GridCell& low, GridCell& high) {
    GridCell a = mGrid->getCellForPos(box.Min);
    GridCell b = mGrid->getCellForPos(box.Max);
    low = GridCell(std::min(a.X, b.X), std::min(a.Y, b.Y));
    high = GridCell(std::max(a.X, b.X), std::max(a.Y, b.Y));
}

void Fluids::addCollisionBehavior(int fluidA, int fluidB, CollisionBehavior* b) {
    if (b == nullptr) return;
    // The destructor deletes every registered object once, so an object
    // registered again only takes its new table entries.
    if (std::find(mCollisionBehaviors.begin(), mCollisionBehaviors.end(), b) == mCollisionBehaviors.end()) {
        b->mRecords.reserve(TK::DEFAULT_COLLISION_RECORD_AMOUNT);
        mCollisionBehaviors.push_back(b);
    }
    if (fluidA < 0 || fluidA >= TK::NumFluidTypes || fluidB < 0 || fluidB >= TK::NumFluidTypes) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::addCollisionBehavior: no fluid pair (%d, %d)\n", fluidA,
                       fluidB);
        return;
    }
    mBehaviorTable[fluidA * TK::NumFluidTypes + fluidB] = b;
    mBehaviorTable[fluidB * TK::NumFluidTypes + fluidA] = b;
}

void Fluids::addContact(const ParticleDescription& d, float factor, int count) {
    if (!_isValid(d)) {
        Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids::addContact: no particle (%d, %d)\n", d.fluid, d.index);
        return;
    }
    if (count <= 0) return;
    mContactList.push_back(ContactRecord{d, factor, count});
}

Fluids::NeighborPair Fluids::getPair(unsigned i) const {
    assert(i < mPairCount);
    const unsigned p = i;
    // Turned so that a is the lower fluid's end (or the lower slot's), whose
    // material the pair takes.
    int a = mPairA[p], b = mPairB[p];
    Vector2 direction = mPairDirection[p];
    if (b < a) {
        std::swap(a, b);
        direction = -direction;
    }
    const ParticleDescription da = _describe(a);
    const Fluid& fa = mFluids[da.fluid];
    return NeighborPair{da, _describe(b), fa.mStiffness, fa.mNearStiffness, fa.mRestDensity, mPairDistance[p], mPairQ[p],
                        direction};
}

void Fluids::_initStepArrays() {
    const size_t n = static_cast<size_t>(mCapacity) * TK::NumFluidTypes;
    mStepPos.assign(n, Vector2());
    mStepVel.assign(n, Vector2());
    mStepForce.assign(n, Vector2());
    mStepMass.assign(n, 0.0f);
    mStepDensity.assign(n, 0.0f);
    mStepNearDensity.assign(n, 0.0f);
    mStepTemperature.assign(n, 0.0f);
    mStepSpeed.assign(n, 0.0f);
    mStepDrag.assign(n, 0.0f);
    mStepColumn.assign(n, 0);
    mStepRow.assign(n, 0);
    // Padded: the neighbour search reads and packs candidates in groups of
    // up to kLanes.
    mLaidX.assign(n + kLanes, 0.0f);
    mLaidY.assign(n + kLanes, 0.0f);
    mLaidId.assign(n + kLanes, 0);
    mLaidFlags.assign(n + kLanes, 0);
    mLaidReach.assign(n + kLanes, 0.0f);
    mOccupied.reserve(n);
    mOccupiedKey.reserve(n);
    mRunSelf.assign(n, 0);
    mRunLaid.assign(n, 0);
    mRunStart.assign(n, 0);
    mRunEnd.assign(n, 0);
    mLaidDensity.assign(n, 0.0f);
    mLaidNearDensity.assign(n, 0.0f);
    mLaidForce.assign(n, Vector2());
    mReported.assign(n, 0);
    // Padded: the pair passes write and read them in groups of kLanes.
    const size_t pairs = static_cast<size_t>(mMaxPairs) + kLanes;
    mPairA.reset(new int[pairs]());
    mPairB.reset(new int[pairs]());
    mPairDistance.reset(new float[pairs]());
    mPairQ.reset(new float[pairs]());
    mPairDirection.reset(new Vector2[pairs]);
    mPairBLaid.reset(new int[pairs]());
    mHits.assign(n + kLanes, 0);
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        mStepSlots[f] = 0;
    }
}

// ---------------------------------------------------------------------------
// Grid

void Fluids::_initFluidsWithBounds(const AABB& bounds) {
    _setGridSize(bounds);
    _fillNeighborGrid();
    mGridH = mH;
}

void Fluids::_setGridSize(const AABB& bounds) {
    const float width = bounds.Max.X - bounds.Min.X;
    const float height = bounds.Min.Y - bounds.Max.Y;  // negative: rows run down from the top edge
    // At least one cell each way: a level narrower than H (or a huge tuned H)
    // would otherwise leave a grid with no cells, and every lookup would index
    // an empty array.
    const int columns = std::max(1, static_cast<int>(std::floor(std::fabs(width) / mH)));
    const int rows = std::max(1, static_cast<int>(std::floor(std::fabs(height) / mH)));
    const Vector2 origin(bounds.Min.X, bounds.Max.Y);
    if (mGrid)
        mGrid->_setGridResolution(origin, width, height, columns, rows);
    else
        mGrid.reset(new Grid(origin, width, height, columns, rows));

    mNeighborGrid.resize(columns, rows);
    mParticleGrid.resize(columns, rows);
    const int cells = columns * rows;
    for (int c = 0; c < cells; ++c) mParticleGrid.mData[c].reserve(kCellListReserve);
    mCellStart.assign(static_cast<size_t>(cells) + 1, 0);
    mCellCount.assign(static_cast<size_t>(cells), 0);
}

void Fluids::_fillNeighborGrid() {
    const int columns = mNeighborGrid.mWidth;
    const int rows = mNeighborGrid.mHeight;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            NeighborList& list = mNeighborGrid.mData[x + y * columns];
            list.count = 0;
            for (int i = x - 1; i <= x + 1; ++i) {
                for (int j = y - 1; j <= y + 1; ++j) {
                    if (i < 0 || i >= columns || j < 0 || j >= rows) continue;
                    list.cells[list.count++] = i + j * columns;
                }
            }
        }
    }
}

void Fluids::_rebuildGrid() {
    _deriveFromRadius();
    _setGridSize(mBounds);
    // The new lists are empty: every particle is listed again by the next
    // grid upkeep, whatever its old index was.
    for (Fluid& fluid : mFluids) {
        std::vector<int>& cells = fluid.mParticles->mCellIndex;
        std::fill(cells.begin(), cells.end(), kNotListed);
    }
    _fillNeighborGrid();
    mGridH = mH;
}

void Fluids::_deriveFromRadius() {
    // Every length of the pair search is H: the grid's cell (so that the 3 x 3
    // block holds every particle in reach), the reach itself (H squared, for
    // every fluid), the q = 1 - r / H of each pair and the spacing. Tuned
    // apart, they break the water: a reach wider than the cell loses pairs at
    // random across cell borders, and q goes negative past H. So one radius
    // sets them all, in the step that takes it.
    mHSquared = mH * mH;
    for (Fluid& fluid : mFluids) {
        fluid.mH = mH;
        fluid.mHSquared = mHSquared;
    }
    mConstraintDistance = mH * TK::CONSTRAINT_DISTANCE_FACTOR;
    mConstraintDistanceSquared = mConstraintDistance * mConstraintDistance;
}

void Fluids::_acceptTunedRadius() {
    // H is a tweakable: one that failed to parse arrives as 0 and would divide
    // by zero in the grid and in every pair's q, and a tiny one would size the
    // grid past any memory, so only a radius in the tuning range whose grid
    // stays bounded is taken. The radius the grid was built with stays.
    if (mH != mGridH) {
        const double cells = std::fabs(double(mBounds.Max.X - mBounds.Min.X) / mH) *
                             std::fabs(double(mBounds.Max.Y - mBounds.Min.Y) / mH);
        if (!(mH >= kTunedRadiusMin && mH <= kTunedRadiusMax && cells <= kMaxGridCells)) {
            Logger::printf(kFluidsTag, Logger::SEV_ERROR, "Fluids: ignoring interaction radius %f, keeping %f\n",
                           static_cast<double>(mH), static_cast<double>(mGridH));
            mH = mGridH;
        }
    }
    // A file that still sets the square on its own is told once per reading
    // when it disagrees with the radius (files written before it followed H).
    if (mTunedHSquared == mTunedHSquared) {
        const float square = mH * mH;
        if (std::fabs(mTunedHSquared - square) > square * 1e-4f)
            Logger::printf(kFluidsTag, Logger::SEV_ERROR,
                           "Fluids: H_DISTANCE_SQR follows H_DISTANCE (%f): ignoring %f, using %f\n",
                           static_cast<double>(mH), static_cast<double>(mTunedHSquared), static_cast<double>(square));
        mTunedHSquared = std::numeric_limits<float>::quiet_NaN();
    }
}

void Fluids::_listParticle(int fluid, int index, int cell) {
    mParticleGrid.mData[cell].push_back(ParticleDescription(fluid, index));
}

void Fluids::_unlistParticle(int fluid, int index) {
    int& cell = mFluids[fluid].mParticles->mCellIndex[index];
    if (cell == kNotListed) return;
    if (cell >= 0 && cell < mParticleGrid.mWidth * mParticleGrid.mHeight) {
        ParticleList& list = mParticleGrid.mData[cell];
        list.erase(std::remove(list.begin(), list.end(), ParticleDescription(fluid, index)), list.end());
    }
    cell = kNotListed;
}

void Fluids::_updateFluidGrid() {
    mStats.nonFinite = 0;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids[f].mParticles;
        if (set.mCount <= 0) continue;
        int i = 0;
#if defined(__SSE2__)
        i = _findCellsOfFour(f);
#endif
        for (; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            if (!_isFinite(set.mPos[i], set.mVel[i]))
                _takeOutNonFinite(f, i);
            else
                _keepInCell(f, i, _cellOf(set.mPos[i], _stepId(f, i)));
        }
    }
    if (mStats.nonFinite > 0) {
        mStats.nonFiniteTotal += mStats.nonFinite;
        Logger::printf(kFluidsTag, Logger::SEV_ERROR,
                       "Fluids: %d particles whose position or velocity is not finite taken out of the step\n",
                       mStats.nonFinite);
    }
}

bool Fluids::_isFinite(const Vector2& pos, const Vector2& vel) {
    // x - x is 0 for a finite x and NaN for an infinite or NaN one.
    return (pos.X - pos.X) + (pos.Y - pos.Y) + (vel.X - vel.X) + (vel.Y - vel.Y) == 0.0f;
}

void Fluids::_takeOutNonFinite(int fluid, int index) {
    // Clamped to a cell, every such particle would land in the same edge
    // cell, and the search would pair them all with each other every step:
    // nothing brings a NaN back, so the particle goes.
    removeParticle(ParticleDescription(fluid, index));
    ++mStats.nonFinite;
}

int Fluids::_cellOf(const Vector2& pos, int stepId) {
    const Grid& g = *mGrid;
    const int x = clampedCellIndex((pos.X - g.mOrigin.X) / g.mCellWidth, g.mColumns - 1);
    const int y = clampedCellIndex((pos.Y - g.mOrigin.Y) / g.mCellHeight, g.mRows - 1);
    mStepColumn[stepId] = x;
    mStepRow[stepId] = y;
    return x + y * g.mColumns;
}

void Fluids::_keepInCell(int fluid, int index, int cell) {
    int& listed = mFluids[fluid].mParticles->mCellIndex[index];
    if (cell == listed) return;
    _unlistParticle(fluid, index);
    listed = cell;
    _listParticle(fluid, index, cell);
}

#if defined(__SSE2__)
int Fluids::_findCellsOfFour(int fluid) {
    // The cells of four slots at a time, computed as Grid::getCellForPos does
    // (the same division, the same clamping: min and max keep a NaN on the
    // upper limit, and truncation takes -0 to 0). Dead slots get a cell too,
    // which nothing reads. Returns the first slot left to the caller.
    FluidParticleSet& set = *mFluids[fluid].mParticles;
    const Grid& g = *mGrid;
    const __m128 origin = _mm_setr_ps(g.mOrigin.X, g.mOrigin.Y, g.mOrigin.X, g.mOrigin.Y);
    const __m128 cellSize = _mm_setr_ps(g.mCellWidth, g.mCellHeight, g.mCellWidth, g.mCellHeight);
    const __m128 lastColumn = _mm_set1_ps(static_cast<float>(g.mColumns - 1));
    const __m128 lastRow = _mm_set1_ps(static_cast<float>(g.mRows - 1));
    const __m128 columns = _mm_set1_ps(static_cast<float>(g.mColumns));
    const __m128 zero = _mm_setzero_ps();
    const Vector2* pos = set.mPos.data();
    const Vector2* vel = set.mVel.data();
    const uint8_t* alive = set.mAlive.data();
    const int* listed = set.mCellIndex.data();
    int* column = mStepColumn.data() + _stepId(fluid, 0);
    int* row = mStepRow.data() + _stepId(fluid, 0);
    int i = 0;
    for (; i <= set.mHighestIndex && i + 4 <= set.mCapacity; i += 4) {
        const float* p = reinterpret_cast<const float*>(pos + i);
        const __m128 q01 = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(p), origin), cellSize);
        const __m128 q23 = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(p + 4), origin), cellSize);
        __m128 x = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        __m128 y = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
        x = _mm_max_ps(_mm_min_ps(x, lastColumn), zero);
        y = _mm_max_ps(_mm_min_ps(y, lastRow), zero);
        const __m128i xi = _mm_cvttps_epi32(x);
        const __m128i yi = _mm_cvttps_epi32(y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(column + i), xi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), yi);
        // Cell numbers are small whole numbers, exact as floats.
        const __m128i cell =
            _mm_cvttps_epi32(_mm_add_ps(_mm_cvtepi32_ps(xi), _mm_mul_ps(_mm_cvtepi32_ps(yi), columns)));
        const __m128i same = _mm_cmpeq_epi32(cell, _mm_loadu_si128(reinterpret_cast<const __m128i*>(listed + i)));
        // Lanes of a slot whose position and velocity are finite (x - x is
        // then 0, else NaN).
        const float* v = reinterpret_cast<const float*>(vel + i);
        const __m128 p01 = _mm_loadu_ps(p), p23 = _mm_loadu_ps(p + 4);
        const __m128 v01 = _mm_loadu_ps(v), v23 = _mm_loadu_ps(v + 4);
        const __m128 sum01 = _mm_add_ps(_mm_sub_ps(p01, p01), _mm_sub_ps(v01, v01));
        const __m128 sum23 = _mm_add_ps(_mm_sub_ps(p23, p23), _mm_sub_ps(v23, v23));
        const __m128 sums = _mm_add_ps(_mm_shuffle_ps(sum01, sum23, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm_shuffle_ps(sum01, sum23, _MM_SHUFFLE(3, 1, 3, 1)));
        const int finite = _mm_movemask_ps(_mm_cmpeq_ps(sums, zero));
        int moved = ~(_mm_movemask_ps(_mm_castsi128_ps(same)) & finite) & 0xF;
        if (moved == 0) continue;
        alignas(16) int cells[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
        for (int k = 0; k < 4; ++k) {
            if (!(moved >> k & 1) || !alive[i + k]) continue;
            if (!(finite >> k & 1))
                _takeOutNonFinite(fluid, i + k);
            else
                _keepInCell(fluid, i + k, cells[k]);
        }
    }
    return i;
}
#endif

// ---------------------------------------------------------------------------
// Bubbles

void Fluids::_initParticles() {
    mBubbles.mIntegrator.mDamping = 0.05f;
    for (int g = 0; g < kNumBubbleGroups; ++g) mBubbleGroups[g].clear();
    for (int t = 0; t < kNumBubbleTextures; ++t) {
        mBubbleTextureGroup[t] = kBubbleTextureGroups[t];
        mBubbleGroups[kBubbleTextureGroups[t]].push_back(t);
    }
    mBubbleSpawnCounter = 0;
}

}  // namespace Tovik
