// The engine's raw "QNDT" texture files, loaded through the texture manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

TOVIK_FUZZ_TARGET(texture_qndt) {
    if (!Fuzz::setUpGL()) return 0;
    Fuzz::loadTextureFile("texture.qndtex", data, size);
    return 0;
}
