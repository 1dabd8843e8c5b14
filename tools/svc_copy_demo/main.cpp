// svc_copy_demo: shows the asset library's URL copier and response cache
// working on this machine, with nothing leaving it.
//
//   svc_copy_demo
//
// Starts its own server on 127.0.0.1 (a port of the system's choosing) that
// serves a generated 2 MiB file with an entity tag, then:
//   1. copies it into a file with the copier, printing progress every 10 %;
//   2. fetches it once with the in-memory downloader, whose answers enter the
//      response cache;
//   3. moves the cache's clock past the 300 s age limit and copies again: the
//      copier sends the stored validators, the server answers 304 and the
//      copy is completed from the cache;
// then prints the cache's counters (printStats) and this machine's network
// status (0 none, 1 carrier, 2 other), read from its routes without a packet sent.

#include "Analytics/Network/QXDReachability.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "AssetDelivery/EasyURLCopyNotifyDelegate.h"
#include "AssetDelivery/EasyURLDownloader.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"
#include "common/TempFolder.h"

#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace Tovik;

namespace {

const size_t kFileSize = 2 * 1024 * 1024;
const char* const kTag = "\"demo-1\"";

std::string generatedFile() {
    std::string body(kFileSize, '\0');
    uint32_t state = 12345;
    for (char& byte : body) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return body;
}

class PrintingDelegate : public EasyURLCopyNotifyProtocol {
public:
    bool done = false;
    bool failed = false;
    int status = 0;
    size_t contentSize = 0;

    void downloadForURLStartedWithResponse(const std::string&, const std::string&, const EasyHTTPURLResponse& response,
                                           int) override {
        status = response.statusCode();
        printf("  started: status %d, length %lld\n", status, static_cast<long long>(response.expectedContentLength()));
    }
    void downloadForURLHasCompletedPercent(const std::string&, const std::string&, float fraction, int) override {
        int step = static_cast<int>(fraction * 10.0f);
        if (step <= mLastStep) return;
        mLastStep = step;
        printf("  progress %3d %%\n", static_cast<int>(fraction * 100.0f + 0.5f));
    }
    void downloadForURLCompleteWithObject(const std::string&, const std::string& dst, const std::string& content,
                                          int) override {
        contentSize = content.size();
        printf("  complete: %zu bytes delivered, %lld bytes in %s\n", content.size(),
               static_cast<long long>(std::filesystem::file_size(EasyURLCopyNotifyDelegate::pathOfURL(dst))),
               EasyURLCopyNotifyDelegate::pathOfURL(dst).c_str());
        done = true;
    }
    void downloadForURLFailedWithError(const std::string&, const std::string&, const URLError& error, int) override {
        printf("  failed: %d %s\n", error.code, error.message.c_str());
        done = failed = true;
    }

private:
    int mLastStep = -1;
};

struct FetchOnce : EasyURLDownloaderNotifyProtocol {
    bool done = false;
    void downloadForURLCompleteWithObject(const std::string&, const Object& object, int) override {
        printf("  downloader kept %zu bytes in the response cache\n", object.data.size());
        done = true;
    }
    void downloadForURLFailedWithError(const std::string&, const URLError& error, int) override {
        printf("  downloader failed: %s\n", error.message.c_str());
        done = true;
    }
};

bool copyOnce(const std::string& url, const std::string& path) {
    std::ofstream(path, std::ios::trunc).close();
    auto delegate = std::make_shared<PrintingDelegate>();
    EasyURLCopy::sharedCopier().startDownloading(url, "file://" + path, delegate);
    if (!MainQueue::shared().runUntil([&] { return delegate->done; }, 30.0)) {
        printf("  no answer within 30 s\n");
        return false;
    }
    return !delegate->failed;
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    MainQueue::shared().makeCurrentThreadMain();
    const std::filesystem::path work = ToolTemp::makeFolder("svc_copy_demo");
    if (work.empty()) return 1;
    ServiceEnvironment environment = ServiceEnvironment::shared();
    environment.cachesFolder = (work / "Caches").string();
    ServiceEnvironment::setShared(environment);

    const std::string body = generatedFile();
    std::atomic<int> notModified{0};
    httplib::Server server;
    server.Get("/pack.bin", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("If-None-Match") == kTag) {
            ++notModified;
            res.status = 304;
            return;
        }
        res.set_header("ETag", kTag);
        res.set_content(body, "application/octet-stream");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/pack.bin";

    // The shell installs its cache with capacities 0 and 0, which keeps
    // nothing; the demo gives it room so that the second copy has an entry.
    EasyURLCopy::sharedCopier();
    double clockOffset = 0.0;
    auto cache = std::make_shared<EasyCache>(8 * 1024 * 1024, 32 * 1024 * 1024, environment.cachesFolder + "/easycache/");
    cache->setClock([&] { return static_cast<double>(time(nullptr)) + clockOffset; });
    ICache::setShared(cache);

    bool ok = true;
    printf("1. copy %s\n", url.c_str());
    ok = copyOnce(url, (work / "first.bin").string()) && ok;

    printf("2. fetch into the response cache\n");
    auto fetch = std::make_shared<FetchOnce>();
    EasyURLDownloader::sharedDownloader().startDownloading(url, fetch);
    MainQueue::shared().runUntil([&] { return fetch->done; }, 30.0);

    printf("3. copy again 301 s later (the entry is stale and revalidated)\n");
    clockOffset = 301.0;
    ok = copyOnce(url, (work / "second.bin").string()) && ok;
    printf("  server answered 304 %d time(s)\n", notModified.load());

    cache->printStats();
    printf("network status: %d\n", QXDReachability::sharedReachability().internetConnectionStatus());

    server.stop();
    listener.join();
    ICache::setShared(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return ok && notModified == 1 ? 0 : 1;
}
