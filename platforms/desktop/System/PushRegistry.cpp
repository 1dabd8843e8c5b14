#include "PushRegistry.h"

namespace Tovik {

PushRegistry& PushRegistry::shared() {
    static PushRegistry registry;
    return registry;
}

void PushRegistry::setApplicationIconBadgeNumber(int number) {
    mBadge = number;
    mHistory.push_back(number);
}

void PushRegistry::reset() {
    mBadge = 0;
    mHistory.clear();
}

}  // namespace Tovik
