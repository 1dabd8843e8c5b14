/*
 * Keeps one process-wide analytics settings record behind a mutex and decides which URLs may
 * receive its credential. The record is handed out and replaced as a whole copy, so a caller keeps
 * the values it took when another thread stores new ones. The credential check runs the request's
 * URL and the configured endpoint through the same host parser, so both are compared in one
 * lower-case form without port.
 */
#include "Analytics/QXDAnalyticsSettings.h"

#include "Platform/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace Tovik {

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

QXDAnalyticsSettings& storedSettings() {
    static QXDAnalyticsSettings settings;
    return settings;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}

}  // namespace

QXDAnalyticsSettings QXDAnalyticsSettings::shared() {
    std::lock_guard<std::mutex> lock(settingsMutex());
    return storedSettings();
}

void QXDAnalyticsSettings::setShared(const QXDAnalyticsSettings& settings) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    storedSettings() = settings;
}

std::string QXDAnalyticsSettings::schemeOf(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos) return std::string();
    return lower(url.substr(0, colon));
}

std::string QXDAnalyticsSettings::hostOf(const std::string& url) {
    std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https") return std::string();
    size_t start = url.find("://") + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A user part would let "https://endpoint@elsewhere" pass a prefix check;
    // such a URL names no host we trust.
    if (authority.find('@') != std::string::npos) return std::string();
    // A bracketed IPv6 host has colons of its own, so the closing bracket ends it: "[::1]:8080"
    // gives "::1", while "Host:80" below gives "host".
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : lower(authority.substr(1, close - 1));
    }
    return lower(authority.substr(0, authority.find(':')));
}

bool QXDAnalyticsSettings::credentialAllowedFor(const std::string& url) const {
    std::string host = hostOf(url);
    // The empty host is refused first; otherwise two URLs without a host would compare equal.
    if (host.empty() || host != hostOf(endpoint)) return false;
    std::string scheme = schemeOf(url);
    return scheme == "https" || (scheme == "http" && HttpClient::isLoopbackHost(host));
}

}  // namespace Tovik
