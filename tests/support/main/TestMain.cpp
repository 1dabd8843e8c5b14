// The test programs' main: GoogleTest's, with a fresh process's engine state
// before every test (support/FreshProcess.h).

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

namespace {

class FreshProcessListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { TestSupport::resetToFreshProcess(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessListener);
    return RUN_ALL_TESTS();
}
