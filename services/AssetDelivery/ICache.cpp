#include "AssetDelivery/ICache.h"

#include <mutex>

namespace Tovik {

namespace {

std::mutex gMutex;

std::shared_ptr<ICache>& sharedCache() {
    static std::shared_ptr<ICache> cache;
    return cache;
}

}  // namespace

std::shared_ptr<ICache> ICache::shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    return sharedCache();
}

void ICache::setShared(std::shared_ptr<ICache> cache) {
    std::lock_guard<std::mutex> lock(gMutex);
    sharedCache() = std::move(cache);
}

}  // namespace Tovik
