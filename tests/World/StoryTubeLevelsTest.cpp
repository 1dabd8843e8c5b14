// The levels made for the story characters' tubes: each holds tube ends
// above and below where its character stands (the entrance and the exit),
// or the rocks that stand in for them, so the play screens find a way in
// and out.

#include "World/World.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Utilities/DatabaseManager.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/WorldTestSupport.h"


#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

// Compares the text of the names and returns the first match in list order, or null when no object
// has the name, so callers assert on the result before using it.
InteractiveObject* named(World& world, const std::string& name) {
    for (InteractiveObject* o : world.mObjects) {
        if (name == o->getName()) return o;
    }
    return nullptr;
}

// Both tests open a database copy under the shared main id and load levels that may touch the
// global settings, so the clean-up lives here rather than in the test bodies, where a failed
// ASSERT would skip it.
class StoryTubeLevelsTest : public WorldGLTest {
protected:
    void TearDown() override {
        // The database and the settings outlive a single test, so they are put back before the
        // base fixture takes down its own part.
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
};

}  // namespace

TEST_F(StoryTubeLevelsTest, TubeLevelsHaveAnEntranceAboveAndAnExitBelowTheCharacter) {
    // The database is opened ahead of the first level load, and the test ends here if that fails.
    ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(uniquePath("game", ".db"), ""));
    const struct {
        const char* level;
        const char* story;
    } kCases[] = {
        {"/Tovik/Levels/tube_run", "Tovik"},
        {"/Tovik/Levels/zorb_beam_lab", "Zorb"},
        {"/Tovik/Levels/agents_tube_run", "Agents"},
    };
    // A new World for each level keeps the goals and objects of one case out of the next.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(std::string(c.level) + ".png", done.callback());
        ASSERT_FALSE(world.mLevelLoadFailed);
        EXPECT_EQ(world.mStoryName, c.story);
        // The character's position is taken from goal 0, so an empty list has to end the test
        // before that read.
        ASSERT_FALSE(world.mGoals.empty());
        const Vector2 character = world.mGoals[0]->getWorldPosition() +
                                  TK::GRELM_OFFSET;
        // The ends as the play screens find them: the pipe's points at
        // path parameters 0 and 1, through its transform.
        for (const char* name : {"tube_in", "tube_out"}) {
            SCOPED_TRACE(name);
            InteractiveObject* object = named(world, name);
            ASSERT_NE(object, nullptr);
            // The type code is what justifies the static_cast on the next line; a different object
            // named like a tube must stop the test here.
            ASSERT_EQ(object->mObjectType, InteractiveObject::OT_PIPE);
            Pipe* tube = static_cast<Pipe*>(object);
            ASSERT_GT(tube->getTotalLength(), 0.0f);
            // Both ends have to clear the character by more than one unit. With the character at Y
            // 2, tube_in needs both ends above 3 and tube_out both below 1, so a tube that reaches
            // past the character fails at one end.
            for (float t : {0.0f, 1.0f}) {
                const float y = tube->transformPoint(tube->_interpPosition(t)).Y;
                // The std::string makes this a comparison of text; two plain char pointers would
                // be compared by address.
                if (name == std::string("tube_in")) {
                    EXPECT_GT(y, character.Y + 1.0f) << "the entrance ends above the character";
                } else {
                    EXPECT_LT(y, character.Y - 1.0f) << "the exit ends below the character";
                }
            }
        }
        int generators = 0;
        for (InteractiveObject* object : world.mObjects)
            generators += object->mObjectType == InteractiveObject::OT_GENERATOR ? 1 : 0;
        EXPECT_EQ(generators, 1) << "a generator to light the door (and, for the villain, to spoil)";
    }
}

TEST_F(StoryTubeLevelsTest, RockLevelHasOnlyTheRocksAboveAndBelowTheCharacter) {
    ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(uniquePath("game", ".db"), ""));
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel("/Tovik/Levels/rock_drop.png", done.callback());
    ASSERT_FALSE(world.mLevelLoadFailed);
    ASSERT_FALSE(world.mGoals.empty());
    const Vector2 character =
        world.mGoals[0]->getWorldPosition() + TK::GRELM_OFFSET;
    // The loop covers the whole object list, so a pipe under some other name fails as well, and
    // the message gives its name.
    for (InteractiveObject* object : world.mObjects) {
        EXPECT_NE(object->mObjectType, InteractiveObject::OT_PIPE) << object->getName();
    }
    InteractiveObject* top = named(world, "tube_top_rock");
    InteractiveObject* bottom = named(world, "tube_bottom_rock");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->mObjectType, InteractiveObject::OT_PLAIN);
    EXPECT_EQ(bottom->mObjectType, InteractiveObject::OT_PLAIN);
    // The rocks need only lie on the right side of the character; unlike the tube ends, they have
    // no one-unit margin to keep.
    EXPECT_GT(top->getWorldPosition().Y, character.Y);
    EXPECT_LT(bottom->getWorldPosition().Y, character.Y);
}
