// What every storyline's play screen does around its character the same
// way: the collectible's icon, the invisible button over the character, a
// tap on it, the camera's look at him and the filter on idle remarks.

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Interactive/Collectible.h"
#include "Interactive/InteractiveObject.h"
#include "World/GameConstants.h"
#include "World/World.h"

namespace Tovik {

using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

// How long the look at the character holds before the camera goes home:
// longer when the level is much taller than the view.
const float kFocusHold = 1.5f;
const float kFocusHoldTall = 3.0f;
const float kTallMargin = 5.0f;
const float kFocusReturn = 2.5f;
// Taps on the character wait this long after the return has begun.
const float kFocusTapBlock = 2.25f;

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
        auto* source =
            dynamic_cast<Quendal::Widget_Label*>(_widget(300 + GameSettings::getCollectibleTextureIndex(collectible)));
        if (source != nullptr) label->mBGTexture = source->mBGTexture;
        label->mVisible = false;
    }
}

void Screen_Game::_placeCharacterButton(const Vector2& worldCentre, const Vector2& cells) {
    Quendal::Widget* button = _widget(240);
    if (button == nullptr || mWorld == nullptr || mCamera == nullptr) return;
    const Vector2 size = _worldSizeToScreenSize(cells * mWorld->mCellSize);
    // A widget's position is its centre; the position setter refreshes the
    // box the touch is tested against, so the size goes first.
    button->setBaseSize(size);
    button->setLocalPosition(_worldToScreen(worldCentre));
}

bool Screen_Game::_tapCharacter(SkeletonActor* character, bool& tapPlaying) {
    if (character == nullptr || mHasWon || mHasLost || mTitleTimer > 0.0f || mFocusTimer > 0.0f || mIsTalking ||
        tapPlaying) {
        return false;
    }
    character->playAnimationFromGroup("IdleTap", SkeletonActor::AS_SOUND_ON, Quendal::APM_ONCE, 1, true);
    tapPlaying = true;
    return true;
}

void Screen_Game::_focusOnStoryCharacter(SkeletonActor* character, bool stay) {
    if (character == nullptr || _isBonusLevel() || mWorld == nullptr || mCameraController == nullptr) return;
    const Vector2 target = mWorld->getPortalPosition();
    if (stay) {
        _focusOnPosition(target, TK::GRELM_FOCUS_ZOOM_FACTOR, TK::GRELM_FOCUS_ZOOM_DURATION, 0.0f, true);
        return;
    }
    const float worldHeight = mWorld->mBounds.Max.Y - mWorld->mBounds.Min.Y;
    const float hold = worldHeight > mCameraHomeSize.Y + kTallMargin ? kFocusHoldTall : kFocusHold;
    _focusOnPosition(target, TK::GRELM_FOCUS_ZOOM_FACTOR, kFocusReturn, hold, false);
    mFocusTimer = hold + kFocusTapBlock;
}

bool Screen_Game::_idleEventAllowed(SkeletonActor* character, bool force) const {
    if (character == nullptr) return false;
    if (character->isCurrentAnimationMemberOfGroup("Win")) return false;
    if (force) return true;
    return !character->isCurrentAnimationMemberOfGroup("IdleVariation") &&
           !character->isCurrentAnimationMemberOfGroup("IdleTap");
}

}  // namespace Tovik
