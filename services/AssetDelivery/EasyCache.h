#pragma once

#include "AssetDelivery/ICache.h"

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik {

// MD5 of a text's UTF-8 bytes, or of bytes, as 32 upper-case hexadecimal digits.
std::string NSStringAsMD5(const std::string& text);
std::string NSDataAsMD5(const std::string& bytes);

extern const char* const kEasyCacheKey;      // "___EASYCACHEKEY"
extern const char* const kEasyCacheTimeKey;  // "___EASYCACHEKEYTIME"
extern const char* const kURLCacheDir;       // "easycache"

// The asset-delivery library's URL response cache: a memory list of cached
// responses, oldest first, backed by one file per response in a folder, with
// size caps, an age limit of 300 s and hit and miss counters.
//
// Entries go to disk only when the memory list evicts or flushes them; a
// store only ever touches memory. An entry file is "<cacheDir>/<key>", a
// binary property list; a key is used in a path only when it is 32
// upper-case hexadecimal digits, so no entry can name a file outside the
// folder. Files are written to a temporary name and renamed, so a crash
// leaves the old entry or the new one; a file that does not decode is
// deleted and counts as a miss.
//
// Threads: the memory list has a mutex of its own for every read and change;
// disk eviction holds a second one (the cache object's lock) while it lists
// and sums the folder, and deletes after releasing it. The counters are
// atomics, so the transport's threads and the main thread may all call in.
class EasyCache : public ICache {
public:
    struct Stats {
        uint32_t memoryHits, memoryMisses, diskHits, diskMisses, totalHits, totalMisses, memoryFlushes,
            memoryDeletions, fileDeletions;
    };
    // Seconds since 1970 UTC; tests hand in their own.
    typedef std::function<double()> Clock;

    // Once per process: the folder "<Caches>/easycache/" (made with its
    // parents; a failure is ignored) and a cache of capacities 0 and 0 on it,
    // installed as the shared ICache. The shell calls it at boot, and the
    // copier and downloader call it when they are first made; later calls
    // do nothing.
    static void initCache();

    EasyCache(uint32_t memoryCapacity, uint32_t diskCapacity, const std::string& diskPath);
    ~EasyCache() override;
    EasyCache(const EasyCache&) = delete;
    EasyCache& operator=(const EasyCache&) = delete;

    void setClock(Clock clock) { mClock = std::move(clock); }

    bool cachedResponseForRequest(const URLRequest& request, CachedURLResponse& out) override;
    bool cachedResponseForRequestIgnoringTimeout(const URLRequest& request, CachedURLResponse& out);
    void storeCachedResponse(const CachedURLResponse& response, const URLRequest& request) override;
    void removeCachedResponseForRequest(const URLRequest& request) override;
    void removeAllCachedResponses() override;
    // Renews the stored time of the request's entry, in its place.
    void touchRequest(const URLRequest& request);
    // Whether a plain GET of the URL, with no header fields, has an entry of any age.
    bool isAddressCached(const std::string& url);

    uint32_t memoryCapacity() const override { return mMemoryCacheSize; }
    void setMemoryCapacity(uint32_t capacity) override;
    uint32_t diskCapacity() const override { return mDiskCacheSize; }
    void setDiskCapacity(uint32_t capacity) override;
    uint32_t currentMemoryUsage() const override;
    uint32_t currentDiskUsage() const override;

    bool autoFlushToDisk() const { return mAutoFlushToDisk; }
    void setAutoFlushToDisk(bool flush) { mAutoFlushToDisk = flush; }
    void flushCacheToDisk();
    void printStats() const;
    Stats stats() const;
    double cacheTimeout() const { return mCacheTimeout; }
    // Now on the cache's clock, in seconds since the platform's reference
    // date 2001-01-01 UTC, as entries store their time.
    double referenceNow() const;
    const std::string& cacheDir() const { return mCacheDir; }

    static std::string keyForRequest(const URLRequest& request);
    // The key in the entry's user info; empty when it has none.
    static std::string keyOf(const CachedURLResponse& response);
    // Only 32 upper-case hexadecimal digits name an entry file.
    static bool isValidKey(const std::string& key);

    // The entry file's form. decodeResponse refuses anything that is not a
    // binary property list dictionary with the fields of an entry.
    static bool encodeResponse(const CachedURLResponse& response, std::string& data);
    static bool decodeResponse(const std::string& data, CachedURLResponse& response);
    // When the server sent the response, from its "Date" header in the HTTP
    // form ("Sun, 06 Nov 1994 08:49:37 GMT"); false when there is none or it
    // does not read. Seconds since 1970.
    static bool responseDate(const EasyHTTPURLResponse& response, double& seconds);

private:
    bool responseFromMemoryCacheForKey_internal(const std::string& key, CachedURLResponse& out);
    bool responseFromDiskCacheForKey_internal(const std::string& key, CachedURLResponse& out);
    void storeResponseInMemory_internal(const CachedURLResponse& response, const std::string& key);
    void storeResponseInDisk_internal(const CachedURLResponse& response, const std::string& key);
    std::vector<CachedURLResponse> clearMemoryCacheForSize_internal(uint64_t size);
    bool clearDiskCacheForSize_internal(uint64_t size);
    bool canFitInMemory_internal(uint64_t size) const;
    bool canFitInDisk_internal(uint64_t size) const;
    bool entryPath_internal(const std::string& key, std::string& path) const;
    // The entry's stored time in seconds since 1970, from its user info or its "Date" header.
    bool entryTime_internal(const CachedURLResponse& response, double& seconds) const;

    std::string mCacheDir;
    std::atomic<uint32_t> mMemoryCacheSize{0};
    std::atomic<uint32_t> mDiskCacheSize{0};
    std::atomic<bool> mAutoFlushToDisk{false};
    double mCacheTimeout = 300.0;
    Clock mClock;

    mutable std::mutex mMemoryMutex;
    std::list<CachedURLResponse> mMemoryResponses;
    mutable std::mutex mCacheMutex;

    std::atomic<uint32_t> mMemoryHits{0}, mMemoryMisses{0}, mDiskHits{0}, mDiskMisses{0}, mTotalHits{0},
        mTotalMisses{0}, mMemoryFlushes{0}, mMemoryDeletions{0}, mFileDeletions{0};
};

}  // namespace Tovik
