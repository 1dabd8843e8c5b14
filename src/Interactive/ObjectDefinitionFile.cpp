/*
 * Reads parts of an object definition into plain strings and writes a whole definition back out
 * through libxml2. Both readers parse the text anew with readDefinition, copy what they need into
 * their out vector and free the document, so nothing they return points into libxml2 memory. write
 * builds a new tree from the record's four fields; the carried elements are parsed once more, so
 * that they join the tree as nodes and not as raw text. It gives up before saving if one of them
 * does not parse.
 */
#include "Interactive/ObjectDefinitionFile.h"

#include "IO/XML.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Logger.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kObjectDefinitionFileTag = "TOVIK";

// A cast only, nothing is copied: libxml2 takes unsigned characters, so the text must outlive the
// call it is passed to.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A point as "%f %f", as long as the numbers need: a point cut short would
// read back as another point. The loader reads "nan" and "inf" as no point
// and puts it at the origin, so that is what is written for them.
std::string pointText(Quendal::Vector2 point) {
    if (!std::isfinite(point.X) || !std::isfinite(point.Y)) {
        Logger::printf(kObjectDefinitionFileTag, Logger::SEV_ERROR,
                       "object editor: a point is not finite; 0 0 written\n");
        point = Quendal::Vector2(0.0f, 0.0f);
    }
    // The first snprintf only measures, the second fills. For the point 1.5, -2 the text is
    // "1.500000 -2.000000", 18 characters; the buffer gets 19 for the terminating zero, which the
    // resize then takes off. If measuring fails, the result is an empty string.
    const int length = std::snprintf(nullptr, 0, "%f %f", double(point.X), double(point.Y));
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%f %f", double(point.X), double(point.Y));
    text.resize(text.size() - 1);
    return text;
}

// The definition's root, or null (the document freed) when it is not one.
xmlDocPtr readDefinition(const char* data, size_t size) {
    // xmlReadMemory takes the size as an int, so a longer text is refused before the cast could
    // change its value.
    if (data == nullptr || size > size_t(INT_MAX)) return nullptr;
    xmlDocPtr document = xmlReadMemory(data, int(size), "definition.hs", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                                   XML_PARSE_NOWARNING);
    if (document == nullptr) return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root == nullptr || !Quendal::XML::isElement(root, "InteractiveObject")) {
        xmlFreeDoc(document);
        return nullptr;
    }
    // From here the caller owns the document and must free it with xmlFreeDoc.
    return document;
}

// The elements the editor writes from what it edits; every other one is kept.
bool isWrittenFromEdits(xmlNodePtr node) {
    return Quendal::XML::isElement(node, "Shapes") || Quendal::XML::isElement(node, "Sprites") ||
           Quendal::XML::isElement(node, "DefaultProperties");
}

}  // namespace

bool ObjectDefinitionFile::readOtherElements(const char* data, size_t size, std::vector<std::string>& out) {
    out.clear();
    xmlDocPtr document = readDefinition(data, size);
    if (document == nullptr) return false;
    for (xmlNodePtr node = xmlDocGetRootElement(document)->children; node != nullptr; node = node->next) {
        // Text and comments between the elements are passed over, so they do not survive a save.
        if (node->type != XML_ELEMENT_NODE || isWrittenFromEdits(node)) continue;
        xmlBufferPtr buffer = xmlBufferCreate();
        // Level 0 and format 0 dump the node without adding indentation, so repeated saves do not
        // alter the text inside it.
        if (buffer != nullptr && xmlNodeDump(buffer, document, node, 0, 0) >= 0) {
            out.emplace_back(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
        }
        xmlBufferFree(buffer);
    }
    xmlFreeDoc(document);
    return true;
}

bool ObjectDefinitionFile::readSpriteAttributes(const char* data, size_t size, std::vector<Attributes>& out) {
    out.clear();
    xmlDocPtr document = readDefinition(data, size);
    if (document == nullptr) return false;
    for (xmlNodePtr sprites = xmlDocGetRootElement(document)->children; sprites != nullptr; sprites = sprites->next) {
        // A root with several "Sprites" elements gives one joined list, which write puts under a
        // single "Sprites".
        if (!Quendal::XML::isElement(sprites, "Sprites")) continue;
        for (xmlNodePtr sprite = sprites->children; sprite != nullptr; sprite = sprite->next) {
            if (!Quendal::XML::isElement(sprite, "Sprite")) continue;
            Attributes attributes;
            for (xmlAttrPtr attribute = sprite->properties; attribute != nullptr; attribute = attribute->next) {
                // The value comes back with its entities resolved, as a string that must be freed
                // here. An attribute with an empty value can give null, which is stored as an
                // empty string.
                xmlChar* value = xmlNodeListGetString(document, attribute->children, 1);
                attributes.emplace_back(reinterpret_cast<const char*>(attribute->name),
                                        value != nullptr ? reinterpret_cast<const char*>(value) : "");
                xmlFree(value);
            }
            out.push_back(attributes);
        }
    }
    xmlFreeDoc(document);
    return true;
}

bool ObjectDefinitionFile::write(const std::string& path) const {
    xmlDocPtr document = xmlNewDoc(X("1.0"));
    xmlNodePtr root = xmlNewNode(nullptr, X("InteractiveObject"));
    // The document owns the root from here on, so freeing the document frees every node added
    // below.
    xmlDocSetRootElement(document, root);
    xmlNodePtr shapesNode = xmlNewChild(root, nullptr, X("Shapes"), nullptr);
    for (const std::vector<Quendal::Vector2>& shape : shapes) {
        xmlNodePtr shapeNode = xmlNewChild(shapesNode, nullptr, X("Shape"), nullptr);
        for (const Quendal::Vector2& point : shape) {
            xmlNewProp(xmlNewChild(shapeNode, nullptr, X("Point"), nullptr), X("pos"), X(pointText(point).c_str()));
        }
    }
    if (!spriteAttributes.empty()) {
        xmlNodePtr spritesNode = xmlNewChild(root, nullptr, X("Sprites"), nullptr);
        for (const Attributes& attributes : spriteAttributes) {
            xmlNodePtr spriteNode = xmlNewChild(spritesNode, nullptr, X("Sprite"), nullptr);
            // xmlNewProp takes the plain value and the save escapes it again: "a&amp;b" is read as
            // "a&b" and written as "a&amp;b".
            for (const auto& [name, value] : attributes) xmlNewProp(spriteNode, X(name.c_str()), X(value.c_str()));
        }
    }
    for (const std::string& text : otherElements) {
        // Each stored text is a complete element, so it parses as a small document of its own.
        xmlDocPtr element = text.size() <= size_t(INT_MAX)
                                ? xmlReadMemory(text.data(), int(text.size()), "element.xml", nullptr,
                                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)
                                : nullptr;
        xmlNodePtr node = element != nullptr ? xmlDocGetRootElement(element) : nullptr;
        // A save that would lose what was read does not happen.
        if (node == nullptr) {
            Logger::printf(kObjectDefinitionFileTag, Logger::SEV_ERROR,
                           "object editor: an element read from the definition does not parse; %s not written\n",
                           path.c_str());
            // The small document may be null here, which xmlFreeDoc accepts.
            xmlFreeDoc(element);
            xmlFreeDoc(document);
            return false;
        }
        // The node belongs to the small document, which is freed next, so the tree gets a deep
        // copy made for its own document.
        xmlAddChild(root, xmlDocCopyNode(node, document, 1));
        xmlFreeDoc(element);
    }
    // A default the loader would drop is not written: it keeps its own.
    Quendal::PropertyList defaults = defaultProperties;
    // This works on a copy, so the record still holds what was read or edited after a write.
    InteractiveObject::dropUnsafeNumbers(defaults, path);
    Quendal::XML::newPropertyList(root, defaults, "DefaultProperties");

    if (Quendal::XML::saveDocument(document, path)) return true;
    Logger::printf(kObjectDefinitionFileTag, Logger::SEV_ERROR, "object editor: could not write %s\n", path.c_str());
    return false;
}

}  // namespace Tovik
