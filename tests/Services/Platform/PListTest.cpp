/*
 * Exercises one value type, PList, through its XML and binary forms. Values built in memory are
 * written and read back, and hand-made or damaged input is given to the readers. A refused read
 * has to return false and leave the caller's value as it was, so those tests start from a marker
 * string and compare it afterwards. The helpers at the top build raw binary files byte by byte,
 * which lets the reader be checked without relying on the writer. Dates get tests of their own,
 * because each form limits them in a different way.
 */
#include "Platform/PList.h"
#include "Platform/PListBinary.h"
#include "Platform/PListXML.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using Tovik::PList;
using Tovik::PListBinary;
using Tovik::PListXML;

namespace {

// Takes ints so that values above 127, such as 0xD2, can stand in a braced list without a
// narrowing error. The cast keeps the low eight bits.
std::string bytesOf(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A 32-byte trailer: offset and reference sizes, object count, top object, table offset.
std::string trailer(int offsetSize, int refSize, uint64_t count, uint64_t top, uint64_t table) {
    // Six zero bytes, the two sizes and three 8-byte words make 6 + 2 + 24 = 32 bytes.
    std::string bytes(6, '\0');
    bytes.push_back(static_cast<char>(offsetSize));
    bytes.push_back(static_cast<char>(refSize));
    // Each word goes out with its highest byte first: a count of 7 becomes seven zero bytes and
    // then 0x07.
    for (uint64_t word : {count, top, table})
        for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<char>(word >> (8 * i)));
    return bytes;
}

// Two- three- and four-byte UTF-8 sequences (the last a UTF-16 surrogate pair).
const std::string kWideText = "caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80";

// Every type, nested, with the awkward values of each: negative and wide
// integers, bytes with zeros, text outside ASCII, empty containers.
PList everyType() {
    PList inner = PList::dict({{"empty array", PList::array()}, {"empty dict", PList::dict()}, {"flag", PList::boolean(false)}});
    // The order matters, because a test below looks for kWideText at index 1. The data item is
    // given its length, 5, since a plain C string would end at its leading zero byte.
    PList::Array items = {PList::string("plain"),
                          PList::string(kWideText),
                          PList::integer(-42),
                          PList::integer(INT64_MAX),
                          PList::integer(300),
                          PList::real(0.1),
                          PList::real(-1.5e300),
                          PList::boolean(true),
                          PList::data(std::string("\0\x01\xff z", 5)),
                          PList::date(600000000.0),
                          inner};
    // The empty key is there on purpose: it has to survive as a key in both forms.
    PList::Dict top = {{"items", PList::array(items)}, {"name", PList::string("a & <b>")}, {"", PList::integer(0)}};
    // Enough entries that counts no longer fit a marker's nibble.
    for (int i = 0; i < 20; ++i) top["key " + std::to_string(i)] = PList::integer(i * 1000);
    // Three named entries and twenty numbered ones make 23, while a marker's low four bits count
    // to 14 at most, 15 meaning that a separate count follows.
    return PList::dict(top);
}

// Wraps a string in the given number of arrays: nested(2) is [["bottom"]], which is three levels
// counting the string.
PList nested(int depth) {
    PList value = PList::string("bottom");
    for (int i = 0; i < depth; ++i) value = PList::array({value});
    return value;
}

// Plain function pointers let one loop drive both forms, as their static write and read functions
// share these signatures.
struct Form {
    const char* name;
    std::string (*write)(const PList&);
    bool (*read)(const std::string&, PList&);
};

const Form kForms[] = {
    {.name = "xml", .write = PListXML::write, .read = PListXML::read},
    {.name = "binary", .write = PListBinary::write, .read = PListBinary::read},
};

}  // namespace

TEST(PListTest, EveryTypeSurvivesBothFormsNested) {
    const PList value = everyType();
    for (const Form& form : kForms) {
        // A fresh value for each form, so a result left by the XML pass cannot satisfy the binary
        // one.
        PList back;
        ASSERT_TRUE(form.read(form.write(value), back)) << form.name;
        EXPECT_EQ(back, value) << form.name;
        // Compares with the constant itself and not only with the value that was written, so the
        // bytes of the wide text are checked directly.
        EXPECT_EQ(back.find("items")->arrayValue()[1].stringValue(), kWideText) << form.name;
    }
    // And from one form to the other.
    PList viaBoth;
    // Goes through binary first, so what the XML writer gets here is a value the binary reader
    // built.
    ASSERT_TRUE(PListBinary::read(PListBinary::write(value), viaBoth));
    PList fromXml;
    ASSERT_TRUE(PListXML::read(PListXML::write(viaBoth), fromXml));
    EXPECT_EQ(fromXml, value);
}

// Laid out by hand, so a mistake that the writer and reader share cannot hide as it could in a
// round trip.
TEST(PListTest, HandMadeBinaryReadsAsWritten) {
    // {"a": 1, "b": [true, "hi" as UTF-16]}: seven objects, one-byte offsets and references.
    std::string file = "bplist00";
    // The high four bits of a marker give the type and the low four the count: 0xD2 is a
    // dictionary of 2. Its key references come first, then its value references. It starts at 8
    // because the magic fills bytes 0 to 7, and its five bytes put the next object at 13.
    file += bytesOf({0xD2, 1, 2, 3, 4});             // 8: dict, keys 1 2, values 3 4
    file += bytesOf({0x51, 'a', 0x51, 'b'});         // 13, 15
    file += bytesOf({0x10, 0x01});                   // 17: integer 1
    file += bytesOf({0xA2, 5, 6});                   // 19: array of 5 and 6
    file += bytesOf({0x09});                         // 22: true
    // The count in 0x62 is of UTF-16 units, not bytes: two units take four bytes, so the object
    // ends at 23 + 5 = 28.
    file += bytesOf({0x62, 0, 'h', 0, 'i'});         // 23: UTF-16 "hi"
    // Entry k is the position of object k, and references are indexes into this table. Reference
    // 4, the value for "b", leads to offset 19, the array. Changing the length of an object above
    // means changing every later entry and the table offset in the trailer.
    file += bytesOf({8, 13, 15, 17, 19, 22, 23});    // 28: offset table
    file += trailer(1, 1, 7, 0, 28);
    PList value;
    ASSERT_TRUE(PListBinary::read(file, value));
    EXPECT_EQ(value, PList::dict({{"a", PList::integer(1)},
                                  {"b", PList::array({PList::boolean(true), PList::string("hi")})}}));
}

TEST(PListTest, BrokenBinariesAreRefused) {
    const std::string good = PListBinary::write(PList::array({PList::string("x"), PList::integer(7)}));
    // Counts back from the end: the 32-byte trailer, then three one-byte offsets. The edits below
    // depend on this layout.
    const size_t table = good.size() - 32 - 3;  // three objects, one-byte offsets
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string offsetPastEnd = good;
    // Moves the second object to offset 240, far beyond the end of this small file.
    offsetPastEnd[table + 1] = static_cast<char>(0xF0);
    std::string refPastCount = good;
    // Byte 8 is the array's marker, so byte 9 is its first reference. With three objects, only 0
    // to 2 are valid.
    refPastCount[9] = 9;  // the array's first reference
    // Keeps the first half of the good trailer, with its sizes and count, and replaces the last 16
    // bytes. Only the top object, 5, and the table offset are taken from the new trailer.
    std::string topPastCount = good.substr(0, good.size() - 16) + trailer(1, 1, 3, 5, table).substr(16);
    // Most cases break one thing in an otherwise complete file. The table of 1000 one-byte offsets
    // would run from 9 to 1009 in a file of 42 bytes. In the huge array, 0xAF says that the count
    // follows as an integer, and 0x13 makes that integer eight bytes long, giving 2^63 - 1;
    // multiplying or adding to it before checking it could overflow. The 0x55 string claims five
    // characters where two precede the table. The two cycles would otherwise be followed without
    // end.
    const Case cases[] = {
        {.name = "short trailer", .bytes = good.substr(0, good.size() - 5)},
        {.name = "no magic", .bytes = "bplist01" + good.substr(8)},
        {.name = "offset past the end", .bytes = offsetPastEnd},
        {.name = "reference past the count", .bytes = refPastCount},
        {.name = "top object past the count", .bytes = topPastCount},
        {.name = "offset table past the trailer", .bytes = "bplist00" + bytesOf({0x09, 8}) + trailer(1, 1, 1000, 0, 9)},
        {.name = "self-referencing array", .bytes = "bplist00" + bytesOf({0xA1, 0, 8}) + trailer(1, 1, 1, 0, 10)},
        {.name = "array holding its holder",
         .bytes = "bplist00" + bytesOf({0xA1, 1, 0xA1, 0, 8, 10}) + trailer(1, 1, 2, 0, 12)},
        {.name = "huge array count",
         .bytes = "bplist00" + bytesOf({0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8}) + trailer(1, 1, 1, 0, 18)},
        {.name = "huge data count", .bytes = "bplist00" + bytesOf({0x4F, 0x12, 0x7F, 0xFF, 0xFF, 0xFF, 8}) + trailer(1, 1, 1, 0, 14)},
        {.name = "string running into the table", .bytes = "bplist00" + bytesOf({0x55, 'a', 'b', 8}) + trailer(1, 1, 1, 0, 11)},
        {.name = "zero reference size", .bytes = "bplist00" + bytesOf({0x09, 8}) + trailer(1, 0, 1, 0, 9)},
        {.name = "dictionary key not a string",
         .bytes = "bplist00" + bytesOf({0xD1, 1, 1, 0x10, 3, 8, 11}) + trailer(1, 1, 2, 0, 13)},
        {.name = "unknown marker", .bytes = "bplist00" + bytesOf({0x70, 8}) + trailer(1, 1, 1, 0, 9)},
        {.name = "nested deeper than 64", .bytes = PListBinary::write(nested(PListBinary::kMaxDepth + 1))},
        {.name = "empty", .bytes = ""},
    };
    for (const Case& c : cases) {
        // A known starting value shows whether a read that fails partway has already stored
        // something.
        PList value = PList::string("untouched");
        EXPECT_FALSE(PListBinary::read(c.bytes, value)) << c.name;
        EXPECT_EQ(value, PList::string("untouched")) << c.name;
    }
    // Shows that the limit does not refuse legal depth. With the limit of 64 in the case name, 63
    // arrays and their string are read while 65 arrays are refused; exactly 64 is not tested.
    PList deepest;
    EXPECT_TRUE(PListBinary::read(PListBinary::write(nested(PListBinary::kMaxDepth - 1)), deepest));
}

TEST(PListTest, SharedReferencesMayNotExpandWithoutBound) {
    // Object k is an array of two references to object k+1: 40 objects
    // describe 2^40 values once expanded.
    const int levels = 40;
    std::string file = "bplist00";
    std::string offsets;
    for (int k = 0; k < levels; ++k) {
        // Object k starts at 8 + 3k and the last one at 128, so each offset still fits in one
        // unsigned byte. Many more levels would need wider offsets.
        offsets.push_back(static_cast<char>(file.size()));
        file += bytesOf({0xA2, k + 1, k + 1});
    }
    offsets.push_back(static_cast<char>(file.size()));
    // Object 40, the plain true that both references of object 39 lead to.
    file += bytesOf({0x09});
    size_t table = file.size();
    file += offsets + trailer(1, 1, levels + 1, 0, table);
    PList value;
    EXPECT_FALSE(PListBinary::read(file, value));
}

TEST(PListTest, BrokenXmlIsRefused) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string deep = PListXML::write(nested(PListXML::kMaxDepth + 1));
    // A plist element has to hold exactly one value, so none and two are both refused. The
    // out-of-range integer has twenty digits, while the largest signed 64-bit value has nineteen.
    // Both entity cases are well-formed XML and are still refused, whether the entity is defined
    // inline or names a file.
    const Case cases[] = {
        {.name = "not well-formed", .text = "<plist><string>x</plist>"},
        {.name = "other root", .text = "<list><string>x</string></list>"},
        {.name = "no value", .text = "<plist/>"},
        {.name = "two values", .text = "<plist><true/><false/></plist>"},
        {.name = "unknown element", .text = "<plist><number>3</number></plist>"},
        {.name = "bad integer", .text = "<plist><integer>12x</integer></plist>"},
        {.name = "integer out of range", .text = "<plist><integer>99999999999999999999</integer></plist>"},
        {.name = "bad real", .text = "<plist><real>one</real></plist>"},
        {.name = "bad base64", .text = "<plist><data>!!!</data></plist>"},
        {.name = "bad date", .text = "<plist><date>yesterday</date></plist>"},
        {.name = "dict key without value", .text = "<plist><dict><key>a</key></dict></plist>"},
        {.name = "dict value without key", .text = "<plist><dict><string>a</string></dict></plist>"},
        {.name = "internal entity",
         .text = "<!DOCTYPE plist [<!ENTITY a \"aaaa\">]><plist><string>&a;</string></plist>"},
        {.name = "external entity",
         .text = "<!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><plist><string>&x;</string></plist>"},
        {.name = "nested deeper than 64", .text = deep},
    };
    for (const Case& c : cases) {
        PList value = PList::string("untouched");
        EXPECT_FALSE(PListXML::read(c.text, value)) << c.name;
        EXPECT_EQ(value, PList::string("untouched")) << c.name;
    }
}

// Dates go through time_t when written: a binary date whose seconds do not
// fit there is refused when read, and a writer handed one writes the
// reference date rather than converting it.
TEST(PListTest, DatesBeyondTimeAreRefusedWhenReadAndNotConvertedWhenWritten) {
    // Seconds count from the start of 2001. The last case is 2^63, one more than a signed 64-bit
    // integer holds, even before the 978307200 seconds between 1970 and 2001 are added. Converting
    // such a double to an integer is undefined in C++, so the range has to be checked first.
    const struct {
        const char* name;
        double seconds;
    } cases[] = {
        {.name = "1e300", .seconds = 1e300},
        {.name = "-1e300", .seconds = -1e300},
        {.name = "NaN", .seconds = std::nan("")},
        {.name = "infinity", .seconds = HUGE_VAL},
        {.name = "just past 2^63 seconds since 1970", .seconds = 9223372036854775808.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The date sits inside a dictionary, so one bad value has to refuse the whole file and not
        // just its own entry.
        const std::string file = PListBinary::write(PList::dict({{"when", PList::date(c.seconds)}}));
        PList value = PList::string("untouched");
        EXPECT_FALSE(PListBinary::read(file, value));
        EXPECT_EQ(value, PList::string("untouched"));
        EXPECT_EQ(PListXML::dateText(c.seconds), "2001-01-01T00:00:00Z");
    }
    // The far ends that do fit are still read.
    PList far;
    // 1e18 is well inside the 64-bit limit of about 9.22e18, so only dates that truly do not fit
    // are turned away.
    ASSERT_TRUE(PListBinary::read(PListBinary::write(PList::date(-1e18)), far));
    EXPECT_EQ(far, PList::date(-1e18));
}

TEST(PListTest, XmlDatesAreUtcText) {
    EXPECT_EQ(PListXML::dateText(0.0), "2001-01-01T00:00:00Z");
    double seconds = 0.0;
    // A leap day with all its fields different, so swapped fields or a missing 29 February would
    // change the text.
    ASSERT_TRUE(PListXML::parseDate("2024-02-29T12:30:05Z", seconds));
    EXPECT_EQ(PListXML::dateText(seconds), "2024-02-29T12:30:05Z");
}

// A date in the XML form reads only as the writer writes it: four digits of
// year, two of each other field, no sign or space, a day the month has; so
// whatever is read is written back as the same text. Anything else is
// refused, the file with it.
TEST(PListTest, XmlDatesReadOnlyInTheFormTheWriterWrites) {
    // The signs and spaces mostly take the place of a digit, as in "-001", so the text keeps its
    // length and a check of length alone would pass it. Number parsers such as strtol accept both,
    // so each character has to be tested as a digit.
    struct Case {
        const char* name;
        const char* text;
        bool read;
    } cases[] = {
        {.name = "a leap day", .text = "2024-02-29T12:30:05Z", .read = true},
        {.name = "the first year", .text = "0000-01-01T00:00:00Z", .read = true},
        {.name = "a year of three digits", .text = "0999-12-31T23:59:59Z", .read = true},
        {.name = "the last year", .text = "9999-12-31T23:59:59Z", .read = true},
        {.name = "a minus sign in the year", .text = "-001-01-01T00:00:00Z", .read = false},
        {.name = "a plus sign in the year", .text = "+001-01-01T00:00:00Z", .read = false},
        {.name = "a space in the year", .text = " 001-01-01T00:00:00Z", .read = false},
        {.name = "a year of five digits", .text = "10000-01-01T00:00:00Z", .read = false},
        {.name = "a year of three digits unpadded", .text = "999-01-01T00:00:00Z", .read = false},
        {.name = "a sign in the month", .text = "2001-+1-01T00:00:00Z", .read = false},
        {.name = "a month of one digit", .text = "2001-1-01T00:00:00Z", .read = false},
        {.name = "a space in the day", .text = "2001-01- 1T00:00:00Z", .read = false},
        {.name = "a sign in the seconds", .text = "2001-01-01T00:00:-1Z", .read = false},
        {.name = "a month past twelve", .text = "2001-13-01T00:00:00Z", .read = false},
        {.name = "a day February lacks", .text = "2001-02-29T00:00:00Z", .read = false},
        {.name = "a leap second", .text = "2016-12-31T23:59:60Z", .read = false},
        {.name = "a fraction of a second", .text = "2001-01-01T00:00:00.5Z", .read = false},
        {.name = "no zone", .text = "2001-01-01T00:00:00", .read = false},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("<plist><dict><key>when</key><date>") + c.text + "</date></dict></plist>";
        PList value = PList::string("untouched");
        EXPECT_EQ(PListXML::read(file, value), c.read) << c.name;
        if (!c.read) {
            EXPECT_EQ(value, PList::string("untouched")) << c.name;
            continue;
        }
        const PList* when = value.find("when");
        // Stops the test here, because the pointer is dereferenced next.
        ASSERT_NE(when, nullptr) << c.name;
        EXPECT_EQ(PListXML::dateText(when->dateValue()), c.text) << c.name;
        PList back;
        // Passes the date through binary and back to XML, so the stored seconds have to give the
        // same text, even for the years 0000 and 9999.
        ASSERT_TRUE(PListBinary::read(PListBinary::write(value), back)) << c.name;
        EXPECT_NE(PListXML::write(back).find(std::string("<date>") + c.text + "</date>"), std::string::npos) << c.name;
    }
}

// Text XML cannot carry is written as U+FFFD, in keys and values alike, so
// one odd character never makes a whole saved file unreadable.
TEST(PListTest, TextXmlCannotCarryIsReplacedAndTheFileReadsBack) {
    // A well-formed character that XML forbids becomes one replacement, however many bytes it has:
    // U+FFFF is three bytes and gives one. Malformed UTF-8 gives one for each byte: the encoded
    // surrogate gives three, and the sequence past U+10FFFF gives four.
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string r = "\xef\xbf\xbd";
    const Case cases[] = {
        {.name = "kept: tab, line feed, wide text", .text = "a\tb\n" + kWideText, .expected = "a\tb\n" + kWideText},
        {.name = "control character", .text = "a\x01z", .expected = "a" + r + "z"},
        {.name = "zero byte", .text = std::string("a\0z", 3), .expected = "a" + r + "z"},
        {.name = "noncharacter U+FFFF", .text = "a\xef\xbf\xbfz", .expected = "a" + r + "z"},
        {.name = "noncharacter U+FFFE", .text = "\xef\xbf\xbe", .expected = r},
        {.name = "lone continuation byte", .text = "a\x86z", .expected = "a" + r + "z"},
        {.name = "truncated sequence at the end", .text = "a\xe2\x82", .expected = "a" + r + r},
        {.name = "overlong slash", .text = "\xc0\xaf", .expected = r + r},
        {.name = "encoded surrogate", .text = "\xed\xa0\x80", .expected = r + r + r},
        {.name = "past U+10FFFF", .text = "\xf4\x90\x80\x80", .expected = r + r + r + r},
    };
    for (const Case& c : cases) {
        PList back;
        // The same text serves as key and value, so one comparison covers the replacement in both
        // places.
        ASSERT_TRUE(PListXML::read(PListXML::write(PList::dict({{c.text, PList::string(c.text)}})), back)) << c.name;
        EXPECT_EQ(back, PList::dict({{c.expected, PList::string(c.expected)}})) << c.name;
    }
}
