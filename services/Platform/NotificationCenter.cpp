#include "Platform/NotificationCenter.h"

#include "Platform/MainQueue.h"

#include <algorithm>

namespace Tovik {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Made once and never destroyed: observers held by other statics leave the
    // centre from their destructors at exit, and one made before the centre
    // would otherwise be destroyed after it.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::NotificationCenter(MainQueue* mainQueue) : mMainQueue(mainQueue ? *mainQueue : MainQueue::shared()) {}

int NotificationCenter::addObserver(const std::string& name, const void* object, Observer observer) {
    std::lock_guard<std::mutex> lock(mMutex);
    int token = mNextToken++;
    mEntries.push_back(Entry{token, name, object, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(int token) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.token == token; }),
                   mEntries.end());
}

void NotificationCenter::post(const std::string& name, const void* object, const PList& userInfo) {
    PostedNotification notification{name, object, userInfo};
    if (mMainQueue.isMainThread()) {
        deliver_internal(notification);
        return;
    }
    mMainQueue.post([this, notification] { deliver_internal(notification); });
}

void NotificationCenter::deliver_internal(const PostedNotification& notification) {
    // Observers may add or remove observers while hearing a post, so they are
    // called from a copy; one removed by an earlier observer is skipped.
    std::vector<Entry> matching;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const Entry& entry : mEntries)
            if (entry.name == notification.name && (!entry.object || entry.object == notification.object))
                matching.push_back(entry);
    }
    for (const Entry& entry : matching) {
        bool stillObserving = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            stillObserving = std::any_of(mEntries.begin(), mEntries.end(), [&](const Entry& e) { return e.token == entry.token; });
        }
        if (stillObserving) entry.observer(notification);
    }
}

}  // namespace Tovik
