// svc_asset_demo: shows the asset-delivery client working on this machine:
// the service listing, the local catalog, a plain download and an archive
// downloaded and unpacked, with every notification in the order it came.
//
//   svc_asset_demo [--root URL] [--keep]
//
// Without --root it starts its own service on 127.0.0.1 (a port of the
// system's choosing) whose listing names two assets: a text file and a zip
// archive made here (a small PNG drawn by this program and a text file under
// "Content/Tovik/"). With --root it lists and downloads from that service
// root instead (it must end in "/"; plain http only to loopback).
//
// The network is the fake one at status 2 (WiFi), so the download gate opens
// whatever this machine's routes say. The program then:
//   1. lists the service with merging on and prints the local catalog;
//   2. downloads every listed asset, printing each notification;
//   3. prints the files now in the content folder;
//   4. saves the catalog as a property list, restores it into a second
//      manager and says whether the records are the same.
// The content folder is a fresh temporary one, removed at the end unless --keep.

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"
#include "common/ImageFiles.h"
#include "common/TempFolder.h"

#include <httplib.h>
#include <minizip/zip.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace Tovik;
namespace fs = std::filesystem;

namespace {

// Used twice: served as the plain text asset and packed into the archive. The sizes in the listing
// are taken from it with strlen, so for these 40 characters "fileSize" is 40, and a changed text
// needs no other edit.
const char* const kCredits = "Tovik content pack, made for this demo.\n";

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error, so callers have to treat empty as failure.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A 16 x 16 badge: a ring on a clear ground.
std::string badgePng(const std::string& scratch) {
    // Four bytes per pixel, all zero at first, so each pixel the ring test doesn't paint stays
    // fully transparent.
    std::vector<uint8_t> rgba(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Coordinates are doubled so that the centre, which lies between pixels 7 and 8, stays
            // an integer. A pixel is painted when its doubled squared distance lies strictly
            // between 100 and 200, a ring from 5 to about 7 pixels out. On row 7, x = 2 gives dx =
            // -11, dy = -1, d = 122 and is painted; x = 0 gives 226 and x = 7 gives 2, and both
            // stay clear.
            int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
            uint8_t* p = &rgba[(y * 16 + x) * 4];
            if (d > 100 && d < 200) p[0] = 40, p[1] = 160, p[2] = 220, p[3] = 255;
        }
    std::string path = scratch + "/badge.png";
    // An empty result stands for failure here, as it does in readAll; start() tests for it before
    // packing.
    if (!ToolImages::writePng(path, rgba.data(), 16, 16)) return std::string();
    return readAll(path);
}

// Writes each (name inside the archive, contents) pair as one deflated member. Returns true if
// every step succeeded, including the final close.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& [name, data] : members) {
        zip_fileinfo info;
        // A zeroed record leaves the member's date and attributes unset; without this minizip
        // would read uninitialised memory.
        memset(&info, 0, sizeof(info));
        // Once a step has failed, ok short-circuits every later call, so nothing is written to a
        // member that was never opened.
        ok = ok && zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands to the left of && so that it runs even when ok is already false. It writes
    // the central directory and frees the handle, so the archive can't be read back before this
    // point.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// The service this program runs when no root is given.
class DemoService {
public:
    // Prepares all content first, then binds, then starts the listening thread. The handler reads
    // mAssets and mListing without a lock, which holds because neither changes after the thread
    // starts. Returns false if the files can't be made or no port can be bound.
    bool start(const std::string& scratch) {
        std::string png = badgePng(scratch);
        std::string zipPath = scratch + "/pack.zip";
        if (png.empty() || !writeZip(zipPath, {{"Content/Tovik/badge.png", png}, {"Content/Tovik/credits.txt", kCredits}}))
            return false;
        mAssets["credits"] = kCredits;
        mAssets["tovik_pack"] = readAll(zipPath);
        // Sum of the two members' sizes before compression, listed as "fileSizeUncompressed"; the
        // pack's "fileSize" is the length of the zip itself.
        size_t unpacked = png.size() + strlen(kCredits);
        mListing = "{\"result\":{\"data\":["
                   "{\"asset\":\"credits\",\"assetVersion\":\"1.0\",\"assetType\":\"text\",\"fileName\":\"credits.txt\","
                   "\"fileSize\":" + std::to_string(strlen(kCredits)) + ",\"language\":\"en\",\"assetQuality\":\"hd\"},"
                   "{\"asset\":\"tovik_pack\",\"assetVersion\":\"1.25\",\"fileName\":\"tovik_pack.zip\","
                   "\"fileSize\":" + std::to_string(mAssets["tovik_pack"].size()) +
                   ",\"fileSizeUncompressed\":" + std::to_string(unpacked) +
                   ",\"language\":\"en\",\"assetQuality\":\"hd\"}]}}";
        // One handler takes every GET, so the client's exact path layout doesn't matter: a path
        // containing "/listassets/" gets the listing, and anything else is looked up by its last
        // segment.
        mServer.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            printf("  service saw: GET %s\n", req.target.c_str());
            if (req.path.find("/listassets/") != std::string::npos) {
                res.set_content(mListing, "application/json");
                return;
            }
            // The part after the last slash is the asset's key, so a path ending in "/tovik_pack"
            // finds "tovik_pack". An unknown key is answered with 404.
            auto found = mAssets.find(req.path.substr(req.path.rfind('/') + 1));
            if (found == mAssets.end()) {
                res.status = 404;
                return;
            }
            res.set_content(found->second, "application/octet-stream");
        });
        // Binding is done on the calling thread so that mPort is known before root() is used; the
        // system picks the free port.
        mPort = mServer.bind_to_any_port("127.0.0.1");
        if (mPort <= 0) return false;
        // listen_after_bind blocks until stop() is called, hence a thread of its own. start()
        // returns once the server reports that it is running, so the first request can't come too
        // early.
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }
    ~DemoService() {
        // With --root, or when start() failed early, there is no thread to end. Otherwise stop()
        // must come before join(), since it is what makes the listening call return; destroying a
        // joinable thread would terminate the program.
        if (!mThread.joinable()) return;
        mServer.stop();
        mThread.join();
    }
    // Valid after a successful start(), as mPort is 0 until then. Keeps the trailing slash a
    // service root needs.
    std::string root() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/vosk/api/"; }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
    std::string mListing;
    std::map<std::string, std::string> mAssets;
};

// Turns the listing callbacks into flags that main() polls. A failure sets ended as well, so the
// wait stops at once instead of running to its time limit.
struct ListDelegate : QXDAssetManagerDelegateProtocol {
    bool ended = false;
    bool failed = false;
    void assetManagerServerListDidFinishLoading() override { ended = true; }
    void assetManagerServerListDidFailWithError(const QXDError& error) override {
        printf("  listing failed: %s (%s %d)\n", error.message.c_str(), error.domain.c_str(), error.code);
        ended = failed = true;
    }
};

void printCatalog(QXDAssetManager& manager) {
    printf("  %-12s %-16s %-8s %-14s %-7s %10s %12s %-9s\n", "name", "file", "version", "type", "archive",
           "compressed", "uncompressed", "installed");
    for (const auto& [name, asset] : manager.currentLocalAssetCatalog())
        printf("  %-12s %-16s %-8s %-14s %-7s %10u %12u %-9s\n", name.c_str(), asset->mAssetFileName.c_str(),
               asset->mAssetVersion.c_str(), asset->mUserAssetType.c_str(), asset->mIsArchive ? "YES" : "NO",
               asset->mFileSizeCompressed, asset->mFileSizeUncompressed, asset->mIsInstalled ? "YES" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a connection the other side has closed then returns an error instead of killing
    // the process.
    signal(SIGPIPE, SIG_IGN);
    std::string root;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        // The URL is taken from the next argument, so a trailing "--root" with nothing after it
        // falls through to the usage message and exit code 2.
        if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else {
            fprintf(stderr, "usage: %s [--root URL] [--keep]\n", argv[0]);
            return 2;
        }
    }
    const std::string work = ToolTemp::makeFolder("svc-asset-demo");
    if (work.empty()) return 1;
    const std::string docs = work + "/docs";
    fs::create_directories(docs);
    fs::create_directories(work + "/caches");
    fs::create_directories(work + "/scratch");

    MainQueue::shared().makeCurrentThreadMain();
    // A copy is changed and set back whole, so fields not assigned here keep their values. This is
    // done before the manager is made, as are the network and the service root below.
    ServiceEnvironment environment = ServiceEnvironment::shared();
    environment.idiom = "phone";
    environment.screenWidthPoints = 320;
    environment.screenHeightPoints = 480;
    environment.screenScale = 2;
    environment.cachesFolder = work + "/caches";
    ServiceEnvironment::setShared(environment);
    auto network = std::make_shared<FakeReachability>();
    network->setNetworkStatus(2);
    ReachabilityProvider::setShared(network);

    // Declared outside the block that holds the managers, so the server outlives them. It stays
    // unstarted when --root is given.
    DemoService service;
    if (root.empty()) {
        if (!service.start(work + "/scratch")) {
            fprintf(stderr, "could not start the demo service\n");
            return 1;
        }
        root = service.root();
    }
    AssetDeliverySettings settings = AssetDeliverySettings::shared();
    settings.productionRoot = root;
    AssetDeliverySettings::setShared(settings);
    printf("service root %s, content folder %s\n", root.c_str(), docs.c_str());

    // Kept so that the five printing observers can be removed before main() returns.
    std::vector<int> tokens;
    for (const char* name : {DownloadStartedNotification, DownloadProgressUpdateNotification,
                             DownloadSucceededNotification, DownloadFailedNotification, DownloadCancelledNotification}) {
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [](const PostedNotification& n) {
            // Relies on these notifications carrying the download item as their object. The
            // asset's name comes from the item's own userInfo, where the download loop below puts
            // it; percent and error come from the notification's.
            auto* item = static_cast<const QXDAssetDownloadItem*>(n.object);
            const PList* asset = item->userInfo().find("qxdasset_name");
            printf("  %-36s %-12s", n.name.c_str(), asset ? asset->stringValue().c_str() : "?");
            if (const PList* percent = n.userInfo.find(PercentKey)) printf(" PercentKey=%s", percent->stringValue().c_str());
            if (const PList* error = n.userInfo.find(ErrorMsgKey))
                printf(" ErrorMsgKey=%s (%lld)", error->find("description")->stringValue().c_str(),
                       static_cast<long long>(error->find("code")->integerValue()));
            printf("\n");
        }));
    }

    int result = 0;
    {
        // The enclosing block destroys both managers before the observers are removed and the fake
        // network is taken away.
        QXDAssetManager manager(docs, "Tovik", "en", "hd", "1.0");
        printf("\n1. listing (device %s, screen %s)\n", manager.deviceString().c_str(), manager.sizeString().c_str());
        ListDelegate delegate;
        manager.downloadAssetCatalogFromServerBuildAssetCatalog(true, &delegate, nullptr);
        // Runs the main queue while waiting, for at most 70 s. If ended is still false afterwards,
        // the wait timed out.
        MainQueue::shared().runUntil([&] { return delegate.ended; }, 70.0);
        if (!delegate.ended || delegate.failed) return 1;
        printCatalog(manager);

        printf("\n2. downloads\n");
        // Names are copied out first, so starting downloads doesn't happen while iterating over
        // the catalog. The list's size is also the number of successes expected.
        std::vector<std::string> names;
        for (const auto& entry : manager.currentLocalAssetCatalog()) names.push_back(entry.first);
        std::map<std::string, bool> succeeded;
        // Captures succeeded by reference, so this observer is removed below while the map still
        // exists. Keying by name counts a repeated success once.
        int token = NotificationCenter::defaultCenter().addObserver(
            DownloadSucceededNotification, nullptr, [&](const PostedNotification& n) {
                auto* item = static_cast<const QXDAssetDownloadItem*>(n.object);
                succeeded[item->userInfo().find("qxdasset_name")->stringValue()] = true;
            });
        for (const std::string& name : names) {
            PList info;
            // This entry travels with the download and is how both observers tell which asset a
            // notification is about.
            info.mutableDict()["qxdasset_name"] = PList::string(name);
            manager.downloadAssetNamed(name, info);
        }
        MainQueue::shared().runUntil([&] { return manager.pendingDownloads() == 0; }, 120.0);
        // The condition is never true, so this runs the queue for the full 0.2 s and lets
        // notifications posted as the last download ended arrive before the observer goes.
        MainQueue::shared().runUntil([] { return false; }, 0.2);
        NotificationCenter::defaultCenter().removeObserver(token);
        // Assets without a success notification have no entry here and aren't marked.
        for (const auto& [name, ok] : succeeded) manager.markAssetNamedIsDownloaded(name, ok);
        // With two listed assets and one success, 1 != 2 sets the exit code to 1, but the
        // remaining steps still run and print.
        if (succeeded.size() != names.size()) result = 1;

        printf("\n3. files in the content folder\n");
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(docs))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), docs).string() + " (" +
                                std::to_string(entry.file_size()) + " bytes)");
        // Directory iteration has no fixed order; sorting makes the output repeatable.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) printf("  %s\n", file.c_str());

        printf("\n4. catalog saved and restored\n");
        std::string catalogPath = work + "/catalog.plist";
        QXDError error;
        if (!manager.saveLocalAssetCatalogStateToFileAtPath(catalogPath, &error)) {
            printf("  save failed: %s\n", error.message.c_str());
            return 1;
        }
        printf("  saved %s (%zu bytes)\n", catalogPath.c_str(), static_cast<size_t>(fs::file_size(catalogPath)));
        QXDAssetManager restored(docs, "Tovik", "en", "hd", "1.0");
        // Equal sizes matter because the loop below looks up just the saved names: together they
        // show that the restored catalog has no extra records.
        bool same = restored.restoreLocalAssetCatalogStateFromFileAtPath(catalogPath, &error) &&
                    restored.currentLocalAssetCatalog().size() == manager.currentLocalAssetCatalog().size();
        for (const auto& [name, asset] : manager.currentLocalAssetCatalog()) {
            QXDAssetRef back = restored.assetNamed(name);
            // A name missing from the restored catalog gives a null reference, which is tested
            // before description() is called on it.
            same = same && back && back->description() == asset->description();
        }
        printCatalog(restored);
        printf("  restored records identical to the saved ones: %s\n", same ? "yes" : "no");
        if (!same) result = 1;
    }
    for (int token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
    // Runs what is still queued after the observers are gone, so nothing more is printed, and
    // before the fake network is dropped.
    MainQueue::shared().pump();
    ReachabilityProvider::setShared(nullptr);
    if (!keep) fs::remove_all(work);
    return result;
}
