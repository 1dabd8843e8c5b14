// The goal objects in a loaded level: the goals' doors made level objects,
// the links from the object file, the game state's view of the goals, the
// world's questions to generators and doors, and objects leaving the world.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/Fluids.h"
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

std::string object(const std::string& name, const std::map<std::string, std::string>& values,
                   const std::string& place = "<AbsoluteLocation value=\"0 0\"/>") {
    std::string text = "<Object name=\"" + name + "\">" + place + "<Properties>";
    for (const auto& v : values) text += "<Property name=\"" + v.first + "\" value=\"" + v.second + "\"/>";
    return text + "</Properties></Object>";
}

InteractiveObject* named(World& world, const std::string& name) {
    for (InteractiveObject* o : world.mObjects) {
        if (name == o->getName()) return o;
    }
    return nullptr;
}

class WorldGoalObjectsTest : public WorldGLTest {
protected:
    void TearDown() override {
        mWorld.reset();
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
    void load(const std::string& objects) {
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel({"000000", "000000"}, "<Objects>" + objects + "</Objects>"), done.callback());
        ASSERT_EQ(1, done.calls);
    }
    // Runs the world's steps and removes dead objects as it does.
    void step(int steps = 1) {
        for (int i = 0; i < steps; ++i) mWorld->update(TK::PhysicsUpdateRate);
    }

    std::unique_ptr<World> mWorld;
};

// A goal of three doors and one of two: the doors become level objects in
// goal order, each goal's from its last door down, loaded from the title
// story's door file; the generators light the doors the file names.
TEST_F(WorldGoalObjectsTest, GoalsDoorsBecomeLevelObjectsLinkedToTheirGenerators) {
    load(object("first", {{"Type", "portal"}, {"Filename", "/Tovik/Objects/portal.hs"}, {"NumberDoors", "3"}}) +
         object("second", {{"Type", "Portal"}, {"Filename", "/Tovik/Objects/portal.hs"}, {"NumberDoors", "2"}}) +
         object("gen", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                        {"AllowedFluids", "steam"}, {"ConnectedDoor0", "PORTAL_DOOR_0"},
                        {"ConnectedDoor1", "PORTAL_DOOR_4"}, {"ConnectedDoor2", "nowhere"}}) +
         object("plain", {{"Filename", "/Tovik/Objects/block.hs"}, {"ConnectedDoor0", "PORTAL_DOOR_1"}}));
    std::vector<std::string> names;
    for (InteractiveObject* o : mWorld->mObjects) names.push_back(o->getName());
    EXPECT_EQ((std::vector<std::string>{"first", "second", "gen", "plain", "PORTAL_DOOR_2", "PORTAL_DOOR_1",
                                        "PORTAL_DOOR_0", "PORTAL_DOOR_4", "PORTAL_DOOR_3"}),
              names);
    Portal* first = static_cast<Portal*>(named(*mWorld, "first"));
    Portal* second = static_cast<Portal*>(named(*mWorld, "second"));
    ASSERT_EQ(3u, first->mDoors.size());
    ASSERT_EQ(2u, second->mDoors.size());
    EXPECT_EQ(mWorld->mObjects[6], first->mDoors[0]);
    for (Door* door : first->mDoors) {
        EXPECT_EQ("/Tovik/Objects/door.hs", door->mObjectFile);
        EXPECT_EQ(mWorld.get(), door->mWorld);
        EXPECT_EQ(InteractiveObject::OT_DOOR, door->mObjectType);
    }

    Generator* gen = static_cast<Generator*>(named(*mWorld, "gen"));
    EXPECT_TRUE(first->mDoors[0]->hasGenerator(gen));
    EXPECT_TRUE(second->mDoors[1]->hasGenerator(gen)) << "PORTAL_DOOR_4";
    EXPECT_TRUE(first->mDoors[1]->mInputs.empty()) << "only a generator lights a door";
    EXPECT_EQ((std::vector<Door*>{first->mDoors[0], second->mDoors[1]}), gen->mDoors);

    // The game state takes both portals as goals, accepting the generator's steam.
    EXPECT_EQ(2u, mWorld->mGameState->mGoals.size());
    EXPECT_EQ((std::set<TK::FluidType>{TK::FT_Steam}), mWorld->mGameState->mAcceptableFluids);
    EXPECT_EQ(0, mWorld->mGameState->getGoalOverflow());
    // The first of its doors to ask takes the generator's count.
    gen->addParticles(TK::FT_Steam, 26, 4.0f);
    step();
    EXPECT_EQ(6, mWorld->mGameState->getGoalOverflow());
    EXPECT_EQ(26, first->mDoors[0]->mInputs[0].collected);
}

// A goal whose definition did not load keeps its place among the goals and
// its doors' numbers, as many as its file gives it: the doors after it keep
// the names their links give them in the whole level, and a generator lights
// the door it was linked to, not another goal's.
TEST_F(WorldGoalObjectsTest, AGoalWhoseDefinitionDidNotLoadKeepsItsDoorsNumbers) {
    struct Case {
        const char* name;
        std::string goals;  // before "last", a goal of one door
        const char* lastDoor;
    };
    auto goal = [](const char* name, const char* file, const char* doors) {
        return object(name, {{"Type", "portal"}, {"Filename", std::string("/Tovik/Objects/") + file},
                             {"NumberDoors", doors}});
    };
    auto unnumbered = [](const char* name, const char* file) {
        return object(name, {{"Type", "portal"}, {"Filename", std::string("/Tovik/Objects/") + file}});
    };
    const Case cases[] = {
        {.name = "every goal read", .goals = goal("a", "portal.hs", "1"), .lastDoor = "PORTAL_DOOR_1"},
        {.name = "an unread goal of two doors first", .goals = goal("b", "portal_v2.hs", "2"),
         .lastDoor = "PORTAL_DOOR_2"},
        {.name = "an unread goal of no number of doors between two read",
         .goals = goal("a", "portal.hs", "1") + unnumbered("b", "portal_v2.hs"),
         .lastDoor = "PORTAL_DOOR_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.goals + goal("last", "portal.hs", "1") +
             object("gen", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                            {"ConnectedDoor0", c.lastDoor}}));
        Portal* last = static_cast<Portal*>(named(*mWorld, "last"));
        ASSERT_NE(last, nullptr);
        ASSERT_EQ(1u, last->mDoors.size());
        EXPECT_EQ(std::string(c.lastDoor), last->mDoors[0]->getName());
        EXPECT_TRUE(last->mDoors[0]->hasGenerator(static_cast<Generator*>(named(*mWorld, "gen"))));
    }
}

TEST_F(WorldGoalObjectsTest, DoorFileDefinesTheLightGridAndTheDoor) {
    load(object("goal", {{"Type", "portal"}, {"Filename", "/Tovik/Objects/portal.hs"}}));
    Door* door = static_cast<Portal*>(named(*mWorld, "goal"))->mDoors.at(0);
    EXPECT_NE(-1, door->mDoorSprite);
    EXPECT_NE(-1, door->mDoorFrameSprite);
    EXPECT_TRUE(door->mHasGridCorners);
    EXPECT_FALSE(door->stripMode());
    EXPECT_EQ(-1, door->mZorbDoorSprite);
}

// A killed generator loses the level at once, with the kind of its kill.
TEST_F(WorldGoalObjectsTest, KilledGeneratorLosesTheLevelByItsKill) {
    struct Case {
        const char* name;
        int fluid;
        float temperature;
        int reason;
    };
    const Case cases[] = {
        {.name = "hot steam", .fluid = TK::FT_Steam, .temperature = 4.0f, .reason = GameState::LR_GENERATOR_HOT},
        {.name = "cold ooze", .fluid = TK::FT_BlackOoze, .temperature = -4.0f, .reason = GameState::LR_GENERATOR_COLD},
        {.name = "ooze", .fluid = TK::FT_BlackOoze, .temperature = 0.0f, .reason = GameState::LR_GENERATOR_OTHER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(object("goal", {{"Type", "portal"}, {"Filename", "/Tovik/Objects/portal.hs"}}) +
             object("gen", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                            {"ConnectedDoor0", "PORTAL_DOOR_0"}}));
        // Water is there, so the level is not out of fluid.
        mWorld->mFluids->addParticle(TK::FT_Water, 1.0f, mWorld->mGrid->getCellPos(GridCell(2, 1)), 0.0f);
        step();
        ASSERT_FALSE(mWorld->mGameState->isGameOver());
        static_cast<Generator*>(named(*mWorld, "gen"))->addParticles(c.fluid, 1, c.temperature);
        step();
        EXPECT_TRUE(mWorld->mGameState->isGameOver());
        EXPECT_EQ(c.reason, mWorld->mGameState->mLoseReason);
    }
}

// A fluid waiting at a generator's spawn point can still be had; an empty
// queue does not stand for "any fluid".
TEST_F(WorldGoalObjectsTest, GeneratorsQueueCountsAsProducibleFluid) {
    load(object("gen", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                        {"AllowedFluids", "water steam"}, {"SpawnOffset", "0 3"}}));
    EXPECT_FALSE(mWorld->canProduce(-1));
    EXPECT_FALSE(mWorld->canProduce(TK::FT_Steam));
    static_cast<Generator*>(named(*mWorld, "gen"))->addParticles(TK::FT_Steam, 1, 4.0f);
    EXPECT_TRUE(mWorld->canProduce(TK::FT_Steam));
    EXPECT_TRUE(mWorld->canProduce(-1));
    EXPECT_FALSE(mWorld->canProduce(TK::FT_Water));
}

// Objects that go away are dropped by everything that pointed at them: a
// generator by its doors, a door by its generators and its portal.
TEST_F(WorldGoalObjectsTest, DestroyedObjectsLeaveNoStalePointers) {
    load(object("goal", {{"Type", "portal"}, {"Filename", "/Tovik/Objects/portal.hs"}, {"NumberDoors", "2"}}) +
         object("a", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                      {"ConnectedDoor0", "PORTAL_DOOR_0"}, {"ConnectedDoor1", "PORTAL_DOOR_1"}}) +
         object("b", {{"Type", "generator"}, {"Filename", "/Tovik/Objects/generator.hs"},
                      {"ConnectedDoor0", "PORTAL_DOOR_0"}}));
    Portal* goal = static_cast<Portal*>(named(*mWorld, "goal"));
    Generator* a = static_cast<Generator*>(named(*mWorld, "a"));
    Generator* b = static_cast<Generator*>(named(*mWorld, "b"));
    Door* door0 = goal->mDoors[0];
    Door* door1 = goal->mDoors[1];
    ASSERT_EQ(2u, door0->mInputs.size());

    a->mDead = true;
    step();
    ASSERT_EQ(1u, door0->mInputs.size());
    EXPECT_EQ(b, door0->mInputs[0].generator);
    EXPECT_TRUE(door1->mInputs.empty());

    door0->mDead = true;
    step();
    EXPECT_EQ((std::vector<Door*>{door1}), goal->mDoors);
    EXPECT_TRUE(b->mDoors.empty());
    b->addParticles(TK::FT_Water, 5, 0.0f);
    step(3);
}

// Fans and balloon vacuums report to the world's handlers.
TEST_F(WorldGoalObjectsTest, FansAndBalloonVacuumsGetTheWorldsCallbacks) {
    load(object("fan", {{"Type", "fan"}, {"Filename", "/Tovik/Objects/fan.hs"}}) +
         object("tube", {{"Type", "puffkinvacuum"}, {"Filename", "/Tovik/Objects/puffkin_vacuum.hs"}}));
    Fan* fan = static_cast<Fan*>(named(*mWorld, "fan"));
    EXPECT_FALSE(fan->mStateCallback.isNull());
    EXPECT_FALSE(fan->mParticleCallback.isNull());
    PuffkinVacuum* tube = static_cast<PuffkinVacuum*>(named(*mWorld, "tube"));
    EXPECT_FALSE(tube->mTriggerCallback.isNull());
    EXPECT_EQ(1, tube->mTriggerShapeIndex);
}

}  // namespace
