// Every command the README and the pages under docs/ give a reader, run as
// written in a stand-in for a fresh checkout (DocsCheckout.h), so a
// walk-through cannot rot unnoticed. Each block of commands is a case of its
// own suite, so that the long ones run beside each other; the table below
// names every block, and a test holds the table to the pages.

#include "DocsCheckout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CommandCase {
    const char* name;
    const char* page;    // relative to the source tree
    const char* marker;  // text that only this block of the page holds
    std::vector<const char*> writes;  // files the page says the commands write
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.page << " " << c.marker; }

std::string caseName(const testing::TestParamInfo<CommandCase>& info) { return info.param.name; }

class DocsCommandsTest : public testing::TestWithParam<CommandCase> {};

TEST_P(DocsCommandsTest, RunsAsWrittenAndWritesWhatItSays) {
    const CommandCase& c = GetParam();
    const std::string page = DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/" + c.page);
    const std::string block = DocsCheckout::blockWith(c.page, c.marker);
    ASSERT_FALSE(block.empty()) << c.page << " has no block with " << c.marker;
    for (const char* file : c.writes) ASSERT_NE(page.find(file), std::string::npos) << file << " not named in " << c.page;

    DocsCheckout::Checkout checkout;
    ASSERT_TRUE(checkout.make());
    std::string output;
    EXPECT_EQ(checkout.run(block, output), 0) << block << "\n" << output;
    EXPECT_FALSE(output.empty()) << block;
    for (const char* file : c.writes) {
        const fs::path path = checkout / file;
        EXPECT_TRUE(fs::is_regular_file(path)) << file << " not written by\n" << block << "\n" << output;
        if (fs::is_regular_file(path)) {
            EXPECT_GT(fs::file_size(path), 100u) << file;
        }
    }
}

// The blocks that play whole levels or the whole game: a suite each.
const CommandCase kFirstLevel{"Script", "docs/shell.md", "--dump-frame results.png", {"results.png", "player/tovik.db"}};
const CommandCase kCloud{"Cloud", "docs/shell.md", "cloud_yes.txt", {"A/tovik.db", "a.txt"}};
const CommandCase kPack{"Pack", "docs/shell.md", "LP_ZORB_ONE.txt", {}};
const CommandCase kDeveloper{"Developer", "docs/shell.md", "edit_and_play.txt", {"editor.png", "anim.png"}};
const CommandCase kOutcomes{"Outcomes", "docs/gameplay.md", "dig_to_goal.png", {}};
const CommandCase kStories{"Stories", "docs/gameplay.md", "--trace hero", {}};
const CommandCase kShare{"Share", "docs/shell.md", "share_pack.txt", {"sharer/social/posts.jsonl"}};
// The level browser on a remote folder and the object palette's save.
const CommandCase kLevelBrowser{
    "LevelBrowser", "docs/shell.md", "level_browser.txt", {"cave.png", "u/Tovik/Levels/stars_and_switches.xml"}};
// The settings page in Japanese, pictured on the screens page.
const CommandCase kLanguages{"SettingsInJapanese", "docs/screens.md", "settings_page.txt", {"settings_ja.png", "ja/tovik.db"}};

INSTANTIATE_TEST_SUITE_P(ReadmeFirstLevel, DocsCommandsTest, testing::Values(kFirstLevel), caseName);
INSTANTIATE_TEST_SUITE_P(ReadmeCloud, DocsCommandsTest, testing::Values(kCloud), caseName);
INSTANTIATE_TEST_SUITE_P(ReadmePack, DocsCommandsTest, testing::Values(kPack), caseName);
INSTANTIATE_TEST_SUITE_P(ReadmeDeveloper, DocsCommandsTest, testing::Values(kDeveloper), caseName);
INSTANTIATE_TEST_SUITE_P(GameplayOutcomes, DocsCommandsTest, testing::Values(kOutcomes), caseName);
INSTANTIATE_TEST_SUITE_P(GameplayStories, DocsCommandsTest, testing::Values(kStories), caseName);
INSTANTIATE_TEST_SUITE_P(ShellShare, DocsCommandsTest, testing::Values(kShare), caseName);
INSTANTIATE_TEST_SUITE_P(ReadmeLanguages, DocsCommandsTest, testing::Values(kLanguages), caseName);
INSTANTIATE_TEST_SUITE_P(ShellDeveloper, DocsCommandsTest, testing::Values(kLevelBrowser), caseName);

const std::vector<CommandCase> kPages = {
    {"ReadmeHeadless", "README.md", "--frames 240", {"menu.png"}},
    {"ReadmeScreens", "docs/shell.md", "--screen 521", {"pause.png", "challenges.png", "achievements.png", "show.png"}},
    {"Engine", "docs/engine.md", "transitionframes", {"iris/frame_000.png"}},
    {"World", "docs/world.md", "supply_chain", {"supply_chain.png"}},
    {"WorldFirstGoal", "docs/world.md", "--door-png door.png", {"door.png"}},
    {"Objects", "docs/objects.md", "stars_and_switches", {"stars.png"}},
    {"ObjectsSoftBodies", "docs/objects.md", "soft_bodies 600", {"soft_bodies.png"}},
    {"ObjectsPortal", "docs/objects.md", "objects_portal 1800", {"portal.png"}},
    {"Screens", "docs/screens.md", "SN_LayoutDemo.xml", {"demo.png"}},
    {"ScreensAllKinds", "docs/screens.md", "SN_AllKinds.xml", {"kinds.png"}},
    {"ScreensStack", "docs/screens.md", "screenreplay", {}},
    {"ScreensTouches", "docs/screens.md", "touchscript", {"out.png"}},
    {"ScreensCollectibles", "docs/screens.md", "--out collectibles.png", {"collectibles.png"}},
    {"ScreensSettings",
     "docs/screens.md",
     "sound-off.png",
     {"settings.png", "sound-off.png", "languages.png", "profile.png", "reset.png", "credits.png"}},
    {"ScreensAgeGate", "docs/screens.md", "--boot --user gate", {"gate.png"}},
    {"ScreensPause", "docs/screens.md", "--out pause.png", {"pause.png", "challenges.png", "achievements.png"}},
    {"Data", "docs/data.md", "catalogue", {}},
    {"DataCloudCopy", "docs/data.md", "cloudcopy", {"b.db"}},
    {"Gameplay", "docs/gameplay.md", "goal_basin.png", {"play.png"}},
    {"GameplayBoot", "docs/gameplay.md", "--boot --user tovik-user", {"menu.png"}},
    {"GameplayHub", "docs/gameplay.md", "--screen 515", {"hub.png"}},
    {"GameplayLevelSelect", "docs/gameplay.md", "--screen 517", {"levels.png"}},
    {"GameplayWorldSelect", "docs/gameplay.md", "--screen 535", {"worlds.png", "download.png"}},
    {"GameplayResults", "docs/gameplay.md", "--screen 523", {"popup.png"}},
    {"GameplayDialogues", "docs/gameplay.md", "--screen 506", {"dialogue.png", "backdrop.png", "alert.png"}},
    {"GameplayLoading", "docs/gameplay.md", "--screen 534", {"loading.png"}},
    {"GameplayBalloon", "docs/gameplay.md", "BALLOON_3", {"balloon.png"}},
    {"GameplayNotices", "docs/gameplay.md", "voicelines", {"notice.png"}},
    {"GameplayNavigation", "docs/gameplay.md", "navtrace nav.txt", {}},
    {"GameplayShow", "docs/gameplay.md", "payoff_0.puppetshow", {"show.png"}},
    // The probe's block is that one line.
    {"Services", "docs/services.md", "svc_probe\n", {}},
    {"ServicesPlist", "docs/services.md", "svc_probe plist", {"reply.xml"}},
    {"ServicesAnalytics", "docs/services.md", "svc_analytics_demo", {}},
    {"Shell", "docs/shell.md", "title_menu.txt", {"menu.png"}},
    {"ShellBridge", "docs/shell.md", "--log-messages", {"tovik-user/tovik.db"}},
    {"ShellNotification", "docs/shell.md", "notification.txt", {"notified/tovik.db"}},
    {"ShellReferralStore", "docs/shell.md", "referral_store.txt", {}},
    {"ShellStoryPack", "docs/shell.md", "assetserver --port 8765", {"pack.png"}},
    {"Tools", "docs/tools.md", "charactergen", {"dive.png"}},
    {"ToolsDigScripts", "docs/tools.md", "deep_zigzag 1500", {"zigzag.png", "levels.png"}},
    {"ToolsLevelsim", "docs/tools.md", "objects_machines 600", {}},
    {"ToolsFuzzReplay", "docs/tools.md", "tovik_fuzz_replay", {}},
    {"Performance", "docs/performance.md", "FluidsReference", {}},
};
INSTANTIATE_TEST_SUITE_P(Pages, DocsCommandsTest, testing::ValuesIn(kPages), caseName);

// The walk through every menu is run, as written, by EveryMenuWalkTest,
// which also checks every picture it writes.
const char* const kWalkMarker = "every_menu.txt";

// The README's first block holds the two commands everything starts from:
// the test command is what CI runs (.ci/run), and this run is part of it;
// the play command opens a window and plays until it is closed, so it is
// started on SDL's offscreen driver and must still be playing five seconds on.
const char* const kTopCommands = "./scripts/play\n./scripts/test\n";

TEST(DocsTopCommandsTest, TheTestCommandIsWhatCiRunsAndThePlayCommandKeepsPlaying) {
    ASSERT_EQ(DocsCheckout::commandBlocks(DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/README.md")).at(0),
              kTopCommands);
    EXPECT_NE(DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/.ci/run").find("scripts/test"),
              std::string::npos);
    DocsCheckout::Checkout checkout;
    ASSERT_TRUE(checkout.make());
    std::string output;
    const int status = checkout.run("export SDL_VIDEODRIVER=offscreen\ntimeout 5 ./scripts/play || exit $?\n", output);
    EXPECT_EQ(status, 124) << "124: still playing when the five seconds ran out\n" << output;
}

// The README and every page under docs/, relative to the source tree.
std::vector<std::string> pages() {
    std::vector<std::string> pages = {"README.md"};
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
    }
    return pages;
}

// Every command block of the README and of every page is one the table runs,
// the walk, or the two top commands; a block added to a page without a case
// fails here, as does a case whose block is gone.
TEST(DocsPagesTest, EveryCommandBlockIsRunByATest) {
    std::vector<CommandCase> cases = kPages;
    for (const CommandCase* c : {&kFirstLevel, &kCloud, &kPack, &kDeveloper, &kOutcomes, &kStories, &kShare, &kLanguages,
                                &kLevelBrowser}) {
        cases.push_back(*c);
    }
    int blocks = 0;
    for (const std::string& page : pages()) {
        const std::vector<std::string> found =
            DocsCheckout::commandBlocks(DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/" + page));
        for (const std::string& block : found) {
            ++blocks;
            int runners = 0;
            for (const CommandCase& c : cases) {
                if (page == c.page && block.find(c.marker) != std::string::npos) ++runners;
            }
            if (page == "docs/shell.md" && block.find(kWalkMarker) != std::string::npos) ++runners;
            if (page == "README.md" && block == kTopCommands) ++runners;
            EXPECT_EQ(runners, 1) << page << ":\n" << block;
        }
    }
    for (const CommandCase& c : cases) {
        EXPECT_FALSE(DocsCheckout::blockWith(c.page, c.marker).empty()) << c.name << ": " << c.page << " " << c.marker;
    }
    EXPECT_GE(blocks, int(cases.size()) + 2);
}

// A command shown in an indented block is one no test finds, so none may be
// shown that way: the rule catches one after a paragraph, also once a list
// has ended, and leaves alone a list item's indented paragraph, a fenced
// block's indented line and a paragraph's indented continuation.
TEST(DocsPagesTest, NoPageShowsACommandInAnIndentedBlock) {
    const std::string fixture =
        "How to see it work:\n"
        "\n"
        "    ./scripts/play --script my.txt\n"
        "    build/test/tests/tovik_shell_tests --gtest_filter='Clock*'\n"
        "\n"
        "- a list item\n"
        "\n"
        "    its second paragraph\n"
        "\n"
        "```\n"
        "\n"
        "    indented in a fence\n"
        "```\n"
        "A paragraph after the list\n"
        "    going on\n"
        "\n"
        "    ./scripts/test -R Clock\n";
    EXPECT_EQ(DocsCheckout::indentedBlocks(fixture),
              (std::vector<std::string>{"3:     ./scripts/play --script my.txt", "17:     ./scripts/test -R Clock"}));
    for (const std::string& page : pages()) {
        for (const std::string& start :
             DocsCheckout::indentedBlocks(DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/" + page))) {
            ADD_FAILURE() << page << ":" << start << "\n(a command goes in a fenced block a test runs)";
        }
    }
}

// A command shown inline in running text is one no test runs, unless a block
// the tests run holds it whole: the rule catches a test binary's filter over a
// line break, a tool's command that only a prefix of a block's line or a
// block of another language holds, and CTest by hand, and leaves alone the
// test command's forms, a path and a command a block holds (continued or not).
TEST(DocsPagesTest, EveryInlineCommandIsAWholeCommandOfABlockATestRuns) {
    const std::string fixture =
        "One suite: `build/test/tests/tovik_world_tests\n"
        "--gtest_filter='Fluids*'`, or `ctest -R Fluids`; `./scripts/test -R Settings` runs\n"
        "them all. `build/test/tools/levelsim first_goal 600` leaves `build/test/tests/rays.png`\n"
        "as it was. No block runs `build/test/tools/levelsim first_goal` as such, nor\n"
        "`build/test/tools/layoutdump /Tovik/Data/SN_AllKinds.xml`; the block below runs\n"
        "`./scripts/play --headless --frames 9` over two lines.\n"
        "\n"
        "```sh\n"
        "build/test/tools/levelsim first_goal 600\n"
        "./scripts/play --headless \\\n"
        "    --frames 9\n"
        "```\n"
        "\n"
        "```text\n"
        "build/test/tools/layoutdump /Tovik/Data/SN_AllKinds.xml\n"
        "```\n";
    EXPECT_EQ(DocsCheckout::commandsOutsideBlocks(fixture),
              (std::vector<std::string>{"build/test/tests/tovik_world_tests --gtest_filter='Fluids*'", "ctest -R Fluids",
                                        "build/test/tools/levelsim first_goal",
                                        "build/test/tools/layoutdump /Tovik/Data/SN_AllKinds.xml"}));
    for (const std::string& page : pages()) {
        for (const std::string& command :
             DocsCheckout::commandsOutsideBlocks(DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/" + page))) {
            ADD_FAILURE() << page << ": `" << command
                          << "`\n(a command goes whole in a fenced block a test runs; a test's name in prose)";
        }
    }
}

// Every page under docs/ is linked from the README and opens with a command
// to run; the count keeps the table above in step with the folder.
TEST(DocsPagesTest, EveryPageIsLinkedFromTheReadmeAndHasARunnableFirstCommand) {
    const std::string readme = DocsCheckout::readText(std::string(TOVIK_SOURCE_DIR) + "/README.md");
    int pages = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TOVIK_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() != ".md") continue;
        ++pages;
        const std::string name = entry.path().filename().string();
        EXPECT_NE(readme.find("(docs/" + name + ")"), std::string::npos) << name << " not linked from the README";
        EXPECT_FALSE(DocsCheckout::commandBlocks(DocsCheckout::readText(entry.path().string())).empty())
            << name << " has no command";
    }
    EXPECT_EQ(pages, 10);
}

}  // namespace
