// The sample levels that place every kind of object: each loads with every
// object of its file made as its kind and every link its file names made;
// together they place every Type. "objects_portal" is won by the dig script
// levelsim plays and not without it, and no sample leaves a particle inside
// solid terrain. Pipes in a world: an explosion at a pipe end runs one chain
// along it, and a track follows its object's closed path.

#include "WorldTestSupport.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "IO/XML.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/Pipe.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/DatabaseManager.h"
#include "World/Fluids.h"
#include "World/GameState.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

using namespace Tovik;
using namespace WorldTest;
using Quendal::PropertyList;
using Quendal::Vector2;

namespace {

// Bare level names: load() turns each into the image path the world opens, and
// sampleLevelObjects() into the .xml of the same level. The type test needs the two levels taken
// together, so moving an object out of one can break it unless the other places that type.
const char* const kSamples[] = {"objects_portal", "objects_machines"};

// One <Object> of a level file.
struct FileObject {
    std::string name;
    PropertyList properties;
    // An absent key and an empty value both come back as an empty string, and the link checks
    // below read either one as "no such link".
    std::string text(const std::string& key) const {
        const Quendal::Property* p = properties.getValueForKey(key);
        return p != nullptr ? p->asString() : std::string();
    }
};

// Reads the level's XML straight from the source tree, apart from the world's own loader, so the
// expected objects don't depend on what the world managed to make. A file that can't be parsed
// gives an empty list, which the calling test has to rule out itself.
std::vector<FileObject> sampleLevelObjects(const std::string& level) {
    std::vector<FileObject> objects;
    const std::string path = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + level + ".xml";
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (document == nullptr) return objects;
    for (xmlNodePtr node = xmlDocGetRootElement(document)->children; node != nullptr; node = node->next) {
        // Only direct children of the root are looked at. libxml2 also keeps the white space
        // between elements as text nodes, which this check skips.
        if (!Quendal::XML::isElement(node, "Object")) continue;
        FileObject object;
        Quendal::XML::readString(node, "name", object.name);
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            if (Quendal::XML::isElement(child, "Properties")) Quendal::XML::parsePropertyList(child, object.properties);
        }
        objects.push_back(object);
    }
    // The document owns every node, so it can be freed only after the last one has been read.
    xmlFreeDoc(document);
    return objects;
}

// Kind comes from the list, and the downcast is unchecked: it serves only to compare pointers. A
// name that resolved to null is found only if the list itself holds a null, so a missing target
// fails the caller's expectation.
template <typename Kind>
bool holds(const std::vector<Kind*>& list, const InteractiveObject* object) {
    return std::find(list.begin(), list.end(), static_cast<const Kind*>(object)) != list.end();
}

// Every indexed key ("ConnectedSpout0", "ConnectedSpout1", ...) up to the first gap.
std::vector<std::string> indexed(const FileObject& object, const std::string& stem) {
    std::vector<std::string> values;
    // An empty value ends the run just as a missing key does. With ConnectedSpout0,
    // ConnectedSpout1 and ConnectedSpout3 the result has two names and the last key is not looked
    // at.
    for (int i = 0; !object.text(stem + std::to_string(i)).empty(); ++i) values.push_back(object.text(stem + std::to_string(i)));
    return values;
}

class SampleLevelsTest : public WorldGLTest {
protected:
    // Each test keeps its world in a local pointer, so the world is already destroyed when the
    // database is closed and the settings are reset here.
    void TearDown() override {
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }

    // The callback count is read right after loadLevel() returns, so loading has to finish within
    // the call. The check is an EXPECT because gtest's fatal assertions return without a value,
    // which doesn't compile in a function that returns one.
    std::unique_ptr<World> load(const std::string& level) {
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        world->loadLevel("/Tovik/Levels/" + level + ".png", done.callback());
        EXPECT_EQ(1, done.calls) << level;
        return world;
    }

    // Every link a file object names, checked on the objects it joined.
    void expectLinks(World& world, const FileObject& entry) {
        InteractiveObject* object = objectNamed(world, entry.name);
        ASSERT_NE(nullptr, object);
        // The key alone picks most of the casts below, with no check of the type. A sample may
        // therefore put numbered ConnectedSpout and ConnectedGenerator keys only on spouts,
        // ConnectedDoor keys on generators and ConnectedObject keys on switches.
        const int type = object->mObjectType;
        for (const std::string& name : indexed(entry, "ConnectedSpout")) {
            EXPECT_TRUE(holds(static_cast<Spout*>(object)->mConnectedSpouts, objectNamed(world, name))) << name;
        }
        for (const std::string& name : indexed(entry, "ConnectedGenerator")) {
            EXPECT_TRUE(holds(static_cast<Spout*>(object)->mGenerators, objectNamed(world, name))) << name;
        }
        // Here the link is held at the far end: the generator's entry names the door, but it is
        // the door that is asked whether it knows the generator.
        for (const std::string& name : indexed(entry, "ConnectedDoor")) {
            InteractiveObject* door = objectNamed(world, name);
            ASSERT_NE(nullptr, door) << name;
            EXPECT_TRUE(static_cast<Door*>(door)->hasGenerator(static_cast<Generator*>(object))) << name;
        }
        for (const std::string& name : indexed(entry, "ConnectedObject")) {
            EXPECT_TRUE(holds(static_cast<Switch*>(object)->mConnectedObjects, objectNamed(world, name))) << name;
        }
        const std::string converter = entry.text("ConnectedConverter");
        if (!converter.empty()) {
            EXPECT_EQ(objectNamed(world, converter), static_cast<InteractiveObject*>(static_cast<Spout*>(object)->mConverter));
        }
        // This key has no number and is distinct from ConnectedSpout0. Fans and water balloons
        // both use it and keep the spout in different members, so the object's type decides where
        // to look.
        const std::string spout = entry.text("ConnectedSpout");
        if (!spout.empty() && type == InteractiveObject::OT_FAN) {
            EXPECT_EQ(objectNamed(world, spout), static_cast<InteractiveObject*>(static_cast<Fan*>(object)->mConnectedDrain));
        }
        if (!spout.empty() && type == InteractiveObject::OT_WATER_BALLOON) {
            EXPECT_EQ(objectNamed(world, spout), static_cast<InteractiveObject*>(static_cast<WaterBalloon*>(object)->mAttachedSpout));
        }
        const std::string parent = entry.text("Parent");
        if (!parent.empty()) {
            EXPECT_EQ(objectNamed(world, parent), object->getParent());
        }
        // Any non-empty text expects the flag to be set, whatever the text says, so a sample
        // should leave the key out on objects that don't pop balloons.
        if (!entry.text("PopsBalloons").empty()) {
            EXPECT_TRUE(object->mPopsBalloons);
        }
        // A motor path makes the world add a pipe of its own, tied to the moving object by its
        // ReferenceObject property. Counting over all objects, instead of stopping at the first
        // match, makes a second track fail as well as a missing one.
        if (!entry.text("PathPos0").empty()) {
            int tracks = 0;
            for (InteractiveObject* track : world.mObjects) {
                const Quendal::Property* reference = track->mProperties.getValueForKey("ReferenceObject");
                tracks += reference != nullptr && reference->asString() == entry.name && track->mObjectType == InteractiveObject::OT_PIPE;
            }
            EXPECT_EQ(1, tracks) << "a track along the motor path";
        }
    }

    // The dig script's touches, played at the start of their steps.
    struct Touch {
        // Counted from 1, as in play(). The touches must be in rising step order.
        int step;
        std::string kind;
        Vector2 at;
    };
    // Each line of the script reads "step kind x y", split at white space. A missing file gives an
    // empty list; the test notices by checking the number of touches.
    static std::vector<Touch> digScript() {
        std::vector<Touch> touches;
        std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/objects_portal.dig");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            Touch touch;
            // The four reads are chained, so a line is kept only if all of them succeed: "12 down
            // 3.5 4" makes a touch at step 12, while "12 down 3.5" is dropped without a message.
            if (line.empty() || line[0] == '#' || !(words >> touch.step >> touch.kind >> touch.at.X >> touch.at.Y)) continue;
            touches.push_back(touch);
        }
        return touches;
    }

    // Runs the world one step at a time and hands over the touches of a step before that step is
    // simulated. An empty list just runs the steps.
    static void play(World& world, int steps, const std::vector<Touch>& touches) {
        size_t next = 0;
        Vector2 previous;
        for (int step = 1; step <= steps; ++step) {
            // The index only moves forward and waits for an exact match. A touch whose step has
            // already passed would therefore hold back itself and everything after it: of steps 5
            // and then 3, only the first is played. Several touches may share a step.
            for (; next < touches.size() && touches[next].step == step; ++next) {
                const Touch& t = touches[next];
                if (t.kind == "down") world.handleTouchDown(1, t.at);
                if (t.kind == "move") world.handleTouchMoved(1, t.at, previous);
                if (t.kind == "up") world.handleTouchUp(1, t.at);
                // Kept for every kind of touch, so the first move after a "down" starts from the
                // point of that "down".
                previous = t.at;
            }
            playFrames(world, 1);
        }
    }
};

TEST_F(SampleLevelsTest, EveryObjectIsItsKindWithItsLinksAndEveryTypeIsPlaced) {
    std::set<int> placed;
    for (const char* level : kSamples) {
        SCOPED_TRACE(level);
        std::unique_ptr<World> world = load(level);
        EXPECT_EQ(0, world->mFailedObjectLoads);
        const std::vector<FileObject> entries = sampleLevelObjects(level);
        // Without this, an unreadable file would give no entries and the loop below would pass
        // without checking anything.
        ASSERT_FALSE(entries.empty());
        for (const FileObject& entry : entries) {
            SCOPED_TRACE(entry.name);
            InteractiveObject* object = objectNamed(*world, entry.name);
            ASSERT_NE(nullptr, object);
            EXPECT_EQ(InteractiveObject::objectTypeForName(entry.text("Type")), object->mObjectType);
            placed.insert(object->mObjectType);
            expectLinks(*world, entry);
        }
        // The portal's doors count too.
        for (InteractiveObject* object : world->mObjects) placed.insert(object->mObjectType);
    }
    // The set drops repeats, so its size reaches the number of types only when each type stands in
    // at least one of the two levels.
    EXPECT_EQ(size_t(InteractiveObject::OT_NUM_TYPES), placed.size());
}

TEST_F(SampleLevelsTest, ThePortalLevelIsWonByItsDigAndNotWithoutIt) {
    const std::vector<Touch> script = digScript();
    // Guards the "dug" run: a script that is missing, or has lines dropped while parsing, fails
    // here and not later as a level that isn't won.
    ASSERT_EQ(10u, script.size());
    for (bool dig : {true, false}) {
        SCOPED_TRACE(dig ? "dug" : "left alone");
        // Seeded before loading, so random draws made while loading are the same in both runs too,
        // and the touches are the only difference between them.
        std::srand(1);
        std::unique_ptr<World> world = load("objects_portal");
        play(*world, 1800, dig ? script : std::vector<Touch>());
        EXPECT_EQ(dig, world->mGameState->isGameWon());
        // Checked for both runs: left alone, the level is neither won nor lost within the 1800
        // steps.
        EXPECT_FALSE(world->mGameState->isGameOver());
    }
}

TEST_F(SampleLevelsTest, NoParticleEndsInsideSolidTerrain) {
    for (const char* level : kSamples) {
        SCOPED_TRACE(level);
        std::srand(1);
        std::unique_ptr<World> world = load(level);
        playFrames(*world, 600);
        int live = 0;
        for (int fluid = 0; fluid < TK::NumFluidTypes; ++fluid) {
            const Quendal::FluidParticleSet& set = *world->mFluids->getParticlesForFluid(fluid);
            // mHighestIndex is itself a slot to visit, hence the "<=", and the capacity bounds the
            // walk as well. Slots below it can be dead, so each is tested before its position is
            // read.
            for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
                if (!set.mAlive[size_t(i)]) continue;
                ++live;
                const Vector2& p = set.mPos[size_t(i)];
                // A drop thrown above the level is in no cell (the lookup would clamp it into the border).
                const Quendal::AABB& bounds = world->mBounds;
                if (p.X < bounds.Min.X || p.X > bounds.Max.X || p.Y < bounds.Min.Y || p.Y > bounds.Max.Y) continue;
                EXPECT_EQ(TK::MT_Empty, world->getMaterialForPosition(p)) << "fluid " << fluid << " at " << p.X << "," << p.Y;
            }
        }
        // Keeps the test from passing on a level with no particles. Live particles outside the
        // bounds are counted as well, although their cell isn't checked.
        EXPECT_GT(live, 0);
    }
}

// Pipes in an open world of 40 x 16 cells (0.8 units each): the main pipe is
// 14.4 cells long, so at 0.8 x 1.8 x 4 per interval it blasts 3 times; the
// other pipe starts within a chain blast of its end, and a spout sits
// within the blast at its middle.
class WorldPipesTest : public WorldGLTest {
protected:
    std::unique_ptr<World> pipeWorld() {
        const std::string objects =
            "<Objects>"
            "<Object name=\"main\"><GridLocation value=\"5,8\"/><Properties>"
            "<Property name=\"Type\" value=\"pipe\"/><Property name=\"Filename\" value=\"/Tovik/Objects/pipe.hs\"/>"
            "<Property name=\"PathPoints\" value=\"0 0,14.4 0\"/></Properties></Object>"
            "<Object name=\"other\"><GridLocation value=\"21,8\"/><Properties>"
            "<Property name=\"Type\" value=\"pipe\"/><Property name=\"Filename\" value=\"/Tovik/Objects/pipe.hs\"/>"
            "<Property name=\"PathPoints\" value=\"0 0,8 0\"/></Properties></Object>"
            "<Object name=\"tap\"><GridLocation value=\"12,6\"/><Properties>"
            "<Property name=\"Type\" value=\"spout\"/><Property name=\"Filename\" value=\"/Tovik/Objects/open_spout.hs\"/>"
            "<Property name=\"NumberParticles\" value=\"0\"/><Property name=\"NoCutHole\" value=\"1\"/>"
            "</Properties></Object>"
            "</Objects>";
        std::unique_ptr<World> world(new World(0.8f, 90));
        DoneCounter done;
        // Sixteen rows of forty '0' characters give the 40 x 16 cells, one character per cell.
        world->loadLevel(writeLevel(std::vector<std::string>(16, std::string(40, '0')), objects), done.callback());
        EXPECT_EQ(1, done.calls);
        // Set only after loading, so the count starts with the test's own explosions. The callback
        // points into the fixture, which outlives the world because the world is a local of the
        // test body.
        world->mExplosionCallback = Quendal::makeCallback(&mBlasts, &Blasts::count);
        return world;
    }
    struct Blasts {
        int calls = 0;
        void count(void*) { ++calls; }
    } mBlasts;
};

TEST_F(WorldPipesTest, AnExplosionAtAPipeEndRunsOneChainAlongIt) {
    std::unique_ptr<World> world = pipeWorld();
    Pipe* main = static_cast<Pipe*>(objectNamed(*world, "main"));
    Pipe* other = static_cast<Pipe*>(objectNamed(*world, "other"));
    ASSERT_TRUE(main != nullptr && other != nullptr && objectNamed(*world, "tap") != nullptr);
    // The path runs from 0 to 1 in the pipe's own space; transformPoint() brings both ends into
    // world space, where the blasts are placed.
    const Vector2 start = main->transformPoint(main->_interpPosition(0.0f));
    const Vector2 end = main->transformPoint(main->_interpPosition(1.0f));
    // Checks the layout before relying on it: 0.8 x 1.8 x 3 = 4.32 units is the reach of a chain
    // blast. Only because the other pipe starts within it does its survival below show anything.
    EXPECT_LT((other->transformPoint(other->_interpPosition(0.0f)) - end).length(), 0.8f * 1.8f * 3.0f);

    // The blast is centred 1 unit left of the pipe's start with a radius of 1, so the pipe's end
    // lies exactly on the rim. Both calls are alike except for the fourth argument, which decides
    // whether pipes go off.
    world->goExplosion(start + Vector2(-1.0f, 0.0f), 1.0f, 100.0f, false, false);
    EXPECT_FALSE(main->mExploding) << "only a blast that explodes pipes";
    world->goExplosion(start + Vector2(-1.0f, 0.0f), 1.0f, 100.0f, true, false);
    ASSERT_TRUE(main->mExploding) << "an end exactly at the radius counts";
    EXPECT_EQ(3u, main->mExplosionPoints.size());
    // Both direct explosions are reported, even the one that left the pipe alone. The three chain
    // points are already laid out, but none has blasted until steps are run.
    EXPECT_EQ(2, mBlasts.calls);
    playFrames(*world, 60);
    // The world has let go of the pipe, so the pointer in main must not be followed from here on.
    EXPECT_EQ(nullptr, objectNamed(*world, "main")) << "eaten and removed";
    EXPECT_EQ(2 + 3, mBlasts.calls) << "three chain blasts, no second chain";
    ASSERT_EQ(other, objectNamed(*world, "other"));
    EXPECT_FALSE(other->mExploding) << "chain blasts never explode pipes";
    EXPECT_EQ(nullptr, objectNamed(*world, "tap")) << "but they destroy spouts";
}

TEST_F(SampleLevelsTest, ATrackFollowsItsObjectsClosedPath) {
    std::unique_ptr<World> world = load("objects_machines");
    InteractiveObject* plank = objectNamed(*world, "plank");
    ASSERT_NE(nullptr, plank);
    std::vector<Vector2> path;
    bool closed = false;
    ASSERT_TRUE(plank->getMotorPath(path, closed));
    ASSERT_TRUE(closed);
    ASSERT_EQ(4u, path.size());
    Pipe* track = nullptr;
    for (InteractiveObject* object : world->mObjects) {
        // The track isn't in the level file; it is recognised by its type and by a name that
        // starts with "_autotrack". If several matched, the last would be used.
        if (object->mObjectType == InteractiveObject::OT_PIPE &&
            std::string(object->getName()).rfind("_autotrack", 0) == 0)
            track = static_cast<Pipe*>(object);
    }
    ASSERT_NE(nullptr, track);
    // One straight piece per side of the closed path, each at its side's middle.
    std::vector<Vector2> middles;
    // The background sprites may include others, so only those whose name starts with "PipeSprite"
    // are taken as straight pieces.
    for (const InteractiveObject::SpriteInfo& info : track->mBackgroundSprites) {
        if (std::string(info.sprite->getName()).rfind("PipeSprite", 0) == 0) middles.push_back(info.sprite->getWorldPosition());
    }
    ASSERT_EQ(4u, middles.size());
    for (size_t i = 0; i < 4; ++i) {
        // The modulo closes the loop: side 3 runs from path[3] back to path[0]. Sprites and sides
        // are matched by index, so the pieces must be made in path order.
        const Vector2 expected = (path[i] + path[(i + 1) % 4]) * 0.5f;
        EXPECT_NEAR(expected.X, middles[i].X, 1e-3f) << i;
        EXPECT_NEAR(expected.Y, middles[i].Y, 1e-3f) << i;
    }
    EXPECT_TRUE(track->mLocalShapes.empty()) << "a track is solid to nothing";
}

}  // namespace
