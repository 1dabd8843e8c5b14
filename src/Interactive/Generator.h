#pragma once

#include "Interactive/InteractiveObject.h"

#include <deque>
#include <set>
#include <vector>

namespace TK {
enum FluidType : int;
}

namespace Tovik {

class Door;

// A machine fed by a connector spout. Every particle the connector passes on
// is offered here: a suitable fluid spins the gear for a while, is counted
// for the doors this generator powers and, with a spawn point, is poured out
// again there; anything else breaks the generator for good, and its meters
// show whether heat, cold or ooze did it. The world asks it which fluid it
// will pour next (World::canProduce), and the game state loses a level whose
// generator was killed.
//
// Doors and the feeding spout hold this object by pointer and it holds its
// doors; none owns the other, so each side drops the other in
// notifyObjectDestroyed.
class Generator : public InteractiveObject {
public:
    // mTemperatureRule: which temperatures of a non-water fluid qualify.
    enum TemperatureRule {
        TR_NORMAL = 0,  // exactly 0
        TR_HOT = 1,     // above 0
        TR_COLD = 2,    // below 0
        TR_ANY = 3,
    };

    Generator(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Generator() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    // One connector's offer: 1 when taken (or swallowed by the kill), 0 when refused.
    int addParticles(int fluidType, int count, float temperature);
    // The particles taken since the last call; the count starts again at 0.
    int getParticleData();
    // Every meter sprite plays a random win wiggle, or a random progress wiggle.
    void playRandomMeterAnimation(bool won);
    bool addDoor(Door* door);
    // False when the door was not one of this generator's.
    bool removeDoor(Door* door);
    // The fluid waiting at the spawn point, -1 when none.
    int nextFluidInQueue() const;

    bool mKilled;
    std::set<TK::FluidType> mAllowedFluids;
    std::set<TK::FluidType> mBlockedFluids;
    int mTemperatureRule;
    std::vector<Door*> mDoors;  // not owned
    int mGearSprite;            // background sprite, -1 none
    float mRunTime;             // seconds of running left
    int mParticleCount;
    bool mSpawns;
    Fluids* mFluids;  // fetched from the world on first use
    std::deque<int> mSpawnQueue;
    float mEmitAccumulator;
    Quendal::Vector2 mSpawnOffset;  // object space
    float mParticleSpeed;
    int mParticlesPerSecond;
    Quendal::Vector2 mSpawnDirection;  // object space, not normalised
    std::set<int> mMeterSprites;       // background sprites
    float mKillCause;                  // 0 ooze, 1 heat, -1 cold

private:
    bool _qualifies(int fluidType, float temperature) const;
    void _kill(float temperature);
    void _playOnMeters(const std::string& animation);
    void _spinGear(float dt);
    void _spawn(float dt);
};

}  // namespace Tovik
