#pragma once

#include <map>
#include <string>

namespace Tovik {

// The two percent-encodings of the backend's signatures, over UTF-8 bytes,
// an escaped byte written "%" and two upper-case hexadecimal digits, and the
// query reader beside them.
class QXDURLEncoding {
public:
    // Keeps letters, digits and - _ . ! ~ * ' ( ) ; @ $ , as they are.
    static std::string encodedURLString(const std::string& text);
    // Keeps only letters, digits and - _ . ~.
    static std::string encodedURLParameterString(const std::string& text);
    // Splits at "&" and ";", keeps the parts with exactly one "=", and maps
    // the unescaped key to the unescaped value.
    static std::map<std::string, std::string> queryDictionary(const std::string& query);
    // "%XX" back to its byte; a "%" without two hexadecimal digits stays.
    static std::string unescape(const std::string& text);
};

}  // namespace Tovik
