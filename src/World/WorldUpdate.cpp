// The frame update of a loaded level: preUpdate once per display frame,
// update once per fixed step, postUpdate once per display frame.

#include "World/World.h"

#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/TemperatureRay.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameState.h"
#include "World/IndexGrid.h"
#include "World/WorldCharacter.h"

#include <algorithm>
#include <cstring>

namespace Tovik {

using Quendal::ParticleSet;

namespace {

// Objects are held in the kind lists as pointers of their own classes, which
// this file knows only by name. Every object class derives from
// InteractiveObject alone (through Node, its only base), so an object has one
// address whatever class it is seen as, and the address identifies it.
bool sameObject(const void* held, const InteractiveObject* object) { return held == static_cast<const void*>(object); }

template <typename T>
void eraseObject(std::vector<T*>& list, const InteractiveObject* object) {
    list.erase(std::remove_if(list.begin(), list.end(), [object](T* held) { return sameObject(held, object); }),
               list.end());
}

// Effect particles marked to fall are pulled down by a fixed force each step.
void applyEffectGravity(ParticleSet& set) {
    for (int i = 0; i <= set.mHighestIndex; ++i) {
        Quendal::Particle& p = set.mParticles[size_t(i)];
        if (p.mAlive && p.mUserFlag) p.mForce.Y += -10.0f;
    }
}

}  // namespace

void World::preUpdate(float dt) {
    if (mFluids == nullptr) return;
    mFluids->updatePerFrame(dt);
    if (mVisBlockRedraw != nullptr && mVisBlockRedraw->mData != nullptr) {
        std::memset(mVisBlockRedraw->mData, 0,
                    sizeof(int) * size_t(mVisBlockRedraw->mWidth) * size_t(mVisBlockRedraw->mHeight));
    }
    _processTouchQueue();
    for (size_t i = 0; i < mObjects.size(); ++i) mObjects[i]->preUpdate(dt);
}

void World::update(float dt) {
    if (mFluids == nullptr) return;
    mFluids->update(dt);
    mLevelTime += dt;
    for (int pass = 0; pass < 2; ++pass) {
        mFluids->applyParticleConstraints();
        _resolveParticleCollisions();
    }
    _resolveObjectCollisions();
    _updateObjects(dt);
    _updateEffectParticles(dt);
    mSplashTimer += dt;
    _updateAmbientEffects(dt);
    _updateLoopingSounds(dt);
    mSimTime += dt;
    mGameState->update(dt);
}

void World::postUpdate(float dt) {
    if (mFluids == nullptr) return;
    _updateTemperatureRays(dt);
    WorldCharacter* const actors[] = {mHeroActor, mVillainActor, mAgentActor, mPortalDoorActor};
    for (WorldCharacter* actor : actors) {
        if (actor != nullptr) actor->update(dt);
    }
    _updateWindRibbons(dt);
    _updateIceGlints(dt);
    mFanRibbonTimer = dt;
    // Once per frame however many steps ran: only the blocks changed since
    // preUpdate are flagged.
    createPolygonsForGrid();
}

void World::setAccelerometer(const Quendal::Vector2& v) {
    if (mFluids != nullptr) mFluids->mGravityDirection = v;
}

// The object pass of a step, then the removal of the objects found dead in
// it. Objects set dead later in the step are found by the next pass.
void World::_updateObjects(float dt) {
    std::vector<int> deadPositions;
    bool recheck = false;
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        object->update(dt);
        if (object->mDead) deadPositions.push_back(int(i));
        // The first ray that asks settles it for this pass; later rays are
        // checked by the re-check itself.
        if (!recheck && object->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY)
            recheck = _rayOf(object)->worldRecheckForCorruptions();
    }
    if (recheck) _recheckTemperatureRays();
    _removeDeadObjects(deadPositions);
}

// From the last position to the first, so that the earlier positions stay
// valid while the list shrinks.
void World::_removeDeadObjects(std::vector<int>& deadPositions) {
    for (size_t k = deadPositions.size(); k-- > 0;) {
        const int position = deadPositions[k];
        InteractiveObject* object = mObjects[size_t(position)];
        mObjects.erase(mObjects.begin() + position);
        _forgetObject(object);
    }
}

void World::_forgetObject(InteractiveObject* object) {
    if (object->getParent() != nullptr) object->getParent()->removeChild(object);
    while (object->getFirstChild() != nullptr) object->removeChild(object->getFirstChild());

    // A finger that held the object goes on digging.
    for (auto& entry : mTouchOwners) {
        if (entry.second.owner == object) {
            entry.second.kind = TouchOwner::TO_DIGGING;
            entry.second.owner = nullptr;
        }
    }
    for (size_t i = 0; i < mObjects.size(); ++i) mObjects[i]->notifyObjectDestroyed(object);

    // Every other place the world keeps the object, so that nothing is left
    // pointing at it once it is deleted.
    eraseObject(mBombs, object);
    eraseObject(mIcyHots, object);
    eraseObject(mGoals, object);
    eraseObject(mStarSeeds, object);
    eraseObject(mStarSeedsFull, object);
    eraseObject(mGoalFeedSpouts, object);
    eraseObject(mAnimatedSwitches, object);
    for (auto it = mSwitchAnims.begin(); it != mSwitchAnims.end();) {
        it = sameObject(it->first, object) ? mSwitchAnims.erase(it) : std::next(it);
    }
    if (sameObject(mEvilObject, object)) mEvilObject = nullptr;
    if (sameObject(mWaterBalloon, object)) mWaterBalloon = nullptr;
    if (sameObject(mPuffkinVacuum, object)) mPuffkinVacuum = nullptr;
    mGameState->_notifyObjectDestroyed(object);

    delete object;
}

void World::_updateEffectParticles(float dt) {
    if (mEffectParticles != nullptr) {
        mEffectParticles->updateParticles(dt);
        applyEffectGravity(*mEffectParticles);
    }
    if (mTopParticles != nullptr) {
        mTopParticles->updateParticles(dt);
        applyEffectGravity(*mTopParticles);
    }
    if (mCoalGlowParticles != nullptr) mCoalGlowParticles->updateParticles(dt);
    if (mPortalDoorEmitter != nullptr) mPortalDoorEmitter->update(dt);
}

}  // namespace Tovik
