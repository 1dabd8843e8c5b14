// The commands the README and the pages under docs/ give a reader, run as
// written, so a walk-through cannot rot unnoticed. A command runs in a folder
// that stands in for a checkout: the source tree's folders linked in, the test
// build as build/test, and scripts/play starting this build's tovik with the
// arguments it was given (the real script makes a Release build first, which a
// test run has no time for). Everything a command writes lands in that folder.

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fenced blocks marked "sh" in a Markdown text, in order; plain fences
// hold commands a reader adapts, which no test runs.
std::vector<std::string> shellBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    std::string line, block;
    bool inside = false, runnable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside && runnable) blocks.push_back(block);
            runnable = !inside && line == "```sh";
            inside = !inside;
            block.clear();
        } else if (inside) {
            block += line + "\n";
        }
    }
    return blocks;
}

struct CommandCase {
    const char* name;
    const char* page;      // relative to the source tree
    const char* marker;    // the block holding this text; nullptr: the page's first block
    std::vector<const char*> writes;  // files the page says the commands write
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.page << " " << (c.marker ? c.marker : "first"); }

class DocsCommandsTest : public testing::TestWithParam<CommandCase> {
protected:
    // The stand-in checkout; true when it is complete.
    bool makeCheckout() {
        const fs::path source = TOVIK_SOURCE_DIR;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "build" || name == "scripts" || name[0] == '.') continue;
            fs::create_symlink(entry.path(), mRoot / name, error);
            if (error) return false;
        }
        fs::create_directories(mRoot / "build", error);
        // The program is built at the top of its build tree.
        fs::create_directory_symlink(fs::path(TOVIK_PROGRAM).parent_path(), mRoot / "build/test", error);
        fs::create_directories(mRoot / "scripts", error);
        const std::string play = mRoot / "scripts/play";
        std::ofstream(play) << "#!/bin/sh\nexec '" << TOVIK_PROGRAM << "' \"$@\"\n";
        fs::permissions(play, fs::perms::owner_all, error);
        // The game's settings post analytics to a closed loopback port and its
        // default user folder is in here: a run sends nothing and touches no
        // real player's progress.
        fs::create_directories(mRoot / "config/tovik", error);
        std::ofstream(mRoot / "config/tovik/shell.json") << R"({"analyticsEndpoint": "http://127.0.0.1:9/bi"})";
        return !error;
    }

    int runBlock(const std::string& block, std::string& output) {
        const std::string script = mRoot / "commands.sh";
        std::ofstream(script) << "set -eu\n" << block;
        const std::string command = "cd '" + mRoot.path() + "' && XDG_CONFIG_HOME='" + (mRoot / "config") +
                                    "' XDG_DATA_HOME='" + (mRoot / "data") + "' bash " + script + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TestSupport::TempDir mRoot;
};

TEST_P(DocsCommandsTest, RunsAsWrittenAndWritesWhatItSays) {
    const CommandCase& c = GetParam();
    const std::string page = readText(std::string(TOVIK_SOURCE_DIR) + "/" + c.page);
    const std::vector<std::string> blocks = shellBlocks(page);
    std::string block;
    for (const std::string& candidate : blocks) {
        if (c.marker == nullptr || candidate.find(c.marker) != std::string::npos) {
            block = candidate;
            break;
        }
    }
    ASSERT_FALSE(block.empty()) << c.page << " has no runnable block" << (c.marker ? " with " : "")
                                << (c.marker ? c.marker : "");
    for (const char* file : c.writes) ASSERT_NE(page.find(file), std::string::npos) << file << " not named in " << c.page;

    ASSERT_TRUE(makeCheckout());
    std::string output;
    EXPECT_EQ(runBlock(block, output), 0) << block << "\n" << output;
    EXPECT_FALSE(output.empty()) << block;
    for (const char* file : c.writes) {
        const fs::path path = mRoot / file;
        EXPECT_TRUE(fs::is_regular_file(path)) << file << " not written by\n" << block << "\n" << output;
        if (fs::is_regular_file(path)) {
            EXPECT_GT(fs::file_size(path), 100u) << file;
        }
    }
}

std::string caseName(const testing::TestParamInfo<CommandCase>& info) { return info.param.name; }

// The first-level script plays a whole level; it is a suite, and so a test
// process, of its own, which runs beside the others.
INSTANTIATE_TEST_SUITE_P(
    ReadmeFirstLevel, DocsCommandsTest,
    testing::Values(CommandCase{"Script", "README.md", "first_level.txt", {"results.png", "player/tovik.db"}}), caseName);

// The settings page in Japanese, pictured by the README's languages line.
INSTANTIATE_TEST_SUITE_P(
    ReadmeLanguages, DocsCommandsTest,
    testing::Values(
        CommandCase{"SettingsInJapanese", "README.md", "settings_page.txt", {"settings_ja.png", "ja/tovik.db"}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Pages, DocsCommandsTest,
    testing::Values(CommandCase{"ReadmeHeadless", "README.md", "--frames 240", {"menu.png"}},
                    CommandCase{"Engine", "docs/engine.md", nullptr, {"iris/frame_000.png"}},
                    CommandCase{"World", "docs/world.md", nullptr, {"supply_chain.png"}},
                    CommandCase{"Objects", "docs/objects.md", nullptr, {"stars.png"}},
                    CommandCase{"Screens", "docs/screens.md", nullptr, {"demo.png"}},
                    CommandCase{"Data", "docs/data.md", nullptr, {}},
                    CommandCase{"Gameplay", "docs/gameplay.md", nullptr, {"play.png"}},
                    CommandCase{"Services", "docs/services.md", nullptr, {}},
                    CommandCase{"Shell", "docs/shell.md", nullptr, {"menu.png"}},
                    CommandCase{"Tools", "docs/tools.md", nullptr, {"dive.png"}},
                    CommandCase{"Performance", "docs/performance.md", nullptr, {}}),
    caseName);

// Every page under docs/ is linked from the README and opens with a command
// to run; the count keeps the table above in step with the folder.
TEST(DocsPagesTest, EveryPageIsLinkedFromTheReadmeAndHasARunnableFirstCommand) {
    const std::string readme = readText(std::string(TOVIK_SOURCE_DIR) + "/README.md");
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() != ".md") continue;
        ++pages;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(readme.find("(docs/" + name + ")"), std::string::npos) << name << " not linked from the README";
        EXPECT_FALSE(shellBlocks(readText(entry.path().string())).empty()) << name << " has no runnable command";
    }
    EXPECT_EQ(pages, 10);
}

}  // namespace
