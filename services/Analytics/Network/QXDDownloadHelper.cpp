/*
 * Follows bursts of transfers and runs background HEAD requests during slow ones. A count going
 * from zero to one posts a decision to the main thread; if it enables the burst, later starts and
 * received data keep pushing a timer back. When the timer fires the threads start, and the count's
 * return to zero posts the stop. mDataLock guards the count, the state and the thread list, while
 * the suspend count is atomic so that the threads can read it without the lock.
 */
#include "Analytics/Network/QXDDownloadHelper.h"

#include "Analytics/Network/QXDNetworkSettings.h"
#include "Analytics/Network/QXDReachability.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/UserDefaults.h"

#include <cassert>
#include <chrono>
#include <cstdlib>

namespace Tovik {

const char* const QXDDownloadHelper::kQXDDownloadHelperKey = "kQXDDownloadHelperKey";

namespace {

// The timer's parked fire date and interval: never, in practice.
const double kDistantFuture = 1e300;
const double kTrafficDelay = 5.0;
const double kRoundSeconds = 0.5;

}  // namespace

// Never deleted, so the destructor and its thread joins do not run at process exit.
QXDDownloadHelper& QXDDownloadHelper::sharedDownloadHelper() {
    static QXDDownloadHelper* shared = [] {
        Setup setup;
        setup.networkStatus = [] { return QXDReachability::sharedReachability().internetConnectionStatus(); };
        setup.trafficHost = QXDNetworkSettings::shared().trafficHost;
        return new QXDDownloadHelper(setup);
    }();
    return *shared;
}

QXDDownloadHelper::QXDDownloadHelper(const Setup& setup)
    : mMainQueue(setup.mainQueue ? *setup.mainQueue : MainQueue::shared()),
      mDefaults(setup.defaults ? *setup.defaults : UserDefaults::standard()),
      mNetworkStatus(setup.networkStatus),
      mTrafficHost(setup.trafficHost) {
    assert(mMainQueue.isMainThread() && "Expect to be on main thread!");
    // The timer is made once, parked, and afterwards only moved: resetTrafficCheck brings it near
    // and stopTrafficCheck parks it again.
    mStartTrafficTimer = mMainQueue.addTimer(kDistantFuture, kDistantFuture, [this] { startTraffic(); });
}

QXDDownloadHelper::~QXDDownloadHelper() {
    // The threads run on this object and must be joined before its members go; destroying a
    // joinable std::thread would also end the process.
    stopTrafficCheck();
    mMainQueue.invalidate(mStartTrafficTimer);
}

void QXDDownloadHelper::incrementDownloadCount() {
    std::lock_guard<std::mutex> lock(mDataLock);
    bool firstOfBurst = mDownloadCount == 0;
    ++mDownloadCount;
    // Only the first transfer of a burst asks for a decision; later ones use its result. With
    // starts at 0, 1 and 2 s and no data, the timer is set for 5, then 6, then 7 s.
    if (firstOfBurst) mMainQueue.post([this] { decideEnabled_internal(); });
    else if (mEnabled) mMainQueue.post([this] { resetTrafficCheck(); });
}

// Main thread: the burst is enabled when the option is on, the network is a
// plain one, nothing suspended it and there is a host to talk to.
void QXDDownloadHelper::decideEnabled_internal() {
    // The option and the network status are read before locking, so the caller's function never
    // runs under mDataLock.
    bool optionOn = mDefaults.boolForKey(kQXDDownloadHelperKey, false);
    bool onWiFi = mNetworkStatus && mNetworkStatus() == 2;
    std::lock_guard<std::mutex> lock(mDataLock);
    // The count is checked again because the burst may have ended before this posted call ran. The
    // result holds until the next burst begins, so a suspend after this point leaves mEnabled
    // alone and is noticed by the threads instead.
    mEnabled = optionOn && onWiFi && mSuspendCount == 0 && !mTrafficHost.empty() && mDownloadCount > 0;
    if (mEnabled) mMainQueue.post([this] { resetTrafficCheck(); });
}

void QXDDownloadHelper::decrementDownloadCount() {
    std::lock_guard<std::mutex> lock(mDataLock);
    // A decrement without a matching increment leaves the count at zero.
    if (mDownloadCount > 0) --mDownloadCount;
    if (mEnabled && mDownloadCount == 0) mMainQueue.post([this] { stopTrafficCheck(); });
}

void QXDDownloadHelper::downloadReceivedData() {
    std::lock_guard<std::mutex> lock(mDataLock);
    // Arriving data pushes the timer back as well, so traffic starts only after 5 s with neither a
    // new transfer nor data.
    if (mEnabled) mMainQueue.post([this] { resetTrafficCheck(); });
}

void QXDDownloadHelper::suspend() { ++mSuspendCount; }

void QXDDownloadHelper::resume() {
    // A failed exchange reloads count, so simultaneous resumes cannot take it below zero: from 1,
    // one caller stores 0 and the other reads 0 and leaves.
    int count = mSuspendCount.load();
    while (count > 0 && !mSuspendCount.compare_exchange_weak(count, count - 1)) {
    }
}

void QXDDownloadHelper::resetTrafficCheck() {
    std::lock_guard<std::mutex> lock(mDataLock);
    // Conditions may have changed since this call was posted. Once Running, the threads go on
    // until stopTrafficCheck, and the timer is not armed again.
    if (mHelperState == Running || !mEnabled || mDownloadCount == 0) return;
    mMainQueue.setFireTime(mStartTrafficTimer, mMainQueue.now() + kTrafficDelay);
    mHelperState = Armed;
}

void QXDDownloadHelper::startTraffic() {
    std::lock_guard<std::mutex> lock(mDataLock);
    if (mHelperState == Running || mDownloadCount == 0 || mTrafficHost.empty()) return;
    mHelperState = Running;
    for (int i = 0; i < 2; ++i) {
        std::string url = "http://" + mTrafficHost + "/network/" + std::to_string(rand() % 10 + 1) + ".gif";
        // The thread and its record share ownership of the flag, so it lives as long as either
        // needs it.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        mBackgroundThreads.push_back({std::thread(&QXDDownloadHelper::netThread_internal, this, url, cancelled), cancelled});
    }
}

void QXDDownloadHelper::stopTrafficCheck() {
    std::vector<TrafficThread> stopping;
    {
        std::lock_guard<std::mutex> lock(mDataLock);
        if (mHelperState == Idle) return;
        mMainQueue.setFireTime(mStartTrafficTimer, kDistantFuture);
        for (TrafficThread& traffic : mBackgroundThreads) *traffic.cancelled = true;
        // Taking the records out under the lock leaves the list empty and the state Idle together,
        // so another start sees a consistent helper while the old threads are joined.
        stopping.swap(mBackgroundThreads);
        mHelperState = Idle;
    }
    // Joined outside the lock: a round ends within about 0.1 s of its cancel.
    for (TrafficThread& traffic : stopping) traffic.thread.join();
}

void QXDDownloadHelper::netThread_internal(const std::string& url, std::shared_ptr<std::atomic<bool>> cancelled) {
    HttpClient client;
    HttpRequest request;
    request.method = "HEAD";
    request.url = url;
    request.timeoutSeconds = 10.0;
    while (!*cancelled) {
        // The round is timed from before the request: a HEAD that takes 0.2 s is followed by a 0.3
        // s wait, and one longer than 0.5 s by the next round at once.
        auto start = std::chrono::steady_clock::now();
        // Suspension skips the request but keeps the thread looping, so traffic picks up again
        // after resume. The reply is ignored.
        if (mSuspendCount == 0) client.perform(request, HttpCallbacks(), cancelled.get());
        auto roundEnd = start + std::chrono::duration<double>(kRoundSeconds);
        // Short sleeps let a cancel be noticed without waiting out the round.
        while (!*cancelled && std::chrono::steady_clock::now() < roundEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int QXDDownloadHelper::downloadCount() const {
    std::lock_guard<std::mutex> lock(mDataLock);
    return mDownloadCount;
}

QXDDownloadHelper::State QXDDownloadHelper::helperState() const {
    std::lock_guard<std::mutex> lock(mDataLock);
    return mHelperState;
}

size_t QXDDownloadHelper::trafficThreadCount() const {
    std::lock_guard<std::mutex> lock(mDataLock);
    return mBackgroundThreads.size();
}

}  // namespace Tovik
