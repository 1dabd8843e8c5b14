/*
 * Owns a parsed XML document and hands out iterators over its elements and attributes. The
 * constructor has XML::loadDocMemory parse the buffer and check the root; a failed load leaves the
 * document null, which getRootIterator and getIteratorTo assert against. Iterators are bare
 * pointers into the tree, so they must not outlive the document. They reach their end as a null
 * pointer.
 */
#include "IO/XMLDocument.h"

#include <cassert>
#include <libxml/xmlmemory.h>

namespace Quendal {

namespace {

const xmlChar* _xml(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

bool _isText(xmlNodePtr node) {
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("text")) == 0;
}

// Indentation between elements arrives as text nodes; without this step an iterator would stop on
// white space. Comment nodes are not skipped.
xmlNodePtr _skipText(xmlNodePtr node) {
    while (node != nullptr && _isText(node)) node = node->next;
    return node;
}

xmlNodePtr _nextNamed(xmlNodePtr node, const std::string& name) {
    while (node != nullptr && xmlStrcmp(node->name, _xml(name)) != 0) node = node->next;
    return node;
}

}  // namespace

XMLDocument::XMLDocument(const char* buffer, unsigned long length, const std::string& rootName) {
    mRootNode = XML::loadDocMemory(buffer, length, rootName, mXMLDocument);
}

XMLDocument::~XMLDocument() {
    // loadDocMemory has already freed a document it rejected, so null leaves nothing to do.
    if (mXMLDocument == nullptr) return;
    xmlFreeDoc(mXMLDocument);
    xmlCleanupMemory();
}

XMLDocument::Iterator XMLDocument::getRootIterator() const {
    assert(mXMLDocument);
    return Iterator(mRootNode);
}

XMLDocument::Iterator XMLDocument::getIteratorTo(const std::string& name) const {
    assert(mXMLDocument);
    // Only descendants of the root are searched. Without a match the iterator holds null and must
    // be tested before use, since getNodeName and the child methods assert a node.
    return Iterator(XML::getNode(mRootNode, name));
}

std::string XMLDocument::Iterator::getNodeName() const {
    assert(mCurrentNode);
    // CDATA sections and a few other node kinds carry no name.
    if (mCurrentNode->name == nullptr) return std::string();
    return reinterpret_cast<const char*>(mCurrentNode->name);
}

XMLDocument::Iterator& XMLDocument::Iterator::operator++() {
    assert(mCurrentNode);
    mCurrentNode = _skipText(mCurrentNode->next);
    return *this;
}

XMLDocument::Iterator XMLDocument::Iterator::operator++(int) {
    Iterator before = *this;
    // The postfix form stays put at the end, whereas the prefix form asserts a current node.
    if (mCurrentNode != nullptr) mCurrentNode = _skipText(mCurrentNode->next);
    return before;
}

XMLDocument::Iterator XMLDocument::Iterator::getChildIterator() const {
    assert(mCurrentNode);
    return Iterator(_skipText(mCurrentNode->children));
}

XMLDocument::NamedIterator XMLDocument::Iterator::getChildNamedIterator(const std::string& name) const {
    assert(mCurrentNode);
    // The name travels with the iterator, so that each increment can continue the same search
    // among the siblings.
    return NamedIterator(_nextNamed(mCurrentNode->children, name), name);
}

bool XMLDocument::Iterator::getAttribute(const std::string& name, Property& out) const {
    assert(mCurrentNode);
    // xmlGetProp returns a copy that must be released with xmlFree, after its text has gone into
    // the Property. An absent attribute leaves out unchanged.
    xmlChar* value = xmlGetProp(mCurrentNode, _xml(name));
    if (value == nullptr) return false;
    out = Property(std::string(reinterpret_cast<const char*>(value)));
    xmlFree(value);
    return true;
}

XMLDocument::NamedIterator& XMLDocument::NamedIterator::operator++() {
    if (mCurrentNode != nullptr) mCurrentNode = _nextNamed(mCurrentNode->next, mName);
    return *this;
}

XMLDocument::NamedIterator XMLDocument::NamedIterator::operator++(int) {
    NamedIterator before = *this;
    ++*this;
    return before;
}

std::string XMLDocument::AttributeIterator::getName() const {
    assert(mCurrentAttribute);
    return reinterpret_cast<const char*>(mCurrentAttribute->name);
}

Property XMLDocument::AttributeIterator::getValue() const {
    assert(mCurrentAttribute);
    // libxml2's attribute structure begins with the same fields as a node, which is why the cast
    // works. The content is again a copy to be freed.
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(mCurrentAttribute));
    Property property(std::string(value != nullptr ? reinterpret_cast<const char*>(value) : ""));
    if (value != nullptr) xmlFree(value);
    return property;
}

XMLDocument::AttributeIterator& XMLDocument::AttributeIterator::operator++() {
    if (mCurrentAttribute != nullptr) mCurrentAttribute = mCurrentAttribute->next;
    return *this;
}

}  // namespace Quendal
