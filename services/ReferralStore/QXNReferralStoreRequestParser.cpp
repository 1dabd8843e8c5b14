/*
 * Reads an event's fields out of a link: the query is cut out, unescaped, split at "&" and then at
 * "=". Values are escaped again before they are stored, so callers receive URL text and not raw
 * bytes.
 */
#include "ReferralStore/QXNReferralStoreRequestParser.h"

#include "ReferralStore/QXNReferralStoreUtility.h"

#include <cctype>
#include <vector>

namespace Tovik {

namespace {

// Empty parts are kept: "a=" gives "a" and "", so a key with an empty value still counts as two
// pieces.
std::vector<std::string> split_internal(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

QXNReferralStoreRequestParser::Fields QXNReferralStoreRequestParser::analyticsDataDict(const std::string& url) {
    Fields result;
    if (url.empty()) return result;
    const size_t mark = url.find('?');
    if (mark == std::string::npos) return result;
    // The fragment is cut off before unescaping, so a "%23" inside the query does not end it.
    const size_t fragment = url.find('#', mark);
    const std::string query = QXNReferralStoreUtility::urlUnescapeString(
        url.substr(mark + 1, fragment == std::string::npos ? std::string::npos : fragment - mark - 1));
    if (query.empty()) return result;
    if (QXNReferralStoreUtility::validateUrl(query)) {
        QXN_LOG("Url passed through bridge is not valid.");
        return Fields();
    }
    for (const std::string& part : split_internal(query, '&')) {
        const std::vector<std::string> pieces = split_internal(part, '=');
        if (pieces.size() < 2) continue;
        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        // One bad "url" also drops the fields gathered before it.
        if (key == "url" && !QXNReferralStoreUtility::validateUrl(value)) return Fields();
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A repeated key keeps its last value: "Type=a&type=b" ends as type "b".
        result[lower] = QXNReferralStoreUtility::urlEscapeString(value);
    }
    return result;
}

}  // namespace Tovik
