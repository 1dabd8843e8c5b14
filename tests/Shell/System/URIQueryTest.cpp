/*
 * Checks the URI helpers as plain text in, text or dictionary out: splitting and building queries,
 * escaping, unescaping and replacing HTML entities. Most tests walk a table and name the failing
 * row. The functions share rules that the rows pin down from both sides, above all that malformed
 * input is kept as it came instead of being dropped or half decoded.
 */
#include "System/URIQuery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Tovik::URIQuery;
// An ordered map, so comparing two ignores the order in which pairs were added.
typedef std::map<std::string, std::string> Dictionary;

struct QueryCase {
    const char* name;
    std::string query;
    Dictionary expected;
};

// A text and what one operation makes of it.
struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};

// A piece counts only if splitting at the equals sign gives exactly two parts: "a=1=2" gives three
// and "b" one, so both are dropped. Splitting comes before decoding, which is how "k%26" becomes
// the key "k&" without ending the pair.
TEST(URIQueryTest, QueriesBecomeDictionariesOfTheirTwoPartPairs) {
    const QueryCase cases[] = {
        {.name = "both separators", .query = "a=1&b=2;c=3", .expected = {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {.name = "no pair of two parts", .query = "a=1=2&b", .expected = {}},
        {.name = "later key wins", .query = "k=1&k=2", .expected = {{"k", "2"}}},
        {.name = "runs of separators", .query = "&&a=1;&;b=2&", .expected = {{"a", "1"}, {"b", "2"}}},
        {.name = "empty sides", .query = "=v&k=", .expected = {{"", "v"}, {"k", ""}}},
        {.name = "escapes decoded", .query = "k%26=a%20b%3D", .expected = {{"k&", "a b="}}},
        {.name = "bad escape stays", .query = "k=%zz%4", .expected = {{"k", "%zz%4"}}},
        {.name = "invalid UTF-8 stays", .query = "k=%C3%28", .expected = {{"k", "%C3%28"}}},
        {.name = "plus is not a space", .query = "k=a+b", .expected = {{"k", "a+b"}}},
        {.name = "empty", .query = "", .expected = {}},
    };
    for (const QueryCase& c : cases) {
        EXPECT_EQ(queryDictionaryUsingEncoding(c.query), c.expected) << c.name;
    }
}

TEST(URIQueryTest, AnyDictionarySurvivesTheRoundTripInKeyOrder) {
    // Keys and values hold the separators, the percent sign, non-ASCII bytes and an empty pair,
    // each of which would break the parse if left unescaped or dropped.
    const Dictionary dictionary = {
        {"z", "last"},     {"k", "a b"},         {"a&b=c", "x;y#z"}, {"plus+", "1+1=2"},
        {"pct%", "100%"},  {"utf", "gr\xC3\xBC\xC3\x9F"}, {"", ""},  {"tilde~-._", "~-._"},
    };
    const std::string query = stringWithQueryDictionary(dictionary);
    EXPECT_EQ(queryDictionaryUsingEncoding(query), dictionary);
    // The round trip alone would accept any escaping that the parser undoes, so the exact text is
    // pinned here as well.
    EXPECT_EQ(stringWithQueryDictionary({{"k", "a b"}}), "k=a%20b");
    EXPECT_EQ(stringWithQueryDictionary({{"b", "2"}, {"a", "1"}}), "a=1&b=2");
    EXPECT_EQ(stringWithQueryDictionary({{"a&b", "c=d;e#f+g%h"}}), "a%26b=c%3Dd%3Be%23f%2Bg%25h");
}

TEST(URIQueryTest, EscapingKeepsWhatRFC2396AllowsAndNothingElse) {
    const TextCase cases[] = {
        {"legal kept", "a-z_A.Z!~*'()09;/?:@&=+$,", "a-z_A.Z!~*'()09;/?:@&=+$,"},
        {"illegal escaped", "a b\"<>%#{}", "a%20b%22%3C%3E%25%23%7B%7D"},
        {"bytes above ASCII", "\xC3\xA9", "%C3%A9"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(encodePercentEscapesPerRFC2396(c.text), c.expected) << c.name;
    // The second argument lists characters to leave alone and the third legal ones to escape
    // anyway: the space stays and the ampersand becomes %26.
    EXPECT_EQ(encodePercentEscapesPerRFC2396ButNot("a b&c", " ", "&"), "a b%26c");
    // Strict escaping decodes first, so escapes are not escaped again.
    EXPECT_EQ(encodePercentEscapesStrictlyPerRFC2396("a%20b c"), "a%20b%20c");
    EXPECT_EQ(encodePercentEscapesStrictlyPerRFC2396(""), "");
}

// Decoded bytes must form valid UTF-8. An overlong slash, a lone surrogate or a cut-off sequence
// therefore stays escaped, while a zero byte is valid and is decoded. Its expected string needs an
// explicit length, since a literal would end at the zero.
TEST(URIQueryTest, DecodingLeavesWhatIsNotAWholeValidEscape) {
    const TextCase cases[] = {
        {"plain", "a%20b%2fc", "a b/c"},
        {"not hex", "%zz", "%zz"},
        {"cut short", "abc%4", "abc%4"},
        {"lone percent", "%", "%"},
        {"UTF-8", "%E2%82%AC", "\xE2\x82\xAC"},
        {"overlong", "%C0%AF", "%C0%AF"},
        {"truncated sequence", "x%E2%82", "x%E2%82"},
        {"surrogate", "%ED%A0%80", "%ED%A0%80"},
        {"nul byte", "a%00b", std::string("a\0b", 3)},
    };
    for (const TextCase& c : cases) EXPECT_EQ(decodeAllPercentEscapes(c.text), c.expected) << c.name;
}

// Replaced text is not scanned again, so "&amp;lt;" ends as "&lt;" and not "<". An entity without
// its semicolon is left as it is.
TEST(URIQueryTest, EntitiesAreReplacedInOnePass) {
    const TextCase cases[] = {
        {"each entity", "&amp;&apos;&quot;&lt;&gt;", "&'\"<>"},
        {"no double decoding", "&amp;lt;", "&lt;"},
        {"unknown kept", "&nbsp;&amp", "&nbsp;&amp"},
        {"text around", "a &lt;b&gt; c", "a <b> c"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(stringByReplacingHTMLEntities(c.text), c.expected) << c.name;
}

}  // namespace
