#pragma once

#include <string>

namespace Tovik {

struct ShellSettings;

// The device as the game's classification sees it, decided once at start-up
// from the shell's settings (never from the host: a desktop's "x86_64" would
// classify it as the simulator). DeviceHelpers answers from the shared one.
struct DeviceInfo {
    bool isPad = false;
    float scale = 1.0f;
    std::string machine = "desktop";
    int memoryMB = 0;
    float pointsWidth = 320.0f;
    float pointsHeight = 480.0f;
    // "es" and "es_ES" for LANG=es_ES.UTF-8, "zh-Hant" and "zh_TW" for
    // zh_TW.UTF-8; "en" and "en_US" when nothing is set.
    std::string preferredLanguage = "en";
    std::string localeIdentifier = "en_US";

    // displayWidth/Height: the usable display in pixels, 0 when unknown (headless).
    static DeviceInfo fromSettings(const ShellSettings& settings, int displayWidth, int displayHeight);
    // The language and locale of a locale text such as "es_ES.UTF-8" or "pt_BR@euro";
    // false for an empty text, "C" or "POSIX".
    static bool parseLocale(const std::string& text, std::string& language, std::string& locale);
    // The phone's language code for a locale name without its codeset
    // ("fr_CA" -> "fr", "zh_HK" -> "zh-Hant"): the language part, except for
    // Chinese, whose script comes from a script part or the region
    // (kChineseRegions), and is Simplified for any other region or none.
    static std::string languageOfLocaleName(const std::string& name);
    struct ChineseRegion {
        const char* region;
        const char* language;
    };
    static const ChineseRegion kChineseRegions[5];
    // From LANGUAGE (its first entry), LC_ALL and LANG, in that order; --lang wins.
    void readLocale(const std::string& override, const char* language, const char* lcAll, const char* lang);
    // The machine's memory in MB, 0 when it cannot be read.
    static int physicalMemoryMB();

    int pixelWidth() const { return int(pointsWidth * scale); }
    int pixelHeight() const { return int(pointsHeight * scale); }

    static const DeviceInfo& shared();
    static void setShared(const DeviceInfo& info);
};

}  // namespace Tovik
