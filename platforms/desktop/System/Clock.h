#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace Tovik {

// The frame loop's tick counter, standing where the phone read its absolute
// time. A tick is one nanosecond (timebase 1/1). The real clock reads the
// monotonic clock; a stepped clock only moves when told to, by exactly one
// frame of 1/60 s, so a headless run draws the same frames on any machine.
class Clock {
public:
    static constexpr uint64_t kStepTicks = 16666667;  // 1/60 s
    static constexpr uint32_t kTimebaseNumerator = 1;
    static constexpr uint32_t kTimebaseDenominator = 1;

    explicit Clock(bool stepped) : mStepped(stepped) {}

    uint64_t now() const;
    // A stepped clock moves on by one frame; the real one ignores it.
    void step();
    bool isStepped() const { return mStepped; }

    // The calendar time in seconds since the epoch, from which the game seeds
    // its random numbers at boot. The real clock reads the system's; a stepped
    // clock starts on a fixed date and moves with its own steps, so a headless
    // run's random choices (a spout's scatter, a menu's drift) repeat.
    std::time_t calendarTime() const;

    // Keeps a window's loop to one refresh every 1/60 s where nothing else
    // does (the driver refused the swap interval, or no frame is drawn):
    // sleeps until one step after the previous refresh, or returns at once
    // when that time has already passed, without catching up on a slow frame.
    // A stepped clock never waits.
    void waitForNextRefresh();

    // Where the real clock reads its time and how it sleeps; tests give their own.
    typedef std::function<uint64_t()> TimeSource;
    typedef std::function<void(uint64_t ticks)> Sleeper;
    void setSource(TimeSource now, Sleeper sleep);

private:
    bool mStepped;
    TimeSource mSource;
    Sleeper mSleep;
    uint64_t mLastRefresh = 0;  // 0 before the first wait
    // Starts a second in, as a device's clock is long past zero when the game
    // starts: the first frame's interval from a previous time of 0 is then
    // capped, as it is on the device.
    static constexpr uint64_t kSteppedStartTicks = 1000000000;
    uint64_t mSteppedTicks = kSteppedStartTicks;
    // 2024-01-01 00:00:00 UTC: the stepped clock's calendar at its first tick.
    static constexpr std::time_t kSteppedCalendarStart = 1704067200;
};

}  // namespace Tovik
