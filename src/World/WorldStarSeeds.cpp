// The level objects that report to the world as they are made: star seeds
// (to the world and the game state), bombs and collectibles; the algae that
// algae hiders grow while the level loads; and the digging finger that the
// sludge gnomes' eyes follow.

#include "World/World.h"

#include "Interactive/AlgaeHider.h"
#include "Interactive/Bomb.h"
#include "Interactive/Collectible.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>

namespace Tovik {

using Quendal::makeCallback;

void World::_installStarAndSwitchCallbacks(InteractiveObject* object) {
    switch (object->mObjectType) {
        case InteractiveObject::OT_STAR_SEED: {
            StarSeed* seed = static_cast<StarSeed*>(object);
            seed->mStateListener = makeCallback(this, &World::_starSeedStateChangeCallback);
            if (mGameState != nullptr) seed->mGoalListener = makeCallback(mGameState, &GameState::_starChangeCallback);
            break;
        }
        case InteractiveObject::OT_BOMB:
            static_cast<Bomb*>(object)->mStateCallback = makeCallback(this, &World::_bombStateChangeCallback);
            break;
        case InteractiveObject::OT_SWITCH:
            static_cast<Switch*>(object)->mStateCallback = makeCallback(this, &World::_switchStateChangeCallback);
            break;
        case InteractiveObject::OT_COLLECTIBLE:
            static_cast<Collectible*>(object)->mCollectedListener =
                makeCallback(this, &World::_collectibleCollected);
            break;
        default:
            break;
    }
}

// The hider takes the empty cells inside its shapes, bottom row first; when
// they are too few, the empty cells nearest its centre, one search at a
// time, until a search finds none. The hider answers false on the offer
// that fills it, yet keeps that cell: it grows algae like the others, or a
// hider of "AlgaeCount" n would hide only n - 1 cells.
void World::_addAlgaeHiderAlgaeDots(AlgaeHider* hider) {
    if (mGrid == nullptr || mMaterialGrid == nullptr || !hider->mBoundingBox.Valid) return;
    const int wanted = hider->mAlgaeCount;
    int grown = 0;
    const auto grow = [this](const GridCell& cell) {
        MaterialInfo& info = mMaterialGrid->mData[cell.X + cell.Y * mMaterialGrid->mWidth];
        info.mMaterial = uint8_t(TK::MT_Algae);
        info.mAlgaeFeed = 0;
        _addAlgaeDot(cell);
    };
    const GridCell a = mGrid->getCellForPos(hider->mBoundingBox.Min);
    const GridCell b = mGrid->getCellForPos(hider->mBoundingBox.Max);
    const int left = std::min(a.X, b.X), right = std::max(a.X, b.X);
    const int top = std::min(a.Y, b.Y), bottom = std::max(a.Y, b.Y);
    bool open = true;
    for (int row = bottom; row >= top && open; --row) {
        for (int column = left; column <= right && open; ++column) {
            const GridCell cell(column, row);
            int shape = -1;
            if (mMaterialGrid->mData[column + row * mMaterialGrid->mWidth].mMaterial != TK::MT_Empty ||
                !hider->contains(mGrid->getCellPos(cell), shape)) {
                continue;
            }
            const size_t held = hider->mCells.size();
            open = hider->addAlgae(cell);
            if (hider->mCells.size() > held) {
                grow(cell);
                grown += 1;
            }
            if (!open) grown = wanted;
        }
    }
    const GridCell centre = mGrid->getCellForPos(hider->mBoundingBox.getCenter());
    while (grown < wanted) {
        const GridCell empty = _getClosestGridCell(centre, 20, TK::MT_Empty);
        if (empty == centre) break;
        const size_t held = hider->mCells.size();
        const bool room = hider->addAlgae(empty);
        if (hider->mCells.size() > held) {
            grow(empty);
            grown += 1;
        }
        if (!room) break;
    }
}

void World::_trackFingerOnStars(const TouchEvent& e) {
    for (StarSeed* seed : mStarSeeds) {
        if (e.type == TouchEvent::TE_UP) {
            seed->untrackPlayerFinger();
        } else {
            seed->trackPlayerFinger(e.position);
        }
    }
}

}  // namespace Tovik
