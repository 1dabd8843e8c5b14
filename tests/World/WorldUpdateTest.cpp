/*
 * Drives a World through its frame and step calls and checks the state it leaves behind: clocks,
 * objects, touches, terrain meshes, water and actors. Some tests go through WorldStepper, which
 * turns frame time into fixed steps, while others call update directly to control the exact number
 * of steps. Probe classes take the place of level objects, characters and the character source,
 * and record the calls they receive. Objects put into mObjects belong to the world from then on,
 * whereas characters and logs are locals that the world must not use after they are gone.
 */
#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"
#include "World/WorldStepper.h"

#include <algorithm>
#include <GLES/gl.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

// Despite its name the constant is a duration: the seconds one step covers, 1/60.
const float kUpdateStep = TK::PhysicsUpdateRate;

// A level object that records what the world asks of it and can be told to
// die during its own update.
class ProbeObject : public InteractiveObject {
public:
    // The log is optional. With the default null the probe only counts its calls, and tests that
    // check the order of events pass a shared log and distinct names.
    explicit ProbeObject(std::vector<std::string>* log = nullptr, const char* name = "probe")
        : InteractiveObject(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, false), mLog(log) {
        setName(name);
    }
    // Writing to the log here shows when the world deletes the object, so a log passed in has to
    // be declared before the world and outlive it.
    ~ProbeObject() override {
        if (mLog != nullptr) mLog->push_back(std::string("deleted ") + getName());
    }
    void preUpdate(float) override { ++mPreUpdates; }
    // Dying only sets the flag, and the object stays in the world's list until the world removes
    // it. With mDieOnUpdate at 1 the flag is set in the first update, and with 0 it is not set
    // here at all.
    void update(float) override {
        ++mUpdates;
        if (mDieOnUpdate > 0 && mUpdates == mDieOnUpdate) mDead = true;
    }
    // Reads the name of the destroyed object, so the world has to send this notice before it
    // deletes that object.
    void notifyObjectDestroyed(InteractiveObject* object) override {
        if (mLog != nullptr) mLog->push_back(std::string(getName()) + " told of " + object->getName());
    }

    // Not owned, and may be null.
    std::vector<std::string>* mLog;
    int mPreUpdates = 0;
    int mUpdates = 0;
    int mDieOnUpdate = 0;
};

// Keeps the number of updates and the last time passed in, so a test can tell whether a character
// ran once per frame or once per step, and with which dt.
class CountingCharacter : public WorldCharacter {
public:
    void update(float dt) override {
        ++calls;
        last = dt;
    }
    int calls = 0;
    float last = 0.0f;
};

// The vertex buffers of a world's terrain meshes.
std::set<unsigned> terrainBuffers(World& world) {
    // Fill and edge meshes are gathered into one set, across all blocks and all entries of each
    // block's map, so that two levels can be compared by buffer name alone.
    std::set<unsigned> buffers;
    for (IndexGrid<std::map<int, World::VBOData>>* grid : {world.mFillVBOs, world.mEdgeVBOs}) {
        for (int block = 0; block < grid->mWidth * grid->mHeight; ++block) {
            for (const auto& entry : grid->mData[block]) buffers.insert(entry.second.mVBO);
        }
    }
    return buffers;
}

// Records which actors a world gives back when it goes.
class RecordingCharacterSource : public WorldCharacterSource {
public:
    // Handing out no actors keeps the source passive: a world gets its characters only from the
    // test, and just the removals are recorded, in the order they come.
    WorldCharacter* getActor(int) override { return nullptr; }
    WorldCharacter* createActor(int) override { return nullptr; }
    void removeActor(int id) override { removed.push_back(id); }
    std::vector<int> removed;
};

class WorldUpdateTest : public WorldGLTest {
protected:
    // A loaded level of empty cells with a few water particles.
    std::unique_ptr<World> loadedWorld(const std::vector<std::string>& rows = {"0000", "7000", "0000"}) {
        // The counter is a local that is read straight after the call, so the load has to finish
        // inside loadLevel. The check is an EXPECT because gtest's ASSERT macros cannot be used in
        // a function that returns a value.
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        world->loadLevel(writeLevel(rows), done.callback());
        EXPECT_EQ(done.calls, 1);
        return world;
    }
};

// ---------------------------------------------------------------------------
// The caller's accumulator: dt x 1.5 per frame, one step per 1/60 s held.

TEST_F(WorldUpdateTest, StepperRunsAsManyStepsAsTheAccumulatorHolds) {
    // The frame times are fed in one after another, and steps is the total expected over all of
    // them.
    struct Case {
        const char* what;
        std::vector<float> frames;
        int steps;
    };
    // At the cap, 1/15 s x 1.5 = 0.1 s, which is six steps of 1/60 s, and a frame of 0.5 s is cut
    // to the same. A frame of 1/120 s gives 0.0125 s, less than a step, but two give 0.025 s: one
    // step with about 0.0083 s left over. Ten frames of 1/60 s give 0.25 s, or 15 steps.
    const Case cases[] = {
        {"one frame at the cap", {1.0f / 15}, 6},
        {"a stalled frame is capped", {0.5f}, 6},
        {"a short frame runs none", {1.0f / 120}, 0},
        {"short frames add up", {1.0f / 120, 1.0f / 120}, 1},
        {"ten frames at 60 Hz", std::vector<float>(10, 1.0f / 60), 15},
    };
    for (const Case& c : cases) {
        // A fresh world and stepper for each case, because both the level time and the accumulator
        // carry over from frame to frame.
        std::unique_ptr<World> world = loadedWorld();
        WorldStepper stepper;
        int steps = 0;
        for (float dt : c.frames) steps += stepper.runFrame(*world, dt);
        EXPECT_EQ(steps, c.steps) << c.what;
        // Level time grows only inside a step, so this confirms that the steps reported were
        // really run: six of them make 0.1 s.
        EXPECT_NEAR(world->mLevelTime, c.steps * kUpdateStep, 1e-5) << c.what;
        // What remains must be between zero and one step; a larger rest would mean a step was held
        // back, a negative one that too many were run.
        EXPECT_NEAR(stepper.mAccumulator, 0.0f, kUpdateStep) << c.what;
        EXPECT_GE(stepper.mAccumulator, 0.0f) << c.what;
    }
}

TEST_F(WorldUpdateTest, FrameAtTheCapLeavesNothingInTheAccumulator) {
    std::unique_ptr<World> world = loadedWorld();
    WorldStepper stepper;
    EXPECT_EQ(stepper.runFrame(*world, 1.0f / 15), 6);
    // The table above tolerates a rest of up to a whole step. Here 0.1 s must be used up by
    // exactly six steps, so rounding may not leave almost a full step behind for the next frame.
    EXPECT_NEAR(stepper.mAccumulator, 0.0f, 1e-6);
}

// Without a step the frame still runs its per-frame calls.
TEST_F(WorldUpdateTest, FrameWithoutStepsStillRunsPreAndPostUpdate) {
    std::unique_ptr<World> world = loadedWorld();
    ProbeObject* probe = new ProbeObject();
    world->mObjects.push_back(probe);
    CountingCharacter hero;
    world->mHeroActor = &hero;
    world->mVisBlockRedraw->mData[0] = 1;
    // Put straight into the queue, so the test sees whether the frame itself empties it when no
    // step runs.
    world->mTouchQueue.push_back(World::TouchEvent{World::TouchEvent::TE_DOWN, 1, Vector2(), Vector2()});

    WorldStepper stepper;
    // 1/240 s x 1.5 = 0.00625 s, well short of the 0.0167 s a step needs.
    EXPECT_EQ(stepper.runFrame(*world, 1.0f / 240), 0);
    EXPECT_EQ(probe->mPreUpdates, 1);
    EXPECT_EQ(probe->mUpdates, 0);
    EXPECT_EQ(hero.calls, 1);
    // The hero gets the plain frame time, not the time scaled by 1.5 that feeds the accumulator.
    EXPECT_FLOAT_EQ(hero.last, 1.0f / 240);
    EXPECT_FLOAT_EQ(world->mFanRibbonTimer, 1.0f / 240);
    EXPECT_EQ(world->mVisBlockRedraw->mData[0], 0);
    EXPECT_TRUE(world->mTouchQueue.empty());
    EXPECT_FLOAT_EQ(world->mLevelTime, 0.0f);
    // The hero is declared after the world and so is destroyed before it; clearing the pointer
    // keeps the world's destructor from reaching a dead object.
    world->mHeroActor = nullptr;
}

TEST_F(WorldUpdateTest, StepAdvancesTheClocksAndEveryObject) {
    std::unique_ptr<World> world = loadedWorld();
    ProbeObject* a = new ProbeObject();
    ProbeObject* b = new ProbeObject();
    world->mObjects = {a, b};
    // Calls update alone, without the per-frame calls around it, so these clocks and the object
    // updates are shown to belong to the step.
    for (int i = 0; i < 3; ++i) world->update(kUpdateStep);
    EXPECT_EQ(a->mUpdates, 3);
    EXPECT_EQ(b->mUpdates, 3);
    EXPECT_NEAR(world->mLevelTime, 3 * kUpdateStep, 1e-6);
    // This clock starts one second below zero, so three steps bring it to -0.95 while the level
    // time stands at 0.05.
    EXPECT_NEAR(world->mSimTime, -1.0f + 3 * kUpdateStep, 1e-6);
    EXPECT_NEAR(world->mSplashTimer, 3 * kUpdateStep, 1e-6);
}

// A tap in a frame too short for a step still digs, and the block it dug is
// meshed again before the frame ends.
TEST_F(WorldUpdateTest, FrameWithoutStepsStillDigsAndRemeshes) {
    std::unique_ptr<World> world = loadedWorld(std::vector<std::string>(12, std::string(20, '1')));
    // A reference into a std::map stays valid until its entry is erased, so it can be read again
    // after the remesh. Indexing would create an empty entry if block 0 had no dirt mesh, which
    // the check for a count above zero catches.
    const World::VBOData& dirtFill = world->mFillVBOs->mData[0][TK::MT_Dirt];
    const int verticesBefore = dirtFill.mVertexCount;
    ASSERT_GT(verticesBefore, 0);
    const Vector2 middle = world->mGrid->getCellPos(GridCell(10, 6));
    world->handleTouchDown(3, middle);
    world->handleTouchUp(3, middle);

    WorldStepper stepper;
    EXPECT_EQ(stepper.runFrame(*world, 1.0f / 240), 0);
    // Cells are stored row by row: cell (10, 6) of a level 20 cells wide is entry 10 + 6 * 20 =
    // 130.
    EXPECT_EQ(world->mMaterialGrid->mData[10 + 6 * 20].mMaterial, TK::MT_Empty);
    EXPECT_EQ(world->mCutCount, 1);
    // Cutting a hole can add outline vertices as well as remove some, so any change of the count
    // is accepted.
    EXPECT_NE(dirtFill.mVertexCount, verticesBefore) << "the dug block was not meshed again";
}

// ---------------------------------------------------------------------------
// Removal of dead objects.

TEST_F(WorldUpdateTest, DeadObjectsAreRemovedLastFirstAndTheOthersAreTold) {
    std::vector<std::string> log;  // outlives the world, whose objects write to it
    std::unique_ptr<World> world = loadedWorld();
    ProbeObject* first = new ProbeObject(&log, "first");
    ProbeObject* dyingA = new ProbeObject(&log, "dyingA");
    ProbeObject* middle = new ProbeObject(&log, "middle");
    ProbeObject* dyingB = new ProbeObject(&log, "dyingB");
    dyingA->mDieOnUpdate = 1;
    dyingB->mDieOnUpdate = 1;
    world->mObjects = {first, dyingA, middle, dyingB};
    // One finger holds an object about to die and another holds one that stays, to show that only
    // the first is released.
    world->mTouchOwners[7] = World::TouchOwner{World::TouchOwner::TO_OBJECT, dyingA, 0, 0};
    world->mTouchOwners[8] = World::TouchOwner{World::TouchOwner::TO_OBJECT, middle, 0, 0};

    world->update(kUpdateStep);

    ASSERT_EQ(world->mObjects.size(), 2u);
    EXPECT_EQ(world->mObjects[0], first);
    EXPECT_EQ(world->mObjects[1], middle);
    // Both die in the same update, but dyingB goes first because it is later in the list. At that
    // moment dyingA is still there and is told, though already dead itself. When its own turn
    // comes only first and middle are left to tell. Each deletion follows its notices, and no
    // object is told of its own end.
    const std::vector<std::string> expected = {
        "first told of dyingB", "dyingA told of dyingB", "middle told of dyingB", "deleted dyingB",
        "first told of dyingA", "middle told of dyingA", "deleted dyingA",
    };
    EXPECT_EQ(log, expected);
    // The finger that held a removed object digs from now on.
    EXPECT_EQ(world->mTouchOwners[7].kind, World::TouchOwner::TO_DIGGING);
    EXPECT_EQ(world->mTouchOwners[7].owner, nullptr);
    EXPECT_EQ(world->mTouchOwners[8].owner, middle);
}

TEST_F(WorldUpdateTest, RemovedObjectLeavesItsParentAndFreesItsChildren) {
    std::unique_ptr<World> world = loadedWorld();
    ProbeObject* parent = new ProbeObject(nullptr, "parent");
    ProbeObject* dying = new ProbeObject(nullptr, "dying");
    ProbeObject* child = new ProbeObject(nullptr, "child");
    // A chain of three with the dying object in the middle, so its removal has to undo a link on
    // either side. The child must survive as an object of the world, only without a parent.
    parent->addChild(dying);
    dying->addChild(child);
    dying->mDieOnUpdate = 1;
    world->mObjects = {parent, dying, child};

    world->update(kUpdateStep);

    ASSERT_EQ(world->mObjects.size(), 2u);
    EXPECT_EQ(parent->getFirstChild(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
}

// The world keeps objects in lists of their own kinds and in single
// pointers; a removed object must be gone from all of them and from the game
// state. The kinds' classes derive from InteractiveObject alone, so a probe
// stands in for each at its own address.
TEST_F(WorldUpdateTest, RemovedObjectIsForgottenEverywhere) {
    std::unique_ptr<World> world = loadedWorld();
    ProbeObject* dying = new ProbeObject();
    ProbeObject* staying = new ProbeObject();
    dying->mDieOnUpdate = 1;
    world->mObjects = {dying, staying};
    // Going through void* lets the address be cast to classes that are only forward declared or
    // unrelated to the probe, without any adjustment of the pointer.
    auto as = [](ProbeObject* o) { return reinterpret_cast<void*>(o); };
    // The list also holds the staying object, which shows that the one entry is taken out rather
    // than the whole list cleared.
    world->mBombs = {static_cast<Bomb*>(as(dying)), static_cast<Bomb*>(as(staying))};
    world->mIcyHots = {static_cast<IcyHot*>(as(dying))};
    world->mGoals = {static_cast<Portal*>(as(dying))};
    world->mStarSeeds = {static_cast<StarSeed*>(as(dying))};
    world->mStarSeedsFull = {static_cast<StarSeed*>(as(dying))};
    world->mGoalFeedSpouts = {static_cast<Spout*>(as(dying))};
    world->mAnimatedSwitches = {static_cast<Switch*>(as(dying))};
    world->mSwitchAnims[static_cast<Switch*>(as(dying))] = World::SwitchAnimInfo();
    world->mEvilObject = static_cast<EvilObject*>(as(dying));
    world->mWaterBalloon = static_cast<WaterBalloon*>(as(dying));
    world->mPuffkinVacuum = static_cast<PuffkinVacuum*>(as(dying));
    GameState& state = *world->mGameState;
    state.mGoals = {GameState::Goal{static_cast<Portal*>(as(dying))}};
    state.mSecondaryGoals = {GameState::SecondaryGoal{static_cast<StarSeed*>(as(dying)), 0, 1, 2}};
    // The popped flag and the balloon's death meet in one update, so the loss must be found even
    // though the pointer is null by its end.
    state.mPreset = GameState::SP_BALLOON;
    state.mBalloon = static_cast<WaterBalloon*>(as(dying));
    state.mBalloonPopped = true;

    world->update(kUpdateStep);

    ASSERT_EQ(world->mObjects.size(), 1u);
    ASSERT_EQ(world->mBombs.size(), 1u);
    EXPECT_EQ(as(staying), static_cast<void*>(world->mBombs[0]));
    EXPECT_TRUE(world->mIcyHots.empty());
    EXPECT_TRUE(world->mGoals.empty());
    EXPECT_TRUE(world->mStarSeeds.empty());
    EXPECT_TRUE(world->mStarSeedsFull.empty());
    EXPECT_TRUE(world->mGoalFeedSpouts.empty());
    EXPECT_TRUE(world->mAnimatedSwitches.empty());
    EXPECT_TRUE(world->mSwitchAnims.empty());
    EXPECT_EQ(world->mEvilObject, nullptr);
    EXPECT_EQ(world->mWaterBalloon, nullptr);
    EXPECT_EQ(world->mPuffkinVacuum, nullptr);
    // Goals keep their entries (a dead seed still counts as failed), not the pointers.
    ASSERT_EQ(state.mGoals.size(), 1u);
    EXPECT_EQ(state.mGoals[0].portal, nullptr);
    ASSERT_EQ(state.mSecondaryGoals.size(), 1u);
    EXPECT_EQ(state.mSecondaryGoals[0].seed, nullptr);
    EXPECT_EQ(state.mSecondaryGoals[0].failure, 1);
    // The popped balloon's level is lost although the balloon is gone.
    EXPECT_EQ(state.mBalloon, nullptr);
    EXPECT_TRUE(state.mLost);
    EXPECT_EQ(state.mLoseReason, GameState::LR_BALLOON_POPPED);
}

// ---------------------------------------------------------------------------
// Effects and gravity.

TEST_F(WorldUpdateTest, FallingEffectParticlesArePulledDown) {
    std::unique_ptr<World> world = loadedWorld();
    ASSERT_NE(world->mEffectParticles, nullptr);
    int falling = -1, floating = -1;
    // The last argument is an output that receives the particle's index.
    world->mEffectParticles->addParticle(1.0f, Vector2(0, 0), 0.0f, Vector2(1, 1), falling);
    world->mEffectParticles->addParticle(1.0f, Vector2(5, 0), 0.0f, Vector2(1, 1), floating);
    // This flag decides whether a particle is pulled down; the falling one keeps the value it got
    // when it was added.
    world->mEffectParticles->mParticles[size_t(floating)].mUserFlag = false;
    for (int i = 0; i < 10; ++i) world->update(kUpdateStep);
    EXPECT_LT(world->mEffectParticles->mParticles[size_t(falling)].mPos.Y, -0.01f);
    EXPECT_FLOAT_EQ(world->mEffectParticles->mParticles[size_t(floating)].mPos.Y, 0.0f);
}

TEST_F(WorldUpdateTest, AccelerometerTurnsGravityOnlyOnceFluidsExist) {
    // Without a loaded level mFluids is null, so the call has to return without touching it.
    World empty(0.8f, 90);
    empty.setAccelerometer(Vector2(1, 0));  // no fluids yet: nothing to change
    std::unique_ptr<World> world = loadedWorld();
    world->setAccelerometer(Vector2(0.5f, -0.5f));
    // The direction is stored as given, not scaled to unit length: (0.5, -0.5) has a length of
    // about 0.71.
    EXPECT_FLOAT_EQ(world->mFluids->mGravityDirection.X, 0.5f);
    EXPECT_FLOAT_EQ(world->mFluids->mGravityDirection.Y, -0.5f);
}

// The sandbox level for ten seconds of simulation: the water of its basin
// settles on the rock without one particle lost, left inside solid terrain
// or escaped through the basin's walls, and ends nearly at rest.
TEST_F(WorldUpdateTest, LevelRunsSixHundredStepsWithWaterSettling) {
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter done;
    world->loadLevel("/Tovik/Levels/sandbox.png", done.callback());
    ASSERT_EQ(done.calls, 1);
    Quendal::FluidParticleSet* water = world->mFluids->getParticlesForFluid(TK::FT_Water);
    const int count = water->mCount;
    ASSERT_GT(count, 0);
    // Both start on the wrong side of any real position, so the first live particle sets them
    // both.
    float left = 1e9f, right = -1e9f;
    for (int i = 0; i <= water->mHighestIndex; ++i) {
        // Slots up to mHighestIndex may include dead ones, whose positions must not widen the
        // range.
        if (!water->mAlive[size_t(i)]) continue;
        left = std::min(left, water->mPos[size_t(i)].X);
        right = std::max(right, water->mPos[size_t(i)].X);
    }

    WorldStepper stepper;
    int steps = 0;
    // The mean speed of the water, in world units per second.
    auto meanSpeed = [water, count] {
        double sum = 0.0;
        for (int i = 0; i <= water->mHighestIndex; ++i) {
            if (water->mAlive[size_t(i)])
                sum += (water->mPos[size_t(i)] - water->mOldPos[size_t(i)]).length() / TK::PhysicsUpdateRate;
        }
        return sum / count;
    };
    double earlySpeed = 0.0;
    while (steps < 600) {
        // Each frame is worth 1.5 steps, so frames run one or two steps and 400 of them make the
        // 600.
        steps += stepper.runFrame(*world, 1.0f / 60);
        // Zero doubles as the mark for not measured yet, so the speed is taken once, in the first
        // frame that reaches 30 steps, while the water is still flowing.
        if (steps >= 30 && earlySpeed == 0.0) earlySpeed = meanSpeed();
    }
    EXPECT_EQ(steps, 600);
    EXPECT_NEAR(world->mLevelTime, 10.0f, 1e-3);
    EXPECT_EQ(water->mCount, count);

    const float cell = world->mCellSize;
    for (int i = 0; i <= water->mHighestIndex; ++i) {
        if (!water->mAlive[size_t(i)]) continue;
        const Vector2 p = water->mPos[size_t(i)];
        // Has to come before the cell lookup: a position that is not finite has no cell, and its
        // index could fall outside the grid.
        ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y)) << i;
        const GridCell at = world->mGrid->getCellForPos(p);
        const World::MaterialInfo& info = world->mMaterialGrid->mData[at.X + at.Y * world->mGrid->mColumns];
        EXPECT_EQ(info.mMaterial, TK::MT_Empty) << "particle " << i << " in cell " << at.X << "," << at.Y;
        // Inside the basin: within one cell of where the water started.
        EXPECT_GT(p.X, left - cell) << i;
        EXPECT_LT(p.X, right + cell) << i;
    }
    // Settled: the jostling left is a fraction of the early flow and well
    // under a cell a second.
    EXPECT_GT(earlySpeed, 1.0);
    EXPECT_LT(meanSpeed(), 0.4 * earlySpeed);
    EXPECT_LT(meanSpeed(), cell);
}

// ---------------------------------------------------------------------------
// Lifecycle.

TEST_F(WorldUpdateTest, ReloadingAWorldLeavesNothingOfTheFirstLevel) {
    std::vector<std::string> log;
    std::unique_ptr<World> world(new World(0.8f, 90));
    DoneCounter first;
    world->loadLevel("/Tovik/Levels/fluids_and_ice.png", first.callback());
    ASSERT_EQ(first.calls, 1);
    world->mObjects.push_back(new ProbeObject(&log, "old"));
    for (int i = 0; i < 30; ++i) world->update(kUpdateStep);
    // Taken before the second load, since the meshes that hold these names are gone afterwards.
    const std::set<unsigned> firstBuffers = terrainBuffers(*world);
    ASSERT_FALSE(firstBuffers.empty());

    DoneCounter second;
    world->loadLevel("/Tovik/Levels/sandbox.png", second.callback());
    ASSERT_EQ(second.calls, 1);
    // The log may hold this single line only, so the old object is deleted once and is sent no
    // notices about others while the level is cleared.
    EXPECT_EQ(log, std::vector<std::string>{"deleted old"});
    // The first level's vertex buffers are given back, not leaked.
    const std::set<unsigned> secondBuffers = terrainBuffers(*world);
    for (unsigned buffer : firstBuffers) {
        // OpenGL may hand a freed name out again, so a name that the second level uses is rightly
        // alive. With names 5 and 6 first and 6 and 7 after, only 5 is checked.
        if (secondBuffers.count(buffer) == 0) {
            EXPECT_FALSE(glIsBuffer(buffer)) << buffer;
        }
    }

    // Loaded after the buffer checks on purpose of order: its own meshes could take over freed
    // names and make them look alive. It serves as the yardstick, since a reloaded world must
    // match one that knew no earlier level.
    World fresh(0.8f, 90);
    DoneCounter third;
    fresh.loadLevel("/Tovik/Levels/sandbox.png", third.callback());
    for (int fluid = 0; fluid < 3; ++fluid) {
        EXPECT_EQ(world->mFluids->getParticlesForFluid(fluid)->mCount,
                  fresh.mFluids->getParticlesForFluid(fluid)->mCount);
    }
    EXPECT_EQ(world->mGrid->mColumns, fresh.mGrid->mColumns);
    ASSERT_EQ(world->mObjects.size(), fresh.mObjects.size());
    EXPECT_STREQ(world->mObjects[0]->getName(), "plank");
    EXPECT_EQ(world->mAlgaeDots.size(), fresh.mAlgaeDots.size());
    EXPECT_EQ(world->mCoalDots.size(), fresh.mCoalDots.size());
    EXPECT_EQ(world->mIceParticleCells.size(), fresh.mIceParticleCells.size());
    EXPECT_EQ(world->mDirtParticleCells.size(), fresh.mDirtParticleCells.size());
    EXPECT_EQ(world->getWorldlocationTag(), "sandbox");
    // There is no check after these steps; they show that the reloaded world can still be run.
    for (int i = 0; i < 30; ++i) world->update(kUpdateStep);
}

// The villain and the evil agent belong to the level's scene; the hero stays
// with the character source for the next level.
TEST_F(WorldUpdateTest, DeletedWorldGivesBackItsLevelsOwnActors) {
    RecordingCharacterSource source;
    WorldCharacterSource::sSource = &source;
    // Declared outside the inner block so that the actors and the source are still alive when the
    // world's destructor gives actors back.
    CountingCharacter hero, villain, agent;
    {
        std::unique_ptr<World> world = loadedWorld();
        world->mHeroActor = &hero;
        world->mVillainActor = &villain;
        world->mPortalDoorActor = &agent;
    }
    // The source is a local behind a static pointer, so it must be unhooked before the test
    // returns or later worlds would call a dead object.
    WorldCharacterSource::sSource = nullptr;
    // Three actors were set but only two ids come back, and the comparison also fixes their order.
    EXPECT_EQ(source.removed, (std::vector<int>{1007, 1001}));
}

TEST_F(WorldUpdateTest, WorldThatNeverLoadedIsDeletedCleanly) {
    std::unique_ptr<World> world(new World(0.8f, 90));
    EXPECT_EQ(world->mGrid, nullptr);
    EXPECT_EQ(world->mFluids, nullptr);
    EXPECT_NE(world->mGameState, nullptr);
    // With no grid or fluids, all three calls must cope with null members, and the unchanged -1
    // shows that update does not advance the clock before a level is loaded.
    world->preUpdate(kUpdateStep);
    world->update(kUpdateStep);
    world->postUpdate(kUpdateStep);
    EXPECT_FLOAT_EQ(world->mSimTime, -1.0f);
}

}  // namespace
