// The game's program started by hand as a content script's process: it says
// what is wrong with its arguments, or that it was not started by the game
// it names, and runs nothing.
#include "Utilities/ContentScriptProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace ContentScriptByHand {

using Quendal::ContentScriptProcess;

namespace {

struct HandRun {
    int exitCode = -1;
    std::string said;  // standard error
};

HandRun runByHand(const std::string& arguments) {
    const std::string command = std::string(TOVIK_PROGRAM) + " " + ContentScriptProcess::kArgument + " " + arguments +
                                " 2>&1 >/dev/null";
    HandRun out;
    std::FILE* run = popen(command.c_str(), "r");
    if (run == nullptr) return out;
    char chunk[512];
    while (const size_t n = std::fread(chunk, 1, sizeof chunk, run)) out.said.append(chunk, n);
    const int status = pclose(run);
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    return out;
}

}  // namespace

// Run by hand, the script's side says what is wrong and does nothing.
TEST(ContentScriptByHandTest, ArgumentsThatMakeNoRunAreNamed) {
    struct Case {
        const char* arguments;
        const char* says;
    } cases[] = {
        {.arguments = "", .says = "no database named"},
        {.arguments = "--database", .says = "no value for --database"},
        {.arguments = "--speed 3", .says = "unknown argument --speed"},
        {.arguments = "--database a.db --script a.sql --parent 1", .says = "no run number"},
        {.arguments = "--database a.db --script a.sql --parent x --run 1", .says = "not a number for --parent"},
        {.arguments = "--database a.db --parent 1 --run 1", .says = "no script named"},
        {.arguments = "--database a.db --script a.sql --parent 1 --run 1 --own-row ZorbPackState",
         .says = "no value for --own-row"},
    };
    for (const Case& c : cases) {
        const HandRun run = runByHand(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        EXPECT_NE(run.said.find(c.says), std::string::npos) << c.arguments << ":\n" << run.said;
        EXPECT_NE(run.said.find("usage:"), std::string::npos) << c.arguments;
    }
}

// Started by a process that is not its parent (by hand, naming another):
// nothing runs, and it says why.
TEST(ContentScriptByHandTest, ARunThatNamesAnotherParentSaysSoAndDoesNothing) {
    const HandRun run = runByHand("--database a.db --script a.sql --parent 1 --run 5");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.said.find("is not this one's parent; not run"), std::string::npos) << run.said;
}

}  // namespace ContentScriptByHand
