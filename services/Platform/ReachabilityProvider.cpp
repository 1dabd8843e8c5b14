/*
 * Turns route flags into one network status and carries change notices to whoever listens. A
 * change travels from announceChange through the main queue to the single handler, which
 * mHandlerMutex guards. Separately, one process-wide provider is created on first use or installed
 * with setShared, which passes it on to the registered observers. Those have a mutex of their own,
 * and neither mutex is held while a handler or observer runs.
 */
#include "Platform/ReachabilityProvider.h"

#include "Platform/MainQueue.h"
#include "Platform/SystemReachability.h"

#include <vector>

namespace Tovik {

namespace {

std::shared_ptr<ReachabilityProvider>& sharedProvider() {
    static std::shared_ptr<ReachabilityProvider>* provider = new std::shared_ptr<ReachabilityProvider>();
    return *provider;
}

struct SharedObservers {
    std::mutex mutex;
    std::map<int, ReachabilityProvider::SharedObserver> observers;
    int nextId = 1;
};

// Kept for the process, like the provider, for observers that go at exit.
SharedObservers& sharedObservers() {
    static SharedObservers* observers = new SharedObservers();
    return *observers;
}

}  // namespace

ReachabilityProvider::ReachabilityProvider(MainQueue* mainQueue) : mMainQueue(mainQueue ? *mainQueue : MainQueue::shared()) {}

void ReachabilityProvider::setChangeHandler(std::function<void()> handler, const void* owner) {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    mHandler = std::move(handler);
    mHandlerOwner = mHandler ? owner : nullptr;
}

void ReachabilityProvider::clearChangeHandler(const void* owner) {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    // A null owner matches nothing, so a handler set without one is removed only by another
    // setChangeHandler call.
    if (!owner || owner != mHandlerOwner) return;
    mHandler = nullptr;
    mHandlerOwner = nullptr;
}

bool ReachabilityProvider::hasChangeHandler() {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    return static_cast<bool>(mHandler);
}

void ReachabilityProvider::announceChange() {
    std::weak_ptr<bool> alive = mAlive;
    // The handler is looked up when the task runs, so one replaced in the meantime is not called.
    // It is copied and called outside the lock, because a handler that sets or clears the handler
    // would otherwise deadlock.
    mMainQueue.post([this, alive] {
        if (alive.expired()) return;
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(mHandlerMutex);
            handler = mHandler;
        }
        if (handler) handler();
    });
}

int ReachabilityProvider::networkStatus() {
    uint32_t flags = 0;
    return defaultRouteFlags(flags) ? statusOfFlags(flags) : 0;
}

int ReachabilityProvider::statusOfFlags(uint32_t flags) {
    // A needed connection rules the target out except over WWAN: reachable plus connection
    // required (6) gives 0. With the WWAN bit added the answer is 2, or 1 if the transient bit is
    // set too.
    bool reachable = (flags & kReachabilityReachable) &&
                     (!(flags & kReachabilityConnectionRequired) || (flags & kReachabilityIsWWAN));
    if (!reachable) return 0;
    return (flags & kReachabilityTransientConnection) ? 1 : 2;
}

ReachabilityProvider& ReachabilityProvider::shared() { return *sharedPointer(); }

std::shared_ptr<ReachabilityProvider> ReachabilityProvider::sharedPointer() {
    // Also applies after setShared was given null: the next query makes a fresh provider.
    if (!sharedProvider()) sharedProvider() = std::make_shared<SystemReachability>();
    return sharedProvider();
}

void ReachabilityProvider::setShared(std::shared_ptr<ReachabilityProvider> provider) {
    sharedProvider() = std::move(provider);
    std::vector<SharedObserver> observers;
    {
        std::lock_guard<std::mutex> lock(sharedObservers().mutex);
        // Copies are taken so that an observer can add or remove observers without deadlock. One
        // removed during the round is still called.
        for (const auto& [id, observer] : sharedObservers().observers) observers.push_back(observer);
    }
    // Read directly, because sharedPointer() would create a provider where null has to be passed
    // on.
    std::shared_ptr<ReachabilityProvider> installed = sharedProvider();
    for (const SharedObserver& observer : observers) observer(installed);
}

int ReachabilityProvider::addSharedObserver(SharedObserver observer) {
    std::lock_guard<std::mutex> lock(sharedObservers().mutex);
    int id = sharedObservers().nextId++;
    sharedObservers().observers[id] = std::move(observer);
    return id;
}

void ReachabilityProvider::removeSharedObserver(int id) {
    std::lock_guard<std::mutex> lock(sharedObservers().mutex);
    sharedObservers().observers.erase(id);
}

}  // namespace Tovik
