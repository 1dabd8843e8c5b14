// The receiving side of the spout: drains, connectors and the spray device.

#include "Interactive/Spout.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Interactive/FluidConverter.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* kSpoutIntakeTag = "Tovik";
const float kIntakeDegreesToRadians = 0.017453292f;
const float kDefaultEmitterAngle = 3.1415927f;
const int kIntakeAnimationEnded = 4;
const float kBlastPower = 4000.0f;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream in(text);
    std::string word;
    while (in >> word) list.push_back(word);
    return list;
}

std::string wordAt(const std::vector<std::string>& list, size_t i) {
    return i < list.size() ? list[i] : std::string();
}

// Plays name unless the sprite already plays it.
void playIfNew(Sprite* sprite, const std::string& name) {
    if (sprite == nullptr) return;
    const SharedPtr<SpriteAnimation>& current = sprite->getCurrentAnimation();
    const std::string playing = current ? current->getName() : std::string();
    if (playing != name) sprite->playAnimation(name);
}

}  // namespace

// An active drain swallows whatever hits it outside the vacuum shape, and an active connector lets
// _connectorTakes decide. Otherwise, as on an inactive spout or a hit on the vacuum shape, the
// particle gets the ordinary collision response and consumed stays false, so mParticlesTaken
// doesn't count it.
void Spout::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                bool& consumed) {
    consumed = false;
    const bool intake = mActive && shapeIndex != mVacuumShapeIndex;
    if (intake && mSpoutType == ST_DRAIN) {
        consumed = true;
    } else if (intake && mSpoutType == ST_CONNECTOR) {
        _connectorTakes(particle, consumed);
    } else {
        _handleCollision(fluids, particle, shapeIndex);
    }
    if (consumed) mParticlesTaken += 1;
}

// A connector passes the particle to the spout whose percentage range holds
// a roll of 0..99, as the converter's fluid when one is linked. Black ooze
// clogs a connector with a vacuum for good, but particles still pass.
void Spout::_connectorTakes(const ParticleDescription& particle, bool& consumed) {
    FluidParticleSet* set = mFluids != nullptr ? mFluids->getParticlesForFluid(particle.fluid) : nullptr;
    if (set == nullptr || particle.index < 0 || particle.index >= set->mCapacity) return;
    const float temperature = set->mTemperature[particle.index];
    if (particle.fluid == TK::FT_BlackOoze && hasVacuum()) {
        // mBlocked lets only the first ooze particle play the break animations, stop the vacuum
        // and tell the listener; later ooze skips this block.
        if (!mBlocked) {
            mBlocked = true;
            for (const ParticlotronPiece& piece : mPieces) playIfNew(_backgroundSprite(piece.spriteIndex), piece.breakAnimation);
            mVacuumOn = false;
            if (mVacuumSwitchedCallback) {
                World::FanStateChange record = {this, mVacuumBlows ? 0 : 1, false};
                mVacuumSwitchedCallback->invoke(&record);
            }
        }
        // Ooze is marked consumed before the routing, so it still counts as taken when the chosen
        // spout accepts nothing and the method returns early.
        consumed = true;
    }
    const int r = std::rand() % 100;
    for (size_t i = 0; i < mConnectedSpouts.size(); ++i) {
        // Both ends belong to the range: with 0..49 and 50..99, a roll of 49 goes to the first
        // spout and 50 to the second. mConnectedRanges must match mConnectedSpouts entry for
        // entry. Where ranges overlap the earlier spout wins, because the loop stops at its first
        // match.
        if (r < mConnectedRanges[i].first || r > mConnectedRanges[i].second) continue;
        const int fluid = _convertedFluid(particle.fluid);
        // A spout that accepts nothing ends the attempt: no other spout is tried, the generator
        // gets no offer, and consumed keeps the value it had.
        if (mConnectedSpouts[i]->addParticles(fluid, 1, temperature) == 0) return;
        const float a = getLocalAngle();
        const Vector2 position = getWorldPosition() + Vector2(std::sin(a), -std::cos(a)) * getLocalScale().Y;
        _notify(position, -1, 0.0f);
        consumed = true;
        break;
    }
    // Reached after a successful hand-over and also when no range holds the roll, for instance a
    // roll of 90 with ranges that end at 79.
    _offerToGenerator(_convertedFluid(particle.fluid), temperature, consumed);
}

// The device ends in two stages. This one starts the break animations and switches the spout and
// its emitter off; mDead and the explosion wait until _particlotronSpriteCallback hears that the
// break animation has finished.
void Spout::_breakParticlotron() {
    for (const ParticlotronPiece& piece : mPieces) playIfNew(_backgroundSprite(piece.spriteIndex), piece.breakAnimation);
    mActive = false;
    if (mEmitter != nullptr) mEmitter->mActive = false;
}

// While fed the device shoots for half a second: emitter on, pieces on their
// shoot animations; then back to idle.
void Spout::_updateParticlotron(float dt) {
    // The emitter is set from the timer before the step is subtracted, the animations after it.
    // With 0.01 s left and a step of 0.016 s, the emitter stays on for this update while the
    // pieces already go idle; it goes off on the next one.
    if (mEmitter != nullptr) mEmitter->mActive = mShootTimer > 0.0f;
    if (mShootTimer > 0.0f) mShootTimer -= dt;
    for (const ParticlotronPiece& piece : mPieces) {
        playIfNew(_backgroundSprite(piece.spriteIndex), mShootTimer > 0.0f ? piece.shootAnimation : piece.idleAnimation);
    }
}

void Spout::_particlotronSpriteCallback(void* parameters) {
    const SpriteCallbackParameters* event = static_cast<SpriteCallbackParameters*>(parameters);
    if (event == nullptr) return;
    Logger::printf(kSpoutIntakeTag, Logger::SEV_DEBUG, "[%d]\n", event->event);
    if (event->event != kIntakeAnimationEnded || mPieces.empty() || !event->animation || mDead) return;
    // The first piece stands for the whole device: its break animation's name decides, whichever
    // sprite reports the event.
    if (event->animation->getName() != mPieces[0].breakAnimation) return;
    // Set before the world is checked, so a spout without a world still dies, just without the
    // explosion.
    mDead = true;
    if (mWorld == nullptr) return;
    const Vector2 size = mBoundingBox.Max - mBoundingBox.Min;
    mWorld->goExplosion(getWorldMouthPosition(0.0f), std::max(size.X, size.Y), kBlastPower, true, false);
}

void Spout::_readParticleEmitter(const PropertyList& properties) {
    const Property* p = properties.getValueForKey("ParticleEmitter");
    if (p == nullptr) return;
    const std::string path = p->asString();
    // Checked before the old emitter is deleted, so a refused name leaves the present emitter in
    // place.
    if (!Quendal::StringHelper::isSafeVirtualPath(path)) {
        Logger::printf(kSpoutIntakeTag, Logger::SEV_ERROR, "Spout: refused emitter file name '%s'\n", path.c_str());
        return;
    }
    delete mEmitter;
    mEmitter = new ParticleEmitter(0);
    mEmitter->loadFromXML(path, SharedPtr<Callback>());
    addChild(mEmitter);
    mEmitter->setLocalPosition(mOffsetToMouth);
    const Property* angle = properties.getValueForKey("EmitterAngle");
    mEmitter->setLocalAngle(angle != nullptr ? angle->asFloat() * kIntakeDegreesToRadians : kDefaultEmitterAngle);
}

// Lists are matched by position: the second index goes with the second word of each animation
// list, and a missing word gives an empty name. An index without a sprite is kept for now, since
// _checkSpriteIndices judges it later.
void Spout::_readParticlotronSprites(const PropertyList& properties) {
    const Property* p = properties.getValueForKey("ParticlotronSprites");
    if (p == nullptr) return;
    auto names = [&](const char* key) {
        const Property* list = properties.getValueForKey(key);
        return list != nullptr ? words(list->asString()) : std::vector<std::string>();
    };
    const std::vector<std::string> idle = names("IdleAnimation");
    const std::vector<std::string> shoot = names("ShootAnimation");
    const std::vector<std::string> broken = names("BreakAnimation");
    const std::vector<std::string> indices = words(p->asString());
    for (size_t i = 0; i < indices.size(); ++i) {
        int index = 0;
        // The %i format also reads hexadecimal and octal, so "010" means 8; a word that is no
        // number leaves index at 0.
        std::sscanf(indices[i].c_str(), "%i", &index);
        mPieces.push_back(ParticlotronPiece{index, wordAt(idle, i), wordAt(shoot, i), wordAt(broken, i)});
        Sprite* sprite = _backgroundSprite(index);
        if (sprite != nullptr) sprite->setCallback(makeCallback(this, &Spout::_particlotronSpriteCallback));
    }
}

// Sprite indices from content can only be judged once every sprite of the
// file is known; one without a sprite is logged and forgotten.
void Spout::_checkSpriteIndices() {
    const int count = static_cast<int>(mBackgroundSprites.size());
    auto refuse = [&](const char* key, int index) {
        Logger::printf(kSpoutIntakeTag, Logger::SEV_ERROR, "Spout: '%s' %s %d has no sprite; ignored\n",
                       mObjectFile.c_str(), key, index);
    };
    if (mValveIndex >= count) {
        refuse("ValveIndex", mValveIndex);
        mValveIndex = -1;
    }
    if (mDrainSprite >= count) {
        refuse("DrainSprite", mDrainSprite);
        mDrainSprite = -1;
    }
    Sprite* drain = _backgroundSprite(mDrainSprite);
    if (drain != nullptr) drain->setCallback(makeCallback(this, &Spout::_particlotronSpriteCallback));
    for (size_t i = 0; i < mPieces.size();) {
        Sprite* sprite = _backgroundSprite(mPieces[i].spriteIndex);
        if (sprite == nullptr) {
            refuse("ParticlotronSprites entry", mPieces[i].spriteIndex);
            // After an erase the next piece moves into slot i, so i must not advance or that piece
            // would go unchecked. If the first piece goes, its successor becomes mPieces[0], whose
            // break animation then decides when the device dies.
            mPieces.erase(mPieces.begin() + static_cast<long>(i));
            continue;
        }
        sprite->setCallback(makeCallback(this, &Spout::_particlotronSpriteCallback));
        ++i;
    }
}

}  // namespace Tovik
