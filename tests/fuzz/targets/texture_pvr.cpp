// PVR v2 texture files (PVRTC data), loaded through the texture manager.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

TOVIK_FUZZ_TARGET(texture_pvr) {
    if (!Fuzz::setUpGL()) return 0;
    Fuzz::loadTextureFile("texture.pvr", data, size);
    return 0;
}
