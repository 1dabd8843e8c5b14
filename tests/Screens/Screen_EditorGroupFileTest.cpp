// The level editor's group file, read when a level opens: most levels have
// none, which is a normal case and not a missing part.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>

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

}  // namespace
