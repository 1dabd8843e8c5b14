/*
 * Percent-encodes and decodes byte strings and splits query strings into maps. Both encoders share
 * escape() and differ only in the punctuation they keep, while queryDictionary() decodes through
 * unescape().
 */
#include "Analytics/Network/QXDURLEncoding.h"

#include <cstring>

namespace Tovik {

namespace {

bool isAlnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string escape(const std::string& text, const char* kept) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // strchr also matches the terminating zero of kept, so a zero byte is excluded first and
        // becomes "%00". Bytes are taken unsigned, so 0xC3 gives the digits C and 3.
        if (isAlnum(c) || (c != 0 && strchr(kept, c) != nullptr)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string QXDURLEncoding::encodedURLString(const std::string& text) { return escape(text, "-_.!~*'();@$,"); }

std::string QXDURLEncoding::encodedURLParameterString(const std::string& text) { return escape(text, "-_.~"); }

std::string QXDURLEncoding::unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An incomplete or invalid escape is copied as it stands: "%41" gives "A", but "%4G"
        // stays. A "+" is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::map<std::string, std::string> QXDURLEncoding::queryDictionary(const std::string& query) {
    std::map<std::string, std::string> result;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        std::string part = query.substr(start, end - start);
        size_t equals = part.find('=');
        // Splitting comes before unescaping, so "%26" or "%3D" inside a value does not divide it.
        // "a=1&b&c=2=3" yields only a, and a repeated key keeps its last value.
        if (equals != std::string::npos && part.find('=', equals + 1) == std::string::npos)
            result[unescape(part.substr(0, equals))] = unescape(part.substr(equals + 1));
        start = end + 1;
    }
    return result;
}

}  // namespace Tovik
