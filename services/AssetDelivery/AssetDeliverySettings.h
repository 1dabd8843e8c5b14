#pragma once

#include <cstdint>
#include <string>

namespace Tovik {

// What the shell's settings tell the asset-delivery transport and its cache.
// Filled at start-up before the first copy; read by any thread afterwards.
struct AssetDeliverySettings {
    // Responses from this host never enter the response cache (the ad server's
    // answers are one-off and must not be replayed). Empty: nothing excluded.
    std::string excludedCacheHost = "ads.example.invalid";
    // The most a copy may receive when the server announced no length; a
    // longer body is aborted and its file deleted.
    int64_t maxDownloadBytes = 512LL * 1024 * 1024;

    static AssetDeliverySettings shared();
    static void setShared(const AssetDeliverySettings& settings);
};

}  // namespace Tovik
