/*
 * Keeps a byte total, held at zero or above, and the highest value it has reached, which removals
 * do not lower.
 */
#include "MemoryTracker.h"

namespace Quendal {
namespace Audio {

int MemoryTracker::sCurrent = 0;
int MemoryTracker::sPeak = 0;

void MemoryTracker::add(unsigned bytes) {
    sCurrent += static_cast<int>(bytes);
    if (sCurrent > sPeak) sPeak = sCurrent;
}

void MemoryTracker::remove(unsigned bytes) {
    sCurrent -= static_cast<int>(bytes);
    if (sCurrent < 0) sCurrent = 0;
}

}  // namespace Audio
}  // namespace Quendal
