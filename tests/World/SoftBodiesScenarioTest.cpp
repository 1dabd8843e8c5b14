// The soft-bodies level played headless and seeded: two rafts on a basin,
// a balloon tied to an upturned spout under a coal ledge, a cold ball over a
// pool and a hot ball over an ice block.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/Floater.h"
#include "Interactive/Spout.h"
#include "Interactive/TemperatureBall.h"
#include "Interactive/WaterBalloon.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {


// Every test starts from the same freshly loaded and seeded level. World pointers fetched through
// named() are valid only until the object is removed or reload() is called.
class SoftBodiesScenarioTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        Quendal::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
        reload();
    }
    // The old world goes before the settings are reset and the new one is built, so two never
    // exist together. Seeding comes before construction and loading so that both draw the same
    // random numbers each time.
    void reload() {
        mWorld.reset();
        GameSettings::resetToDefaults();
        std::srand(1234);
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel("/Tovik/Levels/soft_bodies.png", done.callback());
        ASSERT_EQ(1, done.calls);
    }
    void TearDown() override {
        // The world is destroyed first, while the static scale and the settings it ran with are
        // still in place.
        mWorld.reset();
        Quendal::ScreenCoord::sResConvert = Vector2();
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
    InteractiveObject* named(const std::string& name) { return objectNamed(*mWorld, name); }
    void frames(int n) { playFrames(*mWorld, n); }
    int live(int fluid) { return mWorld->mFluids->getParticlesForFluid(fluid)->mCount; }
    int cellsOf(int material) {
        int n = 0;
        const int cells = mWorld->mMaterialGrid->mWidth * mWorld->mMaterialGrid->mHeight;
        // The grid is one flat array with an entry per cell, so the walk needs no rows or columns.
        for (int i = 0; i < cells; ++i) n += mWorld->mMaterialGrid->mData[i].mMaterial == material ? 1 : 0;
        return n;
    }

    std::unique_ptr<World> mWorld;
};

// Taps land on the balloon through the world's touch handling, as a finger would.
TEST_F(SoftBodiesScenarioTest, BalloonFillsRisesAndPopsBackIntoTheFluid) {
    WaterBalloon* balloon = static_cast<WaterBalloon*>(named("balloon"));
    Spout* spout = static_cast<Spout*>(named("balloon_spout"));
    ASSERT_NE(nullptr, balloon);
    ASSERT_EQ(spout, balloon->getAttachedSpout());
    ASSERT_EQ(balloon, spout->mAttachedBalloon);
    frames(180);
    ASSERT_EQ(30, balloon->getFillCount()) << "the spout's 30 particles went into the balloon";
    EXPECT_TRUE(spout->mParticleQueue.empty()) << "the spout poured all it had into it";
    EXPECT_GT(balloon->getLocalScale().X, 2.35f);

    const Vector2 at = balloon->getWorldPosition();
    // Down and up are 6 steps apart, a tenth of a second at 60 steps a second, and at the same
    // point, so the world takes them as a tap.
    mWorld->handleTouchDown(7, at);
    frames(6);
    mWorld->handleTouchUp(7, at);
    frames(1);
    ASSERT_EQ(nullptr, balloon->getAttachedSpout()) << "a quick tap unties it";
    EXPECT_EQ(nullptr, spout->mAttachedBalloon);

    const float start = balloon->getWorldPosition().Y;
    int steps = 0;
    int waterBeforePop = 0;
    while (named("balloon") != nullptr && steps < 1200) {
        // Read before each step, so when the loop ends it holds the count from just before the
        // popping step. The limit of 1200 steps ends the loop if the balloon never pops.
        waterBeforePop = live(TK::FT_Water);
        frames(1);
        ++steps;
    }
    ASSERT_EQ(nullptr, named("balloon")) << "it rose into the coal and popped";
    EXPECT_EQ(7, mWorld->mGameState->mBalloonReasons["balloon"]);
    EXPECT_GT(steps, 30) << "it had to rise first, from y " << start;
    EXPECT_EQ(nullptr, mWorld->mWaterBalloon);
    // An exact sum: the 30 particles must return within that one step, and no other water may be
    // gained or lost in it.
    EXPECT_EQ(waterBeforePop + 30, live(TK::FT_Water)) << "every particle came back in the step it popped";
}

// Dropped onto the basin, both rafts end up riding its water: clear of its
// floor, below the top of its walls and between them, for the whole run.
TEST_F(SoftBodiesScenarioTest, FloatersStayAfloat) {
    // Each cell gives two limits: column 6 and row 41 are the left side and the floor, column 25
    // and row 22 the right side and the wall top. Rows count downwards while world Y grows
    // upwards, so the larger row is the lower limit.
    const Vector2 floor = mWorld->mGrid->getCellPos(GridCell(6, 41));
    const Vector2 wallTop = mWorld->mGrid->getCellPos(GridCell(25, 22));
    frames(300);
    // The 300 steps above are the first 5 seconds, left for the rafts to settle. Then comes one
    // check a second, from 5 to 19, the last after 300 + 14 x 60 = 1140 steps.
    for (int second = 5; second < 20; ++second) {
        for (const char* name : {"raft_left", "raft_right"}) {
            // Looked up again each time, so a raft that was removed shows as null and not as a
            // stale pointer.
            InteractiveObject* raft = named(name);
            ASSERT_NE(nullptr, raft) << name;
            const Vector2 p = raft->getWorldPosition();
            EXPECT_GT(p.Y, floor.Y + 2.0f) << name << " at " << second << " s";
            EXPECT_LT(p.Y, wallTop.Y) << name << " at " << second << " s";
            EXPECT_GT(p.X, floor.X) << name << " at " << second << " s";
            EXPECT_LT(p.X, wallTop.X) << name << " at " << second << " s";
        }
        frames(60);
    }
}

TEST_F(SoftBodiesScenarioTest, TemperatureBallsFreezeTheirPoolAndMeltTheirIce) {
    const int iceBefore = cellsOf(TK::MT_Ice);
    const int waterBefore = live(TK::FT_Water);
    ASSERT_NE(nullptr, named("cold_ball"));
    ASSERT_NE(nullptr, named("hot_ball"));
    int steps = 0;
    // Waits until both balls are gone, however long each takes, but for no more than 600 steps.
    while ((named("cold_ball") != nullptr || named("hot_ball") != nullptr) && steps < 600) {
        frames(1);
        ++steps;
    }
    EXPECT_EQ(nullptr, named("cold_ball")) << "the cold ball spent itself";
    EXPECT_EQ(nullptr, named("hot_ball")) << "the hot ball spent itself";
    // The ice block (36 cells) melted; the second pool froze into more.
    int blockLeft = 0;
    for (int y = 36; y <= 41; ++y) {
        // Cells are stored row by row and the level is 80 wide, so the block's 6 x 6 cells run
        // from 54 + 36 x 80 = 2934 to 59 + 41 x 80 = 3339. A level of another width would need
        // another factor.
        for (int x = 54; x <= 59; ++x) blockLeft += mWorld->mMaterialGrid->mData[x + y * 80].mMaterial == TK::MT_Ice;
    }
    EXPECT_EQ(0, blockLeft);
    int poolIce = 0;
    for (int y = 36; y <= 43; ++y) {
        // The pool's area is 10 x 8 = 80 cells, so more than a quarter of it has to be ice.
        for (int x = 38; x <= 47; ++x) poolIce += mWorld->mMaterialGrid->mData[x + y * 80].mMaterial == TK::MT_Ice;
    }
    EXPECT_GT(poolIce, 20) << "the cold ball's pool froze";
    // Ice is lost at the block and gained at the pool, so only a change in the total is asked for,
    // not its direction.
    EXPECT_NE(iceBefore, cellsOf(TK::MT_Ice));
    EXPECT_NE(waterBefore, live(TK::FT_Water));
}

// The balloon's reports as the world answers them: a pop gives the contents
// back as their own fluid, a cold ray as water, a turf ray as dirt.
TEST_F(SoftBodiesScenarioTest, PoppedBalloonsGiveTheirContentsBackByReason) {
    struct Case {
        const char* name;
        int reason;
        int water;  // more water particles than before the pop
        bool dirt;
    };
    const Case cases[] = {
        {"explosion", WaterBalloon::WBR_EXPLOSION, 30, false},
        {"sharp object", WaterBalloon::WBR_SHARP_OBJECT, 30, false},
        {"turf ray", WaterBalloon::WBR_TURF_RAY, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reload();
        // Fetched after reload(), since a pointer from the previous case belongs to a destroyed
        // world.
        WaterBalloon* balloon = static_cast<WaterBalloon*>(named("balloon"));
        frames(180);
        ASSERT_EQ(30, balloon->getFillCount());
        EXPECT_TRUE(mWorld->canProduce(TK::FT_Water)) << "the balloon holds water";
        EXPECT_FALSE(mWorld->canProduce(TK::FT_BlackOoze));
        const int water = live(TK::FT_Water);
        const int dirt = cellsOf(TK::MT_Dirt);
        // Popped directly, with no step run before the next checks, so the contents must be back
        // as soon as the call returns.
        balloon->doPop(c.reason);
        EXPECT_EQ(water + c.water, live(TK::FT_Water));
        // Works both ways: the turf ray must add dirt, and the other reasons must not.
        EXPECT_EQ(c.dirt, cellsOf(TK::MT_Dirt) > dirt);
        EXPECT_EQ(c.reason, mWorld->mGameState->mBalloonReasons["balloon"]);
        EXPECT_EQ(nullptr, mWorld->mWaterBalloon);
        frames(1);
        EXPECT_EQ(nullptr, named("balloon")) << "removed at the end of the step";
        EXPECT_EQ(nullptr, static_cast<Spout*>(named("balloon_spout"))->mAttachedBalloon);
    }
}

// The steam a balloon holds comes back as water, whose pool is then cooled;
// an empty balloon gives nothing back and nothing is cooled.
TEST_F(SoftBodiesScenarioTest, ColdRayTurnsTheContentsToWaterAndCoolsIt) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "holding steam");
        reload();
        WaterBalloon* balloon = static_cast<WaterBalloon*>(named("balloon"));
        frames(60);
        // Replaces what the spout poured in with steam, one entry per held particle, so the number
        // stays the same and only the fluid changes. The empty case clears the list.
        balloon->mContents.assign(empty ? 0u : size_t(balloon->getFillCount()), int(TK::FT_Steam));
        const int held = balloon->getFillCount();
        // Taken after the filling steps and right before the ray, so any difference below comes
        // from the ray alone.
        const int water = live(TK::FT_Water), steam = live(TK::FT_Steam), ice = cellsOf(TK::MT_Ice);
        balloon->hitByTemperatureRay(WaterBalloon::RT_COLD);
        EXPECT_EQ(steam, live(TK::FT_Steam)) << "none of it comes back as steam";
        if (empty) {
            EXPECT_EQ(water, live(TK::FT_Water));
            EXPECT_EQ(ice, cellsOf(TK::MT_Ice));
        } else {
            EXPECT_GT(held, 0);
            // The cooling may already have turned the returned water to ice, so a rise in either
            // count is enough.
            EXPECT_TRUE(live(TK::FT_Water) > water || cellsOf(TK::MT_Ice) > ice) << "water, or the ice it froze to";
        }
        EXPECT_EQ(10, mWorld->mGameState->mBalloonReasons["balloon"]);
    }
}

// Either one of a tied pair may go first; the other forgets it and goes on.
TEST_F(SoftBodiesScenarioTest, TiedBalloonAndItsSpoutDieInEitherOrder) {
    for (const bool spoutFirst : {false, true}) {
        SCOPED_TRACE(spoutFirst ? "spout first" : "balloon first");
        reload();
        frames(30);
        WaterBalloon* balloon = static_cast<WaterBalloon*>(named("balloon"));
        Spout* spout = static_cast<Spout*>(named("balloon_spout"));
        ASSERT_EQ(spout, balloon->getAttachedSpout());
        (spoutFirst ? static_cast<InteractiveObject*>(spout) : balloon)->mDead = true;
        // mDead only marks the object. The steps let the world remove it and clear the partner's
        // link; after that only the survivor's pointer may be used.
        frames(2);
        if (spoutFirst) {
            ASSERT_EQ(balloon, named("balloon"));
            EXPECT_EQ(nullptr, balloon->getAttachedSpout());
            // Nothing is checked after these steps: the balloon only has to get through them
            // without its spout.
            frames(60);
        } else {
            ASSERT_EQ(spout, named("balloon_spout"));
            EXPECT_EQ(nullptr, spout->mAttachedBalloon);
            frames(60);
            EXPECT_LT(0, live(TK::FT_Water)) << "the spout pours into the fluid again";
        }
    }
}

TEST_F(SoftBodiesScenarioTest, TemperatureBallsCountAsCoolingAndHeating) {
    // No step has run, so both balls are still there. Taking off what the level's other cold or
    // hot elements add leaves 1 in each count, the ball itself.
    EXPECT_EQ(1, mWorld->coolingElementCount() - int(mWorld->mIcyHots.size()) -
                     int(mWorld->mIceParticleCells.size()));
    EXPECT_EQ(1, mWorld->heatingElementCount() - int(mWorld->mCoalDots.size()));
}

}  // namespace
