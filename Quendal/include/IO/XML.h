#pragma once

#include <libxml/tree.h>

#include <string>

namespace Quendal {

struct Color;
class PropertyList;
struct Vector2;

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

// Writes document, indented, to a temporary file beside path and renames it
// over path, making the folder first, so a failed write never leaves a half
// file where path was. Frees the document. False (nothing at path changed)
// when any step failed.
bool saveDocument(xmlDocPtr document, const std::string& path);

// First node below node (descendants only, depth first, any node type) named
// name, or null.
xmlNodePtr getNode(xmlNodePtr node, const std::string& name);

// True for an element node named name (byte-wise).
bool isElement(xmlNodePtr node, const char* name);

// What reading one typed attribute found. Content comes from level files and
// downloaded packs, so a reader never trusts the text: anything it cannot use
// is Malformed and leaves out untouched, letting callers pre-fill their default.
enum class Read { Absent, Ok, Malformed };

// The readers take the leading value as sscanf does (blanks before it allowed,
// anything after it ignored), so existing content reads as it always has.
Read readString(xmlNodePtr node, const char* name, std::string& out);
// Decimal; a value outside int's range is Malformed.
Read readInt(xmlNodePtr node, const char* name, int& out);
// Infinity, NaN and values that overflow float are Malformed.
Read readFloat(xmlNodePtr node, const char* name, float& out);
// The words parseBool takes give true; "false", "False", "FALSE", "no", "No",
// "NO" give false. Anything else is Malformed.
Read readBool(xmlNodePtr node, const char* name, bool& out);
// "x y", both finite.
Read readVector2(xmlNodePtr node, const char* name, Vector2& out);
// "rx ry ax ay" (two floats, two ints) as "%f %f %d %d" takes it: reading
// stops at the first value that is missing or does not parse and the rest
// stay 0, so "0.5 0.5 10.5 3" gives ax 10, ay 0. Malformed when rx does not parse.
Read readScreenCoord(xmlNodePtr node, const char* name, Vector2& relative, Vector2& absolute);
// "r g b" or "r g b a", each 0 to 255; alpha defaults to 255.
Read readColor(xmlNodePtr node, const char* name, Color& out);

// True when the attribute was read; for callers that only need that.
inline bool ok(Read result) { return result == Read::Ok; }

}  // namespace XML
}  // namespace Quendal
