#pragma once

#include <string>

namespace Tovik {

// The device facts a configuration request and a store event carry, read
// once when the object is made: a later change of language or orientation
// does not reach an object already made.
class QXNReferralStoreDeviceInfo {
public:
    // A fresh object on every call; there is no shared one.
    static QXNReferralStoreDeviceInfo deviceInfo();

    // "de-AT": the first preferred language and the locale's country; "en_US"
    // when there is no preferred language.
    const std::string& language() const { return mLanguage; }
    const std::string& deviceType() const { return mDeviceType; }
    const std::string& systemVersion() const { return mSystemVersion; }
    const std::string& systemName() const { return mSystemName; }
    // 2 for a screen scale of exactly 2.0, otherwise 1 (3.0 too).
    int pixelDensityRatio() const { return mPixelDensityRatio; }
    float viewWidth() const { return mViewWidth; }
    float viewHeight() const { return mViewHeight; }
    // Declared by the store's interface and never filled.
    const std::string& userId() const { return mUserId; }
    const std::string& countryCode() const { return mCountryCode; }

    // The language rule on its inputs: preferred languages first-first, and
    // the locale text ("de_AT.UTF-8") whose country is used when the first
    // language names none.
    static std::string languageFor(const std::string& firstLanguage, const std::string& localeName);

private:
    std::string mLanguage;
    std::string mDeviceType;
    std::string mSystemVersion;
    std::string mSystemName;
    int mPixelDensityRatio = 1;
    float mViewWidth = 0.0f;
    float mViewHeight = 0.0f;
    std::string mUserId;
    std::string mCountryCode;
};

}  // namespace Tovik
