#pragma once

#include <string>

namespace TestSupport {

// Fixes the engine's clock (DateTime::getCurrentUnixLocalTime) for one test.
// Times are local-shifted seconds, the form in which the database's
// strftime('%s', date) reads a stored local date, so a test states its "now"
// the same way the rows state their dates and never depends on the machine's
// time zone. The override ends with the object.
//
//   TestSupport::TestClock clock(TestClock::at("2026-12-20 00:00:00"));
//   clock.advance(-1);
class TestClock {
public:
    explicit TestClock(long unixLocalTime);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(long unixLocalTime);
    void advance(long seconds);
    long now() const { return mNow; }

    // "YYYY-MM-DD HH:MM:SS" as local-shifted seconds (what strftime('%s', date)
    // answers); -1 for text of another form.
    static long at(const std::string& dateText);

private:
    long mNow = 0;
};

}  // namespace TestSupport
