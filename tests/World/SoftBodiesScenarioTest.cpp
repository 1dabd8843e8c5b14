// The soft-bodies level played headless and seeded.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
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
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel("/Tovik/Levels/soft_bodies.png", done.callback());
        ASSERT_EQ(1, done.calls);
    }
    void TearDown() override {
        mWorld.reset();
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

TEST_F(SoftBodiesScenarioTest, Diagnose) {
    for (int s = 0; s <= 20; ++s) {
        std::printf("t=%d water %d steam %d ice %d objects %zu\n", s, live(TK::FT_Water), live(TK::FT_Steam),
                    cellsOf(TK::MT_Ice), mWorld->mObjects.size());
        {
            const Quendal::FluidParticleSet& w = *mWorld->mFluids->getParticlesForFluid(TK::FT_Water);
            int cols[9] = {0};
            for (int i = 0; i <= w.mHighestIndex; ++i) {
                if (!w.mAlive[size_t(i)]) continue;
                const GridCell c = mWorld->mGrid->getCellForPos(w.mPos[size_t(i)]);
                cols[std::clamp(c.X / 10, 0, 8)]++;
            }
            std::printf("   by tens:");
            for (int k = 0; k < 9; ++k) std::printf(" %d", cols[k]);
            std::printf("  H %f\n", TK::FluidDescriptions[1].mH);
        }
        for (auto& r : mWorld->mGameState->mBalloonReasons) std::printf("   reason %s %d\n", r.first.c_str(), r.second);
        if (WaterBalloon* b = static_cast<WaterBalloon*>(named("balloon")))
            std::printf("   fill %d scale %f radius %f thr %f tied %d\n", b->getFillCount(), b->getLocalScale().X, b->mRadius, b->mStretchThreshold, b->getAttachedSpout() != nullptr);
        for (InteractiveObject* o : mWorld->mObjects) {
            const Vector2 p = o->getWorldPosition();
            const GridCell c = mWorld->mGrid->getCellForPos(p);
            std::printf("   %s at %d,%d dead %d\n", o->getName(), c.X, c.Y, int(o->mDead));
        }
        frames(s < 2 ? 6 : 30);
    }
}

}  // namespace
