// Query strings and escaped texts from links the shell is handed.

#include "FuzzTarget.h"

#include "System/URIQuery.h"

#include <string>

namespace {

bool isUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t code = length == 1 ? c : c & (0x7f >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

}  // namespace

TOVIK_FUZZ_TARGET(uri_query) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto dictionary = Tovik::URIQuery::queryDictionaryUsingEncoding(text);
    // Pairs built into a query and parsed again come back the same. Text that
    // is not UTF-8 cannot: decoding keeps such text as it was written, so its
    // escapes stay escapes.
    bool utf8 = true;
    for (const auto& [key, value] : dictionary) utf8 = utf8 && isUtf8(key) && isUtf8(value);
    const std::string query = Tovik::URIQuery::stringWithQueryDictionary(dictionary);
    if (utf8 && Tovik::URIQuery::queryDictionaryUsingEncoding(query) != dictionary) return 1;
    Tovik::URIQuery::encodePercentEscapesStrictlyPerRFC2396(text);
    Tovik::URIQuery::stringByReplacingHTMLEntities(text);
    return 0;
}
