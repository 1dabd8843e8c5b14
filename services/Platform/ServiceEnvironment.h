#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tovik {

// What the service clients may know about the app and the machine. The shell
// fills it from its settings at start-up, before any client asks; the clients
// only read it. Nothing here comes from a hardware serial number or address.
struct ServiceEnvironment {
    std::string bundleIdentifier;
    std::string bundleVersion;
    std::string model;             // "Desktop"
    std::string systemName;        // "Linux"
    std::string systemVersion;     // kernel release
    std::string machine;           // uname's machine field, "x86_64"
    std::string idiom;             // "phone" or "pad", from the shell's settings
    float screenWidthPoints = 320.0f;
    float screenHeightPoints = 480.0f;
    float screenScale = 1.0f;
    std::vector<std::string> languages;  // preferred first, as "en" or "en-GB"
    std::string timeZone;                // IANA name, "Europe/Berlin"
    std::string libraryFolder;           // persistent per-user data
    std::string cachesFolder;            // $XDG_CACHE_HOME/tovik
    std::map<std::string, std::string> endpoints;  // service name to base URL

    static const ServiceEnvironment& shared();
    static void setShared(const ServiceEnvironment& environment);

    // The caches folder the shell should use: $XDG_CACHE_HOME/tovik, else
    // ~/.cache/tovik; "" when neither variable holds an absolute path.
    static std::string defaultCachesFolder();
};

}  // namespace Tovik
