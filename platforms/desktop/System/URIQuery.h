#pragma once

#include <map>
#include <string>

namespace Tovik {

// Percent-escaping, query strings and HTML entities for the shell's texts,
// all in UTF-8. Nothing here fails: a text that cannot be changed safely is
// answered as it came, with a log line under "URI".
namespace URIQuery {

// Escapes every byte that RFC 2396 does not allow in a URL as it stands: all
// but its unreserved and reserved characters ("%" and "#" included).
std::string encodePercentEscapesPerRFC2396(const std::string& text);
// The same, keeping the characters of keep unescaped and escaping those of
// alsoEscape as well.
std::string encodePercentEscapesPerRFC2396ButNot(const std::string& text, const std::string& keep,
                                                 const std::string& alsoEscape);
// Decodes first, then escapes, so an escaped text is not escaped twice; the
// text itself when escaping gives nothing.
std::string encodePercentEscapesStrictlyPerRFC2396(const std::string& text);
// Every "%XX" with two hex digits becomes its byte; anything else ("%zz", a
// lone "%") stays as written. When the bytes decoded are not valid UTF-8 the
// text is answered unchanged.
std::string decodeAllPercentEscapes(const std::string& text);

// "k=v&k2=v2" in key order, keys and values escaped down to RFC 3986's
// unreserved characters, so any text, "&", "=", ";", "#", "+" and "%"
// included, comes back unchanged through queryDictionaryUsingEncoding.
std::string stringWithQueryDictionary(const std::map<std::string, std::string>& dictionary);
// Pairs separated by "&" or ";"; only a pair with exactly one "=" counts, a
// later key replaces an earlier one; keys and values are unescaped (UTF-8,
// the only encoding the shell speaks).
std::map<std::string, std::string> queryDictionaryUsingEncoding(const std::string& query);

// "&amp;", "&apos;", "&quot;", "&lt;" and "&gt;" replaced in one pass from the
// left, so "&amp;lt;" gives "&lt;": a replacement is never read again.
std::string stringByReplacingHTMLEntities(const std::string& text);

}  // namespace URIQuery

}  // namespace Tovik
