// The generator half of the spout: linking generators, and connectors
// offering what they take to their first generator.

#include "GoalObjectsTestSupport.h"

#include "Interactive/Generator.h"
#include "Interactive/Spout.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

// With null the AllowedFluids key is never set, which leaves the generator's list of allowed
// fluids empty.
std::unique_ptr<Generator> generator(const char* allowed) {
    std::unique_ptr<Generator> g(new Generator(Vector2(), 0.0f, Vector2(1, 1)));
    if (allowed != nullptr) g->setProperties(props({{"AllowedFluids", allowed}}));
    return g;
}

// What a link does to the spout's blocked fluids and, with copyFilters, to
// the generator's filters.
TEST(SpoutGeneratorsTest, LinkingShapesTheFiltersOfBoth) {
    // The copied case shows the order of a link. The spout blocks steam because the generator
    // allowed water at that moment; only then does the generator take over the spout's filters,
    // and so ends with steam both allowed and blocked. The temperature rule changes in that case
    // alone. In the last one copy is set as well, but neither side allows anything and all stays
    // as it was.
    struct Case {
        const char* name;
        const char* generatorAllows;  // null: none
        const char* spoutAllows;      // null: none
        bool copy;
        std::set<int> spoutBlocks;
        std::set<TK::FluidType> generatorAllowsAfter;
        std::set<TK::FluidType> generatorBlocksAfter;
        int rule;
    };
    const Case cases[] = {
        {.name = "water only: steam blocked", .generatorAllows = "water", .spoutAllows = nullptr, .copy = false,
         .spoutBlocks = {TK::FT_Steam}, .generatorAllowsAfter = {TK::FT_Water}, .generatorBlocksAfter = {}, .rule = 3},
        {.name = "steam and ooze: water blocked", .generatorAllows = "steam blackooze", .spoutAllows = nullptr,
         .copy = false, .spoutBlocks = {TK::FT_Water}, .generatorAllowsAfter = {TK::FT_Steam, TK::FT_BlackOoze},
         .generatorBlocksAfter = {}, .rule = 3},
        {.name = "copied filters", .generatorAllows = "water", .spoutAllows = "steam", .copy = true,
         .spoutBlocks = {TK::FT_Steam}, .generatorAllowsAfter = {TK::FT_Steam},
         .generatorBlocksAfter = {TK::FT_Steam}, .rule = 1},
        {.name = "nothing allowed: nothing blocked", .generatorAllows = nullptr, .spoutAllows = nullptr,
         .copy = true, .spoutBlocks = {}, .generatorAllowsAfter = {}, .generatorBlocksAfter = {}, .rule = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No fluid is needed, since this test only links and never passes a particle.
        Spout spout(Vector2(), 0.0f, Vector2(1, 1), nullptr);
        Quendal::PropertyList keys = props({{"SpoutType", "connector"}, {"FluidTemperature", "hot"}});
        if (c.spoutAllows != nullptr) keys.setValueForKey("AllowedFluids", Quendal::Property(std::string(c.spoutAllows)));
        spout.setProperties(keys);
        auto g = generator(c.generatorAllows);
        spout.addGenerator(g.get(), c.copy);
        // Checked right after linking, so that a link that was not made is not mistaken for a
        // wrong filter.
        EXPECT_TRUE(spout.hasGenerator(g.get()));
        EXPECT_EQ(c.spoutBlocks, spout.mBlockedFluids);
        EXPECT_EQ(c.generatorAllowsAfter, g->mAllowedFluids);
        EXPECT_EQ(c.generatorBlocksAfter, g->mBlockedFluids);
        EXPECT_EQ(c.rule, g->mTemperatureRule);
        // The generator is declared after the spout and is destroyed first, so it is unlinked
        // before that happens. The result also shows that the link was there.
        EXPECT_TRUE(spout.removeGenerator(g.get()));
    }
}

// The fluid belongs to the fixture and the spouts keep to the test bodies, so it outlives every
// spout that was given its address.
class ConnectorGeneratorTest : public ::testing::Test {
protected:
    ConnectorGeneratorTest() : mFluids(256, Quendal::AABB(Vector2(-50, -50), Vector2(50, 50))) {}
    std::unique_ptr<Spout> spout(const char* type) {
        std::unique_ptr<Spout> s(new Spout(Vector2(), 0.0f, Vector2(1, 1), &mFluids));
        s->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        s->setProperties(props({{"SpoutType", type}}));
        return s;
    }
    // Puts a real particle inside the spout's square and reports the collision by hand, so no
    // fluid step is needed and each call means exactly one contact. The flag starts false: a spout
    // that refuses the particle just leaves it so.
    bool touch(Spout& s, int fluid, float temperature) {
        const int index = mFluids.addParticle(fluid, 1.0f, Vector2(0, 0.5f), Vector2(0, 0.6f), temperature);
        bool consumed = false;
        s.particleHasCollided(&mFluids, ParticleDescription(fluid, index), 0, consumed);
        return consumed;
    }
    Fluids mFluids;
};

// Every particle is offered to the first generator as well, whether or not
// a linked spout took it; a killed generator refuses water, which then stays
// in the fluid unless a spout took it.
TEST_F(ConnectorGeneratorTest, FirstGeneratorIsOfferedEveryParticle) {
    auto connector = spout("connector");
    auto drain = spout("drain");
    connector->addConnectedSpout(drain.get(), 0.5f);
    auto first = generator("water");
    auto second = generator("water");
    connector->addGenerator(first.get(), false);
    connector->addGenerator(second.get(), false);
    // Rolls the dice beforehand to learn how many of 100 particles a link with chance 0.5 takes,
    // then seeds again so the connector sees the same numbers. This holds only while each particle
    // costs one call of rand and nothing else in the loop draws one.
    std::srand(7);
    int toDrain = 0;
    for (int i = 0; i < 100; ++i) toDrain += std::rand() % 100 <= 49 ? 1 : 0;
    std::srand(7);
    // All 100 are consumed, including those the drain's roll turned down, because the first
    // generator accepts water.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(touch(*connector, TK::FT_Water, 0.0f));
    EXPECT_EQ(size_t(toDrain), drain->mParticleQueue.size());
    // The count includes the particles that also went into the drain's queue, while the second
    // generator gets none.
    EXPECT_EQ(100, first->getParticleData()) << "every particle passed";
    EXPECT_EQ(0, second->getParticleData());

    ASSERT_EQ(1, first->addParticles(TK::FT_Steam, 1, 4.0f));  // killed by heat
    // A new connector without linked spouts, so the killed generator alone decides what happens to
    // the particle.
    auto alone = spout("connector");
    alone->addGenerator(first.get(), false);
    EXPECT_FALSE(touch(*alone, TK::FT_Water, 0.0f)) << "refused by the killed generator";
    // The generator allows only water, yet ooze is consumed where water was refused. The kill
    // cause read below must still be the one from the steam.
    EXPECT_TRUE(touch(*alone, TK::FT_BlackOoze, 0.0f)) << "swallowed without a new kill";
    EXPECT_FLOAT_EQ(1.0f, first->mKillCause);
}

}  // namespace
