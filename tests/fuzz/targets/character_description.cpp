// Character descriptions, as charactergen reads them; accepted ones are
// packed and painted when their parts are small, as the tool would.

#include "FuzzTarget.h"

#include "charactergen/CharacterGen.h"

#include <string>

TOVIK_FUZZ_TARGET(character_description) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CharacterGen::Rig rig;
    std::string error;
    if (!CharacterGen::parseDescription(text, rig, error)) return 0;
    int height = 0;
    const auto places = CharacterGen::packAtlas(rig, height);
    // Huge atlases only repeat the painting loop; they cost the fuzzer time
    // without reaching new code.
    if (places.empty() || long(rig.atlasWidth) * height > 256 * 256) return 0;
    CharacterGen::CharacterDesc plain;
    CharacterGen::paintAtlas(rig, rig.characters.empty() ? plain : rig.characters.front(), places, height);
    return 0;
}
