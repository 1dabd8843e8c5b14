#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tovik {

class MainQueue;
class UserDefaults;

// Counts the backend transfers in flight and, when the stored option
// "kQXDDownloadHelperKey" is on, the network is a plain (WiFi-like) one and a
// traffic host is configured, keeps light traffic going while a burst of
// transfers takes long: 5 s after the latest transfer of a burst started,
// two threads each send a HEAD request at most every 0.5 s until the last
// transfer ends. Nothing in the game switches the option on.
//
// The counts change from any thread under dataLock; whether a burst is
// enabled is decided on the main thread (the reachability answer lives
// there), and the timer and the threads are handled on the main thread only.
// Requests to the main thread never wait, so the lock is never held while
// waiting for it.
class QXDDownloadHelper {
public:
    enum State { Idle = 0, Armed = 1, Running = 2 };
    static const char* const kQXDDownloadHelperKey;  // "kQXDDownloadHelperKey"

    // The shared helper, on the shared main queue, the standard defaults,
    // the shared reachability and the settings' traffic host. Main thread.
    static QXDDownloadHelper& sharedDownloadHelper();

    struct Setup {
        MainQueue* mainQueue = nullptr;
        UserDefaults* defaults = nullptr;
        std::function<int()> networkStatus;  // asked on the main thread
        std::string trafficHost;             // "host[:port]"; empty: never any traffic
    };
    explicit QXDDownloadHelper(const Setup& setup);
    // Stops the traffic and waits for its threads. Main thread.
    ~QXDDownloadHelper();
    QXDDownloadHelper(const QXDDownloadHelper&) = delete;
    QXDDownloadHelper& operator=(const QXDDownloadHelper&) = delete;

    void incrementDownloadCount();
    void decrementDownloadCount();
    void downloadReceivedData();
    void suspend();
    void resume();

    // Main thread.
    void resetTrafficCheck();
    void stopTrafficCheck();
    void startTraffic();

    int downloadCount() const;
    State helperState() const;
    size_t trafficThreadCount() const;

private:
    struct TrafficThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    void decideEnabled_internal();
    void netThread_internal(const std::string& url, std::shared_ptr<std::atomic<bool>> cancelled);

    MainQueue& mMainQueue;
    UserDefaults& mDefaults;
    std::function<int()> mNetworkStatus;
    std::string mTrafficHost;
    int mStartTrafficTimer = 0;

    mutable std::mutex mDataLock;
    int mDownloadCount = 0;
    bool mEnabled = false;
    State mHelperState = Idle;
    std::vector<TrafficThread> mBackgroundThreads;
    std::atomic<int> mSuspendCount{0};
};

}  // namespace Tovik
