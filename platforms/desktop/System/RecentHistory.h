#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Tovik {

// The shell's recorders (the local ad client's calls, the push registry's
// histories, the link opener's records) stand where the phone's services kept
// nothing, and a program left running for days must not grow them without
// end: each keeps only its latest kRecentHistoryLimit entries, oldest dropped
// first. Tests and the log only ever read the recent ones.
constexpr size_t kRecentHistoryLimit = 256;

template <typename T>
void keepRecent(std::vector<T>& history, T entry) {
    if (history.size() >= kRecentHistoryLimit) {
        history.erase(history.begin(), history.begin() + static_cast<long>(history.size() - kRecentHistoryLimit + 1));
    }
    history.push_back(std::move(entry));
}

}  // namespace Tovik
