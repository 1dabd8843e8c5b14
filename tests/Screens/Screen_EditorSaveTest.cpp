// What the level editor and the object editor write, read back by the game's
// own loaders: every shipped level saved unedited holds what the shipped file
// holds as the world reads it; values the loaders would refuse, and names
// longer than an object keeps, load back to the same objects; a save that
// fails tells the developer and leaves the old files.

#include "Screens/Screen_Editor.h"

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectDefinitionFile.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "Screens/EditorScreenTestSupport.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::LevelFileModel;
using Tovik::Screen_Editor;
using Tovik::World;

namespace {

namespace fs = std::filesystem;

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Done {
    int calls = 0;
    void done(void*) { ++calls; }
};

std::unique_ptr<World> loadWorld(const std::string& image, const std::string& objectFile) {
    auto world = std::make_unique<World>(0.8f, 90);
    Done done;
    if (objectFile.empty()) {
        world->loadLevel(image, Quendal::makeCallback(&done, &Done::done));
    } else {
        world->loadLevel(image, objectFile, Quendal::makeCallback(&done, &Done::done));
    }
    EXPECT_EQ(done.calls, 1) << image << " " << objectFile;
    return world;
}

// A property's text with every number of a number list in one spelling
// ("90" and "90.000000" are the same angle to the loader).
std::string normalised(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of(" ,", i);
        const std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        char* rest = nullptr;
        const double value = std::strtod(word.c_str(), &rest);
        if (word.empty() || *rest != '\0') return text;
        char number[32];
        std::snprintf(number, sizeof number, "%.4g", value == 0.0 ? 0.0 : value);
        out += number;
        if (end == std::string::npos) break;
        out += text[end];
        i = end + 1;
    }
    return out;
}

std::string nameOf(InteractiveObject* object) { return object != nullptr ? object->getName() : "(none)"; }

// One line per object of a loaded world, in the loader's order: its name,
// kind, file, place, whole-degree angle (a balloon hanging from its spout
// settles a little differently on each load), properties as the loader keeps
// them, and the links the loader made. The objects the game adds by itself
// are the game's business (their numbering runs across loads) and are left
// out; so are the link keys, whose spelling may differ while the link made
// is the same.
std::vector<std::string> describe(World& world) {
    std::vector<std::string> lines;
    for (InteractiveObject* object : world.mObjects) {
        if (LevelFileModel::isSkipped(object->getName(), object->mObjectFile)) continue;
        float degrees = std::round(object->getWorldAngle() * 57.29578f);
        if (degrees == 0.0f || degrees == -0.0f) degrees = 0.0f;
        char place[96];
        std::snprintf(place, sizeof place, " kind %d at %.3f %.3f turned %.0f", object->mObjectType,
                      object->getWorldPosition().X, object->getWorldPosition().Y, degrees);
        std::string line = std::string(object->getName()) + place + " file " + object->mObjectFile;
        for (const auto& [key, value] : object->mProperties) {
            if (key == "Angle" || key.rfind("Connected", 0) == 0) continue;
            line += " " + key + "=" + normalised(value.asString());
        }
        switch (object->mObjectType) {
            case InteractiveObject::OT_SPOUT: {
                auto* spout = static_cast<Tovik::Spout*>(object);
                for (size_t i = 0; i < spout->mConnectedSpouts.size(); ++i) {
                    line += " feeds " + nameOf(spout->mConnectedSpouts[i]) + " " +
                            std::to_string(spout->mConnectedRanges[i].first) + ".." +
                            std::to_string(spout->mConnectedRanges[i].second);
                }
                line += " converter " + nameOf(spout->mConverter);
                for (Tovik::Generator* generator : spout->mGenerators) line += " generator " + nameOf(generator);
                break;
            }
            case InteractiveObject::OT_SWITCH:
                for (InteractiveObject* target : static_cast<Tovik::Switch*>(object)->mConnectedObjects) {
                    line += " drives " + nameOf(target);
                }
                break;
            case InteractiveObject::OT_FAN:
                line += " drain " + nameOf(static_cast<Tovik::Fan*>(object)->mConnectedDrain);
                break;
            case InteractiveObject::OT_WATER_BALLOON:
                line += " on " + nameOf(static_cast<Tovik::WaterBalloon*>(object)->getAttachedSpout());
                break;
            case InteractiveObject::OT_DOOR:
                for (Tovik::Generator* g : static_cast<Tovik::Door*>(object)->getGenerators()) {
                    line += " opened by " + nameOf(g);
                }
                break;
            case InteractiveObject::OT_GENERATOR:
                for (Tovik::Door* door : static_cast<Tovik::Generator*>(object)->mDoors) {
                    line += " opens " + nameOf(door);
                }
                break;
            default: break;
        }
        lines.push_back(line);
    }
    std::string level = "level";
    for (const auto& [key, value] : world.mLevelProperties) level += " " + key + "=" + normalised(value.asString());
    lines.push_back(level);
    for (const World::RegionInfo& region : world.mRegions) {
        std::string line = "region " + std::to_string(region.topLeft.X) + "," + std::to_string(region.topLeft.Y) +
                           " " + std::to_string(region.bottomRight.X) + "," + std::to_string(region.bottomRight.Y);
        for (const auto& [key, value] : region.properties) line += " " + key + "=" + normalised(value.asString());
        lines.push_back(line);
    }
    return lines;
}

class EditorSaveTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        mShell.answerWith(1005, [this](const Quendal::Message& m) { mUploads.push_back(m.mProperties); });
    }
    void TearDown() override {
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Fixture::TearDown();
    }

    // The notice waiting to be shown, or "" with none.
    static std::string notice() {
        const auto* next = Tovik::NotificationSingleton::getInstancePtr()->getNextQueued();
        return next != nullptr ? next->text : std::string();
    }

    std::vector<PropertyList> mUploads;
};

// The source of truth is the shipped file as the world's loader reads it:
// each shipped level, opened in the editor and saved unchanged, loads into a
// world with the same objects, places, properties, links and paths, and the
// same level properties and regions.
TEST_F(EditorSaveTest, EveryShippedLevelSavedUneditedReadsBackAsTheShippedFile) {
    std::vector<std::string> levels;
    for (const auto& entry : fs::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels")) {
        const fs::path path = entry.path();
        if (path.extension() == ".xml" && fs::exists(fs::path(path).replace_extension(".png"))) {
            levels.push_back(path.stem().string());
        }
    }
    std::sort(levels.begin(), levels.end());
    ASSERT_GE(levels.size(), 40u);
    int fans = 0;
    for (const std::string& level : levels) {
        SCOPED_TRACE(level);
        const std::string image = "/Tovik/Levels/" + level + ".png";
        const std::vector<std::string> shipped = describe(*loadWorld(image, ""));
        const std::string saved = mUser / (level + ".xml");
        {
            Screen_Editor editor;
            editor.loadLevel(image, "");
            ASSERT_TRUE(editor.mLoaded);
            bool wroteGroups = false;
            ASSERT_TRUE(editor.saveLevel(saved, wroteGroups));
        }
        const std::vector<std::string> again = describe(*loadWorld(image, saved));
        ASSERT_EQ(again.size(), shipped.size());
        for (size_t i = 0; i < shipped.size(); ++i) {
            EXPECT_EQ(again[i], shipped[i]);
            if (shipped[i].find(" drain ") != std::string::npos && shipped[i].find(" drain (none)") == std::string::npos) {
                ++fans;
            }
        }
    }
    EXPECT_GE(fans, 1) << "a fan tied to its drain is among the levels";
}

// Rows the loader refuses or an object cannot keep whole: written, the file
// loads back to the same objects, with the loader's own fallback where a
// value could not be written.
TEST_F(EditorSaveTest, RefusedValuesAndLongNamesLoadBackToTheSameObjects) {
    const std::string longSwitch(50, 's');
    const std::string longTarget = std::string(48, 'b') + "12";
    const std::string cutTarget = longTarget.substr(0, 47);
    auto bomb = [](const std::string& name, Vector2 at) {
        LevelFileModel::Object object;
        object.name = name;
        object.filename = "/Tovik/Objects/bomb.hs";
        object.position = at;
        object.properties.setValueForKey("Type", "bomb");
        object.properties.setValueForKey("Filename", "/Tovik/Objects/bomb.hs");
        return object;
    };
    struct Row {
        const char* name;
        LevelFileModel::Object object;
        Vector2 position;  // where the loader puts it
        float degrees;
        std::string links;  // as describe spells them
    };
    LevelFileModel::Object nanPlace = bomb("unplaced", Vector2(kNan, kInf));
    LevelFileModel::Object hugePlace = bomb("farPlaced", Vector2(1e38f, -1e38f));
    LevelFileModel::Object nanAngle = bomb("unturned", Vector2(3, 4));
    nanAngle.angle = kNan;
    LevelFileModel::Object hugeAngle = bomb("farTurned", Vector2(5, 4));
    hugeAngle.angle = 1e38f;
    LevelFileModel::Object target = bomb(longTarget, Vector2(-6, 2));
    LevelFileModel::Object theSwitch = bomb(longSwitch, Vector2(6, 2));
    theSwitch.filename = "/Tovik/Objects/switch_flip.hs";
    theSwitch.properties.setValueForKey("Type", "switch");
    theSwitch.properties.setValueForKey("Filename", "/Tovik/Objects/switch_flip.hs");
    theSwitch.connectedObjects = {longTarget};
    LevelFileModel::Object source = bomb("source", Vector2(0, 12));
    source.filename = "/Tovik/Objects/open_spout.hs";
    source.properties.setValueForKey("Type", "spout");
    source.properties.setValueForKey("Filename", "/Tovik/Objects/open_spout.hs");
    LevelFileModel::Object drain = bomb("drain", Vector2(0, -12));
    drain.filename = "/Tovik/Objects/basic_drain.hs";
    drain.properties.setValueForKey("Type", "spout");
    drain.properties.setValueForKey("Filename", "/Tovik/Objects/basic_drain.hs");
    drain.properties.setValueForKey("SpoutType", "connector");
    drain.spoutConnections = {{"source", kNan}};
    const Row rows[] = {
        {"a location that is not finite: the origin", nanPlace, Vector2(0, 0), 0.0f, ""},
        {"a location of 1e38: the origin", hugePlace, Vector2(0, 0), 0.0f, ""},
        {"an angle that is not a number: the default", nanAngle, Vector2(3, 4), 0.0f, ""},
        {"an angle of 1e38 radians: the default", hugeAngle, Vector2(5, 4), 0.0f, ""},
        {"a name past 47 characters is cut", target, Vector2(-6, 2), 0.0f, ""},
        {"a long switch keeps its link to a long name", theSwitch, Vector2(6, 2), 0.0f, " drives " + cutTarget},
        {"a share that is not a number: the whole share", drain, Vector2(0, -12), 0.0f,
         " feeds source 0..99 converter (none)"},
        {"the spout it feeds from", source, Vector2(0, 12), 0.0f, " converter (none)"},
    };
    LevelFileModel model;
    for (const Row& row : rows) model.objects.push_back(row.object);
    const std::string path = mUser / "refused.xml";
    ASSERT_TRUE(model.writeLevelFile(path));
    const std::string text = TestSupport::readText(path);
    for (const char* refused : {"nan", "inf", "e+38", "100000000000000000000"}) {
        EXPECT_EQ(text.find(refused), std::string::npos) << refused << " written:\n" << text;
    }
    std::unique_ptr<World> world = loadWorld("/Tovik/Levels/stars_and_switches.png", path);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = LevelFileModel::nodeName(row.object.name);
        InteractiveObject* found = nullptr;
        for (InteractiveObject* object : world->mObjects) {
            if (name == object->getName()) found = object;
        }
        ASSERT_NE(found, nullptr) << name;
        EXPECT_NEAR(found->getWorldPosition().X, row.position.X, 1e-3f);
        EXPECT_NEAR(found->getWorldPosition().Y, row.position.Y, 1e-3f);
        EXPECT_NEAR(found->getWorldAngle() * 57.29578f, row.degrees, 1e-3f);
        if (!row.links.empty()) {
            const std::vector<std::string> lines = describe(*world);
            bool linked = false;
            for (const std::string& line : lines) {
                if (line.rfind(name + " ", 0) == 0 && line.size() >= row.links.size() &&
                    line.compare(line.size() - row.links.size(), row.links.size(), row.links) == 0) {
                    linked = true;
                }
            }
            EXPECT_TRUE(linked) << row.links;
        }
    }
}

// A level whose names are longer than an object keeps: the editor names the
// links as it names the objects, so an unedited save keeps every link, and
// deleting a target takes its link away.
TEST_F(EditorSaveTest, LongNamesKeepTheirLinksThroughTheEditor) {
    const std::string target = std::string(45, 't') + "_bomb_1";
    const std::string feeder = std::string(45, 'f') + "_tap_1";
    mFiles.mFiles["/Tovik/Levels/long_names.xml"] =
        "<Objects><Object name='" + feeder + "'><AbsoluteLocation value='0 10'/><Properties>"
        "<Property name='Type' value='spout'/><Property name='Filename' value='/Tovik/Objects/open_spout.hs'/>"
        "</Properties></Object>"
        "<Object name='drain'><AbsoluteLocation value='-8 0'/><Properties>"
        "<Property name='Type' value='spout'/><Property name='Filename' value='/Tovik/Objects/basic_drain.hs'/>"
        "<Property name='SpoutType' value='connector'/><Property name='ConnectedSpout0' value='" + feeder + "'/>"
        "</Properties></Object>"
        "<Object name='" + target + "'><AbsoluteLocation value='-4 -6'/><Properties>"
        "<Property name='Type' value='bomb'/><Property name='Filename' value='/Tovik/Objects/bomb.hs'/>"
        "</Properties></Object>"
        "<Object name='" + std::string(50, 's') + "'><AbsoluteLocation value='0 -12'/><Properties>"
        "<Property name='Type' value='switch'/><Property name='Filename' value='/Tovik/Objects/switch_flip.hs'/>"
        "<Property name='ConnectedObject0' value='" + target + "'/></Properties></Object></Objects>";
    const std::string image = "/Tovik/Levels/stars_and_switches.png";
    const std::vector<std::string> shipped = describe(*loadWorld(image, "/Tovik/Levels/long_names.xml"));
    ASSERT_EQ(std::count_if(shipped.begin(), shipped.end(),
                            [&](const std::string& line) {
                                return line.find(" drives " + target.substr(0, 47)) != std::string::npos ||
                                       line.find(" feeds " + feeder.substr(0, 47)) != std::string::npos;
                            }),
              2)
        << "the shipped file's links are made";
    const std::string saved = mUser / "long_names.xml";
    Screen_Editor editor;
    editor.loadLevel(image, "/Tovik/Levels/long_names.xml");
    ASSERT_TRUE(editor.mLoaded);
    bool wroteGroups = false;
    ASSERT_TRUE(editor.saveLevel(saved, wroteGroups));
    EXPECT_EQ(describe(*loadWorld(image, saved)), shipped);

    const std::string switchName(47, 's');
    ASSERT_NE(editor._getObjectByName(switchName), nullptr);
    ASSERT_NE(editor._getObjectByName("drain"), nullptr);
    editor.removeObject(editor.getObjectByName(target.substr(0, 47)));
    editor.removeObject(editor.getObjectByName(feeder.substr(0, 47)));
    EXPECT_TRUE(editor._getObjectByName(switchName)->mConnectedObjects.empty());
    EXPECT_TRUE(editor._getObjectByName("drain")->mSpoutConnections.empty());
}

// Names cut at 47 bytes inside a character: the save wrote half a UTF-8
// sequence, and the game read no object of the file. Cut between characters,
// the level loads back as its file does, with the link to the cut name.
TEST_F(EditorSaveTest, NamesCutInsideACharacterLoadBackWithTheirLinks) {
    struct Case {
        const char* name;
        const char* object;   // renamed in first_goal, with every link to it
        std::string renamed;
    };
    const Case cases[] = {
        {.name = "a star named 46 letters and a two-byte one", .object = "star_high",
         .renamed = std::string(46, 's') + "\xC3\xA9"},
        {.name = "a generator linked to by a name ending in a three-byte one", .object = "gen",
         .renamed = std::string(45, 'g') + "\xE6\xB0\xB4"},
    };
    const std::string image = "/Tovik/Levels/first_goal.png";
    const std::string shipped = TestSupport::readText(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/first_goal.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string level = shipped;
        const std::string quoted = std::string("\"") + c.object + "\"";
        for (size_t at = level.find(quoted); at != std::string::npos; at = level.find(quoted, at + 1)) {
            level.replace(at + 1, quoted.size() - 2, c.renamed);
        }
        mFiles.mFiles["/Tovik/Levels/renamed.xml"] = level;
        const std::vector<std::string> read = describe(*loadWorld(image, "/Tovik/Levels/renamed.xml"));
        ASSERT_EQ(read.size(), describe(*loadWorld(image, "")).size());

        const std::string saved = mUser / "renamed.xml";
        Screen_Editor editor;
        editor.loadLevel(image, "/Tovik/Levels/renamed.xml");
        ASSERT_TRUE(editor.mLoaded);
        bool wroteGroups = false;
        ASSERT_TRUE(editor.saveLevel(saved, wroteGroups));
        const std::string text = TestSupport::readText(saved);
        EXPECT_NE(text.find("\"" + LevelFileModel::nodeName(c.renamed) + "\""), std::string::npos) << text;
        EXPECT_EQ(describe(*loadWorld(image, saved)), read);
    }
}

// The flag that opens an object's path in the object editor is kept by the
// record, out of the properties, and a save writes it back.
TEST_F(EditorSaveTest, ThePathEditorFlagSurvivesASave) {
    mFiles.mFiles["/Tovik/Levels/flagged.xml"] =
        "<Objects><Object name='mover'><AbsoluteLocation value='2 3'/><Properties>"
        "<Property name='Type' value='bomb'/><Property name='Filename' value='/Tovik/Objects/bomb.hs'/>"
        "<Property name='PathEditorDefault' value='1'/></Properties></Object>"
        "<Object name='still'><AbsoluteLocation value='-2 3'/><Properties>"
        "<Property name='Type' value='bomb'/><Property name='Filename' value='/Tovik/Objects/bomb.hs'/>"
        "</Properties></Object></Objects>";
    const std::string image = "/Tovik/Levels/stars_and_switches.png";
    const std::string saved = mUser / "flagged.xml";
    {
        Screen_Editor editor;
        editor.loadLevel(image, "/Tovik/Levels/flagged.xml");
        ASSERT_TRUE(editor._getObjectByName("mover")->mPathEditorDefault);
        bool wroteGroups = false;
        ASSERT_TRUE(editor.saveLevel(saved, wroteGroups));
    }
    Screen_Editor again;
    again.loadLevel(image, saved);
    ASSERT_NE(again._getObjectByName("mover"), nullptr);
    EXPECT_TRUE(again._getObjectByName("mover")->mPathEditorDefault);
    EXPECT_FALSE(again._getObjectByName("still")->mPathEditorDefault);
}

// A path the loader would partly refuse keeps the points it takes, whole and
// in order; a far point is never cut short.
TEST_F(EditorSaveTest, PathPointsKeepEveryPointTheLoaderTakesWhole) {
    struct Row {
        const char* name;
        bool pointList;
        std::vector<Vector2> points;
        std::vector<Vector2> expected;
    } rows[] = {
        {"a pipe's list with far and non-finite points", true,
         {Vector2(-999999.5f, 999999.5f), Vector2(1e38f, 0), Vector2(kNan, 1), Vector2(2.5f, -3)},
         {Vector2(-999999.5f, 999999.5f), Vector2(2.5f, -3)}},
        {"numbered points renumbered past a refused one", false,
         {Vector2(1, 1), Vector2(kInf, 2), Vector2(3, -1e38f), Vector2(4, 4)},
         {Vector2(1, 1), Vector2(4, 4)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LevelFileModel::Object object;
        object.name = "Path";
        object.pathIsPointList = row.pointList;
        object.pathPoints = row.points;
        const PropertyList out = LevelFileModel::outputProperties(object);
        std::vector<Vector2> read;
        if (row.pointList) {
            const std::string text = out.getValueForKey("PathPoints")->asString();
            float x = 0, y = 0;
            for (size_t at = 0; at != std::string::npos; at = text.find(',', at) == std::string::npos
                                                                  ? std::string::npos
                                                                  : text.find(',', at) + 1) {
                ASSERT_EQ(std::sscanf(text.c_str() + at, "%f %f", &x, &y), 2) << text;
                read.push_back(Vector2(x, y));
            }
        } else {
            for (int i = 0; out.keyExists("PathPos" + std::to_string(i)); ++i) {
                read.push_back(out.getValueForKey("PathPos" + std::to_string(i))->asVector2());
            }
        }
        EXPECT_EQ(read, row.expected);
        for (const auto& [key, value] : out) EXPECT_TRUE(InteractiveObject::isSafeValue(value.asString())) << key;
    }
}

// The definition writer: far points are written whole and load back as they
// were, a point that is not finite comes back where the loader puts it, and a
// default the loader would drop is not written.
TEST_F(EditorSaveTest, DefinitionsWithFarAndNonFinitePointsLoadBackToTheSameShapes) {
    Tovik::ObjectDefinitionFile definition;
    definition.shapes = {{Vector2(1e12f, 1e12f), Vector2(-1e38f, 3.5f), Vector2(0.25f, -0.5f)},
                         {Vector2(kNan, 1), Vector2(2, kInf), Vector2(4, 4)}};
    definition.defaultProperties.setValueForKey("Type", "bomb");
    definition.defaultProperties.setValueForKey("Mass", "nan");
    definition.defaultProperties.setValueForKey("Radius", "1e38");
    definition.defaultProperties.setValueForKey("Strength", "2.5");
    const std::string path = mUser / "Tovik/Objects/far.hs";
    ASSERT_TRUE(definition.write(path));
    const std::string text = TestSupport::readText(path);
    // 1e12 as a float, whole (a 30-character buffer made it "999999995904.000000 999999995").
    EXPECT_NE(text.find("\"999999995904.000000 999999995904.000000\""), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;

    mFiles.mFiles["/Tovik/Objects/far.hs"] = text;
    InteractiveObject loaded(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    loaded.init("/Tovik/Objects/far.hs", {}, {});
    const std::vector<std::vector<Vector2>> expected = {
        {Vector2(1e12f, 1e12f), Vector2(-1e38f, 3.5f), Vector2(0.25f, -0.5f)},
        {Vector2(0, 0), Vector2(0, 0), Vector2(4, 4)}};
    EXPECT_EQ(loaded.mLocalShapes, expected);
    EXPECT_FALSE(loaded.mProperties.keyExists("Mass"));
    EXPECT_FALSE(loaded.mProperties.keyExists("Radius"));
    EXPECT_EQ(loaded.mProperties.at("Strength").asFloat(), 2.5f);
}

// A save that cannot write the level, or cannot take away a group file the
// level no longer has, is a notice on the screen; the files keep what they
// had, and nothing that was not written is sent to the remote folder.
TEST_F(EditorSaveTest, AFailedSaveIsANoticeAndTheOldFilesStay) {
    open(Tovik::ST_Editor, props({{"Level", "/Tovik/Levels/stars_and_switches.png"}}));
    auto* editor = top<Screen_Editor>();
    ASSERT_NE(editor, nullptr);
    const std::string level = mUser / "Tovik/Levels/stars_and_switches.xml";
    const std::string groups = mUser / "Tovik/Levels/stars_and_switches.editordata";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* notice;  // its start; "" for none
        size_t uploads;
        bool levelKept;
    };
    const Case cases[] = {
        {"a level file that cannot be replaced",
         [&] {
             fs::create_directories(level + ".part/blocked");
         },
         "Level not saved: could not write ", 0, true},
        {"an old group file that cannot be removed",
         [&] {
             fs::remove_all(level + ".part");
             fs::create_directories(groups + "/blocked");
         },
         "Groups not saved: could not write or remove ", 1, false},
        {"a save that works tells nothing",
         [&] { fs::remove_all(groups); },
         "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(mUser / "Tovik/Levels");
        { std::ofstream(level) << "old level"; }
        c.arrange();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        mUploads.clear();
        editor->handleEvent(Screen_Editor::W_SAVE, {}, nullptr);
        EXPECT_EQ(notice().substr(0, std::string(c.notice).size()), c.notice) << notice();
        EXPECT_EQ(notice().empty(), std::string(c.notice).empty()) << notice();
        // The file is named by its path cut in the middle: whole, the path is
        // one word wider than the notice, which shrank all its text to fit.
        if (!notice().empty()) {
            const std::string named = notice().substr(std::string(c.notice).size());
            const std::string file = c.uploads == 0 ? level : groups;
            EXPECT_LE(named.size(), Tovik::NotificationSingleton::kNoticePathLength) << named;
            EXPECT_EQ(named.substr(named.size() - 8), file.substr(file.size() - 8)) << named;
            EXPECT_EQ(named.substr(0, 5), file.substr(0, 5)) << named;
        }
        EXPECT_EQ(mUploads.size(), c.uploads);
        EXPECT_EQ(TestSupport::readText(level) == "old level", c.levelKept);
    }
    // Test play from a store that cannot be written: a notice, and no play.
    Tovik::GameSettings::UserStoreBasePath = mUser.write("blocker", "x");
    Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    editor->handleEvent(Screen_Editor::W_TEST_PLAY, {}, nullptr);
    EXPECT_EQ(notice().rfind("Level not saved: ", 0), 0u) << notice();
}

}  // namespace
