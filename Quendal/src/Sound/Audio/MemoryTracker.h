#pragma once

namespace Quendal {
namespace Audio {

// Bytes the audio layer holds across all systems, for Memory_GetStats.
class MemoryTracker {
public:
    static void add(unsigned bytes);
    static void remove(unsigned bytes);
    static int current() { return sCurrent; }
    static int peak() { return sPeak; }

private:
    static int sCurrent;
    static int sPeak;
};

}  // namespace Audio
}  // namespace Quendal
