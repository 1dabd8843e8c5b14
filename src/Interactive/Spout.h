#pragma once

#include "Containers/RingBuffer.h"
#include "Interactive/InteractiveObject.h"
#include "World/ParticleDescription.h"

#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Quendal {
class ParticleEmitter;
}

namespace Tovik {

class FluidConverter;
class Generator;
class WaterBalloon;

// Where fluid enters and leaves a level. One class, five kinds ("SpoutType"):
// an open spout pours on its own, a touch spout while a finger holds it, a
// drain swallows what touches it, a connector swallows it and passes each
// particle on to a linked spout (chosen by percentage ranges) and to its
// first generator, and the spray device ("particlotron"), fed by a
// connector, sprays a decorative emitter until black ooze breaks it.
//
// Supply side: a queue of (fluid, temperature) entries, oldest first. An
// endless supply is one entry that pouring never removes. Each update adds
// ParticlesPerSecond x dt to an accumulator and pours its whole part, one
// particle per entry, from the mouth; a full fluid pool stops the update's
// pouring and keeps the entry, so nothing queued is lost. A mouth buried in
// terrain (any of nine samples around it solid) pours nothing until dug free.
//
// Receiving side (particleHasCollided): drains and connectors take particles
// that touch a shape other than the vacuum zone while they are active.
//
// Links (connected spouts, generators, converter, balloon) are not owned;
// notifyObjectDestroyed drops every one that dies.
class Spout : public InteractiveObject {
public:
    enum SpoutType {
        ST_OPEN_SPOUT = 0,
        ST_TOUCH_SPOUT = 1,
        ST_DRAIN = 2,
        ST_CONNECTOR = 3,  // any "SpoutType" not named below
        ST_PARTICLOTRON = 4,
    };
    // The temperature class of the supply; also the filter rule handed to
    // generators.
    enum FluidTemperature {
        FT_NORMAL = 0,
        FT_HOT = 1,
        FT_COLD = 2,
        FT_ANY = 3,
    };

    static const int kTouchDownSoundGroup = 90;
    static const int kTouchUpSoundGroup = 91;
    static const int kFirstFeedSoundGroup = 350;

    struct QueueEntry {
        int fluidType;
        float temperature;
    };
    // What mAcceptFilter receives; it may lower count, and 0 refuses.
    struct AcceptFilterParameters {
        Spout* spout;
        int fluidType;
        int count;
    };
    // One animated part of the spray device, a background sprite.
    struct ParticlotronPiece {
        int spriteIndex;
        std::string idleAnimation;
        std::string shootAnimation;
        std::string breakAnimation;
    };

    Spout(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale, Fluids* fluids);
    ~Spout() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& consumed) override;
    void handleTouchDown(const Quendal::Vector2& position) override;
    void handleTouchMoved(const Quendal::Vector2& position, const Quendal::Vector2& previous) override;
    void handleTouchUp(const Quendal::Vector2& position) override;
    bool handleLostTouch() override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    // Queues count particles; 1 taken, 0 refused (dead, inactive, blocked,
    // queue at its threshold, or the accept filter left nothing).
    int addParticles(int fluidType, int count, float temperature);
    // Empties the queue; endless keeps one entry that is never used up.
    void setInfiniteParticles(int fluidType, bool endless, float temperature);
    // The mouth, scaled and turned with the object, moved extra units further
    // out along the mouth offset.
    Quendal::Vector2 getWorldMouthPosition(float extra);
    // A touch spout's queued fluid, -1 for other kinds or an empty queue.
    int getTouchSpoutFluidType() const;
    // The fluid the World counts as this spout's: -1 when the queue is empty
    // or the mouth blocked, else the head's fluid.
    int getCurrentFluidType() const;
    // probability 0..1 of a connector's particles going to target.
    void addConnectedSpout(Spout* target, float probability);
    bool hasGenerator(Generator* generator) const;
    bool removeGenerator(Generator* generator);
    // Generators (SpoutGenerators.cpp). Links a generator that a connector
    // feeds; a generator's allowed fluids make the spout block the others,
    // and with copyFilters the generator takes the spout's filters.
    void addGenerator(Generator* generator, bool copyFilters);
    // Animation events of the spray device's sprites.
    void _particlotronSpriteCallback(void* parameters);

    SpoutType mSpoutType;
    Fluids* mFluids;  // not owned
    Quendal::Vector2 mOffsetToMouth;
    float mOffsetVariation;
    float mExpulsionAngle;           // radians, from the world angle
    float mExpulsionAngleVariation;  // radians
    float mParticleSpeed;            // units per second
    FluidTemperature mFluidTemperature;
    int mFluidType;  // "FluidType", -1 none
    std::deque<QueueEntry> mParticleQueue;
    bool mInfiniteParticles;
    int mRemainingParticles;  // -1 endless
    int mParticleQueueThreshold;
    int mParticlesPerSecond;
    float mEmitAccumulator;
    Quendal::RingBuffer<ParticleDescription> mRecentParticles;
    // Open and touch spouts: the mouth is in terrain; connector: clogged.
    bool mBlocked;
    Quendal::SharedPtr<Quendal::Callback> mStateListener;  // World::SpoutStateChange
    Quendal::SharedPtr<Quendal::Callback> mAcceptFilter;   // AcceptFilterParameters
    std::vector<Spout*> mConnectedSpouts;
    std::vector<std::pair<int, int>> mConnectedRanges;  // inclusive percent ranges
    std::vector<Generator*> mGenerators;
    FluidConverter* mConverter;
    WaterBalloon* mAttachedBalloon;
    int mValveIndex;  // background sprite, -1 none
    bool mCutHole;
    bool mIsGoal;
    std::string mGoalPreset;
    int mDrainSprite;  // background sprite, -1 none
    Quendal::ParticleEmitter* mEmitter;  // owned, a child node
    std::vector<ParticlotronPiece> mPieces;
    bool mFedOnce;
    std::set<int> mAllowedFluids;
    std::set<int> mBlockedFluids;
    float mShootTimer;  // seconds of the spray device's shooting look left
    // Particles this drain or connector has swallowed; the level tools show it.
    int mParticlesTaken;

private:
    void _readSupply(const Quendal::PropertyList& properties);
    void _readParticleEmitter(const Quendal::PropertyList& properties);
    void _readParticlotronSprites(const Quendal::PropertyList& properties);
    void _testMouth();
    void _refreshFluidFlags(bool wasBlocked);
    void _pour(float dt);
    // False when the fluid system is full.
    bool _pourOne(const QueueEntry& entry, float dt);
    void _pushRecentParticlesClear(const Quendal::Vector2& p);
    void _notify(const Quendal::Vector2& position, int fluidType, float temperature);
    void _updateParticlotron(float dt);
    void _updateValve(float dt);
    void _connectorTakes(const ParticleDescription& particle, bool& consumed);
    // The connector's last step: the first generator is offered the particle
    // too; false when it refused.
    bool _offerToGenerator(int fluid, float temperature, bool& consumed);
    void _breakParticlotron();
    Quendal::Sprite* _backgroundSprite(int index) const;
    void _checkSpriteIndices();
    // The fluid a linked converter gives, or fallback without one.
    int _convertedFluid(int fallback) const;
};

}  // namespace Tovik
