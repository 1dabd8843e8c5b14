// The level editor's editing operations on a level that holds one of every
// kind of link: twisting, duplicating, path pieces, the link button, draw
// order, ghosts, select all, the label, and deleting linked objects.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/InteractiveObject.h"
#include "Screens/EditorScreenTestSupport.h"
#include "World/Grid.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

namespace {

const char* const kLevel = "/Tovik/Levels/stars_and_switches.png";
const float kDegree = 0.017453292f;

// Three open spouts feed two connectors unequal shares; a converter, a switch
// driving a bomb, a balloon tied to its own spout and one loose, a vacuum fan
// on a drain that a spout and a generator feed, a fan with no drain, and the
// generator lighting two doors.
const char* const kEditingLevel = R"(<Objects>
  <Object name="tap"><AbsoluteLocation value="-20 20"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/open_spout.hs"/>
  </Properties></Object>
  <Object name="tap2"><AbsoluteLocation value="-10 20"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/open_spout.hs"/>
  </Properties></Object>
  <Object name="tap3"><AbsoluteLocation value="0 20"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/open_spout.hs"/>
  </Properties></Object>
  <Object name="left"><AbsoluteLocation value="-20 0"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/basic_drain.hs"/>
    <Property name="SpoutType" value="connector"/>
    <Property name="ConnectedSpout0" value="tap"/><Property name="ConnectedSpoutProbability0" value="0.2"/>
    <Property name="ConnectedSpout1" value="tap2"/><Property name="ConnectedSpoutProbability1" value="0.3"/>
    <Property name="ConnectedSpout2" value="tap3"/><Property name="ConnectedSpoutProbability2" value="0.5"/>
  </Properties></Object>
  <Object name="right"><AbsoluteLocation value="-10 0"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/basic_drain.hs"/>
    <Property name="SpoutType" value="connector"/>
    <Property name="ConnectedSpout0" value="tap2"/><Property name="ConnectedSpoutProbability0" value="0.6"/>
    <Property name="ConnectedSpout1" value="tap"/><Property name="ConnectedSpoutProbability1" value="0.3"/>
    <Property name="ConnectedSpout2" value="tap3"/><Property name="ConnectedSpoutProbability2" value="0.1"/>
  </Properties></Object>
  <Object name="converter"><AbsoluteLocation value="20 20"/><Properties>
    <Property name="Type" value="fluidconverter"/><Property name="Filename" value="/Tovik/Objects/fluid_converter.hs"/>
  </Properties></Object>
  <Object name="bomb"><AbsoluteLocation value="-4 -6"/><Properties>
    <Property name="Type" value="bomb"/><Property name="Filename" value="/Tovik/Objects/bomb.hs"/>
  </Properties></Object>
  <Object name="switch"><AbsoluteLocation value="0 -12"/><Properties>
    <Property name="Type" value="switch"/><Property name="Filename" value="/Tovik/Objects/switch_flip.hs"/>
    <Property name="ConnectedObject0" value="bomb"/>
  </Properties></Object>
  <Object name="balloon_spout"><AbsoluteLocation value="10 20"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/open_spout.hs"/>
  </Properties></Object>
  <Object name="balloon"><AbsoluteLocation value="10 14"/><Properties>
    <Property name="Type" value="waterballoon"/><Property name="Filename" value="/Tovik/Objects/waterballoon.hs"/>
    <Property name="ConnectedSpout" value="balloon_spout"/>
  </Properties></Object>
  <Object name="sink"><AbsoluteLocation value="20 0"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/basic_drain.hs"/>
    <Property name="SpoutType" value="drain"/><Property name="ConnectedGenerator0" value="generator"/>
    <Property name="ConnectedSpout0" value="tap2"/>
  </Properties></Object>
  <Object name="fan2"><AbsoluteLocation value="28 -8"/><Properties>
    <Property name="Type" value="fan"/><Property name="Filename" value="/Tovik/Objects/fan.hs"/>
    <Property name="FanType" value="vacuum"/>
  </Properties></Object>
  <Object name="balloon2"><AbsoluteLocation value="28 10"/><Properties>
    <Property name="Type" value="waterballoon"/><Property name="Filename" value="/Tovik/Objects/waterballoon.hs"/>
  </Properties></Object>
  <Object name="fan"><AbsoluteLocation value="20 -8"/><Properties>
    <Property name="Type" value="fan"/><Property name="Filename" value="/Tovik/Objects/fan.hs"/>
    <Property name="FanType" value="vacuum"/><Property name="ConnectedSpout" value="sink"/>
  </Properties></Object>
  <Object name="generator"><AbsoluteLocation value="10 -20"/><Properties>
    <Property name="Type" value="generator"/><Property name="Filename" value="/Tovik/Objects/generator.hs"/>
    <Property name="ConnectedDoor0" value="door"/><Property name="ConnectedDoor1" value="door2"/>
  </Properties></Object>
  <Object name="door"><AbsoluteLocation value="-20 -20"/><Properties>
    <Property name="Type" value="door"/><Property name="Filename" value="/Tovik/Objects/door.hs"/>
  </Properties></Object>
  <Object name="door2"><AbsoluteLocation value="-10 -20"/><Properties>
    <Property name="Type" value="door"/><Property name="Filename" value="/Tovik/Objects/door.hs"/>
  </Properties></Object>
</Objects>)";

// Two plain objects 10 apart for the path pieces, placed by each case.
const char* const kPathLevel = R"(<Objects>
  <Object name="a"><AbsoluteLocation value="0 0"/><Properties>
    <Property name="Filename" value="/Tovik/Objects/marker.hs"/>
  </Properties></Object>
  <Object name="b"><AbsoluteLocation value="10 0"/><Properties>
    <Property name="Filename" value="/Tovik/Objects/marker.hs"/>
  </Properties></Object>
</Objects>)";

// The level's grid cell, in which sprite sizes are given.
const float kCell = 0.8f;

// A path piece whose only sprite is the given width in world units.
std::string pieceOfWidth(float width) {
    char size[32];
    std::snprintf(size, sizeof size, "%g %g", width / kCell, width / kCell);
    return std::string("<InteractiveObject><Shapes><Shape><Point pos='-1 -0.25'/><Point pos='-1 0.25'/>"
                       "<Point pos='1 0.25'/><Point pos='1 -0.25'/></Shape></Shapes><Sprites>"
                       "<Sprite filename='/Tovik/Sprites/path_locking_mid.sprite' pos='0 0' angle='0' gridSize='") +
           size +
           "' drawLayer='mid'/></Sprites><DefaultProperties><Property name='Type' value='plain'/>"
           "</DefaultProperties></InteractiveObject>";
}

// The lines of one list missing from the other, both ways, for a failure message.
std::string difference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::string out;
    for (const std::string& line : got) {
        if (std::find(want.begin(), want.end(), line) == want.end()) out += "\n  extra: " + line;
    }
    for (const std::string& line : want) {
        if (std::find(got.begin(), got.end(), line) == got.end()) out += "\n  missing: " + line;
    }
    return out;
}

std::map<std::string, std::string> asText(const Quendal::PropertyList& list) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : list) out[key] = value.asString();
    return out;
}

class EditorEditingTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFiles.mFiles["/Tovik/Levels/editing.xml"] = kEditingLevel;
        mFiles.mFiles["/Tovik/Levels/path.xml"] = kPathLevel;
    }

    Screen_Editor* openLevel(const char* objects) {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", kLevel}, {"MetaFile", objects}}));
        auto* editor = top<Screen_Editor>();
        if (editor != nullptr) mEditor = editor;
        return editor;
    }

    InteractiveObject* object(const std::string& name) { return mEditor->getObjectByName(name); }

    void select(const std::vector<std::string>& names) {
        mEditor->selectObject(nullptr, false);
        for (const std::string& name : names) mEditor->selectObject(object(name), true);
    }

    void press(int id) {
        mEditor->handleEvent(id, Quendal::Widget::WidgetActionRet(), mEditor->mWidgetManager->getWidget(id));
    }

    bool enabled(int id) { return mEditor->mWidgetManager->getWidget(id)->mEnabled; }

    std::vector<std::string> selected() {
        std::vector<std::string> out;
        for (InteractiveObject* o : mEditor->mSelectionOrder) out.push_back(o->getName());
        return out;
    }

    std::vector<std::string> records() {
        std::vector<std::string> out;
        for (const auto& data : mEditor->mObjectData) out.push_back(data.mObject->getName());
        return out;
    }

    // The world's own list in order, only the level's objects.
    std::vector<std::string> worldOrder() {
        std::vector<std::string> out;
        for (InteractiveObject* o : mEditor->mWorld->mObjects) {
            if (mEditor->_getObject(o) != nullptr) out.push_back(o->getName());
        }
        return out;
    }

    std::string label() {
        return static_cast<Quendal::Widget_Label*>(mEditor->mWidgetManager->getWidget(Screen_Editor::W_LABEL))
            ->getText();
    }

    // Every link the next save would write, one line each, sorted: a link
    // taken away and made again may come back at another place in its list.
    std::vector<std::string> links() {
        std::vector<std::string> out;
        for (const Tovik::LevelFileModel::Object& o : mEditor->_levelFileModel().objects) {
            for (const auto& link : o.spoutConnections) {
                out.push_back(o.name + " takes from " + link.name + " " + std::to_string(link.probability));
            }
            for (const std::string& target : o.connectedObjects) out.push_back(o.name + " drives " + target);
            for (const auto& [key, target] : o.objectLinks) {
                out.push_back(o.name + " " + key.substr(0, key.find_last_not_of("0123456789") + 1) + " " + target);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string savedText() {
        const std::string path = mUser / "saved.xml";
        bool groups = false;
        EXPECT_TRUE(mEditor->saveLevel(path, groups));
        return TestSupport::readText(path);
    }

    // A screen point of a world point under the editor's camera.
    Vector2 toScreen(Vector2 world) {
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        return Vector2((world.X - mEditor->mCameraPos.X + mEditor->mCameraSize.X / 2.0f) * screen.X / mEditor->mCameraSize.X,
                       (mEditor->mCameraPos.Y + mEditor->mCameraSize.Y / 2.0f - world.Y) * screen.Y / mEditor->mCameraSize.Y);
    }

    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Game, Tovik::ST_EditorLevelSelect, Tovik::ST_MenuBackground}};
    Screen_Editor* mEditor = nullptr;
};

// Two fingers on the canvas, the second circling the first: the selection
// turns by the angle swept, about its own centre when it is several objects,
// and by whole 5° steps with snapping on.
TEST_F(EditorEditingTest, TwoFingersTwistTheSelectionAboutItsCentre) {
    struct Placed {
        const char* name;
        Vector2 position;
        float degrees;
    };
    struct Case {
        const char* name;
        std::vector<std::string> selection;
        float turnDegrees;  // counter-clockwise in the level
        bool snap;
        std::vector<Placed> expected;
    } cases[] = {
        {.name = "two objects turn about their midpoint",
         .selection = {"bomb", "switch"},
         .turnDegrees = 60,
         .snap = false,
         .expected = {{"bomb", {-2 - 3.5980762f, -9 - 0.2320508f}, 60},
                      {"switch", {-2 + 3.5980762f, -9 + 0.2320508f}, 60}}},
        {.name = "a clockwise twist of 32 degrees snaps the turn to 30",
         .selection = {"tap", "tap3"},
         .turnDegrees = -32,
         .snap = true,
         .expected = {{"tap", {-10 - 8.660254f, 25}, -30}, {"tap3", {-10 + 8.660254f, 15}, -30}}},
        {.name = "one object twisted 7 degrees with snapping ends at 5",
         .selection = {"converter"},
         .turnDegrees = 7,
         .snap = true,
         .expected = {{"converter", {20, 20}, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
        mEditor->mSnap = c.snap;
        select(c.selection);
        ASSERT_EQ(selected().size(), c.selection.size());
        // Fingers well below the toolbar, away from every object.
        const Vector2 first = toScreen(Vector2(-4, -30));
        const Vector2 second = first + Vector2(60, 0);
        const float t = c.turnDegrees * kDegree;
        // Screen y runs down, so a counter-clockwise turn has a negative y.
        const Vector2 turned = first + Vector2(60 * std::cos(t), -60 * std::sin(t));
        const int frame = mFrames.frame() + 1;
        mFrames.touchDown(frame, 1, first);
        mFrames.touchDown(frame + 1, 2, second);
        mFrames.touchMoved(frame + 2, 2, turned, second);
        mFrames.run(3);
        for (const Placed& p : c.expected) {
            SCOPED_TRACE(p.name);
            InteractiveObject* o = object(p.name);
            ASSERT_NE(o, nullptr);
            EXPECT_NEAR(o->getWorldPosition().X, p.position.X, 1e-3f);
            EXPECT_NEAR(o->getWorldPosition().Y, p.position.Y, 1e-3f);
            EXPECT_NEAR(o->getWorldAngle(), p.degrees * kDegree, 1e-4f);
        }
        mFrames.touchUp(mFrames.frame() + 1, 2, turned);
        mFrames.touchUp(mFrames.frame() + 2, 1, first);
        mFrames.run(3);
    }
}

// Each duplicate lands 4 right and 4 down of its source, at its angle, with
// a copy of its stored properties, and the duplicates become the selection.
TEST_F(EditorEditingTest, DuplicatesLandFourRightAndDownWithTheSourcesProperties) {
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    mEditor->_getObjectByName("left")->mProperties.setValueForKey("Marked", "yes");
    object("bomb")->setLocalAngle(0.5f);
    select({"left", "bomb"});
    const size_t before = mEditor->mObjectData.size();
    press(Screen_Editor::W_DUPLICATE);
    ASSERT_EQ(mEditor->mObjectData.size(), before + 2);
    const std::vector<std::string> copies = selected();
    ASSERT_EQ(copies.size(), 2u);
    struct Case {
        const char* source;
        std::string copy;
        Vector2 position;
        float angle;
    } cases[] = {
        {"left", copies[0], {-16, -4}, 0.0f},
        {"bomb", copies[1], {0, -10}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_NE(c.copy, c.source);
        InteractiveObject* copy = object(c.copy);
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(copy->getWorldPosition().X, c.position.X, 1e-4f);
        EXPECT_NEAR(copy->getWorldPosition().Y, c.position.Y, 1e-4f);
        EXPECT_NEAR(copy->getWorldAngle(), c.angle, 1e-5f);
        EXPECT_EQ(asText(mEditor->_getObjectByName(c.copy)->mProperties),
                  asText(mEditor->_getObjectByName(c.source)->mProperties));
    }
    EXPECT_EQ(mEditor->_getObjectByName(copies[0])->mProperties["Marked"].asString(), "yes");
    mFrames.step();
    EXPECT_EQ(mEditor->mBatchMode, Screen_Editor::BM_IDLE);
}

// A copy of everything in a crowded level: each copy is made after the one
// before, not from inside it, so however many objects there are the stack
// stays as deep as for one (a copy per call level overflowed it at a few
// hundred under the sanitizer).
TEST_F(EditorEditingTest, CopyingAllOfACrowdedLevelCopiesEveryObject) {
    const int kCrowd = 1200;
    std::string level = "<Objects>";
    for (int i = 0; i < kCrowd; ++i) {
        level += "<Object name=\"crowd" + std::to_string(i) + "\"><AbsoluteLocation value=\"" +
                 std::to_string(i % 40 * 2 - 40) + " " + std::to_string(i / 40 * 2 - 30) +
                 "\"/><Properties><Property name=\"Type\" value=\"bomb\"/>"
                 "<Property name=\"Filename\" value=\"/Tovik/Objects/bomb.hs\"/></Properties></Object>";
    }
    mFiles.mFiles["/Tovik/Levels/crowd.xml"] = level + "</Objects>";
    ASSERT_NE(openLevel("/Tovik/Levels/crowd.xml"), nullptr);
    ASSERT_EQ(mEditor->mObjectData.size(), size_t(kCrowd));
    press(Screen_Editor::W_SELECT_ALL);
    press(Screen_Editor::W_DUPLICATE);
    ASSERT_EQ(mEditor->mObjectData.size(), size_t(2 * kCrowd));
    EXPECT_EQ(selected().size(), size_t(kCrowd));
    // The last copy sits beside the last object, as every copy does.
    const Vector2 last = object("crowd" + std::to_string(kCrowd - 1))->getWorldPosition();
    const Vector2 copy = mEditor->mObjectData.back().mObject->getWorldPosition();
    EXPECT_NEAR(copy.X, last.X + 4.0f, 1e-4f);
    EXPECT_NEAR(copy.Y, last.Y - 4.0f, 1e-4f);
    mFrames.step();
    EXPECT_EQ(mEditor->mBatchMode, Screen_Editor::BM_IDLE);
}

// Select all takes the objects the game adds itself (the portal's doors)
// too; duplicating leaves them out, so that every copy is a level object the
// save writes whole and the next load makes again. The copied portal makes
// its own door, as the load does.
TEST_F(EditorEditingTest, DuplicatingAllCopiesOnlyTheLevelsOwnObjects) {
    ASSERT_NE(openLevel("/Tovik/Levels/objects_portal.xml"), nullptr);
    size_t gameOwned = 0;
    for (const auto& data : mEditor->mObjectData) {
        if (Tovik::LevelFileModel::isSkipped(data.mObject->getName(), data.mFilename)) ++gameOwned;
    }
    ASSERT_GE(gameOwned, 1u) << "the portal's door is among the records";
    const size_t before = mEditor->mObjectData.size();
    press(Screen_Editor::W_SELECT_ALL);
    ASSERT_EQ(mEditor->mSelection.size(), before);
    press(Screen_Editor::W_DUPLICATE);
    mFrames.step();
    size_t copies = 0, doors = 0;
    for (size_t i = before; i < mEditor->mObjectData.size(); ++i) {
        const auto& copy = mEditor->mObjectData[i];
        if (Tovik::LevelFileModel::isSkipped(copy.mObject->getName(), copy.mFilename)) {
            EXPECT_NE(mEditor->_madeBy(copy.mObject), nullptr) << copy.mObject->getName();
            ++doors;
            continue;
        }
        ++copies;
        EXPECT_TRUE(copy.mProperties.keyExists("Filename")) << copy.mObject->getName();
    }
    EXPECT_EQ(copies, before - gameOwned);
    EXPECT_EQ(doors, gameOwned);
    // Saved and opened again, every written object is made again.
    const std::string saved = mUser / "duplicated.xml";
    bool wroteGroups = false;
    ASSERT_TRUE(mEditor->saveLevel(saved, wroteGroups));
    const std::string text = TestSupport::readText(saved);
    size_t written = 0;
    for (size_t at = text.find("<Object "); at != std::string::npos; at = text.find("<Object ", at + 1)) ++written;
    EXPECT_EQ(written, 2 * (before - gameOwned));
    ASSERT_NE(openLevel(saved.c_str()), nullptr);
    size_t levelObjects = 0;
    for (const auto& data : mEditor->mObjectData) {
        if (!Tovik::LevelFileModel::isSkipped(data.mObject->getName(), data.mFilename)) ++levelObjects;
    }
    EXPECT_EQ(levelObjects, written);
}

// Pieces are laid one piece width w (the sprite's width less 0.1) apart from
// the left end; the far end is pulled in to one step past the last piece. A
// row of more than kMaxPathPieces is not laid at all.
TEST_F(EditorEditingTest, PathPiecesLieOnePieceApartBetweenTheTwoEnds) {
    struct Case {
        const char* name;
        float spriteWidth;
        Vector2 a, b;
        std::vector<Vector2> pieces;
        Vector2 endA, endB;  // where a and b are afterwards
        float angle;
    } cases[] = {
        {.name = "10 apart with w 3: pieces at 3 and 6, the end at 9",
         .spriteWidth = 3.1f, .a = {0, 0}, .b = {10, 0},
         .pieces = {{3, 0}, {6, 0}}, .endA = {0, 0}, .endB = {9, 0}, .angle = 0},
        {.name = "the right-hand object starts the row whichever was picked first",
         .spriteWidth = 3.1f, .a = {10, 0}, .b = {0, 0},
         .pieces = {{3, 0}, {6, 0}}, .endA = {9, 0}, .endB = {0, 0}, .angle = 0},
        {.name = "a vertical pair lays upwards from the lower end",
         .spriteWidth = 3.1f, .a = {0, 0}, .b = {0, 10},
         .pieces = {{0, 3}, {0, 6}}, .endA = {0, 0}, .endB = {0, 9}, .angle = 90},
        {.name = "the same pair picked from the top",
         .spriteWidth = 3.1f, .a = {0, 10}, .b = {0, 0},
         .pieces = {{0, 3}, {0, 6}}, .endA = {0, 9}, .endB = {0, 0}, .angle = 90},
        {.name = "a piece of width 0 lays nothing",
         .spriteWidth = 0.1f, .a = {0, 0}, .b = {10, 0},
         .pieces = {}, .endA = {0, 0}, .endB = {10, 0}, .angle = 0},
        {.name = "both ends at one point lay nothing",
         .spriteWidth = 3.1f, .a = {5, 5}, .b = {5, 5},
         .pieces = {}, .endA = {5, 5}, .endB = {5, 5}, .angle = 0},
        {.name = "a row of a thousand pieces lays nothing",
         .spriteWidth = 3.1f, .a = {0, 0}, .b = {3000, 0},
         .pieces = {}, .endA = {0, 0}, .endB = {3000, 0}, .angle = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.mFiles["/Tovik/Objects/path_locking_mid.hs"] = pieceOfWidth(c.spriteWidth);
        ASSERT_NE(openLevel("/Tovik/Levels/path.xml"), nullptr);
        ASSERT_EQ(mEditor->mWorld->mGrid->mCellWidthAbs, kCell);
        for (auto [name, at] : {std::pair{"a", c.a}, std::pair{"b", c.b}}) {
            mEditor->_placeObject(object(name), at, 0.0f, true);
        }
        select({"a", "b"});
        ASSERT_TRUE(enabled(Screen_Editor::W_PATH_PIECES));
        press(Screen_Editor::W_PATH_PIECES);
        mFrames.step();
        EXPECT_EQ(mEditor->mBatchMode, Screen_Editor::BM_IDLE);
        ASSERT_EQ(mEditor->mObjectData.size(), 2 + c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            InteractiveObject* piece = mEditor->mObjectData[2 + i].mObject;
            EXPECT_NEAR(piece->getWorldPosition().X, c.pieces[i].X, 1e-4f) << i;
            EXPECT_NEAR(piece->getWorldPosition().Y, c.pieces[i].Y, 1e-4f) << i;
            EXPECT_NEAR(piece->getWorldAngle(), c.angle * kDegree, 1e-5f) << i;
        }
        for (auto [name, at] : {std::pair{"a", c.endA}, std::pair{"b", c.endB}}) {
            EXPECT_NEAR(object(name)->getWorldPosition().X, at.X, 1e-4f) << name;
            EXPECT_NEAR(object(name)->getWorldPosition().Y, at.Y, 1e-4f) << name;
        }
    }
    mFiles.mFiles.erase("/Tovik/Objects/path_locking_mid.hs");
}

// The link button joins exactly the documented pairs, and a second press on
// the same pair leaves every link as it was before the first.
TEST_F(EditorEditingTest, EachLinkRulePressedTwiceRestoresTheLinks) {
    struct Case {
        const char* name;
        std::vector<std::string> pair;
        bool linkable;
    } cases[] = {
        {"an emitting and a receiving spout", {"tap", "sink"}, true},
        {"an emitting spout already feeding a drain", {"sink", "tap2"}, true},
        {"a switch and any other object", {"switch", "door"}, true},
        {"a switch and the object it drives", {"bomb", "switch"}, true},
        {"an emitting spout and a converter", {"tap", "converter"}, true},
        {"a receiving spout and a converter", {"converter", "right"}, true},
        {"an emitting spout and a loose water balloon", {"tap3", "balloon2"}, true},
        {"a balloon and its own spout", {"balloon", "balloon_spout"}, true},
        {"a receiving spout and a vacuum fan with no drain", {"left", "fan2"}, true},
        {"a vacuum fan and its drain", {"fan", "sink"}, true},
        {"a generator and a receiving spout", {"generator", "right"}, true},
        {"a generator and a spout it feeds", {"sink", "generator"}, true},
        {"a generator and a door it lights", {"door", "generator"}, true},
        {"two emitting spouts", {"tap", "tap2"}, false},
        {"a bomb and a door", {"bomb", "door"}, false},
        {"a generator and an emitting spout", {"generator", "tap"}, false},
    };
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.pair);
        EXPECT_EQ(enabled(Screen_Editor::W_LINK), c.linkable);
        const std::vector<std::string> before = links();
        press(Screen_Editor::W_LINK);
        if (c.linkable) {
            EXPECT_NE(links(), before) << "the first press changes a link";
        } else {
            EXPECT_EQ(links(), before);
        }
        press(Screen_Editor::W_LINK);
        EXPECT_EQ(links(), before) << difference(links(), before);
    }
}

TEST_F(EditorEditingTest, DrawOrderMovesTheWholeRecordToEitherEnd) {
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    std::vector<std::string> order = records();
    ASSERT_EQ(worldOrder(), order);
    struct Case {
        const char* name;
        std::vector<std::string> selection;
        int button;
        int expectedAt;  // -1 the end, 0 the front; other values: unchanged
    } cases[] = {
        {"to the front: drawn last", {"switch"}, Screen_Editor::W_TO_FRONT, -1},
        {"to the back: drawn first", {"switch"}, Screen_Editor::W_TO_BACK, 0},
        {"two selected: nothing moves", {"switch", "bomb"}, Screen_Editor::W_TO_FRONT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        const std::vector<std::string> before = records();
        press(c.button);
        std::vector<std::string> expected = before;
        if (c.expectedAt != 1) {
            expected.erase(std::find(expected.begin(), expected.end(), c.selection[0]));
            expected.insert(c.expectedAt == 0 ? expected.begin() : expected.end(), c.selection[0]);
        }
        EXPECT_EQ(records(), expected);
        EXPECT_EQ(worldOrder(), expected);
        // The record goes whole: the switch still drives the bomb.
        EXPECT_EQ(mEditor->_getObjectByName("switch")->mConnectedObjects, (std::set<std::string>{"bomb"}));
    }
}

// Ghosted objects can be neither tapped nor selected all, until the ghost
// button is pressed with nothing selected, which it can be after any tap;
// the label names the first selected object (the tapped one, not a
// group-mate) and counts the selection, or counts the level's objects.
TEST_F(EditorEditingTest, GhostsSelectAllAndTheLabel) {
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    const size_t all = mEditor->mObjectData.size();
    EXPECT_EQ(label(), "No Selection [" + std::to_string(all) + "]");
    select({"bomb", "door"});
    EXPECT_EQ(label(), "bomb [2]");

    press(Screen_Editor::W_GHOST);
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(mEditor->_getObjectByName("bomb")->mSelectable);
    EXPECT_FALSE(mEditor->_getObjectByName("door")->mSelectable);
    EXPECT_EQ(label(), "No Selection [" + std::to_string(all) + "]");

    press(Screen_Editor::W_SELECT_ALL);
    std::vector<std::string> expected = records();
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [](const std::string& n) { return n == "bomb" || n == "door"; }),
                   expected.end());
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(label(), "tap [" + std::to_string(all - 2) + "]");

    const Vector2 nowhere(-500.0f, -500.0f);
    struct Tap {
        const char* name;
        bool ghostsBack;  // the ghost button pressed with nothing selected first
        std::vector<std::string> selection;
    } taps[] = {
        {"a ghost is not hit", false, {}},
        {"after the ghosts come back it is", true, {"bomb"}},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.name);
        // Any other taps first: an object, then the empty level.
        EXPECT_TRUE(mEditor->selectObject(object("tap")->getWorldPosition(), nullptr));
        EXPECT_FALSE(mEditor->selectObject(nowhere, nullptr));
        if (t.ghostsBack) {
            ASSERT_TRUE(enabled(Screen_Editor::W_GHOST)) << "the ghosts can be brought back";
            press(Screen_Editor::W_GHOST);
            EXPECT_FALSE(enabled(Screen_Editor::W_GHOST)) << "no ghost and no selection";
        }
        mEditor->selectObject(object("bomb")->getWorldPosition(), nullptr);
        EXPECT_EQ(selected(), t.selection);
    }
    EXPECT_EQ(label(), "bomb [1]");

    mEditor->mGroups = {{object("bomb"), object("door")}};
    for (const char* name : {"bomb", "door"}) {
        mEditor->selectObject(nowhere, nullptr);
        ASSERT_TRUE(mEditor->selectObject(object(name)->getWorldPosition(), nullptr));
        EXPECT_EQ(label(), std::string(name) + " [2]") << "a tap on " << name;
    }
}

// Select all leaves the toolbar as tapping the same objects one by one
// does: the buttons that act on a selection are on after it, whatever was
// selected before.
TEST_F(EditorEditingTest, SelectAllTurnsOnTheButtonsATapWould) {
    const int buttons[] = {Screen_Editor::W_DELETE,      Screen_Editor::W_TO_FRONT,  Screen_Editor::W_TO_BACK,
                           Screen_Editor::W_DUPLICATE,   Screen_Editor::W_GHOST,     Screen_Editor::W_GROUP,
                           Screen_Editor::W_PATH_PIECES, Screen_Editor::W_EDIT_OBJECT, Screen_Editor::W_LINK};
    auto states = [&] {
        std::map<int, bool> out;
        for (int id : buttons) out[id] = enabled(id);
        return out;
    };
    const Vector2 nowhere(-500.0f, -500.0f);
    struct Case {
        const char* name;
        bool ghostAllButLast;  // one object left to select
    } cases[] = {
        {"every object", false},
        {"one object left", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
        std::vector<std::string> all = records();
        if (c.ghostAllButLast) {
            std::vector<std::string> others(all.begin(), all.end() - 1);
            select(others);
            press(Screen_Editor::W_GHOST);
            all = {all.back()};
        }
        // The truth: all but the last selected, the last one tapped.
        select(std::vector<std::string>(all.begin(), all.end() - 1));
        ASSERT_TRUE(mEditor->selectObject(object(all.back())->getWorldPosition(), nullptr));
        ASSERT_EQ(mEditor->mSelection.size(), all.size());
        const std::map<int, bool> tapped = states();
        EXPECT_TRUE(tapped.at(Screen_Editor::W_DELETE));
        EXPECT_TRUE(tapped.at(Screen_Editor::W_DUPLICATE));

        EXPECT_FALSE(mEditor->selectObject(nowhere, nullptr));
        EXPECT_FALSE(enabled(Screen_Editor::W_DELETE));
        press(Screen_Editor::W_SELECT_ALL);
        ASSERT_EQ(mEditor->mSelection.size(), all.size());
        EXPECT_EQ(states(), tapped);
    }
}

// A group's members are written in the level's object order, so that two
// saves of one level are the same file: here that order is made the reverse
// of the objects' addresses, the order of the set that holds a group.
TEST_F(EditorEditingTest, AGroupsMembersAreSavedInTheLevelsObjectOrder) {
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    std::vector<InteractiveObject*> members = {object("tap"), object("bomb"), object("door"), object("fan")};
    std::sort(members.begin(), members.end(), std::greater<InteractiveObject*>());
    std::vector<std::string> names;
    for (InteractiveObject* member : members) {
        names.push_back(member->getName());
        select({member->getName()});
        press(Screen_Editor::W_TO_FRONT);
    }
    const std::vector<std::string> all = records();
    ASSERT_EQ(std::vector<std::string>(all.end() - 4, all.end()), names);
    select(names);
    press(Screen_Editor::W_GROUP);
    ASSERT_EQ(mEditor->mGroups.size(), 1u);

    std::string saves[2];
    for (std::string& text : saves) {
        const std::string path = mUser / "grouped.xml";
        bool wroteGroups = false;
        ASSERT_TRUE(mEditor->saveLevel(path, wroteGroups));
        EXPECT_TRUE(wroteGroups);
        text = TestSupport::readText(mUser / "grouped.editordata");
    }
    EXPECT_EQ(saves[0], saves[1]);
    std::vector<std::vector<std::string>> groups;
    ASSERT_TRUE(Tovik::LevelFileModel::readGroups(saves[0].data(), saves[0].size(), groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], names);
}

// A deleted object takes every link to it along: the next save names it
// nowhere, and links between the objects that stay are kept.
TEST_F(EditorEditingTest, DeletingLinkedObjectsLeavesNoLinkToThemInTheNextSave) {
    struct Case {
        const char* name;
        std::vector<std::string> deleted;
        std::vector<std::string> kept;  // links that must still be saved
    } cases[] = {
        {"a door", {"door"}, {"generator ConnectedDoor door2", "sink ConnectedGenerator generator"}},
        {"a generator", {"generator"}, {"fan ConnectedSpout sink", "sink takes from tap2 1.000000"}},
        {"a drain fed by a generator and drained by a fan", {"sink"}, {"generator ConnectedDoor door2"}},
        {"a balloon's spout", {"balloon_spout"}, {"switch drives bomb"}},
        {"a generator and a door together", {"door2", "generator"}, {"balloon ConnectedSpout balloon_spout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
        select(c.deleted);
        press(Screen_Editor::W_DELETE);
        EXPECT_TRUE(selected().empty());
        const std::vector<std::string> saved = links();
        for (const std::string& link : c.kept) {
            EXPECT_NE(std::find(saved.begin(), saved.end(), link), saved.end()) << link;
        }
        const std::string text = savedText();
        for (const std::string& name : c.deleted) {
            EXPECT_EQ(object(name), nullptr);
            EXPECT_EQ(text.find("<Object name=\"" + name + "\""), std::string::npos) << name;
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (line.find("Connected") == std::string::npos) continue;
                EXPECT_EQ(line.find("value=\"" + name + "\""), std::string::npos) << line;
            }
        }
    }
}

// A spout that two connectors list goes: each shares what is left equally.
TEST_F(EditorEditingTest, ADeletedSpoutLeavesItsReceiversSharingEqually) {
    ASSERT_NE(openLevel("/Tovik/Levels/editing.xml"), nullptr);
    for (const char* receiver : {"left", "right"}) {
        ASSERT_EQ(mEditor->_getObjectByName(receiver)->mSpoutConnections.size(), 3u) << receiver;
    }
    mEditor->removeObject(object("tap"));
    for (const char* receiver : {"left", "right"}) {
        SCOPED_TRACE(receiver);
        const auto& connections = mEditor->_getObjectByName(receiver)->mSpoutConnections;
        ASSERT_EQ(connections.size(), 2u);
        std::set<std::string> names;
        for (const auto& connection : connections) {
            names.insert(connection.mName);
            EXPECT_FLOAT_EQ(connection.mProbability, 0.5f) << connection.mName;
        }
        EXPECT_EQ(names, (std::set<std::string>{"tap2", "tap3"}));
    }
}

}  // namespace
