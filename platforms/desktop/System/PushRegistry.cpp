/*
 * Holds the current badge number and registration mask, while the setters log their calls through
 * keepRecent, which drops the oldest entry past 256.
 */
#include "PushRegistry.h"

#include "RecentHistory.h"

namespace Tovik {

PushRegistry& PushRegistry::shared() {
    static PushRegistry registry;
    return registry;
}

void PushRegistry::setApplicationIconBadgeNumber(int number) {
    mBadge = number;
    keepRecent(mHistory, number);
}

void PushRegistry::registerForRemoteNotificationTypes(int mask) {
    mTypes = mask;
    keepRecent(mRegistrations, "register " + std::to_string(mask));
}

void PushRegistry::unregisterForRemoteNotifications() {
    mTypes = 0;
    keepRecent(mRegistrations, std::string("unregister"));
}

// Empties both histories as well, and adds no entry of its own.
void PushRegistry::reset() {
    mBadge = 0;
    mHistory.clear();
    mTypes = 0;
    mRegistrations.clear();
}

}  // namespace Tovik
