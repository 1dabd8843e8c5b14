#pragma once

// A loopback asset-delivery service for the client tests: it answers
// listings with a body the test sets and downloads from a table of assets,
// and remembers every request target it saw, raw, as the client sent it.
// A program asks with several clients at once (the main content and each
// story pack list their own assets), so a test of one of them gives that
// client its listing by name; the others get the listing set for all.

#include "../Platform/ServicesTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AssetDeliveryTestSupport {

// Every path below root, relative to it, sorted: what a test expects a folder to hold.
inline std::vector<std::string> filesBelow(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(std::filesystem::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

struct ServedAsset {
    std::string body;
    int status = 200;
    // Sent in pieces with a pause between them, with no announced length.
    bool slow = false;
    // The announced length, when it should differ from the body's.
    long announcedLength = -1;
    // Sent as the answer's Location (with a redirect's status).
    std::string location = "";
};

class AssetService {
public:
    TestSupport::LoopbackServer loopback;

    AssetService() {
        loopback.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        loopback.start();
    }
    ~AssetService() {
        mStopping = true;
        releaseDownloads();
        loopback.stop();
    }

    std::string root() const { return loopback.url("/vosk/api/"); }

    // The listing every client gets that has none of its own.
    void setListing(const std::string& body, int status = 200, const std::string& location = "") {
        std::lock_guard<std::mutex> lock(mMutex);
        mListing = {body, status, location};
    }
    // The listing of the client whose application name is client (the path's
    // segment after "/listassets/").
    void setListingOf(const std::string& client, const std::string& body, int status = 200,
                      const std::string& location = "") {
        std::lock_guard<std::mutex> lock(mMutex);
        mListings[client] = {body, status, location};
    }
    void serve(const std::string& assetName, const ServedAsset& asset) {
        std::lock_guard<std::mutex> lock(mMutex);
        mAssets[assetName] = asset;
    }
    // Archives asked for while held are answered once released (or when the
    // service stops): a test ends a download at a moment of its choosing.
    void holdDownloads() {
        std::lock_guard<std::mutex> lock(mHoldMutex);
        mHolding = true;
    }
    void releaseDownloads() {
        {
            std::lock_guard<std::mutex> lock(mHoldMutex);
            mHolding = false;
        }
        mReleased.notify_all();
    }
    // How many archive requests wait on the hold now.
    size_t heldDownloads() {
        std::lock_guard<std::mutex> lock(mHoldMutex);
        return mHeld;
    }
    std::vector<std::string> targets() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTargets;
    }
    // When the first request whose target holds part came; false when none did.
    bool timeOfFirst(const std::string& part, std::chrono::steady_clock::time_point& when) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (size_t i = 0; i < mTargets.size(); ++i) {
            if (mTargets[i].find(part) == std::string::npos) continue;
            when = mTimes[i];
            return true;
        }
        return false;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        if (req.path.find("/downloadasset/") != std::string::npos) {
            std::unique_lock<std::mutex> hold(mHoldMutex);
            ++mHeld;
            mReleased.wait(hold, [this] { return !mHolding; });
            --mHeld;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mTargets.push_back(req.target);
        mTimes.push_back(std::chrono::steady_clock::now());
        const size_t listing = req.path.find("/listassets/");
        if (listing != std::string::npos) {
            const std::string client =
                httplib::detail::decode_url(req.path.substr(listing + std::strlen("/listassets/")), false);
            auto own = mListings.find(client);
            const Listing& answer = own != mListings.end() ? own->second : mListing;
            res.status = answer.status;
            if (!answer.location.empty()) res.set_header("Location", answer.location);
            res.set_content(answer.body, "application/json");
            return;
        }
        size_t at = req.path.rfind('/');
        auto found = mAssets.find(httplib::detail::decode_url(req.path.substr(at + 1), false));
        if (req.path.find("/downloadasset/") == std::string::npos || found == mAssets.end()) {
            res.status = 404;
            res.set_content("no such asset", "text/plain");
            return;
        }
        const ServedAsset& asset = found->second;
        res.status = asset.status;
        if (!asset.location.empty()) res.set_header("Location", asset.location);
        if (asset.slow) {
            std::string body = asset.body;
            res.set_chunked_content_provider("application/octet-stream",
                                             [this, body](size_t offset, httplib::DataSink& sink) {
                                                 if (mStopping || offset >= body.size()) return sink.done(), true;
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                                 size_t size = std::min<size_t>(1000, body.size() - offset);
                                                 return sink.write(body.data() + offset, size);
                                             });
            return;
        }
        if (asset.announcedLength >= 0) {
            std::string body = asset.body;
            res.set_content_provider(static_cast<size_t>(asset.announcedLength), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= body.size()) return false;
                                         return sink.write(body.data() + offset, body.size() - offset);
                                     });
            return;
        }
        res.set_content(asset.body, "application/octet-stream");
    }

    struct Listing {
        std::string body;
        int status = 200;
        std::string location;
    };

    std::mutex mMutex;
    Listing mListing = {"{}", 200, ""};
    std::map<std::string, Listing> mListings;
    std::map<std::string, ServedAsset> mAssets;
    std::vector<std::string> mTargets;
    std::vector<std::chrono::steady_clock::time_point> mTimes;
    std::atomic<bool> mStopping{false};
    std::mutex mHoldMutex;
    std::condition_variable mReleased;
    bool mHolding = false;
    size_t mHeld = 0;
};

}  // namespace AssetDeliveryTestSupport
