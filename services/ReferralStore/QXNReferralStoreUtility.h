#pragma once

#include <map>
#include <string>

namespace Tovik {

// The store's URL helpers and its diagnostics. Stateless.
class QXNReferralStoreUtility {
public:
    static const char* const kVersion;  // "01.02.01", sent with every request and event
    static const size_t kMaxUrlLength = 4096;

    // base + "?" + "&key=value" per parameter (escaped); the query therefore
    // starts "?&". Pairs with an empty key or value are left out.
    static std::string generateUrlForGcsUrl(const std::string& gcsUrl, const std::string& userId,
                                            const std::string& appId);
    // "&key=value" per entry, escaped; empty when url is empty.
    static std::string appendQueryToURL(const std::string& url, const std::map<std::string, std::string>& query);
    // UTF-8 bytes outside the characters a URL may hold become "%XX"; the
    // reserved characters ("&", "=", "/", "?", ":", "+" and the rest) stay.
    static std::string urlEscapeString(const std::string& text);
    // "%XX" escapes replaced by their bytes; a malformed escape stays as written.
    static std::string urlUnescapeString(const std::string& text);

    // http or https, "://", one or more labels of letters, digits and "-"
    // each followed by ".", then any text without a line break; at most 4096
    // characters. Matched by hand in one pass: the original pattern's nested
    // stars make a backtracking regex engine take exponential time on a long
    // run of "/".
    static bool validateUrl(const std::string& text);

    // The host of an http(s) address ("" when there is none), lower-cased.
    static std::string hostOf(const std::string& url);
    static std::string schemeOf(const std::string& url);

    // "method:line - message" on standard error, one write per line.
    static void log(const char* method, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
};

#define QXN_LOG(...) ::Tovik::QXNReferralStoreUtility::log(__PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)

}  // namespace Tovik
