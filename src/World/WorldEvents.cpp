// Object event wiring: the handlers the loader installs on the level objects
// turn their reports into sounds, effect particles, the world's own
// bookkeeping and notices to the game state; and the two questions the game
// state asks of the world's fluid sources.
//
// Random draws: randomRange(a, b) = a + (rand() % 10001) x ((b - a) / 10000), one
// rand() per use, made in the order the fields are listed; a particle that
// finds its set missing or full is skipped with the field writes after it.

#include "World/World.h"

#include "Data/SharedNames.h"
#include "Flow/Screen_Game.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Interactive/Collectible.h"
#include "Interactive/Door.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Spout.h"
#include "Interactive/Switch.h"
#include "Interactive/WaterBalloon.h"
#include "Math/Random.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::randomSpin;
using Quendal::randomRange;
using Quendal::randomUnit;
using Quendal::SharedPtr;
using Quendal::SoundEffectInstance;
using Quendal::SoundManager;
using Quendal::Vector2;

namespace {

const char* const kEventTag = "SVK";

// π / 180, radians per degree: 180 x 0.017453292 is about 3.14159.
const float kDegrees = 0.017453292f;

// Texture numbers of the particle list.
const int kTexturePuff = 36;
// First of nine consecutive numbers: the spout report adds rand() % 9, giving 37 to 45.
const int kTextureSprayFirst = 37;
const int kTextureGnomeDead = 47;
const int kTextureSludgeGnomeDead = 48;
const int kTextureGnomeDeadCircle = 49;
// First of three consecutive numbers, 74 to 76, picked by rand() % 3.
const int kTextureIcyBubbleFirst = 74;

// Sound groups.
const int kSoundStarFilled = 10;
const int kSoundSteamStarFilled = 11;
const int kSoundStarDead = 12;
const int kSoundStarPartial = 13;
// The fluid number is added to this, so each fluid has a start group of its own: fluid 2 plays
// group 82.
const int kSoundSpoutStartFirst = 80;
const int kSoundBalloonPop = 200;
const int kSoundBalloonSteam = 201;

// Seconds a spout's looping sound keeps playing after its last particle, and
// the ambient suction sound after a vacuum spout's.
const float kSpoutSoundHold = 0.3f;
const float kAmbientSoundHold = 0.25f;

// Balloon reports: 0 to 2 and 6 to 12 are pops; the others (particles
// added, a balloon leaving its spout) are the balloon's own business.
bool isPopReason(int reason) { return (reason >= 0 && reason <= 2) || (reason >= 6 && reason <= 12); }

// Lies outside both pop ranges, so one report either drips or pops, never both.
const int kBalloonFilledAtSpout = 4;

// Three loudness bands by particle count: 0 to 10 give 0, 11 to 25 give 1, 26 and more give 2.
int popSoundIndex(int particles) { return particles < 11 ? 0 : (particles < 26 ? 1 : 2); }

// Guards every index that arrives in a report before it is used on a vector; an empty vector
// accepts none.
bool validSlot(int index, size_t size) { return index >= 0 && size_t(index) < size; }

SoundManager* sounds() { return SoundManager::getInstancePtr(); }

}  // namespace

// Returns the particle's index in the set, or -1 when the set is missing or takes no more. Callers
// that go on to write particle fields must test for -1 first. The step from previous to position
// gives the particle its motion, so callers aim it by placing previous on the opposite side.
int World::_addEffectParticle(Quendal::ParticleSet* set, const Vector2& position, const Vector2& previous,
                              float angle, float size, float life, float spin, int texture) {
    if (set == nullptr) return -1;
    int index = -1;
    if (!set->addParticle(1.0f, position, previous, angle, Vector2(size, size), Vector2(), Vector2(), life, spin,
                          texture, index)) {
        return -1;
    }
    return index;
}

// Event 1 is the one that makes sound and particles; every event, once loading is over, still
// reaches the game state at the end.
void World::_spoutStateChangeCallback(void* parameters) {
    // A spout that pours while the level still loads makes no noise and
    // tells nobody.
    if (mPendingObjects > 0) return;
    const SpoutStateChange& record = *static_cast<SpoutStateChange*>(parameters);
    const int fluid = record.fluidType;
    if (record.event == 1) {
        // A muted spout or one without a fluid (-1) skips only the sound; the spray particle below
        // is drawn all the same.
        if (fluid != -1 && !record.mute && validSlot(fluid, mSpoutSoundVolumes.size())) {
            // The stored value is the hold time left. While particles keep coming it is set back
            // to 0.3 each time and stays above 0, so the start sound plays once per pour and not
            // once per particle.
            if (!(mSpoutSoundVolumes[size_t(fluid)] > 0.0f))
                sounds()->playSoundFromGroup(kSoundSpoutStartFirst + fluid, 1.0f, 1.0f);
            mSpoutSoundVolumes[size_t(fluid)] = kSpoutSoundHold;
        }
        const Vector2 previous = record.position + Vector2(randomRange(-0.1f, 0.1f), randomRange(-0.1f, 0.1f));
        // The draws go into locals, one statement each, because C++ leaves the evaluation order of
        // function arguments open and the sequence of random numbers would otherwise depend on the
        // compiler.
        const float angle = float(std::rand() % 360);
        const float size = randomRange(0.75f, 1.25f);
        const float life = randomRange(0.75f, 1.25f);
        const float spin = randomSpin(30, 30, kDegrees);
        const int texture = kTextureSprayFirst + std::rand() % 9;
        _addEffectParticle(mEffectParticles, record.position, previous, angle, size, life, spin, texture);
        if (record.converter != nullptr) _addConverterPuff(*record.converter);
        if (record.hasVacuum && !record.mute && fluid != TK::FT_Steam) mAmbientSoundTimer = kAmbientSoundHold;
    }
    // Outside the event test on purpose of order: sounds and timers are already up to date when
    // the game state hears of the spout.
    if (mGameState != nullptr) mGameState->_notifySpoutActivity(record.spout);
}

// A converter turning out water puffs white smoke; other fluids do not.
void World::_addConverterPuff(FluidConverter& converter) {
    // Drawn before the fluid test, so a converter that does not puff still uses up these two
    // random numbers.
    const Vector2 d(randomRange(-0.1f, 0.1f), randomRange(-0.1f, 0.1f));
    // An empty fluid list passes as water: getCurrentFluid is asked only when the list holds
    // something.
    if (!converter.mFluidList.empty() && converter.getCurrentFluid() != TK::FT_Water) return;
    const Vector2 position = converter.getWorldPosition();
    // Direction of d in degrees, turned by a quarter: d = (0, 0.1) gives 90 + 90 = 180.
    const float angle = std::atan2(d.Y, d.X) * 57.295776f + 90.0f;
    const float size = randomRange(1.0f, 1.75f);
    const float life = randomRange(1.0f, 1.5f);
    // With previous at position + d the puff moves against d.
    const int puff = _addEffectParticle(mEffectParticles, position, position + d, angle, size, life, 0.0f, kTexturePuff);
    if (puff >= 0) mEffectParticles->mParticles[size_t(puff)].mUserFlag = false;
}

// A ring of c puffs flying outwards from the seed.
void World::_addStarRing(const Vector2& position, int count, float radius) {
    for (int i = 0; i < count; ++i) {
        // Even spacing over the full circle: a count of 10 puts the puffs 36 degrees apart. A
        // count of 0 never reaches the division.
        const float a = 2.0f * float(M_PI) * float(i) / float(count);
        // previous sits opposite the flight direction. For i = 0 and radius 0.8 it lies 0.8 to the
        // left in X, so the puff flies towards larger X.
        const Vector2 previous = position - Vector2(std::cos(a), std::sin(a)) * radius;
        _addEffectParticle(mEffectParticles, position, previous, 180.0f, 2.5f, 0.6f, 0.0f, kTexturePuff);
    }
}

// One large gnome particle that swells and fades, then five small circles around it. Without a
// particle set it leaves before any random number is drawn.
void World::_addDeadGnome(const StarSeedStateChange& record) {
    if (mEffectParticles == nullptr) return;
    const Vector2& p = record.position;
    // previous has the smaller Y, so the gnome drifts slowly towards larger Y.
    const Vector2 previous = p + Vector2(0.0f, randomRange(-0.075f, -0.05f));
    const float size = randomRange(3.0f, 4.0f);
    const float life = randomRange(1.15f, 1.25f);
    const int texture = record.gnomeType == 2 ? kTextureSludgeGnomeDead : kTextureGnomeDead;
    const int gnome = _addEffectParticle(mEffectParticles, p, previous, 180.0f, size, life, 0.0f, texture);
    if (gnome >= 0) {
        Quendal::Particle& particle = mEffectParticles->mParticles[size_t(gnome)];
        particle.mUserFlag = false;
        particle.mFadeOutTime = 0.25f;
        // Swells while it fades: a gnome of size 3 ends at 7.5.
        particle.mEndSize = particle.mSize * 2.5f;
    }
    for (int i = 0; i < 5; ++i) {
        // The Y range is lopsided, -0.25 to 0.125, so more of the circles move towards larger Y
        // than towards smaller.
        const Vector2 puffPrevious = p + Vector2(randomRange(-0.15f, 0.15f), randomRange(-0.25f, 0.125f));
        const float puffSize = randomRange(1.0f, 2.0f);
        const float puffLife = randomRange(0.5f, 0.6f);
        _addEffectParticle(mEffectParticles, p, puffPrevious, 180.0f, puffSize, puffLife, 0.0f,
                           kTextureGnomeDeadCircle);
    }
}

// State 4 is a filled seed, 5 a dead one, and anything else counts as partly filled. The first two
// are final and take the seed off mStarSeedsFull; a partial report leaves the list alone.
void World::_starSeedStateChangeCallback(void* parameters) {
    const StarSeedStateChange& record = *static_cast<StarSeedStateChange*>(parameters);
    // A seed that is not listed is no error; the list then stays as it is.
    const auto forgetSeed = [this, &record] {
        auto it = std::find(mStarSeedsFull.begin(), mStarSeedsFull.end(), record.seed);
        if (it != mStarSeedsFull.end()) mStarSeedsFull.erase(it);
    };
    if (record.state == 4) {
        _addStarRing(record.position, 10, 0.8f);
        if (record.allowedFluid == 0) {
            sounds()->playSoundFromGroup(kSoundSteamStarFilled, 1.0f, 1.0f);
        } else {
            // Fluid 2 shares the ordinary sound but passes 0.6 instead of 1 as the last argument.
            sounds()->playSoundFromGroup(kSoundStarFilled, 1.0f, record.allowedFluid == 2 ? 0.6f : 1.0f);
        }
        forgetSeed();
    } else if (record.state == 5) {
        // Set through the class, not an instance, so it needs no pointer to the running screen.
        Screen_Game::mStarseedDead = true;
        _addDeadGnome(record);
        sounds()->playSoundFromGroup(kSoundStarDead, 1.0f, 1.0f);
        // Adds to column 3 in the row whose column 2 holds event name 1; the name is bound to the
        // question mark and not pasted into the condition.
        Quendal::DatabaseManager::incrementValue(
            Quendal::MAIN_DATABASE_ID, TK::PlayerDataColumns[0], TK::PlayerDataColumns[3],
            TK::PlayerDataColumns[2] + " = ?",
            Quendal::DatabaseValues{Quendal::DatabaseValue(TK::PlayerDataEventNames[1])});
        forgetSeed();
    } else {
        // A smaller version of the filled ring: 3 puffs, 120 degrees apart, at radius 0.5.
        _addStarRing(record.position, 3, 0.5f);
        sounds()->playSoundFromGroup(kSoundStarPartial, 1.0f, 1.0f);
    }
}

// State 2 enters the bomb in the world's list, state 3 sets off the explosion with the report's
// own radius and power; other states are ignored.
void World::_bombStateChangeCallback(void* parameters) {
    const BombStateChange& record = *static_cast<BombStateChange*>(parameters);
    if (record.state == 3) {
        _goExplosion(record.position, record.radius, record.power, record.bomb, false, false);
    } else if (record.state == 2) {
        mBombs.push_back(record.bomb);
    }
}

// The switch sound runs while any switch is on; a flip switch flashes three
// times as it engages.
void World::_switchStateChangeCallback(void* parameters) {
    SwitchStateChange& record = *static_cast<SwitchStateChange*>(parameters);
    // Looked up once for both branches. Adding to the list may invalidate this iterator, so it
    // must not be used after the push_back below.
    auto listed = std::find(mAnimatedSwitches.begin(), mAnimatedSwitches.end(), record.switchObject);
    if (record.state == 0) {
        // All switches share one sound. A stopped one is started, a paused one resumed, and one
        // already playing is left alone, so a second switch does not restart it.
        if (mSwitchSound) {
            const SoundEffectInstance::State state = mSwitchSound->getState();
            if (state == SoundEffectInstance::SS_STOPPED) {
                mSwitchSound->play(1.0f);
            } else if (state == SoundEffectInstance::SS_PAUSED) {
                mSwitchSound->resume();
            }
        }
        // Each switch is listed once at most. The off branch removes a single entry and takes an
        // empty list to mean that no switch is moving, which a duplicate would upset.
        if (listed == mAnimatedSwitches.end()) mAnimatedSwitches.push_back(record.switchObject);
        // Assigning a fresh record also restarts the flashes of a switch that still had some to
        // go.
        if (record.switchObject->mSwitchType == Switch::ST_FLIP) mSwitchAnims[record.switchObject] = SwitchAnimInfo();
    } else if (record.state == 1 && listed != mAnimatedSwitches.end()) {
        mAnimatedSwitches.erase(listed);
        // The sound is silenced only with the last switch. It is paused, not stopped, so that the
        // next switch-on resumes it where it was.
        if (mAnimatedSwitches.empty() && mSwitchSound &&
            mSwitchSound->getState() == SoundEffectInstance::SS_PLAYING) {
            mSwitchSound->pause();
        }
    }
    // Told last and for every state, with the world's own list already updated.
    if (mGameState != nullptr) mGameState->_switchChangeCallback(&record);
}

void World::_collectibleCollected(void* parameters) {
    const CollectibleCollected& record = *static_cast<CollectibleCollected*>(parameters);
    Collectible* collectible = record.collectible;
    // State and position are recorded even when nobody has installed a callback.
    mCollectedState = 2;
    mCollectedPos = collectible->getWorldPosition();
    if (!mCollectedCallback) return;
    // Lives on the stack for the length of the call, so a receiver must copy what it wants to
    // keep.
    CollectedCallbackParameters collected;
    collected.collectibleId = collectible->mCollectibleID;
    collected.position = mCollectedPos;
    collected.spriteSize = collectible->getSpriteWorldSize();
    collected.color = collectible->mColor;
    mCollectedCallback->invoke(&collected);
}

// State 1 sends one bubble from a random point up to 0.5 either side of the object. Other states,
// or a missing set, return before any draw.
void World::_icyHotStateChangeCallback(void* parameters) {
    const IcyHotStateChange& record = *static_cast<IcyHotStateChange*>(parameters);
    if (record.state != 1 || mTopParticles == nullptr) return;
    // One draw in 0 to 1 serves both life and fade time, which keeps the two in a fixed ratio.
    const float q = float(std::rand() % 10001) / 10000.0f;
    const float x = record.position.X + randomRange(-0.5f, 0.5f);
    const float y = record.position.Y;
    // previous has the larger Y, so the bubble moves towards smaller Y, the upper rows of the
    // grid.
    const Vector2 previous(x, y + randomRange(0.02f, 0.04f));
    const float angle = float(std::rand() % 360) * kDegrees;
    const float size = randomRange(3.0f, 4.0f);
    const float life = 0.65f + 0.1f * q;
    const float spin = randomSpin(90, 90, kDegrees);
    const int texture = kTextureIcyBubbleFirst + std::rand() % 3;
    const int bubble = _addEffectParticle(mTopParticles, Vector2(x, y), previous, angle, size, life, spin, texture);
    if (bubble < 0) return;
    Quendal::Particle& particle = mTopParticles->mParticles[size_t(bubble)];
    particle.mUserFlag = false;
    // Always 1.5 times the life: q = 0.5 gives a life of 0.7 and a fade time of 1.05.
    particle.mFadeOutTime = 0.975f + 0.15f * q;
}

// Band of the whole load on group 200, and of its steam on group 201.
void World::_playBalloonPopSounds(const WaterBalloonCallbackParameters& record, int& lastIndex) {
    // lastIndex hands back the band played last, which is the steam's when there is any. 30
    // particles with 5 of steam play band 2 on group 200, then band 0 on group 201, and return 0.
    lastIndex = popSoundIndex(int(record.fluidTypes.size()));
    sounds()->playSoundSpecific(kSoundBalloonPop, lastIndex, 1.0f);
    const int steam = int(std::count(record.fluidTypes.begin(), record.fluidTypes.end(), int(TK::FT_Steam)));
    if (steam > 0) {
        lastIndex = popSoundIndex(steam);
        sounds()->playSoundSpecific(kSoundBalloonSteam, lastIndex, 1.0f);
    }
}

void World::_addBalloonBurst(const Vector2& position, float spread) {
    for (int i = 0; i < 10; ++i) {
        // The same draw feeds both size formulas: 5000 makes a large piece of 2.5 or, one time in
        // five, a small one of 0.625.
        const int draw = std::rand() % 10001;
        float size = 2.0f + float(draw) * (1.0f / 10000.0f);
        if (std::rand() % 5 == 0) size = 0.5f + 0.25f * float(draw) / 10000.0f;
        const Vector2 offset(randomRange(-0.2f, 0.2f), randomRange(-0.2f, 0.2f));
        const float angle = float(std::rand() % 360);
        const float life = randomRange(0.75f, 1.0f);
        const float spin = randomSpin(30, 30, kDegrees);
        // spread scales the offset and so the speed: pieces start with up to 0.2 per axis at
        // spread 1 and up to 0.4 at spread 2.
        const int piece = _addEffectParticle(mEffectParticles, position, position + offset * spread, angle, size,
                                             life, spin, kTexturePuff);
        if (piece >= 0) mEffectParticles->mParticles[size_t(piece)].mEndSize = Vector2(size, size) * 0.5f;
    }
}

// Half the filling reports drip a drop at the balloon's mouth.
void World::_addBalloonDrop(WaterBalloon& balloon) {
    if (std::rand() % 2 != 0) return;
    const Vector2 position = balloon.getMouthWorldPosition();
    const Vector2 previous = position + Vector2(randomRange(-0.1f, 0.1f), randomRange(-0.1f, 0.1f));
    const float angle = float(std::rand() % 360);
    const float size = randomRange(0.75f, 1.25f);
    const float life = randomRange(0.75f, 1.25f);
    const float spin = randomSpin(30, 30, kDegrees);
    _addEffectParticle(mEffectParticles, position, previous, angle, size, life, spin, kTexturePuff);
}

// A pop: the sounds, the burst, the contents back into the level (inside
// this report, before the balloon is deleted), the game state's notice and
// its record of the balloon. A filling report drips at the mouth.
void World::_waterBalloonCallback(void* parameters) {
    WaterBalloonCallbackParameters& record = *static_cast<WaterBalloonCallbackParameters*>(parameters);
    if (record.reason == kBalloonFilledAtSpout && record.balloon != nullptr) _addBalloonDrop(*record.balloon);
    if (isPopReason(record.reason)) {
        int lastIndex = 0;
        _playBalloonPopSounds(record, lastIndex);
        // Follows the last band played, so 30 particles without steam burst at 2, while 30 with 5
        // of steam burst at 1.
        const float spread = lastIndex == 2 ? 2.0f : 1.0f;
        if (record.balloon != nullptr) _addBalloonBurst(_objectOf(record.balloon)->getWorldPosition(), spread);
        // Comes after the burst, which still reads the balloon's position, and before the notice,
        // so the game state finds the contents already released.
        if (record.balloon != nullptr) _releaseBalloon(*record.balloon, record.reason);
        if (mGameState != nullptr) mGameState->_notifyBalloonCallback(&record);
        // Only the balloon the world itself has on record is forgotten; the pop of another leaves
        // the pointer in place.
        if (mWaterBalloon != nullptr && mWaterBalloon == record.balloon) mWaterBalloon = nullptr;
    }
}

void World::_algaeHiderCallback(void*) {}

// An object's suction or blowing on its sound index: the sound fades in on
// the first switch-on and out once every object on that index is off.
void World::_fanCallback(void* parameters) {
    const FanStateChange& record = *static_cast<FanStateChange*>(parameters);
    const int i = record.soundIndex;
    // All three vectors are indexed by the same slot, so each must be long enough; otherwise the
    // report is logged and dropped before any count changes.
    if (!validSlot(i, mFanTimers.size()) || !validSlot(i, mFanSoundStates.size()) ||
        !validSlot(i, mFanSounds.size())) {
        Quendal::Logger::printf(kEventTag, Quendal::Logger::SEV_ERROR, "fan sound index %d out of range\n", i);
        return;
    }
    const size_t slot = size_t(i);
    if (record.on) {
        // A timer of -1 marks an idle sound. Only then is the volume zeroed and the fade started;
        // a further object on the same index just raises the count.
        if (mFanTimers[slot] == -1.0f && mFanSounds[slot]) {
            mFanSounds[slot]->setVolume(0.0f);
            mFanTimers[slot] = TK::FAN_ACTIVATE_LENGTH;
        }
        mFanSoundStates[slot] += 1;
    } else {
        mFanSoundStates[slot] -= 1;
        // With two objects on, the first switch-off leaves 1 and the sound goes on; the second
        // leaves 0 and sets the timer to 0. A count of exactly -1 does not touch the timer.
        if (mFanSoundStates[slot] <= 0 && mFanSoundStates[slot] != -1) mFanTimers[slot] = 0.0f;
    }
}

// A wind streak between the far side of the vacuum zone and the object's
// mouth, the edge from its first shape's first to second point.
void World::_fanParticleCallback(void* parameters) {
    const InteractiveObject::VacuumRunningParameters& record =
        *static_cast<InteractiveObject::VacuumRunningParameters*>(parameters);
    InteractiveObject* object = record.object;
    if (object == nullptr || !validSlot(object->mVacuumShapeIndex, object->mWorldShapes.size())) return;
    const std::vector<Vector2>& zone = object->mWorldShapes[size_t(object->mVacuumShapeIndex)];
    const std::vector<Vector2>& mouth = object->mWorldShapes[0];
    // The far side is picked among the zone's inner edges, which a polygon
    // of fewer than four points does not have.
    const int n = int(zone.size());
    if (n < 4 || mouth.size() < 2) return;

    // Runs from 0 to 0.999 and never reaches 1, which keeps the edge number below in range.
    const float c = float(std::rand() % 10001) * 0.0000999f;
    const float t = randomUnit();
    // Gives 2 to n - 2, so k + 1 is at most n - 1. With n = 4 it is always 2; with n = 6 and c =
    // 0.999, floor(4.997) = 4, and the edge runs from point 4 to 5.
    const int k = int(std::floor(c * float(n - 3) + 2.0f));
    const Vector2 far = zone[size_t(k)] + (zone[size_t(k + 1)] - zone[size_t(k)]) * t;
    // The same c places the point on the mouth, so neighbouring streaks keep their order from one
    // side to the other.
    const Vector2 near = mouth[0] + (mouth[1] - mouth[0]) * c;
    Vector2 e = mouth[1] - mouth[0];
    const float length = e.length();
    // A mouth whose two points coincide is not divided by its zero length; the offset then stays
    // at the mouth point.
    if (length > 1e-8f) e = e * (1.0f / length);
    // One unit off the mouth, at a right angle to its edge.
    const Vector2 offset = near + Vector2(-e.Y, e.X);
    const int mode = record.connected;
    // Mode 1 sucks, so the streak runs from the far side to the mouth; otherwise it runs from the
    // mouth outwards.
    const Vector2 start = mode == 1 ? far : offset;
    const Vector2 target = mode == 1 ? offset : far;

    // Maps a force of 10 to 100 onto 0 to 1 and clamps beyond: 55 gives 0.5, and a is then 0.085.
    const float w = std::min(std::max((object->mVacuumForce - 10.0f) / 90.0f, 0.0f), 1.0f);
    float a = 0.05f + 0.07f * w;
    // Drawn here but used only after the one-in-ten test, to hold its place in the random
    // sequence.
    const int b = std::rand();
    const float size = randomRange(0.45f, 0.65f);
    // Three numbers are drawn and thrown away; leaving them out would shift every later draw.
    for (int i = 0; i < 3; ++i) (void)std::rand();
    // One report in ten makes a streak; the others have used up their random numbers by now.
    if (std::rand() % 10 != 0) return;
    a += float(b % 10001) * 1e-7f;
    // The streak covers the fraction a of its path per step, so life goes with 1 / a: at a = 0.1
    // it lasts 18.5 time steps, and a stronger vacuum gives faster, shorter-lived streaks.
    const float life = 1.85f * mFanRibbonTimer / a;
    // Before the first frame has set its time step the life would be 0,
    // which a particle set takes for immortal.
    if (!(life > 0.0f)) return;

    Quendal::RibbonParticleSet<10>* set = mode == 1 ? mSuckRibbons : (mode == 0 ? mBlowRibbons : nullptr);
    if (set == nullptr) return;
    int index = -1;
    if (!set->addParticle(1.0f, start, start + (start - target) * a, 0.0f, Vector2(size, size), Vector2(), Vector2(),
                          life, 0.0f, kTexturePuff, index)) {
        return;
    }
    Quendal::RibbonParticle<10>& streak = set->mParticles[size_t(index)];
    // Worked out from the full life, before suction shortens it: 0.5 to 0.6 of that is 0.8 to 0.96
    // of the shortened life.
    streak.mFadeOutTime = life * randomRange(0.5f, 0.6f);
    if (mode == 1) {
        streak.mLife *= 0.625f;
    } else {
        // The curl depends on which half of the mouth the streak leaves from.
        streak.mCurlMode = c >= 0.5f ? 0 : 2;
    }
}

void World::_temperatureRayStateChangeCallback(void* parameters) {
    TemperatureRayStateChange& record = *static_cast<TemperatureRayStateChange*>(parameters);
    const int i = record.soundIndex;
    if (validSlot(i, mLaserSoundStates.size())) {
        // Number of rays on this sound index. It is not lowered below 0, so a surplus switch-off
        // cannot swallow a later switch-on.
        int& count = mLaserSoundStates[size_t(i)];
        if (record.on) {
            count += 1;
        } else if (count > 0) {
            count -= 1;
        }
        if (!record.on) {
            // Goes through every index, not just the reported one, and pauses each playing sound
            // that has no ray left. Switching on only counts here and starts nothing.
            for (size_t s = 0; s < mLaserSoundStates.size() && s < mLaserSounds.size(); ++s) {
                const SharedPtr<SoundEffectInstance>& sound = mLaserSounds[s];
                if (mLaserSoundStates[s] < 1 && sound && sound->getState() == SoundEffectInstance::SS_PLAYING)
                    sound->pause();
            }
        }
    } else {
        Quendal::Logger::printf(kEventTag, Quendal::Logger::SEV_ERROR, "ray sound index %d out of range\n", i);
    }
    // Reached for a bad sound index too: the ray did change, even if its sound cannot be tracked.
    if (mGameState != nullptr) mGameState->_temperatureRayChangeCallback(&record);
}

void World::_puffkinVacuumCallback(void* parameters) {
    const PuffkinVacuumImpact& record = *static_cast<PuffkinVacuumImpact*>(parameters);
    if (mGameState != nullptr) mGameState->_notifyBalloonVacuumImpact(record.vacuum, record.object);
}

// Silences the world's shared sounds first and then each object's own. Doors are paused
// separately, before the general pass over the objects.
void World::stopSounds() {
    if (mDigSound) mDigSound->stop();
    for (InteractiveObject* object : mObjects) {
        if (object->mObjectType == InteractiveObject::OT_DOOR) static_cast<Door*>(object)->pauseSounds();
    }
    for (size_t i = 0; i < mSpoutSounds.size(); ++i) {
        // Clears the hold time as well, so the next particle from a spout plays its start sound
        // again.
        if (i < mSpoutSoundVolumes.size()) mSpoutSoundVolumes[i] = 0.0f;
        if (mSpoutSounds[i]) mSpoutSounds[i]->stop();
    }
    for (const SharedPtr<SoundEffectInstance>& sound : mFanSounds) {
        if (sound) sound->stop();
    }
    for (const SharedPtr<SoundEffectInstance>& sound : mLaserSounds) {
        if (sound) sound->stop();
    }
    if (mAmbientSound) mAmbientSound->stop();
    if (mSwitchSound) mSwitchSound->stop();
    // The qualified name calls the base class's version even where a derived class has its own.
    for (InteractiveObject* object : mObjects) object->InteractiveObject::stopSounds();
}

// The world's flags, or a spout that still has that fluid queued and an
// open mouth.
bool World::hasSpoutFluidType(int fluidType) {
    // -1 asks for any fluid at all and ends here, so the lookups below never see it as an index.
    if (fluidType == -1) {
        for (int f = 0; f < kNumFluidTypes; ++f) {
            if (mFluidFromSpout[f] != 0 || _someSpoutHasFluid(f)) return true;
        }
        return false;
    }
    if (fluidType < 0 || fluidType >= kNumFluidTypes) return false;
    // Tested before the spouts are searched, so a spout holding ooze does not count while ooze is
    // barred.
    if (fluidType == TK::FT_BlackOoze && !mOozeSpoutsAllowed) return false;
    return mFluidSpoutType[fluidType] != 0 || _someSpoutHasFluid(fluidType);
}

bool World::_someSpoutHasFluid(int fluidType) const {
    for (InteractiveObject* object : mObjects) {
        // The type must be checked first, since static_cast does not verify that the object is a
        // spout.
        if (object->mObjectType != InteractiveObject::OT_SPOUT) continue;
        if (static_cast<const Spout*>(object)->getCurrentFluidType() == fluidType) return true;
    }
    return false;
}

// Wider than hasSpoutFluidType: after the flags and the spouts it also counts conversion, balloons
// and generators. The first source found ends the search.
bool World::canProduce(int fluidType) {
    if (fluidType == -1) {
        for (int f = 0; f < kNumFluidTypes; ++f) {
            if (mFluidFromSpout[f] != 0) return true;
        }
    } else if (fluidType >= 0 && fluidType < kNumFluidTypes && mFluidFromSpout[fluidType] != 0) {
        return true;
    }
    if (hasSpoutFluidType(fluidType)) return true;
    // Conversion needs something to convert, so the flag counts only while at least one particle
    // of some fluid exists. It need not be the fluid asked for: water alone is enough.
    if (fluidType >= 0 && fluidType < kNumFluidTypes && mFluidFromConversion[fluidType] != 0 && mFluids != nullptr) {
        for (int f = 0; f < kNumFluidTypes; ++f) {
            const Quendal::FluidParticleSet* set = mFluids->getParticlesForFluid(f);
            if (set != nullptr && set->mCount > 0) return true;
        }
    }
    // A generator's empty queue answers -1, which must not pass for "any fluid".
    for (InteractiveObject* object : mObjects) {
        if (object->mObjectType == InteractiveObject::OT_WATER_BALLOON &&
            static_cast<WaterBalloon*>(object)->containsFluidType(fluidType)) {
            return true;
        }
        if (object->mObjectType != InteractiveObject::OT_GENERATOR) continue;
        const int queued = static_cast<Generator*>(object)->nextFluidInQueue();
        if (queued != -1 && (fluidType == -1 || queued == fluidType)) return true;
    }
    return false;
}

}  // namespace Tovik
