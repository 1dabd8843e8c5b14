#include "System/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace {

using Tovik::Clock;

// A window whose driver refused the swap interval: each refresh waits for the
// next 1/60 s of the clock. The clock here is a counter the test moves; the
// sleeps it is asked for are recorded and move it on.
TEST(ClockTest, ALoopNobodyPacesWaitsForTheNextSixtiethOfASecond) {
    struct Step {
        const char* name;
        uint64_t workTicks;   // time spent since the previous refresh returned
        uint64_t sleptTicks;  // the wait asked for
    };
    const uint64_t step = Clock::kStepTicks;
    const Step steps[] = {
        {.name = "first refresh", .workTicks = 0, .sleptTicks = 0},
        {.name = "a quick frame", .workTicks = 5000000, .sleptTicks = step - 5000000},
        {.name = "no work at all", .workTicks = 0, .sleptTicks = step},
        {.name = "a slow frame is not caught up", .workTicks = 40000000, .sleptTicks = 0},
        {.name = "back to the rhythm", .workTicks = 1000000, .sleptTicks = step - 1000000},
        {.name = "exactly one step", .workTicks = step, .sleptTicks = 0},
    };
    uint64_t now = 5000000000ull;
    uint64_t slept = 0;
    Clock clock(false);
    clock.setSource([&] { return now; }, [&](uint64_t ticks) {
        slept += ticks;
        now += ticks;
    });
    for (const Step& s : steps) {
        now += s.workTicks;
        slept = 0;
        clock.waitForNextRefresh();
        EXPECT_EQ(slept, s.sleptTicks) << s.name;
    }

    // A stepped clock (headless runs) never waits; its frames are counted, not timed.
    Clock stepped(true);
    stepped.setSource([&] { return now; }, [&](uint64_t ticks) { slept += ticks; });
    slept = 0;
    for (int i = 0; i < 3; ++i) stepped.waitForNextRefresh();
    EXPECT_EQ(slept, 0u);
}

// The game seeds its random numbers from the calendar at boot: two headless
// runs must get the same seed whenever they start, a window the system's date.
TEST(ClockTest, ASteppedCalendarStartsOnOneDateAndMovesOnlyWithItsSteps) {
    Clock first(true), second(true);
    EXPECT_EQ(first.calendarTime(), second.calendarTime());
    const std::time_t start = first.calendarTime();
    for (int i = 0; i < 59; ++i) first.step();
    EXPECT_EQ(first.calendarTime(), start) << "59 frames are less than a second";
    first.step();
    EXPECT_EQ(first.calendarTime(), start + 1);

    const std::time_t before = std::time(nullptr);
    const std::time_t real = Clock(false).calendarTime();
    EXPECT_GE(real, before);
    EXPECT_LE(real, std::time(nullptr));
}

}  // namespace
