/*
 * Turns a property list tree into JSON text. The two public methods check the type of the top
 * value, then dictionaryText and arrayText walk the entries and call valueText, which calls them
 * again for nested containers. Each helper returns a complete JSON value, so the pieces can be
 * joined without further escaping.
 */
#include "Analytics/Network/QXDJSON.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace Tovik {

namespace {

// Seconds between 1970-01-01 and the property lists' reference date 2001-01-01.
const double kReferenceDateOffset = 978307200.0;

// Bytes are taken as unsigned so that those of 0x80 and above are not mistaken for control
// characters; UTF-8 text passes through unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string numberText(double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    char text[40];
    // 3.0 gives 3 and 0.5 gives 0.5, while 1e15 takes the other branch and gives 1e+15. The bound
    // also keeps %.0f within the buffer, since 1e300 would need 301 digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        snprintf(text, sizeof(text), "%.0f", value);
    else
        snprintf(text, sizeof(text), "%.15g", value);
    return text;
}

// 0 becomes 978307200 and gives "2001-01-01 00:00:00". A date that cannot be converted gives a
// quoted empty text, so the result stays valid JSON.
std::string dateText(double secondsSince2001) {
    double since1970 = secondsSince2001 + kReferenceDateOffset;
    // Must come before the cast, because converting a double outside time_t's range is undefined.
    if (!PList::unixTimeFits(since1970)) return "\"\"";
    // Rounds down rather than towards zero: half a second before 1970 becomes -1, shown as
    // 23:59:59 of the day before.
    time_t seconds = static_cast<time_t>(std::floor(since1970));
    struct tm parts;
    if (!gmtime_r(&seconds, &parts)) return "\"\"";
    char text[40];
    snprintf(text, sizeof(text), "\"%04d-%02d-%02d %02d:%02d:%02d\"", parts.tm_year + 1900, parts.tm_mon + 1,
             parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Bytes as their description: "<" hexadecimal digits ">".
std::string dataText(const std::string& bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2 + 2);
    text.push_back('<');
    for (unsigned char c : bytes) {
        // High half first: the bytes 0x0a and 0xff give <0aff>.
        text.push_back(kHex[c >> 4]);
        text.push_back(kHex[c & 15]);
    }
    text.push_back('>');
    return text;
}

// Declared ahead because the container writers and valueText call each other.
std::string valueText(const PList& value);

// One entry a of 1 gives { "a" : 1  } with two spaces before the closing brace; an empty
// dictionary gives the two braces with two spaces between them. Arrays are spaced the same way.
std::string dictionaryText(const PList& dictionary) {
    std::string out = "{ ";
    bool first = true;
    for (const auto& [key, value] : dictionary.dictValue()) {
        if (!first) out += ", ";
        first = false;
        out += quoted(key) + " : " + valueText(value);
    }
    if (!first) out += " ";
    return out + " }";
}

std::string arrayText(const PList& array) {
    std::string out = "[ ";
    bool first = true;
    for (const PList& item : array.arrayValue()) {
        if (!first) out += ", ";
        first = false;
        out += valueText(item);
    }
    if (!first) out += " ";
    return out + " ]";
}

std::string valueText(const PList& value) {
    switch (value.type()) {
        case PList::Type::String: return quoted(value.stringValue());
        case PList::Type::Integer: return std::to_string(value.integerValue());
        case PList::Type::Real: return numberText(value.realValue());
        // Written like an integer, so true and the number 1 cannot be told apart in the text.
        case PList::Type::Bool: return value.boolValue() ? "1" : "0";
        case PList::Type::Date: return dateText(value.dateValue());
        // The angle-bracket form is not JSON by itself, so it goes in as a string.
        case PList::Type::Data: return quoted(dataText(value.dataValue()));
        case PList::Type::Array: return arrayText(value);
        case PList::Type::Dict: return dictionaryText(value);
    }
    return "null";
}

}  // namespace

std::string QXDJSON::JSONStringFromDictionary(const PList* dictionary) {
    // The empty text means there was no dictionary; an empty dictionary still gives its braces.
    if (!dictionary || !dictionary->is(PList::Type::Dict)) return std::string();
    return dictionaryText(*dictionary);
}

std::string QXDJSON::JSONStringFromArray(const PList* array) {
    if (!array || !array->is(PList::Type::Array)) return std::string();
    return arrayText(*array);
}

}  // namespace Tovik
