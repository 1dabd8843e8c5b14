#pragma once

#include <cstdint>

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

private:
    bool mStepped;
    // Starts a second in, as a device's clock is long past zero when the game
    // starts: the first frame's interval from a previous time of 0 is then
    // capped, as it is on the device.
    uint64_t mSteppedTicks = 1000000000;
};

}  // namespace Tovik
