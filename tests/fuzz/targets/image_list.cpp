// Image lists (texture atlases): the list itself, then the images it cuts
// from its atlas image, asked for by the names the seeds use.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Textures/TextureManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(image_list) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("atlas.xml", data, size);
    TextureManager* textures = TextureManager::getManager();
    textures->loadTextureAtlas(path, SharedPtr<Callback>());
    for (const char* name : {"/Sprites/frames/red", "/Sprites/frames/green", "/Fuzz/images/a", "/Fuzz/images/b"}) {
        SharedPtr<Texture> image = textures->getTexture(name);
        image->getSize();
        textures->clearTexture(name);
    }
    textures->unloadTextureAtlas(path);
    return 0;
}
