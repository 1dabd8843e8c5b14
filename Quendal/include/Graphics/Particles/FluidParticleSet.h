#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleFreeList.h"
#include "Graphics/Particles/VerletIntegrator.h"
#include "Graphics/SpriteBatchVertex.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Quendal {

// A fixed-capacity pool of fluid particles: slots handed out and taken back
// through a free list, a position-Verlet step, and a writer that turns every
// live particle into a teardrop of ten strip vertices. The game's fluid solver
// owns one set per fluid and does the physics; the set knows nothing of fluids.
//
// Layout: structure of arrays. A particle is slot i across the arrays below.
// The alternative, one record of about 150 bytes per particle, puts a particle
// on three cache lines while the solver's passes each read only one or two of
// its fields (positions for the neighbour search and density, velocities for
// viscosity, the four Verlet vectors for the step); with separate arrays each
// pass streams through exactly the bytes it uses, and 400 positions are 3.2 KB.
// Every array has mCapacity entries from initParticles on and is never resized
// again, so nothing allocates per particle or per step, and indices into the
// arrays stay valid for the life of the set.
class FluidParticleSet {
public:
    static const int kTrailLength = 8;
    typedef std::array<Vector2, kTrailLength> Trail;

    // The record handed to mUpdateCallback after every update.
    struct UpdateCallbackParameters {
        FluidParticleSet* mSet;
    };

    // Octagon corner offsets and their texture coordinates, in triangle-strip
    // (zig-zag) order; each UV is (offset + 1) / 2.
    static const Vector2 mTeardropOffsets[8];
    static const Vector2 mTeardropUVs[8];

    FluidParticleSet() = default;
    FluidParticleSet(const FluidParticleSet&) = delete;
    FluidParticleSet& operator=(const FluidParticleSet&) = delete;

    // Creates count free slots, listed 0 to count - 1. Called once, right after
    // construction; a set that already has slots keeps them and logs an error
    // (a second call would list every index twice).
    void initParticles(unsigned count);

    // Takes the first free slot. With none left: logs "No more free
    // particles!!!", outIndex -1, false. mHighlight and mDrawKey keep the slot's
    // previous values.
    bool addParticle(float mass, const Vector2& pos, const Vector2& size, int& outIndex);
    bool addParticle(float mass, const Vector2& pos, const Vector2& oldPos, const Vector2& size, const Vector2& vel,
                     const Vector2& force, int& outIndex);

    // Frees a live slot (dead or out-of-range slots are ignored, so a double
    // removal cannot corrupt the free list) and lowers mHighestIndex past dead
    // slots when the highest one went.
    void removeParticle(int index);

    // One Verlet step of every live particle under its accumulated force,
    // which is cleared; then mUpdateCallback.
    void updateParticles(float dt);

    // Two-colour writer: colour by density between a and b, then towards
    // highlight by mHighlight. Writes ten vertices per drawn particle at
    // verts[count] on and advances count; the caller sizes verts to ten per slot.
    // A slot i is drawn when alive, its mDrawKey equals key, and (i mod every)
    // is 0 with pick true or not 0 with pick false.
    void drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, const Color& a, const Color& b,
                            float densityMin, float densityMax, int every, bool pick, int trailStep, float pad,
                            const Color& highlight, int key);
    // Three-colour writer: cold below zero temperature, hot above, else neutral.
    void drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, const Color& cold,
                            const Color& neutral, const Color& hot, int every, bool pick, int trailStep, float pad,
                            int key);

    // One teardrop: head at the particle, stretched back through middle to
    // tail; colour packed R in the lowest byte.
    void _drawIntoVertBuffer(PositionTextureColorVert* verts, unsigned& count, unsigned colour,
                             const Vector2& head, const Vector2& middle, const Vector2& tail, float radius,
                             float pad);

    // The particles, one entry per slot.
    std::vector<Vector2> mPos;
    std::vector<Vector2> mOldPos;   // before the last step
    std::vector<Vector2> mVel;      // written by each step
    std::vector<Vector2> mForce;    // accumulated for the next step, cleared by it
    std::vector<Vector2> mSize;     // x is the teardrop's diameter
    std::vector<float> mMass;
    std::vector<float> mInvMass;
    std::vector<float> mLife;       // general timer; the solver's orphan timer
    // 0 or 1. Bytes rather than vector<bool>, whose proxy bits cost a shift and
    // a mask on every read of the hot loops.
    std::vector<uint8_t> mAlive;
    std::vector<uint8_t> mUserFlag;  // set on add; meaning is the owner's
    std::vector<Trail> mTrail;       // recent positions, newest first
    std::vector<float> mDensity;
    std::vector<float> mNearDensity;
    std::vector<float> mTemperature;  // its sign picks the three-colour colour
    std::vector<float> mHighlight;    // blend towards the highlight, limited to 1
    std::vector<int> mDrawKey;        // drawn only when equal to the key asked for
    std::vector<int> mCellIndex;      // fluid-grid cell listing the particle

    ParticleFreeList mFreeList;
    // Highest slot that may be alive. Starts at 0, so loops to it always visit
    // slot 0 (which is why they also test mAlive).
    int mHighestIndex = 0;
    int mCount = 0;
    int mCapacity = 0;
    VerletIntegrator mIntegrator;
    SharedPtr<Callback> mUpdateCallback;

private:
    bool _isDrawn(int index, int every, bool pick, int key) const;
    void _drawTeardropOf(int index, PositionTextureColorVert* verts, unsigned& count, unsigned colour,
                         int trailStep, float pad);
};

}  // namespace Quendal
