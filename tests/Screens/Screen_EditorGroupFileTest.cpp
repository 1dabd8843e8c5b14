// The level editor's group file, read when a level opens: most levels have
// none, which is a normal case and not a missing part.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Utilities/Logger.h"
#include "World/LevelFileModel.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using MenuScreenTest::props;

namespace {

class EditorGroupFileTest : public EditorScreenTest::Fixture {
protected:
    TestSupport::StubScreenLoader mStandIns{{Tovik::ST_Game, Tovik::ST_EditorLevelSelect, Tovik::ST_MenuBackground}};
};

TEST_F(EditorGroupFileTest, ALevelWithoutAGroupFileOpensWithoutAnErrorAndOneWithItReadsItsGroups) {
    const struct {
        const char* name;
        const char* groups;  // null: no group file
        size_t groupCount;
    } cases[] = {
        {"no group file", nullptr, 0},
        {"one group", "<LevelData><Groups><Group><Object name=\"Bomb1\"/></Group></Groups></LevelData>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mFiles.mFiles["/Test/level.xml"] = "<Objects><Object name=\"Bomb1\"><AbsoluteLocation value=\"0 0\"/>"
                                           "<Properties><Property name=\"Type\" value=\"bomb\"/>"
                                           "<Property name=\"Filename\" value=\"/Tovik/Objects/bomb.hs\"/>"
                                           "</Properties></Object></Objects>";
        if (c.groups != nullptr) mFiles.mFiles["/Tovik/Levels/stars_and_switches.editordata"] = c.groups;
        else mFiles.mFiles.erase("/Tovik/Levels/stars_and_switches.editordata");
        const int severity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        testing::internal::CaptureStderr();
        open(Tovik::ST_Editor,
             props({{"Level", "/Tovik/Levels/stars_and_switches.png"}, {"MetaFile", "/Test/level.xml"}}));
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = severity;
        auto* editor = top<Tovik::Screen_Editor>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->mLoaded);
        EXPECT_EQ(log.find("editordata"), std::string::npos) << log;
        EXPECT_EQ(editor->mGroups.size(), c.groupCount);
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// The track the game lays along an object's path is no object of the level's
// file, yet a designer may group it. A load must give it the name the group
// file knows it by, whatever was loaded before in the same run: it was named
// by a count kept across loads, so the next load in a run dropped it from its
// group, and a save with no edit wrote the group without it.
TEST_F(EditorGroupFileTest, AGroupHoldingAPathsTrackKeepsItOverSavesAndLoadsInOneRun) {
    const std::string level = "/Tovik/Levels/stars_and_switches";
    mFiles.mFiles[level + ".xml"] = "<Objects><Object name=\"lift\"><AbsoluteLocation value=\"0 0\"/><Properties>"
                                    "<Property name=\"Type\" value=\"plank\"/>"
                                    "<Property name=\"Filename\" value=\"/Tovik/Objects/plank.hs\"/>"
                                    "<Property name=\"PathPos0\" value=\"0 0\"/>"
                                    "<Property name=\"PathPos1\" value=\"0 3\"/>"
                                    "</Properties></Object></Objects>";
    // The group file as a first load in a run saves it.
    Tovik::LevelFileModel written;
    written.groups = {{"lift", "_autotrack0"}};
    ASSERT_EQ(written.writeEditorData(mUser / "written.editordata"), Tovik::LevelFileModel::Write::Written);
    const std::string groupFile = TestSupport::readText(mUser / "written.editordata");
    mFiles.mFiles[level + ".editordata"] = groupFile;
    const std::string saved = mUser / "Tovik/Levels/stars_and_switches";
    auto reopen = [this](const std::string& image) {
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.step();
        open(Tovik::ST_Editor, props({{"Level", image}}));
        auto* editor = top<Tovik::Screen_Editor>();
        EXPECT_TRUE(editor != nullptr && editor->mLoaded) << image;
        return editor != nullptr && editor->mLoaded ? editor : nullptr;
    };
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        Tovik::Screen_Editor* editor = reopen(level + ".png");
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->mGroups.size(), 1u);
        std::set<std::string> members;
        for (Tovik::InteractiveObject* member : editor->mGroups[0]) {
            const bool track = member->mObjectType == Tovik::InteractiveObject::OT_PIPE &&
                               member->mProperties.getValueForKey("ReferenceObject") != nullptr &&
                               member->mProperties.getValueForKey("ReferenceObject")->asString() == "lift";
            members.insert(track ? "the lift's track" : member->getName());
        }
        EXPECT_EQ(members, (std::set<std::string>{"lift", "the lift's track"}));
        EXPECT_TRUE(editor->mKeptGroupMembers.empty() || editor->mKeptGroupMembers[0].empty());
        editor->handleEvent(Tovik::Screen_Editor::W_SAVE, Quendal::Widget::WidgetActionRet(),
                            editor->mWidgetManager->getWidget(Tovik::Screen_Editor::W_SAVE));
        EXPECT_EQ(TestSupport::readText(saved + ".editordata"), groupFile);
        // The next load reads what this one saved, after a level of the
        // game's with a track of its own has loaded.
        mFiles.mFiles[level + ".xml"] = TestSupport::readText(saved + ".xml");
        mFiles.mFiles[level + ".editordata"] = TestSupport::readText(saved + ".editordata");
        ASSERT_NE(reopen("/Tovik/Levels/objects_machines.png"), nullptr);
    }
}

}  // namespace
