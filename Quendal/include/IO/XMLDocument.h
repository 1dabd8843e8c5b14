#pragma once

#include "IO/XML.h"
#include "Utilities/Property.h"

#include <string>

namespace Quendal {

// A parsed XML file with iterators for readers that prefer iteration to
// walking libxml2 nodes. The caller keeps the buffer; success is a non-null
// mXMLDocument. Reading from an iterator at its end, or asking a failed
// document for one, is a programming error and asserts.
class XMLDocument {
public:
    class NamedIterator;

    // Walks siblings, skipping whitespace text nodes ("text"); elements and
    // comments are visited.
    class Iterator {
    public:
        explicit Iterator(xmlNodePtr node = nullptr) : mCurrentNode(node) {}

        bool isValid() const { return mCurrentNode != nullptr; }
        std::string getNodeName() const;

        Iterator& operator++();
        // Like prefix ++, but does nothing at the end.
        Iterator operator++(int);

        Iterator getChildIterator() const;
        NamedIterator getChildNamedIterator(const std::string& name) const;
        // Sets out to a string property and returns true when the attribute exists.
        bool getAttribute(const std::string& name, Property& out) const;

        xmlNodePtr mCurrentNode;  // null at the end
    };

    // Walks the siblings that carry one element name.
    class NamedIterator : public Iterator {
    public:
        // Starts at node without searching: the caller passes a node of that name.
        NamedIterator(xmlNodePtr node, const std::string& name) : Iterator(node), mName(name) {}

        NamedIterator& operator++();
        NamedIterator operator++(int);

        std::string mName;
    };

    // Walks an element's attributes in document order.
    class AttributeIterator {
    public:
        explicit AttributeIterator(xmlNodePtr element)
            : mCurrentAttribute(element != nullptr ? element->properties : nullptr) {}

        bool isValid() const { return mCurrentAttribute != nullptr; }
        std::string getName() const;
        Property getValue() const;
        AttributeIterator& operator++();

        xmlAttrPtr mCurrentAttribute;  // null at the end
    };

    XMLDocument(const char* buffer, unsigned long length, const std::string& rootName);
    ~XMLDocument();

    Iterator getRootIterator() const;
    // The first descendant of the root named name (never the root itself).
    Iterator getIteratorTo(const std::string& name) const;

    xmlDocPtr mXMLDocument = nullptr;
    xmlNodePtr mRootNode = nullptr;

private:
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;
};

}  // namespace Quendal
