/*
 * Each change of the test's time goes through set(), which keeps mNow and hands the same value to
 * DateTime, so now() and the engine agree.
 */
#include "support/TestClock.h"

#include "Utilities/DateTime.h"

#include <cstdio>
#include <ctime>

namespace TestSupport {

TestClock::TestClock(long unixLocalTime) {
    set(unixLocalTime);
}

TestClock::~TestClock() {
    Quendal::DateTime::_clearCurrentTimeForTesting();
}

void TestClock::set(long unixLocalTime) {
    mNow = unixLocalTime;
    Quendal::DateTime::_setCurrentTimeForTesting(mNow);
}

void TestClock::advance(long seconds) {
    set(mNow + seconds);
}

long TestClock::at(const std::string& dateText) {
    struct tm date = {};
    // Catches any character after the seconds: sscanf then returns 7, not 6, and the text is
    // refused.
    char tail = 0;
    if (std::sscanf(dateText.c_str(), "%d-%d-%d %d:%d:%d%c", &date.tm_year, &date.tm_mon, &date.tm_mday,
                    &date.tm_hour, &date.tm_min, &date.tm_sec, &tail) != 6) {
        return -1;
    }
    // tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11.
    date.tm_year -= 1900;
    date.tm_mon -= 1;
    // The stored date read as if it were UTC, as SQLite does.
    return static_cast<long>(timegm(&date));
}

}  // namespace TestSupport
