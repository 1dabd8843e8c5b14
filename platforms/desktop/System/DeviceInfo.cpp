/*
 * Builds the description of the device the game believes it runs on. fromSettings takes what the
 * settings fix and fills the gaps from the display size, the host's memory and the locale
 * variables. It only returns the result; setShared has to store it before shared() gives anything
 * but the defaults.
 */
#include "DeviceInfo.h"

#include "ShellSettings.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace Tovik {

namespace {

DeviceInfo& sharedInfo() {
    // Built on first use, so shared() returns a valid object even before setShared.
    static DeviceInfo info;
    return info;
}

}  // namespace

DeviceInfo DeviceInfo::fromSettings(const ShellSettings& settings, int displayWidth, int displayHeight) {
    DeviceInfo info;
    info.isPad = settings.device == "pad";
    info.pointsWidth = info.isPad ? 768.0f : 320.0f;
    info.pointsHeight = info.isPad ? 1024.0f : 480.0f;
    if (settings.scale > 0.0f) {
        info.scale = settings.scale;
    } else {
        // Headless there is no display to fit: the retina size, as the phone it stands for.
        const bool fits = displayWidth <= 0 ||
                          (displayWidth >= info.pointsWidth * 2.0f && displayHeight >= info.pointsHeight * 2.0f);
        // On a 1920x1080 display the phone's 640x960 fits and gets scale 2, while the pad's
        // 1536x2048 does not and gets 1.
        info.scale = fits ? 2.0f : 1.0f;
    }
    info.machine = settings.machine;
    // Zero is a setting like any other; only a negative value asks the host.
    info.memoryMB = settings.memoryMB >= 0 ? settings.memoryMB : physicalMemoryMB();
    info.readLocale(settings.lang, std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LANG"));
    return info;
}

// The game knows a language by the phone's code for it: the language alone,
// except that Chinese is named by its script. A POSIX locale names a region
// instead, so Chinese takes its script from the region that writes it.
const DeviceInfo::ChineseRegion DeviceInfo::kChineseRegions[] = {
    {.region = "CN", .language = "zh-Hans"}, {.region = "SG", .language = "zh-Hans"},
    {.region = "TW", .language = "zh-Hant"}, {.region = "HK", .language = "zh-Hant"},
    {.region = "MO", .language = "zh-Hant"},
};

std::string DeviceInfo::languageOfLocaleName(const std::string& name) {
    std::vector<std::string> parts;
    // The <= lets an empty name still yield one empty part, so parts[0] below exists. "zh_TW"
    // gives "zh" and "TW", then start becomes 6 and the loop ends.
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find_first_of("_-", start), name.size());
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    std::string language = parts[0];
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Other languages are returned as they were spelled; the lower-cased copy serves only this
    // comparison.
    if (language != "zh") return parts[0];
    // A script named outright ("zh-Hant", "zh_Hans_SG") wins over the region.
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string part = parts[i];
        std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (part == "hans") return "zh-Hans";
        if (part == "hant") return "zh-Hant";
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string part = parts[i];
        std::transform(part.begin(), part.end(), part.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        for (const ChineseRegion& row : kChineseRegions) {
            if (part == row.region) return row.language;
        }
    }
    // Chinese of no region, or of one that writes neither script apart.
    return "zh-Hans";
}

bool DeviceInfo::parseLocale(const std::string& text, std::string& language, std::string& locale) {
    // Cuts the codeset, the modifier and later list entries: "pt_BR@euro" becomes "pt_BR".
    std::string name = text.substr(0, text.find_first_of(".@:"));
    if (name.empty() || name == "C" || name == "POSIX") return false;
    language = languageOfLocaleName(name);
    locale = name;
    return !language.empty();
}

void DeviceInfo::readLocale(const std::string& override, const char* language, const char* lcAll, const char* lang) {
    std::string prefLanguage, prefLocale, ignored;
    if (!override.empty() && parseLocale(override, prefLanguage, prefLocale)) {
        preferredLanguage = prefLanguage;
        localeIdentifier = prefLocale;
        return;
    }
    std::string locale;
    // LC_ALL hides LANG only when it parses; if it is empty or "C", LANG is tried.
    const bool haveLocale = (lcAll != nullptr && parseLocale(lcAll, ignored, locale)) ||
                            (lang != nullptr && parseLocale(lang, ignored, locale));
    // LANGUAGE decides the language but never the locale: with LANGUAGE=fr:en and LANG=de_DE.UTF-8
    // the result is "fr" and "de_DE".
    std::string first = language != nullptr ? std::string(language).substr(0, std::string(language).find(':')) : "";
    if (!parseLocale(first, prefLanguage, ignored)) {
        prefLanguage = haveLocale ? languageOfLocaleName(locale) : "en";
    }
    preferredLanguage = prefLanguage;
    localeIdentifier = haveLocale ? locale : "en_US";
}

int DeviceInfo::physicalMemoryMB() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes, so the product is taken in 64 bits before dividing:
    // 8589934592 bytes give 8192.
    return int((uint64_t(info.totalram) * info.mem_unit) / 1048576u);
}

const DeviceInfo& DeviceInfo::shared() {
    return sharedInfo();
}

void DeviceInfo::setShared(const DeviceInfo& info) {
    sharedInfo() = info;
}

}  // namespace Tovik
