// What the level editor could not read of a level is not lost by its save:
// an object whose definition does not load is written back as it was read,
// in its place, and a level file that does not parse opens with a notice and
// is never saved over.

#include "Screens/Screen_Editor.h"

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using MenuScreenTest::props;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorUnreadLevel {

const char* const kImage = "/Tovik/Levels/stars_and_switches.png";
const char* const kObjects = "/Tovik/Levels/stars_and_switches.xml";

std::string bomb(const std::string& name, const char* at) {
    return "<Object name=\"" + name + "\"><AbsoluteLocation value=\"" + at +
           "\"/><Properties><Property name=\"Type\" value=\"bomb\"/>"
           "<Property name=\"Filename\" value=\"/Tovik/Objects/bomb.hs\"/></Properties></Object>";
}

// An object of a definition no install has, with a link and a path of its own.
const char* const kUnread =
    "<Object name=\"lost_lift\"><AbsoluteLocation value=\"4 -2\"/><Properties>"
    "<Property name=\"Type\" value=\"generator\"/><Property name=\"Filename\" value=\"/Tovik/Objects/lift_v9.hs\"/>"
    "<Property name=\"ConnectedDoor0\" value=\"PORTAL_DOOR_0\"/><Property name=\"PathPos0\" value=\"1 2\"/>"
    "</Properties></Object>";

class EditorUnreadLevelTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    }
    void TearDown() override {
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        Fixture::TearDown();
    }

    Screen_Editor* openLevel() {
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        open(Tovik::ST_Editor, props({{"Level", kImage}}));
        return top<Screen_Editor>();
    }

    void press(Screen_Editor* editor, int id) {
        editor->handleEvent(id, Quendal::Widget::WidgetActionRet(), editor->mWidgetManager->getWidget(id));
    }

    // The notice waiting to be shown, or "" with none.
    static std::string notice() {
        const auto* next = Tovik::NotificationSingleton::getInstancePtr()->getNextQueued();
        return next != nullptr ? next->text : std::string();
    }

    std::string savedPath() const { return mUser / "Tovik/Levels/stars_and_switches.xml"; }
};

// Saved, the object comes back whole between the two it stood between, and
// the level opened from the save keeps it again: two saves write it alike.
TEST_F(EditorUnreadLevelTest, AnObjectWhoseDefinitionFailsIsSavedAsItWasRead) {
    mFiles.mFiles[kObjects] = "<Objects>" + bomb("before", "-4 2") + kUnread + bomb("after", "6 2") + "</Objects>";
    Screen_Editor* editor = openLevel();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->getObjectByName("before"), nullptr);
    ASSERT_EQ(editor->getObjectByName("lost_lift"), nullptr) << "the editor cannot show it";
    EXPECT_NE(notice().find("lost_lift"), std::string::npos) << notice();

    press(editor, Screen_Editor::W_SAVE);
    const std::string saved = TestSupport::readText(savedPath());
    const size_t before = saved.find("<Object name=\"before\"");
    const size_t unread = saved.find("<Object name=\"lost_lift\"");
    const size_t after = saved.find("<Object name=\"after\"");
    ASSERT_NE(unread, std::string::npos) << saved;
    EXPECT_LT(before, unread) << saved;
    EXPECT_LT(unread, after) << saved;
    for (const char* kept : {"value=\"4 -2\"", "value=\"/Tovik/Objects/lift_v9.hs\"",
                             "name=\"ConnectedDoor0\" value=\"PORTAL_DOOR_0\"", "name=\"PathPos0\" value=\"1 2\""}) {
        EXPECT_NE(saved.find(kept, unread), std::string::npos) << kept << "\n" << saved;
    }

    mFiles.mFiles[kObjects] = saved;
    editor = openLevel();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->_hasUnsavedEdits()) << "opened as saved";
    press(editor, Screen_Editor::W_SAVE);
    EXPECT_EQ(TestSupport::readText(savedPath()), saved);
}

// The object block named name in a saved file, "" without one.
std::string block(const std::string& saved, const std::string& name) {
    const size_t at = saved.find("<Object name=\"" + name + "\"");
    return at == std::string::npos ? std::string() : saved.substr(at, saved.find("</Object>", at) - at);
}

std::string object(const std::string& name, const char* type, const char* file, const std::string& more) {
    return "<Object name=\"" + name + "\"><AbsoluteLocation value=\"2 2\"/><Properties><Property name=\"Type\" value=\"" +
           type + "\"/><Property name=\"Filename\" value=\"/Tovik/Objects/" + file + "\"/>" + more +
           "</Properties></Object>";
}

std::string link(const char* key, const char* target) {
    return std::string("<Property name=\"") + key + "\" value=\"" + target + "\"/>";
}

// Every link an object holds itself, to an object kept unread or to one
// such an object makes when read (a goal's door), is written back with its
// object: no live object holds it, and dropped it would leave the level, once
// the definition is back, with the object cut off (an intake feeding no
// generator, a goal no generator lights: won at once or never). Beside a live
// link of the same stem it keeps the number it was read with.
TEST_F(EditorUnreadLevelTest, ALinkToAnObjectKeptUnreadIsSavedWithTheObjectThatHasIt) {
    struct Case {
        const char* name;
        std::string objects;  // "linker" links to "lost", kept unread, or to what it makes
        std::vector<std::pair<const char*, const char*>> written;  // in linker's block
        const char* lostType = "generator";
        const char* lostFile = "generator_v2.hs";
    };
    const Case cases[] = {
        {.name = "a spout's generator",
         .objects = object("linker", "spout", "connector.hs", link("ConnectedGenerator0", "lost")),
         .written = {{"ConnectedGenerator0", "lost"}}},
        {.name = "a spout's converter",
         .objects = object("linker", "spout", "open_spout.hs", link("ConnectedConverter", "lost")),
         .written = {{"ConnectedConverter", "lost"}}},
        {.name = "a generator's door",
         .objects = object("linker", "generator", "generator.hs", link("ConnectedDoor0", "lost")),
         .written = {{"ConnectedDoor0", "lost"}}},
        {.name = "a balloon's spout",
         .objects = object("linker", "waterballoon", "waterballoon.hs", link("ConnectedSpout", "lost")),
         .written = {{"ConnectedSpout", "lost"}}},
        // A connector feeds its first generator: the kept link keeps its
        // number, and the live one is not moved onto it.
        {.name = "before a live generator",
         .objects = object("live", "generator", "generator.hs", "") +
                    object("linker", "spout", "connector.hs",
                           link("ConnectedGenerator0", "lost") + link("ConnectedGenerator1", "live")),
         .written = {{"ConnectedGenerator0", "lost"}, {"ConnectedGenerator1", "live"}}},
        {.name = "after a live generator",
         .objects = object("live", "generator", "generator.hs", "") +
                    object("linker", "spout", "connector.hs",
                           link("ConnectedGenerator0", "live") + link("ConnectedGenerator1", "lost")),
         .written = {{"ConnectedGenerator0", "live"}, {"ConnectedGenerator1", "lost"}}},
        // The goal's doors are named when it is read: no object, kept or
        // live, has the name the generator links to.
        {.name = "a generator's door of a goal",
         .objects = object("linker", "generator", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_0")),
         .written = {{"ConnectedDoor0", "PORTAL_DOOR_0"}},
         .lostType = "portal",
         .lostFile = "portal_v2.hs"},
        {.name = "beside a live goal's door",
         .objects = object("live", "portal", "portal.hs", "") +
                    object("linker", "generator", "generator.hs",
                           link("ConnectedDoor0", "PORTAL_DOOR_1") + link("ConnectedDoor1", "PORTAL_DOOR_0")),
         .written = {{"ConnectedDoor0", "PORTAL_DOOR_1"}, {"ConnectedDoor1", "PORTAL_DOOR_0"}},
         .lostType = "portal",
         .lostFile = "portal_v2.hs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lost = object("lost", c.lostType, c.lostFile, "");
        mFiles.mFiles[kObjects] = "<Objects>" + c.objects + lost + "</Objects>";
        Screen_Editor* editor = openLevel();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->getObjectByName("linker"), nullptr);
        ASSERT_EQ(editor->getObjectByName("lost"), nullptr);
        press(editor, Screen_Editor::W_SAVE);
        const std::string saved = TestSupport::readText(savedPath());
        const std::string linker = block(saved, "linker");
        for (const auto& [key, target] : c.written) {
            EXPECT_NE(linker.find(link(key, target)), std::string::npos) << key << "\n" << saved;
        }
        EXPECT_NE(block(saved, "lost").find(c.lostFile), std::string::npos) << saved;
    }
}

// SAVE warns of a goal no generator lights, as such a level is won at once;
// a generator kept unread that links to the goal's door lights it once its
// definition is back, and is no cause for the warning.
TEST_F(EditorUnreadLevelTest, AGoalLitOnlyByAGeneratorKeptUnreadIsNotSaidToBeLitByNone) {
    struct Case {
        const char* name;
        std::string generator;  // beside the goal "basin", whose door loads as PORTAL_DOOR_0
        bool warned;
    };
    const Case cases[] = {
        {.name = "a live generator",
         .generator = object("gen", "generator", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_0")),
         .warned = false},
        {.name = "a generator kept unread",
         .generator = object("gen", "generator", "generator_v2.hs", link("ConnectedDoor0", "PORTAL_DOOR_0")),
         .warned = false},
        {.name = "a generator kept unread lighting another door",
         .generator = object("gen", "generator", "generator_v2.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .warned = true},
        {.name = "no generator", .generator = "", .warned = true},
    };
    const std::string warning = "No generator lights goal basin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.mFiles[kObjects] = "<Objects>" + object("basin", "portal", "portal.hs", "") + c.generator + "</Objects>";
        Screen_Editor* editor = openLevel();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->getObjectByName("basin"), nullptr);
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        press(editor, Screen_Editor::W_SAVE);
        EXPECT_NE(TestSupport::readText(savedPath()).find("<Object name=\"basin\""), std::string::npos);
        EXPECT_EQ(notice().rfind(warning, 0) == 0, c.warned) << notice();
    }
}

// The loader names goals' doors by their goal's place among the goals, a
// goal kept unread counted with the doors its file gives it. A save gives the
// doors the names the next load will: deleting a goal before one kept unread
// renumbers that one's door, and the links written as read follow it (left,
// the restored level's goal was lit by none and won at once; one to a door
// gone is taken out). SAVE's warning counts by those names, a goal kept
// unread as any other.
TEST_F(EditorUnreadLevelTest, LinksToAGoalsDoorFollowItsNumberAndTheWarningCountsEveryGoal) {
    struct Written {
        const char* object;
        const char* key;
        const char* target;  // "": no such key
    };
    struct Case {
        const char* name;
        std::string objects;
        std::vector<const char*> deleted = {};
        std::vector<Written> written;
        const char* unreadable = nullptr;  // a definition shadowed by one that does not parse
        std::string warned;  // the goals the notice names, "" without one
        std::vector<std::string> order = {};  // goals in the saved file
        // A group made before the save, and its members as its file names them.
        std::vector<const char*> grouped = {};
        std::vector<const char*> groupWritten = {};
    };
    auto goal = [](const char* name, const char* file, const std::string& more = "") {
        return object(name, "portal", file, more);
    };
    auto generator = [](const char* name, const char* file, const std::string& links) {
        return object(name, "generator", file, links);
    };
    auto switchTo = [](const char* name, const char* file, const std::string& targets) {
        return object(name, "switch", file, targets);
    };
    const Case cases[] = {
        {.name = "a goal deleted before an unread one: a live generator's link follows its door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"gen_b", "ConnectedDoor0", "PORTAL_DOOR_0"}},
         .warned = ""},
        {.name = "a goal deleted before an unread one: an unread generator's link follows its door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator_v2.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"gen_b", "ConnectedDoor0", "PORTAL_DOOR_0"}},
         .warned = ""},
        {.name = "an unread generator's link to the deleted goal's door is taken out",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_u", "generator_v2.hs",
                              link("ConnectedDoor0", "PORTAL_DOOR_0") + link("ConnectedDoor1", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"gen_u", "ConnectedDoor0", "PORTAL_DOOR_0"}, {"gen_u", "ConnectedDoor1", ""}},
         .warned = ""},
        {.name = "a goal deleted keeps the unread one after it before the live one after that",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") + goal("goal_c", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    generator("gen_c", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_2")),
         .deleted = {"goal_a"},
         .written = {{"gen_b", "ConnectedDoor0", "PORTAL_DOOR_0"}, {"gen_c", "ConnectedDoor0", "PORTAL_DOOR_1"}},
         .warned = "",
         .order = {"goal_b", "goal_c"}},
        // With the unread goal first, the live one's door is the second
        // door of the level, and the live generator lights it.
        {.name = "an unread goal first: only the one no generator lights is named",
         .objects = goal("goal_b", "portal_v2.hs") + goal("goal_a", "portal.hs") +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .written = {{"gen_a", "ConnectedDoor0", "PORTAL_DOOR_1"}},
         .warned = "goal_b"},
        {.name = "an unread goal of two doors, each lit by an unread generator",
         .objects = goal("goal_b", "portal_v2.hs", link("NumberDoors", "2")) + goal("goal_a", "portal.hs") +
                    generator("gen_b", "generator_v2.hs",
                              link("ConnectedDoor0", "PORTAL_DOOR_0") + link("ConnectedDoor1", "PORTAL_DOOR_1")) +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_2")),
         .written = {{"gen_a", "ConnectedDoor0", "PORTAL_DOOR_2"}, {"gen_b", "ConnectedDoor1", "PORTAL_DOOR_1"}},
         .warned = ""},
        // A goal lit on one door of its two waits for that door's water.
        {.name = "an unread goal of two doors, one lit",
         .objects = goal("goal_b", "portal_v2.hs", link("NumberDoors", "2")) + goal("goal_a", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_0")) +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_2")),
         .written = {{"gen_a", "ConnectedDoor0", "PORTAL_DOOR_2"}},
         .warned = ""},
        {.name = "an unread goal of two doors, none lit",
         .objects = goal("goal_b", "portal_v2.hs", link("NumberDoors", "2")) + goal("goal_a", "portal.hs") +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_2")),
         .written = {{"gen_a", "ConnectedDoor0", "PORTAL_DOOR_2"}},
         .warned = "goal_b"},
        // The goals read, their doors did not: no object has the doors'
        // names, which are the goals' all the same.
        {.name = "goals whose doors did not load",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal.hs") +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_0")) +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .written = {{"gen_a", "ConnectedDoor0", "PORTAL_DOOR_0"}, {"gen_b", "ConnectedDoor0", "PORTAL_DOOR_1"}},
         .unreadable = "/Tovik/Objects/door.hs",
         .warned = ""},
        {.name = "a goal deleted before one whose door did not load",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"gen_b", "ConnectedDoor0", "PORTAL_DOOR_0"}},
         .unreadable = "/Tovik/Objects/door.hs",
         .warned = ""},
        // A switch may name a goal's door among its targets: the same door
        // after the save as before it, whoever holds the link.
        {.name = "a goal deleted before a live one: a live switch's targets follow their door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    switchTo("sw", "switch_flip.hs",
                             link("ConnectedObject0", "PORTAL_DOOR_0") + link("ConnectedObject1", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"sw", "ConnectedObject0", "PORTAL_DOOR_0"}, {"sw", "ConnectedObject1", ""}},
         .warned = ""},
        {.name = "a goal deleted before an unread one: a live switch's target follows its door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    switchTo("sw", "switch_flip.hs", link("ConnectedObject0", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"sw", "ConnectedObject0", "PORTAL_DOOR_0"}},
         .warned = ""},
        {.name = "a goal deleted: an unread switch's targets follow their door, the deleted one's taken out",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    switchTo("sw", "switch_v2.hs",
                             link("ConnectedObject0", "PORTAL_DOOR_0") + link("ConnectedObject1", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"sw", "ConnectedObject0", "PORTAL_DOOR_0"}, {"sw", "ConnectedObject1", ""}},
         .warned = ""},
        {.name = "an unread goal first: a live switch keeps its target on the live goal's door",
         .objects = goal("goal_b", "portal_v2.hs") + goal("goal_a", "portal.hs") +
                    generator("gen_a", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    switchTo("sw", "switch_flip.hs",
                             link("ConnectedObject0", "PORTAL_DOOR_0") + link("ConnectedObject1", "PORTAL_DOOR_1")),
         .written = {{"sw", "ConnectedObject0", "PORTAL_DOOR_0"}, {"sw", "ConnectedObject1", "PORTAL_DOOR_1"}},
         .warned = "goal_b"},
        // An object riding a goal's door names it as its parent.
        {.name = "a goal deleted before a live one: a live rider's parent follows its door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    object("rider", "bomb", "bomb.hs", link("Parent", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"rider", "Parent", "PORTAL_DOOR_0"}},
         .warned = ""},
        {.name = "a goal deleted before an unread one: an unread rider's parent follows its door",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    object("rider", "bomb", "bomb_v2.hs", link("Parent", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"rider", "Parent", "PORTAL_DOOR_0"}},
         .warned = ""},
        {.name = "a goal deleted: an unread rider of its door rides nothing",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal_v2.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")) +
                    object("rider", "bomb", "bomb_v2.hs", link("Parent", "PORTAL_DOOR_0")),
         .deleted = {"goal_a"},
         .written = {{"rider", "Parent", ""}},
         .warned = ""},
        {.name = "a goal deleted before a live one: a group keeps the door it holds",
         .objects = goal("goal_a", "portal.hs") + goal("goal_b", "portal.hs") +
                    generator("gen_b", "generator.hs", link("ConnectedDoor0", "PORTAL_DOOR_1")),
         .deleted = {"goal_a"},
         .written = {{"gen_b", "ConnectedDoor0", "PORTAL_DOOR_0"}},
         .warned = "",
         .grouped = {"gen_b", "PORTAL_DOOR_1"},
         .groupWritten = {"gen_b", "PORTAL_DOOR_0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.mFiles[kObjects] = "<Objects>" + c.objects + "</Objects>";
        if (c.unreadable != nullptr) mFiles.mFiles[c.unreadable] = "not a definition";
        Screen_Editor* editor = openLevel();
        if (c.unreadable != nullptr) mFiles.mFiles.erase(c.unreadable);
        ASSERT_NE(editor, nullptr);
        for (const char* name : c.deleted) {
            ASSERT_NE(editor->getObjectByName(name), nullptr) << name;
            editor->removeObject(editor->getObjectByName(name));
        }
        if (!c.grouped.empty()) {
            auto& group = editor->mGroups.emplace_back();
            for (const char* name : c.grouped) {
                ASSERT_NE(editor->getObjectByName(name), nullptr) << name;
                group.insert(editor->getObjectByName(name));
            }
        }
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        press(editor, Screen_Editor::W_SAVE);
        const std::string saved = TestSupport::readText(savedPath());
        if (!c.grouped.empty()) {
            const std::string groups = TestSupport::readText(mUser / "Tovik/Levels/stars_and_switches.editordata");
            auto member = [](const char* name) { return "<Object name=\"" + std::string(name) + "\"/>"; };
            for (const char* name : c.groupWritten) EXPECT_NE(groups.find(member(name)), std::string::npos) << groups;
            for (const char* name : c.grouped) {
                if (std::find_if(c.groupWritten.begin(), c.groupWritten.end(), [name](const char* w) {
                        return std::string(w) == name;
                    }) == c.groupWritten.end()) {
                    EXPECT_EQ(groups.find(member(name)), std::string::npos) << groups;
                }
            }
        }
        for (const Written& w : c.written) {
            const std::string linker = block(saved, w.object);
            ASSERT_FALSE(linker.empty()) << w.object << "\n" << saved;
            if (*w.target == '\0') {
                EXPECT_EQ(linker.find(std::string("\"") + w.key + "\""), std::string::npos) << w.key << "\n" << saved;
            } else {
                EXPECT_NE(linker.find(link(w.key, w.target)), std::string::npos) << w.key << "\n" << saved;
            }
        }
        const std::string warning = "No generator lights goal ";
        if (c.warned.empty()) {
            EXPECT_NE(notice().rfind(warning, 0), 0u) << notice();
        } else {
            EXPECT_EQ(notice(), warning + c.warned + ": the level is won without digging");
        }
        for (size_t i = 1; i < c.order.size(); ++i) {
            EXPECT_LT(saved.find("<Object name=\"" + c.order[i - 1] + "\""),
                      saved.find("<Object name=\"" + c.order[i] + "\""))
                << saved;
        }
    }
}

// Names keep 47 characters, so two objects whose names share those are one
// name to the editor and to the next load, and a link to either reaches one
// of them. Opening says so, and SAVE refuses, naming them, rather than write
// the two under one name; once one is deleted, the level saves.
TEST_F(EditorUnreadLevelTest, TwoObjectsWhoseNamesShareTheirFirst47CharactersAreNotSavedAsOne) {
    const std::string stem(47, 'n');
    mFiles.mFiles[kObjects] = "<Objects>" + bomb(stem + "_left", "-4 2") + bomb(stem + "_right", "6 2") +
                              bomb("other", "0 2") + "</Objects>";
    Screen_Editor* editor = openLevel();
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(notice().find("'" + stem + "'"), std::string::npos) << notice();

    std::filesystem::create_directories(mUser / "Tovik/Levels");
    mUser.write("Tovik/Levels/stars_and_switches.xml", "the developer's own file");
    Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    press(editor, Screen_Editor::W_SAVE);
    EXPECT_EQ(notice().rfind("Level not saved", 0), 0u) << notice();
    EXPECT_NE(notice().find("'" + stem + "'"), std::string::npos) << notice();
    EXPECT_EQ(TestSupport::readText(savedPath()), "the developer's own file");

    editor->selectObject(editor->getObjectByName(stem), true);
    press(editor, Screen_Editor::W_DELETE);
    press(editor, Screen_Editor::W_SAVE);
    const std::string saved = TestSupport::readText(savedPath());
    EXPECT_NE(saved.find("<Object name=\"" + stem + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Object name=\"other\""), std::string::npos) << saved;
}

// An object kept unread reads again under its name cut as any other: a live
// star and an unread bomb whose names share their first 47 bytes would be
// one name once the bomb's definition is back (and the editor would then
// refuse the file). Opening says so, and SAVE refuses, as for two live ones.
TEST_F(EditorUnreadLevelTest, AnObjectKeptUnreadSharingTheFirst47BytesOfALiveOnesNameIsNotSavedBesideIt) {
    struct Case {
        const char* name;
        std::string objects;
        std::string shared;
    };
    const std::string stem(47, 'n');
    const Case cases[] = {
        {.name = "a live star, then an unread bomb",
         .objects = object(stem + "_star", "star", "star.hs", "") + object(stem + "_bomb", "bomb", "bomb_v2.hs", ""),
         .shared = stem},
        {.name = "an unread bomb, then a live star",
         .objects = object(stem + "_bomb", "bomb", "bomb_v2.hs", "") + object(stem + "_star", "star", "star.hs", ""),
         .shared = stem},
        {.name = "cut between characters",
         .objects = object(std::string(46, 'e'), "star", "star.hs", "") +
                    object(std::string(46, 'e') + "\xC3\xA9", "bomb", "bomb_v2.hs", ""),
         .shared = std::string(46, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.mFiles[kObjects] = "<Objects>" + c.objects + "</Objects>";
        Screen_Editor* editor = openLevel();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->mWorld->mUnloadedObjects.size(), 1u);
        EXPECT_EQ(notice().rfind("SAVE is off: ", 0), 0u) << notice();
        EXPECT_NE(notice().find("'" + c.shared + "'"), std::string::npos) << notice();

        std::filesystem::create_directories(mUser / "Tovik/Levels");
        mUser.write("Tovik/Levels/stars_and_switches.xml", "the developer's own file");
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        press(editor, Screen_Editor::W_SAVE);
        EXPECT_EQ(notice().rfind("Level not saved", 0), 0u) << notice();
        EXPECT_EQ(TestSupport::readText(savedPath()), "the developer's own file");
    }
}

// A file cut short opens empty, says so, and SAVE refuses with a notice
// rather than writing an empty level over it.
TEST_F(EditorUnreadLevelTest, ALevelFileThatDoesNotParseOpensWithANoticeAndIsNotSavedOver) {
    mFiles.mFiles[kObjects] = "<Objects>" + bomb("before", "-4 2") + "<Object name=\"cut";
    Screen_Editor* editor = openLevel();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->mLoaded);
    EXPECT_EQ(notice().rfind("Level file does not parse", 0), 0u) << notice();

    std::filesystem::create_directories(mUser / "Tovik/Levels");
    mUser.write("Tovik/Levels/stars_and_switches.xml", "the developer's own file");
    Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
    press(editor, Screen_Editor::W_SAVE);
    EXPECT_EQ(notice().rfind("Level not saved", 0), 0u) << notice();
    EXPECT_EQ(TestSupport::readText(savedPath()), "the developer's own file");
}

}  // namespace EditorUnreadLevel
