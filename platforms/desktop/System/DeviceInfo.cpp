#include "DeviceInfo.h"

#include "ShellSettings.h"

#include <sys/sysinfo.h>

#include <cstdlib>

namespace Tovik {

namespace {

DeviceInfo& sharedInfo() {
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
        info.scale = fits ? 2.0f : 1.0f;
    }
    info.machine = settings.machine;
    info.memoryMB = settings.memoryMB >= 0 ? settings.memoryMB : physicalMemoryMB();
    info.readLocale(settings.lang, std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LANG"));
    return info;
}

bool DeviceInfo::parseLocale(const std::string& text, std::string& language, std::string& locale) {
    std::string name = text.substr(0, text.find_first_of(".@:"));
    if (name.empty() || name == "C" || name == "POSIX") return false;
    language = name.substr(0, name.find('_'));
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
    const bool haveLocale = (lcAll != nullptr && parseLocale(lcAll, ignored, locale)) ||
                            (lang != nullptr && parseLocale(lang, ignored, locale));
    std::string first = language != nullptr ? std::string(language).substr(0, std::string(language).find(':')) : "";
    if (!parseLocale(first, prefLanguage, ignored)) {
        prefLanguage = haveLocale ? locale.substr(0, locale.find('_')) : "en";
    }
    preferredLanguage = prefLanguage;
    localeIdentifier = haveLocale ? locale : "en_US";
}

int DeviceInfo::physicalMemoryMB() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    return int((uint64_t(info.totalram) * info.mem_unit) / 1048576u);
}

const DeviceInfo& DeviceInfo::shared() {
    return sharedInfo();
}

void DeviceInfo::setShared(const DeviceInfo& info) {
    sharedInfo() = info;
}

}  // namespace Tovik
