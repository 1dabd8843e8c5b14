#include "support/FreshProcess.h"

#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <string>

// An earlier test booted the game, whose start-up raises the log's threshold
// for the rest of its process: the next test still reads the lines a fresh
// process logs (a content-service test looks for its own info line).
TEST(FreshProcessTest, ATestStartsWithTheLogAFreshProcessKeeps) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    TestSupport::resetToFreshProcess();
    testing::internal::CaptureStderr();
    Quendal::Logger::printf("FreshProcessTest", Quendal::Logger::SEV_INFO, "an info line\n");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("an info line"), std::string::npos) << logged;
}
