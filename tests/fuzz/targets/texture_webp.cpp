// WebP images, loaded through the texture manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

TOVIK_FUZZ_TARGET(texture_webp) {
    if (!Fuzz::setUpGL()) return 0;
    Fuzz::loadTextureFile("texture.webp", data, size);
    return 0;
}
