// Text read on the frames the program draws, where the shared walk through
// every language does not go: a new player's first level once its digging
// hint is up, and the villain's challenges. Every label's words stand out
// from what is drawn behind them, and nothing else is drawn on them.

#include "ProgramRuns.h"
#include "ReadableText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(ReadableTextTest, TheDiggingHintAndTheChallengeGroupsReadOnWhatIsBehindThem) {
    TestSupport::TempDir dir;
    const std::string script =
        dir.write("hint.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/digging_hint.txt"));
    const ProgramRuns::ProgramRun run = ProgramRuns::runProgram("--headless --scale 1 --lang en_US --script " + script + " --user-dir " +
                                                                     (dir / "user"),
                                                                 dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::map<std::string, ReadableText::Picture> pictures = ReadableText::picturesOf(run.out);
    const struct {
        const char* picture;
        int top;
        int text;  // a label the picture must show
    } cases[] = {{.picture = "hint.png", .top = 513, .text = 290}, {.picture = "challenges.png", .top = 536, .text = 8200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const auto found = pictures.find(c.picture);
        ASSERT_NE(found, pictures.end()) << run.out;
        EXPECT_EQ(found->second.top, c.top);
        bool shown = false;
        for (const ReadableText::ShownText& text : found->second.texts) {
            shown = shown || (text.id == c.text && text.a == 255);
        }
        EXPECT_TRUE(shown) << "label " << c.text << " is up";
        ReadableText::expectReadable(dir / c.picture, found->second, true);
    }
}

}  // namespace
