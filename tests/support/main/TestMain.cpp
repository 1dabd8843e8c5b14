// The test programs' main: GoogleTest's, with a fresh process's engine state
// before every test (support/FreshProcess.h).

#include "support/FreshProcess.h"

#include "Utilities/ContentScriptProcess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class FreshProcessListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { TestSupport::resetToFreshProcess(); }
};

}  // namespace

int main(int argc, char** argv) {
    // Started as a content script's process, a test binary would run every
    // test again; the game's program is the one that runs scripts.
    if (argc > 1 && std::strcmp(argv[1], Quendal::ContentScriptProcess::kArgument) == 0) return 2;
    Quendal::ContentScriptProcess::setProgram(TOVIK_PROGRAM);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessListener);
    return RUN_ALL_TESTS();
}
