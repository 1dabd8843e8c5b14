#pragma once

#include "Analytics/Network/QXDReachabilityQuery.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Tovik {

class NotificationCenter;
class ReachabilityProvider;

extern const char* const QXDReachabilityChangedNotification;  // "QXDReachabilityChangedNotification"
extern const char* const QXDReachabilityPreviousStatusKey;    // "previousStatus"
extern const char* const QXDReachabilityCurrentStatusKey;     // "currentStatus"

// The network status 0 (none), 1 (carrier) or 2 (anything else) of the
// default route, of a host or of an address, read from the process's
// ReachabilityProvider, and "QXDReachabilityChangedNotification" when a
// scheduled target changes. Main thread only.
//
// The shell's boot (once it exists) does what its start-up asks: observe the
// notification with its reachabilityStatusChanged:, then
//   QXDReachability& r = QXDReachability::sharedReachability();
//   r.setNetworkStatusNotificationsEnabled(true);
//   r.setHostName(<the probe host of its settings>);
//   r.remoteHostStatus();
class QXDReachability {
public:
    static QXDReachability& sharedReachability();

    // center: where the notification goes; null for the default centre.
    explicit QXDReachability(NotificationCenter* center = nullptr);
    // Leaves the provider it listens to: the provider may outlive it and still
    // have a change on its way.
    ~QXDReachability();
    QXDReachability(const QXDReachability&) = delete;
    QXDReachability& operator=(const QXDReachability&) = delete;

    int internetConnectionStatus();
    // Status of hostName, else of address; one of them must be set.
    int remoteHostStatus();
    // Sets hostName to the URL's host and clears address; 0 for a URL without host.
    int internetConnectionStatusForURL(const std::string& url);
    // 2 when the link-local network is reachable directly, else 0.
    int localWiFiConnectionStatus();
    // A one-off question: registers nothing and changes no field.
    bool isHostReachable(const std::string& host);

    void setHostName(const std::string& hostName) { mHostName = hostName; }
    const std::string& hostName() const { return mHostName; }
    void setAddress(const std::string& address) { mAddress = address; }
    void setNetworkStatusNotificationsEnabled(bool enabled) { mNetworkStatusNotificationsEnabled = enabled; }
    bool networkStatusNotificationsEnabled() const { return mNetworkStatusNotificationsEnabled; }
    void stopListeningForReachabilityChanges();

    // The rules on one flag word.
    static bool isReachableWithoutRequiringConnection(uint32_t flags);
    static bool isNetworkAvailableFlags(uint32_t flags);
    static bool isAdHocWiFiNetworkAvailableFlags(uint32_t flags);

private:
    QXDReachabilityQuery& query_internal(const std::string& target, bool isAddress);
    void schedule_internal(QXDReachabilityQuery& query);
    int statusOf_internal(QXDReachabilityQuery& query, bool directCountsAsNone);
    void changed_internal();
    void sharedProviderChanged_internal(const std::shared_ptr<ReachabilityProvider>& provider);

    NotificationCenter* mCenter;
    bool mNetworkStatusNotificationsEnabled = false;
    std::string mHostName;
    std::string mAddress;
    std::map<std::string, std::unique_ptr<QXDReachabilityQuery>> mReachabilityQueries;
    int mPreviousNetworkStatus = 0;
    // The provider whose change handler leads here; a newly shared one takes
    // the handler over as it is installed.
    std::weak_ptr<ReachabilityProvider> mListeningTo;
    int mSharedObserver = 0;
};

}  // namespace Tovik
