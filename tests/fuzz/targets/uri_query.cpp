// Query strings and escaped texts from links the shell is handed.

#include "FuzzTarget.h"

#include "System/URIQuery.h"

#include <string>

TOVIK_FUZZ_TARGET(uri_query) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto dictionary = Tovik::URIQuery::queryDictionaryUsingEncoding(text);
    // Any pairs, built into a query and parsed again, come back the same.
    const std::string query = Tovik::URIQuery::stringWithQueryDictionary(dictionary);
    if (Tovik::URIQuery::queryDictionaryUsingEncoding(query) != dictionary) return 1;
    Tovik::URIQuery::encodePercentEscapesStrictlyPerRFC2396(text);
    Tovik::URIQuery::stringByReplacingHTMLEntities(text);
    return 0;
}
