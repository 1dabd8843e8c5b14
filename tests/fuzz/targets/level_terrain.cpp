// Level terrain images: a world loads the input as its level image, with an
// object file that places nothing. The image is dropped from the texture
// cache afterwards, so every input of a run is decoded, not only the first.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Textures/TextureManager.h"
#include "World/World.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(level_terrain) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string image = Fuzz::putFile("level.png", data, size);
    const std::string objects = Fuzz::putFile("level_objects.xml", std::string("<Objects/>"));
    {
        Tovik::World world(0.8f, 90);
        world.loadLevel(image, objects, SharedPtr<Callback>());
    }
    TextureManager::getManager()->clearTexture(image);
    return 0;
}
