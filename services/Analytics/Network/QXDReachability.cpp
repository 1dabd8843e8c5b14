/*
 * Turns a provider's flag words into the statuses 0, 1 and 2 and posts a notification when a
 * scheduled target may have changed. A status query finds or makes the target's entry in
 * mReachabilityQueries, schedules it if notifications are enabled, hooks this object's change
 * handler into the shared provider and then reads the flags. Enabling notifications schedules
 * nothing by itself, so a status query has to follow before changes are reported. A provider's
 * change leads to changed_internal(), which reads the default route again and posts it beside the
 * status stored last.
 */
#include "Analytics/Network/QXDReachability.h"

#include "AssetDelivery/URLRequest.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ReachabilityProvider.h"

#include <arpa/inet.h>

#include <cassert>

namespace Tovik {

const char* const QXDReachabilityChangedNotification = "QXDReachabilityChangedNotification";
const char* const QXDReachabilityPreviousStatusKey = "previousStatus";
const char* const QXDReachabilityCurrentStatusKey = "currentStatus";

namespace {

const char* const kDefaultRoute = "0.0.0.0";
const char* const kLinkLocal = "169.254.0.0";

bool isDottedAddress(const std::string& text) {
    in_addr address;
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

}  // namespace

QXDReachability& QXDReachability::sharedReachability() {
    static QXDReachability shared;
    return shared;
}

QXDReachability::QXDReachability(NotificationCenter* center) : mCenter(center) {
    // Besides giving the first "previous" status, this read creates the default route's entry,
    // which changed_internal() later dereferences without a check. Notifications are still off
    // here, so the entry starts unscheduled.
    mPreviousNetworkStatus = internetConnectionStatus();
    mSharedObserver = ReachabilityProvider::addSharedObserver(
        [this](const std::shared_ptr<ReachabilityProvider>& provider) { sharedProviderChanged_internal(provider); });
}

QXDReachability::~QXDReachability() {
    ReachabilityProvider::removeSharedObserver(mSharedObserver);
    // Both callbacks capture a bare this, so both must be gone before the object is. The weak
    // pointer locks to null if the provider has already been destroyed, and then there is nothing
    // to clear.
    if (std::shared_ptr<ReachabilityProvider> provider = mListeningTo.lock()) provider->clearChangeHandler(this);
}

bool QXDReachability::isReachableWithoutRequiringConnection(uint32_t flags) {
    // A connection that must first be established counts as unreachable, except over WWAN:
    // Reachable with ConnectionRequired gives false, and adding IsWWAN gives true.
    return (flags & kReachabilityReachable) &&
           (!(flags & kReachabilityConnectionRequired) || (flags & kReachabilityIsWWAN));
}

bool QXDReachability::isNetworkAvailableFlags(uint32_t flags) {
    return isReachableWithoutRequiringConnection(flags) && !(flags & kReachabilityIsDirect);
}

bool QXDReachability::isAdHocWiFiNetworkAvailableFlags(uint32_t flags) {
    return isReachableWithoutRequiringConnection(flags) && (flags & kReachabilityIsDirect);
}

// Entries are not erased while the object lives, so the returned reference stays valid. isAddress
// matters only when the entry is made; callers derive it from the target's text, so one key always
// gets the same value.
QXDReachabilityQuery& QXDReachability::query_internal(const std::string& target, bool isAddress) {
    std::unique_ptr<QXDReachabilityQuery>& query = mReachabilityQueries[target];
    if (!query) query = std::make_unique<QXDReachabilityQuery>(target, isAddress);
    schedule_internal(*query);
    return *query;
}

void QXDReachability::schedule_internal(QXDReachabilityQuery& query) {
    if (!mNetworkStatusNotificationsEnabled) return;
    query.scheduleOnRunLoop();
    std::shared_ptr<ReachabilityProvider> provider = ReachabilityProvider::sharedPointer();
    // One that listened before takes the handler again when whoever took it over has left.
    if (mListeningTo.lock() == provider && provider->hasChangeHandler()) return;
    provider->setChangeHandler([this] { changed_internal(); }, this);
    mListeningTo = provider;
}

// A failed read counts as 0. The caller decides about direct links: for Reachable with IsDirect,
// internetConnectionStatus() passes true and gets 0, while remoteHostStatus() passes false and
// gets 2.
int QXDReachability::statusOf_internal(QXDReachabilityQuery& query, bool directCountsAsNone) {
    uint32_t flags = 0;
    if (!query.readFlags(ReachabilityProvider::shared(), flags) || !isReachableWithoutRequiringConnection(flags)) return 0;
    if (directCountsAsNone && (flags & kReachabilityIsDirect)) return 0;
    return (flags & kReachabilityTransientConnection) ? 1 : 2;
}

int QXDReachability::internetConnectionStatus() { return statusOf_internal(query_internal(kDefaultRoute, true), true); }

int QXDReachability::remoteHostStatus() {
    if (mHostName.empty() && mAddress.empty()) {
        assert(!"No hostName or address specified. Cannot determine reachability.");
        return 0;
    }
    // The host name wins over the address when both are set, and a host written as a dotted
    // address is asked for as an address.
    if (!mHostName.empty()) return statusOf_internal(query_internal(mHostName, isDottedAddress(mHostName)), false);
    if (!isDottedAddress(mAddress)) {
        assert(!"Failed to convert an IP address string to a sockaddr_in");
        return 0;
    }
    return statusOf_internal(query_internal(mAddress, true), false);
}

int QXDReachability::internetConnectionStatusForURL(const std::string& url) {
    std::string host, port;
    // A URL without a host leaves both fields as they were. Otherwise the host stays set, and
    // later remoteHostStatus() calls ask about it too.
    if (!URLRequest::hostOf(url, host, port)) return 0;
    mHostName = host;
    mAddress.clear();
    return remoteHostStatus();
}

int QXDReachability::localWiFiConnectionStatus() {
    uint32_t flags = 0;
    QXDReachabilityQuery& query = query_internal(kLinkLocal, true);
    if (!query.readFlags(ReachabilityProvider::shared(), flags)) return 0;
    // Only 0 or 2 can result, because the transient flag is not looked at here.
    return isAdHocWiFiNetworkAvailableFlags(flags) ? 2 : 0;
}

bool QXDReachability::isHostReachable(const std::string& host) {
    if (host.empty()) return false;
    // A local query bypasses query_internal(), so nothing enters the map and no handler is
    // installed.
    QXDReachabilityQuery oneOff(host, isDottedAddress(host));
    uint32_t flags = 0;
    return oneOff.readFlags(ReachabilityProvider::shared(), flags) && isReachableWithoutRequiringConnection(flags);
}

void QXDReachability::stopListeningForReachabilityChanges() {
    // The provider's handler stays installed, but changed_internal() returns early once no target
    // is scheduled. The enabled flag is untouched, so the next status query schedules its target
    // again.
    for (auto& [target, query] : mReachabilityQueries) query->unschedule();
}

// A provider installed while targets are watched (the play script's
// "network" line, say) is listened to at once, and what it answers counts as a
// change: until now nobody would have heard from it before the next query.
void QXDReachability::sharedProviderChanged_internal(const std::shared_ptr<ReachabilityProvider>& provider) {
    if (!provider || !mNetworkStatusNotificationsEnabled) return;
    bool anyScheduled = false;
    for (auto& [target, query] : mReachabilityQueries) anyScheduled = anyScheduled || query->isScheduledOnRunLoop();
    if (!anyScheduled) return;
    std::shared_ptr<ReachabilityProvider> previous = mListeningTo.lock();
    if (previous && previous != provider) previous->clearChangeHandler(this);
    provider->setChangeHandler([this] { changed_internal(); }, this);
    mListeningTo = provider;
    changed_internal();
}

// Whichever target changed, the notice carries the default route's status
// before and after, and is posted even when the two are equal.
void QXDReachability::changed_internal() {
    bool anyScheduled = false;
    for (auto& [target, query] : mReachabilityQueries) anyScheduled = anyScheduled || query->isScheduledOnRunLoop();
    if (!anyScheduled) return;
    // Reading the existing entry directly, not through internetConnectionStatus(), keeps a change
    // from scheduling the default route when only another target is watched.
    int current = statusOf_internal(*mReachabilityQueries[kDefaultRoute], true);
    PList info = PList::dict();
    info.mutableDict()[QXDReachabilityPreviousStatusKey] = PList::integer(mPreviousNetworkStatus);
    info.mutableDict()[QXDReachabilityCurrentStatusKey] = PList::integer(current);
    // Stored before posting, so an observer that sets off another change gets this status as the
    // previous one.
    mPreviousNetworkStatus = current;
    (mCenter ? *mCenter : NotificationCenter::defaultCenter()).post(QXDReachabilityChangedNotification, this, info);
}

}  // namespace Tovik
