/*
 * Queues analytics events until the backend accepts them and carries the rest over to later runs
 * through the backlog manager. The backend connection builds each new event, which is started if
 * posting is allowed and put in the outbound queue; an accepted answer takes it out again. A save
 * writes both queues to disk. A restore puts one stored file's requests in a second queue, and
 * when that empties, the next restore is asked for. Each queue has its own recursive mutex, and
 * the background task identifier decides when answers and new events cause a save.
 */
#include "Analytics/QXDPersistentAnalyticsConnection.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Analytics/Network/QXDDevice.h"
#include "Analytics/Network/QXDJSON.h"
#include "Analytics/QXDBacklogManager.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"
#include "Platform/UserDefaults.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace Tovik {

const char* const QXDPersistentAnalyticsConnection::kFirstTimeUserKey = "QXDFirstTimeUser";
const char* const QXDPersistentAnalyticsConnection::kSessionIdentifierKey = "SessionIdentifer";

namespace {

// Held weakly, so the shared access does not keep the connection alive: it yields null once the
// last owner has let go.
std::weak_ptr<QXDPersistentAnalyticsConnection>& sharedConnection() {
    static std::weak_ptr<QXDPersistentAnalyticsConnection> connection;
    return connection;
}

// The pointer leads into the request's own parameters, so it must not be kept longer than the
// request. A missing key gives null.
const PList* field(const std::shared_ptr<QXDBackendResponse>& request, const char* key) {
    auto found = request->params().find(key);
    return found == request->params().end() ? nullptr : &found->second;
}

bool sameField(const PList* a, const PList* b) {
    // Two missing fields are equal; a missing and a present one are not.
    if (!a || !b) return a == b;
    return *a == *b;
}

void removeFrom(std::vector<std::shared_ptr<QXDBackendResponse>>& list, const std::shared_ptr<QXDBackendResponse>& item,
                bool& removed) {
    // Compares pointers, not contents, so only this very request is removed and not another with
    // the same fields.
    auto found = std::find(list.begin(), list.end(), item);
    removed = found != list.end();
    if (removed) list.erase(found);
}

// Seconds since 1970 of a request's "timestamp"; NaN when it holds no number,
// so a request of unknown age is kept by its runs alone.
double sentAt(const PList* stamp) {
    if (!stamp) return NAN;
    if (stamp->is(PList::Type::Integer) || stamp->is(PList::Type::Real)) return stamp->realValue(stamp->integerValue());
    const std::string& text = stamp->stringValue();
    char* end = nullptr;
    double seconds = strtod(text.c_str(), &end);
    // strtod leaves end at the start when it converts nothing, which tells "abc" (NaN) from a real
    // "0".
    return end != text.c_str() ? seconds : NAN;
}

}  // namespace

std::shared_ptr<QXDPersistentAnalyticsConnection> QXDPersistentAnalyticsConnection::sharedAnalyticsConnection() {
    return sharedConnection().lock();
}

std::shared_ptr<QXDPersistentAnalyticsConnection> QXDPersistentAnalyticsConnection::initWithBackendConnection(
    std::shared_ptr<QXDBackendConnection> connection, const Setup& setup) {
    // The assertion stops debug builds; where NDEBUG removes it, the test below logs and returns
    // null instead.
    assert(connection && "FAIL: initWithBackendConnection: called with a nil parameter!");
    if (!connection) {
        ServiceLog::log("QXDPersistentAnalyticsConnection", "FAIL: initWithBackendConnection: called with a nil parameter!");
        return nullptr;
    }
    std::shared_ptr<QXDPersistentAnalyticsConnection> queue(new QXDPersistentAnalyticsConnection());
    queue->mBackendConnection = std::move(connection);
    queue->mSessionID = queue->mBackendConnection->sessionID();
    // Members left unset in the setup fall back to the shared instances. They are kept as plain
    // pointers, so whatever the setup names must outlive this object, whose destructor still uses
    // the main queue.
    queue->mDefaults = setup.defaults ? setup.defaults : &UserDefaults::standard();
    queue->mMainQueue = setup.mainQueue ? setup.mainQueue : &MainQueue::shared();
    queue->mBacklog = setup.backlog ? setup.backlog : &QXDBacklogManager::sharedBacklogManager();
    // A later call replaces the shared connection; the earlier one lives on for as long as its
    // owners hold it.
    sharedConnection() = queue;
    return queue;
}

std::shared_ptr<QXDPersistentAnalyticsConnection> QXDPersistentAnalyticsConnection::initWithBackendConnection(
    std::shared_ptr<QXDBackendConnection> connection) {
    return initWithBackendConnection(std::move(connection), Setup());
}

QXDPersistentAnalyticsConnection::~QXDPersistentAnalyticsConnection() {
    if (mFlushTimer) mMainQueue->invalidate(mFlushTimer);
    // Requests still travelling must not call back into a queue that is gone.
    for (auto* list : {&mOutboundQueue, &mBacklogOutboundQueue})
        for (const auto& request : *list) request->clearReturnTarget();
}

void QXDPersistentAnalyticsConnection::start_internal(const std::shared_ptr<QXDBackendResponse>& request) {
    // Held weakly because this object's queues own the request: a shared pointer in its callback
    // could keep both alive through each other. An answer that comes after the queue is gone does
    // nothing.
    std::weak_ptr<QXDPersistentAnalyticsConnection> weak = weak_from_this();
    request->returnTarget([weak](const std::shared_ptr<QXDBackendResponse>& response, const PList*) {
        if (auto queue = weak.lock()) queue->handleReturnResponse_internal(response);
    });
}

std::shared_ptr<QXDBackendResponse> QXDPersistentAnalyticsConnection::queueEvent_internal(
    const std::string& name, const std::optional<std::string>& context, const PList::Dict* fields) {
    std::shared_ptr<QXDBackendResponse> request = mBackendConnection->callAnalyticsRemoteMethod(name, context, fields);
    // Without permission to post, the request is only queued; flushQueue starts it later, as it
    // does any queued request not in flight.
    if (mCanPost) start_internal(request);
    addResponseToOutboundQueue_internal(request);
    return request;
}

std::shared_ptr<QXDBackendResponse> QXDPersistentAnalyticsConnection::analyticsEvent(const std::string& name) {
    return queueEvent_internal(name, std::nullopt, nullptr);
}

std::shared_ptr<QXDBackendResponse> QXDPersistentAnalyticsConnection::analyticsEvent(const std::string& name,
                                                                                     const PList* context,
                                                                                     const PList::Dict* fields) {
    return queueEvent_internal(name, QXDJSON::JSONStringFromDictionary(context), fields);
}

std::shared_ptr<QXDBackendResponse> QXDPersistentAnalyticsConnection::analyticsEnd(const std::string& name) {
    // The end event goes out once per connection object; further calls return null.
    if (mEndSent) return nullptr;
    mEndSent = true;
    std::shared_ptr<QXDBackendResponse> request = mBackendConnection->callAnalyticsRemoteMethod(name, std::nullopt);
    // Started whether or not posting is allowed, unlike the other events.
    start_internal(request);
    addResponseToOutboundQueue_internal(request);
    return request;
}

std::shared_ptr<QXDBackendResponse> QXDPersistentAnalyticsConnection::analyticsStart(const std::string& name) {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    PList::Dict parameters;
    parameters["app_version"] = PList::string(environment.bundleVersion);
    parameters["QXDLibVersion"] = PList::string("3.1.5");
    parameters["bundle_id"] = PList::string(environment.bundleIdentifier);
    parameters["model"] = PList::string(environment.model);
    parameters["os_version"] = PList::string(environment.systemVersion);
    parameters["machine"] = PList::string(QXDDevice::currentDevice().machineIdentifier());
    parameters["tag"] = PList::string("clicked_link");
    // Must be read before the key is set further down: the first start reports 1 and later ones 0.
    // The key is set once the event is queued, without waiting for the backend to accept it.
    parameters["is_new_user"] = PList::integer(mDefaults->hasKey(kFirstTimeUserKey) ? 0 : 1);
    parameters["session_hash"] = PList::string(mSessionID);
    std::shared_ptr<QXDBackendResponse> request =
        mBackendConnection->callInitialAnalyticsRemoteMethod(name, parameters);
    if (mCanPost) start_internal(request);
    addResponseToOutboundQueue_internal(request);
    mDefaults->setInteger(kFirstTimeUserKey, 1);
    mDefaults->synchronize();
    return request;
}

void QXDPersistentAnalyticsConnection::addResponseToOutboundQueue_internal(
    const std::shared_ptr<QXDBackendResponse>& request) {
    std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
    // A queued request with the same method, timestamp and data makes the new one a duplicate.
    // When the new request has no data, that field is not compared, so a queued one that has data
    // can match as well.
    const PList* data = field(request, "data");
    bool same = std::any_of(mOutboundQueue.begin(), mOutboundQueue.end(), [&](const auto& queued) {
        return sameField(field(queued, "method"), field(request, "method")) &&
               (!data || sameField(field(queued, "data"), data)) &&
               sameField(field(queued, "timestamp"), field(request, "timestamp"));
    });
    if (!same) mOutboundQueue.push_back(request);
    // saveQueue takes this lock a second time, which the recursive mutex allows, and also the
    // backlog lock. Code that waited for the outbound lock while holding the backlog lock could
    // therefore deadlock with this path.
    if (mBackgroundTaskIdentifier != kInvalidBackgroundTask && !mCanPost) saveQueue();
}

void QXDPersistentAnalyticsConnection::handleReturnResponse_internal(const std::shared_ptr<QXDBackendResponse>& request) {
    // A request that was not accepted stays in its queue, where a later flush, restore or save
    // finds it.
    if (request->ok()) {
        bool removed = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
            removeFrom(mOutboundQueue, request, removed);
        }
        bool backlogEmptied = false;
        bool removedFromBacklog = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
            removeFrom(mBacklogOutboundQueue, request, removedFromBacklog);
            if (removedFromBacklog) mRestoredRuns.erase(request.get());
            backlogEmptied = removedFromBacklog && mBacklogOutboundQueue.empty();
        }
        // This run's saved file must not hold a request the backend has now
        // taken, or the next run would send it again.
        if ((removed || removedFromBacklog) && !mBacklog->sessionFiles().empty() &&
            mBackgroundTaskIdentifier == kInvalidBackgroundTask)
            saveQueue();
        // The next stored file is asked for only when the last restored request has been accepted.
        if (backlogEmptied) restoreBacklogQueue();
    }
    // While a background task is set, the save is left to this line, which also runs after a
    // refused request.
    if (mBackgroundTaskIdentifier != kInvalidBackgroundTask) saveQueue();
}

void QXDPersistentAnalyticsConnection::flushQueue() {
    if (!mCanPost) return;
    std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
    // A request still travelling is left alone: starting it again could have
    // the backend count the event twice.
    std::vector<std::shared_ptr<QXDBackendResponse>> queued = mOutboundQueue;
    // The loop runs over a copy because a request answered during its start would be erased from
    // mOutboundQueue in the middle of the iteration.
    for (const auto& request : queued)
        if (!request->inFlight()) start_internal(request);
}

void QXDPersistentAnalyticsConnection::saveQueue() {
    // restoreBacklogQueue compares this identifier with its own to tell a save of this run from
    // one of an earlier run.
    mDefaults->setString(kSessionIdentifierKey, mSessionID);
    mDefaults->synchronize();
    // Restored requests not yet accepted are kept too (their file is gone),
    // as long as they are young enough and have not been tried too often.
    std::vector<PList::Dict> unsent;
    // Filled in step with unsent: the backlog manager ignores the tries when the two lengths
    // differ.
    std::vector<int> runs;
    size_t dropped = 0;
    const double now = QXDBackendConnection::now();
    {
        std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
        for (const auto& request : mBacklogOutboundQueue) {
            auto before = mRestoredRuns.find(request.get());
            // Adds this run to the stored number, so a request restored with 1 is saved with 2.
            // The sum is not written back to mRestoredRuns, so several saves in one run still
            // count that run once.
            int tried = (before == mRestoredRuns.end() ? 1 : before->second) + 1;
            double sent = sentAt(field(request, "timestamp"));
            bool old = std::isfinite(sent) && now - sent >= kBacklogMaxAgeSeconds;
            if (tried >= kBacklogMaxRuns || old) {
                // Dropped from the save only. The request stays in the queue and may still be
                // accepted during this run.
                ++dropped;
                continue;
            }
            unsent.push_back(request->params());
            runs.push_back(tried);
        }
    }
    {
        // New requests follow the restored ones, which puts the older ones at the front, where the
        // backlog limit drops first.
        std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
        for (const auto& request : mOutboundQueue) {
            unsent.push_back(request->params());
            runs.push_back(1);
        }
    }
    if (dropped)
        ServiceLog::log("QXDPersistentAnalyticsConnection",
                        "not keeping %zu analytics requests tried in %d runs or older than %.0f days", dropped,
                        kBacklogMaxRuns, kBacklogMaxAgeSeconds / 86400.0);
    // Called even when nothing is unsent, since an empty save removes this run's earlier files.
    mBacklog->saveParametersToBacklog(unsent, runs);
    checkForBackgroundTask();
}

void QXDPersistentAnalyticsConnection::restoreBacklogQueue() {
    // A matching identifier means the last save was made by this run, whose requests are still in
    // memory, so no file is read. A flush follows in five seconds instead; a repeated call
    // replaces the timer, so only the last one counts.
    if (mDefaults->stringForKey(kSessionIdentifierKey) == mSessionID) {
        if (mFlushTimer) mMainQueue->invalidate(mFlushTimer);
        std::weak_ptr<QXDPersistentAnalyticsConnection> weak = weak_from_this();
        mFlushTimer = mMainQueue->addTimer(mMainQueue->now() + 5.0, 0.0, [weak] {
            if (auto queue = weak.lock()) queue->timedQueueFlush();
        });
        return;
    }
    if (!mCanPost) return;
    std::vector<PList::Dict> stored;
    std::vector<int> runs;
    // The result needs no check: on failure stored is empty, and the code below still restarts
    // restored requests that are no longer in flight.
    mBacklog->restoreQueueFromBacklog(stored, runs);
    std::vector<std::shared_ptr<QXDBackendResponse>> toStart;
    {
        std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
        for (size_t i = 0; i < stored.size(); ++i)
            if (auto request = QXDBackendConnection::callAnalyticsRemoteMethodWithPOSTData(stored[i])) {
                mBacklogOutboundQueue.push_back(request);
                // The key is a plain address that does not keep the request alive; the queue does,
                // so both entries are removed together on acceptance.
                mRestoredRuns[request.get()] = i < runs.size() ? runs[i] : 1;
            }
        for (const auto& request : mBacklogOutboundQueue)
            if (!request->inFlight()) toStart.push_back(request);
    }
    // Started only after the backlog lock is released: an answer arriving at once takes the
    // outbound lock first, and holding the backlog lock then would reverse the order used when an
    // event is added.
    for (const auto& request : toStart) start_internal(request);
}

void QXDPersistentAnalyticsConnection::timedQueueFlush() {
    if (mFlushTimer) mMainQueue->invalidate(mFlushTimer);
    // Zero means no timer, so neither the destructor nor a later restore cancels this one again.
    mFlushTimer = 0;
    flushQueue();
}

void QXDPersistentAnalyticsConnection::checkForBackgroundTask() {
    // Each save ends here, so it also ends the background state, and later answers no longer save
    // for that reason until an identifier is set again.
    mBackgroundTaskIdentifier = kInvalidBackgroundTask;
}

std::vector<std::shared_ptr<QXDBackendResponse>> QXDPersistentAnalyticsConnection::outboundQueue() const {
    // The list is copied under the lock, so the caller can go through it without holding one; the
    // requests in it are still the shared objects.
    std::lock_guard<std::recursive_mutex> lock(mOutboundLock);
    return mOutboundQueue;
}

std::vector<std::shared_ptr<QXDBackendResponse>> QXDPersistentAnalyticsConnection::backlogOutboundQueue() const {
    std::lock_guard<std::recursive_mutex> lock(mBacklogLock);
    return mBacklogOutboundQueue;
}

}  // namespace Tovik
