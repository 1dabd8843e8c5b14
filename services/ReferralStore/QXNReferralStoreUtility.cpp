/*
 * Builds, escapes, checks and takes apart the addresses the store uses, and writes its log lines.
 * generateUrlForGcsUrl collects the device facts and hands them to appendQueryToURL, which escapes
 * each pair through urlEscapeString. The checks and the scheme and host readers work on the text
 * alone and open no connection.
 */
#include "ReferralStore/QXNReferralStoreUtility.h"

#include "ReferralStore/QXNReferralStoreDeviceInfo.h"
#include "Platform/ServiceEnvironment.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Tovik {

const char* const QXNReferralStoreUtility::kVersion = "01.02.01";

namespace {

bool legalInURL_internal(unsigned char c) {
    if (std::isalnum(c)) return true;
    // strchr also finds the terminating zero, so a NUL byte would count as legal without the
    // second test. "%" is not in the list, so text that is already escaped is escaped again: "%20"
    // becomes "%2520".
    return std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr && c != '\0';
}

bool labelChar_internal(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
}

int hexValue_internal(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string QXNReferralStoreUtility::generateUrlForGcsUrl(const std::string& gcsUrl, const std::string& userId,
                                                          const std::string& appId) {
    const QXNReferralStoreDeviceInfo info = QXNReferralStoreDeviceInfo::deviceInfo();
    char height[32], width[32];
    std::snprintf(height, sizeof(height), "%.0f", info.viewHeight());
    std::snprintf(width, sizeof(width), "%.0f", info.viewWidth());
    // A caller without an app id is reported under the bundle identifier.
    const std::string product = appId.empty() ? ServiceEnvironment::shared().bundleIdentifier : appId;

    // The map sorts by key, so the parameters go out in alphabetical order, from
    // device_pixel_ratio to view_width, whatever the order here.
    std::map<std::string, std::string> query = {
        {"referralstore_version", kVersion},
        {"product_id", product},
        {"locale", info.language()},
        {"device_pixel_ratio", std::to_string(info.pixelDensityRatio())},
        {"view_height", height},
        {"view_width", width},
    };
    if (!userId.empty()) query["ombrel_id"] = userId;
    const std::string url = appendQueryToURL(gcsUrl + "?", query);
    QXN_LOG("STR URL is %s", url.c_str());
    return url;
}

std::string QXNReferralStoreUtility::appendQueryToURL(const std::string& url,
                                                      const std::map<std::string, std::string>& query) {
    if (url.empty()) return std::string();
    std::string out = url;
    for (const auto& [key, value] : query) {
        // With a=1, an empty b and c="x y", the base "h?" becomes "h?&a=1&c=x%20y".
        if (key.empty() || value.empty()) continue;
        out += "&" + urlEscapeString(key) + "=" + urlEscapeString(value);
    }
    return out;
}

std::string QXNReferralStoreUtility::urlEscapeString(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (legalInURL_internal(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: the bytes C3 A9
            // become "%C3%A9".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string QXNReferralStoreUtility::urlUnescapeString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue_internal(text[i + 1]);
            const int low = hexValue_internal(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Together with the loop's own step this passes over all three characters. The
                // text is decoded once only: "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool QXNReferralStoreUtility::validateUrl(const std::string& text) {
    if (text.size() > kMaxUrlLength) return false;
    size_t at = 0;
    if (text.compare(0, 8, "https://") == 0) at = 8;
    else if (text.compare(0, 7, "http://") == 0) at = 7;
    else return false;
    // At least one label followed by a dot.
    int labels = 0;
    // Each turn takes one label and its dot. After the scheme, "a.b.com/x" counts "a." and "b."
    // and stops at "com", which has no dot behind it; "localhost/x" counts none and is refused.
    for (;;) {
        size_t end = at;
        while (end < text.size() && labelChar_internal(text[end])) ++end;
        if (end == at || end >= text.size() || text[end] != '.') break;
        ++labels;
        at = end + 1;
    }
    if (labels == 0) return false;
    // Starting at the current position is enough, since what lies before it is the scheme, label
    // characters and dots.
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] == '\n' || text[i] == '\r') return false;
    return true;
}

std::string QXNReferralStoreUtility::schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return std::string();
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        // A character no scheme can hold means the colon belongs to something else: "/a:b" has no
        // scheme, while "HTTPS:" gives "https".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::string();
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

std::string QXNReferralStoreUtility::hostOf(const std::string& url) {
    const size_t slashes = url.find("://");
    if (slashes == std::string::npos) return std::string();
    size_t start = slashes + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    const size_t colon = authority.rfind(':');
    // A port is cut off, as in "Shop.example:8443", which ends as "shop.example". A bracketed IPv6
    // address has colons of its own, so it is left whole, with its port if there is one.
    if (colon != std::string::npos && authority.find(']') == std::string::npos) authority = authority.substr(0, colon);
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

void QXNReferralStoreUtility::log(const char* method, int line, const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 2047 characters and still ends in a zero byte.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const std::string out = std::string(method) + ":" + std::to_string(line) + " - " + text + "\n";
    fputs(out.c_str(), stderr);
}

}  // namespace Tovik
