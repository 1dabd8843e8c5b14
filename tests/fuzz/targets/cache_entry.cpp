// Response-cache entry files as the cache reads them back from its folder:
// a binary property list that must hold an entry's fields. Whatever decodes
// must survive being written again and read back unchanged.

#include "FuzzTarget.h"

#include "AssetDelivery/EasyCache.h"

#include <cstdlib>

using Tovik::CachedURLResponse;
using Tovik::EasyCache;

TOVIK_FUZZ_TARGET(cache_entry) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CachedURLResponse entry;
    if (!EasyCache::decodeResponse(bytes, entry)) return 0;
    std::string written;
    CachedURLResponse again;
    if (!EasyCache::encodeResponse(entry, written) || !EasyCache::decodeResponse(written, again)) abort();
    if (again.data != entry.data || again.response.allHeaderFields() != entry.response.allHeaderFields() ||
        again.response.statusCode() != entry.response.statusCode() || again.userInfo != entry.userInfo ||
        again.storagePolicy != entry.storagePolicy)
        abort();
    return 0;
}
