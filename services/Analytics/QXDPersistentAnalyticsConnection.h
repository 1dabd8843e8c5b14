#pragma once

#include "Platform/PList.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;
class QXDBackendConnection;
class QXDBackendResponse;
class QXDBacklogManager;
class UserDefaults;

// The outbound queue of the analytics client: turns each event into a
// signed request, starts it when posting is allowed, keeps it until the
// backend accepts it, queues the same event (name, context, second) once,
// and writes what is left to the backlog when the run ends or the
// application is in the background with posting off. The next run sends
// the backlog once, unchanged.
//
// A restored request the backend still does not take is saved again only
// while it is younger than kBacklogMaxAgeSeconds (by its "timestamp") and has
// been tried in fewer than kBacklogMaxRuns runs; an endpoint that never
// answers would otherwise carry every request from run to run for ever.
//
// Main thread only; each list has its own recursive lock, because saving
// may run while the outbound list is held.
class QXDPersistentAnalyticsConnection : public std::enable_shared_from_this<QXDPersistentAnalyticsConnection> {
public:
    static const char* const kFirstTimeUserKey;  // "QXDFirstTimeUser"
    static const char* const kSessionIdentifierKey;  // "SessionIdentifer"
    static const unsigned kInvalidBackgroundTask = 0;
    static constexpr int kBacklogMaxRuns = 5;
    static constexpr double kBacklogMaxAgeSeconds = 7 * 24 * 3600.0;

    struct Setup {
        UserDefaults* defaults = nullptr;  // null: the standard defaults
        MainQueue* mainQueue = nullptr;    // null: the shared main queue
        QXDBacklogManager* backlog = nullptr;  // null: the shared manager
    };

    static std::shared_ptr<QXDPersistentAnalyticsConnection> sharedAnalyticsConnection();
    // A null connection is a programming error: asserted, and answers null.
    static std::shared_ptr<QXDPersistentAnalyticsConnection> initWithBackendConnection(
        std::shared_ptr<QXDBackendConnection> connection, const Setup& setup);
    static std::shared_ptr<QXDPersistentAnalyticsConnection> initWithBackendConnection(
        std::shared_ptr<QXDBackendConnection> connection);
    ~QXDPersistentAnalyticsConnection();

    std::shared_ptr<QXDBackendResponse> analyticsStart(const std::string& name);
    std::shared_ptr<QXDBackendResponse> analyticsEvent(const std::string& name);
    // context null: "data" is the empty text.
    std::shared_ptr<QXDBackendResponse> analyticsEvent(const std::string& name, const PList* context,
                                                       const PList::Dict* fields = nullptr);
    // Only the first call in a run makes a request; it is started whatever canPost says.
    std::shared_ptr<QXDBackendResponse> analyticsEnd(const std::string& name);

    void flushQueue();
    void saveQueue();
    void restoreBacklogQueue();
    void timedQueueFlush();
    void checkForBackgroundTask();

    bool canPost() const { return mCanPost; }
    void setCanPost(bool canPost) { mCanPost = canPost; }
    unsigned backgroundTaskIdentifier() const { return mBackgroundTaskIdentifier; }
    void setBackgroundTaskIdentifier(unsigned identifier) { mBackgroundTaskIdentifier = identifier; }

    std::vector<std::shared_ptr<QXDBackendResponse>> outboundQueue() const;
    std::vector<std::shared_ptr<QXDBackendResponse>> backlogOutboundQueue() const;
    const std::string& sessionID() const { return mSessionID; }
    const std::shared_ptr<QXDBackendConnection>& backendConnection() const { return mBackendConnection; }
    // The pending 5 s flush timer, 0 when none.
    int flushTimer() const { return mFlushTimer; }

private:
    QXDPersistentAnalyticsConnection() = default;

    void addResponseToOutboundQueue_internal(const std::shared_ptr<QXDBackendResponse>& request);
    void handleReturnResponse_internal(const std::shared_ptr<QXDBackendResponse>& request);
    void start_internal(const std::shared_ptr<QXDBackendResponse>& request);
    std::shared_ptr<QXDBackendResponse> queueEvent_internal(const std::string& name,
                                                            const std::optional<std::string>& context,
                                                            const PList::Dict* fields);

    std::vector<std::shared_ptr<QXDBackendResponse>> mOutboundQueue;
    std::vector<std::shared_ptr<QXDBackendResponse>> mBacklogOutboundQueue;
    // Runs that tried each restored request before this one.
    std::map<const QXDBackendResponse*, int> mRestoredRuns;
    mutable std::recursive_mutex mOutboundLock;
    mutable std::recursive_mutex mBacklogLock;
    std::string mSessionID;
    std::shared_ptr<QXDBackendConnection> mBackendConnection;
    bool mCanPost = false;
    unsigned mBackgroundTaskIdentifier = kInvalidBackgroundTask;
    bool mEndSent = false;
    int mFlushTimer = 0;
    UserDefaults* mDefaults = nullptr;
    MainQueue* mMainQueue = nullptr;
    QXDBacklogManager* mBacklog = nullptr;
};

}  // namespace Tovik
