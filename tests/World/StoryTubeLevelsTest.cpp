// The levels made for the story characters' tubes: each holds tube ends
// above and below where its character stands (the entrance and the exit),
// or the rocks that stand in for them, so the play screens find a way in
// and out.

#include "World/World.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Utilities/DatabaseManager.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "IO/XML.h"
#include "World/WorldTestSupport.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

InteractiveObject* named(World& world, const std::string& name) {
    for (InteractiveObject* o : world.mObjects) {
        if (name == o->getName()) return o;
    }
    return nullptr;
}

// The tubes of a level file: name, grid cell and "PathPoints" (cells of
// the level's grid from the object, y up). Read from the file, so that the
// check holds whether or not this build makes pipes of them.
struct Tube {
    std::string name;
    GridCell cell;
    std::vector<Vector2> path;
};

std::vector<Tube> tubesOf(const std::string& levelFile) {
    std::vector<Tube> tubes;
    xmlDocPtr document = xmlReadFile(levelFile.c_str(), nullptr, XML_PARSE_NONET);
    if (document == nullptr) return tubes;
    for (xmlNode* object = xmlDocGetRootElement(document)->children; object != nullptr; object = object->next) {
        if (!Quendal::XML::isElement(object, "Object")) continue;
        Tube tube;
        Quendal::XML::readString(object, "name", tube.name);
        if (tube.name.find("tube") == std::string::npos) continue;
        for (xmlNode* child = object->children; child != nullptr; child = child->next) {
            std::string value;
            if (Quendal::XML::isElement(child, "GridLocation") &&
                Quendal::XML::ok(Quendal::XML::readString(child, "value", value))) {
                std::sscanf(value.c_str(), "%d,%d", &tube.cell.X, &tube.cell.Y);
            }
            if (!Quendal::XML::isElement(child, "Properties")) continue;
            for (xmlNode* property = child->children; property != nullptr; property = property->next) {
                std::string key;
                if (!Quendal::XML::isElement(property, "Property") ||
                    !Quendal::XML::ok(Quendal::XML::readString(property, "name", key)) || key != "PathPoints")
                    continue;
                Quendal::XML::readString(property, "value", value);
                std::stringstream text(value);
                std::string pair;
                while (std::getline(text, pair, ',')) {
                    float x = 0, y = 0;
                    if (std::sscanf(pair.c_str(), "%f %f", &x, &y) == 2) tube.path.emplace_back(x, y);
                }
            }
        }
        tubes.push_back(tube);
    }
    xmlFreeDoc(document);
    return tubes;
}

// The world position of a tube's first or last path point.
Vector2 tubeEnd(World& world, const Tube& tube, bool last) {
    const Vector2 at = world.mGrid->getCellPos(tube.cell);
    const Vector2& p = last ? tube.path.back() : tube.path.front();
    return Vector2(at.X + p.X * world.mGrid->mCellWidthAbs, at.Y + p.Y * world.mGrid->mCellHeightAbs);
}

class StoryTubeLevelsTest : public WorldGLTest {
protected:
    void TearDown() override {
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
};

}  // namespace

TEST_F(StoryTubeLevelsTest, TubeLevelsHaveAnEntranceAboveAndAnExitBelowTheCharacter) {
    ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(uniquePath("game", ".db"), ""));
    const struct {
        const char* level;
        const char* story;
    } kCases[] = {
        {"/Tovik/Levels/tube_run", "Tovik"},
        {"/Tovik/Levels/zorb_beam_lab", "Zorb"},
        {"/Tovik/Levels/agents_tube_run", "Agents"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.level);
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(std::string(c.level) + ".png", done.callback());
        ASSERT_FALSE(world.mLevelLoadFailed);
        EXPECT_EQ(world.mStoryName, c.story);
        ASSERT_FALSE(world.mGoals.empty());
        const Vector2 character = world.mGoals[0]->getWorldPosition() +
                                  TK::GRELM_OFFSET;
        const std::vector<Tube> tubes = tubesOf(std::string(TOVIK_SOURCE_DIR) + "/content" + c.level + ".xml");
        ASSERT_EQ(tubes.size(), 2u);
        for (const Tube& tube : tubes) {
            SCOPED_TRACE(tube.name);
            ASSERT_GE(tube.path.size(), 2u);
            const bool entrance = tube.name == "tube_in";
            for (bool last : {false, true}) {
                const float y = tubeEnd(world, tube, last).Y;
                if (entrance) {
                    EXPECT_GT(y, character.Y + 1.0f) << "the entrance ends above the character";
                } else {
                    EXPECT_LT(y, character.Y - 1.0f) << "the exit ends below the character";
                }
            }
            // Where this build makes pipes, the tube is one.
            InteractiveObject* loaded = named(world, tube.name);
            if (loaded != nullptr) EXPECT_EQ(loaded->mObjectType, InteractiveObject::OT_PIPE);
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
    for (InteractiveObject* object : world.mObjects) {
        EXPECT_NE(object->mObjectType, InteractiveObject::OT_PIPE) << object->getName();
    }
    InteractiveObject* top = named(world, "tube_top_rock");
    InteractiveObject* bottom = named(world, "tube_bottom_rock");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(top->mObjectType, InteractiveObject::OT_PLAIN);
    EXPECT_EQ(bottom->mObjectType, InteractiveObject::OT_PLAIN);
    EXPECT_GT(top->getWorldPosition().Y, character.Y);
    EXPECT_LT(bottom->getWorldPosition().Y, character.Y);
}
