#include "Clock.h"

#include <chrono>

namespace Tovik {

uint64_t Clock::now() const {
    if (mStepped) return mSteppedTicks;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

void Clock::step() {
    if (mStepped) mSteppedTicks += kStepTicks;
}

}  // namespace Tovik
