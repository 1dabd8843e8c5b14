// The collectible's icon, which every storyline's play screen shows the
// same way at the end of its load.

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/Collectible.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/World.h"

namespace Tovik {

namespace {

// Where the play screen's layout keeps its pictures; a row names its icon
// within it.
const char* const kIconFolder = "/Tovik/Textures/";

}  // namespace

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
        _showCollectibleIcon(*label, collectible);
        label->mVisible = false;
    }
}

// The find's own row names its icon; the layout's icon templates (300 + its
// texture index) serve the finds no row pictures, as the villain's objects.
void Screen_Game::_showCollectibleIcon(Quendal::Widget_Label& label, const std::string& collectible) {
    const std::string own = GameSettings::getCollectibleIconTexture(collectible);
    const std::string path = kIconFolder + own;
    if (!own.empty() && Quendal::StringHelper::isSafeVirtualPath(path)) {
        label.setBGTexture(Quendal::TextureManager::getManager()->getTexture(path));
        return;
    }
    if (!own.empty()) {
        Quendal::Logger::printf("SVK", Quendal::Logger::SEV_ERROR, "icon \"%s\" of '%s' refused: not a content path\n",
                                own.c_str(), collectible.c_str());
    }
    auto* source =
        dynamic_cast<Quendal::Widget_Label*>(_widget(300 + GameSettings::getCollectibleTextureIndex(collectible)));
    if (source != nullptr) label.mBGTexture = source->mBGTexture;
}

}  // namespace Tovik
