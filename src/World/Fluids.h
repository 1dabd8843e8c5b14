#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
// Fluid drawing: the render targets and the batch.
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "World/Fluid.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/GridCell.h"
#include "World/IndexGrid.h"
#include "World/ParticleDescription.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tovik {

// The particle fluid of one level: steam, water and black ooze, each a fixed
// pool of particles, stepped together by a density relaxation over the
// neighbour pairs found in a uniform grid of cells one interaction radius wide.
//
// Layout. The particles live in the fluids' FluidParticleSets, one array per
// field. A step first copies what its passes read into arrays indexed by a
// particle's step id (fluid x capacity + slot), so the pair loops index one
// array instead of choosing a fluid's array per endpoint, and copies the
// results (densities, forces) back once. The pairs of the step live here,
// one array per field, a fixed block of mMaxPairs sized at construction: each pass streams only what it reads, and nothing allocates
// per particle or per step. getPair() assembles one NeighborPair record for
// readers that want the whole pair.
//
// The step lays the listed particles out by cell, cells in column-major
// order, each cell's list in list order, and each particle pairs forward:
// with the rest of its cell, the cell below, and the next column's three
// cells (the order is set out in FluidsStep.cpp). The pair order matters: the
// first contact of a particle, the splash draws and every sum follow it. A
// step with more pairs than the cap narrows the reach for every particle
// alike rather than leave the last-laid particles unvisited (FluidsStep.cpp
// says why).
//
// The pairs come in runs, one per particle that found any. No pair of a run
// has that particle as its other end, so the passes over the pairs (densities,
// forces, spacing) keep its sums or position in registers through the run and
// still add every term to every particle in pair order. Several pairs share
// one vector instruction only where their results do not feed each other (the
// search and geometry of four or eight pairs); no sum is ever regrouped, so
// the step gives the same bits as pair-at-a-time loops on either vector width
// (FluidsVectorWidth); FluidsReferenceTest holds it to that.
//
// Every live particle is listed in exactly one cell of mParticleGrid once the
// next step has kept the grid: a new particle, and every particle after a grid
// rebuild, carries kNotListed as its cell index until then. (Starting them at
// cell 0 instead would leave particles that really are in cell 0 unlisted,
// invisible to pairs, contacts and objects.)
//
// One thread: the step's passes that could be shared (the search and the
// pair forces) are under half of it, and a second thread measured no faster
// (docs/performance.md). Not copyable: it owns particle sets, grids and the
// registered collision behaviours.
class Fluids {
public:
    // The in-bounds cells of the 3 x 3 block around one cell, as cell indices
    // (column + row x columns), columns outer, rows inner.
    struct NeighborList {
        int count;
        int cells[9];
    };

    // One neighbour pair; the three material values are those of a's fluid and
    // direction is the unit vector from a to b.
    struct NeighborPair {
        ParticleDescription a;
        ParticleDescription b;
        float stiffness;
        float nearStiffness;
        float restDensity;
        float distance;
        float q;
        Quendal::Vector2 direction;
    };

    // A contact between two particles of a fluid pair someone registered a
    // behaviour for; position is their midpoint when the contact was found.
    struct FluidCollisionRecord {
        ParticleDescription a;
        ParticleDescription b;
        Quendal::Vector2 position;
    };

    // Contacts of one fluid pair, handed to mCallback after each step's density
    // pass as a std::vector<FluidCollisionRecord>* (a copy: the handler may
    // keep or change it). Owned by the Fluids once registered.
    struct CollisionBehavior {
        std::vector<FluidCollisionRecord> mRecords;
        Quendal::SharedPtr<Quendal::Callback> mCallback;
    };

    // An entry of the contact list: for the next count steps, the particle's
    // motion is scaled by factor at the start of the step (previous position :=
    // position + (previous - position) x factor). Objects append one when they
    // place or push a particle, to damp its first steps.
    struct ContactRecord {
        ParticleDescription particle;
        float factor;
        int count;
    };

    typedef std::vector<ParticleDescription> ParticleList;

    static constexpr unsigned kMaxPairs = 4800;
    // Cell index of a particle that no cell lists yet.
    static constexpr int kNotListed = -1;
    static constexpr int kBubbleCapacity = 100;
    static constexpr int kNumBubbleTextures = 22;
    // Bubble groups: 0 steam, 1 water, 2 black ooze, 3 cold ooze, 4 hot ooze.
    static constexpr int kNumBubbleGroups = 5;

    // maxPairs: the pair cap (more than the game's is for measuring larger
    // scenes).
    Fluids(int capacity, const Quendal::AABB& bounds, unsigned maxPairs = kMaxPairs);
    ~Fluids();
    Fluids(const Fluids&) = delete;
    Fluids& operator=(const Fluids&) = delete;

    // Adds a particle at rest; the slot index, or -1 when the fluid is full.
    int addParticle(int fluid, float mass, const Quendal::Vector2& pos, float temperature);
    // The same with a previous position, so it starts moving by
    // (pos - previousPos) per step.
    int addParticle(int fluid, float mass, const Quendal::Vector2& pos, const Quendal::Vector2& previousPos,
                    float temperature);
    // Frees the slot and takes the handle off its cell. Removing a dead
    // particle changes nothing.
    void removeParticle(const ParticleDescription& d);
    // Moves the particle into newFluid with newFluid's mass, keeping its motion,
    // temperature, densities and cell. When newFluid is full the particle is lost.
    void changeParticleToFluidType(int newFluid, const ParticleDescription& d);

    Quendal::FluidParticleSet* getParticlesForFluid(int fluid);
    // The handles listed in a cell of the fluid grid; cell must lie in the grid.
    ParticleList& getParticleListForFluidCell(GridCell& cell);
    // The grid cells of box's corners (clamped to the grid), ordered so that
    // low has the smaller column and row.
    void getBoundaryFluidCellsForAABB(const Quendal::AABB& box, GridCell& low, GridCell& high);
    // Registers b (owned from now on) for the unordered fluid pair.
    void addCollisionBehavior(int fluidA, int fluidB, CollisionBehavior* b);
    // Appends an entry to the contact list.
    void addContact(const ParticleDescription& d, float factor, int count);

    // One physics step of dt seconds.
    void update(float dt);
    // Once per frame: trails, bubble forces, ambient bubbles.
    void updatePerFrame(float dt);
    // One pass of the minimum-spacing constraint over the last step's pairs:
    // in pair order on a step's first pass, backwards on its second, and so
    // on alternately.
    void applyParticleConstraints();

    // Pair i of the current step, i < mPairCount.
    NeighborPair getPair(unsigned i) const;

    std::vector<Fluid> mFluids;  // index = TK::FluidType
    Quendal::Vector2 mGravityDirection;
    int mCapacity;

    // The pairs of the current step, one array per field (see the class
    // comment); endpoints as step ids, a the particle laid out first; room
    // for mMaxPairs and padding.
    std::unique_ptr<int[]> mPairA;
    std::unique_ptr<int[]> mPairB;
    std::unique_ptr<float[]> mPairDistance;
    std::unique_ptr<float[]> mPairQ;
    std::unique_ptr<Quendal::Vector2[]> mPairDirection;
    std::unique_ptr<int[]> mPairBLaid;  // b's layout index
    unsigned mPairCount;
    unsigned mMaxPairs;

    // The pair cap narrows the reach in steps of a sixty-fourth of each
    // fluid's squared radius (see FluidsStep.cpp): mReachSteps is how many
    // the last step's search reached out to (kReachSteps: all of it).
    static constexpr int kReachSteps = 64;
    int mReachSteps = kReachSteps;

    // What the steps met that the game should never see.
    struct StepStats {
        int nonFinite = 0;             // particles taken out by this step for a position or velocity not finite
        long long nonFiniteTotal = 0;  // and by every step so far
    };
    StepStats mStats;

    std::vector<CollisionBehavior*> mCollisionBehaviors;  // owned, in registration order
    CollisionBehavior* mBehaviorTable[TK::NumFluidTypes * TK::NumFluidTypes];  // [a x 3 + b], not owned

    Quendal::AABB mBounds;
    std::unique_ptr<Grid> mGrid;
    IndexGrid<NeighborList> mNeighborGrid;
    IndexGrid<ParticleList> mParticleGrid;

    // Tuning: bound to run-time tweakables, so any of these may change between
    // two steps.
    Quendal::Vector2 mGravity;
    float mCollisionDistance;
    float mGridH;  // the cell size the grid was last built with
    float mH;
    float mHSquared;       // mH squared, never tuned on its own
    float mTunedHSquared;  // where a tuned H_DISTANCE_SQR lands, to be reported and dropped (NaN: none)
    float mConstraintDistanceSquared;
    float mConstraintDistance;
    float mSizeDensityMin;
    float mSizeDensityMax;

    // Decorative bubbles. Each texture index belongs to one group; a bubble's
    // texture index says which fluid it decorates.
    Quendal::ParticleSet mBubbles;
    std::vector<int> mBubbleGroups[kNumBubbleGroups];
    std::array<int, kNumBubbleTextures> mBubbleTextureGroup;
    int mBubbleSpawnCounter;

    std::vector<ContactRecord> mContactList;

    // Fluid drawing (FluidsRender.cpp). The GL objects, render targets and
    // bubble textures are made by the first draw (or recreateGraphicsContext),
    // not by the constructor: a Fluids that only simulates, as in the solver
    // tests and benchmarks, then needs no GL context.
    struct DrawBackgroundParameters {
        Quendal::SpriteBatch* batch;
        Quendal::Vector2 cameraPos;
        Quendal::Vector2 cameraSize;
    };
    void draw(Quendal::SpriteBatch& batch, Quendal::Vector2 cameraPos, Quendal::Vector2 cameraSize);
    void renderOffscreenTargets(int fluid, Quendal::SpriteBatch& batch, const Quendal::Vector2&,
                                const Quendal::Vector2&);
    // After the GL context was lost: forgets the dead targets and makes new
    // buffers and targets.
    void recreateGraphicsContext();
    void _initGraphics();
    void _initVertexBuffer();
    // Points the three client arrays into the bound vertex buffer.
    void _describeVertexBuffer();
    void _setupRenderTextureBuffer();
    void _loadBubbleTextures();
    int _fillVertBuffer(Quendal::FluidParticleSet* set, int start, const Quendal::Color& cold,
                        const Quendal::Color& neutral, const Quendal::Color& hot, float pad, int every, bool pick);
    int _fillVertBuffer(Quendal::FluidParticleSet* set, int start, const Quendal::Color& a, const Quendal::Color& b,
                        float densityMin, float densityMax, float pad, int every, bool pick);
    void _updateDrawBufferSubData(int fluid, bool outline);
    void _buildRefractionGrid(const Quendal::Vector2& cameraPos, const Quendal::Vector2& cameraSize, unsigned char a);

    bool mGraphicsReady = false;
    int mVertsPerFluid = 0;  // ten teardrop vertices per particle slot
    int mVertexCount = 0;    // all three fluids
    std::vector<Quendal::PositionTextureColorVert> mVertices;
    int mDrawCounts[TK::NumFluidTypes] = {0, 0, 0};
    unsigned mVertexArray = 0;  // 0 where the driver has no vertex array objects
    unsigned mVertexBuffer = 0;
    Quendal::SharedPtr<Quendal::RenderTexture2D> mTargetLarge;  // empty on the smallest devices
    Quendal::SharedPtr<Quendal::RenderTexture2D> mTargetSmall;
    std::vector<Quendal::PositionTextureColorVert> mRefractionVerts;
    Quendal::SharedPtr<Quendal::Callback> mDrawBackgroundCallback;  // invoked with DrawBackgroundParameters*
    Quendal::SharedPtr<Quendal::Callback> mDrawRefractionColorCallback;  // kept, never invoked
    Quendal::SharedPtr<Quendal::Callback> mDrawRefractionAlphaCallback;  // kept, never invoked
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mBubbleTextures;
    // Shared by every Fluids; grows 0.1 per refraction grid.
    static float sRefractionPhase;
    // Deletes the vertex array and buffer when the Fluids goes; declared after
    // them so it runs first.
    struct GLObjectReleaser {
        Fluids* owner;
        ~GLObjectReleaser();
    };
    GLObjectReleaser mGLObjectReleaser{this};

private:
    int _stepId(int fluid, int index) const { return fluid * mCapacity + index; }
    ParticleDescription _describe(int stepId) const {
        const int fluid = (stepId >= mCapacity) + (stepId >= 2 * mCapacity);
        return ParticleDescription(fluid, stepId - fluid * mCapacity);
    }
    bool _isValid(const ParticleDescription& d) const;

    void _initFluidsWithBounds(const Quendal::AABB& bounds);
    void _setGridSize(const Quendal::AABB& bounds);
    void _fillNeighborGrid();
    void _rebuildGrid();
    void _deriveFromRadius();
    void _acceptTunedRadius();
    void _updateFluidGrid();
    int _cellOf(const Quendal::Vector2& pos, int stepId);
    void _keepInCell(int fluid, int index, int cell);
    static bool _isFinite(const Quendal::Vector2& pos, const Quendal::Vector2& vel);
    // Removes a particle whose position or velocity is not finite, counted in mStats.
    void _takeOutNonFinite(int fluid, int index);
    int _findCellsOfFour(int fluid);
    void _listParticle(int fluid, int index, int cell);
    void _unlistParticle(int fluid, int index);
    void _initParticles();
    void _initStepArrays();

    void _applyContactList();
    void _gatherStep();
    bool _layOutCells();
    void _clearLayout();
    void _scatterStep();
    void _calculate_densities();
    void _searchPairs();
    void _finishDensities();
    void _contactsAndSplashes();
    void _reportContact(CollisionBehavior* behavior, int stepA, int stepB);
    void _splash(int a, int stepA, int stepB);
    void _constrainInOrder(bool backwards);
    void _calculate_pair_forces(float dt);
    void _update_orphans(float dt);
    void _handleParticleCollisions();
    void _integrate(float dt);
    void _smoothSizes(int fluid);

    void _updateTrails();
    void _applyBubbleForces();
    void _spawnAmbientBubbles(float dt);
    void _spawnAmbientBubbleInCell(const GridCell& cell, const ParticleList& list, float dt);

    // Per step id: what the pair passes read and write during update().
    std::vector<Quendal::Vector2> mStepPos;
    std::vector<Quendal::Vector2> mStepVel;
    std::vector<Quendal::Vector2> mStepForce;
    std::vector<float> mStepMass;
    std::vector<float> mStepDensity;
    std::vector<float> mStepNearDensity;
    std::vector<float> mStepTemperature;
    std::vector<float> mStepSpeed;
    float mFastestSpeed = 0.0f;  // of this step's particles; splashes need one above the splash speed
    std::vector<float> mStepDrag;  // viscosity x mass x 0.5 / dt x 0.5, set per step
    std::vector<int> mStepColumn;  // grid cell of the particle
    std::vector<int> mStepRow;
    // The listed particles by cell, column-major (see the class comment).
    std::vector<float> mLaidX;
    std::vector<float> mLaidY;
    std::vector<int> mLaidId;
    // The step's sums by layout index: the parts write to their own ranges.
    std::vector<float> mLaidDensity;
    std::vector<float> mLaidNearDensity;
    std::vector<Quendal::Vector2> mLaidForce;
    std::vector<int> mLaidFlags;      // which side of the steam rule it is on
    std::vector<float> mLaidReach;    // its fluid's radius squared
    int mLaidCount = 0;
    std::vector<int> mCellStart;      // per column-major cell, and one past the end
    std::vector<int> mCellCount;      // zero except during a step
    std::vector<int> mOccupied;       // row-major index of each occupied cell
    std::vector<int> mOccupiedKey;    // and its column-major index
    // Runs of pairs sharing their first particle, in pair order: run k is
    // array indices mRunStart[k] to mRunEnd[k] - 1, all with first end
    // mRunSelf[k], laid out at mRunLaid[k].
    std::vector<int> mRunSelf;
    std::vector<int> mRunLaid;
    std::vector<unsigned> mRunStart;
    std::vector<unsigned> mRunEnd;
    unsigned mRunCount = 0;
    int mCutLaid = -1;  // the last particle the search visited (layout index)
    static constexpr int kLanes = 8;  // pairs per widest vector; the pair arrays are padded by as many
    int mStepSlots[TK::NumFluidTypes];  // slots of each fluid the step's pairs can name
    std::vector<uint8_t> mReported;      // per step id: reported a contact this step
    std::vector<int> mHits;          // the narrow search's candidates
    int mConstraintPass = 0;         // spacing passes since the last step
    std::vector<FluidCollisionRecord> mRecordsCopy;
};

}  // namespace Tovik
