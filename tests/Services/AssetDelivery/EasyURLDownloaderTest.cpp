/*
 * Sends requests from the shared downloader to a local HTTP server and checks which delegate
 * callbacks follow for each content type and size bound. Each request gets a fresh recorder; the
 * main queue then runs until the download is over, and the recorder's counts are compared with a
 * table row. Environment, cache, reachability and settings are shared by the whole process, so
 * they are set before the first request. The route handlers capture local bodies by reference, so
 * the server is stopped before those go out of scope.
 */
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLDownloader.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/PListXML.h"
#include "Platform/ServiceEnvironment.h"

#include "../Platform/ServicesTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Tovik;
using TestSupport::LoopbackServer;
using TestSupport::TempDir;

namespace {

// The counters are never reset and only the last object and error are kept, so one recorder serves
// one download.
struct DownloaderRecorder : EasyURLDownloaderNotifyProtocol {
    bool implementsComplete = true;
    int completions = 0;
    // Stays default-constructed until a completion arrives, so read it only once completions is
    // above zero.
    EasyURLDownloaderNotifyProtocol::Object object;
    int failures = 0;
    int ended = 0;
    int started = 0;
    int progressReports = 0;
    URLError error;

    // Lets a row play a delegate that lacks the completion method, without needing a second
    // recorder type.
    bool implementsCompleteWithObject() const override { return implementsComplete; }
    void downloadForURLCompleteWithObject(const std::string&, const Object& o, int) override {
        ++completions;
        object = o;
    }
    void downloadForURLFailedWithError(const std::string&, const URLError& e, int) override {
        ++failures;
        error = e;
    }
    void downloadForURLStartedWithResponse(const std::string&, const EasyHTTPURLResponse&, int) override { ++started; }
    void downloadForURLHasCompletedPercent(const std::string&, float, int) override { ++progressReports; }
};

}  // namespace

TEST(EasyURLDownloaderTest, DeliversByContentType) {
    TempDir caches;
    // This is a copy: only cachesFolder changes, and the other fields go back as they were.
    ServiceEnvironment environment = ServiceEnvironment::shared();
    environment.cachesFolder = caches.path();
    ServiceEnvironment::setShared(environment);
    EasyURLDownloader& downloader = EasyURLDownloader::sharedDownloader();
    auto cache = std::make_shared<EasyCache>(1 << 20, 1 << 22, caches / "entries");
    ICache::setShared(cache);
    // The fake keeps the outcome independent of the machine's real network state.
    ReachabilityProvider::setShared(std::make_shared<FakeReachability>());

    PList::Dict entries;
    entries["name"] = PList::string("pack");
    const std::string dictionary = PListXML::write(PList::dict(entries));
    const std::string array = PListXML::write(PList::array({PList::integer(1), PList::integer(2)}));
    LoopbackServer server;
    // The three routes send the same content type, so the form of the delivered object must follow
    // from the type string given to startDownloading, not from the response header.
    server.server.Get("/dict", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(dictionary, "application/octet-stream");
    });
    server.server.Get("/array", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(array, "application/octet-stream");
    });
    server.server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("raw bytes", "application/octet-stream");
    });
    server.start();

    struct Case {
        const char* name;
        const char* path;
        const char* type;
        bool implementsComplete;
        int completions;
        int failures;
        // Compared only in rows that expect a completion; elsewhere there is no object to look at.
        bool isPropertyList;
    };
    // The same "raw bytes" body completes as DATA but fails as DICTIONARY, because it does not
    // parse. CUSTOM ends with neither callback. The two IMAGE rows differ only in
    // implementsComplete: with it the delegate hears one failure, without it nothing, so a
    // delegate lacking the completion method is not told of the failure either.
    const Case cases[] = {
        {.name = "data", .path = "/bytes", .type = "DATA", .implementsComplete = true, .completions = 1, .failures = 0,
         .isPropertyList = false},
        {.name = "dictionary", .path = "/dict", .type = "DICTIONARY", .implementsComplete = true, .completions = 1,
         .failures = 0, .isPropertyList = true},
        {.name = "array", .path = "/array", .type = "ARRAY", .implementsComplete = true, .completions = 1, .failures = 0,
         .isPropertyList = true},
        {.name = "not a property list", .path = "/bytes", .type = "DICTIONARY", .implementsComplete = true,
         .completions = 0, .failures = 1, .isPropertyList = false},
        {.name = "custom", .path = "/bytes", .type = "CUSTOM", .implementsComplete = true, .completions = 0,
         .failures = 0, .isPropertyList = false},
        {.name = "image", .path = "/bytes", .type = "IMAGE", .implementsComplete = true, .completions = 0, .failures = 1,
         .isPropertyList = false},
        {.name = "no completion call", .path = "/bytes", .type = "IMAGE", .implementsComplete = false, .completions = 0,
         .failures = 0, .isPropertyList = false},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_shared<DownloaderRecorder>();
        recorder->implementsComplete = c.implementsComplete;
        downloader.startDownloading(server.url(c.path), recorder, {}, c.type, true, false, 3);
        // Waits on the queue's count rather than on a callback, since some rows expect no callback
        // at all. The 10.0 limit keeps a stuck download from hanging the run.
        MainQueue::shared().runUntil([&] { return downloader.queue().currentlyDownloading() == 0; }, 10.0);
        // A callback may still be queued when the count reaches zero; this delivers it before the
        // counters are read.
        MainQueue::shared().pump();
        EXPECT_EQ(recorder->completions, c.completions) << c.name;
        EXPECT_EQ(recorder->failures, c.failures) << c.name;
        if (c.completions) {
            EXPECT_EQ(recorder->object.isPropertyList, c.isPropertyList) << c.name;
        }
    }

    // The twin's responses enter the cache, so a cache-only download is answered.
    auto cached = std::make_shared<DownloaderRecorder>();
    downloader.startDownloadingOnlyFromCache(server.url("/dict"), cached, "DICTIONARY");
    MainQueue::shared().runUntil([&] { return cached->completions > 0; }, 10.0);
    ASSERT_EQ(cached->completions, 1);
    // Points into the recorder's object, so the recorder must stay alive while it is used.
    const PList* name = cached->object.propertyList.find("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->stringValue(), "pack");

    server.stop();
    ICache::setShared(nullptr);
    ReachabilityProvider::setShared(nullptr);
}

// The body is held in memory, so the settings' bound holds even against a
// server that announces more: that download fails as its response arrives,
// before a byte is kept or reported.
TEST(EasyURLDownloaderTest, TheBoundHoldsWhateverTheServerAnnounces) {
    const AssetDeliverySettings saved = AssetDeliverySettings::shared();
    TempDir caches;
    ServiceEnvironment environment = ServiceEnvironment::shared();
    environment.cachesFolder = caches.path();
    ServiceEnvironment::setShared(environment);
    EasyURLDownloader& downloader = EasyURLDownloader::sharedDownloader();
    // With no cache, the second "/announced" row has to fetch from the server again instead of
    // being answered by an earlier response.
    ICache::setShared(nullptr);
    ReachabilityProvider::setShared(std::make_shared<FakeReachability>());
    const std::string body = TestSupport::patternBody(1000);
    LoopbackServer server;
    // set_content sends a Content-Length of 1000, so the client knows the size before the body.
    server.server.Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    server.server.Get("/unannounced", [&](const httplib::Request&, httplib::Response& res) {
        // Chunked transfer carries no length. The provider is called again with the offset reached
        // so far: ten calls write 100 bytes each, and the call at offset 1000 ends the body.
        // Returning false would abort the response instead.
        res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
            if (offset < body.size()) sink.write(body.data() + offset, std::min<size_t>(100, body.size() - offset));
            else sink.done();
            return true;
        });
    });
    server.start();

    struct Case {
        const char* name;
        const char* path;
        int64_t bound;
        int completions;
        int started;
        bool anyProgress;
    };
    // The bound is inclusive: 1000 bytes pass at 1000 and fail at 999. An announced excess is
    // refused before the started callback. An unannounced one has nothing to refuse at first, so
    // it starts and fails once more than 999 bytes have come in.
    const Case cases[] = {
        {.name = "announced above the bound", .path = "/announced", .bound = 999, .completions = 0, .started = 0,
         .anyProgress = false},
        {.name = "announced at the bound", .path = "/announced", .bound = 1000, .completions = 1, .started = 1,
         .anyProgress = true},
        {.name = "unannounced above the bound", .path = "/unannounced", .bound = 999, .completions = 0, .started = 1,
         .anyProgress = false},
    };
    for (const Case& c : cases) {
        AssetDeliverySettings settings = saved;
        settings.maxDownloadBytes = c.bound;
        AssetDeliverySettings::setShared(settings);
        auto recorder = std::make_shared<DownloaderRecorder>();
        downloader.startDownloading(server.url(c.path), recorder, {}, "DATA", true, false, 3);
        MainQueue::shared().runUntil([&] { return downloader.queue().currentlyDownloading() == 0; }, 10.0);
        MainQueue::shared().pump();
        EXPECT_EQ(recorder->completions, c.completions) << c.name;
        // A download ends in exactly one of the two callbacks, so failures follow from
        // completions: 1 - 0 = 1 or 1 - 1 = 0.
        EXPECT_EQ(recorder->failures, 1 - c.completions) << c.name;
        EXPECT_EQ(recorder->started, c.started) << c.name;
        // Only whether progress was reported is checked, as the number of reports depends on how
        // the body is split on arrival.
        EXPECT_EQ(recorder->progressReports > 0, c.anyProgress) << c.name;
        if (c.completions) {
            EXPECT_EQ(recorder->object.data, body) << c.name;
        } else {
            EXPECT_EQ(recorder->error.code, URLError::DataLengthExceedsMaximum) << c.name;
        }
    }
    server.stop();
    // The bound is process-wide; left at 999, it would make larger downloads in later tests fail.
    AssetDeliverySettings::setShared(saved);
    ReachabilityProvider::setShared(nullptr);
}
