#pragma once

#include "AssetDelivery/CachedURLResponse.h"
#include "AssetDelivery/URLRequest.h"

#include <cstdint>
#include <memory>

namespace Tovik {

// The process's URL cache: what every URL load that uses the shared cache
// asks. EasyCache is the one the asset-delivery library installs; another
// component may install its own, and the transport then keeps to these calls.
class ICache {
public:
    virtual ~ICache() = default;

    // False when nothing usable is stored; out is left alone then.
    virtual bool cachedResponseForRequest(const URLRequest& request, CachedURLResponse& out) = 0;
    virtual void storeCachedResponse(const CachedURLResponse& response, const URLRequest& request) = 0;
    virtual void removeCachedResponseForRequest(const URLRequest& request) = 0;
    virtual void removeAllCachedResponses() = 0;

    virtual uint32_t memoryCapacity() const = 0;
    virtual void setMemoryCapacity(uint32_t capacity) = 0;
    virtual uint32_t diskCapacity() const = 0;
    virtual void setDiskCapacity(uint32_t capacity) = 0;
    virtual uint32_t currentMemoryUsage() const = 0;
    virtual uint32_t currentDiskUsage() const = 0;

    // The shared cache's stored copy of a request whatever its age (an
    // EasyCache ignores its age limit; another cache answers as it does):
    // what revalidation and a 304 answer fall back on. False without a cache.
    static bool storedResponseForRequest(const URLRequest& request, CachedURLResponse& out);

    // The process-wide cache; null until one is installed. The pointer is
    // swapped under a lock, and a caller keeps its copy alive while it works.
    static std::shared_ptr<ICache> shared();
    static void setShared(std::shared_ptr<ICache> cache);
};

}  // namespace Tovik
