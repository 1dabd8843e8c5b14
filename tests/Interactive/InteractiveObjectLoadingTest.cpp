/*
 * Checks how interactive objects are made from a type name and filled from XML object files,
 * covering shapes, sprites, default properties and the result handed to the loaded callback. Most
 * file tests write a small object file into a temporary folder, load it through ProbeObject and
 * then compare what the probe recorded with the object's own members. The probe's counters are
 * read straight after load returns, so these tests depend on the callback having run by then. The
 * type tests need no files: they call the name lookup and the factory directly and compare class,
 * type number and flags.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Sprite.h"
#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/Door.h"
#include "Interactive/EvilObject.h"
#include "Interactive/Fan.h"
#include "Interactive/Floater.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/Grate.h"
#include "Interactive/IcyHot.h"
#include "Interactive/Mirror.h"
#include "Interactive/MirrorStopper.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Interactive/PuffkinVacuum.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/TemperatureBall.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "World/Fluids.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"

#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using Quendal::Callback;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::SharedPtr;
using Quendal::Sprite;
using Quendal::Vector2;
using Tovik::InteractiveObject;

namespace {

// Counts what a kind of object would be told while it loads, and checks, at
// the loaded callback, that every sprite had already reported.
class ProbeObject : public InteractiveObject {
public:
    ProbeObject() : InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false) {}

    // The root name is copied into a std::string, so it can still be read once the XML document is
    // gone. The counter shows whether this hook ran at all, which the tests for failing files rely
    // on.
    void _initFromXML(xmlDocPtr, xmlNodePtr root) override {
        ++mFromXml;
        mRootName = reinterpret_cast<const char*>(root->name);
    }
    void _initFinished() override { ++mFinished; }
    void _spriteHasLoaded(Sprite*) override { ++mSpritesReported; }

    // Receives the loaded callback with its parameters as an untyped pointer, so the cast must
    // match the struct that init passes. Each call appends to the vectors instead of overwriting a
    // value, so a second callback shows up as a size of 2.
    void loaded(void* parameters) {
        auto* p = static_cast<LoadedCallbackParameters*>(parameters);
        mResults.push_back(p->result);
        EXPECT_EQ(this, p->object);
        // Starts as true, so an object without sprites records true: nothing was left to wait for.
        bool all = true;
        for (const SpriteInfo& info : mForegroundSprites) all = all && info.loaded;
        for (const SpriteInfo& info : mBackgroundSprites) all = all && info.loaded;
        mAllSpritesLoadedAtCallback.push_back(all);
        // Keeps the count as it stood at this moment. A 1 here means _initFinished ran before the
        // callback, while a later look at mFinished alone could not tell the order.
        mFinishedAtCallback.push_back(mFinished);
    }

    // The callback holds a plain pointer to this probe, so the probe must stay alive until loading
    // has reported. Without level properties the object gets the defaults from its file alone.
    void load(const std::string& path, const PropertyList& levelProperties = PropertyList()) {
        init(path, levelProperties, Quendal::makeCallback(this, &ProbeObject::loaded));
    }

    int mFromXml = 0;
    int mFinished = 0;
    int mSpritesReported = 0;
    std::string mRootName;
    // One entry per callback. Comparing the whole vector with a one-element vector checks the
    // number of calls and the result code together.
    std::vector<int> mResults;
    // Runs parallel to mResults and mFinishedAtCallback: entry i of each belongs to callback i.
    std::vector<bool> mAllSpritesLoadedAtCallback;
    std::vector<int> mFinishedAtCallback;
};

// One square with corners at -1 and 1, so an object loaded with it has exactly one shape. It is a
// plain char pointer, so one side of a + must be a std::string before text can be joined to it.
const char* kShape = "<Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"-1 1\"/><Point pos=\"1 1\"/>"
                     "<Point pos=\"1 -1\"/></Shape></Shapes>";

// The attributes are pasted in as raw XML, so the caller writes the quotes itself, as in
// gridSize="2 2". The filename is always the same sprite, which lets tests predict sizes from its
// frame.
std::string spriteElement(const std::string& attributes) {
    return "<Sprite filename=\"/Tovik/Objects/block.sprite\" " + attributes + "/>";
}

// Gives each test the shipped content plus a temporary folder of its own. The folder is made in
// SetUp and removed with all its files in TearDown.
class InteractiveObjectFileTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(0);
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik-objects-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer that
        // ends in a null character; the string's own text is therefore copied first.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) != nullptr) mDir = name.data();
        // mDir stays empty if the folder could not be made. A fatal failure in SetUp keeps the
        // test body from running, so no test writes to a path built from an empty folder name.
        ASSERT_FALSE(mDir.empty());
    }

    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports trouble through ec instead of throwing, so a failed
        // cleanup does not fail the test.
        std::filesystem::remove_all(mDir, ec);
    }

    std::string writeFile(const std::string& name, const std::string& text) {
        const std::string path = mDir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. An existing file of the same name is replaced.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // Always writes to object.hs, so each call replaces the object written before it in the same
    // test. Load one object before writing the next, or use writeFile with different names.
    std::string writeObject(const std::string& body) {
        return writeFile("object.hs", "<?xml version=\"1.0\"?><InteractiveObject>" + body + "</InteractiveObject>");
    }

    std::string mDir;
};

// Pins the number behind each type name, so renumbering the types fails here. The list leaves out
// 1, which is the plain type and has no name of its own.
TEST(InteractiveObjectTypeTest, EveryTypeStringInAnyLetterCase) {
    const struct {
        const char* type;
        int number;
    } table[] = {
        {"algaehider", 0},   {"bomb", 2},          {"collectible", 3},     {"door", 4},
        {"fan", 5},          {"floater", 6},       {"fluidconverter", 7},  {"generator", 8},
        {"icyhot", 9},       {"portal", 10},       {"spout", 11},          {"star", 12},
        {"switch", 13},      {"temperatureball", 14}, {"temperatureray", 15}, {"waterballoon", 16},
        {"mirror", 17},      {"mirror_stopper", 18},  {"grate", 19},         {"pipe", 20},
        {"puffkinvacuum", 21}, {"evilobject", 22},
    };
    for (const auto& row : table) {
        std::string upper = row.type;
        for (char& c : upper) c = static_cast<char>(toupper(c));
        // Raises just the first letter, so "bomb" becomes "Bomb". Together with the table's lower
        // case and the all upper case form, three spellings of each name must give the same
        // number.
        std::string mixed = row.type;
        mixed[0] = static_cast<char>(toupper(mixed[0]));
        EXPECT_EQ(row.number, InteractiveObject::objectTypeForName(row.type)) << row.type;
        EXPECT_EQ(row.number, InteractiveObject::objectTypeForName(upper)) << upper;
        EXPECT_EQ(row.number, InteractiveObject::objectTypeForName(mixed)) << mixed;
    }
    // The name has to match as a whole: "stars" is not "star", a trailing space spoils "bomb ",
    // and "mirror stopper" lacks the underscore. Each falls back to the plain type and is not an
    // error.
    for (const char* unknown : {"", "rock", "stars", "mirror stopper", "bomb "}) {
        EXPECT_EQ(InteractiveObject::OT_PLAIN, InteractiveObject::objectTypeForName(unknown)) << "'" << unknown << "'";
    }
}

// Passes a null Fluids pointer, so the kinds listed here must be constructible without one. Mixed
// letter case checks that the factory ignores case just as the name lookup does.
TEST(InteractiveObjectTypeTest, EachTypeMakesItsKindAndTheRestPlainObjects) {
    const struct {
        const char* type;
        int objectType;
        bool active;
    } cases[] = {
        {"", InteractiveObject::OT_PLAIN, true},
        {"rock", InteractiveObject::OT_PLAIN, true},
        {"SPOUT", InteractiveObject::OT_SPOUT, true},
        {"FluidConverter", InteractiveObject::OT_FLUID_CONVERTER, false},
        {"floater", InteractiveObject::OT_FLOATER, true},
        {"WaterBalloon", InteractiveObject::OT_WATER_BALLOON, true},
        {"temperatureBALL", InteractiveObject::OT_TEMPERATURE_BALL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The factory returns a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr and is freed even when a later assertion ends the test.
        std::unique_ptr<InteractiveObject> object(
            InteractiveObject::createObjectForType(c.type, Vector2(1, 2), 0.5f, Vector2(2, 2), nullptr));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.objectType, object->mObjectType);
        EXPECT_EQ(c.active, object->mActive);
        EXPECT_FALSE(object->mInteractive);
        EXPECT_EQ(Vector2(1, 2), object->getWorldPosition());
        EXPECT_FLOAT_EQ(0.5f, object->getWorldAngle());
        EXPECT_EQ(Vector2(2, 2), object->getWorldScale());
    }
}

// Covers zero, one and two sprites, because an object with nothing to wait for must still call
// back, and one with several must not call back per sprite.
TEST_F(InteractiveObjectFileTest, CallsBackOnceAfterEverySpriteHasLoaded) {
    const struct {
        const char* name;
        std::string sprites;
        size_t count;
    } cases[] = {
        {"no Sprites element", "", 0},
        {"empty Sprites element", "<Sprites/>", 0},
        {"one sprite", "<Sprites>" + spriteElement("gridSize=\"2 2\"") + "</Sprites>", 1},
        {"two sprites", "<Sprites>" + spriteElement("gridSize=\"2 2\"") + spriteElement("isBackground=\"true\"") +
                            "</Sprites>",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeObject object;
        object.load(writeObject(kShape + c.sprites));
        // Must be fatal: the checks below index entry 0, which does not exist if no callback came.
        ASSERT_EQ(1u, object.mResults.size());
        EXPECT_EQ(InteractiveObject::LR_LOADED, object.mResults[0]);
        EXPECT_TRUE(object.mAllSpritesLoadedAtCallback[0]);
        EXPECT_EQ(1, object.mFinishedAtCallback[0]);
        // Read together with the line above: the count was 1 at the callback and is still 1 now,
        // so _initFinished ran before it and was not repeated afterwards.
        EXPECT_EQ(1, object.mFinished);
        EXPECT_EQ(1, object.mFromXml);
        EXPECT_EQ("InteractiveObject", object.mRootName);
        EXPECT_EQ(static_cast<int>(c.count), object.mSpritesReported);
        // The two lists are added because isBackground="true" puts the second sprite of the last
        // case into the background list: 1 + 1 = 2.
        EXPECT_EQ(c.count, object.mForegroundSprites.size() + object.mBackgroundSprites.size());
        EXPECT_EQ(1u, object.mWorldShapes.size());
        // A count other than zero would mean a load is still being waited for after the object
        // reported itself loaded.
        EXPECT_EQ(0, object.mPendingLoads);
    }
}

// Three situations meet here: VelDamping is in both lists and the level's 0.8 beats the file's
// 0.5, Draggable and GravityScale come from the file alone, and Parent comes from the level alone.
TEST_F(InteractiveObjectFileTest, LevelPropertiesOverrideTheFileDefaultsKeyByKey) {
    ProbeObject object;
    PropertyList level;
    level.setValueForKey("VelDamping", Property("0.8"));
    level.setValueForKey("Parent", Property("crane"));
    object.load(writeObject(std::string(kShape) +
                            "<DefaultProperties><Property name=\"VelDamping\" value=\"0.5\"/>"
                            "<Property name=\"Draggable\" value=\"1\"/>"
                            "<Property name=\"GravityScale\" value=\"2\"/></DefaultProperties>"),
                level);
    ASSERT_EQ(std::vector<int>{1}, object.mResults);
    EXPECT_FLOAT_EQ(0.8f, object.mVelocityDamping);
    EXPECT_TRUE(object.mDraggable);
    EXPECT_FLOAT_EQ(2.0f, object.mGravityScale);
    EXPECT_EQ("crane", object.mParentName);
    // The merged list is kept on the object too, so later readers of mProperties see the same
    // winners as the typed fields.
    EXPECT_EQ("0.8", object.mProperties["VelDamping"].asString());
    EXPECT_EQ("1", object.mProperties["Draggable"].asString());
}

// Each failure must still call back, once, or whoever waits for the object would wait for ever.
// The two written files have different names because the whole table is built before the first
// load.
TEST_F(InteractiveObjectFileTest, MissingUnsafeOrBadFilesReportTheirResultOnce) {
    const struct {
        const char* name;
        std::string path;
        int result;
    } cases[] = {
        {"missing", mDir + "/absent.hs", InteractiveObject::LR_NOT_FOUND},
        {"climbs out of the content", "/Tovik/Objects/../../secret.hs", InteractiveObject::LR_NOT_FOUND},
        {"wrong root", writeFile("objects.hs", "<Objects>" + std::string(kShape) + "</Objects>"),
         InteractiveObject::LR_BAD_FILE},
        {"not XML", writeFile("garbage.hs", "InteractiveObject {"), InteractiveObject::LR_BAD_FILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeObject object;
        object.load(c.path);
        ASSERT_EQ(std::vector<int>{c.result}, object.mResults);
        // Neither hook runs on failure, and the lists below stay empty. The wrong-root file holds
        // a valid shape, so the empty mLocalShapes shows that the root is checked before any
        // content is taken.
        EXPECT_EQ(0, object.mFinished);
        EXPECT_EQ(0, object.mFromXml);
        EXPECT_TRUE(object.mLocalShapes.empty());
        EXPECT_TRUE(object.mForegroundSprites.empty());
        EXPECT_TRUE(object.mProperties.empty());
    }
}

// Uses four sprites that differ in layer, visibility, size and list. Values are matched without
// regard to letter case, as "FRONT", "Mid" and "YES" show.
TEST_F(InteractiveObjectFileTest, SpriteAttributesPlaceAndLayerTheSprites) {
    ProbeObject object;
    object.load(writeObject(
        "<Sprites>" + spriteElement("pos=\"1 2\" angle=\"90\" gridSize=\"2 4\" drawLayer=\"FRONT\"") +
        spriteElement("drawLayer=\"Mid\" visible=\"false\" gridSize=\"1 1\"") + spriteElement("drawLayer=\"frnt\"") +
        spriteElement("drawLayer=\"back\" isBackground=\"YES\" gridSize=\"3 3\"") + "</Sprites>"));
    ASSERT_EQ(std::vector<int>{1}, object.mResults);
    ASSERT_EQ(3u, object.mForegroundSprites.size());
    ASSERT_EQ(1u, object.mBackgroundSprites.size());
    EXPECT_EQ(InteractiveObject::DL_FRONT, object.mForegroundSprites[0].layer);
    EXPECT_EQ(InteractiveObject::DL_MID, object.mForegroundSprites[1].layer);
    // The misspelt "frnt" is no known layer, and such a sprite ends up at the back instead of
    // being rejected.
    EXPECT_EQ(InteractiveObject::DL_BACK, object.mForegroundSprites[2].layer);
    EXPECT_EQ(InteractiveObject::DL_BACK, object.mBackgroundSprites[0].layer);

    Sprite* placed = object.mForegroundSprites[0].sprite;
    EXPECT_EQ(&object, placed->getParent());
    EXPECT_EQ(Vector2(1, 2), placed->getLocalPosition());
    // The file gives the angle in degrees and the sprite holds radians: 90 becomes 1.5707964.
    EXPECT_NEAR(1.5707964f, placed->getLocalAngle(), 1e-6f);
    // The block frame is 16 x 16 pixels; gridSize 2 4 makes it 2 x 4 units.
    EXPECT_EQ(Vector2(16, 16), placed->getCurrentSize());
    // gridSize is a size in world units, so the scale is that size divided by the frame size in
    // pixels: 2 / 16 = 0.125 across and 4 / 16 = 0.25 up.
    EXPECT_EQ(Vector2(2.0f / 16.0f, 4.0f / 16.0f), placed->getLocalScale());
    // Below the background count an index names a background sprite, past it
    // the foreground sprite of the same index.
    EXPECT_EQ(Vector2(3, 3), object.getSpriteWorldSizeAt(0));
    // With one background sprite, index 1 gives mForegroundSprites[1], the 1 x 1 sprite, and not
    // the 2 x 4 one at position 0.
    EXPECT_EQ(Vector2(1, 1), object.getSpriteWorldSizeAt(1));
    EXPECT_EQ(Vector2(0, 0), object.getSpriteWorldSizeAt(2));  // no gridSize: scaled to nothing
    EXPECT_TRUE(placed->mVisible);
    EXPECT_FALSE(object.mForegroundSprites[1].sprite->mVisible);
}

// Of the three elements just the second leaves an entry: the first has no filename and the third
// points outside the content. None of this stops the object from loading.
TEST_F(InteractiveObjectFileTest, SpritesWithoutFilenameAreSkippedAndFailedOnesKeepTheirScale) {
    ProbeObject object;
    object.load(writeObject("<Sprites><Sprite gridSize=\"2 2\"/>"
                            "<Sprite filename=\"/Tovik/Objects/absent.sprite\" gridSize=\"2 2\"/>"
                            "<Sprite filename=\"../outside.sprite\"/></Sprites>"));
    ASSERT_EQ(std::vector<int>{1}, object.mResults);
    ASSERT_EQ(1u, object.mForegroundSprites.size());
    // The flag means that the sprite has reported, not that it has an image. A failed sprite must
    // set it as well, or the object would never finish loading.
    EXPECT_TRUE(object.mForegroundSprites[0].loaded);
    EXPECT_EQ(Vector2(0, 0), object.mForegroundSprites[0].sprite->getCurrentSize());
    // The failed sprite's size is 0 x 0, so gridSize cannot be divided by it; the scale stays at
    // the raw 2 x 2.
    EXPECT_EQ(Vector2(2, 2), object.mForegroundSprites[0].sprite->getLocalScale());
}

// The sprite is centred at (1, 0) and 2 units wide and high, so the box runs from 0 to 2 in x and
// from -1 to 1 in y.
TEST_F(InteractiveObjectFileTest, ObjectWithoutShapesIsBoxedBySpritesAndMeetsNoParticle) {
    ProbeObject object;
    object.load(writeObject("<Sprites>" + spriteElement("pos=\"1 0\" gridSize=\"2 2\"") + "</Sprites>"));
    ASSERT_EQ(std::vector<int>{1}, object.mResults);
    EXPECT_NEAR(0.0f, object.mBoundingBox.Min.X, 1e-5f);
    EXPECT_NEAR(-1.0f, object.mBoundingBox.Min.Y, 1e-5f);
    EXPECT_NEAR(2.0f, object.mBoundingBox.Max.X, 1e-5f);
    EXPECT_NEAR(1.0f, object.mBoundingBox.Max.Y, 1e-5f);
    int shape = 0;
    // The point is the centre of the box, yet it is not contained: a box made from sprites bounds
    // the object but gives it no shape to hit.
    EXPECT_FALSE(object.contains(Vector2(1, 0), shape));
}

// The object has one sprite, so 0 is the sole valid index. GearIndex 3 falls back to -1, and of "0
// 5 x -1" just the 0 survives, the non-number being dropped like the numbers out of range.
TEST_F(InteractiveObjectFileTest, BadSpriteIndicesInPropertiesAreDropped) {
    ProbeObject object;
    object.load(writeObject("<DefaultProperties><Property name=\"GearIndex\" value=\"3\"/>"
                            "<Property name=\"TouchSprites\" value=\"0 5 x -1\"/>"
                            "<Property name=\"PumpIndices\" value=\"0\"/></DefaultProperties>"
                            "<Sprites>" + spriteElement("gridSize=\"2 2\"") + "</Sprites>"));
    ASSERT_EQ(std::vector<int>{1}, object.mResults);
    EXPECT_EQ(-1, object.mGearIndex);
    EXPECT_EQ(std::set<int>{0}, object.mTouchSprites);
    // The pump came before the sprite existed; the level's own keys can add it.
    EXPECT_TRUE(object.mForegroundPumps.empty());
    PropertyList pump;
    pump.setValueForKey("PumpIndices", Property("0 4"));
    pump.setValueForKey("PumpOffset0", Property("0.5 0"));
    // Applied after loading, so sprite 0 now exists and gets its pump, while index 4 is still
    // dropped.
    object.setProperties(pump);
    ASSERT_EQ(1u, object.mForegroundPumps.size());
    Sprite* sprite = object.mForegroundSprites[0].sprite;
    // The pump puts a node of its own between the object and the sprite, so scaling that node
    // moves the sprite around the pump's offset.
    EXPECT_EQ(object.mForegroundPumps[0].node, sprite->getParent());
    EXPECT_NEAR(0.0f, sprite->getWorldPosition().X, 1e-5f);  // the sprite stays where it was
    object.update(1.0f / 60.0f);
    const Vector2 pulse = object.mForegroundPumps[0].node->getLocalScale();
    // The two scales add up to 2, so what one axis gains the other loses, for example 1.1 and 0.9.
    // The next check makes sure that the pulse has actually left its rest value of 1.
    EXPECT_NEAR(2.0f, pulse.X + pulse.Y, 1e-5f);
    EXPECT_NE(1.0f, pulse.X);
}

TEST_F(InteractiveObjectFileTest, ContentObjectsLoad) {
    const struct {
        const char* path;
        size_t shapes;
        size_t foreground;
        size_t background;
    } cases[] = {
        {"/Tovik/Objects/block.hs", 1, 1, 0},
        {"/Tovik/Objects/plank.hs", 1, 1, 1},
        {"/Tovik/Objects/marker.hs", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ProbeObject object;
        object.load(c.path);
        ASSERT_EQ(std::vector<int>{1}, object.mResults);
        EXPECT_EQ(c.shapes, object.mWorldShapes.size());
        EXPECT_EQ(c.foreground, object.mForegroundSprites.size());
        EXPECT_EQ(c.background, object.mBackgroundSprites.size());
        // A sprite that failed to load also counts as loaded but has size 0 x 0, so the size is
        // what shows that the image was found.
        for (const auto& info : object.mForegroundSprites) EXPECT_NE(Vector2(0, 0), info.sprite->getCurrentSize());
    }
}

// Stores what each default-properties callback delivers. Both vectors grow together, so entry i of
// one belongs to entry i of the other.
class DefaultsRecorder {
public:
    void got(void* parameters) {
        auto* p = static_cast<InteractiveObject::DefaultPropertiesCallbackParameters*>(parameters);
        mPaths.push_back(p->path);
        mProperties.push_back(p->properties);
    }
    std::vector<std::string> mPaths;
    std::vector<PropertyList> mProperties;
};

// No object is created here: the defaults are read from the file by a static call. With two
// DefaultProperties blocks the later one wins key by key, so B ends as 3 while A keeps its 1.
TEST_F(InteractiveObjectFileTest, DefaultPropertiesForTheEditor) {
    DefaultsRecorder recorder;
    const std::string good = writeObject(
        "<DefaultProperties><Property name=\"A\" value=\"1\"/><Property name=\"B\" value=\"2\"/></DefaultProperties>"
        "<DefaultProperties><Property name=\"B\" value=\"3\"/></DefaultProperties>");
    InteractiveObject::getDefaultProperties(good, Quendal::makeCallback(&recorder, &DefaultsRecorder::got));
    ASSERT_EQ(1u, recorder.mPaths.size());
    EXPECT_EQ(good, recorder.mPaths[0]);
    EXPECT_EQ("1", recorder.mProperties[0]["A"].asString());
    EXPECT_EQ("3", recorder.mProperties[0]["B"].asString());

    InteractiveObject::getDefaultProperties(writeFile("bad.hs", "<Objects/>"),
                                            Quendal::makeCallback(&recorder, &DefaultsRecorder::got));
    InteractiveObject::getDefaultProperties(mDir + "/absent.hs",
                                            Quendal::makeCallback(&recorder, &DefaultsRecorder::got));
    // Still the one entry from the good file: a wrong root and a missing file do not call back,
    // unlike loading an object, which reports each failure.
    EXPECT_EQ(1u, recorder.mPaths.size());
    // The container belongs to the class and outlives this test, while the recorder is local.
    // Anything left in it would point to a recorder that no longer exists.
    InteractiveObject::mPropertiesCallbacks.clear();
}

}  // namespace

using namespace Tovik;

// The object is of exactly that class, not merely derived from it.
template <typename Kind>
bool isA(InteractiveObject* object) {
    // typeid on a dereferenced pointer to a class with virtual methods gives the run-time class. A
    // null pointer would make it throw, so callers check for null first.
    return typeid(*object) == typeid(Kind);
}

bool isPlain(InteractiveObject* object) { return isA<InteractiveObject>(object); }

// Every row of the Type table makes an object of its own class, with the
// row's number and flags; only a missing or unknown Type is a plain object.
TEST(InteractiveObjectTypeTest, EveryTypeRowMakesItsClass) {
    const struct {
        const char* type;
        int objectType;
        // A class cannot be stored in a table, but a pointer to the matching isA function can,
        // which gives each row its own class check.
        bool (*isKind)(InteractiveObject*);
        bool active;
        bool interactive;
    } rows[] = {
        {"algaehider", InteractiveObject::OT_ALGAE_HIDER, isA<AlgaeHider>, false, false},
        {"", InteractiveObject::OT_PLAIN, isPlain, true, false},
        {"bomb", InteractiveObject::OT_BOMB, isA<Bomb>, true, false},
        {"collectible", InteractiveObject::OT_COLLECTIBLE, isA<Collectible>, false, true},
        {"door", InteractiveObject::OT_DOOR, isA<Door>, false, false},
        {"fan", InteractiveObject::OT_FAN, isA<Fan>, false, false},
        {"floater", InteractiveObject::OT_FLOATER, isA<Floater>, true, false},
        {"fluidconverter", InteractiveObject::OT_FLUID_CONVERTER, isA<FluidConverter>, false, false},
        {"generator", InteractiveObject::OT_GENERATOR, isA<Generator>, false, false},
        {"icyhot", InteractiveObject::OT_ICY_HOT, isA<IcyHot>, false, false},
        {"portal", InteractiveObject::OT_PORTAL, isA<Portal>, false, false},
        {"spout", InteractiveObject::OT_SPOUT, isA<Spout>, true, false},
        {"star", InteractiveObject::OT_STAR_SEED, isA<StarSeed>, true, false},
        {"switch", InteractiveObject::OT_SWITCH, isA<Switch>, false, false},
        {"temperatureball", InteractiveObject::OT_TEMPERATURE_BALL, isA<TemperatureBall>, true, false},
        {"temperatureray", InteractiveObject::OT_TEMPERATURE_RAY, isA<TemperatureRay>, true, false},
        {"waterballoon", InteractiveObject::OT_WATER_BALLOON, isA<WaterBalloon>, true, false},
        {"mirror", InteractiveObject::OT_MIRROR, isA<Mirror>, true, false},
        {"mirror_stopper", InteractiveObject::OT_MIRROR_STOPPER, isA<MirrorStopper>, true, false},
        {"grate", InteractiveObject::OT_GRATE, isA<Grate>, true, false},
        {"pipe", InteractiveObject::OT_PIPE, isA<Pipe>, true, false},
        {"puffkinvacuum", InteractiveObject::OT_PUFFKIN_VACUUM, isA<PuffkinVacuum>, true, false},
        {"evilobject", InteractiveObject::OT_EVIL_OBJECT, isA<EvilObject>, false, false},
    };
    // Adding a type without a row here fails this check, so the table cannot silently fall behind
    // the list of types.
    ASSERT_EQ(size_t(InteractiveObject::OT_NUM_TYPES), sizeof(rows) / sizeof(rows[0]));
    // Declared outside the loop so that it outlives the objects that are given its address.
    Fluids fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)));
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.type);
        // The row's position doubles as its type number, so new rows must go in at their number
        // and not simply at the end; row 1 is the plain type.
        EXPECT_EQ(int(i), row.objectType) << "rows in type order";
        std::unique_ptr<InteractiveObject> object(
            InteractiveObject::createObjectForType(row.type, Vector2(1, 2), 0.0f, Vector2(1, 1), &fluids));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(row.objectType, object->mObjectType);
        EXPECT_TRUE(row.isKind(object.get()));
        EXPECT_EQ(row.active, object->mActive);
        EXPECT_EQ(row.interactive, object->mInteractive);
    }
}
