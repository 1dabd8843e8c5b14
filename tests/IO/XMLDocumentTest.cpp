/*
 * Runs the XML helpers on small documents held in memory, from loading and refusal through
 * searching and iterating to property lists and typed attribute readers. Many tests are tables:
 * each row supplies a text and the expected answer, with SCOPED_TRACE naming the row that failed.
 * Reader tests wrap the attribute in an Element, while search and iterator tests share OBJECTS.
 * Nodes and iterators point into the parsed tree, so the owning Element or XMLDocument must
 * outlive them.
 */
#include "IO/XML.h"
#include "IO/XMLDocument.h"
#include "IOTestSupport.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

using namespace Quendal;

namespace {

// The nested "deep" Target comes before the "shallow" one, so a depth-first search and a walk over
// direct children find different nodes. The line breaks, the comment and the attribute order id,
// b, a matter too: tests below check how each is treated.
const std::string OBJECTS =
    "<?xml version=\"1.0\"?>\n"
    "<Objects version=\"2\" name=\"level\">\n"
    "  <Group id=\"g\">\n"
    "    <Target id=\"deep\"/>\n"
    "  </Group>\n"
    "  <!-- a note -->\n"
    "  <Target id=\"shallow\" b=\"2\" a=\"1\" empty=\"\"/>\n"
    "  <Other/>\n"
    "  <Target id=\"third\"/>\n"
    "</Objects>\n";

// Parses a one-element document and hands its root to the test.
class Element {
public:
    // The text is pasted in unescaped, so v="1" becomes <E v="1"/>, and special characters must
    // already be written as entities. If parsing fails, root() is null, which is why tests assert
    // on it first.
    explicit Element(const std::string& attributes) {
        std::string text = "<E " + attributes + "/>";
        mRoot = XML::loadDocMemory(text.c_str(), text.size(), "E", mDocument);
    }
    // Frees the whole tree, so a pointer from root() is valid only as long as this object.
    ~Element() {
        if (mDocument != nullptr) xmlFreeDoc(mDocument);
    }
    xmlNodePtr root() const { return mRoot; }

private:
    xmlDocPtr mDocument = nullptr;
    xmlNodePtr mRoot = nullptr;
};

// Labels a node for comparisons: its id if it has one, otherwise its node name. That is how the
// comment in OBJECTS shows up as "comment" and <Other/> as "Other".
std::string idOf(const XMLDocument::Iterator& it) {
    Property id;
    return it.getAttribute("id", id) ? id.asString() : it.getNodeName();
}

TEST(XMLTest, LoadDocMemoryRefusesBadDocumentsWithAMessage) {
    struct Case {
        const char* label;
        std::string text;
        const char* root;
        std::string message;
    };
    // Only a well-formed document with another root gets the mismatch message. Text that breaks
    // off or has crossed tags is refused as a whole and reports no root element, even though an
    // Objects tag was opened.
    const std::vector<Case> cases = {
        {"wrong root", OBJECTS, "ArchiveDescription",
         "ERROR! Xml file root(Objects) does not match 'ArchiveDescription' in XML\n"},
        {"truncated", OBJECTS.substr(0, OBJECTS.size() / 2), "Objects", "ERROR! no root element in XML\n"},
        {"not xml", "just text", "Objects", "ERROR! no root element in XML\n"},
        {"mismatched tags", "<Objects><A></B></Objects>", "Objects", "ERROR! no root element in XML\n"},
        {"empty", "", "Objects", "ERROR! no root element in XML\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A non-null start value proves that a failed load resets the pointer. It is only
        // compared, never dereferenced.
        xmlDocPtr document = reinterpret_cast<xmlDocPtr>(1);
        testing::internal::CaptureStdout();
        xmlNodePtr root = XML::loadDocMemory(c.text.data(), c.text.size(), c.root, document);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(document, nullptr);

        // The constructor goes through the same failure; capturing again keeps its message out of
        // the test log, and the text is dropped because it was checked above.
        testing::internal::CaptureStdout();
        XMLDocument failed(c.text.data(), c.text.size(), c.root);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failed.mXMLDocument, nullptr);
        EXPECT_EQ(failed.mRootNode, nullptr);
    }
}

TEST(XMLTest, ExternalEntitiesAreNotLoaded) {
    IOTestSupport::TempDir dir;
    // The file must really exist with this content. Otherwise the entity would stay empty for lack
    // of a target, and the test would pass even if external entities were loaded.
    IOTestSupport::writeFile(dir / "secret.txt", "SECRET");
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE Objects [<!ENTITY e SYSTEM \"file://" + dir.path() +
                       "/secret.txt\">]><Objects>&e;</Objects>";
    XMLDocument document(text.data(), text.size(), "Objects");
    // The document itself has to load: an unresolved entity is no reason to refuse it.
    ASSERT_NE(document.mXMLDocument, nullptr);
    xmlChar* content = xmlNodeGetContent(document.mRootNode);
    std::string body = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    // xmlNodeGetContent returns an allocated copy that the caller frees. The std::string above has
    // its own copy by then.
    xmlFree(content);
    EXPECT_EQ(body.find("SECRET"), std::string::npos);
}

// Matching is exact, so surrounding blanks or mixed case such as "tRUE" give false. An absent
// attribute and an unknown word both give false too; readBool, tested further down, tells them
// apart.
TEST(XMLTest, ParseBoolAcceptsOnlyTheSixWords) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"v=\"true\"", true},  {"v=\"True\"", true}, {"v=\"TRUE\"", true}, {"v=\"yes\"", true},
        {"v=\"Yes\"", true},   {"v=\"YES\"", true},  {"v=\"1\"", false},   {"v=\"y\"", false},
        {"v=\"on\"", false},   {"v=\" true\"", false}, {"v=\"true \"", false}, {"v=\"tRUE\"", false},
        {"v=\"\"", false},     {"other=\"true\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Element e(c.first);
        ASSERT_NE(e.root(), nullptr);
        EXPECT_EQ(XML::parseBool(e.root(), "v"), c.second);
    }
}

TEST(XMLTest, ParseAspectRatio) {
    // A missing or unreadable height counts as 1, so "16:" gives 16. With no width before the
    // colon, ":4" gives 1 rather than 0 or 0.25. An attribute that is absent or does not start
    // with a number gives 0.
    const std::vector<std::pair<std::string, float>> cases = {
        {"r=\"16:9\"", 16.0f / 9.0f}, {"r=\"4\"", 4.0f},    {"r=\"16:\"", 16.0f}, {"r=\":4\"", 1.0f},
        {"r=\"1.5\"", 1.5f},          {"r=\"wide\"", 0.0f}, {"other=\"2\"", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Element e(c.first);
        ASSERT_NE(e.root(), nullptr);
        EXPECT_FLOAT_EQ(XML::parseAspectRatio(e.root(), "r"), c.second);
    }
}

// The search starts below the given node and never returns that node, so looking for "Objects"
// from the root finds nothing. Comments take part under libxml2's node name "comment".
TEST(XMLTest, GetNodeSearchesDescendantsDepthFirst) {
    XMLDocument document(OBJECTS.data(), OBJECTS.size(), "Objects");
    ASSERT_NE(document.mXMLDocument, nullptr);
    xmlNodePtr target = XML::getNode(document.mRootNode, "Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(idOf(XMLDocument::Iterator(target)), "deep");
    EXPECT_EQ(XML::getNode(document.mRootNode, "Objects"), nullptr);
    EXPECT_EQ(XML::getNode(document.mRootNode, "Missing"), nullptr);
    EXPECT_NE(XML::getNode(document.mRootNode, "comment"), nullptr);

    // The document's own lookup begins at the root and must agree with getNode, including the root
    // being left out.
    EXPECT_EQ(idOf(document.getIteratorTo("Target")), "deep");
    EXPECT_FALSE(document.getIteratorTo("Objects").isValid());
    EXPECT_EQ(document.getRootIterator().getNodeName(), "Objects");
}

TEST(XMLTest, IteratorsSkipWhitespaceAndFollowNames) {
    XMLDocument document(OBJECTS.data(), OBJECTS.size(), "Objects");
    ASSERT_NE(document.mXMLDocument, nullptr);

    std::vector<std::string> visited;
    for (XMLDocument::Iterator it = document.getRootIterator().getChildIterator(); it.isValid(); ++it)
        visited.push_back(idOf(it));
    // Blank text between elements is skipped but the comment is not, and "deep" is absent because
    // only direct children are visited.
    EXPECT_EQ(visited, (std::vector<std::string>{"g", "comment", "shallow", "Other", "third"}));

    std::vector<std::string> named;
    // The named iterator starts on the first match and each step moves to the next one, passing
    // over siblings with other names. It does not descend into Group.
    XMLDocument::NamedIterator targets = document.getRootIterator().getChildNamedIterator("Target");
    for (; targets.isValid(); ++targets) named.push_back(idOf(targets));
    EXPECT_EQ(named, (std::vector<std::string>{"shallow", "third"}));
    ++targets;  // advancing at the end stays at the end
    EXPECT_FALSE(targets.isValid());

    XMLDocument::Iterator it = document.getRootIterator().getChildIterator();
    // Postfix ++ returns the old position while the iterator itself moves on.
    XMLDocument::Iterator before = it++;
    EXPECT_EQ(idOf(before), "g");
    EXPECT_EQ(it.getNodeName(), "comment");
    // An iterator made from null is a valid end state, and advancing it must not touch a node.
    XMLDocument::Iterator end(nullptr);
    end++;
    EXPECT_FALSE(end.isValid());

    EXPECT_FALSE(document.getRootIterator().getChildNamedIterator("Missing").isValid());
}

// libxml2 leaves the name of a CDATA node null, so getNodeName has to turn that into an empty
// string. The node still counts as a child, and iteration continues past it.
TEST(XMLTest, IteratorOnACDataSectionHasAnEmptyName) {
    const std::string text = "<Objects><![CDATA[raw <text>]]><Target id=\"after\"/></Objects>";
    XMLDocument document(text.data(), text.size(), "Objects");
    ASSERT_NE(document.mXMLDocument, nullptr);
    XMLDocument::Iterator it = document.getRootIterator().getChildIterator();
    ASSERT_TRUE(it.isValid());
    EXPECT_EQ(it.getNodeName(), "");
    ++it;
    EXPECT_EQ(idOf(it), "after");
}

TEST(XMLTest, AttributesReadInDocumentOrder) {
    XMLDocument document(OBJECTS.data(), OBJECTS.size(), "Objects");
    ASSERT_NE(document.mXMLDocument, nullptr);
    XMLDocument::Iterator shallow = document.getRootIterator().getChildNamedIterator("Target");

    std::vector<std::pair<std::string, std::string>> attributes;
    // The expected order is that of the text, not alphabetical: b comes before a. An empty
    // attribute is still listed.
    for (XMLDocument::AttributeIterator a(shallow.mCurrentNode); a.isValid(); ++a)
        attributes.push_back({a.getName(), a.getValue().asString()});
    EXPECT_EQ(attributes, (std::vector<std::pair<std::string, std::string>>{
                              {"id", "shallow"}, {"b", "2"}, {"a", "1"}, {"empty", ""}}));

    // The return value separates absent from empty. A missing attribute leaves the output as it
    // was, while empty="" succeeds and overwrites it with an empty string.
    Property value("unchanged");
    EXPECT_FALSE(shallow.getAttribute("missing", value));
    EXPECT_EQ(value.asString(), "unchanged");
    EXPECT_TRUE(shallow.getAttribute("empty", value));
    EXPECT_EQ(value.asString(), "");
    EXPECT_EQ(value.getType(), Property::PT_STRING);
}

TEST(XMLTest, ParsePropertyListReadsPropertyChildrenOnly) {
    const std::string text =
        "<Settings>"
        "<Property name=\"speed\" value=\"3.5\"/>"
        "<Other name=\"ignored\" value=\"x\"/>"
        "<Group><Property name=\"nested\" value=\"x\"/></Group>"
        "<Property name=\"speed\" value=\"4\"/>"
        "<Property name=\"noValue\"/>"
        "</Settings>";
    XMLDocument document(text.data(), text.size(), "Settings");
    ASSERT_NE(document.mXMLDocument, nullptr);
    PropertyList list;
    list.setValueForKey("kept", Property("yes"));
    XML::parsePropertyList(document.mRootNode, list);
    // The three entries are kept, speed and noValue. Parsing adds to the list without clearing it,
    // the second speed replaces the first, and both the Other element and the Property nested in
    // Group are passed over.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list["speed"].asString(), "4");
    // A Property without a value attribute still creates an entry, with empty text.
    EXPECT_EQ(list["noValue"].asString(), "");
    EXPECT_EQ(list["kept"].asString(), "yes");
}

TEST(XMLTest, PropertyListsRoundTripThroughText) {
    PropertyList written;
    // The ampersand, angle brackets and quotes would break the markup if they were written
    // unescaped.
    written.setValueForKey("name", Property("a & b <c> \"quoted\""));
    written.setValueForKey("count", Property(7));
    written.setValueForKey("pos", Property(Vector2(1.5f, -2.0f)));

    xmlDocPtr out = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("Level"));
    // From here the document owns the root and whatever is attached below it, so the one
    // xmlFreeDoc call releases everything.
    xmlDocSetRootElement(out, root);
    xmlNodePtr element = XML::newPropertyList(root, written, "Properties");
    ASSERT_NE(element, nullptr);
    xmlChar* text = nullptr;
    int length = 0;
    // Allocates the text, which must be released with xmlFree. It is independent of the tree, so
    // the document can be freed before the text is parsed again.
    xmlDocDumpMemory(out, &text, &length);
    xmlFreeDoc(out);

    XMLDocument document(reinterpret_cast<const char*>(text), static_cast<unsigned long>(length), "Level");
    xmlFree(text);
    ASSERT_NE(document.mXMLDocument, nullptr);
    XMLDocument::Iterator properties = document.getIteratorTo("Properties");
    ASSERT_TRUE(properties.isValid());

    std::vector<std::string> order;
    for (XMLDocument::Iterator it = properties.getChildIterator(); it.isValid(); ++it) {
        Property name;
        it.getAttribute("name", name);
        order.push_back(name.asString());
    }
    // Properties are written in key order, not in the order they were set, which was name, count,
    // pos.
    EXPECT_EQ(order, (std::vector<std::string>{"count", "name", "pos"}));

    PropertyList read;
    XML::parsePropertyList(properties.mCurrentNode, read);
    ASSERT_EQ(read.size(), written.size());
    // Values are compared as text, so the string form has to survive the round trip but the stored
    // type, such as the integer 7, need not. The size check before this line rules out extra
    // entries.
    for (const auto& entry : written) EXPECT_EQ(read[entry.first].asString(), entry.second.asString());
}

}  // namespace

namespace {

// One row per attribute text: what each typed reader answers, and the value it
// leaves when it reads one. Outputs start at a sentinel so an untouched value shows.
struct TypedCase {
    const char* text;  // null: attribute absent
    XML::Read asInt;
    int intValue;
    XML::Read asFloat;
    float floatValue;
    XML::Read asBool;
    bool boolValue;
};

// Null gives an empty string, so the element has no attribute; "" gives an attribute with an empty
// value. The readers must answer Absent for the first and Malformed for the second.
std::string withAttribute(const char* name, const char* text) {
    return text == nullptr ? std::string() : std::string(name) + "=\"" + text + "\"";
}

}  // namespace

TEST(XMLTest, TypedReadersSayWhetherTheAttributeWasThereAndParsed) {
    using R = XML::Read;
    // Numbers may have leading blanks and trailing text: " -3.5 trailing" reads as -3 and -3.5.
    // "1e39" is 1 as an int, since reading stops at the e, but exceeds the float range of about
    // 3.4e38. "99999999999" is the opposite case, too large for an int yet fine as a float.
    // Infinity and NaN are refused although C parsing functions accept them.
    const std::vector<TypedCase> cases = {
        {.text = nullptr, .asInt = R::Absent, .intValue = -7, .asFloat = R::Absent, .floatValue = -7.0f,
         .asBool = R::Absent, .boolValue = true},
        {.text = "12", .asInt = R::Ok, .intValue = 12, .asFloat = R::Ok, .floatValue = 12.0f, .asBool = R::Malformed,
         .boolValue = true},
        {.text = " -3.5 trailing", .asInt = R::Ok, .intValue = -3, .asFloat = R::Ok, .floatValue = -3.5f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "abc", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "99999999999", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Ok, .floatValue = 99999999999.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "1e39", .asInt = R::Ok, .intValue = 1, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "inf", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "nan", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Malformed, .boolValue = true},
        {.text = "0", .asInt = R::Ok, .intValue = 0, .asFloat = R::Ok, .floatValue = 0.0f, .asBool = R::Ok,
         .boolValue = false},
        {.text = "YES", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Ok, .boolValue = true},
        {.text = "No", .asInt = R::Malformed, .intValue = -7, .asFloat = R::Malformed, .floatValue = -7.0f,
         .asBool = R::Ok, .boolValue = false},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(absent)" : c.text);
        Element element(withAttribute("v", c.text));
        ASSERT_NE(element.root(), nullptr);
        int i = -7;
        float f = -7.0f;
        // A bool has no spare value to act as a sentinel. Starting at true, the rows "0" and "No"
        // prove that a value was written, while for "YES" only the status shows it.
        bool b = true;
        EXPECT_EQ(XML::readInt(element.root(), "v", i), c.asInt);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(XML::readFloat(element.root(), "v", f), c.asFloat);
        EXPECT_EQ(f, c.floatValue);
        EXPECT_EQ(XML::readBool(element.root(), "v", b), c.asBool);
        EXPECT_EQ(b, c.boolValue);
    }
}

TEST(XMLTest, VectorAndColourReadersNeedEveryPartInRange) {
    struct Case {
        const char* text;
        XML::Read asVector;
        Vector2 vector;
        XML::Read asColor;
        Color color;
    };
    const Color untouched(1, 2, 3, 4);
    const Vector2 start(-1.0f, -1.0f);
    // A vector takes the first two numbers and ignores the rest; a colour needs at least three,
    // and alpha defaults to 255 when there is no fourth. The colour reader refuses 300 and -1
    // instead of clamping them. Failure is all or nothing: "5" leaves the vector at (-1, -1), not
    // (5, -1).
    const std::vector<Case> cases = {
        {"3 4", XML::Read::Ok, Vector2(3.0f, 4.0f), XML::Read::Malformed, untouched},
        {"10 20 30", XML::Read::Ok, Vector2(10.0f, 20.0f), XML::Read::Ok, Color(10, 20, 30, 255)},
        {"10 20 30 40", XML::Read::Ok, Vector2(10.0f, 20.0f), XML::Read::Ok, Color(10, 20, 30, 40)},
        {"10 20 300", XML::Read::Ok, Vector2(10.0f, 20.0f), XML::Read::Malformed, untouched},
        {"-1 0 0", XML::Read::Ok, Vector2(-1.0f, 0.0f), XML::Read::Malformed, untouched},
        {"5", XML::Read::Malformed, start, XML::Read::Malformed, untouched},
        {"1 inf", XML::Read::Malformed, start, XML::Read::Malformed, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Element element(withAttribute("v", c.text));
        Vector2 v = start;
        Color color = untouched;
        EXPECT_EQ(XML::readVector2(element.root(), "v", v), c.asVector);
        EXPECT_EQ(v.X, c.vector.X);
        EXPECT_EQ(v.Y, c.vector.Y);
        EXPECT_EQ(XML::readColor(element.root(), "v", color), c.asColor);
        EXPECT_EQ(color, c.color);
    }
    // The parser decodes the entity, so the reader returns a plain ampersand.
    Element text(withAttribute("name", "a &amp; b"));
    std::string s = "kept";
    EXPECT_EQ(XML::readString(text.root(), "other", s), XML::Read::Absent);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(XML::readString(text.root(), "name", s), XML::Read::Ok);
    EXPECT_EQ(s, "a & b");
}

TEST(XMLTest, ScreenCoordinatesStopAtTheFirstMissingValue) {
    struct Case {
        const char* text;
        XML::Read read;
        Vector2 relative;
        Vector2 absolute;
    };
    const Vector2 start(-1.0f, -1.0f);
    // The text holds two relative floats, then two absolute integers. Once the first value is read
    // the result is Ok, and from the first unreadable value onwards the rest become 0, not the
    // starting -1. In "0.5 0.5 10.5 3" the integer 10 stops at the dot, ".5" is no integer, and so
    // the absolute part is (10, 0). An overflowing third value likewise discards the 3 after it.
    // If the first value fails, both outputs stay untouched.
    const Case cases[] = {
        {.text = "0.5 0.25 10 -20", .read = XML::Read::Ok, .relative = {0.5f, 0.25f}, .absolute = {10, -20}},
        {.text = "0.5 0.5 10.5 3", .read = XML::Read::Ok, .relative = {0.5f, 0.5f}, .absolute = {10, 0}},
        {.text = "0.5 0.5 x 3", .read = XML::Read::Ok, .relative = {0.5f, 0.5f}, .absolute = {0, 0}},
        {.text = "0.5 0.5 99999999999 3", .read = XML::Read::Ok, .relative = {0.5f, 0.5f}, .absolute = {0, 0}},
        {.text = "0.75", .read = XML::Read::Ok, .relative = {0.75f, 0}, .absolute = {0, 0}},
        {.text = "left", .read = XML::Read::Malformed, .relative = start, .absolute = start},
        {.text = "nan 1 2 3", .read = XML::Read::Malformed, .relative = start, .absolute = start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Element element(withAttribute("v", c.text));
        Vector2 relative = start;
        Vector2 absolute = start;
        EXPECT_EQ(XML::readScreenCoord(element.root(), "v", relative, absolute), c.read);
        EXPECT_EQ(relative, c.relative);
        EXPECT_EQ(absolute, c.absolute);
    }
    // The element has an attribute, but not the one asked for, so the answer is Absent rather than
    // Malformed.
    Element empty(withAttribute("w", "1"));
    Vector2 relative = start, absolute = start;
    EXPECT_EQ(XML::readScreenCoord(empty.root(), "v", relative, absolute), XML::Read::Absent);
    EXPECT_EQ(relative, start);
}
