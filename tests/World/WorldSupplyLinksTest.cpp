// The supply objects in a loaded level: spout and converter links, goal
// feeds, the fluid books and queries, the converter's puff, the spouts'
// element counts, and objects naming each other as parents.

#include "World/World.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "World/GameConstants.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

std::string object(const std::string& name, const std::string& cell, const std::map<std::string, std::string>& values) {
    std::string text = "<Object name=\"" + name + "\"><GridLocation value=\"" + cell + "\"/><Properties>";
    for (const auto& v : values) text += "<Property name=\"" + v.first + "\" value=\"" + v.second + "\"/>";
    return text + "</Properties></Object>";
}

class WorldSupplyLinksTest : public WorldGLTest {
protected:
    void load(const std::string& objects) {
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel(std::vector<std::string>(20, std::string(30, '0')), "<Objects>" + objects + "</Objects>"),
                          done.callback());
        ASSERT_EQ(1, done.calls);
    }
    InteractiveObject* named(const std::string& name) {
        for (InteractiveObject* o : mWorld->mObjects) {
            if (name == o->getName()) return o;
        }
        return nullptr;
    }
    Spout* spout(const std::string& name) {
        InteractiveObject* o = named(name);
        return o != nullptr && o->mObjectType == InteractiveObject::OT_SPOUT ? static_cast<Spout*>(o) : nullptr;
    }
    std::unique_ptr<World> mWorld;
};

// A connector feeding a goal spout and a touch spout behind a converter; an
// endless ooze source, a cold ooze source and a hot steam tap.
std::string supplyLevel() {
    return object("conn", "5,5",
                  {{"Type", "spout"},
                   {"Filename", "/Tovik/Objects/connector.hs"},
                   {"ConnectedSpout0", "goal"},
                   {"ConnectedSpoutProbability0", "0.5"},
                   {"ConnectedSpout1", "tap"},
                   {"ConnectedSpoutProbability1", "0.5"}}) +
           object("goal", "10,5",
                  {{"Type", "spout"}, {"Filename", "/Tovik/Objects/open_spout.hs"}, {"Goal", "1"},
                   {"FluidType", "water"}, {"NumberParticles", "0"}}) +
           object("tap", "15,5",
                  {{"Type", "Spout"}, {"Filename", "/Tovik/Objects/touch_spout.hs"}, {"ConnectedConverter", "conv"}}) +
           object("conv", "15,10",
                  {{"Type", "FluidConverter"},
                   {"Filename", "/Tovik/Objects/fluid_converter.hs"},
                   {"FluidType0", "steam"},
                   {"FluidType1", "water"}}) +
           object("ooze", "20,5", {{"Type", "spout"}, {"Filename", "/Tovik/Objects/open_spout.hs"}, {"FluidType", "blackooze"}}) +
           object("cold", "25,5",
                  {{"Type", "spout"}, {"Filename", "/Tovik/Objects/open_spout.hs"}, {"FluidType", "blackooze"},
                   {"FluidTemperature", "cold"}}) +
           object("hot", "25,12",
                  {{"Type", "spout"}, {"Filename", "/Tovik/Objects/touch_spout.hs"}, {"FluidType", "steam"},
                   {"FluidTemperature", "hot"}});
}

TEST_F(WorldSupplyLinksTest, LinksGoalFeedsAndConvertersFromTheObjectFile) {
    load(supplyLevel());
    Spout* conn = spout("conn");
    Spout* goal = spout("goal");
    Spout* tap = spout("tap");
    ASSERT_TRUE(conn && goal && tap);
    ASSERT_EQ(InteractiveObject::OT_FLUID_CONVERTER, named("conv")->mObjectType);
    EXPECT_EQ(Spout::ST_CONNECTOR, conn->mSpoutType);
    EXPECT_TRUE(conn->hasVacuum());
    EXPECT_EQ((std::vector<Spout*>{goal, tap}), conn->mConnectedSpouts);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 49}, {50, 100}}), conn->mConnectedRanges);
    // The spout feeding the goal counts for the game state.
    EXPECT_EQ(std::vector<Spout*>{conn}, mWorld->mGoalFeedSpouts);
    EXPECT_TRUE(bool(conn->mAcceptFilter));
    EXPECT_FALSE(bool(goal->mAcceptFilter));
    // The tap pours the converter's fluid, and both its fluids can be made.
    EXPECT_EQ(named("conv"), static_cast<InteractiveObject*>(static_cast<void*>(tap->mConverter)));
    EXPECT_EQ(1, mWorld->mFluidFromConversion[TK::FT_Steam]);
    EXPECT_EQ(1, mWorld->mFluidFromConversion[TK::FT_Water]);
    EXPECT_EQ(0, mWorld->mFluidFromConversion[TK::FT_BlackOoze]);
    // A touch spout fed by a connector has no supply of its own.
    EXPECT_TRUE(tap->mParticleQueue.empty());
}

TEST_F(WorldSupplyLinksTest, FluidBooksAndQueriesFollowTheSpouts) {
    load(supplyLevel());
    // Noted as each spout loaded: touch spouts by their fluid, open spouts
    // that pour by theirs.
    EXPECT_EQ(1, mWorld->mFluidFromSpout[TK::FT_Steam]);
    EXPECT_EQ(1, mWorld->mFluidFromSpout[TK::FT_Water]);
    EXPECT_EQ(0, mWorld->mFluidSpoutType[TK::FT_Water]);
    EXPECT_EQ(1, mWorld->mFluidSpoutType[TK::FT_BlackOoze]);
    // Ooze counts only once a spout of plain ooze has been seen pouring.
    EXPECT_FALSE(mWorld->hasSpoutFluidType(TK::FT_BlackOoze));
    spout("ooze")->update(1.0f / 60.0f);
    EXPECT_TRUE(mWorld->mOozeSpoutsAllowed);
    EXPECT_TRUE(mWorld->hasSpoutFluidType(TK::FT_BlackOoze));
    // Water: no flag, until a spout has it queued.
    EXPECT_FALSE(mWorld->hasSpoutFluidType(TK::FT_Water));
    spout("goal")->setInfiniteParticles(TK::FT_Water, true, 0.0f);
    EXPECT_TRUE(mWorld->hasSpoutFluidType(TK::FT_Water));
    spout("goal")->mBlocked = true;
    EXPECT_FALSE(mWorld->hasSpoutFluidType(TK::FT_Water));
    EXPECT_TRUE(mWorld->canProduce(TK::FT_Steam));
}

TEST_F(WorldSupplyLinksTest, SpoutsCountAsSourcesOfColdAndHeat) {
    load(supplyLevel());
    // An endless cold ooze source outweighs everything; the hot touch tap is one.
    EXPECT_EQ(999, mWorld->coolingElementCount());
    EXPECT_EQ(1, mWorld->heatingElementCount());
    spout("cold")->setInfiniteParticles(TK::FT_BlackOoze, false, -4.0f);
    spout("cold")->mParticleQueue.push_back({TK::FT_BlackOoze, -4.0f});
    EXPECT_EQ(1, mWorld->coolingElementCount());
}

TEST_F(WorldSupplyLinksTest, ConverterPuffsOnlyWhileTurningOutWater) {
    load(supplyLevel());
    Spout* tap = spout("tap");
    FluidConverter* converter = tap->mConverter;
    Quendal::ParticleSet* effects = mWorld->mEffectParticles;
    ASSERT_NE(nullptr, effects);
    struct Case {
        const char* name;
        int index;  // steam 0, water 1
        int added;  // spray, plus the puff
    };
    const Case cases[] = {{"steam: spray only", 0, 1}, {"water: spray and puff", 1, 2}};
    for (const Case& c : cases) {
        converter->mCurrentIndex = c.index;
        const int before = effects->mCount;
        World::SpoutStateChange record = {tap, 1, Vector2(0, 0), 1, 0.0f, false, converter, false};
        mWorld->_spoutStateChangeCallback(&record);
        EXPECT_EQ(before + c.added, effects->mCount) << c.name;
    }
}

TEST_F(WorldSupplyLinksTest, ObjectsNamingEachOtherAsParentsStayUnparented) {
    load(object("p", "5,5", {{"Filename", "/Tovik/Objects/block.hs"}, {"Parent", "q"}}) +
         object("q", "8,5", {{"Filename", "/Tovik/Objects/block.hs"}, {"Parent", "p"}}) +
         object("child", "12,5", {{"Filename", "/Tovik/Objects/block.hs"}, {"Parent", "q"}}));
    InteractiveObject* p = named("p");
    InteractiveObject* q = named("q");
    InteractiveObject* child = named("child");
    ASSERT_TRUE(p && q && child);
    EXPECT_NE(static_cast<Quendal::PCSNode*>(q), p->getParent());
    EXPECT_NE(static_cast<Quendal::PCSNode*>(p), q->getParent());
    // Hanging on a parent in a loop is not a loop of its own.
    EXPECT_EQ(static_cast<Quendal::PCSNode*>(q), child->getParent());
    const Vector2 placed = mWorld->mGrid->getCellPos(GridCell(12, 5));
    EXPECT_NEAR(placed.X, child->getWorldPosition().X, 1e-4f);
    EXPECT_NEAR(placed.Y, child->getWorldPosition().Y, 1e-4f);
}

}  // namespace

// A spout with a measured supply is a source only while it has some left: a
// level whose water has all been poured (and then lost) must be able to run
// out of it. An endless spout stays a source.
TEST_F(WorldSupplyLinksTest, AMeasuredSpoutStopsCountingOnceItHasPouredItsLast) {
    const struct Case {
        const char* name;
        const char* file;
        const char* number;
        bool producesAfter;
    } cases[] = {
        {.name = "open, three drops", .file = "/Tovik/Objects/open_spout.hs", .number = "3", .producesAfter = false},
        {.name = "touch, three drops", .file = "/Tovik/Objects/touch_spout.hs", .number = "3", .producesAfter = false},
        {.name = "open, endless", .file = "/Tovik/Objects/open_spout.hs", .number = "-1", .producesAfter = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(object("s", "15,5",
                    {{"Type", "spout"}, {"Filename", c.file}, {"FluidType", "water"}, {"NumberParticles", c.number}}));
        Spout* s = spout("s");
        ASSERT_NE(nullptr, s);
        EXPECT_TRUE(mWorld->canProduce(TK::FT_Water)) << "water still to come";
        s->mActive = true;  // a touch spout pours while held
        for (int i = 0; i < 120 && (c.producesAfter || !s->mParticleQueue.empty()); ++i) s->update(1.0f / 60.0f);
        ASSERT_EQ(c.producesAfter, !s->mParticleQueue.empty());
        EXPECT_EQ(c.producesAfter, mWorld->canProduce(TK::FT_Water));
        EXPECT_EQ(c.producesAfter, mWorld->canProduce(-1));
    }
}
