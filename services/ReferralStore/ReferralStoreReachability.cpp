/*
 * Relays the shared reachability's change notice under the store's own name, with this object as
 * the sender, while the notifier runs. mObserver holds the registration, and zero means stopped,
 * so a repeated start or stop does nothing.
 */
#include "ReferralStore/ReferralStoreReachability.h"

#include "Analytics/Network/QXDReachability.h"
#include "Platform/NotificationCenter.h"

namespace Tovik {

const char* const ReferralStoreReachability::kChangedNotification = "NetworkReachabilityChangedNotification";

ReferralStoreReachability::ReferralStoreReachability(NotificationCenter* center)
    : mCenter(center != nullptr ? *center : NotificationCenter::defaultCenter()) {}

ReferralStoreReachability::~ReferralStoreReachability() { stopNotifier(); }

void ReferralStoreReachability::startNotifier() {
    // A second registration would overwrite the first one's id, leaving an observer nobody can
    // remove whose captured this could outlive the object.
    if (mObserver != 0) return;
    QXDReachability& shared = QXDReachability::sharedReachability();
    shared.setNetworkStatusNotificationsEnabled(true);
    shared.internetConnectionStatus();  // watches the default route from now on
    mObserver = mCenter.addObserver(QXDReachabilityChangedNotification, nullptr, [this](const PostedNotification&) {
        mCenter.post(kChangedNotification, this);
    });
}

void ReferralStoreReachability::stopNotifier() {
    if (mObserver == 0) return;
    mCenter.removeObserver(mObserver);
    mObserver = 0;
}

int ReferralStoreReachability::currentReachabilityStatus() const {
    return QXDReachability::sharedReachability().internetConnectionStatus();
}

}  // namespace Tovik
