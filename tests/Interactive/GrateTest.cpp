#include "GoalObjectsTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Grate.h"
#include "Interactive/PuffkinVacuum.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

// A square of side 2 about the origin, and a particle of each fluid just
// inside its right edge, moving in.
class ShapeContactTest : public ::testing::Test {
protected:
    void SetUp() override { mFluids.reset(new Fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)))); }
    template <typename Kind>
    std::unique_ptr<Kind> make(const Quendal::PropertyList& properties) {
        std::unique_ptr<Kind> object(new Kind(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        object->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        object->addShape({Vector2(2, -1), Vector2(2, 1), Vector2(4, 1), Vector2(4, -1)});
        object->setProperties(properties);
        return object;
    }
    ParticleDescription particle(int fluid, const Vector2& at = Vector2(0.9f, 0.0f)) {
        const int index = mFluids->addParticle(fluid, 1.0f, at, at + Vector2(0.1f, 0.0f), 0.0f);
        return ParticleDescription(fluid, index);
    }
    Vector2 position(const ParticleDescription& d) { return mFluids->getParticlesForFluid(d.fluid)->mPos[size_t(d.index)]; }

    std::unique_ptr<Fluids> mFluids;
};

using GrateTest = ShapeContactTest;

TEST_F(GrateTest, StopsItsFluidsAndLetsTheOthersThrough) {
    struct Case {
        const char* name;
        const char* collide;  // "CollideFluids", null for none
        bool stops[3];        // steam, water, black ooze
    };
    const Case cases[] = {
        {.name = "default", .collide = nullptr, .stops = {false, false, true}},
        {.name = "water", .collide = "water", .stops = {false, true, true}},
        {.name = "steam and water", .collide = "steam water", .stops = {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto grate = make<Grate>(c.collide != nullptr ? props({{"CollideFluids", c.collide}}) : props({}));
        for (int fluid = 0; fluid < 3; ++fluid) {
            const ParticleDescription d = particle(fluid);
            bool absorbed = true;
            grate->particleHasCollided(mFluids.get(), d, 0, absorbed);
            EXPECT_FALSE(absorbed) << "a grate never takes a particle";
            EXPECT_EQ(c.stops[fluid], position(d).X >= 1.0f - 1e-5f) << "fluid " << fluid;
        }
        int stopped = 0;
        for (bool s : c.stops) stopped += s ? 1 : 0;
        EXPECT_EQ(stopped, grate->mHitsThisTick);
    }
}

// The mean of the last five ticks decides: five stopped particles a tick
// block suction; once the fluid has gone, suction passes again within five
// ticks. Before any tick nothing blocks.
TEST_F(GrateTest, BlocksSuctionWhileEnoughFluidPressesAgainstIt) {
    auto grate = make<Grate>(props({{"CollideParticleOccludeCount", "4"}}));
    EXPECT_FALSE(grate->shouldOccludeVacuums()) << "no sample yet";
    const ParticleDescription d = particle(TK::FT_BlackOoze);
    // One update a little longer than a tick of 1/30 s takes one sample.
    auto tick = [&](int hits) {
        bool absorbed = false;
        for (int h = 0; h < hits; ++h) grate->particleHasCollided(mFluids.get(), d, 0, absorbed);
        grate->update(0.034f);
    };
    for (int i = 0; i < 3; ++i) tick(0);  // the first tick comes after 0.1 s
    EXPECT_FALSE(grate->shouldOccludeVacuums());
    for (int i = 0; i < 5; ++i) tick(5);
    EXPECT_TRUE(grate->shouldOccludeVacuums());
    std::vector<bool> blocked;
    for (int i = 0; i < 5; ++i) {
        tick(0);
        blocked.push_back(grate->shouldOccludeVacuums());
    }
    EXPECT_EQ((std::vector<bool>{true, false, false, false, false}), blocked) << "means 4, 3, 2, 1, 0";
}

using PuffkinVacuumTest = ShapeContactTest;

// Fluid entering the trigger disappears; against any other shape it is
// pushed out. Only an object touching the trigger is reported.
TEST_F(PuffkinVacuumTest, TriggerSwallowsFluidAndReportsObjects) {
    auto vacuum = make<PuffkinVacuum>(props({{"TriggerShapeIndex", "1"}}));
    std::vector<World::PuffkinVacuumImpact> reports;
    struct Recorder {
        std::vector<World::PuffkinVacuumImpact>* out;
        void record(void* p) { out->push_back(*static_cast<World::PuffkinVacuumImpact*>(p)); }
    } recorder{&reports};
    vacuum->mTriggerCallback = Quendal::makeCallback(&recorder, &Recorder::record);

    bool absorbed = false;
    vacuum->particleHasCollided(mFluids.get(), particle(TK::FT_Water, Vector2(3, 0)), 1, absorbed);
    EXPECT_TRUE(absorbed);
    const ParticleDescription wall = particle(TK::FT_Water);
    vacuum->particleHasCollided(mFluids.get(), wall, 0, absorbed);
    EXPECT_FALSE(absorbed);
    EXPECT_GE(position(wall).X, 1.0f - 1e-5f);

    InteractiveObject balloon(Vector2(), 0.0f, Vector2(1, 1), true, false);
    vacuum->objectHasCollided(0, &balloon);
    EXPECT_TRUE(reports.empty());
    vacuum->objectHasCollided(1, &balloon);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(vacuum.get(), reports[0].vacuum);
    EXPECT_EQ(&balloon, reports[0].object);
}

TEST_F(PuffkinVacuumTest, WithoutATriggerNothingIsSwallowed) {
    auto vacuum = make<PuffkinVacuum>(props({}));
    EXPECT_EQ(-1, vacuum->mTriggerShapeIndex);
    bool absorbed = false;
    vacuum->particleHasCollided(mFluids.get(), particle(TK::FT_Water, Vector2(3, 0)), 1, absorbed);
    EXPECT_FALSE(absorbed);
}

}  // namespace
