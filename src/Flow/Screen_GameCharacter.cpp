// The collectible's icon, which every storyline's play screen shows the
// same way at the end of its load.

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/Texture.h"
#include "Interactive/Collectible.h"
#include "Interactive/InteractiveObject.h"
#include "World/World.h"

namespace Tovik {

void Screen_Game::_setupCollectibleHud() {
    mCollectedName.clear();
    mCollectibleTimer = 0.0f;
    std::string collectible;
    if (mWorld != nullptr) {
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object != nullptr && object->mObjectType == InteractiveObject::OT_COLLECTIBLE) {
                collectible = static_cast<Collectible*>(object)->getCollectibleID();
                break;
            }
        }
    }
    auto* icon = dynamic_cast<Quendal::Widget_Label*>(_widget(105));
    auto* label = dynamic_cast<Quendal::Widget_Label*>(_widget(106));
    if (collectible.empty()) {
        if (icon != nullptr) icon->mVisible = false;
        if (label != nullptr) label->mVisible = false;
        return;
    }
    if (icon != nullptr) {
        icon->mVisible = true;
        icon->mBGBlendColor = Quendal::Color(255, 255, 255, 255);
    }
    if (label != nullptr) {
        auto* source =
            dynamic_cast<Quendal::Widget_Label*>(_widget(300 + GameSettings::getCollectibleTextureIndex(collectible)));
        if (source != nullptr) label->mBGTexture = source->mBGTexture;
        label->mVisible = false;
    }
}

}  // namespace Tovik
