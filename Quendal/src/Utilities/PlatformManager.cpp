/*
 * Keeps one shared description of the device and derives file name variants from it. The tag list
 * is built from platformFlags alone, not from deviceClass or resolutionClass. Stripping a tag
 * depends on mLongestTagLength, which resetToDefaults measures, so the constructor runs that
 * first.
 */
#include "Utilities/PlatformManager.h"

#include "Utilities/StringHelper.h"

#include <cstring>

namespace Quendal {

const char* const PlatformManager::PlatformStrings[4] = {"", "-HD", "-Tab", "-TabHD"};

// The instance is built on the first call and lives until the program exits; callers must not
// delete it.
PlatformManager* PlatformManager::getInstancePtr() {
    static PlatformManager instance;
    return &instance;
}

PlatformManager::PlatformManager() {
    resetToDefaults();
}

void PlatformManager::resetToDefaults() {
    mIgnoredExtensions = {".wav"};
    isSimulator = 0;
    resolutionClass = PF_RESOLUTION_STANDARD;
    deviceClass = PF_DEVICE_PHONE;
    generationClass = 1;
    memoryClass = 64;
    screenScale = 1.0f;
    platformFlags = 0;
    mLongestTagLength = 0;
    // Measured from the table so that a longer tag widens the search in
    // stripPlatformSpecificFilename; the present maximum is 6, from "-TabHD".
    for (const char* tag : PlatformStrings) {
        int len = static_cast<int>(std::strlen(tag));
        if (len > mLongestTagLength) mLongestTagLength = len;
    }
    lowMemory = false;
}

// Runs from most to least specific. Both flags give TABHD, TAB, HD, NONE; retina alone gives HD,
// NONE; no flags give just NONE.
std::vector<std::string> PlatformManager::getPrioritizedPlatformTags() const {
    std::vector<std::string> tags;
    bool tablet = (platformFlags & PF_DEVICE_TABLET) != 0;
    bool retina = (platformFlags & PF_RESOLUTION_RETINA) != 0;
    if (tablet) {
        if (retina) tags.push_back(PlatformStrings[PSN_TABHD]);
        tags.push_back(PlatformStrings[PSN_TAB]);
    }
    if (tablet || retina) tags.push_back(PlatformStrings[PSN_HD]);
    tags.push_back(PlatformStrings[PSN_NONE]);
    return tags;
}

std::string PlatformManager::appendSpecificPlatformTagToFilename(const std::string& path,
                                                                 PlatformStringNames tag) const {
    return StringHelper::removeExtension(path) + PlatformStrings[tag] + StringHelper::getExtension(path);
}

std::string PlatformManager::stripPlatformSpecificFilename(const std::string& path) const {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    // The search starts near the extension so that a tag-like piece earlier in the path is left
    // alone. For "a/hero-HD.png" the dot is at 9, the search starts at 2, and the match at 6 gives
    // "a/hero.png".
    long start = static_cast<long>(dot) - 1 - mLongestTagLength;
    if (start < 0) return path;
    for (int tag : {PSN_HD, PSN_TAB, PSN_TABHD}) {
        size_t found = path.find(PlatformStrings[tag], static_cast<size_t>(start));
        // Cutting from the match to the dot also handles overlapping tags: "-Tab" matches inside
        // "bg-TabHD.png", yet the result is "bg.png".
        if (found != std::string::npos) return path.substr(0, found) + path.substr(dot);
    }
    return path;
}

bool PlatformManager::extensionShouldBeIgnored(const std::string& path) const {
    return mIgnoredExtensions.count(StringHelper::getExtension(path)) != 0;
}

void PlatformManager::updateMemoryConstraints(int memoryMB, int screenSize) {
    // Both limits must hold: 256 MB with size 901 counts as low memory, 257 MB or size 900 does
    // not.
    lowMemory = memoryMB <= 256 && screenSize > 900;
}

}  // namespace Quendal
