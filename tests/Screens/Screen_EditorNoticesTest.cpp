// The level editor's notices name files by their paths cut to fit: a path of
// letters past ASCII is cut between letters, never inside one.

#include "Screens/Screen_Editor.h"

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"
#include "support/Utf8Characters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorNotices {

using EditorNoticesTest = EditorScreenTest::Fixture;

// A save that cannot be written names the file; with a name of accented or
// CJK letters the notice holds whole letters only, its end the file's own
// last letters.
TEST_F(EditorNoticesTest, AFailedSaveNamesAFileOfLettersPastAsciiInWholeLetters) {
    open(Tovik::ST_Editor, props({{"Level", "/Tovik/Levels/stars_and_switches.png"}}));
    auto* editor = top<Screen_Editor>();
    ASSERT_NE(editor, nullptr);
    const std::string start = "Level not saved: could not write ";
    for (const char* name : {"Überläufe_der_Wasserfälle.xml", "水の道_長い長い名前のレベル.xml", "bäche.xml"}) {
        SCOPED_TRACE(name);
        const std::string path = mUser / name;
        std::filesystem::create_directories(path + ".part/blocked");
        Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
        bool groups = false;
        EXPECT_FALSE(editor->saveLevel(path, groups));
        const auto* queued = Tovik::NotificationSingleton::getInstancePtr()->getNextQueued();
        ASSERT_NE(queued, nullptr);
        ASSERT_EQ(queued->text.rfind(start, 0), 0u) << queued->text;
        const std::vector<std::string> named = TestSupport::utf8Characters(queued->text.substr(start.size()));
        ASSERT_FALSE(named.empty()) << "not UTF-8: " << queued->text;
        EXPECT_LE(named.size(), Tovik::NotificationSingleton::kNoticePathLength);
        const std::vector<std::string> whole = TestSupport::utf8Characters(path);
        const size_t tail = std::min<size_t>(whole.size(), 8);
        EXPECT_EQ(std::vector<std::string>(named.end() - long(tail), named.end()),
                  std::vector<std::string>(whole.end() - long(tail), whole.end()));
    }
    Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
}

}  // namespace EditorNotices
