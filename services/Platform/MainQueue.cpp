#include "Platform/MainQueue.h"

#include <chrono>
#include <cmath>

namespace Tovik {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MainQueue& MainQueue::shared() {
    // Made once and never destroyed: clients held by other statics invalidate
    // their timers from their destructors at exit, in whatever order those
    // statics go, so the queue has to outlive them all.
    static MainQueue* queue = new MainQueue();
    return *queue;
}

MainQueue::MainQueue() : mMainThread(std::this_thread::get_id()), mClock(steadySeconds) {}

void MainQueue::makeCurrentThreadMain() {
    std::lock_guard<std::mutex> lock(mMutex);
    mMainThread = std::this_thread::get_id();
}

bool MainQueue::isMainThread() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return std::this_thread::get_id() == mMainThread;
}

void MainQueue::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mMutex);
    mClock = clock ? std::move(clock) : Clock(steadySeconds);
}

double MainQueue::now() const {
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        clock = mClock;
    }
    return clock();
}

void MainQueue::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mTasks.push_back(std::move(task));
    }
    mPosted.notify_all();
}

void MainQueue::performAndWait(const Task& task) {
    if (isMainThread()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        task();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

int MainQueue::addTimer(double fireTime, double interval, Task task) {
    std::lock_guard<std::mutex> lock(mMutex);
    int id = mNextTimerId++;
    mTimers[id] = Timer{fireTime, interval, true, std::move(task)};
    return id;
}

void MainQueue::setFireTime(int timerId, double fireTime) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mTimers.find(timerId);
    if (it == mTimers.end()) return;
    it->second.fireTime = fireTime;
    it->second.armed = true;
}

void MainQueue::invalidate(int timerId) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTimers.erase(timerId);
}

int MainQueue::fireTimers_internal() {
    double time = now();
    // Each due timer fires once per pump; a repeating timer that fell behind
    // skips the missed fires rather than running them back to back.
    std::vector<int> due;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& [id, timer] : mTimers)
            if (timer.armed && timer.fireTime <= time) due.push_back(id);
    }
    int fired = 0;
    for (int id : due) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto it = mTimers.find(id);
            // A timer an earlier one invalidated or re-armed is left alone.
            if (it == mTimers.end() || !it->second.armed || it->second.fireTime > time) continue;
            Timer& timer = it->second;
            if (timer.interval > 0.0) {
                timer.fireTime += timer.interval * (std::floor((time - timer.fireTime) / timer.interval) + 1.0);
            } else {
                timer.armed = false;
            }
            task = timer.task;
        }
        task();
        ++fired;
    }
    return fired;
}

int MainQueue::pump() {
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        tasks.swap(mTasks);
    }
    for (Task& task : tasks) task();
    return static_cast<int>(tasks.size()) + fireTimers_internal();
}

bool MainQueue::runUntil(const std::function<bool()>& pred, double timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        pump();
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Wakes for a post; timers and conditions set by other threads are
        // looked at again every few milliseconds.
        std::unique_lock<std::mutex> lock(mMutex);
        mPosted.wait_for(lock, std::chrono::milliseconds(5), [&] { return !mTasks.empty(); });
    }
}

}  // namespace Tovik
