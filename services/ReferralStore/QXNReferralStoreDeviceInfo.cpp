/*
 * Gathers the device facts for a request or an event into one object. deviceInfo copies the model,
 * system and screen values from the shared ServiceEnvironment and works out the language from the
 * first preferred language, with the process's locale variables filling in a missing country.
 * languageFor depends on its two arguments alone, so its rule can be tried on plain text.
 */
#include "ReferralStore/QXNReferralStoreDeviceInfo.h"

#include "Platform/ServiceEnvironment.h"

#include <cstdlib>

namespace Tovik {

namespace {

// "de" from "de-AT" or "de_AT.UTF-8"; the country from the same, "" without one.
std::string languagePart_internal(const std::string& tag) {
    return tag.substr(0, tag.find_first_of("-_.@"));
}

std::string countryPart_internal(const std::string& fullTag) {
    // "de_AT.UTF-8@euro": the encoding and modifier are no part of the country.
    const std::string tag = fullTag.substr(0, fullTag.find_first_of(".@"));
    const size_t start = tag.find_first_of("-_");
    if (start == std::string::npos) return std::string();
    // A second separator ends the country: "de-AT-1996" has start 2 and end 5, which leaves "AT".
    const size_t end = tag.find_first_of(".@-_", start + 1);
    return tag.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

std::string localeName_internal() {
    // The first variable that is set and not empty wins, so LC_ALL outranks LC_MESSAGES, and LANG
    // comes last.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return std::string();
}

}  // namespace

std::string QXNReferralStoreDeviceInfo::languageFor(const std::string& firstLanguage,
                                                    const std::string& localeName) {
    const std::string language = languagePart_internal(firstLanguage);
    if (language.empty()) return "en_US";
    std::string country = countryPart_internal(firstLanguage);
    // Only the country is borrowed from the locale: "de" with "fr_CH.UTF-8" becomes "de-CH".
    if (country.empty()) country = countryPart_internal(localeName);
    return language + "-" + country;
}

QXNReferralStoreDeviceInfo QXNReferralStoreDeviceInfo::deviceInfo() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    QXNReferralStoreDeviceInfo info;
    info.mLanguage = languageFor(environment.languages.empty() ? std::string() : environment.languages.front(),
                                 localeName_internal());
    info.mDeviceType = environment.model;
    info.mSystemVersion = environment.systemVersion;
    info.mSystemName = environment.systemName;
    info.mPixelDensityRatio = environment.screenScale == 2.0f ? 2 : 1;
    info.mViewWidth = environment.screenWidthPoints;
    info.mViewHeight = environment.screenHeightPoints;
    return info;
}

}  // namespace Tovik
