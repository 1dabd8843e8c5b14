#pragma once

namespace Quendal {

// A hook the shell calls at start-up; there is no profiling in the shipped game.
class ProfileTimer {
public:
    static void reserve(unsigned int count) { (void)count; }
};

}  // namespace Quendal
