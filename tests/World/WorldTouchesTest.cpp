/*
 * Runs swipes, taps and direct digs against small painted levels and checks which cells empty,
 * which object receives a finger and when a cut is counted. Most tests queue touches with the
 * world's handleTouch calls and see no effect until _processTouchQueue applies them in order, so
 * the checks are placed around that call. Others call the digging, clearing and owner search
 * directly and read the world's fields. TouchProbe stands in for a level object and logs what
 * reaches it, while the fixtures supply a dirt and rock level, an independent count of the cells a
 * dig should clear and, for the cut tests, a database holding one achievement.
 */
#include "WorldDiggingSupport.h"

#include "Achievements/AchievementManager.h"
#include "Utilities/DatabaseManager.h"
#include "Interactive/InteractiveObject.h"
#include "World/GameState.h"
#include "support/TempDir.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>

using namespace DigTest;
using Quendal::Vector2;
using Tovik::InteractiveObject;

namespace {

// A square level object that records the touches it is given and answers
// handleLostTouch as told.
class TouchProbe : public InteractiveObject {
public:
    // The base gets a zero vector and the corners are given in level coordinates, so centre is the
    // place in the level that the probe covers. The square reaches half to each side: half 2
    // around a cell centre spans 4 by 4 units.
    TouchProbe(const Vector2& centre, float half, bool interactive, bool keepLostTouch = true)
        : InteractiveObject(Vector2(), 0.0f, Vector2(1.0f, 1.0f), true, interactive), mKeep(keepLostTouch) {
        addShape({centre + Vector2(-half, -half), centre + Vector2(-half, half), centre + Vector2(half, half),
                  centre + Vector2(half, -half)});
        // The shape has to be brought up to date after addShape, because the owner and reveal
        // tests use the probe without running a world update first.
        _updateGlobalShape(true);
    }
    void handleTouchDown(const Vector2&) override { mLog += "down "; }
    void handleTouchMoved(const Vector2&, const Vector2&) override { mLog += "moved "; }
    void handleTouchUp(const Vector2&) override { mLog += "up "; }
    // True keeps the finger with this object although it has slid off; false lets the world look
    // for another owner at the finger's new place.
    bool handleLostTouch() override {
        mLog += "lost ";
        return mKeep;
    }

    bool mKeep;
    // Each call adds a word and a trailing space, so one string comparison checks both the order
    // and the number of calls, and expected strings must end in a space.
    std::string mLog;
};

class WorldTouchesTest : public DigGLTest {
protected:
    // 30 x 20 cells of dirt with a rock band in rows 15 to 19, cell size 1:
    // cell (x, y) has its centre at (x - 14.5, 9.5 - y).
    std::unique_ptr<World> dirtWorld() {
        // Rows run from the top, so the 15 dirt rows come first and the rock lies at the bottom,
        // at negative y.
        std::vector<std::string> rows(15, std::string(30, 'd'));
        for (int i = 0; i < 5; ++i) rows.push_back(std::string(30, 'r'));
        return makeWorld(rows);
    }

    // Holds only for the 30 x 20 level of dirtWorld: cell (0, 0) is at (-14.5, 9.5) and cell (29,
    // 19) at (14.5, -9.5). Tests with other level sizes ask the grid with getCellPos instead.
    static Vector2 centreOf(int x, int y) { return Vector2(float(x) - 14.5f, 9.5f - float(y)); }

    // The cells that a capsule of that radius around a-b should clear.
    static int countInCapsule(World& world, const Vector2& a, const Vector2& b, float radius, int material) {
        // Counts what is there at the moment of the call, so a test has to take the expected
        // number before it digs. It visits every cell, which keeps it independent of the way the
        // world finds the cells to clear.
        int n = 0;
        for (int y = 0; y < world.mMaterialGrid->mHeight; ++y) {
            for (int x = 0; x < world.mMaterialGrid->mWidth; ++x) {
                const Vector2 c = world.mGrid->getCellPos(GridCell(x, y));
                const Vector2 d = b - a;
                // Projects the cell centre onto the line through a and b, as a fraction of its
                // length. A tap passes a equal to b, and the zero length then gives t = 0 instead
                // of a division by zero.
                float t = d.lengthSquared() > 0.0f ? (c - a).dot(d) / d.lengthSquared() : 0.0f;
                // Clamping to the segment makes the ends round: a centre beyond a or b is measured
                // from that end point.
                t = std::min(std::max(t, 0.0f), 1.0f);
                // The comparison is strict, so a centre exactly on the radius is not counted; with
                // radius 3, a cell 3 columns from a tap stays out.
                if ((c - (a + d * t)).lengthSquared() < radius * radius && cellAt(world, x, y).mMaterial == material)
                    ++n;
            }
        }
        return n;
    }

    static int countMaterial(World& world, int material) {
        int n = 0;
        for (int i = 0; i < world.mMaterialGrid->mWidth * world.mMaterialGrid->mHeight; ++i)
            n += world.mMaterialGrid->mData[i].mMaterial == material;
        return n;
    }
};

// The three handlers only append to the queue. The cell under the finger is therefore checked as
// dirt before the queue is processed and as empty after it, and the lift leaves no owner behind.
TEST_F(WorldTouchesTest, TouchesWaitInTheQueueUntilApplied) {
    std::unique_ptr<World> world = dirtWorld();
    world->handleTouchDown(7, centreOf(10, 5));
    world->handleTouchMoved(7, centreOf(12, 5), centreOf(10, 5));
    world->handleTouchUp(7, centreOf(12, 5));
    ASSERT_EQ(world->mTouchQueue.size(), 3u);
    EXPECT_EQ(world->mTouchQueue[1].type, World::TouchEvent::TE_MOVED);
    EXPECT_EQ(world->mTouchQueue[1].previousPosition, centreOf(10, 5));
    EXPECT_EQ(world->mTouchQueue[0].previousPosition, centreOf(10, 5)) << "down: previous = position";
    EXPECT_EQ(cellAt(*world, 10, 5).mMaterial, TK::MT_Dirt);

    world->_processTouchQueue();
    EXPECT_TRUE(world->mTouchQueue.empty());
    EXPECT_EQ(cellAt(*world, 10, 5).mMaterial, TK::MT_Empty);
    EXPECT_TRUE(world->mTouchOwners.empty());
}

// A tap clears every dirt cell whose centre lies strictly within the radius,
// never rock, and counts as one cut when the finger lifts.
TEST_F(WorldTouchesTest, TapDigsADiscOfTheFingerRadius) {
    struct Case {
        const char* what;
        bool bonus;
        int radius;
    } cases[] = {{"play level", false, 3}, {"bonus level", true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<World> world = dirtWorld();
        world->mBonusLevel = c.bonus;
        const Vector2 tap = centreOf(15, 10);
        // A capsule whose two ends coincide is a disc, so the same counter serves taps and swipes.
        const int inside = countInCapsule(*world, tap, tap, float(c.radius), TK::MT_Dirt);
        const int rockBefore = countMaterial(*world, TK::MT_Rock);
        const int dirtBefore = countMaterial(*world, TK::MT_Dirt);

        world->handleTouchDown(1, tap);
        world->_processTouchQueue();
        EXPECT_EQ(dirtBefore - countMaterial(*world, TK::MT_Dirt), inside);
        EXPECT_EQ(countMaterial(*world, TK::MT_Rock), rockBefore);
        // Centres exactly on the radius stay; one cell nearer they go.
        EXPECT_EQ(cellAt(*world, 15 + c.radius, 10).mMaterial, TK::MT_Dirt);
        // With radius 3 the tap in column 15 leaves column 18 and clears column 17; with radius 5
        // it leaves column 20 and clears column 19.
        EXPECT_EQ(cellAt(*world, 15 + c.radius - 1, 10).mMaterial, TK::MT_Empty);
        EXPECT_EQ(cellAt(*world, 15, 10 - c.radius).mMaterial, TK::MT_Dirt);
        EXPECT_EQ(cellAt(*world, 15, 10 - c.radius + 1).mMaterial, TK::MT_Empty);
        // Cell (18, 6) is 3 columns and 4 rows from the tap at (15, 10), exactly 5 away. Only the
        // larger radius puts it on the rim, so the check is limited to that case.
        if (c.radius == 5) {
            EXPECT_EQ(cellAt(*world, 18, 6).mMaterial, TK::MT_Dirt) << "3-4-5: on the radius";
        }
        EXPECT_TRUE(world->mHasDug);
        EXPECT_TRUE(world->mCutInProgress);
        EXPECT_EQ(world->mDigTouchId, 1);
        // The cut is open but not yet counted; the count goes up when the release is processed
        // below.
        EXPECT_EQ(world->mCutCount, 0);

        world->handleTouchUp(1, tap);
        world->_processTouchQueue();
        EXPECT_EQ(world->mCutCount, 1);
        EXPECT_FALSE(world->mCutInProgress);
        EXPECT_EQ(world->mDigTouchId, -1);
        EXPECT_EQ(world->mGameState->mTouchCount, 1) << "the game state counts the released touch";
    }
}

TEST_F(WorldTouchesTest, SwipeDigsACapsuleThroughDirtButNotRock) {
    std::unique_ptr<World> world = dirtWorld();
    // The offsets move both ends off the cell centres, so the capsule is checked at a slant and
    // with fractional end points.
    const Vector2 a = centreOf(3, 10) + Vector2(0.2f, 0.1f);
    const Vector2 b = centreOf(25, 16) + Vector2(-0.3f, 0.4f);  // into the rock band
    const int inside = countInCapsule(*world, a, b, 3.0f, TK::MT_Dirt);
    const int rockInside = countInCapsule(*world, a, b, 3.0f, TK::MT_Rock);
    // Without rock inside the capsule, the later check that the rock count is unchanged would
    // prove nothing.
    ASSERT_GT(rockInside, 0);
    const int dirtBefore = countMaterial(*world, TK::MT_Dirt);

    world->handleTouchDown(4, a);
    world->handleTouchMoved(4, b, a);
    world->_processTouchQueue();
    // The touch down already digs a disc around a, but that disc lies inside the capsule of the
    // move, so the total still equals the capsule's count.
    EXPECT_EQ(dirtBefore - countMaterial(*world, TK::MT_Dirt), inside);
    EXPECT_EQ(countInCapsule(*world, a, b, 3.0f, TK::MT_Rock), rockInside);
    EXPECT_EQ(world->getMaterialForPosition(centreOf(3, 6)), TK::MT_Dirt) << "3.9 from the segment's start";
    EXPECT_EQ(world->getMaterialForPosition(centreOf(14, 13)), TK::MT_Empty) << "beside the segment";
}

// The level spans x from -15 to 15, so the finger goes down 25 units left of it and ends in the
// first column. With radius 3 the dig reaches x = -11.5 on the finger's line, which leaves the
// cell at -9.5, 5 units from the end point, as dirt.
TEST_F(WorldTouchesTest, SwipeFromOutsideTheLevelDigsFromItsBorder) {
    std::unique_ptr<World> world = dirtWorld();
    world->handleTouchDown(4, Vector2(-40.0f, 0.0f));
    world->handleTouchMoved(4, Vector2(-14.5f, 0.0f), Vector2(-40.0f, 0.0f));
    world->_processTouchQueue();
    EXPECT_EQ(world->getMaterialForPosition(Vector2(-14.5f, 0.0f)), TK::MT_Empty);
    EXPECT_EQ(world->getMaterialForPosition(Vector2(-9.5f, 0.0f)), TK::MT_Dirt);
}

// The level is 5 x 4 cells, so column 2 has its centres at x = 0, on the segment, and columns 1
// and 3 lie exactly 1.0 away and stay. The materials are passed as rock, ice, dirt but come back
// as dirt, ice, rock, the order from the segment's start downwards. Coal is not in the list and is
// left standing.
TEST_F(WorldTouchesTest, DigReportsEachMaterialOnceInTheOrderMet) {
    std::unique_ptr<World> world = makeWorld({"ddddd", "iiiii", "rrrrr", "ccccc"});
    world->mIceParticleCells[GridCell(2, 1)] = 1;
    world->mDirtParticleCells[GridCell(2, 0)] = 1;
    const std::vector<TK::MaterialType> cleared = world->_clearMaterialInCapsule(
        Vector2(0, 2), Vector2(0, -2), 1.0f, {TK::MT_Rock, TK::MT_Ice, TK::MT_Dirt}, false, false);
    EXPECT_EQ(cleared, (std::vector<TK::MaterialType>{TK::MT_Dirt, TK::MT_Ice, TK::MT_Rock}));
    // The entries set for cells (2, 0) and (2, 1) must go with their cells, or the world would go
    // on listing particles in cells that are empty.
    EXPECT_TRUE(world->mIceParticleCells.empty());
    EXPECT_TRUE(world->mDirtParticleCells.empty());
    EXPECT_EQ(materialRows(*world), (std::vector<std::string>{"dd.dd", "ii.ii", "rr.rr", "ccccc"}));
    EXPECT_FALSE(world->mHasDug) << "a dig without effects is no finger's dig";

    // The same capsule again: its only dirt cell is already empty, so nothing is reported.
    const std::vector<TK::MaterialType> none =
        world->_clearMaterialInCapsule(Vector2(0, 2), Vector2(0, -2), 1.0f, {TK::MT_Dirt}, false, true);
    EXPECT_TRUE(none.empty());
}

TEST_F(WorldTouchesTest, DigFlagsTheBlocksItChanged) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(70, std::string(70, 'd')));
    // Cell (5, 40): block (0, 1), near the top of it.
    const Vector2 tap = world->mGrid->getCellPos(GridCell(5, 40));
    // Radius 1.5 takes in the diagonal neighbours, 1.41 away, so cells 4 to 6 in rows 39 to 41 are
    // cleared. Being so close to the border, the dig must flag the block above as well, while the
    // blocks to the right and below keep their flags clear.
    world->_clearMaterialInCapsule(tap, tap, 1.5f, {TK::MT_Dirt}, false, false);
    EXPECT_EQ(redrawFlag(*world, 0, 1), 1);
    EXPECT_EQ(redrawFlag(*world, 0, 0), 1);
    EXPECT_EQ(redrawFlag(*world, 1, 1), 0);
    EXPECT_EQ(redrawFlag(*world, 0, 2), 0);
}

TEST_F(WorldTouchesTest, RockChipsFlyTowardsTheDiggingPoint) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(20, std::string(20, 'r')));
    world->mEffectParticles = new Quendal::ParticleSet(200);
    const Vector2 a(-6.0f, 0.0f);
    // The capsule covers about 12 x 8 + 50 = 146 cells. At one chip in 14 that is around 10 chips,
    // so the bound of 40 leaves wide room for chance and the set of 200 does not fill up.
    world->_clearMaterialInCapsule(a, Vector2(6.0f, 0.0f), 4.0f, {TK::MT_Rock}, false, true);
    const Quendal::ParticleSet& set = *world->mEffectParticles;
    ASSERT_GT(set.mCount, 0) << "about one chip in 14 cells";
    EXPECT_LT(set.mCount, 40);
    for (int i = 0; i <= set.mHighestIndex; ++i) {
        const Quendal::Particle& chip = set.mParticles[size_t(i)];
        // Slots up to mHighestIndex can be dead, so they are skipped rather than checked.
        if (!chip.mAlive) continue;
        EXPECT_GE(chip.mTextureIndex, 13);
        EXPECT_LE(chip.mTextureIndex, 22);
        EXPECT_TRUE(chip.mUserFlag) << "chips fall";
        // The distance between the old and the current position is the chip's movement per step,
        // here of length 1.
        const Vector2 step = chip.mPos - chip.mOldPos;
        EXPECT_NEAR(step.length(), 1.0f, 1e-4f);
        const Vector2 toA = a - chip.mPos;
        // A positive dot product means the step points less than 90 degrees away from the
        // direction to a, which leaves room for scatter.
        EXPECT_GT(step.dot(toA), 0.0f) << "moves towards a";
        EXPECT_GE(chip.mSize.X, 3.0f);
        EXPECT_LE(chip.mSize.X, 3.5f);
    }
}

// One cell of each material gets the record that belongs to it, in four different containers, and
// clearing the cells must empty all four. A record left behind would refer to a cell that no
// longer holds its material.
TEST_F(WorldTouchesTest, ClearCellForgetsWhatTheCellHeld) {
    std::unique_ptr<World> world = makeWorld({"daci", "...."});
    world->mDirtParticleCells[GridCell(0, 0)] = 2;
    world->_addAlgaeDot(GridCell(1, 0));
    world->_addCoalDot(GridCell(2, 0));
    world->mIceParticleCells[GridCell(3, 0)] = 1;
    // The three edge fields are set by hand, so finding them at zero afterwards shows that
    // _clearCell resets them.
    cellAt(*world, 0, 0).mCollisionEdges = 4;
    cellAt(*world, 0, 0).mSmoothEdges = 4;
    cellAt(*world, 0, 0).mOutlineEdges = 4;
    for (int x = 0; x < 4; ++x) world->_clearCell(GridCell(x, 0));
    EXPECT_TRUE(world->mDirtParticleCells.empty());
    EXPECT_TRUE(world->mAlgaeDots.empty());
    EXPECT_TRUE(world->mCoalDots.empty());
    EXPECT_TRUE(world->mIceParticleCells.empty());
    const World::MaterialInfo& info = cellAt(*world, 0, 0);
    EXPECT_EQ(info.mMaterial, 0);
    EXPECT_EQ(info.mCollisionStatus, World::CS_EMPTY);
    EXPECT_EQ(info.mSmoothEdges + info.mOutlineEdges + info.mCollisionEdges, 0);
    EXPECT_EQ(redrawFlag(*world, 0, 0), 1);
    // In this 4 x 2 grid, column + row * width would give -1 for the first cell and 8 for the
    // second, both outside the 8 cells, so the call has to check the range before it touches the
    // data.
    world->_clearCell(GridCell(-1, 0));  // off the grid: nothing
    world->_clearCell(GridCell(4, 1));
}

TEST_F(WorldTouchesTest, IceShattersFiveByFiveCellsInsideTheGrid) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(8, "iiiiiiii"));
    world->mEffectParticles = new Quendal::ParticleSet(200);
    // Two cells to each side of (1, 6) would be columns -1 to 3 and rows 4 to 8. Cut off at the
    // grid's edges, that leaves columns 0 to 3 and rows 4 to 7, 16 cells.
    world->removeIceCell(GridCell(1, 6));
    EXPECT_EQ(materialRows(*world), (std::vector<std::string>{"iiiiiiii", "iiiiiiii", "iiiiiiii", "iiiiiiii",
                                                              "....iiii", "....iiii", "....iiii", "....iiii"}));
    const Quendal::ParticleSet& set = *world->mEffectParticles;
    for (int i = 0; i <= set.mHighestIndex; ++i) {
        const Quendal::Particle& shard = set.mParticles[size_t(i)];
        if (!shard.mAlive) continue;
        EXPECT_FALSE(shard.mUserFlag) << "shards do not fall";
        EXPECT_EQ(shard.mEndSize, Vector2(0.0f, 0.0f));
        // All shards start from the centre of the struck cell, not from the cells that each of
        // them replaces.
        EXPECT_EQ(shard.mOldPos, world->mGrid->getCellPos(GridCell(1, 6)));
        EXPECT_TRUE(shard.mTextureIndex == 59 || shard.mTextureIndex == 60);
    }
}

TEST_F(WorldTouchesTest, MaterialForPositionIsClampedToTheGrid) {
    std::unique_ptr<World> world = makeWorld({"dr", "ic"});
    EXPECT_EQ(world->getMaterialForPosition(Vector2(-0.5f, 0.5f)), TK::MT_Dirt);
    // Beyond the top right corner the column is clamped to 1 and the row to 0, which is the rock
    // cell; the point below goes to column 0, row 1, the ice cell.
    EXPECT_EQ(world->getMaterialForPosition(Vector2(50.0f, 50.0f)), TK::MT_Rock);
    EXPECT_EQ(world->getMaterialForPosition(Vector2(-50.0f, -50.0f)), TK::MT_Ice);
    EXPECT_EQ(world->getMaterialForPosition(Vector2(0.5f, -0.5f)), TK::MT_Coal);
}

// ---------------------------------------------------------------------------
// Owners

TEST_F(WorldTouchesTest, FingerOnAnInteractiveObjectStaysWithIt) {
    std::unique_ptr<World> world = dirtWorld();
    TouchProbe* probe = new TouchProbe(centreOf(10, 5), 2.0f, true);
    world->mObjects.push_back(probe);
    world->handleTouchDown(2, centreOf(10, 5));
    world->handleTouchMoved(2, centreOf(20, 5), centreOf(10, 5));  // slides off
    world->handleTouchMoved(2, centreOf(22, 5), centreOf(20, 5));
    world->_processTouchQueue();
    // Each move off the object is delivered first and only then followed by handleLostTouch. The
    // probe answers true, so the second move outside it runs the same pair again.
    EXPECT_EQ(probe->mLog, "down moved lost moved lost ");
    EXPECT_EQ(world->mTouchOwners[2].kind, World::TouchOwner::TO_OBJECT);
    EXPECT_EQ(world->mTouchOwners[2].owner, probe);
    EXPECT_EQ(cellAt(*world, 20, 5).mMaterial, TK::MT_Dirt) << "the object's finger never digs";
    EXPECT_FALSE(world->mTouchNearObject) << "no object near the last point";

    world->handleTouchUp(2, centreOf(22, 5));
    world->_processTouchQueue();
    EXPECT_EQ(probe->mLog, "down moved lost moved lost up ");
    EXPECT_TRUE(world->mTouchOwners.empty());
    EXPECT_EQ(world->mCutCount, 0);
}

TEST_F(WorldTouchesTest, ObjectThatLetsGoHandsTheFingerOn) {
    std::unique_ptr<World> world = dirtWorld();
    TouchProbe* balloon = new TouchProbe(centreOf(10, 5), 2.0f, true, false);
    TouchProbe* other = new TouchProbe(centreOf(20, 5), 2.0f, true);
    world->mObjects.push_back(balloon);
    world->mObjects.push_back(other);

    world->handleTouchDown(3, centreOf(10, 5));
    world->handleTouchMoved(3, centreOf(20, 5), centreOf(10, 5));
    world->_processTouchQueue();
    // The balloon answered false, so the world searched at the new point and found the other
    // object. That move went to the balloon, and the new owner hears only of the moves after it.
    EXPECT_EQ(world->mTouchOwners[3].owner, other);
    EXPECT_EQ(other->mLog, "") << "the new owner gets no down";
    world->handleTouchMoved(3, centreOf(21, 5), centreOf(20, 5));
    world->_processTouchQueue();
    EXPECT_EQ(other->mLog, "moved ");

    // Let go over bare dirt: the finger digs from its next move.
    TouchProbe* third = new TouchProbe(centreOf(5, 10), 1.0f, true, false);
    world->mObjects.push_back(third);
    world->handleTouchDown(6, centreOf(5, 10));
    // The end point lies about 5.8 from the nearest corner of the object at (20, 5), too far for
    // it to take the finger, so the search finds no object and the finger changes to digging.
    world->handleTouchMoved(6, centreOf(25, 12), centreOf(5, 10));
    world->_processTouchQueue();
    EXPECT_EQ(world->mTouchOwners[6].kind, World::TouchOwner::TO_DIGGING);
    EXPECT_EQ(world->mTouchOwners[6].owner, nullptr);
    EXPECT_EQ(cellAt(*world, 15, 11).mMaterial, TK::MT_Dirt) << "the move that lost the object digs nothing";
    // The capsule now starts at this move's own previous point, (25, 12), so the ground crossed
    // while the object held the finger stays undug.
    world->handleTouchMoved(6, centreOf(25, 14), centreOf(25, 12));
    world->_processTouchQueue();
    EXPECT_EQ(cellAt(*world, 25, 13).mMaterial, TK::MT_Empty);
}

TEST_F(WorldTouchesTest, OwnerSearchPrefersInsideThenNearest) {
    std::unique_ptr<World> world = dirtWorld();
    TouchProbe* below = new TouchProbe(centreOf(10, 5), 2.0f, true);
    TouchProbe* above = new TouchProbe(centreOf(11, 5), 2.0f, true);
    TouchProbe* inert = new TouchProbe(centreOf(20, 5), 2.0f, false);
    world->mObjects = {below, above, inert};
    void* found = nullptr;
    // Inside both: the later object (on top) wins.
    EXPECT_EQ(world->_getTouchOwnerForPos(centreOf(10, 5), found), 1);
    EXPECT_EQ(found, above);
    // Near the first object only, within the slop: taken by nearness.
    found = nullptr;
    // The point lies 2 outside the left edge of the first object and 3 outside that of the second,
    // so distance decides here and not the order in the list.
    EXPECT_EQ(world->_getTouchOwnerForPos(centreOf(10, 5) + Vector2(-4.0f, 0.0f), found), 1);
    EXPECT_EQ(found, below);
    EXPECT_TRUE(world->mTouchNearObject);
    // Within the box grown by the slop but further than the slop from the
    // outline: nobody, and the near flag stays as it was.
    found = nullptr;
    // The point is 4 left of and 4 above the first object's corner, so 5.66 from it: within the
    // slop on each axis, but not in a straight line.
    EXPECT_EQ(world->_getTouchOwnerForPos(centreOf(10, 5) + Vector2(-6.0f, 6.0f), found), 0);
    EXPECT_EQ(found, nullptr);
    // A non-interactive object is never considered.
    EXPECT_EQ(world->_getTouchOwnerForPos(centreOf(20, 5), found), 0);
    EXPECT_FALSE(world->mTouchNearObject);

    // A finger going down on the non-interactive object digs.
    world->handleTouchDown(1, centreOf(20, 5));
    world->_processTouchQueue();
    EXPECT_EQ(cellAt(*world, 20, 5).mMaterial, TK::MT_Empty);
    EXPECT_EQ(inert->mLog, "");
}

TEST_F(WorldTouchesTest, UnreleasedTouchIdEndsOnTheObjectBeforeAGoingDown) {
    std::unique_ptr<World> world = dirtWorld();
    TouchProbe* probe = new TouchProbe(centreOf(10, 5), 2.0f, true);
    world->mObjects.push_back(probe);
    world->handleTouchDown(9, centreOf(10, 5));
    // The id goes down again without a release. The world first sends the object an up and then
    // treats this as a new touch, which lands on bare dirt and digs.
    world->handleTouchDown(9, centreOf(25, 10));
    world->handleTouchMoved(77, centreOf(3, 3), centreOf(3, 4));  // never pressed: ignored
    world->handleTouchUp(78, centreOf(3, 3));
    world->_processTouchQueue();
    EXPECT_EQ(probe->mLog, "down up ");
    EXPECT_EQ(world->mGameState->mTouchCount, 0) << "no release of a pressed finger yet";
    // Only id 9 has an owner: the move of 77 and the release of 78 must not create entries.
    EXPECT_EQ(world->mTouchOwners.size(), 1u);
    EXPECT_EQ(world->mTouchOwners[9].kind, World::TouchOwner::TO_DIGGING);
    EXPECT_EQ(cellAt(*world, 3, 3).mMaterial, TK::MT_Dirt);
}

// The check answers 0 while every covered cell is filled, 1 when some are cleared and 2 when none
// is left. With half 1.6 the square takes in centres 1 cell away and misses those 2 away, so it
// covers 9 cells.
TEST_F(WorldTouchesTest, CollectibleRevealFromTheCellsItCovers) {
    std::unique_ptr<World> world = makeWorld(std::vector<std::string>(10, "dddddddddd"));
    // Covers the centres of cells 3 to 5 in rows 3 to 5.
    TouchProbe collectible(world->mGrid->getCellPos(GridCell(4, 4)), 1.6f, false);
    EXPECT_EQ(world->_collectibleIsRevealedCheck(&collectible), 0);
    world->_clearCell(GridCell(3, 3));
    EXPECT_EQ(world->_collectibleIsRevealedCheck(&collectible), 1);
    for (int y = 3; y <= 5; ++y) {
        for (int x = 3; x <= 5; ++x) world->_clearCell(GridCell(x, y));
    }
    EXPECT_EQ(world->_collectibleIsRevealedCheck(&collectible), 2);
    // Covering no cell centre counts as revealed.
    TouchProbe tiny(world->mGrid->getCellPos(GridCell(7, 7)) + Vector2(0.5f, 0.5f), 0.2f, false);
    // The tiny square sits on the corner shared by four cells. Their centres are 0.5 away on each
    // axis and it reaches only 0.2.
    EXPECT_EQ(world->_collectibleIsRevealedCheck(&tiny), 2);
}

// ---------------------------------------------------------------------------
// Cuts and the two-finger achievement

class WorldCutTest : public WorldTouchesTest {
protected:
    // Builds the achievement table through a plain SQLite handle and closes that before the
    // DatabaseManager opens the same file. The row starts at 0 percent, so a later 100 can only
    // come from the test. A failed ASSERT here makes gtest skip the test body but still run
    // TearDown.
    void SetUp() override {
        WorldTouchesTest::SetUp();
        ASSERT_FALSE(mFolder.empty());
        const std::string path = mFolder + "/tovik.db";
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_exec(database,
                               "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                               " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                               " SortingGroup INTEGER, FacebookDescription TEXT, LevelFile TEXT);"
                               "INSERT INTO Achievements VALUES ('ACH_EFFICIENT_CUT', 0, 'PRE', 'DONE', 'cut.png',"
                               " 10, 0, 1, '', NULL);",
                               nullptr, nullptr, nullptr));
        sqlite3_close(database);
        ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(path, kKey));
        Quendal::AchievementManager::getInstancePtr()->loadAchievements(kKey, "Achievements");
    }
    void TearDown() override {
        // The folder object is a member and outlives TearDown, so the database is closed while its
        // folder is still held.
        Quendal::DatabaseManager::closeDatabase(kKey);
        WorldTouchesTest::TearDown();
    }
    static float efficientCut() {
        const Quendal::Achievement* a =
            Quendal::AchievementManager::getInstancePtr()->getAchievement("ACH_EFFICIENT_CUT");
        // A missing achievement gives -1, so a failed load cannot pass for one that is merely
        // unearned at 0.
        return a != nullptr ? a->mPercentComplete : -1.0f;
    }

    static const int kKey = 4715;
    TestSupport::TempDir mDir;
    // Members are initialised in the order of declaration, so mDir has to stay above this line for
    // its path to be ready.
    const std::string mFolder = mDir.path();
};

// The swipe is split over two queue runs to show that a cut stays open between frames. Four digs
// by the same finger still make one cut and do not count as a second finger.
TEST_F(WorldCutTest, OneFingerNeverCutsTwice) {
    std::unique_ptr<World> world = dirtWorld();
    world->handleTouchDown(1, centreOf(5, 5));
    world->handleTouchMoved(1, centreOf(9, 5), centreOf(5, 5));
    world->handleTouchMoved(1, centreOf(13, 5), centreOf(9, 5));
    world->_processTouchQueue();
    world->handleTouchMoved(1, centreOf(17, 5), centreOf(13, 5));
    world->handleTouchUp(1, centreOf(17, 5));
    world->_processTouchQueue();
    EXPECT_EQ(world->mCutCount, 1);
    EXPECT_EQ(efficientCut(), 0.0f);

    // A finger that digs no dirt (rock only) makes no cut.
    world->handleTouchDown(2, centreOf(15, 18));
    world->handleTouchUp(2, centreOf(15, 18));
    world->_processTouchQueue();
    EXPECT_EQ(world->mCutCount, 1);
}

// The fingers are 15 columns apart, so their discs of radius 3 do not overlap and each finds dirt
// of its own. The second digs while the first one's cut is open, which earns the achievement at
// once, and mDigTouchId stays with the first.
TEST_F(WorldCutTest, TwoFingersDiggingInOneFrameEarnTheEfficientCut) {
    std::unique_ptr<World> world = dirtWorld();
    world->handleTouchDown(1, centreOf(5, 5));
    world->handleTouchDown(2, centreOf(20, 5));
    world->_processTouchQueue();
    EXPECT_EQ(world->mDigTouchId, 1);
    EXPECT_EQ(efficientCut(), 100.0f);
    // A release by either finger ends the cut in progress for both.
    world->handleTouchUp(2, centreOf(20, 5));
    world->handleTouchUp(1, centreOf(5, 5));
    world->_processTouchQueue();
    // The release of finger 2 closes and counts the cut, and the release of finger 1 then finds
    // none open, so the count is 1 and not 2.
    EXPECT_EQ(world->mCutCount, 1);
}

}  // namespace
