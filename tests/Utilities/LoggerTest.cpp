/*
 * Checks the logger's threshold and exact output, the local clock and the chained map builder. The
 * logger tests share one static minimum severity, which the fixture sets back to 0 after each test
 * so that a raised threshold cannot silence the next one.
 */
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/Utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

using namespace Quendal;

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override { Logger::mMinimalSeverityToLog = 0; }
};

}  // namespace

TEST_F(LoggerTest, DropsBelowMinimumAndWritesTaggedLine) {
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    Logger::printf("SVK", Logger::SEV_WARN, "quiet %d\n", 1);
    // A severity equal to the minimum is still written.
    Logger::printf("SVK", Logger::SEV_ERROR, "loud %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SVK] ERROR:loud 2\n");
}

TEST_F(LoggerTest, FatalIsOnlyALabel) {
    testing::internal::CaptureStderr();
    Logger::printf("Quendal", Logger::SEV_FATAL, "no newline");
    Logger::printf("Quendal", Logger::SEV_VERBOSE, "!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Quendal] FATAL:no newline[Quendal] VERBOSE:!");
}

TEST_F(LoggerTest, UnknownSeverityStops) {
    EXPECT_DEATH(Logger::printf("X", static_cast<Logger::Severity>(6), "x"), "Unknown severity");
}

TEST(DateTimeTest, LocalTimeAddsZoneOffset) {
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may overwrite the storage that getenv points into.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC-2", 1);  // POSIX sign: two hours east of UTC, no daylight saving
    tzset();
    long local = DateTime::getCurrentUnixLocalTime();
    long now = static_cast<long>(time(nullptr));
    // The two clock reads can fall in different seconds, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(local - now), 7200.0, 2.0);
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(CreateMapTest, ChainsAndOverwrites) {
    // The third pair reuses key 1, so "c" replaces "a" and two entries remain.
    std::map<int, std::string> m = Utilities::create_map<int, std::string>(1, "a")(2, "b")(1, "c");
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1], "c");
}
