// JPEG images, through the structure pre-checks and the decoder, loaded through the texture manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

TOVIK_FUZZ_TARGET(texture_jpeg) {
    if (!Fuzz::setUpGL()) return 0;
    Fuzz::loadTextureFile("texture.jpg", data, size);
    return 0;
}
