#include "GoalObjectsTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kGeneratorStep = 1.0f / 60.0f;

// A generator with a gear (background 0) and a meter (background 1).
std::unique_ptr<Generator> makeGeneratorWith(const Quendal::PropertyList& properties) {
    std::unique_ptr<Generator> generator(new Generator(Vector2(0, 0), 0.0f, Vector2(1, 1)));
    addBackground(*generator, {"IDLE"});
    addBackground(*generator, {"IDLE", "GOO_KILL", "HEAT_KILL", "COLD_KILL", "WIGGLE_0", "WIGGLE_1", "WIGGLE_2",
                               "WIGGLE_3", "WIGGLE_WIN_0", "WIGGLE_WIN_1"});
    generator->setProperties(properties);
    return generator;
}

std::string meter(const Generator& generator) { return currentAnimation(generator.mBackgroundSprites[1]); }

// What one offer does: its answer, and the generator's state after it.
TEST(GeneratorTest, OffersAreTakenRefusedOrKillByFluidAndTemperature) {
    struct Case {
        const char* name;
        const char* allowed;  // "AllowedFluids", null for none
        int rule;             // temperature rule
        int fluid;
        float temperature;
        int answer;
        bool killed;
        const char* animation;  // on the meter afterwards
        float cause;
    };
    const Case cases[] = {
        {.name = "cold water, water normal", .allowed = "water", .rule = 0, .fluid = 1, .temperature = -4.0f,
         .answer = 1, .killed = false, .animation = "IDLE", .cause = 0.0f},
        {.name = "hot water, water normal", .allowed = "water", .rule = 0, .fluid = 1, .temperature = 4.0f,
         .answer = 1, .killed = false, .animation = "IDLE", .cause = 0.0f},
        {.name = "hot steam, water only", .allowed = "water", .rule = 3, .fluid = 0, .temperature = 4.0f,
         .answer = 1, .killed = true, .animation = "HEAT_KILL", .cause = 1.0f},
        {.name = "cold ooze, water only", .allowed = "water", .rule = 3, .fluid = 2, .temperature = -4.0f,
         .answer = 1, .killed = true, .animation = "COLD_KILL", .cause = -1.0f},
        {.name = "ooze, nothing allowed", .allowed = nullptr, .rule = 3, .fluid = 2, .temperature = 0.0f,
         .answer = 1, .killed = true, .animation = "GOO_KILL", .cause = 0.0f},
        {.name = "normal steam, hot steam", .allowed = "steam", .rule = 1, .fluid = 0, .temperature = 0.0f,
         .answer = 1, .killed = true, .animation = "GOO_KILL", .cause = 0.0f},
        {.name = "hot steam, hot steam", .allowed = "steam", .rule = 1, .fluid = 0, .temperature = 4.0f,
         .answer = 1, .killed = false, .animation = "IDLE", .cause = 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto generator = makeGeneratorWith(c.allowed != nullptr ? props({{"AllowedFluids", c.allowed},
                                                                     {"GeneratorSprites", "1"}})
                                                            : props({{"GeneratorSprites", "1"}}));
        generator->mTemperatureRule = c.rule;
        EXPECT_EQ(c.answer, generator->addParticles(c.fluid, 1, c.temperature));
        EXPECT_EQ(c.killed, generator->mKilled);
        EXPECT_EQ(c.animation, meter(*generator));
        EXPECT_FLOAT_EQ(c.cause, generator->mKillCause);
        EXPECT_EQ(c.killed ? 0 : 1, generator->getParticleData());
        EXPECT_EQ(!c.killed, generator->mActive);
    }
}

TEST(GeneratorTest, BlockedFluidIsRefusedWithoutHarm) {
    auto generator = makeGeneratorWith(props({{"AllowedFluids", "water"}}));
    generator->mBlockedFluids.insert(TK::FT_Steam);
    EXPECT_EQ(0, generator->addParticles(TK::FT_Steam, 1, 4.0f));
    EXPECT_FALSE(generator->mKilled);
}

// Killed is final: water is refused (the connector then leaves it in the
// fluid), and further bad fluid is swallowed without a new kill.
TEST(GeneratorTest, KilledGeneratorRefusesWaterAndKeepsItsKill) {
    auto generator = makeGeneratorWith(props({{"AllowedFluids", "water"}, {"GeneratorSprites", "1"}}));
    ASSERT_EQ(1, generator->addParticles(TK::FT_Steam, 1, 4.0f));
    EXPECT_EQ(0, generator->addParticles(TK::FT_Water, 1, 0.0f));
    EXPECT_EQ(1, generator->addParticles(TK::FT_BlackOoze, 1, -4.0f));
    EXPECT_EQ("HEAT_KILL", meter(*generator));
    EXPECT_FLOAT_EQ(1.0f, generator->mKillCause);
    EXPECT_EQ(0, generator->getParticleData());
}

// Running 2 s after the last particle: full speed for a second, then slowing.
TEST(GeneratorTest, GearSpinsWhileRunningAndSlowsOverTheLastSecond) {
    auto generator = makeGeneratorWith(props({{"AllowedFluids", "water"}, {"GearSpriteIndex", "0"}}));
    Quendal::Sprite* gear = generator->mBackgroundSprites[0].sprite;
    generator->addParticles(TK::FT_Water, 1, 0.0f);
    generator->update(0.5f);
    EXPECT_NEAR(5.0f * 0.5f, gear->getLocalAngle(), 1e-4f) << "1.5 s left: full speed";
    float before = gear->getLocalAngle();
    generator->update(0.75f);  // 0.75 s left: r = 0.75
    EXPECT_NEAR(5.0f * 0.75f * 0.75f, gear->getLocalAngle() - before, 1e-4f);
    generator->update(1.0f);
    EXPECT_FALSE(generator->mActive);
    before = gear->getLocalAngle();
    generator->update(1.0f);
    EXPECT_FLOAT_EQ(before, gear->getLocalAngle()) << "idle";
}

TEST(GeneratorTest, BadSpriteIndicesAreDroppedAtLoad) {
    auto generator = makeGeneratorWith(props({{"GearSpriteIndex", "7"}, {"GeneratorSprites", "1 5 -2"}}));
    EXPECT_EQ(-1, generator->mGearSprite);
    EXPECT_EQ(std::set<int>{1}, generator->mMeterSprites);
    generator->addParticles(TK::FT_Water, 1, 0.0f);
    generator->update(kGeneratorStep);  // turns no gear
}

// Taken particles leave the spawn point at three a second, in the order
// taken; with the pool full they are dropped, not kept.
TEST(GeneratorTest, SpawnsTakenParticlesAtItsRateAndDropsThemWhenThePoolIsFull) {
    Fluids fluids(2, Quendal::AABB(Vector2(-50, -50), Vector2(50, 50)));  // two of each fluid
    auto generator = makeGeneratorWith(props({{"AllowedFluids", "water steam"},
                                          {"SpawnOffset", "2 0"},
                                          {"ParticlesPerSecond", "3.7"},
                                          {"SpawnDirection", "0 -1"},
                                          {"ParticleSpeed", "6"}}));
    generator->mFluids = &fluids;
    EXPECT_EQ(-1, generator->nextFluidInQueue());
    const int taken[] = {TK::FT_Steam, TK::FT_Water, TK::FT_Water, TK::FT_Steam, TK::FT_Water, TK::FT_Water};
    for (int fluid : taken) ASSERT_EQ(1, generator->addParticles(fluid, 1, 4.0f));
    EXPECT_EQ(TK::FT_Steam, generator->nextFluidInQueue());

    auto live = [&](int fluid) { return fluids.getParticlesForFluid(fluid)->mCount; };
    for (int i = 0; i < 21; ++i) generator->update(kGeneratorStep);  // just past a third of a second: one out
    EXPECT_EQ(1, live(TK::FT_Steam));
    EXPECT_EQ(0, live(TK::FT_Water));
    const Quendal::FluidParticleSet& steam = *fluids.getParticlesForFluid(TK::FT_Steam);
    EXPECT_EQ(Vector2(2, 0), steam.mPos[0]);
    EXPECT_NEAR(6.0f * kGeneratorStep, steam.mOldPos[0].Y, 1e-5f) << "leaves along the spawn direction";
    EXPECT_FLOAT_EQ(0.0f, steam.mTemperature[0]);

    for (int i = 0; i < 60; ++i) generator->update(kGeneratorStep);
    EXPECT_EQ(1 + 3, live(TK::FT_Steam) + live(TK::FT_Water)) << "three a second";
    EXPECT_EQ(TK::FT_Water, generator->nextFluidInQueue());
    for (int i = 0; i < 120; ++i) generator->update(kGeneratorStep);
    EXPECT_EQ(-1, generator->nextFluidInQueue()) << "the last two were dropped, not kept";
    EXPECT_EQ(2, live(TK::FT_Steam));
    EXPECT_EQ(2, live(TK::FT_Water));
}

TEST(GeneratorTest, DoorsAreKeptUntilRemovedOrDestroyed) {
    auto generator = makeGeneratorWith(Quendal::PropertyList());
    Door a(Vector2(), 0.0f, Vector2(1, 1)), b(Vector2(), 0.0f, Vector2(1, 1));
    a.addGenerator(generator.get());
    b.addGenerator(generator.get());
    EXPECT_EQ((std::vector<Door*>{&a, &b}), generator->mDoors);
    EXPECT_TRUE(generator->removeDoor(&a));
    EXPECT_FALSE(generator->removeDoor(&a));
    generator->notifyObjectDestroyed(&b);
    EXPECT_TRUE(generator->mDoors.empty());
}

}  // namespace
