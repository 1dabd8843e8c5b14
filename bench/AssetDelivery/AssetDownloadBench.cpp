// One large download through the asset client, as the game runs it: the
// transfer on the manager's queue, the main thread pumping its queue once a
// frame at 60 frames a second. The body goes to its file on the transfer's
// thread, so the speed is the loopback's and the disk's, not one chunk per
// frame; bytes_per_second is the figure to watch.

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "Platform/FakeReachability.h"
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

// 52,428,800 bytes. The served body, the size declared to the manager and the reported throughput
// all use this constant, so they stay in step.
const size_t kBodyBytes = 50u * 1024 * 1024;
const auto kFrame = std::chrono::microseconds(16667);

void BM_AssetDownloadAtSixtyFrames(benchmark::State& state) {
    using namespace Tovik;
    // Writing to a socket whose other end has closed raises SIGPIPE, which by default ends the
    // process.
    signal(SIGPIPE, SIG_IGN);
    HttpClient::initialiseLibrary();
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-bench-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real folder name only
    // after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string folder = pattern;
    // Copied, changed and set again, so the other settings keep their values.
    ServiceEnvironment environment = ServiceEnvironment::shared();
    environment.cachesFolder = folder;
    ServiceEnvironment::setShared(environment);
    EasyURLCopy::sharedCopier();
    auto reachability = std::make_shared<FakeReachability>();
    reachability->setNetworkStatus(2);
    ReachabilityProvider::setShared(reachability);

    const std::string body(kBodyBytes, 'q');
    httplib::Server server;
    // Answers every path, so the benchmark does not depend on how the client builds its address.
    // The body is captured by reference and has to outlive the server.
    server.Get(".*", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    // Binding happens before the thread starts, so the port is known here and can go into the root
    // address below.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&server] { server.listen_after_bind(); });
    // Waits at most about a second, 500 times 2 ms, for the server to come up.
    for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    AssetDeliverySettings settings = AssetDeliverySettings::shared();
    settings.productionRoot = "http://127.0.0.1:" + std::to_string(port) + "/vosk/api/";
    AssetDeliverySettings::setShared(settings);

    bool ended = false;
    bool succeeded = false;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Success sets both flags and failure just ended, so the loop stops either way and can tell
    // the two apart.
    const int onSuccess = center.addObserver(DownloadSucceededNotification, nullptr, [&](const PostedNotification&) {
        ended = succeeded = true;
    });
    const int onFailure = center.addObserver(DownloadFailedNotification, nullptr, [&](const PostedNotification&) {
        ended = true;
    });
    int frames = 0;
    {
        // The inner scope destroys the manager while the server and the folder still exist.
        QXDAssetManager manager(folder, "bench", "ge", "HQ", "1.0", "desktop", "0320x0480");
        manager.setNetworkReachabilityMode(0);
        manager.addAssetNamed("large", "large.dat", AssetTypeRequired, false, false);
        manager.assetNamed("large")->mAssetVersion = "1.0";
        manager.assetNamed("large")->mFileSizeCompressed = static_cast<uint32_t>(kBodyBytes);
        for (auto _ : state) {
            ended = succeeded = false;
            manager.downloadAssetNamed("large", "1.0", false, false, PList());
            // Waiting for the pending count as well keeps one round's transfer from running into
            // the next. The sleep makes each time a whole number of frames, so up to about one
            // frame of waiting is included.
            while (!ended || manager.pendingDownloads() > 0) {
                MainQueue::shared().pump();
                ++frames;
                std::this_thread::sleep_for(kFrame);
            }
            if (!succeeded) state.SkipWithError("the download failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodyBytes));
    // Averaged over the rounds: 90 frames in three iterations are reported as 30.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    // The observers hold references to local flags, so they must be gone before this function
    // returns.
    center.removeObserver(onSuccess);
    center.removeObserver(onFailure);
    // Stopping lets listen_after_bind return; without it the join would wait forever, and
    // destroying an unjoined thread ends the program.
    server.stop();
    listening.join();
    ReachabilityProvider::setShared(nullptr);
    std::filesystem::remove_all(folder);
}

}  // namespace

// Real time, because the main thread mostly sleeps and its CPU time would make the throughput look
// far too high.
BENCHMARK(BM_AssetDownloadAtSixtyFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
