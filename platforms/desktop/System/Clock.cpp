/*
 * Gives the frame loop its ticks, calendar time and pacing, from the system or from a counter that
 * step advances.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace Tovik {

uint64_t Clock::now() const {
    if (mStepped) return mSteppedTicks;
    if (mSource) return mSource();
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

std::time_t Clock::calendarTime() const {
    if (!mStepped) return std::time(nullptr);
    // After 60 steps the difference is 1000000020 ticks, which divides down to one second past the
    // start date.
    return kSteppedCalendarStart + std::time_t((mSteppedTicks - kSteppedStartTicks) / 1000000000u);
}

void Clock::step() {
    if (mStepped) mSteppedTicks += kStepTicks;
}

void Clock::setSource(TimeSource now, Sleeper sleep) {
    mSource = std::move(now);
    mSleep = std::move(sleep);
}

void Clock::waitForNextRefresh() {
    if (mStepped) return;
    const uint64_t current = now();
    const uint64_t due = mLastRefresh + kStepTicks;
    if (mLastRefresh == 0 || current >= due) {
        mLastRefresh = current;
        return;
    }
    if (mSleep) mSleep(due - current);
    else std::this_thread::sleep_for(std::chrono::nanoseconds(due - current));
    // Records the planned time, not the actual wake-up, so oversleeping does not add up over
    // frames.
    mLastRefresh = due;
}

}  // namespace Tovik
