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
// editor does not edit sprites, it only carries them through), and the
// default properties. A plain record, so a definition written without edits
// can be compared with the one read.
//
// Written: "Shapes" (always, one "Shape" of "Point pos" per shape), then
// "Sprites" when there are any, then "DefaultProperties" in key order.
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
    Quendal::PropertyList defaultProperties;

    // The attributes of every "Sprite" under "Sprites", in document order.
    // False, with out left empty, for text that does not parse as XML or has
    // another root; a definition without sprites gives true and nothing.
    static bool readSpriteAttributes(const char* data, size_t size, std::vector<Attributes>& out);

    // False (logged) when the file could not be written.
    bool write(const std::string& path) const;
};

}  // namespace Tovik
