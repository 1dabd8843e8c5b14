// XML documents as every XML reader of the engine opens them: parsed from
// the file's bytes, then walked with the document's iterators the way the
// readers walk them (names, attributes, children, named children).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "IO/XMLDocument.h"

#include <cctype>

using Quendal::Property;
using Quendal::XMLDocument;

namespace {

void walk(XMLDocument::Iterator it, int depth) {
    for (; it.isValid() && depth < 64; ++it) {
        const std::string name = it.getNodeName();
        Property value;
        it.getAttribute("name", value);
        for (XMLDocument::AttributeIterator attribute(it.mCurrentNode); attribute.isValid(); ++attribute) {
            attribute.getName();
            attribute.getValue();
        }
        for (XMLDocument::NamedIterator named = it.getChildNamedIterator(name); named.isValid(); ++named) {
        }
        walk(it.getChildIterator(), depth + 1);
    }
}

// The readers each name the root they expect; this takes the first element
// name in the text, so most inputs parse and some are refused for a root
// that differs (an earlier "<name" in a comment, say).
std::string firstElementName(const char* text, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i) {
        if (text[i] != '<' || !std::isalpha(static_cast<unsigned char>(text[i + 1]))) continue;
        size_t end = i + 1;
        while (end < size && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        return std::string(text + i + 1, end - i - 1);
    }
    return std::string();
}

}  // namespace

TOVIK_FUZZ_TARGET(xml_document) {
    Fuzz::setUpContent();
    const char* text = reinterpret_cast<const char*>(data);
    XMLDocument document(text, size, firstElementName(text, size));
    if (document.mXMLDocument == nullptr) return 0;
    walk(document.getRootIterator(), 0);
    document.getIteratorTo("Sprite");
    return 0;
}
