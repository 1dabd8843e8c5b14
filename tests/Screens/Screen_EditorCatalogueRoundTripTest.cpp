// Every level the game ships, opened in the level editor and saved with no
// edit, holds the objects, names and links (with their numbers) of its file:
// once as it is, and once with each kind of object it holds unreadable in
// turn (its definition shadowed by a file that does not parse), read back with
// the definition restored. What the editor could not read is written as read,
// and every link to it, or to what it makes (a goal's doors), keeps its number
// and its meaning. Each level is given a group file (every object and a
// goal's first door in one group, the first object alone in another), and
// the save keeps every member, the ones it could not read among them.

#include "Screens/Screen_Editor.h"

#include "Screens/EditorScreenTestSupport.h"
#include "World/World.h"
#include "support/LevelObjectsAndLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using Tovik::Screen_Editor;

namespace {

namespace fs = std::filesystem;

// The shipped levels whose names sort in [from, to): the catalogue is run in
// four parts, each a suite of its own, so that a parallel run shares them.
struct LevelRange {
    const char* from;
    const char* to;
};

void PrintTo(const LevelRange& range, std::ostream* out) { *out << "[" << range.from << ", " << range.to << ")"; }

class EditorCatalogueRoundTripTest : public EditorScreenTest::Fixture,
                                     public ::testing::WithParamInterface<LevelRange> {
protected:
    // The shipped levels of the range: each object file with its terrain beside it.
    static std::vector<std::string> shippedLevels(const LevelRange& range) {
        std::vector<std::string> levels;
        for (const auto& entry : fs::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels")) {
            const fs::path path = entry.path();
            const std::string name = path.stem().string();
            if (path.extension() == ".xml" && fs::exists(fs::path(path).replace_extension(".png")) &&
                name >= range.from && name < range.to) {
                levels.push_back(name);
            }
        }
        std::sort(levels.begin(), levels.end());
        return levels;
    }

    // The group file given to a level: every object, and the first door
    // of its first goal when it has one, in one group; its first object
    // alone in another. Each member list sorted, as the file's order
    // means nothing.
    static std::vector<std::vector<std::string>> groupsFor(const std::string& shipped) {
        std::vector<std::string> all;
        for (const std::string& line : TestSupport::levelObjectsAndLinks(shipped)) {
            all.push_back(line.substr(0, line.find(' ')));
        }
        if (shipped.find("\"portal\"") != std::string::npos) all.push_back("PORTAL_DOOR_0");
        std::vector<std::vector<std::string>> groups = {all, {all.front()}};
        for (std::vector<std::string>& group : groups) std::sort(group.begin(), group.end());
        return groups;
    }

    static std::string groupFile(const std::vector<std::vector<std::string>>& groups) {
        std::string text = "<LevelData><Groups>";
        for (const std::vector<std::string>& group : groups) {
            text += "<Group>";
            for (const std::string& name : group) text += "<Object name=\"" + name + "\"/>";
            text += "</Group>";
        }
        return text + "</Groups></LevelData>";
    }

    // Opened in the editor, with the group file groups, and saved with no
    // edit; what the save wrote, "" when it wrote nothing, and the groups
    // it wrote, each sorted. unread: the number of objects the editor kept
    // unread.
    std::string savedWithNoEdit(const std::string& level, const std::vector<std::vector<std::string>>& groups,
                                size_t& unread, std::vector<std::vector<std::string>>& savedGroups) {
        const std::string path = mUser / (level + ".xml");
        const std::string groupPath = "/Tovik/Levels/" + level + ".editordata";
        mFiles.mFiles[groupPath] = groupFile(groups);
        Screen_Editor editor;
        editor.mLevelPath = "/Tovik/Levels/" + level + ".png";
        editor.loadLevel(editor.mLevelPath, "");
        mFiles.mFiles.erase(groupPath);
        if (!editor.mLoaded) return std::string();
        unread = editor.mWorld->mUnloadedObjects.size();
        bool wroteGroups = false;
        if (!editor.saveLevel(path, wroteGroups) || !wroteGroups) return std::string();
        const std::string written = TestSupport::readText(mUser / (level + ".editordata"));
        Tovik::LevelFileModel::readGroups(written.data(), written.size(), savedGroups);
        for (std::vector<std::string>& group : savedGroups) std::sort(group.begin(), group.end());
        return TestSupport::readText(path);
    }
};

TEST_P(EditorCatalogueRoundTripTest, EachShippedLevelSavedWithNoEditHoldsItsObjectsAndLinks) {
    const std::vector<std::string> levels = shippedLevels(GetParam());
    ASSERT_GE(levels.size(), 10u);
    for (const std::string& level : levels) {
        const std::string shipped =
            TestSupport::readText(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + level + ".xml");
        const std::vector<std::string> expected = TestSupport::levelObjectsAndLinks(shipped);
        const std::vector<std::vector<std::string>> groups = groupsFor(shipped);
        std::vector<std::string> unreadable = {""};  // "": every definition read
        for (const std::string& file : TestSupport::levelDefinitionFiles(shipped)) unreadable.push_back(file);
        for (const std::string& file : unreadable) {
            SCOPED_TRACE(level + (file.empty() ? " as it is" : " without " + file));
            if (!file.empty()) mFiles.mFiles[file] = "not a definition";
            size_t unread = 0;
            std::vector<std::vector<std::string>> savedGroups;
            const std::string saved = savedWithNoEdit(level, groups, unread, savedGroups);
            mFiles.mFiles.erase(file);
            ASSERT_FALSE(saved.empty());
            if (file.empty()) {
                EXPECT_EQ(unread, 0u);
            } else {
                EXPECT_GT(unread, 0u) << "the definition was read";
            }
            EXPECT_EQ(TestSupport::levelObjectsAndLinks(saved), expected);
            EXPECT_EQ(savedGroups, groups);
        }
    }
}

// Every name sorts into one part: "" before any, "~" after any.
INSTANTIATE_TEST_SUITE_P(LevelsToB, EditorCatalogueRoundTripTest, ::testing::Values(LevelRange{"", "c"}));
INSTANTIATE_TEST_SUITE_P(LevelsCToN, EditorCatalogueRoundTripTest, ::testing::Values(LevelRange{"c", "o"}));
INSTANTIATE_TEST_SUITE_P(LevelsOToY, EditorCatalogueRoundTripTest, ::testing::Values(LevelRange{"o", "z"}));
INSTANTIATE_TEST_SUITE_P(LevelsFromZ, EditorCatalogueRoundTripTest, ::testing::Values(LevelRange{"z", "~"}));

}  // namespace
