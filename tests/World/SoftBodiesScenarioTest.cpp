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
#include <memory>
#include <string>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

const float kStep = TK::PhysicsUpdateRate;

class SoftBodiesScenarioTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        Quendal::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel("/Tovik/Levels/soft_bodies.png", done.callback());
        ASSERT_EQ(1, done.calls);
    }
    void TearDown() override {
        mWorld.reset();
        Quendal::ScreenCoord::sResConvert = Vector2();
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
    InteractiveObject* named(const std::string& name) {
        for (InteractiveObject* o : mWorld->mObjects) {
            if (name == o->getName()) return o;
        }
        return nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            mWorld->preUpdate(kStep);
            mWorld->update(kStep);
            mWorld->postUpdate(kStep);
        }
    }
    int live(int fluid) { return mWorld->mFluids->getParticlesForFluid(fluid)->mCount; }
    int cellsOf(int material) {
        int n = 0;
        const int cells = mWorld->mMaterialGrid->mWidth * mWorld->mMaterialGrid->mHeight;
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
        waterBeforePop = live(TK::FT_Water);
        frames(1);
        ++steps;
    }
    ASSERT_EQ(nullptr, named("balloon")) << "it rose into the coal and popped";
    EXPECT_EQ(7, mWorld->mGameState->mBalloonReasons["balloon"]);
    EXPECT_GT(steps, 30) << "it had to rise first, from y " << start;
    EXPECT_EQ(nullptr, mWorld->mWaterBalloon);
    EXPECT_EQ(waterBeforePop + 30, live(TK::FT_Water)) << "every particle came back in the step it popped";
}

// Dropped onto the basin, both rafts end up riding its water: clear of its
// floor, below the top of its walls and between them, for the whole run.
TEST_F(SoftBodiesScenarioTest, FloatersStayAfloat) {
    const Vector2 floor = mWorld->mGrid->getCellPos(GridCell(6, 41));
    const Vector2 wallTop = mWorld->mGrid->getCellPos(GridCell(25, 22));
    frames(300);
    for (int second = 5; second < 20; ++second) {
        for (const char* name : {"raft_left", "raft_right"}) {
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
    EXPECT_EQ(1, mWorld->coolingElementCount() - int(mWorld->mIceParticleCells.size()));
    int steps = 0;
    while ((named("cold_ball") != nullptr || named("hot_ball") != nullptr) && steps < 600) {
        frames(1);
        ++steps;
    }
    EXPECT_EQ(nullptr, named("cold_ball")) << "the cold ball spent itself";
    EXPECT_EQ(nullptr, named("hot_ball")) << "the hot ball spent itself";
    // The ice block (36 cells) melted; the second pool froze into more.
    int blockLeft = 0;
    for (int y = 36; y <= 41; ++y) {
        for (int x = 54; x <= 59; ++x) blockLeft += mWorld->mMaterialGrid->mData[x + y * 80].mMaterial == TK::MT_Ice;
    }
    EXPECT_EQ(0, blockLeft);
    int poolIce = 0;
    for (int y = 36; y <= 43; ++y) {
        for (int x = 38; x <= 47; ++x) poolIce += mWorld->mMaterialGrid->mData[x + y * 80].mMaterial == TK::MT_Ice;
    }
    EXPECT_GT(poolIce, 20) << "the cold ball's pool froze";
    EXPECT_NE(iceBefore, cellsOf(TK::MT_Ice));
    EXPECT_NE(waterBefore, live(TK::FT_Water));
}

}  // namespace
