#include "Data/GameSettings.h"

#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "World/GameConstants.h"

namespace Tovik {

namespace {

const char* const kFluidColorTexture = "/Tovik/Textures/water_color.webp";
const char* const kFluidAlphaTexture = "/Tovik/Textures/water_alpha.webp";

}  // namespace

void GameSettings::loadFluidTextures() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    const Quendal::SharedPtr<Quendal::Texture> color = textures->getTexture(kFluidColorTexture);
    for (TK::FluidDescription& fluid : TK::FluidDescriptions) {
        fluid.mTexture = color;
        fluid.mTexture2 = color;
    }
    const Quendal::SharedPtr<Quendal::Texture> alpha = textures->getTexture(kFluidAlphaTexture);
    for (TK::FluidDescription& fluid : TK::FluidDescriptions) fluid.mTexture3 = alpha;
}

// The slots keep their objects: a level's fluids copied the references when
// they were built, so the images must come back into those same objects.
void GameSettings::reloadFluidTextures() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* file : {kFluidColorTexture, kFluidAlphaTexture}) {
        textures->getTexture(file)->reload(Quendal::SharedPtr<Quendal::Callback>(),
                                           Quendal::FileManager::PP_PLATFORM_TAGS);
    }
}

}  // namespace Tovik
