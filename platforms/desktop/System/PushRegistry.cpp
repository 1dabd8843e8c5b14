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

void PushRegistry::registerForRemoteNotificationTypes(int mask) {
    mTypes = mask;
    mRegistrations.push_back("register " + std::to_string(mask));
}

void PushRegistry::unregisterForRemoteNotifications() {
    mTypes = 0;
    mRegistrations.push_back("unregister");
}

void PushRegistry::reset() {
    mBadge = 0;
    mHistory.clear();
    mTypes = 0;
    mRegistrations.clear();
}

}  // namespace Tovik
