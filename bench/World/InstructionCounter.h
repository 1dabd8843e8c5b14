#pragma once

// Instructions retired by the calling thread in user space, read from the
// kernel's performance counters. Times wander on a shared, loaded machine;
// instruction counts barely do, so the benchmarks report both. Machines that
// give no counter (most virtual ones, or perf_event_paranoid above 2) leave
// the counter invalid, and the benchmarks then say so instead of a figure.

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace BenchSupport {

class InstructionCounter {
public:
    InstructionCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof(attr));
        attr.size = sizeof(attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        mFd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (mFd >= 0 && ioctl(mFd, PERF_EVENT_IOC_ENABLE, 0) != 0) {
            close(mFd);
            mFd = -1;
        }
    }
    ~InstructionCounter() {
        if (mFd >= 0) close(mFd);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool valid() const { return mFd >= 0; }

    // Instructions so far; 0 when invalid.
    uint64_t read() const {
        uint64_t count = 0;
        if (mFd < 0 || ::read(mFd, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) return 0;
        return count;
    }

private:
    int mFd = -1;
};

}  // namespace BenchSupport
