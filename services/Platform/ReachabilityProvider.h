#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tovik {

class MainQueue;

// Flag words describing how a target can be reached, the vocabulary the
// reachability rules of the service clients are written in.
enum ReachabilityFlag : uint32_t {
    kReachabilityTransientConnection = 1u << 0,  // over a connection that comes and goes (carrier data)
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,   // reachable once a connection is brought up
    kReachabilityIsLocalAddress = 1u << 16,      // the target is this machine
    kReachabilityIsDirect = 1u << 17,            // on a directly attached network, no gateway
    kReachabilityIsWWAN = 1u << 18,              // over the carrier's network
};

// Where reachability answers come from: the system's routes (SystemReachability)
// or values a test or a script sets (FakeReachability). Every call is made on
// the main thread; answers never block on the network, and no packet is sent
// to a target to answer for it.
class ReachabilityProvider {
public:
    virtual ~ReachabilityProvider() = default;

    // Each answers false when the flags cannot be read now (a name still
    // being resolved, say); a readable target with no route has flags 0.
    virtual bool defaultRouteFlags(uint32_t& flags) = 0;
    virtual bool addressFlags(const std::string& dottedAddress, uint32_t& flags) = 0;
    virtual bool hostFlags(const std::string& hostName, uint32_t& flags) = 0;

    // Called on the main thread once for each change of the answers. owner
    // names who set it, so that it can leave without removing a later one's.
    void setChangeHandler(std::function<void()> handler, const void* owner = nullptr);
    // Removes the handler when owner set the current one.
    void clearChangeHandler(const void* owner);
    bool hasChangeHandler();

    // Network status of the default route: 0 not reachable, 1 carrier, 2 otherwise.
    int networkStatus();
    // The reachability rule on one flag word: reachable, and either needing no
    // connection or over the carrier's network; then 1 for a transient
    // connection, else 2.
    static int statusOfFlags(uint32_t flags);

    // The provider the clients ask; a SystemReachability unless one was set.
    // The shared provider is not destroyed at exit: tasks it posted may still
    // be run by whatever pumps the main queue last, and its watcher and
    // resolver threads end with the process rather than holding up its exit.
    static ReachabilityProvider& shared();
    static std::shared_ptr<ReachabilityProvider> sharedPointer();
    static void setShared(std::shared_ptr<ReachabilityProvider> provider);
    // Told, on the thread that called setShared, of each provider it installs
    // (null when it only forgot the last), so that a listener moves over at
    // once instead of at its next query. Answers an id for removing it.
    typedef std::function<void(const std::shared_ptr<ReachabilityProvider>&)> SharedObserver;
    static int addSharedObserver(SharedObserver observer);
    static void removeSharedObserver(int id);

protected:
    explicit ReachabilityProvider(MainQueue* mainQueue);
    // Hands the change to the main queue; safe from any thread.
    void announceChange();
    MainQueue& mainQueue() { return mMainQueue; }

    // Lives as long as the provider; tasks already posted look at it first.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

private:
    MainQueue& mMainQueue;
    std::mutex mHandlerMutex;
    std::function<void()> mHandler;
    const void* mHandlerOwner = nullptr;
};

}  // namespace Tovik
