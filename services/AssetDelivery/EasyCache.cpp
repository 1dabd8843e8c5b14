/*
 * Caches HTTP responses on two levels, a list in memory and one archive file per entry in a
 * folder, both looked up by an MD5 digest of the request. A store goes to memory; entries reach
 * the disk when they are evicted to make room for another or when the whole list is flushed, and a
 * disk hit is copied back into memory. The key and the store time travel inside the user-info
 * dictionary, so they survive the trip to disk. mMemoryMutex guards the list, and entry files are
 * written after it is released.
 */
#include "AssetDelivery/EasyCache.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/DateFormatterUtil.h"
#include "Platform/AtomicFile.h"
#include "Platform/Crypto.h"
#include "Platform/PListBinary.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace Tovik {

// These two names are saved inside the entry files as part of the user info. If they change,
// entries already on disk come back without a key or a store time.
const char* const kEasyCacheKey = "___EASYCACHEKEY";
const char* const kEasyCacheTimeKey = "___EASYCACHEKEYTIME";
const char* const kURLCacheDir = "easycache";

namespace {

namespace fs = std::filesystem;

const char* const kDateFormat = "EEE, dd MMM yyyy HH:mm:ss zzz";
// Seconds from 1970-01-01 to the platform's reference date 2001-01-01.
const double kReferenceDateOffset = 978307200.0;

// Field names of the entry file. decodeResponse refuses an archive that lacks the body, URL,
// status, user info or policy, and the lookup then deletes the file, so renaming one of those
// discards what is already on disk.
const char* const kResponseArchiveDataKey = "D";
const char* const kResponseArchiveResponseURLKey = "RU";
const char* const kResponseArchiveResponseMIMEKey = "RM";
const char* const kResponseArchiveResponseExpectedContentLengthKey = "RE";
const char* const kResponseArchiveResponseTextEncodingNameKey = "RN";
const char* const kResponseArchiveResponseHeadersKey = "RH";
const char* const kResponseArchiveResponseStatusKey = "RS";
const char* const kResponseArchiveUserInfoKey = "U";
const char* const kResponseArchiveStoragePolicyKey = "S";

// These headers differ between a plain request and a revalidating one for the same resource.
// Leaving them out of the key lets both find the same entry. Header names are compared without
// regard to case.
bool isExcluded(const std::string& name) {
    for (const char* excluded : {"If-None-Match", "If-Modified-Since", "Accept-Encoding"})
        if (strcasecmp(name.c_str(), excluded) == 0) return true;
    return false;
}

// Entry files are written once and renamed into place, so their modification
// time is the time they were made.
struct EntryFile {
    fs::path path;
    fs::file_time_type made;
    uint64_t size;
};

}  // namespace

std::string NSStringAsMD5(const std::string& text) { return Crypto::md5Hex(text); }

std::string NSDataAsMD5(const std::string& bytes) { return Crypto::md5Hex(bytes); }

// Only the first call installs a cache; later calls leave the shared one in place. The zero
// capacities mean that the setters keep the sizes the object starts with.
void EasyCache::initCache() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::string folder = ServiceEnvironment::shared().cachesFolder + "/" + kURLCacheDir + "/";
        // With an error code the call does not throw, so the cache is installed even if the folder
        // could not be made.
        std::error_code ec;
        fs::create_directories(folder, ec);
        ICache::setShared(std::make_shared<EasyCache>(0, 0, folder));
    });
}

EasyCache::EasyCache(uint32_t memoryCapacity, uint32_t diskCapacity, const std::string& diskPath)
    : mCacheDir(diskPath), mClock([] {
          return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      }) {
    // Entry paths are made by plain joining of folder and key, so the folder must end in a slash.
    // This comes before the capacities are set, because lowering one may already read or write the
    // folder.
    if (!mCacheDir.empty() && mCacheDir.back() != '/') mCacheDir += '/';
    setMemoryCapacity(memoryCapacity);
    setDiskCapacity(diskCapacity);
    mCacheTimeout = 300.0;
}

EasyCache::~EasyCache() {
    if (mAutoFlushToDisk) flushCacheToDisk();
}

// Dates in the user info count from 2001, while mClock counts from 1970: a clock value of
// 978307300 gives 100.
double EasyCache::referenceNow() const { return mClock() - kReferenceDateOffset; }

// Builds one text from the URL, the method, the headers and the body, then digests it. A GET of
// "u" with no headers and no body digests "u-GET". Header values and the body go in as digests,
// and an empty value or body adds nothing.
std::string EasyCache::keyForRequest(const URLRequest& request) {
    // Appended piece by piece: GCC 12 warns falsely about the temporaries of a chain of "+".
    std::string text = request.url;
    text.append("-").append(request.method);
    HttpHeaders fields = request.headers;
    // Sorting makes the key independent of the order in which headers were added. The sort is
    // stable, so repeated headers of one name keep their relative order and still give a
    // repeatable key.
    std::stable_sort(fields.begin(), fields.end(), [](const HttpHeader& a, const HttpHeader& b) { return a.name < b.name; });
    for (const HttpHeader& field : fields)
        if (!isExcluded(field.name) && !field.value.empty())
            text.append("-").append(field.name).append("-").append(NSStringAsMD5(field.value));
    if (!request.body.empty()) text.append("-").append(NSDataAsMD5(request.body));
    return NSStringAsMD5(text);
}

// An empty result means that the response has not been given a key yet; storeCachedResponse uses
// this to decide whether to stamp it.
std::string EasyCache::keyOf(const CachedURLResponse& response) {
    const PList* key = response.userInfo.find(kEasyCacheKey);
    return key && key->is(PList::Type::String) ? key->stringValue() : std::string();
}

// The key becomes a file name, so only 32 digits or capitals A to F pass. A slash or a dot is
// refused, which keeps the path inside the cache folder. Lower-case hex is refused too.
bool EasyCache::isValidKey(const std::string& key) {
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

bool EasyCache::entryPath_internal(const std::string& key, std::string& path) const {
    if (!isValidKey(key)) {
        ServiceLog::log("EasyCache", "refused entry key \"%s\": not a digest", key.c_str());
        return false;
    }
    path = mCacheDir + key;
    return true;
}

// ---- lookups ----

bool EasyCache::responseFromMemoryCacheForKey_internal(const std::string& key, CachedURLResponse& out) {
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    for (const CachedURLResponse& entry : mMemoryResponses)
        if (keyOf(entry) == key) {
            out = entry;
            return true;
        }
    return false;
}

bool EasyCache::responseFromDiskCacheForKey_internal(const std::string& key, CachedURLResponse& out) {
    std::string path;
    if (!entryPath_internal(key, path)) return false;
    std::error_code ec;
    // A missing file is an ordinary miss and must leave here, before the code below that treats a
    // failed read as a damaged entry.
    if (!fs::exists(path, ec)) return false;
    std::string bytes;
    if (AtomicFile::read(path, bytes) && decodeResponse(bytes, out)) return true;
    // An entry that cannot be read back is worth nothing; keeping it would
    // only make every later lookup fail the same way.
    ServiceLog::log("EasyCache", "deleting unreadable entry %s", path.c_str());
    if (fs::remove(path, ec)) ++mFileDeletions;
    return false;
}

// Looks in memory first, then on disk, whatever the age of the entry. Each call adds one to either
// the total hits or the total misses; a disk hit also counts as a memory miss. On a miss the
// output is left untouched.
bool EasyCache::cachedResponseForRequestIgnoringTimeout(const URLRequest& request, CachedURLResponse& out) {
    std::string key = keyForRequest(request);
    CachedURLResponse found;
    bool hit = responseFromMemoryCacheForKey_internal(key, found);
    if (hit) {
        ++mMemoryHits;
    } else {
        ++mMemoryMisses;
        hit = responseFromDiskCacheForKey_internal(key, found);
        if (hit) {
            // Copies the disk entry into memory for the next lookup, which may push older entries
            // out to disk. An entry too large for memory is not kept there but still counts as a
            // hit.
            storeResponseInMemory_internal(found, key);
            ++mDiskHits;
        } else {
            ++mDiskMisses;
        }
    }
    if (hit) {
        ++mTotalHits;
        out = std::move(found);
    } else {
        ++mTotalMisses;
    }
    return hit;
}

// Prefers the time stamped at storing or touching, converted back to 1970 seconds: a stored 0
// becomes 978307200. Without a stamp it falls back to the server's "Date" header, and answers
// false when that is absent or unreadable.
bool EasyCache::entryTime_internal(const CachedURLResponse& response, double& seconds) const {
    const PList* stored = response.userInfo.find(kEasyCacheTimeKey);
    if (stored && stored->is(PList::Type::Date)) {
        seconds = stored->dateValue() + kReferenceDateOffset;
        return true;
    }
    return responseDate(response.response, seconds);
}

bool EasyCache::responseDate(const EasyHTTPURLResponse& response, double& seconds) {
    std::string date = response.headerValue("Date");
    return !date.empty() && DateFormatterUtil::sharedFormatter().dateFromString(date, kDateFormat, seconds);
}

bool EasyCache::cachedResponseForRequest(const URLRequest& request, CachedURLResponse& out) {
    CachedURLResponse found;
    if (!cachedResponseForRequestIgnoringTimeout(request, found)) return false;
    double stored = 0.0;
    // An entry with no known time counts as fresh. With a timeout of 300, an entry stored at 1000
    // is still returned at 1300 and is stale at 1301. The stale entry stays cached, so the lookup
    // that ignores the timeout can still find it.
    if (entryTime_internal(found, stored) && mClock() - stored > mCacheTimeout) {
        // The inner lookup already counted a hit, so the totals are corrected here. The memory and
        // disk counters keep their hit, since the entry was found there.
        ++mTotalMisses;
        --mTotalHits;
        return false;
    }
    out = std::move(found);
    return true;
}

// Asks with a request that has only its URL set, so an entry whose key includes other header
// values or a body is not found. Age is ignored, and the lookup counts in the statistics and may
// bring a disk entry into memory.
bool EasyCache::isAddressCached(const std::string& url) {
    URLRequest request;
    request.url = url;
    CachedURLResponse ignored;
    return cachedResponseForRequestIgnoringTimeout(request, ignored);
}

// ---- stores ----

void EasyCache::storeCachedResponse(const CachedURLResponse& response, const URLRequest& request) {
    std::string host, port;
    std::string excluded = AssetDeliverySettings::shared().excludedCacheHost;
    if (!excluded.empty() && URLRequest::hostOf(request.url, host, port) && strcasecmp(host.c_str(), excluded.c_str()) == 0)
        return;
    // A response that already carries a key keeps both that key and its time, so storing it again
    // does not make it younger. Only a response without a key is stamped from the request and the
    // clock.
    std::string key = keyOf(response);
    CachedURLResponse entry = response;
    if (key.empty()) {
        key = keyForRequest(request);
        // The key can only be added to a dictionary, so user info of another type is replaced by
        // an empty one.
        if (!entry.userInfo.is(PList::Type::Dict)) entry.userInfo = PList::dict();
        entry.userInfo.mutableDict()[kEasyCacheKey] = PList::string(key);
        entry.userInfo.mutableDict()[kEasyCacheTimeKey] = PList::date(referenceNow());
    }
    if (entry.storagePolicy == CachedURLResponse::Allowed || entry.storagePolicy == CachedURLResponse::AllowedInMemoryOnly)
        storeResponseInMemory_internal(entry, key);
}

void EasyCache::storeResponseInMemory_internal(const CachedURLResponse& response, const std::string& key) {
    uint64_t size = response.data.size();
    // A body must be strictly smaller than the whole memory capacity; otherwise it is skipped
    // before anything is evicted for it.
    if (size >= mMemoryCacheSize) return;
    if (!canFitInMemory_internal(size)) {
        // The evicted entries come back by value, so they are written to disk without holding the
        // memory lock.
        for (const CachedURLResponse& evicted : clearMemoryCacheForSize_internal(size)) {
            std::string evictedKey = keyOf(evicted);
            if (!evictedKey.empty()) storeResponseInDisk_internal(evicted, evictedKey);
        }
        ++mMemoryFlushes;
    }
    // The mutex is not recursive, and both the fit check and the eviction above take it
    // themselves, so it may only be locked from here on.
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    for (CachedURLResponse& entry : mMemoryResponses)
        if (keyOf(entry) == key) {
            // A replaced entry keeps its place in the list, and so its turn for eviction; a new
            // one joins at the end.
            entry = response;
            return;
        }
    mMemoryResponses.push_back(response);
}

void EasyCache::storeResponseInDisk_internal(const CachedURLResponse& response, const std::string& key) {
    std::string path;
    std::string data;
    if (!entryPath_internal(key, path) || !encodeResponse(response, data)) return;
    // The limit applies to the encoded archive, which holds the headers and user info as well as
    // the body.
    if (data.size() >= mDiskCacheSize) return;
    // The write goes ahead whatever the clearing achieved.
    if (!canFitInDisk_internal(data.size())) clearDiskCacheForSize_internal(data.size());
    if (!AtomicFile::write(path, data)) ServiceLog::log("EasyCache", "could not write entry %s", path.c_str());
}

// Takes entries from the front of the list, the earliest added, until their bodies add up to the
// wanted size. With bodies of 40, 30 and 50 and a size of 60 it takes the first two, 70 bytes. If
// all bodies together are too small, nothing is removed and the result is empty.
std::vector<CachedURLResponse> EasyCache::clearMemoryCacheForSize_internal(uint64_t size) {
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    uint64_t total = 0;
    size_t count = 0;
    for (auto it = mMemoryResponses.begin(); it != mMemoryResponses.end() && total < size; ++it, ++count)
        total += it->data.size();
    std::vector<CachedURLResponse> evicted;
    if (total < size) return evicted;
    for (size_t i = 0; i < count; ++i) {
        evicted.push_back(std::move(mMemoryResponses.front()));
        mMemoryResponses.pop_front();
    }
    mMemoryDeletions += static_cast<uint32_t>(count);
    return evicted;
}

// Deletes the oldest files until at least the given size is freed. The files are chosen first, so
// nothing is deleted when they cannot add up to enough. With 10, 20 and 40 bytes, oldest first,
// and a size of 25, the first two go. True means that every chosen file was removed.
bool EasyCache::clearDiskCacheForSize_internal(uint64_t size) {
    if (mDiskCacheSize < size) return false;
    std::vector<EntryFile> chosen;
    uint64_t sum = 0;
    {
        std::lock_guard<std::mutex> lock(mCacheMutex);
        std::error_code ec;
        std::vector<EntryFile> files;
        for (fs::directory_iterator it(mCacheDir, ec), end; !ec && it != end; it.increment(ec)) {
            EntryFile file{it->path(), {}, 0};
            std::error_code timeError;
            // On an error this yields the smallest possible time, so such a file sorts as the
            // oldest and is considered first.
            file.made = fs::last_write_time(file.path, timeError);
            if (timeError)
                ServiceLog::log("EasyCache", "Error getting attributes for %s:%s", file.path.c_str(),
                                timeError.message().c_str());
            files.push_back(file);
        }
        if (ec) {
            ServiceLog::log("EasyCache", "Could not get directory contents: %s", ec.message().c_str());
            return false;
        }
        std::stable_sort(files.begin(), files.end(), [](const EntryFile& a, const EntryFile& b) { return a.made < b.made; });
        for (EntryFile& file : files) {
            if (sum >= size) break;
            std::error_code sizeError;
            uint64_t fileSize = fs::file_size(file.path, sizeError);
            if (sizeError) {
                ServiceLog::log("EasyCache", "Could not get file attributes for %s: %s", file.path.c_str(),
                                sizeError.message().c_str());
                // A file whose size is unknown cannot be counted towards the goal, so it is passed
                // over.
                continue;
            }
            sum += fileSize;
            chosen.push_back(file);
        }
    }
    if (sum < size) return false;
    bool freed = true;
    for (const EntryFile& file : chosen) {
        std::error_code ec;
        if (fs::remove(file.path, ec)) {
            ++mFileDeletions;
        } else {
            ServiceLog::log("EasyCache", "Could not delete item %s", file.path.c_str());
            freed = false;
        }
    }
    return freed;
}

bool EasyCache::canFitInMemory_internal(uint64_t size) const {
    uint32_t usage = currentMemoryUsage();
    uint32_t capacity = mMemoryCacheSize;
    // The sizes are unsigned, so without this test the subtraction below would wrap round to a
    // huge free space. With 900 of 1000 bytes in use, 100 more fit and 101 do not.
    if (usage > capacity) return false;
    return size <= capacity - usage;
}

bool EasyCache::canFitInDisk_internal(uint64_t size) const {
    uint32_t usage = currentDiskUsage();
    uint32_t capacity = mDiskCacheSize;
    if (usage > capacity) return false;
    return size <= capacity - usage;
}

// ---- touch, removal, capacities ----

void EasyCache::touchRequest(const URLRequest& request) {
    CachedURLResponse found;
    if (!cachedResponseForRequestIgnoringTimeout(request, found)) return;
    found.userInfo.mutableDict()[kEasyCacheTimeKey] = PList::date(referenceNow());
    storeCachedResponse(found, request);
}

// Clears both levels, because an entry read back from disk exists in memory and as a file.
// Removing only the memory copy would let the next lookup bring it back from disk.
void EasyCache::removeCachedResponseForRequest(const URLRequest& request) {
    std::string key = keyForRequest(request);
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        size_t before = mMemoryResponses.size();
        mMemoryResponses.remove_if([&](const CachedURLResponse& entry) { return keyOf(entry) == key; });
        mMemoryDeletions += static_cast<uint32_t>(before - mMemoryResponses.size());
    }
    std::string path = mCacheDir + key;
    std::error_code ec;
    if (!fs::exists(path, ec)) return;
    if (fs::remove(path, ec)) ++mFileDeletions;
    else ServiceLog::log("EasyCache", "Cannot remove old cache item %s: %s", path.c_str(), ec.message().c_str());
}

void EasyCache::removeAllCachedResponses() {
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        mMemoryDeletions += static_cast<uint32_t>(mMemoryResponses.size());
        mMemoryResponses.clear();
    }
    std::error_code ec;
    std::vector<fs::path> files;
    // The paths are collected before any file is deleted, since whether a running directory
    // iterator notices removals is unspecified. An error while listing ends the call with the
    // files still in place.
    for (fs::directory_iterator it(mCacheDir, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
    if (ec) {
        ServiceLog::log("EasyCache", "Could not get directory contents %s", ec.message().c_str());
        return;
    }
    for (const fs::path& file : files) {
        std::error_code removeError;
        if (fs::remove(file, removeError)) ++mFileDeletions;
        else ServiceLog::log("EasyCache", "Could not delete file %s", file.c_str());
    }
}

// Counts the bodies only, not headers or user info, and stops at the 32-bit maximum instead of
// wrapping to a small number.
uint32_t EasyCache::currentMemoryUsage() const {
    std::lock_guard<std::mutex> lock(mMemoryMutex);
    uint64_t total = 0;
    for (const CachedURLResponse& entry : mMemoryResponses) total += entry.data.size();
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

uint32_t EasyCache::currentDiskUsage() const {
    std::error_code ec;
    uint64_t total = 0;
    for (fs::directory_iterator it(mCacheDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        uint64_t size = fs::file_size(it->path(), sizeError);
        if (sizeError)
            ServiceLog::log("EasyCache", "Could not get file attributes for %s: %s", it->path().c_str(),
                            sizeError.message().c_str());
        else total += size;
    }
    if (ec) {
        ServiceLog::log("EasyCache", "Could not get directory contents: %s", ec.message().c_str());
        // A folder that cannot be listed counts as full, so the fit check does not mistake it for
        // an empty one.
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

// Zero means "leave as it is". On shrinking, either the whole list is flushed to disk, or the
// earliest entries are dropped without being saved, depending on mAutoFlushToDisk.
void EasyCache::setMemoryCapacity(uint32_t capacity) {
    if (capacity == 0) return;
    uint32_t old = mMemoryCacheSize;
    if (capacity < old) {
        if (mAutoFlushToDisk) flushCacheToDisk();
        else clearMemoryCacheForSize_internal(old - capacity);
    }
    mMemoryCacheSize = capacity;
}

void EasyCache::setDiskCapacity(uint32_t capacity) {
    if (capacity == 0) return;
    uint32_t old = mDiskCacheSize;
    if (capacity < old) clearDiskCacheForSize_internal(old - capacity);
    // Set after the clearing, which refuses a size above the current capacity. Going from 1000 to
    // 100 asks for 900 bytes; with the new limit already in place, 900 would exceed 100 and
    // nothing would be cleared.
    mDiskCacheSize = capacity;
}

void EasyCache::flushCacheToDisk() {
    printStats();
    std::list<CachedURLResponse> entries;
    {
        std::lock_guard<std::mutex> lock(mMemoryMutex);
        // The swap empties the list in one step, so entries stored by other threads from now on go
        // into the fresh list and are not part of this flush.
        entries.swap(mMemoryResponses);
    }
    // Written after the list is released: a disk write that has to evict
    // takes the cache lock and must not wait behind the memory lock.
    for (const CachedURLResponse& entry : entries) storeResponseInDisk_internal(entry, keyOf(entry));
}

EasyCache::Stats EasyCache::stats() const {
    return {mMemoryHits, mMemoryMisses, mDiskHits, mDiskMisses, mTotalHits,
            mTotalMisses, mMemoryFlushes, mMemoryDeletions, mFileDeletions};
}

void EasyCache::printStats() const {
    Stats s = stats();
    ServiceLog::log("EasyCache",
                    "CACHE: MEMORY(%i hits, %i misses, %i deletions, %i flushes) FILE(%i hits, %i misses, %i deletions) "
                    "TOTAL(%i hits, %i misses)",
                    s.memoryHits, s.memoryMisses, s.memoryDeletions, s.memoryFlushes, s.diskHits, s.diskMisses,
                    s.fileDeletions, s.totalHits, s.totalMisses);
}

// ---- entry files ----

bool EasyCache::encodeResponse(const CachedURLResponse& cached, std::string& data) {
    const EasyHTTPURLResponse& r = cached.response;
    PList headers = PList::dict();
    for (const auto& [name, value] : r.allHeaderFields()) headers.mutableDict()[name] = PList::string(value);
    PList archive = PList::dict();
    PList::Dict& fields = archive.mutableDict();
    fields[kResponseArchiveDataKey] = PList::data(cached.data);
    fields[kResponseArchiveResponseURLKey] = PList::string(r.URL());
    fields[kResponseArchiveResponseMIMEKey] = PList::string(r.MIMEType());
    // The archive keeps the length as 32 bits; anything larger is "unknown".
    int64_t expected = r.expectedContentLength();
    fields[kResponseArchiveResponseExpectedContentLengthKey] =
        PList::integer(expected > std::numeric_limits<int32_t>::max() ? -1 : expected);
    fields[kResponseArchiveResponseTextEncodingNameKey] = PList::string(r.textEncodingName());
    fields[kResponseArchiveResponseHeadersKey] = headers;
    fields[kResponseArchiveResponseStatusKey] = PList::integer(r.statusCode());
    // Carries the key and the store time into the file; keyOf and entryTime_internal need them
    // once the entry is read back.
    fields[kResponseArchiveUserInfoKey] = cached.userInfo.is(PList::Type::Dict) ? cached.userInfo : PList::dict();
    fields[kResponseArchiveStoragePolicyKey] = PList::integer(cached.storagePolicy);
    data = PListBinary::write(archive);
    return !data.empty();
}

// Checks everything before the output is first written, so a refused archive leaves the response
// untouched. Body, URL, status, user info and policy must be present with the right type; the MIME
// type, encoding, length and headers may be missing.
bool EasyCache::decodeResponse(const std::string& data, CachedURLResponse& response) {
    PList archive;
    if (!PListBinary::looksBinary(data) || !PListBinary::read(data, archive) || !archive.is(PList::Type::Dict)) return false;
    auto field = [&](const char* key, PList::Type type) -> const PList* {
        const PList* value = archive.find(key);
        return value && value->is(type) ? value : nullptr;
    };
    const PList* body = field(kResponseArchiveDataKey, PList::Type::Data);
    const PList* url = field(kResponseArchiveResponseURLKey, PList::Type::String);
    const PList* status = field(kResponseArchiveResponseStatusKey, PList::Type::Integer);
    const PList* userInfo = field(kResponseArchiveUserInfoKey, PList::Type::Dict);
    const PList* policy = field(kResponseArchiveStoragePolicyKey, PList::Type::Integer);
    if (!body || !url || !status || !userInfo || !policy) return false;
    // The bounds are the values of StoragePolicy, 0 to 2.
    if (policy->integerValue() < 0 || policy->integerValue() > 2) return false;
    if (status->integerValue() < 0 || status->integerValue() > 999) return false;
    EasyHTTPURLResponse::HeaderFields headers;
    if (const PList* fields = field(kResponseArchiveResponseHeadersKey, PList::Type::Dict)) {
        for (const auto& [name, value] : fields->dictValue()) {
            // Missing headers are accepted, but one header value that is not text makes the whole
            // entry unreadable.
            if (!value.is(PList::Type::String)) return false;
            headers[name] = value.stringValue();
        }
    }
    const PList* mime = field(kResponseArchiveResponseMIMEKey, PList::Type::String);
    const PList* encoding = field(kResponseArchiveResponseTextEncodingNameKey, PList::Type::String);
    const PList* expected = field(kResponseArchiveResponseExpectedContentLengthKey, PList::Type::Integer);
    int64_t length = expected ? expected->integerValue(-1) : -1;
    // -1 stands for an unknown length, as in encodeResponse, so a value outside 32 bits is treated
    // like a missing one.
    if (length < std::numeric_limits<int32_t>::min() || length > std::numeric_limits<int32_t>::max()) length = -1;
    response.response = EasyHTTPURLResponse(url->stringValue(), mime ? mime->stringValue() : std::string(), length,
                                            encoding ? encoding->stringValue() : std::string(), headers,
                                            static_cast<int>(status->integerValue()));
    response.data = body->dataValue();
    response.userInfo = *userInfo;
    response.storagePolicy = static_cast<int>(policy->integerValue());
    return true;
}

}  // namespace Tovik
