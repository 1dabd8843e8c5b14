// Texture settings files: read, then applied to an image the seeds name.

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Graphics/Textures/TextureManager.h"

using namespace Quendal;

TOVIK_FUZZ_TARGET(texture_settings) {
    if (!Fuzz::setUpGL()) return 0;
    const std::string path = Fuzz::putFile("textureSettings.xml", data, size);
    TextureManager* textures = TextureManager::getManager();
    // Settings apply to cached textures too: load the image before and after.
    const char* image = "/Sprites/frames.png";
    SharedPtr<Texture> before = textures->getTexture(image);
    textures->loadTextureSettings(path);
    textures->clearTexture(image);
    SharedPtr<Texture> after = textures->getTexture(image);
    after->getSize();
    textures->clearTexture(image);
    return 0;
}
