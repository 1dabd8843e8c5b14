/*
 * Ties a level character to a screen button and decides when it may react, draw the camera to the
 * goal or be interrupted by a remark. Nothing is stored here: every method works on the
 * Screen_Game and character it is handed. focus and tap are linked through the screen's
 * mFocusTimer, which a passing focus sets and tap reads; nothing here counts it down.
 */
#include "Flow/StoryCharacterControls.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Flow/Screen_Game.h"
#include "Graphics/GUI/Widget.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"

namespace Tovik {

using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

const int kCharacterButton = 240;
const float kFocusReturn = 2.5f;
const float kFocusBlockAfterHold = 2.25f;

}  // namespace

void StoryCharacterControls::placeButton(Screen_Game& screen, SkeletonActor* character, const Vector2& offset,
                                         const Vector2& cells) {
    // On an early return the button keeps its last position and size; it is not hidden.
    if (character == nullptr || screen.mWorld == nullptr || screen.mCamera == nullptr || !screen.mLevelLoaded) return;
    Quendal::Widget* button = screen._widget(kCharacterButton);
    if (button == nullptr) return;
    const World& world = *screen.mWorld;
    const Vector2 cell = world.mGrid != nullptr ? Vector2(world.mGrid->mCellWidthAbs, world.mGrid->mCellHeightAbs)
                                                : Vector2(world.mCellSize, world.mCellSize);
    // Place and size both come from world units, so a camera move or zoom leaves the button stale
    // until the next call.
    button->setLocalPosition(screen._worldToScreen(character->getPosition() + offset));
    button->setBaseSize(screen._worldSizeToScreenSize(Vector2(cells.X * cell.X, cells.Y * cell.Y)));
}

bool StoryCharacterControls::tap(Screen_Game& screen, SkeletonActor* character, bool tapPlaying) {
    if (character == nullptr || tapPlaying || screen.mHasWon || screen.mHasLost || screen.mIsTalking) return false;
    if (screen.mTitleTimer > 0.0f || screen.mFocusTimer > 0.0f) return false;
    character->playAnimationFromGroup("IdleTap", SkeletonActor::AS_SOUND_ON, Quendal::APM_ONCE, 1, true);
    return true;
}

float StoryCharacterControls::focusHold(float worldHeight, float homeViewHeight) {
    // The comparison is strict: 25 over a home view of 20 still holds 1.5 s, 25.5 holds 3 s.
    return worldHeight - homeViewHeight > 5.0f ? 3.0f : 1.5f;
}

void StoryCharacterControls::focus(Screen_Game& screen, SkeletonActor* character, bool stay) {
    if (character == nullptr || screen.mWorld == nullptr || screen.mCameraController == nullptr) return;
    if (screen._isBonusLevel()) return;
    const Vector2 target = screen.mWorld->getPortalPosition();
    if (stay) {
        // Returns before mFocusTimer is touched, so a focus that stays does not itself block taps.
        screen._focusOnPosition(target, TK::GRELM_FOCUS_ZOOM_FACTOR, TK::GRELM_FOCUS_ZOOM_DURATION, 0.0f, true);
        return;
    }
    const Quendal::AABB& bounds = screen.mWorld->mBounds;
    const float hold = focusHold(bounds.Max.Y - bounds.Min.Y, screen.mCameraHomeSize.Y);
    screen._focusOnPosition(target, TK::GRELM_FOCUS_ZOOM_FACTOR, kFocusReturn, hold, false);
    // Blocks tap for 3.75 s after a 1.5 s hold, or 5.25 s after 3 s.
    screen.mFocusTimer = hold + kFocusBlockAfterHold;
}

bool StoryCharacterControls::idleEventAllowed(SkeletonActor* character, bool force) {
    if (character == nullptr) return false;
    // Tested before force, so even a forced remark cannot cut into a win.
    if (character->isCurrentAnimationMemberOfGroup("Win")) return false;
    if (force) return true;
    return !character->isCurrentAnimationMemberOfGroup("IdleVariation") &&
           !character->isCurrentAnimationMemberOfGroup("IdleTap");
}

}  // namespace Tovik
