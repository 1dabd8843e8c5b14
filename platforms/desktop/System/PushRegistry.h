#pragma once

#include <string>
#include <vector>

namespace Tovik {

// The application icon's badge number, which the desktop has no place to
// show: the values set are kept, in order, for whoever asks (the latest 256).
// The same for the remote-notification registration: the desktop has no push
// service, so a registration is only remembered ("register 6", "unregister").
class PushRegistry {
public:
    // Remote-notification types, as the mask of registerForRemoteNotificationTypes.
    enum : int { kTypeBadge = 1, kTypeSound = 2, kTypeAlert = 4 };

    static PushRegistry& shared();

    void registerForRemoteNotificationTypes(int mask);
    void unregisterForRemoteNotifications();
    // The mask of the last registration, 0 after an unregistration.
    int registeredTypes() const { return mTypes; }
    const std::vector<std::string>& registrationHistory() const { return mRegistrations; }

    void setApplicationIconBadgeNumber(int number);
    int applicationIconBadgeNumber() const { return mBadge; }
    const std::vector<int>& badgeHistory() const { return mHistory; }
    void reset();

private:
    int mBadge = 0;
    std::vector<int> mHistory;
    int mTypes = 0;
    std::vector<std::string> mRegistrations;
};

}  // namespace Tovik
