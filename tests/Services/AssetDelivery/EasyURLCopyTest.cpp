/*
 * Runs the URL copier against a loopback HTTP server and checks what its delegate is told, what
 * the destination file holds and what the server was asked. The transfer runs on a thread of its
 * own and reports through the main queue, which moves only while the test pumps it with waitFor,
 * waitUntilIdle or pump(). Recorder keeps the delegate's calls and Seen the headers of the
 * requests, so a path with a count of zero there was never asked for. The fixture puts its own
 * cache, clock and reachability where the whole process finds them, and its TearDown ends running
 * copies before taking them away.
 */
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"

#include "../Platform/ServicesTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace Tovik;
using TestSupport::LoopbackServer;
using TestSupport::patternBody;
using TestSupport::TempDir;

namespace {

// The fixture's clock starts here and moves only when a test sets it; entries are stored at times
// before it to give them an age.
const double kStart = 1700000000.0;
// Hundreds of the transport's chunks.
const size_t kLargeBody = 4 * 1024 * 1024;

// A path that cannot be opened reads as empty text, just like an empty file, so tests for a
// missing file ask the file system instead.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything one copy told its delegate, in the order it arrived.
struct Recorder : EasyURLCopyNotifyProtocol {
    // These fields need no lock: the calls come out of the main queue, on the thread that pumps
    // it, and the test reads them on that same thread.
    int started = 0;
    int status = 0;
    std::vector<float> progress;
    int completions = 0;
    std::string content;
    int failures = 0;
    URLError error;

    void downloadForURLStartedWithResponse(const std::string&, const std::string&, const EasyHTTPURLResponse& response,
                                           int) override {
        ++started;
        status = response.statusCode();
    }
    void downloadForURLHasCompletedPercent(const std::string&, const std::string&, float fraction, int) override {
        progress.push_back(fraction);
    }
    void downloadForURLCompleteWithObject(const std::string&, const std::string&, const std::string& object, int) override {
        ++completions;
        content = object;
    }
    void downloadForURLFailedWithError(const std::string&, const std::string&, const URLError& e, int) override {
        ++failures;
        error = e;
    }
    // Stays false for a cancelled copy and for a cache-only copy that misses, as neither is told
    // anything. Tests of those wait for the queue to become idle.
    bool ended() const { return completions + failures > 0; }
};

// What the server saw, per path.
struct Seen {
    // Requests are recorded on the server's threads and read on the test's, so every access goes
    // through this lock.
    std::mutex mutex;
    std::map<std::string, std::vector<httplib::Headers>> requests;
    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> lock(mutex);
        requests[req.path].push_back(req.headers);
    }
    // Looking up a path that was never asked for adds an empty list, which counts as zero.
    size_t count(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        return requests[path].size();
    }
    // Returns a copy, which stays good after the lock is let go. It is empty when no request came,
    // so a test reads a field out of it only once the request must have arrived.
    httplib::Headers last(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex);
        return requests[path].empty() ? httplib::Headers() : requests[path].back();
    }
};

// The fixture for the copier's tests: a server with a few fixed routes, a cache and a reachability
// of the test's own, and folders that go with it. The copier is the process's shared one, so what
// a test leaves running would reach the next; TearDown sees to that.
class EasyURLCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceEnvironment environment = ServiceEnvironment::shared();
        environment.cachesFolder = caches.path();
        ServiceEnvironment::setShared(environment);
        copier = &EasyURLCopy::sharedCopier();
        cache = std::make_shared<EasyCache>(4 * 1024 * 1024, 16 * 1024 * 1024, cacheFolder.path());
        // The cache takes its time from the fixture, so an entry's age is set by the test and not
        // by how long the test runs.
        cache->setClock([this] { return now.load(); });
        ICache::setShared(cache);
        reachability = std::make_shared<FakeReachability>();
        ReachabilityProvider::setShared(reachability);
        savedSettings = AssetDeliverySettings::shared();
        // The routes are in place before the server starts, so no request can find it without
        // them.
        addRoutes();
        server.start();
    }
    // The order matters: copies are cancelled and waited for while the server, cache and
    // reachability are still in place, and only then are those withdrawn. It also runs after a
    // failed ASSERT, so tests that change the settings leave restoring them to this.
    void TearDown() override {
        copier->cancelAllPendingDownloads();
        waitUntilIdle();
        server.stop();
        ICache::setShared(nullptr);
        ReachabilityProvider::setShared(nullptr);
        AssetDeliverySettings::setShared(savedSettings);
    }

    void addRoutes() {
        auto& s = server.server;
        s.Get("/fixed", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // A body set whole is sent with its length announced, which is what lets a copy work
            // out fractions.
            res.set_content(patternBody(300000), "application/octet-stream");
        });
        s.Get("/chunked", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // Sent as 30000 bytes three times with no length announced. The provider is called
            // with the number of bytes already sent, so at 90000 it ends the answer.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 90000) return sink.done(), true;
                std::string part = patternBody(90000).substr(offset, 30000);
                return sink.write(part.data(), part.size());
            });
        });
        s.Get("/etagged", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // A request naming the stored tag gets a 304 with no body; any other gets different
            // text and a new tag. A test can therefore tell by the content whether the cache or
            // the server supplied it.
            if (req.get_header_value("If-None-Match") == "\"v1\"") {
                res.status = 304;
                return;
            }
            res.set_header("Etag", "\"v2\"");
            res.set_content("fresh body", "application/octet-stream");
        });
        s.Get("/large", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.set_content(patternBody(kLargeBody), "application/octet-stream");
        });
        s.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.status = 404;
            // The refusal has a body as well, which must not be left in the destination as though
            // it were the file asked for.
            res.set_content("no such pack", "application/octet-stream");
        });
        s.Get("/slow", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // Ten pieces of 400 bytes, 40 ms before each: about 0.4 s in all, long enough to
                // cancel a copy midway.
                if (offset >= 4000) return sink.done(), true;
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
                std::string part(400, 's');
                return sink.write(part.data(), part.size());
            });
        });
    }

    // The file exists beforehand with other text, so a copy that failed to replace it, or to
    // remove it after a failure, would be noticed.
    std::string destination(const std::string& name) { return files.write(name, "left over from before"); }

    // The request the copier builds for a URL, with its three standard fields.
    URLRequest copierRequest(const std::string& path) {
        // The cache's key covers the header fields with their values, so these have to equal what
        // the copier sends. With one differing, the entries stored by storeEntry would never be
        // found.
        URLRequest request;
        request.url = server.url(path);
        // The port belongs to the value, and so to the key.
        request.setHeader("Host", "127.0.0.1:" + std::to_string(server.port()));
        request.setHeader("User-Agent", copier->queue().userAgent());
        request.setHeader("X-Application", copier->queue().applicationName());
        return request;
    }

    // Puts an entry in the cache as if at storedAt: the clock is set to that time for the store
    // and then put back. Storing at kStart - 400 thus gives an entry 400 seconds old. Its tag is
    // the one that /etagged answers with a 304.
    void storeEntry(const std::string& path, const std::string& body, double storedAt) {
        CachedURLResponse cached;
        cached.response = EasyHTTPURLResponse(server.url(path), "application/octet-stream", static_cast<int64_t>(body.size()),
                                              "", {{"Etag", "\"v1\""}, {"Last-Modified", "Tue, 14 Nov 2023 22:13:20 GMT"}},
                                              200);
        cached.data = body;
        double saved = now;
        now = storedAt;
        cache->storeCachedResponse(cached, copierRequest(path));
        now = saved;
    }

    // The delegate's calls are made while this runs. It gives up after 10 seconds and returns
    // false, so callers assert on it.
    bool waitFor(const std::function<bool()>& done) { return MainQueue::shared().runUntil(done, 10.0); }
    // The count can reach zero while a copy's last calls still wait on the main queue, so one more
    // pump delivers them.
    void waitUntilIdle() {
        MainQueue::shared().runUntil([this] { return copier->queue().currentlyDownloading() == 0; }, 10.0);
        MainQueue::shared().pump();
    }

    TempDir caches;
    TempDir cacheFolder;
    TempDir files;
    LoopbackServer server;
    // The route handlers write here through the fixture, so the server must have stopped before
    // this goes; TearDown stops it.
    Seen seen;
    EasyURLCopy* copier = nullptr;
    std::shared_ptr<EasyCache> cache;
    std::shared_ptr<FakeReachability> reachability;
    // Atomic because the cache may ask for the time on another thread than the one that sets it.
    std::atomic<double> now{kStart};
    AssetDeliverySettings savedSettings;
};

}  // namespace

// A fraction needs a total, so the copy without an announced length reports no progress at all,
// yet still starts once, completes once and delivers the whole body.
TEST_F(EasyURLCopyTest, ProgressOnlyWithAKnownLengthAndTheWholeFileAtTheEnd) {
    struct Case {
        const char* name;
        const char* path;
        size_t size;
        bool reportsProgress;
    };
    const Case cases[] = {
        {.name = "announced length", .path = "/fixed", .size = 300000, .reportsProgress = true},
        {.name = "no length", .path = "/chunked", .size = 90000, .reportsProgress = false},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<Recorder>();
        std::string dst = destination(std::string("copy") + (c.path + 1));
        // This destination is given as a file URL, while other tests pass a plain path; both are
        // accepted.
        copier->startDownloading(server.url(c.path), "file://" + dst, recorder, true, 7);
        ASSERT_TRUE(waitFor([&] { return recorder->ended(); })) << c.name;
        EXPECT_EQ(recorder->completions, 1) << c.name;
        EXPECT_EQ(recorder->content, patternBody(c.size)) << c.name;
        EXPECT_EQ(readFile(dst), patternBody(c.size)) << c.name;
        EXPECT_EQ(recorder->started, 1) << c.name;
        EXPECT_EQ(!recorder->progress.empty(), c.reportsProgress) << c.name;
        if (c.reportsProgress) {
            EXPECT_FLOAT_EQ(recorder->progress.back(), 1.0f) << c.name;
            // The fractions may repeat but never fall, and the last is exactly 1.
            EXPECT_TRUE(std::is_sorted(recorder->progress.begin(), recorder->progress.end())) << c.name;
        }
    }
    // The standard fields, and with noCache none of the cache's.
    httplib::Headers sent = seen.last("/fixed");
    EXPECT_EQ(sent.find("X-Application")->second, "iPhone App");
    EXPECT_EQ(sent.find("User-Agent")->second, copier->queue().userAgent());
    EXPECT_EQ(sent.count("If-None-Match"), 0u);
    EXPECT_EQ(sent.count("Accept-Encoding"), 0u);
}

// The body goes to its file on the transfer's thread: with the main thread
// not pumping once the response is in, the whole file is written and the copy
// ends, and what then waits on the main queue is one progress report and the
// completion, not a task per chunk.
TEST_F(EasyURLCopyTest, TheBodyIsWrittenOffTheMainThreadWhichGetsOnlyProgress) {
    auto recorder = std::make_shared<Recorder>();
    const std::string dst = destination("large");
    copier->startDownloading(server.url("/large"), dst, recorder, true, 3);
    // The delegate has to hear of the response first; this is the last pumping before the wait
    // below.
    ASSERT_TRUE(waitFor([&] { return recorder->started == 1; }));
    // No pumping from here on: only the transfer's thread can fill the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for both the end of the copy and the full size of the file, up to the deadline. The
    // size can be asked for at any time because destination() has already made the file.
    while ((copier->queue().currentlyDownloading() != 0 || std::filesystem::file_size(dst) < kLargeBody) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(std::filesystem::file_size(dst), kLargeBody) << "the body waited for the main thread";
    ASSERT_EQ(copier->queue().currentlyDownloading(), 0u) << "the copy waited for the main thread";
    EXPECT_TRUE(recorder->progress.empty());
    EXPECT_EQ(recorder->completions, 0);
    // pump() returns how many tasks it ran, which is what shows that the chunks did not queue one
    // each.
    const int ran = MainQueue::shared().pump();
    EXPECT_LE(ran, 2) << "one progress report and the completion";
    // Reports that pile up while nobody pumps fold into one with the latest fraction, here 1.
    ASSERT_EQ(recorder->progress.size(), 1u);
    EXPECT_FLOAT_EQ(recorder->progress[0], 1.0f);
    EXPECT_EQ(recorder->completions, 1);
    EXPECT_EQ(recorder->content, patternBody(kLargeBody));
    EXPECT_EQ(readFile(dst), patternBody(kLargeBody));
}

TEST_F(EasyURLCopyTest, CallersHeadersReplaceTheStandardOnes) {
    auto recorder = std::make_shared<Recorder>();
    copier->startDownloading(server.url("/fixed"), destination("h"), recorder,
                             {{"X-Application", "Tovik"}, {"X-Extra", "1"}}, true, false, 1);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    httplib::Headers sent = seen.last("/fixed");
    // The server's header map can hold a name several times, so a count of 1 shows that the
    // caller's value replaced the standard one and was not sent beside it.
    EXPECT_EQ(sent.count("X-Application"), 1u);
    EXPECT_EQ(sent.find("X-Application")->second, "Tovik");
    EXPECT_EQ(sent.find("X-Extra")->second, "1");
}

TEST_F(EasyURLCopyTest, FreshEntryAnswersWithoutARequest) {
    // Ten seconds old, well within the cache's limit of 300.
    storeEntry("/etagged", "stored body", kStart - 10);
    auto recorder = std::make_shared<Recorder>();
    std::string dst = destination("fresh");
    copier->startDownloading(server.url("/etagged"), dst, recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    EXPECT_EQ(seen.count("/etagged"), 0u);
    EXPECT_EQ(recorder->content, "stored body");
    EXPECT_EQ(readFile(dst), "stored body");
    // An answer from the cache reports progress once, as complete.
    ASSERT_EQ(recorder->progress.size(), 1u);
    EXPECT_FLOAT_EQ(recorder->progress[0], 1.0f);
}

// At 400 seconds the entry is past the limit of 300, so the copier asks the server, sending the
// entry's tag and date as conditions. The 304 brings no body, and the delegate is given the stored
// one.
TEST_F(EasyURLCopyTest, StaleEntryIsRevalidatedAnd304DeliversTheStoredBody) {
    storeEntry("/etagged", "stored body", kStart - 400);
    auto recorder = std::make_shared<Recorder>();
    std::string dst = destination("stale");
    copier->startDownloading(server.url("/etagged"), dst, recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    ASSERT_EQ(seen.count("/etagged"), 1u);
    httplib::Headers sent = seen.last("/etagged");
    EXPECT_EQ(sent.find("If-None-Match")->second, "\"v1\"");
    EXPECT_EQ(sent.find("If-Modified-Since")->second, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(sent.find("Accept-Encoding")->second, "gzip");
    // The delegate sees the status of this answer, not the 200 stored with the entry.
    EXPECT_EQ(recorder->status, 304);
    EXPECT_EQ(recorder->completions, 1);
    EXPECT_EQ(recorder->content, "stored body");
    // After a 304 the stored body goes to the delegate alone: the destination has lost its earlier
    // text and stays empty, whereas a fresh entry is written to the file.
    EXPECT_EQ(readFile(dst), "");
    // The 304 renewed the entry, so the next copy is answered without asking.
    auto again = std::make_shared<Recorder>();
    copier->startDownloading(server.url("/etagged"), destination("again"), again);
    ASSERT_TRUE(waitFor([&] { return again->ended(); }));
    // Still the one request from before: without the renewal the entry would be 400 seconds old
    // and asked about again.
    EXPECT_EQ(seen.count("/etagged"), 1u);
    EXPECT_EQ(again->content, "stored body");
}

TEST_F(EasyURLCopyTest, UnreachableHostIsAnsweredFromTheCacheWhateverTheAge) {
    // More than a day old, far past the limit that holds while the host can be reached.
    storeEntry("/etagged", "kept for offline", kStart - 100000);
    // No flags set means unreachable. The server is in fact running, so the count of zero below
    // shows that the copier went by the flags and did not try.
    reachability->setTargetFlags("127.0.0.1", 0);
    auto recorder = std::make_shared<Recorder>();
    copier->startDownloading(server.url("/etagged"), destination("offline"), recorder);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    EXPECT_EQ(seen.count("/etagged"), 0u);
    EXPECT_EQ(recorder->content, "kept for offline");
}

TEST_F(EasyURLCopyTest, CacheOnlyCopyEndsSilentlyOnAMiss) {
    auto recorder = std::make_shared<Recorder>();
    copier->startDownloadingOnlyFromCache(server.url("/fixed"), destination("only"), recorder);
    // A miss makes no call to the delegate, so there is no end to wait for on the recorder, only
    // the queue becoming idle.
    waitUntilIdle();
    EXPECT_EQ(recorder->started + recorder->completions + recorder->failures, 0);
    EXPECT_EQ(seen.count("/fixed"), 0u);
}

// Two reasons to refuse: a status that is not a success, and a body over the settings' limit,
// whether its length was announced or only shows as bytes arrive. The error keeps the HTTP status,
// so a body that is too long fails with 200.
TEST_F(EasyURLCopyTest, RefusedTransfersFailAndLeaveNoFile) {
    struct Case {
        const char* name;
        const char* path;
        int64_t maxBytes;
        int code;
        long status;
    };
    const Case cases[] = {
        {.name = "404", .path = "/missing", .maxBytes = 1 << 20, .code = URLError::BadServerResponse, .status = 404},
        {.name = "longer than allowed", .path = "/chunked", .maxBytes = 1000, .code = URLError::DataLengthExceedsMaximum,
         .status = 200},
        // An announced length lowers our cap and never raises it.
        {.name = "announced longer than allowed", .path = "/fixed", .maxBytes = 1000,
         .code = URLError::DataLengthExceedsMaximum, .status = 200},
    };
    for (const Case& c : cases) {
        // Starts from the saved settings in each case, so one case's limit does not carry over
        // into the next.
        AssetDeliverySettings settings = savedSettings;
        settings.maxDownloadBytes = c.maxBytes;
        AssetDeliverySettings::setShared(settings);
        auto recorder = std::make_shared<Recorder>();
        std::string dst = destination(std::string("refused") + (c.path + 1));
        copier->startDownloading(server.url(c.path), dst, recorder, true, 0);
        ASSERT_TRUE(waitFor([&] { return recorder->ended(); })) << c.name;
        EXPECT_EQ(recorder->completions, 0) << c.name;
        EXPECT_EQ(recorder->failures, 1) << c.name;
        EXPECT_EQ(recorder->error.code, c.code) << c.name;
        EXPECT_EQ(recorder->error.httpStatus, c.status) << c.name;
        // destination() made this file before the copy began, so its absence means that the copy
        // removed it.
        EXPECT_FALSE(std::filesystem::exists(dst)) << c.name;
    }
}

// A service's own download (one held to a bound of its caller's) that
// trickles a byte at a time, never idle long enough to trip the no-progress
// time, fails as timed out once it falls behind the settings' pace over its
// size; a copy with no bound of its caller's keeps going.
TEST_F(EasyURLCopyTest, AServicesDownloadThatTricklesFailsBehindItsPace) {
    std::atomic<bool> done{false};
    server.server.Get("/drip", [&done](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [&done](size_t offset, httplib::DataSink& sink) {
            if (offset >= 30 || done) return sink.done(), true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write("d", 1);
        });
    });
    AssetDeliverySettings settings = savedSettings;
    // The time allowed is the base plus the bound over the pace: 0.5 + 100 / 100 = 1.5 s. At a
    // byte every 100 ms only about 15 of the 30 bytes have come by then, so the bounded copy is
    // behind and fails.
    settings.downloadBaseSeconds = 0.5;
    settings.minDownloadBytesPerSecond = 100.0;
    AssetDeliverySettings::setShared(settings);
    struct Case {
        const char* name;
        int64_t bound;  // the caller's; -1: none
        bool fails;
    } cases[] = {
        {.name = "a bound of 100 bytes: 1.5 s at the pace", .bound = 100, .fails = true},
        {.name = "no bound of the caller's", .bound = -1, .fails = false},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<Recorder>();
        const std::string dst = destination("drip");
        const auto started = std::chrono::steady_clock::now();
        copier->startDownloading(server.url("/drip"), dst, recorder, true, 0,
                                 EasyURLCopy::Rules{.maxBytes = c.bound, .redirectsStayOnHost = true});
        ASSERT_TRUE(waitFor([&] { return recorder->ended(); })) << c.name;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(recorder->failures, c.fails ? 1 : 0) << c.name;
        if (c.fails) {
            EXPECT_EQ(recorder->error.code, URLError::TimedOut) << c.name;
            // Ending before the drip itself would have ended shows that the pace stopped the copy.
            EXPECT_LT(took, 2.9) << c.name << ": 30 bytes take 3 s";
        }
    }
    done = true;
}

// A write that fails (here past a file-size limit, as on a full disk) ends
// the copy at once as a failure to write, and its partial file goes: a short
// file left to complete would pass for a damaged download. The limit is set
// in a child process of the test's own (a death test's, started afresh from
// this binary), so the process that runs the other cases never has it.
TEST_F(EasyURLCopyTest, AWriteThatFailsEndsTheCopyAndLeavesNoFile) {
    // In this style the child runs the test again from its start, SetUp included, so it has a
    // server and threads of its own; a plain fork would carry over only the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The values are the child's exit codes, and the message at the end of the test lists them by
    // number, so the two must change together.
    enum Outcome { Refused = 0, NoLimit, NeverEnded, Completed, NotOneFailure, NotAWriteError, FileLeft };
    auto limitedCopy = [this]() -> int {
        struct rlimit limited;
        if (getrlimit(RLIMIT_FSIZE, &limited) != 0) return NoLimit;
        // Only the soft limit is lowered and the hard one is passed back as it was, which needs no
        // privilege.
        limited.rlim_cur = 100000;  // below /fixed's 300000 bytes
        // Past the limit a write fails with EFBIG once the signal is ignored.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) return NoLimit;
        auto recorder = std::make_shared<Recorder>();
        const std::string dst = destination("limited");
        copier->startDownloading(server.url("/fixed"), dst, recorder, true, 0);
        if (!waitFor([&] { return recorder->ended(); })) return NeverEnded;
        if (recorder->completions != 0) return Completed;
        if (recorder->failures != 1) return NotOneFailure;
        if (recorder->error.code != URLError::CannotWriteToFile) return NotAWriteError;
        return std::filesystem::exists(dst) ? FileLeft : Refused;
    };
    // _exit: the child's outcome is its code alone, with no exit-time checks
    // of a process cut short.
    EXPECT_EXIT(_exit(limitedCopy()), testing::ExitedWithCode(Refused), "")
        << "1: no limit, 2: never ended, 3: completed, 4: not one failure, 5: not a write error, 6: file left";
}

// The failure is found before anything is queued, so the count is zero right after the call. The
// delegate still hears of it through the main queue, hence the pump. A cache-only copy, silent on
// a miss, does report this.
TEST_F(EasyURLCopyTest, UnopenableDestinationFailsAtOnce) {
    struct Case {
        const char* name;
        bool cacheOnly;
    };
    const Case cases[] = {{.name = "network copy", .cacheOnly = false}, {.name = "cache-only copy", .cacheOnly = true}};
    for (const Case& c : cases) {
        auto recorder = std::make_shared<Recorder>();
        if (c.cacheOnly) copier->startDownloadingOnlyFromCache(server.url("/fixed"), files / "no-such-folder/file", recorder);
        else copier->startDownloading(server.url("/fixed"), files / "no-such-folder/file", recorder);
        EXPECT_EQ(copier->queue().currentlyDownloading(), 0u) << c.name;
        MainQueue::shared().pump();
        EXPECT_EQ(recorder->failures, 1) << c.name;
        EXPECT_EQ(recorder->error.code, URLError::CannotOpenFile) << c.name;
    }
    EXPECT_EQ(seen.count("/fixed"), 0u);
}

// Both copies ask for the same URL but have separate files and delegates, so cancelling by
// delegate must not stop the other one.
TEST_F(EasyURLCopyTest, CancellingOneDelegateLeavesTheOthersRunning) {
    auto cancelled = std::make_shared<Recorder>();
    auto kept = std::make_shared<Recorder>();
    copier->startDownloading(server.url("/slow"), destination("a"), cancelled, true, 1);
    copier->startDownloading(server.url("/slow"), destination("b"), kept, true, 2);
    // Both have to be under way first, so that the cancel meets a running transfer and not one
    // that has yet to start.
    ASSERT_TRUE(waitFor([&] { return cancelled->started > 0 && kept->started > 0; }));
    EasyURLCopy::cancelDownloadsFor(cancelled.get());
    ASSERT_TRUE(waitFor([&] { return kept->ended(); }));
    // Lets any late call to the cancelled delegate arrive before its counts are checked.
    waitUntilIdle();
    EXPECT_EQ(kept->completions, 1);
    EXPECT_EQ(kept->content, std::string(4000, 's'));
    EXPECT_EQ(cancelled->completions + cancelled->failures, 0);
}

TEST_F(EasyURLCopyTest, QueueCountsAreObservable) {
    std::mutex mutex;
    std::vector<std::string> keys;
    // The observer locks because the queue's values can change away from the test's thread.
    copier->queue().setObserver([&](const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex);
        keys.push_back(key);
    });
    auto recorder = std::make_shared<Recorder>();
    copier->startDownloading(server.url("/fixed"), destination("observed"), recorder, true, 0);
    // True as soon as the call returns, before any pumping.
    EXPECT_TRUE(copier->queue().isOperating());
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }));
    waitUntilIdle();
    // The observer refers to locals of this test, so it is taken out before they go.
    copier->queue().setObserver(nullptr);
    EXPECT_FALSE(copier->queue().isOperating());
    std::lock_guard<std::mutex> lock(mutex);
    // One copy gives four notices. The order is checked for the first two: the count, then whether
    // the queue is operating.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], "currentlyDownloading");
    EXPECT_EQ(keys[1], "isOperating");
}
