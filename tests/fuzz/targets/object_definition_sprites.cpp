// The object editor's reading of a definition's "Sprite" attributes, and its
// writing of them back: whatever attributes are taken must come back the
// same, in the same order, after the definition is written and read again.

#include "FuzzTarget.h"

#include "Interactive/ObjectDefinitionFile.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Tovik::ObjectDefinitionFile;

TOVIK_FUZZ_TARGET(object_definition_sprites) {
    ObjectDefinitionFile file;
    if (!ObjectDefinitionFile::readSpriteAttributes(reinterpret_cast<const char*>(data), size,
                                                    file.spriteAttributes)) {
        if (!file.spriteAttributes.empty()) abort();
        return 0;
    }
    file.shapes = {{Quendal::Vector2(0, 2), Quendal::Vector2(2, -2), Quendal::Vector2(-2, -2)}};
    file.defaultProperties.setValueForKey("Type", "bomb");
    static TestSupport::TempDir dir;
    const std::string path = dir / "object.hs";
    if (!file.write(path)) abort();
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<ObjectDefinitionFile::Attributes> again;
    if (!ObjectDefinitionFile::readSpriteAttributes(text.data(), text.size(), again)) abort();
    if (again != file.spriteAttributes) abort();
    return 0;
}
