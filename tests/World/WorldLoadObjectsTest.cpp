// The level object file: object names, places and connections, the file
// swaps, challenge and bonus rules, failed objects, parents, grid stamping,
// tracks, the villain story's evil object and the shipped goal level.

#include "World/World.h"

#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"
#include "World/WorldTestSupport.h"
#include "support/ContentFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Quendal::Vector2;

namespace {

const char* const kSquare =
    "<InteractiveObject><Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"-1 1\"/>"
    "<Point pos=\"1 1\"/><Point pos=\"1 -1\"/></Shape></Shapes></InteractiveObject>";

// Object definitions under "/Tovik/Objects/" that only these tests use, in a
// folder searched before the game's content while one of them runs: the
// stand-ins take the names of the game's stars and tracks, which every other
// test of the process must read from the game's content.
const std::string& objectsFolder() {
    static const std::string folder = [] {
        const std::string root = tempDir() + "/content";
        std::filesystem::create_directories(root + "/Tovik/Objects");
        for (const char* name : {"square", "star", "star_steam", "hat", "hat_winter", "obj_tracks", "obj_tracks_smooth",
                                 "evil_radio", "evil_hat", "evil_kettle", "evil_clock"}) {
            writeFile(root + "/Tovik/Objects/" + name + ".hs", kSquare);
        }
        return root;
    }();
    return folder;
}

std::string objectXml(const std::string& attributes, const std::string& inner) {
    return "<Object" + attributes + ">" + inner + "</Object>";
}

std::string properties(const std::map<std::string, std::string>& values) {
    std::string text = "<Properties>";
    for (const auto& v : values) text += "<Property name=\"" + v.first + "\" value=\"" + v.second + "\"/>";
    return text + "</Properties>";
}

InteractiveObject* namedObject(World& world, const std::string& name) {
    for (InteractiveObject* o : world.mObjects) {
        if (name == o->getName()) return o;
    }
    return nullptr;
}

// Stand-in characters that record what the loader asked of them.
struct LoadRecordingCharacter : WorldCharacter {
    void update(float) override {}
    bool loadSkeletonWithAnimationDescriptions(const std::string& name, const std::string& skeleton,
                                               const std::string& animations) override {
        loads.push_back(name + " " + skeleton + " " + animations);
        return true;
    }
    void init(const Vector2& p, const std::string& scene, const Vector2& s, bool) override {
        position = p;
        sceneName = scene;
        scale = s;
    }
    void playAnimation(const std::string& name, float, int, int loops, bool) override {
        animation = name;
        animationLoops = loops;
    }
    std::vector<std::string> loads;
    Vector2 position, scale;
    std::string sceneName, animation;
    int animationLoops = 0;
};

struct RecordingSource : WorldCharacterSource {
    WorldCharacter* getActor(int id) override {
        auto it = actors.find(id);
        return it != actors.end() ? &it->second : nullptr;
    }
    WorldCharacter* createActor(int id) override { return &actors[id]; }
    std::map<int, LoadRecordingCharacter> actors;
};

class WorldLoadObjectsTest : public WorldGLTest {
protected:
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        WorldCharacterSource::sSource = nullptr;
        WorldGLTest::TearDown();
    }

    // A copy of the game database the build made, with the statements given.
    void openCatalogue(const std::string& extra) {
        ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(uniquePath("game", ".db"), extra));
    }

    // A level in the villain story's catalogue, named after image.
    static std::string villainLevelRows(const std::string& image) {
        return "INSERT INTO LevelPackInfo (ID, Storyline, PackName) VALUES (500, 1001, 'LP_ZORB_TEST');"
               "INSERT INTO LevelInfo (ID, Filename, PackName) VALUES (5000, '" +
               image.substr(0, image.size() - 4) + "', 'LP_ZORB_TEST');";
    }

    // These rows in place of the shipped evil objects.
    static std::string evilRows(const std::string& rows) {
        return "DELETE FROM EvilObjectInfo; INSERT INTO EvilObjectInfo (ID, Basename, ObjectName, Unlocked) VALUES " +
               rows + ";";
    }

    TestSupport::ContentFolder mStandIns{objectsFolder(), 0};
};

// Unnamed objects take the number of objects made before them; the last
// location given counts; numbered connection keys stop at the first gap;
// "ConnectedSpout" means a drain for a fan, a spout for a balloon, nothing
// for others; a door link is kept under the door's name.
TEST_F(WorldLoadObjectsTest, ObjectsGetNamesPlacesAndConnections) {
    const std::string square = "/Tovik/Objects/square.hs";
    const std::string objects =
        "<Objects>" +
        objectXml("", "<GridLocation value=\"1,0\"/><AbsoluteLocation value=\"2.5 -1.5\"/>" +
                       properties({{"Filename", square}})) +
        objectXml(" name=\"feeder\"", properties({{"Filename", square},
                                                {"Type", "SPOUT"},
                                                {"ConnectedSpout0", "a"},
                                                {"ConnectedSpoutProbability0", "0.25"},
                                                {"ConnectedSpout2", "c"},
                                                {"ConnectedGenerator0", "gen"},
                                                {"ConnectedConverter", "conv"}})) +
        objectXml("", properties({{"Filename", square}, {"Type", "Fan"}, {"ConnectedSpout", "drain"}})) +
        objectXml(" name=\"balloon\"", properties({{"Filename", square}, {"Type", "waterballoon"},
                                                 {"ConnectedSpout", "feeder"}})) +
        objectXml(" name=\"plain\"", properties({{"Filename", square}, {"ConnectedSpout", "x"}})) +
        objectXml(" name=\"sw\"", properties({{"Filename", square}, {"Type", "switch"},
                                            {"ConnectedObject0", "door1"}, {"ConnectedObject1", "door2"}})) +
        objectXml(" name=\"gen\"", properties({{"Filename", square}, {"Type", "generator"},
                                             {"ConnectedDoor0", "d0"}, {"AllowedFluids", "blackooze"}})) +
        objectXml(" name=\"" + std::string(60, 'n') + "\"", properties({{"Filename", square}})) + "</Objects>";
    World world(0.8f, 90);
    std::string requirements = "allowedFluids:water,steam";
    world.setLevelRequirements(requirements);
    DoneCounter done;
    world.loadLevel(writeLevel({"0000", "0000"}, objects), done.callback());
    ASSERT_EQ(done.calls, 1);

    std::vector<std::string> names;
    for (InteractiveObject* o : world.mObjects) names.push_back(o->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"0", "feeder", "2", "balloon", "plain", "sw", "gen",
                                                std::string(47, 'n')}));
    EXPECT_EQ(world.mObjects[0]->getLocalPosition(), Vector2(2.5f, -1.5f));

    const World::LevelConnections& links = world.mConnections;
    ASSERT_EQ(links.spouts.size(), 1u);
    EXPECT_EQ(links.spouts.begin()->first, "feeder");
    EXPECT_EQ(links.spouts.begin()->second.first, "a");
    EXPECT_FLOAT_EQ(links.spouts.begin()->second.second, 0.25f);
    EXPECT_EQ(links.generators, (std::multimap<std::string, std::string>{{"feeder", "gen"}}));
    EXPECT_EQ(links.converters, (std::multimap<std::string, std::string>{{"feeder", "conv"}}));
    EXPECT_EQ(links.fans, (std::multimap<std::string, std::string>{{"2", "drain"}}));
    EXPECT_EQ(links.balloons, (std::multimap<std::string, std::string>{{"balloon", "feeder"}}));
    EXPECT_EQ(links.switches, (std::multimap<std::string, std::string>{{"sw", "door1"}, {"sw", "door2"}}));
    EXPECT_EQ(links.doors, (std::multimap<std::string, std::string>{{"d0", "gen"}}));
    EXPECT_TRUE(world.mObjectNames.empty()) << "names are only kept while the file loads";

    // A generator takes the level's allowed fluids in place of its own.
    EXPECT_EQ(namedObject(world, "gen")->mProperties.getValueForKey("AllowedFluids")->asString(), "water steam");
    // Every object gets the world's two vacuum handlers.
    for (InteractiveObject* o : world.mObjects) {
        EXPECT_FALSE(o->mVacuumSwitchedCallback.isNull());
        EXPECT_FALSE(o->mVacuumRunningCallback.isNull());
    }
}

// Numbers that are not finite, or too large to mean anything in a level,
// are refused where the level or object file gives them: the key's default
// stays, an error is logged, and the level plays (rays and vacuums cast their
// rays from the object's place on the first steps).
TEST_F(WorldLoadObjectsTest, OutOfRangeNumbersKeepTheDefaultsAndTheLevelPlays) {
    struct Kind {
        const char* name;
        std::map<std::string, std::string> keys;
    };
    const Kind kinds[] = {
        {.name = "ray",
         .keys = {{"Filename", "/Tovik/Objects/temperature_ray.hs"},
                  {"Type", "temperatureray"},
                  {"TemperatureType", "hot"},
                  {"StartActive", "1"}}},
        {.name = "vacuum", .keys = {{"Filename", "/Tovik/Objects/square.hs"}, {"VacuumMaxD", "5"}, {"VacuumOn", "1"}}},
        {.name = "plain", .keys = {{"Filename", "/Tovik/Objects/square.hs"}}},
    };
    const char* const values[] = {"nan", "inf", "1e30", "-1e30", "1e12"};
    const char* const keys[] = {"Angle", "AbsoluteLocation", "GravityScale"};
    for (const Kind& kind : kinds) {
        for (const char* key : keys) {
            for (const char* value : values) {
                SCOPED_TRACE(std::string(kind.name) + " " + key + " " + value);
                std::map<std::string, std::string> entries = kind.keys;
                std::string location = "<GridLocation value=\"10,5\"/>";
                if (std::string(key) == "AbsoluteLocation") {
                    location += "<AbsoluteLocation value=\"" + std::string(value) + " " + value + "\"/>";
                } else {
                    entries[key] = value;
                }
                const std::string objects = "<Objects>" + objectXml(" name=\"it\"", location + properties(entries)) +
                                            "</Objects>";
                World world(0.8f, 90);
                DoneCounter done;
                testing::internal::CaptureStderr();
                world.loadLevel(writeLevel(std::vector<std::string>(12, std::string(24, '0')), objects),
                                done.callback());
                const std::string log = testing::internal::GetCapturedStderr();
                ASSERT_EQ(done.calls, 1);
                EXPECT_NE(log.find("out of range"), std::string::npos);
                InteractiveObject* it = namedObject(world, "it");
                ASSERT_NE(it, nullptr);
                EXPECT_EQ(it->getLocalAngle(), 0.0f);
                EXPECT_EQ(it->getLocalPosition(), world.mGrid->getCellPos(GridCell(10, 5)));
                EXPECT_EQ(it->mGravityScale, 0.0f);
                EXPECT_FALSE(it->mProperties.keyExists(key));
                playFrames(world, 16);
            }
        }
    }
}

// A goal's doors are numbered on past the previous goal's doors: no two
// doors of a level share a name, or a generator's link would reach the
// wrong one.
TEST(WorldGoalDoorsTest, EveryDoorOfTheLevelHasANameOfItsOwn) {
    using Names = std::vector<std::vector<std::string>>;
    EXPECT_EQ(World::_goalDoorNames({3, 2}),
              (Names{{"PORTAL_DOOR_0", "PORTAL_DOOR_1", "PORTAL_DOOR_2"}, {"PORTAL_DOOR_3", "PORTAL_DOOR_4"}}));
    EXPECT_EQ(World::_goalDoorNames({1, 1}), (Names{{"PORTAL_DOOR_0"}, {"PORTAL_DOOR_1"}}));
    EXPECT_EQ(World::_goalDoorNames({2, 0, 2}),
              (Names{{"PORTAL_DOOR_0", "PORTAL_DOOR_1"}, {}, {"PORTAL_DOOR_2", "PORTAL_DOOR_3"}}));
}

// The star and steam star swap by the level's tokens; a collectible's file
// takes the promotion suffix.
TEST_F(WorldLoadObjectsTest, StarAndCollectibleFilesFollowTheTokens) {
    const struct {
        const char* tokens;
        const char* file;
        const char* loaded;
    } cases[] = {
        {"", "/Tovik/Objects/star.hs", "/Tovik/Objects/star.hs"},
        {"steamgnomes", "/Tovik/Objects/star.hs", "/Tovik/Objects/star_steam.hs"},
        {"flippedgnomes", "/Tovik/Objects/star.hs", "/Tovik/Objects/star_steam.hs"},
        {"flippedgnomes", "/Tovik/Objects/star_steam.hs", "/Tovik/Objects/star.hs"},
        {"steamgnomes flippedgnomes", "/Tovik/Objects/star.hs", "/Tovik/Objects/star.hs"},
        {"steamgnomes flippedgnomes", "/Tovik/Objects/star_steam.hs", "/Tovik/Objects/star.hs"},
    };
    for (const auto& c : cases) {
        World world(0.8f, 90);
        std::string tokens = c.tokens;
        if (!tokens.empty()) world.setLevelRequirements(tokens);
        DoneCounter done;
        const std::string star = objectXml("", properties({{"Filename", c.file}, {"Type", "star"}}));
        world.loadLevel(writeLevel({"00"}, "<Objects>" + star + "</Objects>"), done.callback());
        ASSERT_EQ(world.mObjects.size(), 1u) << c.tokens;
        EXPECT_EQ(world.mObjects[0]->mObjectFile, c.loaded) << c.tokens << " " << c.file;
    }

    GameSettings::promotionSuffix = "winter";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(writeLevel({"00"}, "<Objects>" +
                                           objectXml(" name=\"item\"", properties({{"Filename", "/Tovik/Objects/hat.hs"},
                                                                                {"Type", "Collectible"}})) +
                                           "</Objects>"),
                    done.callback());
    ASSERT_EQ(world.mObjects.size(), 1u);
    EXPECT_EQ(world.mObjects[0]->mObjectFile, "/Tovik/Objects/hat_winter.hs");
}

// A challenge replays a level without its collectible, and nothing waits
// for it; a bonus level sends the story characters away.
TEST_F(WorldLoadObjectsTest, ChallengeAndBonusLevels) {
    const std::string objects =
        "<Objects>" +
        objectXml(" name=\"hat\"", properties({{"Filename", "/Tovik/Objects/hat.hs"}, {"Type", "collectible"}})) +
        objectXml(" name=\"block\"", properties({{"Filename", "/Tovik/Objects/square.hs"}})) + "</Objects>";
    {
        World world(0.8f, 90);
        world.mChallengeLevel = true;
        DoneCounter done;
        world.loadLevel(writeLevel({"00"}, objects), done.callback());
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(world.mPendingObjects, 0);
        ASSERT_EQ(world.mObjects.size(), 1u);
        EXPECT_STREQ(world.mObjects[0]->getName(), "block");
    }
    {
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(writeLevel({"00"}, objects), done.callback());
        EXPECT_EQ(world.mObjects.size(), 2u);
    }
    const std::string bonus =
        "<Objects><Properties><Property name=\"BonusLevel\" value=\"1\"/></Properties></Objects>";
    for (bool isBonus : {true, false}) {
        World world(0.8f, 90);
        LoadRecordingCharacter hero, villain;
        world.mHeroActor = &hero;
        world.mVillainActor = &villain;
        DoneCounter done;
        world.loadLevel(writeLevel({"00"}, isBonus ? bonus : "<Objects/>"), done.callback());
        EXPECT_EQ(world.mBonusLevel, isBonus);
        EXPECT_EQ(GameSettings::currentLevelIsBonusInWorld, isBonus);
        EXPECT_EQ(world.mHeroActor == nullptr && world.mVillainActor == nullptr, isBonus);
        world.mHeroActor = world.mVillainActor = nullptr;
    }
}

// An object whose definition fails leaves the world entirely: no list,
// name or parent link reaches it, and the level still loads once.
TEST_F(WorldLoadObjectsTest, FailedObjectsArePurged) {
    const std::string square = "/Tovik/Objects/square.hs";
    const std::string objects =
        "<Objects>" +
        objectXml(" name=\"base\"", "<AbsoluteLocation value=\"2 1\"/>" + properties({{"Filename", square}})) +
        objectXml(" name=\"base\"", properties({{"Filename", "/Tovik/Objects/no_such.hs"}})) +
        objectXml(" name=\"lost\"", properties({{"Filename", "/Tovik/Objects/no_such.hs"}})) +
        objectXml(" name=\"orphan\"", properties({{"Filename", square}, {"Parent", "lost"}})) +
        objectXml(" name=\"child\"", "<AbsoluteLocation value=\"5 -1\"/>" +
                                       properties({{"Filename", square}, {"Parent", "base"}, {"Angle", "30"}})) +
        "</Objects>";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(writeLevel({"0000", "0000"}, objects), done.callback());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(world.mPendingObjects, 0);
    EXPECT_EQ(world.mFailedObjectLoads, 2);
    std::vector<std::string> names;
    for (InteractiveObject* o : world.mObjects) names.push_back(o->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"base", "orphan", "child"}));
    EXPECT_EQ(namedObject(world, "orphan")->getParent(), nullptr);

    // The child hangs from the base where the level put it.
    InteractiveObject* base = namedObject(world, "base");
    InteractiveObject* child = namedObject(world, "child");
    EXPECT_EQ(child->getParent(), base);
    EXPECT_NEAR(child->getWorldPosition().X, 5.0f, 1e-5);
    EXPECT_NEAR(child->getWorldPosition().Y, -1.0f, 1e-5);
    EXPECT_NEAR(child->getLocalPosition().X, 3.0f / 0.8f, 1e-4);
    EXPECT_NEAR(child->getWorldAngle(), 30.0f * 0.017453292f, 1e-5);
}

// "ClearMaterialGrid" 1 turns the cells under the shape into material 6,
// whatever they held, algae and coal included. The level has no empty cell
// and no thin terrain, so the clean-up of the first mesh build keeps it all.
TEST_F(WorldLoadObjectsTest, ClearMaterialGridStampsTheShape) {
    const std::string objects =
        "<Objects>" +
        objectXml(" name=\"stamp\"",
               "<GridLocation value=\"2,1\"/>" +
                   properties({{"Filename", "/Tovik/Objects/square.hs"}, {"ClearMaterialGrid", "1"}})) +
        "</Objects>";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(writeLevel({"12211", "12411", "35111", "33111"}, objects), done.callback());
    ASSERT_EQ(done.calls, 1);
    int stamped = 0;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 5; ++column) {
            const GridCell cell(column, row);
            int shape = -1;
            const bool inside = namedObject(world, "stamp")->contains(world.mGrid->getCellPos(cell), shape);
            const int material = world.mMaterialGrid->mData[column + row * 5].mMaterial;
            if (inside) {
                ++stamped;
                EXPECT_EQ(material, TK::MT_Material6) << column << "," << row;
                EXPECT_EQ(world.mAlgaeDots.count(cell) + world.mCoalDots.count(cell), 0u);
            } else {
                EXPECT_NE(material, TK::MT_Material6) << column << "," << row;
            }
        }
    }
    EXPECT_GE(stamped, 4);
}

// An object on a motor path gets a track, numbered in the order the level's
// file gives the objects and from 0 on every load: a group file names a track
// by that number, and a count kept across loads gave it another one on the
// next load in the same run.
TEST_F(WorldLoadObjectsTest, PathObjectsGetTracksNumberedTheSameOnEveryLoad) {
    auto onPath = [](const char* name) {
        return objectXml(std::string(" name=\"") + name + "\"", properties({{"Filename", "/Tovik/Objects/square.hs"},
                                                                             {"PathPos0", "0 0"},
                                                                             {"PathPos1", "0 3"}}));
    };
    const std::string objects = "<Objects>" + onPath("lift") + onPath("hoist") + "</Objects>";
    for (int level = 0; level < 2; ++level) {
        SCOPED_TRACE("load " + std::to_string(level));
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(writeLevel({"00"}, objects), done.callback());
        EXPECT_EQ(done.calls, 1);
        std::vector<std::pair<std::string, std::string>> tracks;
        for (InteractiveObject* object : world.mObjects) {
            const Quendal::Property* reference = object->mProperties.getValueForKey("ReferenceObject");
            if (reference == nullptr) continue;
            tracks.emplace_back(object->getName(), reference->asString());
            EXPECT_EQ(object->mObjectFile, "/Tovik/Objects/obj_tracks.hs");
            EXPECT_EQ(object->mWorld, &world);
        }
        const std::vector<std::pair<std::string, std::string>> expected = {{"_autotrack0", "lift"},
                                                                           {"_autotrack1", "hoist"}};
        EXPECT_EQ(tracks, expected);
        EXPECT_EQ(world.mObjects.size(), 4u);
    }
}

// The villain story's evil object: the last collected one, else a draw among
// the unlocked ones that avoids the last pick, the radio on the story's
// first level; no row, no object.
TEST_F(WorldLoadObjectsTest, EvilObjectIsPickedFromTheCatalogue) {
    openCatalogue(evilRows("(1, 'RADIO', 'evil_radio', 0), (2, 'Hat', 'evil_hat', 1), "
                           "(3, 'Kettle', 'evil_kettle', 1), (4, 'Clock', 'evil_clock', 1), "
                           "(5, 'It''s', 'evil_quote', 0)"));
    World world(0.8f, 90);

    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelIndex = 0;
    EXPECT_EQ(world._pickEvilObjectName(), "evil_radio");
    EXPECT_EQ(GameSettings::currentEvilAgentIndex, 1);
    EXPECT_EQ(GameSettings::currentEvilAgentName, "radio");

    GameSettings::currentLevelIndex = 3;
    GameSettings::lastCollectedObjName = "It's";
    EXPECT_EQ(world._pickEvilObjectName(), "evil_quote");
    EXPECT_EQ(GameSettings::currentEvilAgentIndex, 5);
    EXPECT_EQ(GameSettings::currentEvilAgentName, "it's");
    EXPECT_TRUE(GameSettings::lastCollectedObjName.empty());

    // Several unlocked rows: never the same position twice running.
    const std::string unlocked[] = {"evil_hat", "evil_kettle", "evil_clock"};
    for (unsigned seed = 1; seed < 30; ++seed) {
        std::srand(seed);
        const int previous = int(seed % 3) + 1;
        GameSettings::currentEvilAgentIndex = previous;
        const std::string name = world._pickEvilObjectName();
        const int k = GameSettings::currentEvilAgentIndex;
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 3);
        EXPECT_NE(k, previous);
        EXPECT_EQ(name, unlocked[k - 1]);
    }
}

TEST_F(WorldLoadObjectsTest, EvilObjectPickWithOneOrNoUnlockedRow) {
    openCatalogue(evilRows("(1, 'RADIO', 'evil_radio', 0), (2, 'Hat', 'evil_hat', 1)"));
    World world(0.8f, 90);
    GameSettings::currentLevelPackIndex = 1;
    GameSettings::currentEvilAgentIndex = 1;
    EXPECT_EQ(world._pickEvilObjectName(), "evil_hat") << "the only row is taken even when it was the last";
    EXPECT_EQ(GameSettings::currentEvilAgentIndex, 1);
    EXPECT_EQ(GameSettings::currentEvilAgentName, "hat");

    DatabaseManager::queryDatabase(MAIN_DATABASE_ID, "UPDATE EvilObjectInfo SET Unlocked = 0");
    GameSettings::currentEvilAgentIndex = -1;
    EXPECT_EQ(world._pickEvilObjectName(), "");
    EXPECT_EQ(GameSettings::currentEvilAgentIndex, -1);
}

// In the villain story the evil object joins the level by the first goal,
// and the evil agent waits behind the portal door; unsafe names are refused.
TEST_F(WorldLoadObjectsTest, VillainLevelsGetTheirEvilObjectAndAgent) {
    const std::string image = writeLevel({"00"});
    openCatalogue(villainLevelRows(image) + evilRows("(1, 'RADIO', 'evil_radio', 1), (2, 'Hat', '../evil_hat', 1)"));
    RecordingSource source;
    WorldCharacterSource::sSource = &source;
    GameSettings::currentLevelPackIndex = 0;
    GameSettings::currentLevelIndex = 0;
    {
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(image, done.callback());
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(world.mStoryName, "Zorb");
        InteractiveObject* evil = namedObject(world, "ZORB_EVIL_OBJ");
        ASSERT_NE(evil, nullptr);
        EXPECT_EQ(evil->mObjectFile, "/Tovik/Objects/evil_radio.hs");
        EXPECT_EQ(evil->getLocalPosition(), TK::ZORB_EVIL_OBJ_OFFSET);
        ASSERT_EQ(source.actors.count(1007), 1u);
        const LoadRecordingCharacter& agent = source.actors[1007];
        EXPECT_EQ(agent.loads, std::vector<std::string>{"EVILAGENTINPORTAL /Tovik/Skeletons/radio.skeleton "
                                                        "/Tovik/Animations/radio.xml"});
        EXPECT_EQ(agent.position, Vector2(-100, -100));
        EXPECT_EQ(agent.scale, Vector2(0.15f, 0.15f));
        EXPECT_EQ(agent.animation, "radio_hover");
        EXPECT_EQ(agent.animationLoops, -1);
        world.mPortalDoorActor = nullptr;
    }

    GameSettings::currentLevelIndex = 2;
    GameSettings::lastCollectedObjName = "Hat";
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel(image, done.callback());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(namedObject(world, "ZORB_EVIL_OBJ"), nullptr) << "an object name that leaves the objects folder";
    world.mPortalDoorActor = nullptr;
}

// The shipped goal level loads with its objects and its story.
TEST_F(WorldLoadObjectsTest, TheGoalLevelLoads) {
    openCatalogue("");
    World world(0.8f, 90);
    DoneCounter done;
    world.loadLevel("/Tovik/Levels/goal_basin.png", done.callback());
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(world.mLevelLoadFailed);
    EXPECT_EQ(world.mStoryName, "Tovik");
    EXPECT_EQ(world.getWorldlocationTag(), "goal_basin");
    ASSERT_NE(namedObject(world, "stand"), nullptr);
    ASSERT_NE(namedObject(world, "basin_marker"), nullptr);
    EXPECT_EQ(world.mParticleTextures.size(), 72u);
    EXPECT_EQ(world.mDiggableMaterials, std::vector<int>{TK::MT_Dirt});
}

// Every level of the shipped catalogue loads its terrain, in the story of its
// pack, a bonus level as one.
TEST_F(WorldLoadObjectsTest, EveryCataloguedLevelLoadsInItsStory) {
    openCatalogue("");
    std::vector<std::pair<std::string, bool>> levels;
    Quendal::DatabaseIterator rows(MAIN_DATABASE_ID, "Filename, IsBonus", "LevelInfo", "");
    while (rows.next()) levels.emplace_back(rows.getStringAtIndex(0), rows.getBoolAtIndex(1));
    ASSERT_GE(levels.size(), 11u);
    const char* const stories[] = {"Tovik", "Zorb", "Agents"};
    for (const auto& [file, bonus] : levels) {
        SCOPED_TRACE(file);
        const int storyline = GameSettings::storylineFromLevelFilename(file);
        ASSERT_GE(storyline, 1000);
        ASSERT_LE(storyline, 1002);
        World world(0.8f, 90);
        DoneCounter done;
        world.loadLevel(file + ".png", done.callback());
        EXPECT_EQ(done.calls, 1);
        EXPECT_FALSE(world.mLevelLoadFailed);
        EXPECT_EQ(world.mStoryName, stories[storyline - 1000]);
        EXPECT_EQ(world.mBonusLevel, bonus);
        EXPECT_EQ(world.getWorldlocationTag(), file.substr(file.rfind('/') + 1));
    }
}

}  // namespace
