// What charactergen writes is what the engine's own loaders read: the
// skeleton's bones and sprites, the skeletal animations' curves and sprite
// frames, the animation list's groups, scenes and markers, and the painted
// atlas, recoloured per character.

#include "charactergen/CharacterGen.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "support/ContentFolder.h"
#include "support/GLTestContext.h"
#include "support/SpriteDrawing.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Quendal;

namespace {

// Descriptions give angles in degrees while bones report radians, so an expected 90 becomes about
// 1.5708 through this factor.
const float kDegrees = 0.017453292f;
// One id serves every actor these tests create, which lets TearDown remove it without knowing
// which character was loaded.
const int kGenActorId = 9450;

// A hip with an arm turned a quarter up; the hand shows a dot or a block.
const char* const kRig = R"(
rig gen_test              # comments and blank lines are skipped

atlas 32
colour red 255 0 0
colour blue 0 0 255
colour ink 0 0 0
part block 8 8
  box 0 0 8 8 red ink
part dot 4 4
  ellipse 0 0 4 4 blue
bone hip - 0 0
bone arm hip 10 5 90
sprite plate hip 1 0 0 block
sprite hand arm 2 3 0 dot block
scene Stage
scene Garden
group Idle Idle 2 Fidget 1
group Fidget none 1
group Win
animation Rest gen_rest 1
  key arm angle 0 0 1 -90
  groups Idle
animation Wave gen_wave 0.5
  key hip y 0 0 0.5 4
  frame hand 0.25 block
  marker 0.2
  marker 0.4
  groups Fidget Win
  scenes Stage
animation Slow gen_slow 2 like gen_wave
character gen_red GENRED
character gen_green GENGREEN
  colour red 0 255 0
)";

// The rig is written once for the whole binary; each test serves it only
// while it runs.
const std::string& contentFolder() {
    // A function-local static is built on the first call and lives until the process ends, so
    // files written by one test are still there for the next.
    static TestSupport::TempDir dir;
    return dir.path();
}

// Fixture for tests that read the generated files back through the engine. The members serve the
// folder, SetUp fills it once, and load turns one character's files into an actor.
class CharacterGenTest : public TestSupport::GLTest {
protected:
    // The severity is saved before the assertions below: a failed one leaves SetUp early, but
    // TearDown still runs and puts the saved value back.
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        mSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        static bool written = false;
        if (!written) {
            CharacterGen::Rig rig;
            std::string error;
            ASSERT_TRUE(CharacterGen::parseDescription(kRig, rig, error)) << error;
            ASSERT_TRUE(CharacterGen::writeRig(rig, contentFolder()));
            // Set only once parsing and writing have both succeeded, so after a failure the next
            // test tries again instead of running on an incomplete folder.
            written = true;
        }
    }
    void TearDown() override {
        // This also runs after tests that made no actor or have already removed theirs, so the
        // call has to accept an id that is not in use.
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kGenActorId);
        Logger::mMinimalSeverityToLog = mSeverity;
    }

    // Creates the actor under the shared id and loads its skeleton and animation list from paths
    // derived from the character's file name. The manager keeps the actor, so callers must not
    // delete it. They test isLoaded straight after, which relies on loading finishing within this
    // call. A test that loads twice removes the first actor in between.
    static SkeletonActor* load(const std::string& file) {
        SkeletonActor* actor = CharacterManager::getInstancePtr()->createSkeletonActorWithID(kGenActorId);
        actor->loadSkeletonWithAnimationDescriptions(file, CharacterGen::skeletonPath(file),
                                                     CharacterGen::animationListPath(file));
        return actor;
    }

    int mSeverity = 0;
    // As a member this is built before SetUp runs, so the folder is already being served, still
    // empty, when the first test writes the rig into it. It is destroyed after TearDown.
    TestSupport::ContentFolder mServed{contentFolder(), 0};
};

// Receives the result of one skeleton load and owns it: the destructor deletes the skeleton even
// when an assertion ends the test early. Deleting the initial null does nothing if the callback
// never came.
struct SkeletonLoads {
    void hear(void* data) { skeleton = static_cast<SkeletonLoadedParameters*>(data)->skeleton; }
    ~SkeletonLoads() { delete skeleton; }
    Skeleton* skeleton = nullptr;
};

// Sorts animation events into two lists, each in order of arrival, so a test can check both which
// events came and their sequence. Other event types are ignored.
struct MarkerLog {
    void hear(void* data) {
        auto* p = static_cast<AnimationCallbackParameters*>(data);
        if (p->event == AET_MARKER) markers.push_back(p->markerId);
        if (p->event == AET_FINISHED) finished.push_back(p->animation->getName());
    }
    std::vector<int> markers;
    std::vector<std::string> finished;
};

}  // namespace

TEST_F(CharacterGenTest, SkeletonFileGivesBonesAtRestAndSpritesOnTheirBones) {
    SkeletonLoads loads;
    // The null check follows at once, so the callback must have run by the time this call returns.
    Skeleton::loadSkeletonWithCallback(CharacterGen::skeletonPath("gen_red"), makeCallback(&loads, &SkeletonLoads::hear),
                                       Vector2(), 0.0f, Vector2(1.0f, 1.0f), "red");
    ASSERT_NE(loads.skeleton, nullptr);
    Skeleton& skeleton = *loads.skeleton;
    ASSERT_EQ(skeleton.getBones().size(), 2u);
    ASSERT_NE(skeleton.getBone("arm"), nullptr);
    EXPECT_EQ(skeleton.getBone("arm")->getParent(), skeleton.getBone("hip"));
    // From the line "bone arm hip 10 5 90": parent hip, offset (10, 5), turned 90 degrees.
    EXPECT_EQ(skeleton.getBone("arm")->getLocalPosition(), Vector2(10.0f, 5.0f));
    EXPECT_NEAR(skeleton.getBone("arm")->getLocalAngle(), 90.0f * kDegrees, 1e-5f);
    ASSERT_NE(skeleton.getSprite("hand"), nullptr);
    EXPECT_EQ(skeleton.getSprite("hand")->getParent(), skeleton.getBone("arm"));
    EXPECT_EQ(skeleton.getSprite("hand")->getLocalPosition(), Vector2(3.0f, 0.0f));
    EXPECT_EQ(skeleton.getSprite("hand")->getAnimations().size(), 2u) << "one frame animation per part";
    // The plate is on layer 1 and the hand on layer 2, so the first entry by layer has to be the
    // plate.
    EXPECT_EQ(skeleton.getSpritesByLayer().begin()->second, skeleton.getSprite("plate"));
    // The atlas regions: each part is cut at its painted size.
    const SharedPtr<Texture> block = TextureManager::getManager()->getTexture("/Tovik/Skeletons/gen_red/block");
    const SharedPtr<Texture> dot = TextureManager::getManager()->getTexture("/Tovik/Skeletons/gen_red/dot");
    EXPECT_EQ(block->getSize(), Vector2(8.0f, 8.0f));
    EXPECT_EQ(dot->getSize(), Vector2(4.0f, 4.0f));
    // The error texture must not stand in for the region, whatever its size.
    EXPECT_NE(block->getFileName(), TextureManager::getManager()->getErrorTexture()->getFileName());
}

// Curves hold the rest pose plus the keyed offsets; a channel one animation
// keys is held at rest by the others, so cutting between them leaves
// nothing where the last one put it.
TEST_F(CharacterGenTest, AnimationsMoveBonesFromTheRestPoseAndHoldWhatTheyDoNotKey) {
    SkeletonActor* actor = load("gen_red");
    ASSERT_TRUE(actor->isLoaded());
    Skeleton* skeleton = actor->getSkeleton();
    AnimationManager& animations = skeleton->getAnimationManager();
    ASSERT_NE(animations.getAnimation("gen_wave"), nullptr);
    EXPECT_FLOAT_EQ(animations.getAnimation("gen_rest")->getLength(), 1.0f);
    EXPECT_FLOAT_EQ(animations.getAnimation("gen_wave")->getLength(), 0.5f);
    EXPECT_FLOAT_EQ(animations.getAnimation("gen_slow")->getLength(), 2.0f) << "'like' stretches to its own length";

    // Rest keys the arm from 0 to -90 over one second, so a full second brings it to its last key.
    // It also leaves the arm away from its rest angle, which gives the "held at rest" check below
    // something to undo.
    actor->playAnimation("Rest", 0.0f, APM_ONCE, 1, false);
    actor->update(1.0f);
    EXPECT_NEAR(skeleton->getBone("arm")->getLocalAngle(), 0.0f, 1e-4f) << "rest 90 plus -90";

    // Wave lifts the hip from 0 to 4 in 0.5 seconds, so 0.125 gives 1 and 0.375 gives 3. The hand
    // changes from dot to block at 0.25, between those two samples. Slow stretches the same curves
    // from 0.5 to 2 seconds, four times as long, so its 1.5 matches Wave's 0.375.
    const struct {
        const char* animation;
        float seconds;
        float hipY;
        const char* handPart;
    } kCases[] = {
        {"Wave", 0.125f, 1.0f, "dot"},
        {"Wave", 0.375f, 3.0f, "block"},
        {"Slow", 1.5f, 3.0f, "block"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.seconds));
        // Each case plays from the beginning, so its seconds are a position in the animation and
        // do not add to the previous case's time.
        actor->playAnimation(c.animation, 0.0f, APM_ONCE, 1, false);
        actor->update(c.seconds);
        EXPECT_NEAR(skeleton->getBone("hip")->getLocalPosition().Y, c.hipY, 1e-3f);
        EXPECT_NEAR(skeleton->getBone("arm")->getLocalAngle(), 90.0f * kDegrees, 1e-4f) << "held at rest";
        ASSERT_TRUE(skeleton->getSprite("hand")->getCurrentAnimation());
        EXPECT_EQ(skeleton->getSprite("hand")->getCurrentAnimation()->getName(), c.handPart);
    }
}

TEST_F(CharacterGenTest, ListGivesActorNamesGroupsScenesAndMarkerEvents) {
    SkeletonActor* actor = load("gen_red");
    ASSERT_TRUE(actor->isLoaded());
    EXPECT_EQ(actor->getArmatureNameForAnimation("Wave"), "gen_wave");
    EXPECT_EQ(actor->getAnimationNameForArmatureAnimationName("gen_rest"), "Rest");
    // The map turns a group name into the number under which the member and successor tables are
    // looked up, so the tests go through it rather than assume numbers.
    const std::map<std::string, int>& groups = actor->getGroupMap();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(actor->getGroupMembers().at(groups.at("Win")), std::vector<std::string>{"Wave"});
    EXPECT_EQ(actor->getGroupMembers().at(groups.at("Idle")), std::vector<std::string>{"Rest"});
    // "group Idle Idle 2 Fidget 1" lists successors as name and weight pairs. Their order is kept,
    // and a group may follow itself.
    const auto& idleNext = actor->getNextGroups().at(groups.at("Idle"));
    ASSERT_EQ(idleNext.size(), 2u);
    EXPECT_EQ(idleNext[0].group, groups.at("Idle"));
    EXPECT_EQ(idleNext[0].probability, 2);
    EXPECT_EQ(idleNext[1].group, groups.at("Fidget"));
    EXPECT_EQ(actor->getNextGroups().at(groups.at("Fidget"))[0].group, 0) << "none";
    // Wave names Stage alone, so its scenes value equals Stage's own.
    EXPECT_EQ(actor->getAnimationTable().at("Wave").scenes, actor->getSceneMap().at("Stage"));
    EXPECT_EQ(actor->getAnimationTable().at("Rest").scenes, -1) << "no scenes: every scene";

    const Animation* wave = actor->getSkeleton()->getAnimationManager().getAnimation("gen_wave");
    ASSERT_EQ(wave->getMarkers().size(), 2u);
    EXPECT_FLOAT_EQ(wave->getMarkers()[0].time, 0.2f);
    EXPECT_FLOAT_EQ(wave->getMarkers()[1].time, 0.4f);

    // Screens hear the markers and the end through the skeleton's registry,
    // by armature name.
    MarkerLog log;
    // The registry now points at a local log while the skeleton lives on until TearDown, so the
    // callback has to be removed before the test ends.
    actor->getSkeleton()->getAnimationManager().setCallback(1, makeCallback(&log, &MarkerLog::hear));
    actor->playAnimation("Wave", 0.0f, APM_ONCE, 1, false);
    // Twenty steps of 0.05 make one second, twice Wave's length, so both markers and the end are
    // passed with room for rounding.
    for (int i = 0; i < 20; ++i) actor->update(0.05f);
    actor->getSkeleton()->getAnimationManager().removeCallback(1);
    // The description gives markers only times; their ids count from 0 in the order written.
    EXPECT_EQ(log.markers, (std::vector<int>{0, 1}));
    ASSERT_FALSE(log.finished.empty());
    EXPECT_EQ(log.finished[0], "gen_wave");
}

// Both characters wear the rig; the second's red slot is green. Drawn at
// the origin, one unit per pixel, the hip's block covers the middle.
TEST_F(CharacterGenTest, EachCharacterDrawsItsOwnColoursFromItsAtlas) {
    // The first row keeps the rig's own red. The second replaces that one colour, so the same
    // block must come out green while its ink rim stays black.
    const struct {
        const char* file;
        uint32_t colour;
    } kCases[] = {
        {"gen_red", TestSupport::rgba(255, 0, 0, 255)},
        {"gen_green", TestSupport::rgba(0, 255, 0, 255)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        SkeletonActor* actor = load(c.file);
        ASSERT_TRUE(actor->isLoaded());
        actor->init(Vector2(0.0f, 0.0f), "", Vector2(1.0f, 1.0f), false);
        // White leaves the atlas colours as painted, so the pixels can be compared with the
        // description's values.
        actor->setColor(Color::White);
        actor->update(0.0f);
        TestSupport::beginSpriteDrawing();
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        actor->draw(&batch, true, true);
        batch.flush();
        // The block is 8 wide and centred on 128, so it spans columns 124 to 131: this pixel is in
        // its fill, and 124 below is its leftmost column, the outline. The hand's dot sits about
        // 10 units to the side and covers neither.
        const uint32_t middle = TestSupport::GLTestContext::readPixel(128, 128);
        // The mask drops the top byte, so only the three colour channels are compared.
        EXPECT_EQ(middle & 0xFFFFFFu, c.colour & 0xFFFFFFu) << std::hex << middle;
        const uint32_t rim = TestSupport::GLTestContext::readPixel(124, 128);
        EXPECT_EQ(rim & 0xFFFFFFu, 0u) << "the ink rim: " << std::hex << rim;
        // The next character loads under the same id, so this actor has to go first.
        CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kGenActorId);
    }
}

// Each row is a short description with one mistake and a piece of the message it must produce.
// Some sit right on a rule's edge: two keys both at 0.5 do not rise, a key at 2 lies outside an
// animation of length 1, and "nan" is refused although common number parsers accept it.
TEST(CharacterGenDescriptionTest, RefusesWhatTheWritersCouldNotHonour) {
    const struct {
        const char* text;
        const char* error;
    } kCases[] = {
        {"part p 4 4\n", "no rig name"},
        {"rig a\nrig b\n", "line 2: a second rig name"},
        {"rig ../up\n", "bad rig name"},
        {"rig a\ncolour c 1 2 300\n", "bad colour value"},
        {"rig a\npart p 0 4\n", "width and height"},
        {"rig a\nellipse 0 0 1 1 c\n", "shape outside a part"},
        {"rig a\npart p 4 4\nellipse 0 0 2 2 nocolour\n", "unknown colour 'nocolour'"},
        {"rig a\nbone b missing 0 0\n", "not defined before"},
        {"rig a\nbone b - 0 0\nbone b - 0 0\n", "defined twice"},
        {"rig a\nbone b - 0 zero\n", "bad y"},
        {"rig a\nbone b - 0 nan\n", "bad y"},
        {"rig a\nbone b - 0 0\nsprite s b 1 0 0 nopart\n", "part 'nopart' not defined"},
        {"rig a\ncolour c 1 1 1\npart p 1 1\nbone b - 0 0\nsprite s b 1 0 0 p\nsprite t b 1 0 0 p\n",
         "layer 1 already used"},
        {"rig a\nbone b - 0 0\nkey b x 0 1\n", "key outside an animation"},
        {"rig a\nbone b - 0 0\nanimation A a 1\nkey b spin 0 1\n", "channel must be"},
        {"rig a\nbone b - 0 0\nanimation A a 1\nkey b x 0 1 2 1\n", "outside its animation"},
        {"rig a\nbone b - 0 0\nanimation A a 1\nkey b x 0.5 1 0.5 2\n", "must rise"},
        {"rig a\nanimation A a 0\n", "length must be"},
        {"rig a\nanimation A a 1\nanimation B a 1\n", "defined twice"},
        {"rig a\nanimation A a 1 like nothing\n", "'like' names no earlier"},
        {"rig a\nanimation A a 1\nmarker 2\n", "marker outside"},
        {"rig a\nanimation A a 1\ngroups Nope\n", "unknown group 'Nope'"},
        {"rig a\ngroup G Other 1\n", "unknown group 'Other'"},
        {"rig a\nanimation A a 1\nscenes Nope\n", "unknown scene 'Nope'"},
        {"rig a\ncharacter c\n", "missing skeleton name"},
        {"rig a\nwiggle\n", "unknown word 'wiggle'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        // A fresh rig for each row keeps what a refused description had already filled in from
        // affecting the next.
        CharacterGen::Rig rig;
        std::string error;
        EXPECT_FALSE(CharacterGen::parseDescription(c.text, rig, error));
        // Only a part of the message is matched, so its remaining wording may change freely.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(CharacterGenDescriptionTest, AtlasPacksPartsInRowsAndRefusesAPartWiderThanIt) {
    CharacterGen::Rig rig;
    std::string error;
    ASSERT_TRUE(CharacterGen::parseDescription(
        "rig a\natlas 32\npart wide 20 6\npart small 6 10\npart next 10 3\n", rig, error))
        << error;
    int height = 0;
    const auto places = CharacterGen::packAtlas(rig, height);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places.at("wide").y, places.at("small").y) << "20 + 6 and padding fit one row of 32";
    // Another 10 after 20 and 6 would pass 32, so this part starts a new row. That row must clear
    // the tallest part of the first, which is 10 high, not the 6 of the widest.
    EXPECT_GT(places.at("next").y, places.at("small").y + 9);
    EXPECT_EQ(height, 32);
    for (const auto& a : places) {
        for (const auto& b : places) {
            if (a.first == b.first) continue;
            // Two rectangles are apart when one ends at or before the other's start on either
            // axis; touching edges are allowed.
            const bool apart = a.second.x + a.second.w <= b.second.x || b.second.x + b.second.w <= a.second.x ||
                               a.second.y + a.second.h <= b.second.y || b.second.y + b.second.h <= a.second.y;
            EXPECT_TRUE(apart) << a.first << " overlaps " << b.first;
        }
    }
    // The description itself is accepted. The refusal comes from packing, which returns no places
    // at all when a part of 20 cannot fit a width of 16.
    ASSERT_TRUE(CharacterGen::parseDescription("rig a\natlas 16\npart huge 20 6\n", rig, error));
    EXPECT_TRUE(CharacterGen::packAtlas(rig, height).empty());
}

// The shipped characters are what their descriptions write today: a
// description changed without running the tool would ship stale files.
TEST(CharacterGenContentTest, ShippedCharactersMatchTheirDescriptions) {
    namespace fs = std::filesystem;
    const fs::path source(TOVIK_SOURCE_DIR);
    // A folder of its own, because every file found in it is compared with the shipped content
    // below.
    TestSupport::TempDir out;
    int descriptions = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "tools/charactergen/characters")) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        CharacterGen::Rig rig;
        std::string error;
        ASSERT_TRUE(CharacterGen::parseDescription(text.str(), rig, error)) << error;
        ASSERT_TRUE(CharacterGen::writeRig(rig, out.path()));
        ++descriptions;
    }
    // Guards against passing with nothing checked, should the folder be empty or the extension
    // change; the file count at the end does the same.
    EXPECT_GE(descriptions, 5);
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out.path())) {
        if (!entry.is_regular_file()) continue;
        // The tool writes the same layout as the content folder, so the path below the output root
        // also locates the shipped copy.
        const fs::path relative = fs::relative(entry.path(), out.path());
        const fs::path shipped = source / "content" / relative;
        // Binary mode keeps line endings untranslated, so the comparison is byte for byte.
        std::ifstream a(entry.path(), std::ios::binary), b(shipped, std::ios::binary);
        std::ostringstream written, kept;
        written << a.rdbuf();
        kept << b.rdbuf();
        // A shipped file that could not be opened leaves its stream failed, so it is reported even
        // if the written one is empty. Reading through rdbuf does not set the file stream's own
        // end flag, so good() still holds after a complete read.
        EXPECT_TRUE(b.good() && written.str() == kept.str()) << relative << " differs from what the tool writes";
        ++files;
    }
    EXPECT_GT(files, 100);
}
