/*
 * Loads, reads and writes XML on top of libxml2. Loading checks the root element's name and
 * returns it together with a document that the caller has to free, while saving frees the document
 * it is given. The read functions report whether an attribute was absent, malformed or good, and
 * change their output only when it was good; parseBool and parseAspectRatio fall back to a default
 * instead. Numbers are taken through a cursor that moves past each one, so several can be read
 * from one attribute.
 */
#include "IO/XML.h"

#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

namespace Quendal {
namespace XML {

namespace {

// The pointer is valid only as long as the string. A temporary lasts until the end of the full
// expression, so the result may be passed straight to a call but not stored.
const xmlChar* _xml(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Every attribute read goes through here so each xmlGetProp result is freed.
bool _attribute(xmlNodePtr node, const std::string& name, std::string& value) {
    if (node == nullptr) return false;
    xmlChar* prop = xmlGetProp(node, _xml(name));
    if (prop == nullptr) return false;
    value = reinterpret_cast<const char*>(prop);
    xmlFree(prop);
    return true;
}

// Leading number of text at *cursor, as sscanf's %f takes it; the cursor moves
// past it. False when there is none or it is not a finite float.
bool _nextFloat(const char*& cursor, float& out) {
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // reject a good number.
    errno = 0;
    const float value = std::strtof(cursor, &end);
    // An unmoved end pointer means there was no number. The finite test is still needed because
    // strtof accepts the words "inf" and "nan" without an error.
    if (end == cursor || errno == ERANGE || !std::isfinite(value)) return false;
    cursor = end;
    out = value;
    return true;
}

// Takes a leading whole number like _nextFloat: "3.5" gives 3 and leaves the cursor on ".5", where
// a further call fails.
bool _nextInt(const char*& cursor, long& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE) return false;
    cursor = end;
    out = value;
    return true;
}

void _freeDoc(xmlDocPtr& document) {
    if (document == nullptr) return;
    xmlFreeDoc(document);
    xmlCleanupMemory();
    document = nullptr;
}

}  // namespace

// On success the caller owns document, and the returned root lives inside it and dies with it. On
// any failure the result and document are both null, so there is nothing to free.
xmlNodePtr loadDocMemory(const char* buffer, unsigned long length, const std::string& rootName,
                         xmlDocPtr& document) {
    document = nullptr;
    // Content never needs the network or outside entities; libxml2 takes an int length.
    if (buffer != nullptr && length <= static_cast<unsigned long>(INT_MAX)) {
        document = xmlReadMemory(buffer, static_cast<int>(length), nullptr, nullptr, XML_PARSE_NONET);
    }
    xmlNodePtr root = document != nullptr ? xmlDocGetRootElement(document) : nullptr;
    if (root == nullptr) {
        std::printf("ERROR! no root element in XML\n");
        _freeDoc(document);
        return nullptr;
    }
    if (xmlStrcmp(root->name, _xml(rootName)) != 0) {
        std::printf("ERROR! Xml file root(%s) does not match '%s' in XML\n", reinterpret_cast<const char*>(root->name),
                    rootName.c_str());
        _freeDoc(document);
        return nullptr;
    }
    return root;
}

// A missing attribute and any word outside the list both count as false; readBool is the one that
// tells them apart.
bool parseBool(xmlNodePtr node, const std::string& attribute) {
    std::string value;
    if (!_attribute(node, attribute, value)) return false;
    return value == "true" || value == "True" || value == "TRUE" || value == "yes" || value == "Yes" ||
           value == "YES";
}

float parseAspectRatio(xmlNodePtr node, const std::string& attribute) {
    std::string value;
    if (!_attribute(node, attribute, value)) return 0.0f;
    // "16:9" gives 16 / 9, about 1.78, while text without a colon is read as the ratio itself.
    // Both parts start at 1, so "2:" gives 2.
    if (value.find(':') != std::string::npos) {
        int width = 1;
        int height = 1;
        std::sscanf(value.c_str(), "%d:%d", &width, &height);
        return static_cast<float>(width) / static_cast<float>(height);
    }
    float ratio = 0.0f;
    std::sscanf(value.c_str(), "%f", &ratio);
    return ratio;
}

void parsePropertyList(xmlNodePtr node, PropertyList& out) {
    if (node == nullptr) return;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        // Whitespace between elements appears as text nodes among the children, so anything not
        // named Property is passed over.
        if (xmlStrcmp(child->name, _xml("Property")) != 0) continue;
        std::string name;
        std::string value;
        // A missing attribute leaves its string empty, and the entry is still stored.
        _attribute(child, "name", name);
        _attribute(child, "value", value);
        out.setValueForKey(name, Property(value));
    }
}

// Writes the shape that parsePropertyList reads back. The new element belongs to the parent's
// document and is freed with it.
xmlNodePtr newPropertyList(xmlNodePtr parent, const PropertyList& list, const std::string& elementName) {
    xmlNodePtr element = xmlNewChild(parent, nullptr, _xml(elementName), nullptr);
    if (element == nullptr) return nullptr;
    for (const auto& entry : list) {
        xmlNodePtr property = xmlNewChild(element, nullptr, _xml("Property"), nullptr);
        xmlNewProp(property, _xml("name"), _xml(entry.first));
        xmlNewProp(property, _xml("value"), _xml(entry.second.asString()));
    }
    return element;
}

// Searches depth first, so a match nested in an earlier child wins over a later direct child. The
// starting node itself is not tested.
xmlNodePtr getNode(xmlNodePtr node, const std::string& name) {
    if (node == nullptr) return nullptr;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->name != nullptr && xmlStrcmp(child->name, _xml(name)) == 0) return child;
        xmlNodePtr found = getNode(child, name);
        if (found != nullptr) return found;
    }
    return nullptr;
}

bool isElement(xmlNodePtr node, const char* name) {
    // The type is checked too, because other kinds of node, such as processing instructions, can
    // carry the same name.
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

Read readString(xmlNodePtr node, const char* name, std::string& out) {
    return _attribute(node, name, out) ? Read::Ok : Read::Absent;
}

Read readInt(xmlNodePtr node, const char* name, int& out) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    const char* cursor = text.c_str();
    long value = 0;
    // A long can be wider than an int, hence the range test. Text after the number is ignored:
    // "12px" gives 12.
    if (!_nextInt(cursor, value) || value < INT_MIN || value > INT_MAX) return Read::Malformed;
    out = static_cast<int>(value);
    return Read::Ok;
}

Read readFloat(xmlNodePtr node, const char* name, float& out) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    const char* cursor = text.c_str();
    return _nextFloat(cursor, out) ? Read::Ok : Read::Malformed;
}

Read readBool(xmlNodePtr node, const char* name, bool& out) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    static const char* const kTrue[] = {"true", "True", "TRUE", "yes", "Yes", "YES"};
    static const char* const kFalse[] = {"false", "False", "FALSE", "no", "No", "NO"};
    for (const char* word : kTrue) {
        // The comma expression stores the value and then returns Ok.
        if (text == word) return out = true, Read::Ok;
    }
    for (const char* word : kFalse) {
        if (text == word) return out = false, Read::Ok;
    }
    return Read::Malformed;
}

Read readVector2(xmlNodePtr node, const char* name, Vector2& out) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    const char* cursor = text.c_str();
    Vector2 value;
    // Both numbers are required, separated by white space: "3 4" works and "3" is malformed.
    // Parsing into a local keeps a half-read pair out of the result.
    if (!_nextFloat(cursor, value.X) || !_nextFloat(cursor, value.Y)) return Read::Malformed;
    out = value;
    return Read::Ok;
}

// Reads up to four numbers: relative X and Y, then absolute X and Y. "0.5 1 -10 20" gives (0.5, 1)
// and (-10, 20). Only the first is required, and absolute parts that are missing or unreadable
// stay 0.
Read readScreenCoord(xmlNodePtr node, const char* name, Vector2& relative, Vector2& absolute) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    const char* cursor = text.c_str();
    Vector2 parsedRelative;
    long parsedAbsolute[2] = {0, 0};
    if (!_nextFloat(cursor, parsedRelative.X)) return Read::Malformed;
    if (_nextFloat(cursor, parsedRelative.Y)) {
        for (long& value : parsedAbsolute) {
            // The absolute parts are whole numbers, and the first bad one ends the reading: for
            // "0.5 1 7.5 20" the 7 is kept, ".5" fails, and the result is (7, 0).
            if (!_nextInt(cursor, value) || value < INT_MIN || value > INT_MAX) {
                value = 0;
                break;
            }
        }
    }
    relative = parsedRelative;
    absolute = Vector2(float(parsedAbsolute[0]), float(parsedAbsolute[1]));
    return Read::Ok;
}

Read readColor(xmlNodePtr node, const char* name, Color& out) {
    std::string text;
    if (!_attribute(node, name, text)) return Read::Absent;
    const char* cursor = text.c_str();
    // Alpha starts at 255, so "255 128 0" is opaque. A missing fourth number is accepted, but one
    // that is read must lie within 0 to 255 like the others.
    long parts[4] = {0, 0, 0, 255};
    for (int i = 0; i < 4; ++i) {
        if (_nextInt(cursor, parts[i])) {
            if (parts[i] < 0 || parts[i] > 255) return Read::Malformed;
        } else if (i < 3) {
            return Read::Malformed;
        }
    }
    out = Color(static_cast<int>(parts[0]), static_cast<int>(parts[1]), static_cast<int>(parts[2]),
                static_cast<int>(parts[3]));
    return Read::Ok;
}

// Takes over the document and frees it whether or not saving works, so the caller must not touch
// it afterwards.
bool saveDocument(xmlDocPtr document, const std::string& path) {
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // The content goes to a neighbouring file that is renamed once complete, so a failed write
    // leaves an existing target as it was.
    const std::string temporary = path + ".part";
    // If the parent directory could not be created, nothing is written. xmlSaveFormatFile returns
    // a byte count, or -1 on failure.
    const bool saved = !error && xmlSaveFormatFile(temporary.c_str(), document, 1) >= 0;
    xmlFreeDoc(document);
    if (saved) std::filesystem::rename(temporary, target, error);
    if (!saved || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace XML
}  // namespace Quendal
