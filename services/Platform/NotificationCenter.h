#pragma once

#include "Platform/PList.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;

// Not "Notification": that is the game's on-screen notice, and two classes of
// one name in one namespace break the one-definition rule (a posted
// notification made on the stack was built by the notice's constructor
// wherever the compiler did not inline its own).
struct PostedNotification {
    std::string name;
    // The poster, compared by identity only; never dereferenced here.
    const void* object = nullptr;
    PList userInfo;
};

// Named notifications between the service clients and the shell. Observers
// always hear them on the main thread: a post from the main thread is
// delivered before post() returns, a post from any other thread is handed to
// the main queue and delivered at its next pump.
class NotificationCenter {
public:
    typedef std::function<void(const PostedNotification&)> Observer;

    static NotificationCenter& defaultCenter();

    explicit NotificationCenter(MainQueue* mainQueue = nullptr);

    // object: hear only posts from that object; null hears every poster.
    // Answers a token for removeObserver.
    int addObserver(const std::string& name, const void* object, Observer observer);
    void removeObserver(int token);

    void post(const std::string& name, const void* object = nullptr, const PList& userInfo = PList());

private:
    struct Entry {
        int token;
        std::string name;
        const void* object;
        Observer observer;
    };

    void deliver_internal(const PostedNotification& notification);

    MainQueue& mMainQueue;
    std::mutex mMutex;
    std::vector<Entry> mEntries;
    int mNextToken = 1;
};

}  // namespace Tovik
