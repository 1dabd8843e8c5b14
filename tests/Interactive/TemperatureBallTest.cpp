// Temperature balls: which contacts they keep, what they do with the last
// one in their update, and strands (the balloon's string) hanging and
// following their bottom point.

#include "Interactive/TemperatureBall.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/SeaweedStrand.h"
#include "Interactive/SoftBodyTestSupport.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::GridCell;
using Tovik::ParticleDescription;
using Tovik::TemperatureBall;
using Tovik::World;
using namespace SoftBodyTest;

namespace {

const float kBallStep = 1.0f / 60.0f;

// Water (7) on the left, steam (8) in the middle, ooze (9) and ice (3) on the right.
const std::vector<std::string> kRows = {
    "222222222222", "200000000002", "200000000332", "277708889332", "277708889332", "222222222222",
};

// The ball stays outside the world's object list. Contacts are handed to it and its update is
// called directly, so the world never steps and the pools can't drift between the counts taken
// before and after.
class TemperatureBallTest : public WorldTest::WorldGLTest {
protected:
    void SetUp() override {
        WorldTest::WorldGLTest::SetUp();
        freshWorld();
    }
    // Callers count particles as soon as this returns, so the load has to have finished by then;
    // the check on done.calls makes sure it reported back exactly once.
    void freshWorld() {
        mWorld.reset(new World(1.0f, 90));
        WorldTest::DoneCounter done;
        mWorld->loadLevel(WorldTest::writeLevel(kRows), done.callback());
        ASSERT_EQ(1, done.calls);
    }
    // Removed particles leave dead slots behind, so the scan tests mAlive and runs up to
    // mHighestIndex inclusive rather than up to mCount. With no live particle the index is -1,
    // which must not be used as a slot.
    ParticleDescription first(int fluid) {
        const Quendal::FluidParticleSet& set = *mWorld->mFluids->getParticlesForFluid(fluid);
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (set.mAlive[size_t(i)]) return ParticleDescription(fluid, i);
        }
        return ParticleDescription(fluid, -1);
    }
    int live(int fluid) { return mWorld->mFluids->getParticlesForFluid(fluid)->mCount; }
    // Ice is terrain here, not a fluid, so it is counted over the cells of the material grid, a
    // flat array of width times height.
    int ice() {
        int n = 0;
        for (int i = 0; i < mWorld->mMaterialGrid->mWidth * mWorld->mMaterialGrid->mHeight; ++i)
            n += mWorld->mMaterialGrid->mData[i].mMaterial == TK::MT_Ice ? 1 : 0;
        return n;
    }
    std::unique_ptr<TemperatureBall> ball(const std::string& type) {
        std::unique_ptr<TemperatureBall> b = loaded<TemperatureBall>(square(0.5f), {{"TemperatureType", type}},
                                                                     Vector2(0.0f, 5.0f));
        // This is a plain pointer into the fixture's world, so a ball must be gone before
        // freshWorld replaces that world. The case loop keeps to this by making its ball after the
        // reload and dropping it at the end of the turn.
        b->mWorld = mWorld.get();
        return b;
    }
    std::unique_ptr<World> mWorld;
};

TEST_F(TemperatureBallTest, SpendsItselfOnTheLastPoolOrIceItTouched) {
    enum Hit { WATER, STEAM, OOZE, ICE, WATER_THEN_STEAM };
    struct Case {
        const char* name;
        const char* type;
        Hit hit;
        bool dies;
        // The changes are compared by sign, so a case pins the direction of a change and not how
        // many particles or cells it covers. Cold on water expects -1, 0, 1: less water, steam
        // unchanged, more ice.
        int waterChange;  // sign
        int steamChange;
        int iceChange;
    };
    const Case cases[] = {
        {"cold on water freezes it", "Cold", WATER, true, -1, 0, 1},
        {"hot on water boils it", "hot", WATER, true, -1, 1, 0},
        {"cold on steam condenses it", "cold", STEAM, true, 1, 0, 0},
        {"hot on steam bounces", "hot", STEAM, false, 0, 0, 0},
        {"hot on ooze bounces", "hot", OOZE, false, 0, 0, 0},
        {"hot on ice melts it", "hot", ICE, true, 1, 0, -1},
        {"cold on ice bounces", "COLD", ICE, false, 0, 0, 0},
        {"the later contact wins: steam condenses, no water freezes", "cold", WATER_THEN_STEAM, true, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that freezes, boils or melts something changes the level, so the next one starts
        // from a reloaded one.
        freshWorld();
        std::unique_ptr<TemperatureBall> b = ball(c.type);
        const int water = live(TK::FT_Water), steam = live(TK::FT_Steam), frozen = ice();
        // Starts out true so that the check below proves the ball itself writes false.
        bool absorbed = true;
        if (c.hit == WATER || c.hit == WATER_THEN_STEAM)
            b->particleHasCollided(mWorld->mFluids, first(TK::FT_Water), 0, absorbed);
        // Steam is reported after water, which makes it the last contact in WATER_THEN_STEAM.
        // Swapping the two blocks would turn that case into one that freezes water.
        if (c.hit == STEAM || c.hit == WATER_THEN_STEAM)
            b->particleHasCollided(mWorld->mFluids, first(TK::FT_Steam), 0, absorbed);
        if (c.hit == OOZE) b->particleHasCollided(mWorld->mFluids, first(TK::FT_BlackOoze), 0, absorbed);
        // Column 9 of row 3 is a '3' in kRows, an ice cell, so the ball is told of a cell that
        // really holds ice.
        if (c.hit == ICE) b->hasCollidedWithMaterial(GridCell(9, 3), TK::MT_Ice);
        // A material contact has no absorbed argument, so in the ice cases the flag still holds
        // its starting value.
        if (c.hit != ICE) {
            EXPECT_FALSE(absorbed);
        }
        b->update(kBallStep);
        EXPECT_EQ(c.dies, b->mDead);
        EXPECT_FALSE(b->mHitPending);
        auto sign = [](int d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); };
        EXPECT_EQ(c.waterChange, sign(live(TK::FT_Water) - water));
        // The steam count is not compared when steam was touched, so the 0 in those rows makes no
        // claim about it.
        if (c.hit != STEAM && c.hit != WATER_THEN_STEAM) {
            EXPECT_EQ(c.steamChange, sign(live(TK::FT_Steam) - steam));
        }
        EXPECT_EQ(c.iceChange, sign(ice() - frozen));
    }
}

TEST_F(TemperatureBallTest, ARecordedParticleThatLeftIsDroppedAndTheBallLivesOn) {
    std::unique_ptr<TemperatureBall> b = ball("cold");
    bool absorbed = false;
    const ParticleDescription water = first(TK::FT_Water);
    b->particleHasCollided(mWorld->mFluids, water, 0, absorbed);
    // The ball has recorded this particle but not yet acted on it. Taking the particle away before
    // the update leaves the record pointing at a dead slot, which the update has to notice before
    // it freezes anything.
    mWorld->mFluids->removeParticle(water);
    const int frozen = ice();
    b->update(kBallStep);
    EXPECT_FALSE(b->mDead);
    EXPECT_FALSE(b->mHitPending);
    EXPECT_EQ(frozen, ice());
    EXPECT_EQ(1, b->mCold);
}

TEST(SeaweedStrandTest, HangsFromItsPinnedBottomAndFollowsIt) {
    // The conversion factor is static and shared with other code, so it is set to one to one for
    // this test and put back to a default Vector2 at the end.
    Quendal::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    Tovik::SeaweedStrand strand;
    strand.init(1.0f, 1.0f, 5, Vector2(0.0f, 0.0f), 1.0f, 0.0f, Vector2(0.0f, 1.0f));
    const Quendal::ParticleSet& points = strand.getParticles();
    ASSERT_EQ(6, points.mCount);
    EXPECT_EQ(Vector2(0.0f, 1.0f), points.mParticles[5].mPos);
    // 300 steps of 1/60 s are 5 seconds, time for the strand to swing down from its upright start
    // and settle.
    for (int i = 0; i < 300; ++i) strand.update(kBallStep);
    EXPECT_EQ(Vector2(0.0f, 0.0f), points.mParticles[0].mPos);
    EXPECT_LT(points.mParticles[5].mPos.Y, -0.5f) << "it hangs under gravity";
    // At full gravity the three soft passes let the links give, most near
    // the pin, which carries the whole chain; they hold within a few lengths.
    for (int i = 0; i < 5; ++i) {
        // The strand starts 1.0 long over 5 links, 0.2 each on average. The lower bound sits just
        // under that and the upper one a little above three such lengths.
        const float link = (points.mParticles[size_t(i + 1)].mPos - points.mParticles[size_t(i)].mPos).length();
        EXPECT_GT(link, 0.19f) << "link " << i;
        EXPECT_LT(link, 0.65f) << "link " << i;
    }
    // The call moves the pin; the other points follow through their links during the updates.
    strand.setBottomPosition(Vector2(3.0f, 0.0f));
    for (int i = 0; i < 300; ++i) strand.update(kBallStep);
    EXPECT_EQ(Vector2(3.0f, 0.0f), points.mParticles[0].mPos);
    EXPECT_NEAR(3.0f, points.mParticles[5].mPos.X, 0.3f) << "the chain was dragged after it";

    Tovik::SeaweedStrand short_;
    // One segment is asked for and two are made, which gives three points, as there is one more
    // point than segments.
    short_.init(1.0f, 1.0f, 1, Vector2(), 1.0f, 0.0f, Vector2(0.0f, 1.0f));
    EXPECT_EQ(2, short_.getSegmentCount());
    EXPECT_EQ(3, short_.getParticles().mCount);
    Quendal::ScreenCoord::sResConvert = Vector2();
}

}  // namespace
