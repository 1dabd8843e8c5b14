/*
 * Holds one process-wide cache pointer behind a mutex and looks up stored responses through a copy
 * of it, so the lock covers only the pointer, not the lookup.
 */
#include "AssetDelivery/ICache.h"

#include "AssetDelivery/EasyCache.h"

#include <mutex>

namespace Tovik {

namespace {

std::mutex gMutex;

// Built on first use; callers hold gMutex while they touch the returned reference.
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

bool ICache::storedResponseForRequest(const URLRequest& request, CachedURLResponse& out) {
    std::shared_ptr<ICache> cache = shared();
    if (!cache) return false;
    if (auto* easy = dynamic_cast<EasyCache*>(cache.get())) return easy->cachedResponseForRequestIgnoringTimeout(request, out);
    return cache->cachedResponseForRequest(request, out);
}

}  // namespace Tovik
