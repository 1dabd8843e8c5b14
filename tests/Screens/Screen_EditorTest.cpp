/*
 * Drives the level editor through its handlers, toolbar buttons and touches, then checks its
 * records, selection, groups, camera, uploads and written files. The fixture opens an editor over
 * stubbed object files and stands in for the screens it leads to, so a test reads the properties
 * those screens were opened with. Most tests call the press helper or a method directly; one sends
 * touches through the frame loop. State carries on from step to step within a test, including from
 * case to case in the touch table, so the order of steps matters.
 */
#include "Screens/Screen_Editor.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Messaging/BroadcastManager.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Screens/ObjectEditorGeometry.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

namespace {

// The save tests take their file names from this image path: the objects go to
// stars_and_switches.xml and the groups to stars_and_switches.editordata.
const char* const kEditorLevel = "/Tovik/Levels/stars_and_switches.png";

// A small object file: two receiving spouts fed by one open spout (one link
// without its share), a bomb and a switch driving it.
const char* const kLinkedLevel = R"(<Objects>
  <Object name="source"><AbsoluteLocation value="0 10"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/open_spout.hs"/>
  </Properties></Object>
  <Object name="left"><AbsoluteLocation value="-8 0"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/basic_drain.hs"/>
    <Property name="SpoutType" value="connector"/>
    <Property name="ConnectedSpout0" value="source"/>
  </Properties></Object>
  <Object name="right"><AbsoluteLocation value="8 0"/><Properties>
    <Property name="Type" value="spout"/><Property name="Filename" value="/Tovik/Objects/basic_drain.hs"/>
    <Property name="SpoutType" value="connector"/>
    <Property name="ConnectedSpout0" value="source"/><Property name="ConnectedSpoutProbability0" value="0.5"/>
    <Property name="ConnectedSpout1" value="other"/><Property name="ConnectedSpoutProbability1" value="0.5"/>
  </Properties></Object>
  <Object name="Bomb7"><AbsoluteLocation value="-4 -6"/><Properties>
    <Property name="Type" value="bomb"/><Property name="Filename" value="/Tovik/Objects/bomb.hs"/>
  </Properties></Object>
  <Object name="Bomb8"><AbsoluteLocation value="4 -6"/><Properties>
    <Property name="Type" value="bomb"/><Property name="Filename" value="/Tovik/Objects/bomb.hs"/>
  </Properties></Object>
  <Object name="switch"><AbsoluteLocation value="0 -12"/><Properties>
    <Property name="Type" value="switch"/><Property name="Filename" value="/Tovik/Objects/switch_flip.hs"/>
    <Property name="ConnectedObject0" value="Bomb8"/>
  </Properties></Object>
</Objects>)";

class EditorTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The screen size is static and outlives the test, so it is kept here and put back in
        // TearDown, after the base fixture has finished.
        mSavedScreen = Quendal::ScreenCoord::sScreenSize;
        mFiles.mFiles["/Tovik/Levels/linked.xml"] = kLinkedLevel;
        // A new object's kind comes from its definition's own "Type".
        mFiles.mFiles["/Tovik/Objects/typed_bomb.hs"] =
            "<InteractiveObject><Shapes><Shape><Point pos='-1 -1'/><Point pos='-1 1'/><Point pos='1 1'/>"
            "<Point pos='1 -1'/></Shape></Shapes><DefaultProperties><Property name='Type' value='bomb'/>"
            "</DefaultProperties></InteractiveObject>";
        // Copies the properties out of each message, as the message is only borrowed for the call.
        // The lambda holds the fixture itself, and a test that counts uploads over several saves
        // clears the list between them.
        mShell.answerWith(1005, [this](const Quendal::Message& m) { mUploads.push_back(m.mProperties); });
    }

    void TearDown() override {
        Fixture::TearDown();
        Quendal::ScreenCoord::sScreenSize = mSavedScreen;
    }

    // Returns the editor on top of the screen stack. Tests assert that it is not null before they
    // use it.
    Screen_Editor* openEditor(const PropertyList& properties) {
        open(Tovik::ST_Editor, properties);
        return top<Screen_Editor>();
    }
    // The level image stays the usual one, while MetaFile makes the objects come from the stubbed
    // linked.xml instead of the image's own file.
    Screen_Editor* openLinked() {
        return openEditor(props({{"Level", kEditorLevel}, {"MetaFile", "/Tovik/Levels/linked.xml"}}));
    }

    // Calls the handler with the button's id and widget, passing by touch routing. No frame runs,
    // so a slide begun by one press is still under way at the next unless the test steps frames
    // between them.
    static void press(Screen_Editor* editor, int id) {
        editor->handleEvent(id, Quendal::Widget::WidgetActionRet(), editor->mWidgetManager->getWidget(id));
    }

    // Lists names in record order. Tests also index mObjectData by position, so that order is part
    // of what they rely on.
    static std::vector<std::string> names(Screen_Editor* editor) {
        std::vector<std::string> out;
        for (const auto& data : editor->mObjectData) out.push_back(data.mObject->getName());
        return out;
    }

    // Keeps the properties each of these screens was opened with, so leaving the editor can be
    // checked without running a real game or level browser.
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Game, Tovik::ST_EditorLevelSelect, Tovik::ST_MenuBackground}};
    std::vector<PropertyList> mUploads;
    Vector2 mSavedScreen;
};

TEST_F(EditorTest, GridWidthFollowsTheScreenWithAMinimum) {
    // The aspects are 2/3 and 3/2. Were the width simply proportional to the aspect, 180 at 3/2
    // would give 80 at 2/3; the 90 expected here is the minimum taking over.
    EXPECT_EQ(Screen_Editor::gridWidthFor(Vector2(320, 480)), 90);
    EXPECT_EQ(Screen_Editor::gridWidthFor(Vector2(480, 320)), 180);
}

TEST_F(EditorTest, TheLevelLoadsAndTheCameraStartsAtTheCentreWithTheScreensAspect) {
    // Both cases pass a CameraPos of (5, 5) and still expect (0, 0): the editor does not start
    // from the position it is handed.
    struct Case {
        const char* name;
        PropertyList properties;
        std::string level;
    } cases[] = {
        {"no level: the test level under the content path", props({{"CameraPos", Vector2(5, 5)}}),
         GameSettings::ContentBasePath + "/Tovik/Levels/test.png"},
        {"a one-character meta file: the level's own file", props({{"Level", kEditorLevel}, {"MetaFile", "x"},
                                                                   {"CameraPos", Vector2(5, 5)}}),
         kEditorLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_Editor* editor = openEditor(c.properties);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->mLevelPath, c.level);
        EXPECT_TRUE(editor->mLoaded);
        EXPECT_FALSE(editor->mObjectData.empty());
        EXPECT_EQ(editor->mCameraPos.X, 0.0f);
        EXPECT_EQ(editor->mCameraPos.Y, 0.0f);
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        // The view is 96 units high and its width follows the screen: at 320 x 480 that is 96 *
        // 320 / 480 = 64.
        EXPECT_FLOAT_EQ(editor->mCameraSize.X, 96.0f * screen.X / screen.Y);
        // Each case opens an editor of its own, so this one is taken down first. The editor
        // pointer must not be used past here.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(EditorTest, LinksMoveIntoTheRecordsAndNewNamesNeverRepeat) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(names(editor), (std::vector<std::string>{"source", "left", "right", "Bomb7", "Bomb8", "switch"}));
    // A reference into the record list, so it is read before addObject below makes that list grow.
    const Screen_Editor::ObjectData& left = editor->mObjectData[1];
    ASSERT_EQ(left.mSpoutConnections.size(), 1u);
    EXPECT_EQ(left.mSpoutConnections[0].mName, "source");
    // The file gives this link no probability, and a link without one counts as the whole share.
    EXPECT_EQ(left.mSpoutConnections[0].mProbability, 1.0f);
    EXPECT_EQ(editor->mObjectData[5].mConnectedObjects, (std::set<std::string>{"Bomb8"}));
    for (const auto& data : editor->mObjectData) {
        // Links and path points live in their own fields once loaded. One left behind among the
        // plain properties would be a second copy that edits to the records do not reach.
        for (const auto& [key, value] : data.mProperties) {
            for (const char* stem : {"ConnectedSpout", "ConnectedObject", "ConnectedGenerator", "ConnectedDoor",
                                     "PathPos", "ConnectedConverter", "PathPoints", "PathEditorDefault"}) {
                // rfind from position 0 returns 0 only when the key begins with the stem, so
                // numbered keys are caught as well: ConnectedSpoutProbability0 falls under
                // ConnectedSpout.
                EXPECT_NE(key.rfind(stem, 0), 0u) << key << " left in " << data.mObject->getName();
            }
        }
    }
    // Bomb7 and Bomb8 are taken, so counting from 7 must pass over both. The new bomb becomes
    // Bomb9 and the counter is left at 10.
    editor->mNextObjectNumber = 7;
    editor->addObject("/Tovik/Objects/typed_bomb.hs");
    EXPECT_EQ(names(editor).back(), "Bomb9");
    EXPECT_EQ(editor->mNextObjectNumber, 10);
    // The object just added becomes the whole selection.
    EXPECT_EQ(editor->mSelectionOrder, (std::vector<InteractiveObject*>{editor->mObjectData.back().mObject}));
}

TEST_F(EditorTest, ToolbarPagesStopAtTheEndsIgnorePressesDuringASlideAndMoveOneSlide) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    // With a slide of 0 the distance check further down would hold even if the toolbar never
    // moved.
    ASSERT_NE(editor->mToolbarSlide, 0.0f);
    Quendal::Widget* first = editor->mWidgetManager->getWidget(10);
    const float startY = first->getWorldPosition().Y;
    press(editor, Screen_Editor::W_NEXT_PAGE);
    // The page number changes at the press itself; the widgets catch up over the following frames.
    // The editor opens on page 1.
    EXPECT_EQ(editor->mToolbarPage, 2);
    press(editor, Screen_Editor::W_NEXT_PAGE);  // during the slide
    press(editor, Screen_Editor::W_PREVIOUS_PAGE);
    EXPECT_EQ(editor->mToolbarPage, 2);
    // Twenty frames of 1/60 s make a third of a second, enough for the slide to end and its timer
    // to reach exactly 0.
    for (int i = 0; i < 20; ++i) mFrames.step(1.0f / 60.0f);
    EXPECT_EQ(editor->mToolbarTimer, 0.0f);
    // One slide's distance, measured from before the first press. Had either press during the
    // slide counted, the toolbar would have ended somewhere else.
    EXPECT_FLOAT_EQ(first->getWorldPosition().Y - startY, editor->mToolbarSlide);
    press(editor, Screen_Editor::W_NEXT_PAGE);
    mFrames.run(20);
    press(editor, Screen_Editor::W_NEXT_PAGE);  // page 3 is the last
    EXPECT_EQ(editor->mToolbarPage, 3);
    // A press refused at the end must not start the timer either, or the toolbar would slide with
    // no page to show.
    EXPECT_EQ(editor->mToolbarTimer, 0.0f);
    // Goes back from page 3 to 0. Each slide gets its 20 frames, as a press made while one is
    // running is ignored.
    for (int page = 2; page >= 0; --page) {
        press(editor, Screen_Editor::W_PREVIOUS_PAGE);
        EXPECT_EQ(editor->mToolbarPage, page);
        mFrames.run(20);
    }
    press(editor, Screen_Editor::W_PREVIOUS_PAGE);  // page 0 is the first
    EXPECT_EQ(editor->mToolbarPage, 0);
    EXPECT_EQ(editor->mToolbarTimer, 0.0f);
}

TEST_F(EditorTest, SaveUploadsTheLevelAndTheGroupFileOnlyWithAGroup) {
    // The folder properties decide the remote path: Folder0 "Pack" becomes the Pack directory in
    // the upload's destination.
    Screen_Editor* editor = openEditor(props({{"Level", kEditorLevel}, {"FolderSize", 1}, {"Folder0", "Pack"}}));
    ASSERT_NE(editor, nullptr);
    const std::string saved = mUser / "Tovik/Levels/stars_and_switches.xml";
    press(editor, Screen_Editor::W_SAVE);
    ASSERT_EQ(mUploads.size(), 1u);
    EXPECT_EQ(mUploads[0]["src"].asString(), saved);
    EXPECT_EQ(mUploads[0]["dest"].asString(), "Content/Tovik/Levels/Pack/stars_and_switches.xml");

    // Passing true adds an object not yet selected to the selection, so the two calls leave both
    // records selected for the GROUP press.
    editor->selectObject(editor->mObjectData[0].mObject, true);
    editor->selectObject(editor->mObjectData[1].mObject, true);
    press(editor, Screen_Editor::W_GROUP);
    mUploads.clear();
    press(editor, Screen_Editor::W_SAVE);
    ASSERT_EQ(mUploads.size(), 2u);
    EXPECT_EQ(mUploads[1]["src"].asString(), mUser / "Tovik/Levels/stars_and_switches.editordata");
    EXPECT_EQ(mUploads[1]["dest"].asString(), "Content/Tovik/Levels/Pack/stars_and_switches.editordata");

    // Ungrouped again, the next save leaves no group in the user store and
    // sends the group file on again, now empty: the copy the remote folder
    // was sent would otherwise bring the group back on the next load.
    press(editor, Screen_Editor::W_GROUP);
    mUploads.clear();
    press(editor, Screen_Editor::W_SAVE);
    ASSERT_EQ(mUploads.size(), 2u);
    EXPECT_EQ(mUploads[1]["dest"].asString(), "Content/Tovik/Levels/Pack/stars_and_switches.editordata");
    const std::string emptied = TestSupport::readText(mUploads[1]["src"].asString());
    // Starts with a stale group so that an empty result proves the reader replaced the list, and
    // did not merely leave it alone.
    std::vector<std::vector<std::string>> groups = {{"stale"}};
    EXPECT_TRUE(Tovik::LevelFileModel::readGroups(emptied.data(), emptied.size(), groups)) << emptied;
    EXPECT_TRUE(groups.empty()) << emptied;

    // An unwritable user store: nothing is uploaded.
    GameSettings::UserStoreBasePath = mUser.write("blocker", "x");
    // The store's base path now names a plain file, so no folder or level file can be made beneath
    // it and the save fails.
    mUploads.clear();
    press(editor, Screen_Editor::W_SAVE);
    EXPECT_TRUE(mUploads.empty());
}

TEST_F(EditorTest, TestPlaySavesMetaTempAndPlaysItFromTheDefaultCamera) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    // Moves and resizes the editor's view first, so the default camera expected below cannot come
    // from the editor's own by chance.
    editor->mCameraPos = Vector2(12, 3);
    editor->mCameraSize = Vector2(20, 30);
    press(editor, Screen_Editor::W_TEST_PLAY);
    mFrames.step();
    const auto& plays = mStandIns.records(Tovik::ST_Game);
    ASSERT_EQ(plays.size(), 1u);
    const PropertyList& p = plays[0]->properties;
    EXPECT_EQ(p["CameraSize"].asVector2(), Vector2(64, 96));
    EXPECT_EQ(p["CameraPos"].asVector2(), Vector2(0, 0));
    // The game gets the temporary file, not the level's saved one, so a test play shows edits that
    // have not been saved.
    EXPECT_EQ(p["MetaFile"].asString(), mUser / "metaTemp.xml");
    EXPECT_EQ(p["Level"].asString(), kEditorLevel);
    EXPECT_EQ(p["Name"].asString(), "WIP");
    EXPECT_TRUE(p.keyExists("CameFromEditor"));
    EXPECT_NE(TestSupport::readText(mUser / "metaTemp.xml").find("name=\"Bomb7\""), std::string::npos);
}

TEST_F(EditorTest, TheBackActionActsOnce) {
    Screen_Editor* editor = openEditor(props({{"Level", kEditorLevel}, {"FolderSize", 1}, {"Folder0", "Pack"}}));
    ASSERT_NE(editor, nullptr);
    press(editor, Screen_Editor::W_BACK);
    // Comes before any frame has run, while the first request is still being carried out. Without
    // a guard the browser would be opened twice.
    editor->backKeyPressed();
    mFrames.run(40);
    const auto& browsers = mStandIns.records(Tovik::ST_EditorLevelSelect);
    ASSERT_EQ(browsers.size(), 1u);
    EXPECT_EQ(browsers[0]->properties["Folder0"].asString(), "Pack");
    EXPECT_EQ(browsers[0]->properties["EditMode"].asInt(), 1);
}

// The canvas covers the whole screen under the buttons: a touch on a button
// is the button's, held or within one frame, and one on the level is the
// canvas's. The frames are drawn, so the level, its objects and the selection
// marks go through the world's drawing on a real context.
TEST_F(EditorTest, ButtonsTakeTheirTouchesBeforeTheCanvasAndTheLevelDraws) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    mFrames.setDrawing(true);
    // 320 x 480 points over a 64 x 96 view centred on (0, 0): 5 points a unit.
    struct Case {
        const char* name;
        // In screen points, with y growing downwards. Bomb7 at (-4, -6) lies at 160 - 4 * 5 = 140
        // and 240 + 6 * 5 = 270; (250, 150) is (18, 18) in the level, clear of the objects.
        Vector2 point;
        bool withinOneFrame;
        // The page and selection expected after the tap. One editor serves the whole table, so
        // each row builds on the one before.
        int page;
        std::vector<std::string> selection;
    } cases[] = {
        {"a tap on Bomb7 selects it", {140, 270}, false, 1, {"Bomb7"}},
        {"a tap on the next-page button pages, the selection stays", {194, 22}, false, 2, {"Bomb7"}},
        {"so does one that begins and ends within a frame", {194, 22}, true, 3, {"Bomb7"}},
        {"a tap on the level away from the objects clears the selection", {250, 150}, false, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int frame = mFrames.frame() + 1;
        mFrames.touchDown(frame, 1, c.point);
        mFrames.touchUp(c.withinOneFrame ? frame : frame + 1, 1, c.point);
        // Long enough for a page slide to end; otherwise the next case's tap on the button would
        // be ignored.
        mFrames.run(30);
        EXPECT_EQ(editor->mToolbarPage, c.page);
        std::vector<std::string> selected;
        for (InteractiveObject* object : editor->mSelectionOrder) selected.push_back(object->getName());
        EXPECT_EQ(selected, c.selection);
    }
}

// What a level file says of its objects, as text to compare.
std::vector<std::string> describeEditorLevel(const Tovik::LevelFileModel& model) {
    std::vector<std::string> out;
    for (const Tovik::LevelFileModel::Object& object : model.objects) {
        if (Tovik::LevelFileModel::isSkipped(object)) continue;
        // Whole degrees: a balloon hanging from its spout settles a tenth of
        // a degree differently on each load.
        float degrees = std::round(object.angle * 57.29578f);
        // Turns -0 into 0. An angle of -0.3 degrees rounds to -0, which compares equal to 0 but
        // would print as "-0" and make two equal levels differ.
        if (degrees == 0.0f) degrees = 0.0f;
        char place[96];
        std::snprintf(place, sizeof place, " at %.3f %.3f turned %.0f", object.position.X, object.position.Y,
                      degrees);
        std::string line = object.name + place;
        for (const auto& [key, value] : Tovik::LevelFileModel::outputProperties(object)) {
            // The angle is already in the line as whole degrees; the raw value would bring back
            // the small differences the rounding removes.
            if (key != "Angle") line += " " + key + "=" + value.asString();
        }
        out.push_back(line);
    }
    for (const std::vector<std::string>& group : model.groups) {
        // Sorts the names, so two groups with the same members give the same line whatever order
        // they are held in.
        std::set<std::string> members(group.begin(), group.end());
        std::string line = "group";
        for (const std::string& name : members) line += " " + name;
        out.push_back(line);
    }
    return out;
}

// The hero levels go through the editor unchanged: saved, and read back by
// the world's loader, they hold the same objects at the same places with the
// same properties, links and paths, and the group made before the save.
TEST_F(EditorTest, SavedHeroLevelsReadBackWithTheSameObjectsLinksAndGroups) {
    for (const std::string level : {"objects_machines", "objects_portal"}) {
        SCOPED_TRACE(level);
        const std::string image = "/Tovik/Levels/" + level + ".png";
        Screen_Editor* editor = openEditor(props({{"Level", image}}));
        ASSERT_NE(editor, nullptr);
        // The first and last records are grouped below, and with fewer than two they would be the
        // same object.
        ASSERT_GE(editor->mObjectData.size(), 2u);
        editor->selectObject(editor->mObjectData.front().mObject, true);
        editor->selectObject(editor->mObjectData.back().mObject, true);
        editor->_toggleGroup();
        ASSERT_EQ(editor->mGroups.size(), 1u);
        const std::string saved = mUser / (level + ".xml");
        bool wroteGroups = false;
        ASSERT_TRUE(editor->saveLevel(saved, wroteGroups));
        EXPECT_TRUE(wroteGroups);
        // Plain strings, so the description outlives this editor and can be compared with the
        // second one's.
        const std::vector<std::string> before = describeEditorLevel(editor->_levelFileModel());
        // Every object of the level's own file is in the save.
        const std::string original = TestSupport::readText(std::string(TOVIK_SOURCE_DIR) + "/content" +
                                                           image.substr(0, image.size() - 4) + ".xml");
        size_t objects = 0;
        // The space after the tag name keeps the enclosing <Objects> tag out of the count.
        for (size_t at = original.find("<Object "); at != std::string::npos; at = original.find("<Object ", at + 1)) {
            ++objects;
        }
        EXPECT_EQ(before.size(), objects + 1) << "each object and the group";

        // The group file is read from beside the level's image.
        mFiles.mFiles["/Tovik/Levels/" + level + ".editordata"] = TestSupport::readText(mUser / (level + ".editordata"));
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        // Same image, but the objects now come from the file just saved, so the comparison covers
        // both writing and reading.
        Screen_Editor* again = openEditor(props({{"Level", image}, {"MetaFile", saved}}));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(describeEditorLevel(again->_levelFileModel()), before);
        mFiles.mFiles.erase("/Tovik/Levels/" + level + ".editordata");
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

TEST_F(EditorTest, SnappingRoundsHalvesAwayFromZero) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    editor->mSnap = true;
    // The positions fit a step of 0.4: 0.2 is half a step and goes to 0.4, -0.2 to -0.4, 1.0 is
    // 2.5 steps and goes to 1.2, while 0.1 is a quarter step and goes to 0.
    struct Case {
        Vector2 in, out;
    } cases[] = {{{0.2f, -0.2f}, {0.4f, -0.4f}}, {{0.79f, 1.0f}, {0.8f, 1.2f}}, {{0.0f, 0.1f}, {0.0f, 0.0f}}};
    for (const Case& c : cases) {
        const Vector2 snapped = editor->_snapPosition(c.in);
        EXPECT_NEAR(snapped.X, c.out.X, 1e-5f) << c.in.X;
        EXPECT_NEAR(snapped.Y, c.out.Y, 1e-5f) << c.in.Y;
    }
    // Angles are in radians, 0.017453292 to the degree. 7 degrees goes to 5 and -8 to -10, the
    // nearest multiples of 5.
    EXPECT_NEAR(Tovik::ObjectEditorGeometry::snapAngle(7.0f * 0.017453292f), 5.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(Tovik::ObjectEditorGeometry::snapAngle(-8.0f * 0.017453292f), -10.0f * 0.017453292f, 1e-6f);
}

TEST_F(EditorTest, GroupingTappingAndDeletingKeepTheRecordsConsistent) {
    Screen_Editor* editor = openLinked();
    ASSERT_NE(editor, nullptr);
    // Looks the object up afresh at each call, so no pointer is kept across a removal.
    auto object = [editor](const char* name) { return editor->getObjectByName(name); };
    // Two grouped, three selected: the press ungroups; the next groups all three.
    editor->selectObject(object("Bomb7"), true);
    editor->selectObject(object("Bomb8"), true);
    editor->_toggleGroup();
    ASSERT_EQ(editor->mGroups.size(), 1u);
    editor->selectObject(object("switch"), true);
    editor->_toggleGroup();
    EXPECT_TRUE(editor->mGroups.empty());
    editor->_toggleGroup();
    ASSERT_EQ(editor->mGroups.size(), 1u);
    EXPECT_EQ(editor->mGroups[0].size(), 3u);
    // A tap on a selected member keeps it and lets the others go.
    editor->selectObject(object("Bomb8"), true);
    EXPECT_EQ(editor->mSelectionOrder, (std::vector<InteractiveObject*>{object("Bomb8")}));

    // Deleting the shared source leaves "right" with its other link at 1.
    editor->selectObject(nullptr, false);
    // Removal moves the later records up by one: "left" is now at 0 and "right" at 1, which is why
    // the checks below use those indexes.
    editor->removeObject(object("source"));
    EXPECT_EQ(object("source"), nullptr);
    ASSERT_EQ(editor->mObjectData[1].mSpoutConnections.size(), 1u);
    EXPECT_EQ(editor->mObjectData[1].mSpoutConnections[0].mName, "other");
    // The remaining share of 0.5 is scaled up to 1, so the spout's shares still add up to a whole.
    EXPECT_FLOAT_EQ(editor->mObjectData[1].mSpoutConnections[0].mProbability, 1.0f);
    EXPECT_TRUE(editor->mObjectData[0].mSpoutConnections.empty());
    editor->removeObject(object("Bomb8"));
    // The switch is the last record, and its one target was Bomb8. The deleted object must leave
    // the links and the group alike, taking the group from three members to two.
    EXPECT_TRUE(editor->mObjectData.back().mConnectedObjects.empty());
    EXPECT_EQ(editor->mGroups[0].size(), 2u);
}

}  // namespace
