#pragma once

#include <set>
#include <string>
#include <vector>

namespace Quendal {

// The device the game runs on, as classes that code tests, and the file-name
// tags under which tablet and high-resolution content variants are stored.
// The shell fills the classes once at start-up; the defaults are a standard phone.
class PlatformManager {
public:
    enum PlatformStringNames {
        PSN_NONE = 0,
        PSN_HD = 1,
        PSN_TAB = 2,
        PSN_TABHD = 3,
    };

    enum PlatformFlags {
        PF_RESOLUTION_STANDARD = 0x800,
        PF_RESOLUTION_RETINA = 0x1000,
        PF_DEVICE_PHONE = 0x2000,
        PF_DEVICE_TABLET = 0x4000,
    };

    static const char* const PlatformStrings[4];

    static PlatformManager* getInstancePtr();

    std::vector<std::string> getPrioritizedPlatformTags() const;
    std::string appendSpecificPlatformTagToFilename(const std::string& path, PlatformStringNames tag) const;
    std::string stripPlatformSpecificFilename(const std::string& path) const;
    bool extensionShouldBeIgnored(const std::string& path) const;
    void updateMemoryConstraints(int memoryMB, int screenSize);

    std::set<std::string> mIgnoredExtensions{".wav"};
    int isSimulator = 0;
    int resolutionClass = PF_RESOLUTION_STANDARD;
    int deviceClass = PF_DEVICE_PHONE;
    int generationClass = 1;
    int memoryClass = 64;
    float screenScale = 1.0f;
    int platformFlags = 0;
    int mLongestTagLength;
    bool lowMemory = false;

    // Back to the construction values (tests, and a shell that re-reads the device).
    void resetToDefaults();

private:
    PlatformManager();
};

}  // namespace Quendal
