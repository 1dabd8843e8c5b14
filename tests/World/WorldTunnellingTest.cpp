// Fluid particles never tunnel through terrain: not out of a sealed pocket,
// and not through the walls of the original levels while water is poured in
// and a finger digs.

#include "WorldTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "World/Fluids.h"
#include "World/Grid.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const float kTunnelStep = 1.0f / 60.0f;

std::unique_ptr<World> load(const std::string& image) {
    DoneCounter done;
    std::unique_ptr<World> world(new World(0.8f, 90));
    world->loadLevel(image, done.callback());
    EXPECT_EQ(done.calls, 1) << image;
    return world;
}

const World::MaterialInfo& tunnelCellInfo(const World& world, const GridCell& c) {
    return world.mMaterialGrid->mData[c.X + c.Y * world.mMaterialGrid->mWidth];
}

void step(World& world) {
    world.preUpdate(kTunnelStep);
    world.update(kTunnelStep);
    world.postUpdate(kTunnelStep);
}

}  // namespace

// A rock block with one empty cell inside: the segments round the pocket must
// not face into the rock, and water in the pocket stays in it.
TEST_F(WorldGLTest, WaterInASealedPocketStaysThere) {
    std::vector<std::string> rows(9, std::string(9, '2'));
    rows[4][4] = '0';
    std::unique_ptr<World> world = load(writeLevel(rows));
    ASSERT_FALSE(world->mLevelLoadFailed);
    const GridCell pocket(4, 4);
    ASSERT_EQ(tunnelCellInfo(*world, pocket).mMaterial, TK::MT_Empty);

    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const GridCell c(pocket.X + dx, pocket.Y + dy);
            const World::MaterialInfo& info = tunnelCellInfo(*world, c);
            if (info.mCollisionStatus != World::CS_EDGE) continue;
            const Vector2 d = info.mSegmentEnd - info.mSegmentStart;
            const Vector2 n = Vector2(-d.Y, d.X) / d.length();
            const Vector2 ahead = (info.mSegmentStart + info.mSegmentEnd) * 0.5f + n * 0.4f;
            const GridCell front = world->mGrid->getCellForPos(ahead);
            EXPECT_EQ(tunnelCellInfo(*world, front).mMaterial, TK::MT_Empty)
                << "segment of cell (" << c.X << ", " << c.Y << ") faces into the rock";
        }
    }

    const Vector2 centre = world->mGrid->getCellPos(pocket);
    struct Throw {
        Vector2 velocity;  // units per step
    };
    for (const Throw& t : {Throw{{0.3f, 0.0f}}, Throw{{-0.2f, 0.25f}}, Throw{{0.0f, -0.5f}}}) {
        const int index = world->mFluids->addParticle(TK::FT_Water, TK::FluidDescriptions[TK::FT_Water].mMass,
                                                      centre, centre - t.velocity, 0.0f);
        ASSERT_GE(index, 0);
    }
    const FluidParticleSet& water = *world->mFluids->getParticlesForFluid(TK::FT_Water);
    for (int s = 0; s < 300; ++s) {
        step(*world);
        for (int i = 0; i <= water.mHighestIndex; ++i) {
            if (!water.mAlive[size_t(i)]) continue;
            const GridCell c = world->mGrid->getCellForPosNoClip(water.mPos[size_t(i)]);
            ASSERT_TRUE(std::abs(c.X - pocket.X) <= 1 && std::abs(c.Y - pocket.Y) <= 1)
                << "step " << s << ": particle " << i << " left the pocket for (" << c.X << ", " << c.Y << ")";
            ASSERT_NE(tunnelCellInfo(*world, c).mCollisionStatus, World::CS_SOLID) << "step " << s;
        }
    }
    EXPECT_EQ(water.mCount, 3);
}

// A rock floor two cells thick along the level's bottom and a rock wall two
// cells thick along its right side. Single water particles are thrown at each
// from several distances, at every speed from a fiftieth of a unit to eight
// units a step (ten cells) in steps of a fiftieth, straight and slanting: a
// particle whose step crosses the rock stops at its outline, whether the step
// would have ended in the rock, beyond it in the level, or outside the level;
// none is lost and none ends in the rock.
TEST_F(WorldGLTest, ParticlesThrownAtAFloorOrWallAtTheLevelsEdgeStopAtIt) {
    const int columns = 24, rowCount = 20;
    std::vector<std::string> rows(rowCount, std::string(columns - 2, '0') + "22");
    rows[rowCount - 2] = rows[rowCount - 1] = std::string(columns, '2');
    std::unique_ptr<World> world = load(writeLevel(rows));
    ASSERT_FALSE(world->mLevelLoadFailed);
    const Grid& grid = *world->mGrid;
    const float floorTop = grid.mOrigin.Y + float(rowCount - 2) * grid.mCellHeight;
    const float wallLeft = grid.mOrigin.X + float(columns - 2) * grid.mCellWidth;
    const float middleX = grid.mOrigin.X + float(columns / 2) * grid.mCellWidth;
    const float middleY = grid.mOrigin.Y + float(rowCount / 2) * grid.mCellHeight;
    const FluidParticleSet& water = *world->mFluids->getParticlesForFluid(TK::FT_Water);
    const float mass = TK::FluidDescriptions[TK::FT_Water].mMass;

    struct Target {
        const char* what;
        Vector2 towards;  // unit motion straight at the rock
        Vector2 across;   // the slant added for the slanting throws
    };
    const Target targets[] = {{"floor", Vector2(0, -1), Vector2(0.5f, 0)}, {"wall", Vector2(1, 0), Vector2(0, 0.5f)}};
    const float distances[] = {0.05f, 0.14f, 0.4f, 0.9f, 1.7f};
    int throws = 0;
    for (const Target& target : targets) {
        for (float distance : distances) {
            for (int slant = 0; slant < 2; ++slant) {
                for (int k = 1; k <= 400; ++k) {
                    const float speed = 0.02f * float(k);
                    const Vector2 start = target.towards.Y != 0.0f ? Vector2(middleX, floorTop + distance)
                                                                   : Vector2(wallLeft - distance, middleY);
                    const Vector2 motion = (target.towards + target.across * float(slant)) * speed;
                    const int index = world->mFluids->addParticle(TK::FT_Water, mass, start, start - motion, 0.0f);
                    ASSERT_GE(index, 0);
                    world->mWaterLost = false;
                    step(*world);
                    ++throws;
                    const std::string trace = std::string(target.what) + " from " + std::to_string(distance) +
                                              (slant ? ", slanting" : ", straight") + " at " +
                                              std::to_string(speed) + " a step";
                    ASSERT_TRUE(water.mAlive[size_t(index)]) << trace << ": lost";
                    EXPECT_FALSE(world->mWaterLost) << trace;
                    const Vector2 p = water.mPos[size_t(index)];
                    ASSERT_TRUE(world->mBounds.contains(p)) << trace << ": outside at " << p.X << ", " << p.Y;
                    const GridCell c = grid.getCellForPos(p);
                    EXPECT_NE(tunnelCellInfo(*world, c).mCollisionStatus, World::CS_SOLID)
                        << trace << ": in the rock at " << p.X << ", " << p.Y;
                    EXPECT_TRUE(c.Y < rowCount - 1 && c.X < columns - 1)
                        << trace << ": through to the rock's far cells at " << p.X << ", " << p.Y;
                    world->mFluids->removeParticle(ParticleDescription(TK::FT_Water, index));
                }
            }
        }
    }
    EXPECT_EQ(throws, 2 * 5 * 2 * 400);
}

// ---------------------------------------------------------------------------
// Each original level for 4,000 steps, water poured in and the terrain dug,
// run once for the whole suite (it is long under the sanitizers) and judged
// by the tests below.

namespace {

struct LevelRun {
    int steps = 0;
    int poured = 0;
    int cuts = 0;
    int inSolid = 0;        // particle-steps ending inside a solid cell
    int crossedWalls = 0;   // particle-steps ending beyond a rock wall
    std::string firstFault;
};

// Cells joined through anything but rock: water in one of them can reach
// only the others of the same group. Rock is never dug.
std::vector<int> regionsApartFromRock(const World& world) {
    const int w = world.mMaterialGrid->mWidth, h = world.mMaterialGrid->mHeight;
    std::vector<int> region(size_t(w) * h, -1);
    std::vector<int> stack;
    int next = 0;
    for (int start = 0; start < w * h; ++start) {
        if (region[size_t(start)] >= 0 || world.mMaterialGrid->mData[start].mMaterial == TK::MT_Rock) continue;
        region[size_t(start)] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            const int around[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const auto& n : around) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const int k = n[0] + n[1] * w;
                if (region[size_t(k)] >= 0 || world.mMaterialGrid->mData[k].mMaterial == TK::MT_Rock) continue;
                region[size_t(k)] = next;
                stack.push_back(k);
            }
        }
        ++next;
    }
    return region;
}

// The first empty cells of the top rows, where water is poured in.
std::vector<Vector2> pouringPoints(const World& world) {
    std::vector<Vector2> points;
    const int w = world.mMaterialGrid->mWidth;
    for (int y = 1; y < world.mMaterialGrid->mHeight && points.size() < 3; ++y) {
        for (int x = w / 4; x < w && points.size() < 3; x += w / 4) {
            if (world.mMaterialGrid->mData[x + y * w].mMaterial == TK::MT_Empty)
                points.push_back(world.mGrid->getCellPos(GridCell(x, y)));
        }
    }
    return points;
}

// lastRegion: per slot, the rock-free region the particle was last seen in
// (-1: none yet, or it left the level or jumped).
void judgeStep(const World& world, const std::vector<int>& regions, const std::vector<char>& solidAtStart,
               std::vector<Vector2>& last,
               std::vector<int>& lastRegion, int s, LevelRun& run) {
    const int w = world.mMaterialGrid->mWidth;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        const FluidParticleSet& set = *world.mFluids->getParticlesForFluid(f);
        for (int i = 0; i < set.mCapacity; ++i) {
            const size_t slot = size_t(f) * size_t(TK::NUM_PARTICLES) + size_t(i);
            const Vector2 p = set.mPos[size_t(i)];
            if (!set.mAlive[size_t(i)] || !world.mBounds.contains(p)) {
                lastRegion[slot] = -1;
                continue;
            }
            const GridCell now = world.mGrid->getCellForPos(p);
            const GridCell before = world.mGrid->getCellForPos(last[slot]);
            last[slot] = p;
            // A cell that froze over a resting particle during the step is
            // not one it moved into.
            const bool solidBefore = regions[size_t(now.X + now.Y * w)] < 0 || solidAtStart[size_t(now.X + now.Y * w)];
            if (tunnelCellInfo(world, now).mCollisionStatus == World::CS_SOLID && solidBefore && run.inSolid++ == 0) {
                run.firstFault = "step " + std::to_string(s) + ": particle in solid cell (" + std::to_string(now.X) +
                                 ", " + std::to_string(now.Y) + ")";
            }
            // A particle moved by an object or a reused slot jumps; a
            // tunnelling one creeps, a cell or so per step.
            if (std::abs(now.X - before.X) > 2 || std::abs(now.Y - before.Y) > 2) lastRegion[slot] = -1;
            // In a rock cell's edge a particle lies in no region.
            const int region = regions[size_t(now.X + now.Y * w)];
            if (region < 0) continue;
            if (lastRegion[slot] >= 0 && region != lastRegion[slot] && run.crossedWalls++ == 0 &&
                run.firstFault.empty()) {
                run.firstFault = "step " + std::to_string(s) + ": particle crossed a rock wall into (" +
                                 std::to_string(now.X) + ", " + std::to_string(now.Y) + ")";
            }
            lastRegion[slot] = region;
        }
    }
}

LevelRun runLevel(const std::string& name) {
    LevelRun run;
    std::unique_ptr<World> world = load("/Tovik/Levels/" + name + ".png");
    if (world->mFluids == nullptr) return run;
    const std::vector<Vector2> pour = pouringPoints(*world);
    const size_t slots = size_t(TK::NumFluidTypes) * TK::NUM_PARTICLES;
    std::vector<Vector2> last(slots);
    std::vector<int> lastRegion(slots, -1);
    const float mass = TK::FluidDescriptions[TK::FT_Water].mMass;
    const Quendal::AABB& bounds = world->mBounds;
    for (int s = 0; s < 4000; ++s) {
        if (s % 8 == 0 && world->mFluids->getParticlesForFluid(TK::FT_Water)->mCount < 300) {
            for (const Vector2& p : pour) {
                if (world->mFluids->addParticle(TK::FT_Water, mass, p, p + Vector2(0.0f, 0.05f), 0.0f) >= 0)
                    ++run.poured;
            }
        }
        if (s % 250 == 100) {
            // A swipe across the level at a height that moves down the level.
            const float t = float((s / 250) % 8) / 8.0f;
            const float y = bounds.Max.Y - (bounds.Max.Y - bounds.Min.Y) * (0.2f + 0.7f * t);
            const Vector2 from(bounds.Min.X * 0.8f, y), to(bounds.Max.X * 0.8f, y - 2.0f);
            world->handleTouchDown(1, from);
            world->handleTouchMoved(1, to, from);
            world->handleTouchUp(1, to);
        }
        const std::vector<int> regions = regionsApartFromRock(*world);
        std::vector<char> solidAtStart(regions.size());
        for (size_t k = 0; k < regions.size(); ++k) solidAtStart[k] = world->mMaterialGrid->mData[k].mMaterial != 0;
        step(*world);
        judgeStep(*world, regions, solidAtStart, last, lastRegion, s, run);
        ++run.steps;
    }
    run.cuts = world->mCutCount;
    return run;
}

}  // namespace

// One test for all three levels, so the long runs happen once.
TEST_F(WorldGLTest, NoParticleEndsAStepInsideTerrainOrBeyondAWallOfAnOriginalLevel) {
    for (const char* name : {"sandbox", "fluids_and_ice", "goal_basin"}) {
        SCOPED_TRACE(name);
        const LevelRun run = runLevel(name);
        EXPECT_EQ(run.steps, 4000);
        EXPECT_GT(run.poured, 100) << "water was poured in";
        EXPECT_GT(run.cuts, 0) << "the finger dug";
        EXPECT_EQ(run.inSolid, 0) << run.firstFault;
        EXPECT_EQ(run.crossedWalls, 0) << run.firstFault;
    }
}
