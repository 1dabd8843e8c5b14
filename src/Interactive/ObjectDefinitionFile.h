#pragma once

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Tovik {

// An object definition (".hs", root "InteractiveObject") as the object
// editor writes it: the collision shapes in object space, the attributes of
// every "Sprite" element exactly as read (names, values and order; the
// editor does not edit sprites, it only carries them through), every other
// element under the root as read (a soft body's "UVs" and "VertIndices", and
// whatever a later definition adds: a save writes back all it read), and the
// default properties. A plain record, so a definition written without edits
// can be compared with the one read.
//
// Written: "Shapes" (always, one "Shape" of "Point pos" per shape), then
// "Sprites" when there are any, then the other elements in the order read,
// then "DefaultProperties" in key order.
// Nothing is written that the loader refuses: a point that is not finite is
// written as the origin (where the loader puts it), a default out of range is
// left out (the loader keeps the object's own), each logged; numbers are
// written whole however long. The
// write never leaves half a file: a temporary file beside the target, the
// libxml2 result checked, then a rename; a failure is logged, reported and
// leaves the target as it was.
struct ObjectDefinitionFile {
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    std::vector<std::vector<Quendal::Vector2>> shapes;
    std::vector<Attributes> spriteAttributes;
    // Each element of the root other than "Shapes", "Sprites" and
    // "DefaultProperties", as XML text.
    std::vector<std::string> otherElements;
    Quendal::PropertyList defaultProperties;

    // The attributes of every "Sprite" under "Sprites", in document order.
    // False, with out left empty, for text that does not parse as XML or has
    // another root; a definition without sprites gives true and nothing.
    static bool readSpriteAttributes(const char* data, size_t size, std::vector<Attributes>& out);
    // The elements the editor carries through unread, in document order. False,
    // with out left empty, as above.
    static bool readOtherElements(const char* data, size_t size, std::vector<std::string>& out);

    // False (logged) when the file could not be written.
    bool write(const std::string& path) const;
};

}  // namespace Tovik
