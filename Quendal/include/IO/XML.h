#pragma once

#include <libxml/tree.h>

#include <string>

namespace Quendal {

class PropertyList;

// Helpers on libxml2 nodes; most readers walk xmlNode children themselves.
// Names are compared byte-wise.
namespace XML {

// Parses buffer (network access and entity loading off) and returns its root
// element, or null when the document does not parse, has no root or its root
// is not named rootName; the message goes to standard output. document gets
// the parsed document, which the caller frees with xmlFreeDoc; null after a
// failure.
xmlNodePtr loadDocMemory(const char* buffer, unsigned long length, const std::string& rootName,
                         xmlDocPtr& document);

// "true", "True", "TRUE", "yes", "Yes" or "YES" exactly; anything else, and an
// absent attribute, is false.
bool parseBool(xmlNodePtr node, const std::string& attribute);

// "16:9" gives 16/9 (a missing number counts as 1), "4" gives 4, absent 0.
float parseAspectRatio(xmlNodePtr node, const std::string& attribute);

// Every child named "Property" sets out[name] to its "value" as a string
// property; later children win, other entries of out stay.
void parsePropertyList(xmlNodePtr node, PropertyList& out);

// Writes list under a new child element of parent in the form that
// parsePropertyList reads, in key order. Returns the new element.
xmlNodePtr newPropertyList(xmlNodePtr parent, const PropertyList& list, const std::string& elementName);

// First node below node (descendants only, depth first, any node type) named
// name, or null.
xmlNodePtr getNode(xmlNodePtr node, const std::string& name);

}  // namespace XML
}  // namespace Quendal
