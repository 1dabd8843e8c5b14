#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik {

// The main thread's run loop as the service clients need it: work handed
// over from worker threads, and timers. Nothing runs by itself: the shell's
// frame loop calls pump() once a frame (and once more at termination), and a
// main-thread wait (runUntil, an operation queue's waitUntilAllFinished) pumps
// while it waits, so a worker blocked in performAndWait always gets its answer.
//
// Timers fire on the clock the shell hands in (seconds, any origin), so tests
// move time by hand; posted work ignores the clock.
class MainQueue {
public:
    typedef std::function<void()> Task;
    typedef std::function<double()> Clock;

    // The instance the service clients share. The thread that first asks for
    // it is the main thread unless makeCurrentThreadMain() says otherwise.
    static MainQueue& shared();

    MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    void makeCurrentThreadMain();
    bool isMainThread() const;
    void setClock(Clock clock);
    double now() const;

    // Queues the task for the next pump, from any thread, in posting order.
    void post(Task task);
    // Runs the task on the main thread and returns when it has run: inline
    // when called there, else posted and waited for.
    void performAndWait(const Task& task);

    // A timer fires at fireTime and, when interval is above 0, every interval
    // after that. Main thread only; the id stays valid until invalidated.
    int addTimer(double fireTime, double interval, Task task);
    // Re-arms a timer (a one-shot timer that fired is re-armed too).
    void setFireTime(int timerId, double fireTime);
    void invalidate(int timerId);

    // Runs every task posted so far and every timer that is due. Main thread only.
    // Answers how many tasks and timers ran.
    int pump();
    // Pumps until pred() holds or timeoutSeconds of real time pass, sleeping
    // between posts. True when pred() held.
    bool runUntil(const std::function<bool()>& pred, double timeoutSeconds);

private:
    struct Timer {
        double fireTime;
        double interval;
        bool armed;
        Task task;
    };

    int fireTimers_internal();

    mutable std::mutex mMutex;
    std::condition_variable mPosted;
    std::vector<Task> mTasks;
    std::thread::id mMainThread;
    Clock mClock;
    std::map<int, Timer> mTimers;
    int mNextTimerId = 1;
};

}  // namespace Tovik
