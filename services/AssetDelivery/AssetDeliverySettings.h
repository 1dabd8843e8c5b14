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
    // A service's own download (one held to a bound of its caller's) must
    // average this pace over its size, with this many seconds to spare: an
    // archive trickled a byte at a time fails rather than run for ever
    // (HttpRequest::Pace). The size is the announced length, else the bound.
    double downloadBaseSeconds = 60.0;
    double minDownloadBytesPerSecond = 16.0 * 1024;

    // The asset-delivery service's two roots, each ending in "/". Production
    // is https (always verified); the staging root is plain http, which the
    // transport allows only to loopback or to a host the shell's test build
    // lists in HttpSettings::plainHttpHosts.
    std::string productionRoot = "https://assets.example.invalid/vosk/api/";
    std::string stagingRoot = "http://staging.example.invalid:8080/vosk/api/";
    // The public web host the download gate asks about; every download needs it reachable over WiFi.
    std::string reachabilityHost = "www.example.invalid";
    // Our own bound on one pack, whatever the service's listing declares: a
    // record declaring more bytes, packed or unpacked, is refused before its
    // download starts, and an archive whose record names no unpacked size
    // stops unpacking here. The largest pack served today is a few MiB.
    int64_t maxUnpackBytes = 256LL * 1024 * 1024;

    static AssetDeliverySettings shared();
    static void setShared(const AssetDeliverySettings& settings);
};

}  // namespace Tovik
