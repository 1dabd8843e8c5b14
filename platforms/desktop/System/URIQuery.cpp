/*
 * Escapes, unescapes and splits text as bytes. The encoders share escape_internal and differ in
 * the test that says which bytes stay; the decoder checks its result as UTF-8 and falls back to
 * its input. A query is built with the narrower RFC 3986 set and is split before its parts are
 * decoded, so an escaped separator inside a value does not cut it. No state is kept between calls.
 */
#include "URIQuery.h"

#include "Utilities/Logger.h"

#include <array>
#include <cstring>

using Quendal::Logger;

namespace Tovik {
namespace URIQuery {

namespace {

const char* const kURIQueryTag = "URI";

// Written out because isalnum depends on the locale; here bytes from 0x80 up are never letters.
bool isAlphaNumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 3986's unreserved set: the only characters a query key or value keeps.
bool isUnreserved3986(unsigned char c) {
    return isAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// RFC 2396: unreserved ("-_.!~*'()" and alphanumerics) and reserved (";/?:@&=+$,").
bool isLegal2396(unsigned char c) {
    // strchr also finds the terminator of its string, so a zero byte would pass as legal without
    // the first test.
    return isAlphaNumeric(c) || (c != '\0' && std::strchr("-_.!~*'();/?:@&=+$,", c) != nullptr);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename KeepFn>
std::string escape_internal(const std::string& text, KeepFn keep) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char may be negative, and then the shift below would index outside kHex. Each
        // byte is escaped by itself: 0xC3 0xA9 becomes "%C3%A9".
        const unsigned char c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

bool isValidUTF8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        unsigned min = 0;
        unsigned value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length: 0xC0 0x80 decodes to 0, below
            // 0x80, and is refused further down.
            extra = 1, min = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, value = c & 0x07;
        } else {
            return false;
        }
        // The text ends inside a sequence.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each following byte adds six bits: 0xE2 0x82 0xAC goes 2, 130, 8364, which is
            // U+20AC.
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are
        // not UTF-8, however they decode.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string encodePercentEscapesPerRFC2396(const std::string& text) {
    return escape_internal(text, isLegal2396);
}

std::string encodePercentEscapesPerRFC2396ButNot(const std::string& text, const std::string& keep,
                                                 const std::string& alsoEscape) {
    return escape_internal(text, [&keep, &alsoEscape](unsigned char c) {
        // keep is asked first, so a character in both lists stays unescaped.
        if (keep.find(static_cast<char>(c)) != std::string::npos) return true;
        if (alsoEscape.find(static_cast<char>(c)) != std::string::npos) return false;
        return isLegal2396(c);
    });
}

std::string encodePercentEscapesStrictlyPerRFC2396(const std::string& text) {
    // "a%20b" goes through "a b" back to "a%20b". Reserved characters are legal here, so "%26"
    // comes out as "&".
    const std::string escaped = encodePercentEscapesPerRFC2396(decodeAllPercentEscapes(text));
    return escaped.empty() ? text : escaped;
}

std::string decodeAllPercentEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                // With the loop's own step this passes the whole escape, and a decoded "%" is not
                // read again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    // Checked on the whole result, since one character can span several escapes; a single bad byte
    // such as "%FF" keeps the entire text as it was.
    if (!isValidUTF8(out)) {
        Logger::printf(kURIQueryTag, Logger::SEV_WARN,
                       "percent escapes do not decode to UTF-8; text kept as written\n");
        return text;
    }
    return out;
}

std::string stringWithQueryDictionary(const std::map<std::string, std::string>& dictionary) {
    std::string out;
    for (const auto& [key, value] : dictionary) {
        // The "=" of an earlier pair makes out non-empty even when its key and value are empty, so
        // no separator is lost.
        if (!out.empty()) out.push_back('&');
        out += escape_internal(key, isUnreserved3986);
        out.push_back('=');
        out += escape_internal(value, isUnreserved3986);
    }
    return out;
}

std::map<std::string, std::string> queryDictionaryUsingEncoding(const std::string& query) {
    std::map<std::string, std::string> result;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        // "a=" gives an empty value and "=b" an empty key, while "a" and "a=b=c" are skipped.
        // Counting before decoding lets a value carry "%3D".
        if (equals != std::string::npos && pair.find('=', equals + 1) == std::string::npos) {
            result[decodeAllPercentEscapes(pair.substr(0, equals))] = decodeAllPercentEscapes(pair.substr(equals + 1));
        }
        if (end == query.size()) break;
        // Skips a run of separators: in "a=1&&b=2" end is 3 and the next start 5. After a trailing
        // separator nothing is found and the loop ends.
        start = query.find_first_not_of("&;", end);
        if (start == std::string::npos) break;
    }
    return result;
}

std::string stringByReplacingHTMLEntities(const std::string& text) {
    struct Entity {
        const char* name;
        char character;
    };
    static const std::array<Entity, 5> kEntities = {{
        {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'},
    }};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const Entity& entity : kEntities) {
                const size_t length = std::strlen(entity.name);
                // Near the end compare sees fewer characters and simply does not match, so a
                // cut-off "&am" is copied, like the "&" in "a&b".
                if (text.compare(i, length, entity.name) == 0) {
                    out.push_back(entity.character);
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

}  // namespace URIQuery
}  // namespace Tovik
