// Query strings and escaped texts from links the shell is handed.

#include "FuzzTarget.h"

#include "System/URIQuery.h"

#include <string>

TOVIK_FUZZ_TARGET(uri_query) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto dictionary = Tovik::URIQuery::queryDictionaryUsingEncoding(text);
    Tovik::URIQuery::stringWithQueryDictionary(dictionary);
    Tovik::URIQuery::encodePercentEscapesStrictlyPerRFC2396(text);
    Tovik::URIQuery::stringByReplacingHTMLEntities(text);
    return 0;
}
