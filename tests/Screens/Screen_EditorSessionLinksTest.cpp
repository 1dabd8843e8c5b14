// Editing sessions in the level editor, each saved and compared with the
// file a designer means by it, then both played by levelsim once the
// definitions the editor could not read are back: with the level's dig and
// idle, second by second alike. Inside a session the editor holds links to
// objects, kept unread or live, and to goals' doors, and names them only when
// it writes: a new object taking a name the file still uses, a link cut where
// its object is not, a group member it cannot show, each changed what a
// saved level meant.

#include "Screens/Screen_Editor.h"

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Utilities/Logger.h"
#include "World/LevelFileModel.h"
#include "support/LevelObjectsAndLinks.h"
#include "support/LevelSimRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorSessionLinks {

namespace fs = std::filesystem;

// first_goal: the intake passes half of what it takes to the drain and all
// of it to gen, which lights the goal's one door PORTAL_DOOR_0.
const char* const kLevel = "first_goal";
const std::string kImage = std::string("/Tovik/Levels/") + kLevel + ".png";
const std::string kObjects = std::string("/Tovik/Levels/") + kLevel + ".xml";
const std::string kGroupFile = std::string("/Tovik/Levels/") + kLevel + ".editordata";
const std::string kSource = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + kLevel;
const std::string kDig = std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/" + kLevel + ".dig";
const int kDugSteps = 1200;  // "proves: won by step 1200"
// A goal no generator lights is won within a second.
const int kIdleSteps = 240;

struct Edit {
    std::string from;
    std::string to;  // every "from" is replaced
};

// every: each edit must find its text.
std::string edited(std::string text, const std::vector<Edit>& edits, bool every = true) {
    for (const Edit& edit : edits) {
        if (every) {
            EXPECT_NE(text.find(edit.from), std::string::npos) << "nothing to edit: " << edit.from;
        }
        for (size_t at = text.find(edit.from); at != std::string::npos; at = text.find(edit.from, at + edit.to.size())) {
            text.replace(at, edit.from.size(), edit.to);
        }
    }
    return text;
}

// The file without the object named name.
std::string without(std::string text, const std::string& name) {
    const size_t at = text.find("<Object name=\"" + name + "\">");
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos) return text;
    const std::string end = "</Object>";
    return text.erase(at, text.find(end, at) + end.size() - at);
}

std::string link(const std::string& key, const std::string& target) {
    return "<Property name=\"" + key + "\" value=\"" + target + "\"/>";
}

std::string object(const std::string& name, const char* at, const char* type, const char* file,
                   const std::string& more = "") {
    return "<Object name=\"" + name + "\"><AbsoluteLocation value=\"" + at +
           "\"/><Properties><Property name=\"Type\" value=\"" + type +
           "\"/><Property name=\"Filename\" value=\"/Tovik/Objects/" + file + "\"/>" + more + "</Properties></Object>";
}

std::string goal(const std::string& name, const char* at, int doors, const char* file = "portal.hs") {
    return object(name, at, "portal", file, link("NumberDoors", std::to_string(doors)));
}

const char* const kEnd = "</Objects>";
const std::string kGenDoor = link("ConnectedDoor0", "PORTAL_DOOR_0");
const std::string kIntakeGen = link("ConnectedGenerator0", "gen");

// The definitions no install has, which the editor keeps unread, and the
// ones they stand for when the level is played.
const std::vector<Edit> kRestored = {{"_v2.hs\"", ".hs\""}};

class EditorSessionLinksTest : public EditorScreenTest::Fixture {
protected:
    struct Session {
        const char* name;
        std::vector<Edit> file;            // made on first_goal's file: the level as it opens
        std::string groups = "";           // its group file ("" for none)
        std::function<void()> edit = [] {};  // the session, before SAVE
        std::vector<Edit> meant = {};      // made on the opened file: what the designer means
        std::vector<std::string> gone = {};  // objects the designer deleted
        std::vector<std::vector<std::string>> meantGroups = {};
        // Notices of the SAVE: said, and not said.
        std::vector<std::string> said = {};
        std::vector<std::string> unsaid = {};
    };

    void SetUp() override {
        Fixture::SetUp();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    }
    void TearDown() override {
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        mFiles.mFiles.erase(kObjects);
        mFiles.mFiles.erase(kGroupFile);
        Fixture::TearDown();
    }

    InteractiveObject* byName(const std::string& name) {
        InteractiveObject* found = mEditor->getObjectByName(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A new object from the palette, where the camera is (the origin).
    InteractiveObject* add(const char* file) {
        mEditor->addObject(std::string("/Tovik/Objects/") + file);
        EXPECT_EQ(mEditor->mSelectionOrder.size(), 1u) << file;
        return mEditor->mSelectionOrder.size() == 1 ? mEditor->mSelectionOrder.front() : nullptr;
    }

    // A copy of the object, 4 right and 4 down of it.
    InteractiveObject* copy(const std::string& name) {
        select({byName(name)});
        press(Screen_Editor::W_DUPLICATE);
        mFrames.step();
        EXPECT_EQ(mEditor->mSelectionOrder.size(), 1u) << name;
        return mEditor->mSelectionOrder.size() == 1 ? mEditor->mSelectionOrder.front() : nullptr;
    }

    void select(std::initializer_list<InteractiveObject*> objects) {
        mEditor->selectObject(nullptr, false);
        for (InteractiveObject* object : objects) mEditor->selectObject(object, true);
    }

    void press(int id) {
        mEditor->handleEvent(id, Quendal::Widget::WidgetActionRet(), mEditor->mWidgetManager->getWidget(id));
    }

    void linkThem(InteractiveObject* first, InteractiveObject* second) {
        select({first, second});
        press(Screen_Editor::W_LINK);
    }

    void remove(const std::string& name) {
        select({byName(name)});
        press(Screen_Editor::W_DELETE);
    }

    // What SAVE logs, its notices among it.
    std::string saveLog() {
        const int severity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        press(Screen_Editor::W_SAVE);
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = severity;
        return log;
    }

    // The group file's groups, each member list sorted: their order means nothing.
    static std::vector<std::vector<std::string>> groupsOf(const std::string& text) {
        std::vector<std::vector<std::string>> groups;
        EXPECT_TRUE(Tovik::LevelFileModel::readGroups(text.data(), text.size(), groups)) << text;
        for (std::vector<std::string>& group : groups) std::sort(group.begin(), group.end());
        return groups;
    }

    // Played at one path, so that what levelsim says of the file is alike.
    struct Plays {
        std::string dug;
        std::string idle;
    };
    Plays plays(const std::string& text) {
        const std::string folder = mUser / "played";
        fs::create_directories(folder);
        fs::copy_file(kSource + ".png", folder + "/" + kLevel + ".png", fs::copy_options::overwrite_existing);
        std::ofstream(folder + "/" + kLevel + ".xml") << edited(text, kRestored, false);
        const std::string image = folder + "/" + kLevel + ".png";
        return {TestSupport::simulateLevel(image, kDugSteps, "--dig " + kDig),
                TestSupport::simulateLevel(image, kIdleSteps)};
    }

    void run(const Session& s) {
        SCOPED_TRACE(s.name);
        const std::string opened = edited(TestSupport::readText(kSource + ".xml"), s.file);
        mFiles.mFiles[kObjects] = opened;
        if (s.groups.empty()) {
            mFiles.mFiles.erase(kGroupFile);
        } else {
            mFiles.mFiles[kGroupFile] = s.groups;
        }
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", kImage}}));
        mEditor = top<Screen_Editor>();
        ASSERT_NE(mEditor, nullptr);
        ASSERT_TRUE(mEditor->mLoaded);
        s.edit();
        const std::string log = saveLog();
        for (const std::string& text : s.said) EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
        for (const std::string& text : s.unsaid) EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;

        const std::string savedPath = mUser / (std::string("Tovik/Levels/") + kLevel + ".xml");
        ASSERT_TRUE(fs::exists(savedPath));
        const std::string saved = TestSupport::readText(savedPath);
        std::string meant = edited(opened, s.meant);
        for (const std::string& name : s.gone) meant = without(meant, name);
        EXPECT_EQ(TestSupport::levelObjectsAndLinks(saved), TestSupport::levelObjectsAndLinks(meant)) << saved;
        const std::string savedGroups = mUser / (std::string("Tovik/Levels/") + kLevel + ".editordata");
        if (s.meantGroups.empty()) {
            EXPECT_FALSE(fs::exists(savedGroups)) << TestSupport::readText(savedGroups);
        } else {
            std::vector<std::vector<std::string>> expected = s.meantGroups;
            for (std::vector<std::string>& group : expected) std::sort(group.begin(), group.end());
            EXPECT_EQ(groupsOf(TestSupport::readText(savedGroups)), expected);
        }

        const Plays asMeant = plays(meant);
        const Plays asSaved = plays(saved);
        EXPECT_NE(asMeant.dug.find("\nwon "), std::string::npos) << asMeant.dug;
        EXPECT_EQ(asSaved.dug, asMeant.dug);
        EXPECT_EQ(asSaved.idle, asMeant.idle);
    }

    Screen_Editor* mEditor = nullptr;
};

// A goal kept unread (its definition is the unknown portal_v2.hs) beside a
// live goal_a, gen lighting both, and a switch and a star riding on the
// kept goal's door. A goal added or copied takes a door of its own: the
// links to the kept goal's door stay on it. The new door took the kept
// door's name in the session, and the links went over to the new goal.
class EditorSessionGoalsTest : public EditorSessionLinksTest {};

TEST_F(EditorSessionGoalsTest, AGoalAddedOrCopiedLeavesTheLinksToAKeptGoalsDoor) {
    // kept: "first", the kept goal before goal_a; "second", after it.
    auto level = [](bool keptFirst) {
        const std::string keptDoor = keptFirst ? "PORTAL_DOOR_0" : "PORTAL_DOOR_1";
        const std::string liveDoor = keptFirst ? "PORTAL_DOOR_1" : "PORTAL_DOOR_0";
        const std::string riders =
            object("sw", "20 -30", "switch", "switch_flip.hs", link("ConnectedObject0", keptDoor)) +
            object("rider", "24 -30", "star", "star.hs", link("Parent", keptDoor));
        const std::string goalA = goal("goal_a", "30 -20", 1);
        std::vector<Edit> edits = {{"/Tovik/Objects/portal.hs", "/Tovik/Objects/portal_v2.hs"},
                                   {kGenDoor, link("ConnectedDoor0", keptDoor) + link("ConnectedDoor1", liveDoor)}};
        if (keptFirst) {
            edits.push_back({kEnd, goalA + riders + kEnd});
        } else {
            edits.push_back({"<Object name=\"goal\">", goalA + "<Object name=\"goal\">"});
            edits.push_back({kEnd, riders + kEnd});
        }
        return edits;
    };
    // The new goal, lit by gen as well, is the level's third.
    const std::vector<Edit> addedGoal = {
        {link("ConnectedDoor1", "PORTAL_DOOR_1"),
         link("ConnectedDoor1", "PORTAL_DOOR_1") + link("ConnectedDoor2", "PORTAL_DOOR_2")},
        {kEnd, goal("Portal12", "0 0", 1) + kEnd}};
    const std::vector<Edit> copiedGoal = {
        {link("ConnectedDoor1", "PORTAL_DOOR_0"),
         link("ConnectedDoor1", "PORTAL_DOOR_0") + link("ConnectedDoor2", "PORTAL_DOOR_2")},
        {kEnd, goal("Portal12", "34 -24", 1) + kEnd}};
    const std::vector<Edit> copiedGoalKeptFirst = {
        {link("ConnectedDoor1", "PORTAL_DOOR_1"),
         link("ConnectedDoor1", "PORTAL_DOOR_1") + link("ConnectedDoor2", "PORTAL_DOOR_2")},
        {kEnd, goal("Portal12", "34 -24", 1) + kEnd}};
    const Session sessions[] = {
        {.name = "a goal added, the goal kept unread first",
         .file = level(true),
         .edit = [&] { linkThem(byName("gen"), add("portal.hs")); },
         .meant = addedGoal},
        {.name = "a goal added, the goal kept unread second",
         .file = level(false),
         .edit = [&] { linkThem(byName("gen"), add("portal.hs")); },
         .meant = {{link("ConnectedDoor1", "PORTAL_DOOR_0"),
                    link("ConnectedDoor1", "PORTAL_DOOR_0") + link("ConnectedDoor2", "PORTAL_DOOR_2")},
                   {kEnd, goal("Portal12", "0 0", 1) + kEnd}}},
        {.name = "the live goal copied, the goal kept unread first",
         .file = level(true),
         .edit = [&] { linkThem(byName("gen"), copy("goal_a")); },
         .meant = copiedGoalKeptFirst},
        {.name = "the live goal copied, the goal kept unread second",
         .file = level(false),
         .edit = [&] { linkThem(byName("gen"), copy("goal_a")); },
         .meant = copiedGoal},
    };
    for (const Session& s : sessions) run(s);
}

// A link an object kept unread holds to a live object the session deletes
// goes with it, the later links of its key closing up; a new object never
// takes a name such a link still holds.
class EditorSessionDeletesTest : public EditorSessionLinksTest {};

TEST_F(EditorSessionDeletesTest, ALinkToADeletedObjectGoesAndNoNewObjectTakesItsName) {
    const Edit keptIntake = {"/Tovik/Objects/connector.hs", "/Tovik/Objects/connector_v2.hs"};
    const Session sessions[] = {
        // The intake fed Generator10 and fed the second generator added once
        // it took that name: the level was won with its dig, never so meant.
        {.name = "a generator the kept intake feeds deleted, two added, the second linked",
         .file = {keptIntake, {"\"gen\"", "\"Generator10\""}},
         .edit =
             [&] {
                 remove("Generator10");
                 add("generator.hs");
                 linkThem(add("generator.hs"), byName("goal"));
             },
         .meant = {{link("ConnectedGenerator0", "Generator10"), ""},
                   {kEnd, object("Generator9", "0 0", "generator", "generator.hs") +
                              object("Generator11", "0 0", "generator", "generator.hs", kGenDoor) + kEnd}},
         .gone = {"Generator10"}},
        {.name = "a generator the kept intake feeds deleted",
         .file = {keptIntake},
         .edit = [&] { remove("gen"); },
         .meant = {{kIntakeGen, ""}},
         .gone = {"gen"}},
        {.name = "a bomb a kept switch drives deleted",
         .file = {{kEnd, object("target", "20 -30", "bomb", "bomb.hs") +
                             object("sw", "24 -30", "switch", "switch_flip_v2.hs",
                                    link("ConnectedObject0", "target") + link("ConnectedObject1", "star_low")) +
                             kEnd}},
         .edit = [&] { remove("target"); },
         .meant = {{link("ConnectedObject0", "target") + link("ConnectedObject1", "star_low"),
                    link("ConnectedObject0", "star_low")}},
         .gone = {"target"}},
        {.name = "a plank a kept star rides deleted",
         .file = {{kEnd, object("plank", "20 -30", "plank", "plank.hs") +
                             object("rider", "20 -28", "star", "star_v2.hs", link("Parent", "plank")) + kEnd}},
         .edit = [&] { remove("plank"); },
         .meant = {{link("Parent", "plank"), ""}},
         .gone = {"plank"}},
        {.name = "a door a kept generator lights deleted",
         .file = {{"/Tovik/Objects/generator.hs", "/Tovik/Objects/generator_v2.hs"},
                  {kGenDoor, kGenDoor + link("ConnectedDoor1", "door_b") + link("ConnectedDoor2", "PORTAL_DOOR_0")},
                  {kEnd, object("door_b", "20 -30", "door", "door.hs") + kEnd}},
         .edit = [&] { remove("door_b"); },
         .meant = {{link("ConnectedDoor1", "door_b") + link("ConnectedDoor2", "PORTAL_DOOR_0"),
                    link("ConnectedDoor1", "PORTAL_DOOR_0")}},
         .gone = {"door_b"}},
        // The loader stops at the first gap: gen_b is no generator of the
        // intake's, and a link made in the gap must not make it one.
        {.name = "numbered links with a gap, a generator linked in it",
         .file = {{kIntakeGen, kIntakeGen + link("ConnectedGenerator2", "gen_b")},
                  {kEnd, object("gen_b", "20 -30", "generator", "generator.hs") + kEnd}},
         .edit = [&] { linkThem(byName("intake"), add("generator.hs")); },
         .meant = {{link("ConnectedGenerator2", "gen_b"), link("ConnectedGenerator1", "Generator11")},
                   {kEnd, object("Generator11", "0 0", "generator", "generator.hs") + kEnd}}},
    };
    for (const Session& s : sessions) run(s);
}

// A name past 47 bytes: an object kept unread keeps it whole, and so do the
// links to it; a live object's is cut, and every link to it at the same place.
class EditorSessionLongNamesTest : public EditorSessionLinksTest {};

TEST_F(EditorSessionLongNamesTest, ANameAndEveryLinkToItAreCutAlike) {
    const std::string sixty = "drain_" + std::string(54, 'd');                  // 60 bytes
    const std::string water = std::string(45, 'd') + "\xE6\xB0\xB4";            // 48 bytes, one character of three
    const std::string accented = std::string(46, 'p') + "\xC3\xA9";             // 48 bytes, one character of two
    auto keptDrain = [](const std::string& name) {
        return std::vector<Edit>{{"\"drain\"", "\"" + name + "\""},
                                 {"/Tovik/Objects/basic_drain.hs", "/Tovik/Objects/basic_drain_v2.hs"},
                                 {kEnd, object("sw", "20 -30", "switch", "switch_flip.hs", link("ConnectedObject0", name)) +
                                            kEnd}};
    };
    const Session sessions[] = {
        {.name = "a drain of 60 bytes kept unread", .file = keptDrain(sixty)},
        {.name = "a drain of 48 bytes ending in a character of three kept unread", .file = keptDrain(water)},
        {.name = "a star riding a live plank of 48 bytes ending in a character of two",
         .file = {{kEnd, object(accented, "20 -30", "plank", "plank.hs") +
                             object("rider", "20 -28", "star", "star.hs", link("Parent", accented)) + kEnd}},
         .meant = {{accented, std::string(46, 'p')}}},
    };
    for (const Session& s : sessions) run(s);
}

// A group's members the editor cannot show stay in their group.
class EditorSessionGroupsTest : public EditorSessionLinksTest {};

TEST_F(EditorSessionGroupsTest, AGroupKeepsItsMembersKeptUnread) {
    auto groups = [](std::initializer_list<std::initializer_list<const char*>> lists) {
        std::string text = "<LevelData><Groups>";
        for (const auto& group : lists) {
            text += "<Group>";
            for (const char* name : group) text += std::string("<Object name=\"") + name + "\"/>";
            text += "</Group>";
        }
        return text + "</Groups></LevelData>";
    };
    const Edit keptGen = {"/Tovik/Objects/generator.hs", "/Tovik/Objects/generator_v2.hs"};
    const Edit keptGoal = {"/Tovik/Objects/portal.hs", "/Tovik/Objects/portal_v2.hs"};
    const Session sessions[] = {
        {.name = "a generator kept unread beside a live intake",
         .file = {keptGen},
         .groups = groups({{"gen", "intake"}}),
         .meantGroups = {{"gen", "intake"}}},
        {.name = "a door of a goal kept unread beside a live star",
         .file = {keptGoal},
         .groups = groups({{"PORTAL_DOOR_0", "star_low"}}),
         .meantGroups = {{"PORTAL_DOOR_0", "star_low"}}},
        {.name = "a group of members kept unread only, beside a live one",
         .file = {keptGen, keptGoal},
         .groups = groups({{"gen", "PORTAL_DOOR_0"}, {"source", "star_high"}}),
         .meantGroups = {{"gen", "PORTAL_DOOR_0"}, {"source", "star_high"}}},
        {.name = "a live member deleted beside a kept one",
         .file = {keptGen},
         .groups = groups({{"gen", "star_basin"}}),
         .edit = [&] { remove("star_basin"); },
         .gone = {"star_basin"},
         .meantGroups = {{"gen"}}},
    };
    for (const Session& s : sessions) run(s);
}

// A goal lit on any of its doors waits for its water; one lit on none is
// won at once, and the save says so.
class EditorSessionGoalNoticeTest : public EditorSessionLinksTest {};

TEST_F(EditorSessionGoalNoticeTest, OnlyAGoalLitOnNoneOfItsDoorsIsNamed) {
    const std::string notice = "No generator lights goal goal";
    const Edit twoDoors = {link("NumberDoors", "1"), link("NumberDoors", "2")};
    const Edit threeDoors = {link("NumberDoors", "1"), link("NumberDoors", "3")};
    const Edit keptGoal = {"/Tovik/Objects/portal.hs", "/Tovik/Objects/portal_v2.hs"};
    const Session sessions[] = {
        {.name = "two doors, the first lit", .file = {twoDoors}, .unsaid = {notice}},
        {.name = "three doors, the first and the third lit",
         .file = {threeDoors, {kGenDoor, kGenDoor + link("ConnectedDoor1", "PORTAL_DOOR_2")}},
         .unsaid = {notice}},
        {.name = "three doors, the second lit",
         .file = {threeDoors, {kGenDoor, link("ConnectedDoor0", "PORTAL_DOOR_1")}},
         .unsaid = {notice}},
        {.name = "two doors of a goal kept unread, the first lit", .file = {twoDoors, keptGoal}, .unsaid = {notice}},
        {.name = "two doors, none lit", .file = {twoDoors, {kGenDoor, ""}}, .said = {notice}},
    };
    for (const Session& s : sessions) run(s);
}

}  // namespace EditorSessionLinks
