// The level editor's notices name files by their paths cut to fit: a path of
// letters past ASCII is cut between letters, never inside one.

#include "Screens/Screen_Editor.h"

#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Screens/EditorScreenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Tovik::Screen_Editor;

// Named, not anonymous: the suite's files are compiled together.
namespace EditorNotices {

// The characters of UTF-8 text, one string each; empty when the text is not
// UTF-8 (a letter cut short or a stray continuation byte).
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return {};
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {};
        }
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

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
        const std::vector<std::string> named = characters(queued->text.substr(start.size()));
        ASSERT_FALSE(named.empty()) << "not UTF-8: " << queued->text;
        EXPECT_LE(named.size(), Tovik::NotificationSingleton::kNoticePathLength);
        const std::vector<std::string> whole = characters(path);
        const size_t tail = std::min<size_t>(whole.size(), 8);
        EXPECT_EQ(std::vector<std::string>(named.end() - long(tail), named.end()),
                  std::vector<std::string>(whole.end() - long(tail), whole.end()));
    }
    Tovik::NotificationSingleton::getInstancePtr()->resetToDefaults();
}

}  // namespace EditorNotices
