#pragma once

#include <vector>

namespace Tovik {

// The application icon's badge number, which the desktop has no place to
// show: every value set is kept, in order, for whoever asks.
class PushRegistry {
public:
    static PushRegistry& shared();

    void setApplicationIconBadgeNumber(int number);
    int applicationIconBadgeNumber() const { return mBadge; }
    const std::vector<int>& badgeHistory() const { return mHistory; }
    void reset();

private:
    int mBadge = 0;
    std::vector<int> mHistory;
};

}  // namespace Tovik
