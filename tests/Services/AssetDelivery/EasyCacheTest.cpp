/*
 * Checks the response cache: how a request becomes a key, how long an entry answers, what size,
 * policy and host keep out, how an evicted entry goes to its file and returns, and how HTTP dates
 * are read. The storage cases put a response from responseWithBody under a request into a cache on
 * a temporary folder, move its clock, and ask again through hit(). The cache reads the time
 * through a callback, so minutes pass without waiting. Usage, counters and the number of files in
 * the folder tell memory from disk. The settings are shared by the process, so the case that
 * changes them puts them back.
 */
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/DateFormatterUtil.h"
#include "AssetDelivery/EasyCache.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Tovik;
using TestSupport::TempDir;

namespace {

// Whole seconds, so a Date header, which has no room for fractions, carries this moment exactly.
const double kStart = 1700000000.0;

// The method stays at the request's default, which the digest test below shows to be GET.
URLRequest getRequest(const std::string& url) {
    URLRequest request;
    request.url = url;
    return request;
}

// The response's own URL is the same whatever request it is stored under, so a test that finds or
// refuses an entry by address does so by the request's URL.
CachedURLResponse responseWithBody(const std::string& body, int policy = CachedURLResponse::Allowed) {
    CachedURLResponse cached;
    cached.response = EasyHTTPURLResponse("http://127.0.0.1/a", "text/plain", static_cast<int64_t>(body.size()), "utf-8",
                                          {{"Etag", "\"v1\""}, {"Content-Type", "text/plain; charset=utf-8"}}, 200);
    cached.data = body;
    cached.storagePolicy = policy;
    return cached;
}

// Counts the top level alone, without descending. The folder must exist, as the iterator throws
// otherwise.
size_t filesIn(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// A cache on a fresh folder whose clock the test moves.
struct CacheFixture {
    // Declared before the cache and so destroyed after it: the folder is still there while the
    // cache goes away.
    TempDir dir;
    double now = kStart;
    std::unique_ptr<EasyCache> cache;

    CacheFixture(uint32_t memory, uint32_t disk) {
        cache = std::make_unique<EasyCache>(memory, disk, dir.path());
        // The callback holds this fixture's address, so a fixture has to stay where it was built;
        // a moved one would leave its cache reading the old object's time.
        cache->setClock([this] { return now; });
    }
    // Drops the response and tells only whether there was one. A call moves the cache's counters
    // like any other lookup, so a test that compares stats takes them right around it.
    bool hit(const URLRequest& request, bool ignoringAge = false) {
        CachedURLResponse out;
        return ignoringAge ? cache->cachedResponseForRequestIgnoringTimeout(request, out)
                           : cache->cachedResponseForRequest(request, out);
    }
};

}  // namespace

// The validator fields have to stay out of the key: a request that revalidates an entry carries
// them, and would otherwise look under another key than the one the entry was stored under. A
// field with an empty value leaves the key alone as well.
TEST(EasyCacheTest, KeyIgnoresOnlyTheValidatorFields) {
    URLRequest base = getRequest("http://127.0.0.1/pack.zip");
    // Set before the base key is taken, so that the case which changes this field's value has one
    // to change.
    base.setHeader("X-Application", "App");
    const std::string baseKey = EasyCache::keyForRequest(base);
    EXPECT_TRUE(EasyCache::isValidKey(baseKey)) << baseKey;

    struct Case {
        const char* name;
        std::function<void(URLRequest&)> change;
        bool sameKey;
    };
    const Case cases[] = {
        {.name = "If-None-Match", .change = [](URLRequest& r) { r.setHeader("If-None-Match", "\"x\""); }, .sameKey = true},
        {.name = "If-Modified-Since", .change = [](URLRequest& r) { r.setHeader("If-Modified-Since", "d"); }, .sameKey = true},
        {.name = "Accept-Encoding", .change = [](URLRequest& r) { r.setHeader("Accept-Encoding", "gzip"); }, .sameKey = true},
        {.name = "a field without value", .change = [](URLRequest& r) { r.setHeader("X-Empty", ""); }, .sameKey = true},
        {.name = "method", .change = [](URLRequest& r) { r.method = "POST"; }, .sameKey = false},
        {.name = "body", .change = [](URLRequest& r) { r.body = "x"; }, .sameKey = false},
        {.name = "another field's value", .change = [](URLRequest& r) { r.setHeader("X-Application", "Other"); }, .sameKey = false},
        {.name = "another field", .change = [](URLRequest& r) { r.setHeader("User-Agent", "UA"); }, .sameKey = false},
        {.name = "URL", .change = [](URLRequest& r) { r.url += "?v=2"; }, .sameKey = false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one change is measured at a time and none piles up
        // on the last.
        URLRequest changed = base;
        c.change(changed);
        EXPECT_EQ(EasyCache::keyForRequest(changed) == baseKey, c.sameKey) << c.name;
    }
    // The three validator fields together still leave the key alone.
    URLRequest all = base;
    for (const char* name : {"If-None-Match", "If-Modified-Since", "Accept-Encoding"}) all.setHeader(name, "v");
    EXPECT_EQ(EasyCache::keyForRequest(all), baseKey);
}

// Pins the text behind the key: URL, method, then each field's name and digested value, then the
// digested body, joined by hyphens. Entry files are named by this key, so a change to the text
// would orphan the files already in a folder.
TEST(EasyCacheTest, KeyIsTheDigestOfTheDocumentedText) {
    URLRequest request = getRequest("http://h/x");
    // Set in the order B, A, while the expected text has A first: the order of setting must not
    // reach the key.
    request.setHeader("B", "2");
    request.setHeader("A", "1");
    request.body = "body";
    // Fields in name order, each value and the body digested.
    std::string text = "http://h/x-GET-A-" + NSStringAsMD5("1") + "-B-" + NSStringAsMD5("2") + "-" + NSDataAsMD5("body");
    EXPECT_EQ(EasyCache::keyForRequest(request), NSStringAsMD5(text));
    // Pins the form of a digest too, 32 hex digits in capitals; isValidKey refuses the same digits
    // in lower case.
    EXPECT_EQ(NSStringAsMD5(""), "D45590C76B94DA42CAE11CA14C7F09BE");
}

// A body has to be strictly smaller than the memory capacity: of 100 bytes, 99 are kept and 100
// are not. The refused body does not go to disk either, though there is room, and it pushes
// nothing out, so usage stays at 99.
TEST(EasyCacheTest, BodyAsLargeAsTheMemoryCapacityIsNotKept) {
    CacheFixture f(100, 100000);
    URLRequest small = getRequest("http://127.0.0.1/small");
    URLRequest exact = getRequest("http://127.0.0.1/exact");
    f.cache->storeCachedResponse(responseWithBody(std::string(99, 's')), small);
    f.cache->storeCachedResponse(responseWithBody(std::string(100, 'e')), exact);
    EXPECT_TRUE(f.hit(small));
    EXPECT_FALSE(f.hit(exact));
    EXPECT_EQ(f.cache->currentMemoryUsage(), 99u);
    EXPECT_EQ(filesIn(f.dir.path()), 0u);
}

// The limit is 300 seconds and includes its last second: an entry from kStart answers at kStart +
// 300 and misses at kStart + 301, whichever way its age is found.
TEST(EasyCacheTest, AgeLimitFromStoredTimeOrDateHeader) {
    struct Case {
        const char* name;
        double age;
        bool viaDateHeader;
        bool answered;
    };
    const Case cases[] = {
        {.name = "stored 300 s ago", .age = 300, .viaDateHeader = false, .answered = true},
        {.name = "stored 301 s ago", .age = 301, .viaDateHeader = false, .answered = false},
        {.name = "dated 300 s ago", .age = 300, .viaDateHeader = true, .answered = true},
        {.name = "dated 301 s ago", .age = 301, .viaDateHeader = true, .answered = false},
    };
    for (const Case& c : cases) {
        CacheFixture f(100000, 100000);
        URLRequest request = getRequest("http://127.0.0.1/aged");
        CachedURLResponse cached = responseWithBody("payload");
        if (c.viaDateHeader) {
            // An entry that carries its key but no stored time ages by its "Date" header.
            cached.userInfo.mutableDict()[kEasyCacheKey] = PList::string(EasyCache::keyForRequest(request));
            // The response is rebuilt whole below, so its present fields are taken over and the
            // date added to them.
            EasyHTTPURLResponse::HeaderFields headers = cached.response.allHeaderFields();
            // Dated kStart, the moment of the store, so that c.age is the entry's age on this
            // route as well.
            headers["Date"] = DateFormatterUtil::sharedFormatter().stringFromDate(kStart, "EEE, dd MMM yyyy HH:mm:ss zzz");
            // 7 is the length of "payload".
            cached.response = EasyHTTPURLResponse(cached.response.URL(), "text/plain", 7, "", headers, 200);
        }
        // Stored while the clock still shows kStart; only then does it move on by the case's age.
        f.cache->storeCachedResponse(cached, request);
        f.now = kStart + c.age;
        // Differences of the counters are compared, so that the store before and the second lookup
        // after stay out of the count.
        EasyCache::Stats before = f.cache->stats();
        EXPECT_EQ(f.hit(request), c.answered) << c.name;
        EasyCache::Stats after = f.cache->stats();
        EXPECT_EQ(after.totalHits - before.totalHits, c.answered ? 1u : 0u) << c.name;
        EXPECT_EQ(after.totalMisses - before.totalMisses, c.answered ? 0u : 1u) << c.name;
        // This also shows that a miss for age leaves the entry in place: the ordinary lookup has
        // just refused it, and it still answers here.
        EXPECT_TRUE(f.hit(request, true)) << c.name << ": the lookup ignoring age answers at any age";
    }
}

// A lookup that finds nothing counts one miss in memory, one on disk and one in total: the total
// counts lookups and is not the sum of the other two.
TEST(EasyCacheTest, ZeroCapacitiesKeepNothingAndCountTheMisses) {
    CacheFixture f(0, 0);
    URLRequest request = getRequest("http://127.0.0.1/z");
    f.cache->storeCachedResponse(responseWithBody("abc"), request);
    // Gives an entry wrongly kept in memory its chance to show up as a file before the folder is
    // counted.
    f.cache->flushCacheToDisk();
    EXPECT_EQ(f.cache->currentMemoryUsage(), 0u);
    EXPECT_EQ(filesIn(f.dir.path()), 0u);
    EasyCache::Stats before = f.cache->stats();
    EXPECT_FALSE(f.hit(request));
    EasyCache::Stats after = f.cache->stats();
    EXPECT_EQ(after.memoryMisses - before.memoryMisses, 1u);
    EXPECT_EQ(after.diskMisses - before.diskMisses, 1u);
    EXPECT_EQ(after.totalMisses - before.totalMisses, 1u);
}

TEST(EasyCacheTest, NotStoredUnderPolicyTwoOrForTheExcludedHost) {
    AssetDeliverySettings saved = AssetDeliverySettings::shared();
    AssetDeliverySettings settings = saved;
    settings.excludedCacheHost = "ads.test.invalid";
    AssetDeliverySettings::setShared(settings);
    struct Case {
        const char* name;
        const char* url;
        int policy;
        bool kept;
    };
    const Case cases[] = {
        {.name = "policy 0", .url = "http://127.0.0.1/p", .policy = 0, .kept = true},
        {.name = "policy 1", .url = "http://127.0.0.1/p", .policy = 1, .kept = true},
        {.name = "policy 2", .url = "http://127.0.0.1/p", .policy = 2, .kept = false},
        {.name = "excluded host", .url = "http://ads.test.invalid/banner", .policy = 0, .kept = false},
        {.name = "excluded host, other case", .url = "http://ADS.test.invalid/banner", .policy = 0, .kept = false},
    };
    // The checks in this loop are EXPECTs, which do not leave the test, so a failing case still
    // reaches the line that restores the settings.
    for (const Case& c : cases) {
        CacheFixture f(100000, 100000);
        URLRequest request = getRequest(c.url);
        f.cache->storeCachedResponse(responseWithBody("body", c.policy), request);
        EXPECT_EQ(f.cache->currentMemoryUsage() > 0, c.kept) << c.name;
        EXPECT_EQ(f.hit(request), c.kept) << c.name;
    }
    AssetDeliverySettings::setShared(saved);
}

// Two bodies of 60 bytes make 120, over the capacity of 100, so storing the second moves the first
// to a file named by its key. The second stays in memory, which is why there is one file and not
// two.
TEST(EasyCacheTest, EvictedEntriesGoToDiskAndComeBackWhole) {
    CacheFixture f(100, 100000);
    URLRequest first = getRequest("http://127.0.0.1/first");
    URLRequest second = getRequest("http://127.0.0.1/second");
    f.cache->storeCachedResponse(responseWithBody(std::string(60, '1')), first);
    f.cache->storeCachedResponse(responseWithBody(std::string(60, '2')), second);
    EXPECT_EQ(filesIn(f.dir.path()), 1u);
    EXPECT_TRUE(std::filesystem::exists(f.dir / EasyCache::keyForRequest(first)));

    // A fresh cache on the same folder reads the entry file back.
    EasyCache reopened(100, 100000, f.dir.path());
    // The same time as the first cache's, so the entry has not aged when it is read back.
    reopened.setClock([&] { return f.now; });
    CachedURLResponse out;
    ASSERT_TRUE(reopened.cachedResponseForRequest(first, out));
    EXPECT_EQ(out.data, std::string(60, '1'));
    EXPECT_EQ(out.response.statusCode(), 200);
    // Stored as "Etag" and asked for as "etag": field names are matched without regard to case.
    EXPECT_EQ(out.response.headerValue("etag"), "\"v1\"");
    EXPECT_EQ(out.response.MIMEType(), "text/plain");
    EXPECT_EQ(EasyCache::keyOf(out), EasyCache::keyForRequest(first));
    // One lookup moved both counters: it missed in the new cache's empty memory, then hit on disk.
    EasyCache::Stats stats = reopened.stats();
    EXPECT_EQ(stats.diskHits, 1u);
    EXPECT_EQ(stats.memoryMisses, 1u);
}

// Three bodies of 30 bytes fill 90 of 100. One of 95 is below the capacity but larger than all
// that memory holds, and storing it must not sacrifice the three: none is deleted, none goes to
// disk, and all still answer.
TEST(EasyCacheTest, EvictionLargerThanMemoryRemovesNothing) {
    CacheFixture f(100, 100000);
    for (int i = 0; i < 3; ++i)
        f.cache->storeCachedResponse(responseWithBody(std::string(30, 'a')), getRequest("http://127.0.0.1/" + std::to_string(i)));
    f.cache->storeCachedResponse(responseWithBody(std::string(95, 'b')), getRequest("http://127.0.0.1/big"));
    EXPECT_EQ(f.cache->stats().memoryDeletions, 0u);
    EXPECT_EQ(filesIn(f.dir.path()), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.hit(getRequest("http://127.0.0.1/" + std::to_string(i)))) << i;
}

TEST(EasyCacheTest, CorruptEntryIsDeletedAndCountsAsMiss) {
    CacheFixture f(100000, 100000);
    URLRequest request = getRequest("http://127.0.0.1/corrupt");
    // Placed under the request's own key, so the lookup does find a file. It begins as a binary
    // property list does, and only reading further shows that it is none.
    std::string path = f.dir.write(EasyCache::keyForRequest(request), "bplist00 not really");
    // Asked without regard to age, so that the miss can only come from the contents.
    EXPECT_FALSE(f.hit(request, true));
    EXPECT_FALSE(std::filesystem::exists(path));
    EasyCache::Stats stats = f.cache->stats();
    EXPECT_EQ(stats.diskMisses, 1u);
    EXPECT_EQ(stats.fileDeletions, 1u);
}

// An entry can carry its key in its userInfo, and that key would name the file. The folder sits
// one level inside the temporary one, so "../x" would land at outer/x, where the test can look for
// it.
TEST(EasyCacheTest, KeyThatIsNotADigestNeverNamesAFile) {
    TempDir outer;
    std::string folder = outer / "easycache";
    std::filesystem::create_directories(folder);
    EasyCache cache(100000, 100000, folder);
    CachedURLResponse cached = responseWithBody("escape");
    cached.userInfo.mutableDict()[kEasyCacheKey] = PList::string("../x");
    cache.storeCachedResponse(cached, getRequest("http://127.0.0.1/e"));
    cache.flushCacheToDisk();
    EXPECT_FALSE(std::filesystem::exists(outer / "x"));
    EXPECT_EQ(filesIn(folder), 0u);
    // In turn: a path upwards, nothing, a digest in lower case, one with 31 digits, and an
    // absolute path.
    for (const char* key : {"../x", "", "d47674ac2c7e54972b55dccb0338e717", "D45590C76B94DA42CAE11CA14C7F09B", "/etc/passwd"})
        EXPECT_FALSE(EasyCache::isValidKey(key)) << key;
}

// Both are stored at kStart, and a is touched at 250. At 400 a counts as 150 seconds old and
// answers, while b is 400 seconds old, past the limit of 300.
TEST(EasyCacheTest, TouchRenewsTheEntryInPlace) {
    CacheFixture f(100000, 100000);
    URLRequest a = getRequest("http://127.0.0.1/a");
    URLRequest b = getRequest("http://127.0.0.1/b");
    f.cache->storeCachedResponse(responseWithBody("A"), a);
    f.cache->storeCachedResponse(responseWithBody("B"), b);
    f.now = kStart + 250;
    f.cache->touchRequest(a);
    f.now = kStart + 400;
    EXPECT_TRUE(f.hit(a));
    EXPECT_FALSE(f.hit(b));
    // One byte for each of the two: touching did not store a second copy.
    EXPECT_EQ(f.cache->currentMemoryUsage(), 2u);
    // Takes no notice of age: b has just missed for being too old and still counts as cached until
    // it is removed.
    EXPECT_TRUE(f.cache->isAddressCached("http://127.0.0.1/b"));
    f.cache->removeCachedResponseForRequest(b);
    EXPECT_FALSE(f.cache->isAddressCached("http://127.0.0.1/b"));
}

TEST(EasyCacheEntryTest, EntryFileOfAnotherWriterIsRead) {
    // Written by Python's plistlib, not by our own writer.
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/tests/fuzz/corpus/cache_entry/entry.bplist", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CachedURLResponse entry;
    ASSERT_TRUE(EasyCache::decodeResponse(bytes, entry));
    EXPECT_EQ(entry.data, "a small stored body\n");
    EXPECT_EQ(entry.response.statusCode(), 200);
    // The length of the stored text with its newline.
    EXPECT_EQ(entry.response.expectedContentLength(), 20);
    EXPECT_EQ(entry.response.headerValue("Etag"), "\"v1\"");
    EXPECT_EQ(EasyCache::keyOf(entry), "0123456789ABCDEF0123456789ABCDEF");
    const PList* time = entry.userInfo.find(kEasyCacheTimeKey);
    // An ASSERT, as the next line reads through the pointer.
    ASSERT_NE(time, nullptr);
    // A property list counts its dates from the start of 2001, which is 978307200 seconds after
    // the start of 1970, so the stored number is 721692800.
    EXPECT_DOUBLE_EQ(time->dateValue(), 1700000000.0 - 978307200.0);

    std::ifstream badIn(std::string(TOVIK_SOURCE_DIR) + "/tests/fuzz/corpus/cache_entry/bad_header.bplist", std::ios::binary);
    std::string bad((std::istreambuf_iterator<char>(badIn)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(EasyCache::decodeResponse(bad, entry)) << "a header field that is not text";
}

// Reading needs a zone, GMT or UTC, and a real time of day: the same text without a zone, or with
// hour 25, is refused and not adjusted. The seconds are compared only where the text was readable.
TEST(EasyCacheDateTest, HttpDatesReadAndWritten) {
    const char* format = "EEE, dd MMM yyyy HH:mm:ss zzz";
    DateFormatterUtil& util = DateFormatterUtil::sharedFormatter();
    EXPECT_EQ(util.stringFromDate(1700000000.0, format), "Tue, 14 Nov 2023 22:13:20 GMT");
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"Tue, 14 Nov 2023 22:13:20 GMT", true},
        {"Tue, 14 Nov 2023 22:13:20 UTC", true},
        {"Tue, 14 Nov 2023 22:13:20", false},
        {"Tue, 14 Nov 2023 25:13:20 GMT", false},
        {"yesterday", false},
        {"", false},
    };
    for (const Case& c : cases) {
        double seconds = 0.0;
        EXPECT_EQ(util.dateFromString(c.text, format, seconds), c.readable) << c.text;
        if (c.readable) {
            EXPECT_DOUBLE_EQ(seconds, 1700000000.0) << c.text;
        }
    }
}

// The entry has its key but no stored time, so only the Date header could give its age, and that
// cannot be read. With no age known the entry does not expire: it answers the ordinary lookup even
// after 1e6 seconds, more than eleven days.
TEST(EasyCacheDateTest, EntryWithAnUnreadableDateNeverAges) {
    CacheFixture f(100000, 100000);
    URLRequest request = getRequest("http://127.0.0.1/undated");
    CachedURLResponse cached = responseWithBody("x");
    cached.userInfo.mutableDict()[kEasyCacheKey] = PList::string(EasyCache::keyForRequest(request));
    cached.response = EasyHTTPURLResponse(cached.response.URL(), "text/plain", 1, "", {{"Date", "the other day"}}, 200);
    f.cache->storeCachedResponse(cached, request);
    f.now = kStart + 1e6;
    EXPECT_TRUE(f.hit(request));
}
