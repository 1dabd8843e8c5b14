#pragma once

// levelsim as the tests run it: a level file played for a number of steps.
// For a test binary built with the levelsim's path (TOVIK_LEVELSIM).

#include <cstdio>
#include <string>

namespace TestSupport {

// The output of a levelsim run of a level file (its terrain image beside
// it), whose last lines are "won 0|1", "lost 0|1". more: levelsim's options
// (a dig script).
inline std::string simulateLevel(const std::string& levelImage, int steps, const std::string& more = std::string()) {
    const std::string command =
        std::string(TOVIK_LEVELSIM) + " " + levelImage + " " + std::to_string(steps) + " " + more + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

}  // namespace TestSupport
