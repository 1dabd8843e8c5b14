/*
 * Turns a property list value into an XML document and back, walking libxml2's node tree in both
 * directions. Reading parses the bytes, scans the tree for entities and only then descends through
 * readValue, which hands arrays and dicts to functions that call it again one level deeper, and
 * everything else to readScalar. Writing descends the same way through writeValue and sends text
 * content through xmlText first. Dates pass through parseDate and dateText, which share one text
 * form and one epoch.
 */
#include "Platform/PListXML.h"

#include "Platform/Crypto.h"
#include "Platform/ServiceLog.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Tovik {

namespace {

// 2001-01-01 00:00:00 UTC in Unix time.
const double kReferenceDate = 978307200.0;

bool isElement(const xmlNode* node) { return node->type == XML_ELEMENT_NODE; }

bool named(const xmlNode* node, const char* name) {
    return strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Copies the text of the node and of everything below it, so the result outlives the document. The
// buffer is libxml2's own and goes back through xmlFree.
std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Entities are refused outright: a declared one could expand without bound
// and an external one would reach outside the document.
bool hasEntities(const xmlDoc* doc, const xmlNode* node) {
    // Entities declared in the document's own DTD sit in this table, so a declaration alone is
    // enough to refuse. A DOCTYPE that declares none passes this test.
    if (doc->intSubset && doc->intSubset->entities) return true;
    for (; node; node = node->next) {
        // Without XML_PARSE_NOENT the parser leaves a reference to a declared entity in the tree
        // as a node of its own.
        if (node->type == XML_ENTITY_REF_NODE || node->type == XML_ENTITY_DECL) return true;
        if (node->children && hasEntities(doc, node->children)) return true;
    }
    return false;
}

// Returns node itself when it is an element, so callers pass a next pointer to move on.
const xmlNode* nextElement(const xmlNode* node) {
    while (node && !isElement(node)) {
        // Text between elements may only be whitespace.
        node = node->next;
    }
    return node;
}

bool readValue(const xmlNode* node, int depth, PList& out);

// Items gather in a local array and out is set only at the end, so one bad item fails the whole
// array. An empty element gives an empty array.
bool readArray(const xmlNode* node, int depth, PList& out) {
    PList::Array items;
    for (const xmlNode* child = nextElement(node->children); child; child = nextElement(child->next)) {
        PList item;
        if (!readValue(child, depth + 1, item)) return false;
        items.push_back(std::move(item));
    }
    out = PList::array(std::move(items));
    return true;
}

bool readDict(const xmlNode* node, int depth, PList& out) {
    PList::Dict entries;
    for (const xmlNode* key = nextElement(node->children); key; key = nextElement(key->next)) {
        if (!named(key, "key")) {
            ServiceLog::log("PList", "dict holds <%s> where a <key> belongs", key->name);
            return false;
        }
        const xmlNode* value = nextElement(key->next);
        if (!value) {
            ServiceLog::log("PList", "dict key \"%s\" has no value", textOf(key).c_str());
            return false;
        }
        PList item;
        if (!readValue(value, depth + 1, item)) return false;
        // A key that occurs twice keeps its last value.
        entries[textOf(key)] = std::move(item);
        // Steps onto the value, so the loop's own advance lands on the next key. Otherwise the
        // value would be taken for a key and the dict refused.
        key = value;
    }
    out = PList::dict(std::move(entries));
    return true;
}

bool readNumber(const xmlNode* node, PList& out) {
    std::string text = textOf(node);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a leftover ERANGE would refuse a good
    // number.
    errno = 0;
    if (named(node, "integer")) {
        long long value = strtoll(text.c_str(), &end, 10);
        // Empty text is tested apart: nothing is converted, yet end points at the terminator as
        // after a full parse. "12" passes, "12px" stops at the p, and 9223372036854775808, one
        // past the largest long long, sets ERANGE.
        if (text.empty() || *end != '\0' || errno == ERANGE) return false;
        out = PList::integer(value);
    } else {
        double value = strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0') return false;
        out = PList::real(value);
    }
    return true;
}

bool readScalar(const xmlNode* node, PList& out) {
    if (named(node, "string")) out = PList::string(textOf(node));
    else if (named(node, "true")) out = PList::boolean(true);
    else if (named(node, "false")) out = PList::boolean(false);
    else if (named(node, "integer") || named(node, "real")) return readNumber(node, out);
    else if (named(node, "data")) {
        std::string bytes;
        if (!Crypto::base64Decode(textOf(node), bytes)) return false;
        out = PList::data(bytes);
    } else if (named(node, "date")) {
        double seconds = 0.0;
        if (!PListXML::parseDate(textOf(node), seconds)) return false;
        out = PList::date(seconds);
    } else {
        return false;
    }
    return true;
}

// Results from arrays and dicts are returned directly, so a failure deep inside is logged where it
// happened and not again at each level around it.
bool readValue(const xmlNode* node, int depth, PList& out) {
    // The outermost value is at depth 1, so 64 nested arrays pass if the innermost is empty, while
    // a string inside that one would be at depth 65 and is refused. This also bounds the
    // recursion.
    if (depth > PListXML::kMaxDepth) {
        ServiceLog::log("PList", "nesting deeper than %d", PListXML::kMaxDepth);
        return false;
    }
    if (named(node, "array")) return readArray(node, depth, out);
    if (named(node, "dict")) return readDict(node, depth, out);
    if (!readScalar(node, out)) {
        ServiceLog::log("PList", "bad <%s> value \"%s\"", node->name, textOf(node).c_str());
        return false;
    }
    return true;
}

xmlNode* writeValue(xmlNode* parent, const PList& value);

// XML 1.0 cannot carry every string a binary list or the game holds: a
// control character, a noncharacter such as U+FFFF or broken UTF-8 would make
// the whole file unreadable, losing every other value with it. Such
// characters become U+FFFD, so the file always reads back.
std::string xmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = bytes[i];
        // The lead byte gives the sequence length. 0xc0 and 0xc1 could only begin overlong forms
        // and 0xf5 upward only code points past U+10FFFF, so they give 0, as does a stray
        // continuation byte.
        size_t length = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        // Keeps the lead byte's payload bits. For e2 82 ac, code goes from 0x02 to 0x82 to 0x20ac.
        char32_t code = length == 1 ? c : length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
        // A sequence cut off by the end of the text is broken, and this test keeps the loop below
        // from reading past it.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are broken UTF-8.
        static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by length: e0 80 af decodes to 0x2f, below the 0x800 a three-byte
        // form must reach, so it is refused.
        valid = valid && code >= kSmallest[length] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        bool allowed = valid && (code >= 0x20 || code == '\t' || code == '\n' || code == '\r') &&
                       code != 0xfffe && code != 0xffff;
        if (allowed) {
            out.append(text, i, length);
            i += length;
        } else {
            out += "\xef\xbf\xbd";
            // A well-formed but forbidden character is skipped whole and leaves one U+FFFD. After
            // a broken one only a single byte is passed, so good text behind it survives: e2
            // followed by A becomes U+FFFD and then A.
            i += valid ? length : 1;
        }
    }
    return out;
}

void addText(xmlNode* parent, const char* name, const std::string& text) {
    // xmlNewTextChild escapes markup characters, where xmlNewChild would take an ampersand as the
    // start of an entity reference. xmlText has already replaced NUL bytes, so c_str() does not
    // cut the text short.
    xmlNewTextChild(parent, nullptr, BAD_CAST name, BAD_CAST xmlText(text).c_str());
}

// Seventeen significant digits let a finite double read back as the same value: 0.1 is written as
// 0.10000000000000001.
std::string realText(double value) {
    char text[64];
    snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

xmlNode* writeValue(xmlNode* parent, const PList& value) {
    switch (value.type()) {
        case PList::Type::String: addText(parent, "string", value.stringValue()); break;
        case PList::Type::Integer: addText(parent, "integer", std::to_string(value.integerValue())); break;
        case PList::Type::Real: addText(parent, "real", realText(value.realValue())); break;
        case PList::Type::Bool: xmlNewChild(parent, nullptr, BAD_CAST(value.boolValue() ? "true" : "false"), nullptr); break;
        case PList::Type::Data: addText(parent, "data", Crypto::base64Encode(value.dataValue())); break;
        case PList::Type::Date: addText(parent, "date", PListXML::dateText(value.dateValue())); break;
        case PList::Type::Array: {
            xmlNode* array = xmlNewChild(parent, nullptr, BAD_CAST "array", nullptr);
            for (const PList& item : value.arrayValue()) writeValue(array, item);
            break;
        }
        case PList::Type::Dict: {
            xmlNode* dict = xmlNewChild(parent, nullptr, BAD_CAST "dict", nullptr);
            for (const auto& [key, item] : value.dictValue()) {
                // The key goes in just before its value, the pairing readDict relies on.
                addText(dict, "key", key);
                writeValue(dict, item);
            }
            break;
        }
    }
    return parent;
}

}  // namespace

bool PListXML::read(const std::string& bytes, PList& out) {
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "plist.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        ServiceLog::log("PList", "not well-formed XML");
        return false;
    }
    bool ok = false;
    const xmlNode* root = xmlDocGetRootElement(doc);
    // Runs before any content is read. Without a root the node is null, and the walk simply ends.
    if (hasEntities(doc, root)) {
        ServiceLog::log("PList", "entities are not accepted");
    } else if (!root || !named(root, "plist")) {
        ServiceLog::log("PList", "root element is not <plist>");
    } else if (const xmlNode* value = nextElement(root->children); !value || nextElement(value->next)) {
        ServiceLog::log("PList", "<plist> must hold exactly one value");
    } else {
        PList result;
        ok = readValue(value, 1, result);
        if (ok) out = std::move(result);
    }
    xmlFreeDoc(doc);
    return ok;
}

// Builds the whole tree in memory, then dumps it indented. The document owns its nodes, so
// xmlFreeDoc releases them all, while the dumped buffer is separate and needs its own xmlFree.
std::string PListXML::write(const PList& value) {
    xmlDoc* doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNode* root = xmlNewNode(nullptr, BAD_CAST "plist");
    xmlNewProp(root, BAD_CAST "version", BAD_CAST "1.0");
    xmlDocSetRootElement(doc, root);
    writeValue(root, value);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
    std::string result(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
    xmlFreeDoc(doc);
    return result;
}

namespace {

// The date's whole second (the one at or before it) and its calendar parts;
// false when it is not a time of the years 0000 to 9999.
bool writableParts(double secondsSince2001, struct tm& parts) {
    // Tested before the cast below, since converting a double outside time_t's range is undefined.
    if (!PList::dateFitsTime(secondsSince2001)) return false;
    // floor matters before 1970, where a cast alone rounds toward zero: -978307200.5 is Unix time
    // -0.5, which becomes -1, or 1969-12-31T23:59:59Z, and not 0.
    const time_t unixTime = static_cast<time_t>(std::floor(secondsSince2001 + kReferenceDate));
    return gmtime_r(&unixTime, &parts) != nullptr && parts.tm_year + 1900 <= 9999 && parts.tm_year + 1900 >= 0;
}

}  // namespace

// Asks the same helper as dateText, so the two agree on which dates can be written.
bool PListXML::dateFits(double secondsSince2001) {
    struct tm parts;
    return writableParts(secondsSince2001, parts);
}

std::string PListXML::dateText(double secondsSince2001) {
    // A date that cannot be written is written as the reference date, so the
    // file stays readable with every other value in it.
    struct tm parts;
    if (!writableParts(secondsSince2001, parts)) {
        ServiceLog::log("PList", "date %f cannot be written; the reference date is written", secondsSince2001);
        const time_t unixTime = static_cast<time_t>(kReferenceDate);
        gmtime_r(&unixTime, &parts);
    }
    // Four digits of year whatever the year: the reader takes no other form.
    char text[64];
    snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
             parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// A date is read only in the form dateText writes, so that what is read is
// written back as it was: "YYYY-MM-DDTHH:MM:SSZ", each field digits alone
// (scanf's %d would take a sign or a space, and the year -1 came back as the
// reference date), a day its month has and no leap second (the time
// functions would carry either into the next month or minute).
bool PListXML::parseDate(const std::string& text, double& secondsSince2001) {
    // Serves as a mask: a 0 stands for any digit and the other characters must match themselves.
    // Without its terminator it is 20 characters long, so a fraction of a second or an offset such
    // as +00:00 already fails on length.
    static const char kForm[] = "0000-00-00T00:00:00Z";
    bool digitsInPlace = text.size() == sizeof(kForm) - 1;
    for (size_t i = 0; digitsInPlace && i < text.size(); ++i)
        digitsInPlace = kForm[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == kForm[i];
    if (!digitsInPlace) {
        ServiceLog::log("PList", "date \"%s\" is not YYYY-MM-DDTHH:MM:SSZ in digits", text.c_str());
        return false;
    }
    // Needs no checks of its own, because the mask has proved each position a digit and four
    // digits fit an int.
    auto field = [&text](size_t at, size_t digits) {
        int value = 0;
        for (size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    struct tm parts = {};
    parts.tm_year = field(0, 4) - 1900;
    parts.tm_mon = field(5, 2) - 1;
    parts.tm_mday = field(8, 2);
    parts.tm_hour = field(11, 2);
    parts.tm_min = field(14, 2);
    parts.tm_sec = field(17, 2);
    // timegm normalises its argument in place, so the fields as read are kept for comparing.
    // 2023-02-30 comes back as March 2, and the changed month shows there is no such day.
    const struct tm asRead = parts;
    const time_t unixTime = timegm(&parts);
    if (parts.tm_year != asRead.tm_year || parts.tm_mon != asRead.tm_mon || parts.tm_mday != asRead.tm_mday ||
        parts.tm_hour != asRead.tm_hour || parts.tm_min != asRead.tm_min || parts.tm_sec != asRead.tm_sec) {
        ServiceLog::log("PList", "date \"%s\" is not a time the calendar has", text.c_str());
        return false;
    }
    // Moves the epoch from 1970 to 2001: 2001-01-02T00:00:00Z is Unix time 978393600 and gives
    // 86400.
    secondsSince2001 = static_cast<double>(unixTime) - kReferenceDate;
    return true;
}

}  // namespace Tovik
