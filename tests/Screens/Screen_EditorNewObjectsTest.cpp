// Objects the level editor makes, from the palette or by copying, measured
// against what the shipped levels make of the same definitions: their kind,
// the links the link button makes between them, and what a save keeps.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Interactive/InteractiveObject.h"
#include "Screens/EditorScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Tovik::InteractiveObject;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorNewObjects {

const char* const kLevel = "/Tovik/Levels/stars_and_switches.png";
const char* const kEmptyLevel = "/Tovik/Levels/nothing.xml";

// The value of a property in one object's block of a level file, "" when absent.
std::string propertyIn(const std::string& block, const std::string& key) {
    const std::string head = "name=\"" + key + "\" value=\"";
    const size_t at = block.find(head);
    if (at == std::string::npos) return std::string();
    const size_t from = at + head.size();
    return block.substr(from, block.find('"', from) - from);
}

// The objects' blocks of a level file, by object name.
std::map<std::string, std::string> objectBlocks(const std::string& text) {
    std::map<std::string, std::string> out;
    const std::string head = "<Object name=\"";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
        const size_t nameEnd = text.find('"', at + head.size());
        const size_t end = text.find("</Object>", at);
        out[text.substr(at + head.size(), nameEnd - at - head.size())] = text.substr(at, end - at);
    }
    return out;
}

// The source of truth: the "Type" the shipped levels give each definition
// they place (lower case, as the loader reads it), "" for one placed without.
std::map<std::string, std::string> shippedKinds() {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels")) {
        if (entry.path().extension() != ".xml") continue;
        for (const auto& [name, block] : objectBlocks(TestSupport::readText(entry.path().string()))) {
            const std::string file = propertyIn(block, "Filename");
            if (file.empty()) continue;
            std::string type = propertyIn(block, "Type");
            std::transform(type.begin(), type.end(), type.begin(), ::tolower);
            out[file] = type;
        }
    }
    return out;
}

class EditorNewObjectsTest : public EditorScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFiles.mFiles[kEmptyLevel] = "<Objects/>";
    }

    Screen_Editor* openLevel(const std::string& objects, const std::string& level = kLevel) {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", level}, {"MetaFile", objects}}));
        mEditor = top<Screen_Editor>();
        return mEditor;
    }

    // The object the palette adds for a definition, as its tap does.
    InteractiveObject* pick(const std::string& file) {
        mEditor->addObject(file);
        return mEditor->mSelectionOrder.size() == 1 ? mEditor->mSelectionOrder.front() : nullptr;
    }

    void press(int id) {
        ASSERT_TRUE(mEditor->mWidgetManager->getWidget(id)->mEnabled) << "button " << id << " is off";
        mEditor->handleEvent(id, Quendal::Widget::WidgetActionRet(), mEditor->mWidgetManager->getWidget(id));
    }

    // The copy the duplicate button makes of one object.
    InteractiveObject* copy(InteractiveObject* source) {
        mEditor->selectObject(nullptr, false);
        mEditor->selectObject(source, true);
        press(Screen_Editor::W_DUPLICATE);
        mFrames.step();
        return mEditor->mSelectionOrder.size() == 1 ? mEditor->mSelectionOrder.front() : nullptr;
    }

    std::string save() {
        const std::string path = mUser / "made.xml";
        bool groups = false;
        EXPECT_TRUE(mEditor->saveLevel(path, groups));
        return path;
    }

    Screen_Editor* mEditor = nullptr;
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Game, Tovik::ST_EditorLevelSelect, Tovik::ST_MenuBackground}};
};

// Every shipped definition, picked from the palette and copied, is at once
// of the kind the shipped levels make of it, and stays that kind through a
// save and the level loader. A definition no level places is made alike all
// three ways.
TEST_F(EditorNewObjectsTest, EveryDefinitionFromThePaletteAndByCopyIsOfTheKindItsLevelsGiveIt) {
    const std::map<std::string, std::string> kinds = shippedKinds();
    ASSERT_GE(kinds.size(), 27u);
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Objects")) {
        if (entry.path().extension() == ".hs") files.push_back("/Tovik/Objects/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_NE(openLevel(kEmptyLevel), nullptr);
    struct Made {
        std::string file;
        int kind;  // the levels' kind, or the palette's for a file no level places
        std::string picked, copied;
    };
    std::vector<Made> made;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        InteractiveObject* picked = pick(file);
        ASSERT_NE(picked, nullptr);
        const auto shipped = kinds.find(file);
        const int kind = shipped != kinds.end() ? InteractiveObject::objectTypeForName(shipped->second)
                                                : picked->mObjectType;
        EXPECT_EQ(picked->mObjectType, kind) << "picked from the palette";
        InteractiveObject* copied = copy(picked);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->mObjectType, kind) << "made by copy";
        made.push_back({file, kind, picked->getName(), copied->getName()});
    }
    ASSERT_NE(openLevel(save()), nullptr);
    for (const Made& m : made) {
        SCOPED_TRACE(m.file);
        for (const std::string& name : {m.picked, m.copied}) {
            InteractiveObject* loaded = mEditor->getObjectByName(name);
            ASSERT_NE(loaded, nullptr) << name;
            EXPECT_EQ(loaded->mObjectType, m.kind) << name << " as the level loader makes it";
        }
    }
}

// Pairs fresh from the palette link as loaded ones do, and the save writes
// the link where the loader reads it. A goal's door is the goal's own: the
// generator links to the goal, and the save names the door as the next load
// will, whatever the editor named it.
TEST_F(EditorNewObjectsTest, PairsFromThePaletteLinkAndTheSaveKeepsTheLink) {
    struct Case {
        const char* name;
        const char* holder;  // the object whose block carries the link
        const char* other;
        const char* key;
        bool valueIsOther;   // else the value is given below
        const char* value;
    } cases[] = {
        {.name = "a fan tied to a drain", .holder = "/Tovik/Objects/fan.hs",
         .other = "/Tovik/Objects/basic_drain.hs", .key = "ConnectedSpout", .valueIsOther = true, .value = ""},
        {.name = "a switch driving a door", .holder = "/Tovik/Objects/switch_flip.hs",
         .other = "/Tovik/Objects/door.hs", .key = "ConnectedObject0", .valueIsOther = true, .value = ""},
        {.name = "a generator lighting a door", .holder = "/Tovik/Objects/generator.hs",
         .other = "/Tovik/Objects/door.hs", .key = "ConnectedDoor0", .valueIsOther = true, .value = ""},
        {.name = "a drain feeding a generator", .holder = "/Tovik/Objects/basic_drain.hs",
         .other = "/Tovik/Objects/generator.hs", .key = "ConnectedGenerator0", .valueIsOther = true, .value = ""},
        {.name = "a generator lighting a goal", .holder = "/Tovik/Objects/generator.hs",
         .other = "/Tovik/Objects/portal.hs", .key = "ConnectedDoor0", .valueIsOther = false,
         .value = "PORTAL_DOOR_0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openLevel(kEmptyLevel), nullptr);
        // A door of another name in the way: the goal's own door is named past it.
        mEditor->addObject("/Tovik/Objects/door.hs");
        mEditor->mObjectData.back().mObject->setName("PORTAL_DOOR_0");
        InteractiveObject* holder = pick(c.holder);
        InteractiveObject* other = pick(c.other);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(other, nullptr);
        mEditor->selectObject(nullptr, false);
        mEditor->selectObject(holder, true);
        mEditor->selectObject(other, true);
        press(Screen_Editor::W_LINK);
        const std::string holderName = holder->getName();
        const std::string value = c.valueIsOther ? std::string(other->getName()) : std::string(c.value);
        const std::map<std::string, std::string> blocks = objectBlocks(TestSupport::readText(save()));
        ASSERT_EQ(blocks.count(holderName), 1u);
        EXPECT_EQ(propertyIn(blocks.at(holderName), c.key), value) << blocks.at(holderName);
    }
}

// first_goal's goal makes its own door, which its generator lights: a tap
// on the door selects the goal; the door alone is not deleted, so the save
// keeps the generator's link; deleting the goal takes the door with it.
TEST_F(EditorNewObjectsTest, AGoalsOwnDoorGoesOnlyWithTheGoal) {
    ASSERT_NE(openLevel("", "/Tovik/Levels/first_goal.png"), nullptr);
    InteractiveObject* goal = mEditor->getObjectByName("goal");
    InteractiveObject* door = mEditor->getObjectByName("PORTAL_DOOR_0");
    ASSERT_NE(goal, nullptr);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(mEditor->selectObject(door->getWorldPosition(), nullptr));
    EXPECT_EQ(mEditor->mSelectionOrder, std::vector<InteractiveObject*>{goal});

    mEditor->selectObject(nullptr, false);
    mEditor->selectObject(door, false);
    press(Screen_Editor::W_DELETE);
    EXPECT_EQ(mEditor->getObjectByName("PORTAL_DOOR_0"), door);
    const std::map<std::string, std::string> blocks = objectBlocks(TestSupport::readText(save()));
    ASSERT_EQ(blocks.count("gen"), 1u);
    EXPECT_EQ(propertyIn(blocks.at("gen"), "ConnectedDoor0"), "PORTAL_DOOR_0");

    mEditor->selectObject(nullptr, false);
    mEditor->selectObject(goal, true);
    const size_t before = mEditor->mObjectData.size();
    press(Screen_Editor::W_DELETE);
    EXPECT_EQ(mEditor->mObjectData.size(), before - 2);
    EXPECT_EQ(mEditor->getObjectByName("goal"), nullptr);
    EXPECT_EQ(mEditor->getObjectByName("PORTAL_DOOR_0"), nullptr);
}

}  // namespace EditorNewObjects
