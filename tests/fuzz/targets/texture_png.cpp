// PNG images, through the structure pre-checks and the decoder, loaded through the texture manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

TOVIK_FUZZ_TARGET(texture_png) {
    if (!Fuzz::setUpGL()) return 0;
    Fuzz::loadTextureFile("texture.png", data, size);
    return 0;
}
