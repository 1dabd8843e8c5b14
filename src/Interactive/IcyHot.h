#pragma once

#include "Interactive/InteractiveObject.h"
#include "World/ParticleDescription.h"

#include <deque>
#include <utility>
#include <vector>

namespace Tovik {

class Fluids;

// A cold or hot fixture, drawn as a glowing body, that catches steam and lets
// it fall again as water. Every steam particle that touches it is removed and
// queued; the fixture releases one water particle per queued one from one of
// its mouths at "ParticlesPerSecond", pushing the last five released apart so
// they do not overlap. A cold fixture marked as an icicle plays icicle
// animations; the glow (background sprite 0) pulses over ten seconds and
// background sprite 1 is the body; both are checked once loading ends.
class IcyHot : public InteractiveObject {
public:
    static const int kRecentParticles = 5;
    static constexpr float kShinePeriod = 10.0f;
    static constexpr float kGlowTop = 5.0f;

    // One mouth: object-local offset and the draws 0 ... 99 that pick it.
    struct Mouth {
        Quendal::Vector2 offset;
        int low = 0;
        int high = -1;
    };

    IcyHot(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale, Fluids* fluids);
    ~IcyHot() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFinished() override;

    void addOffsetToMouthWithProbability(const Quendal::Vector2& offset, float probability);
    bool isColdIcicle() const { return mIcicle && mTemperatureType == 0; }

    std::vector<Mouth> mMouths;
    float mOffsetVariation;
    ParticleDescription mRecent[kRecentParticles];
    int mRecentCount;  // filled entries of mRecent
    int mRecentNext;   // where the next one goes, dropping the oldest
    Fluids* mFluids;
    float mParticleSpeed;
    std::deque<int> mQueue;  // fluids waiting to be released
    int mQueueCount;
    int mParticlesPerSecond;
    float mReleaseAccumulator;
    int mTemperatureType;  // 0 cold, 1 hot
    bool mIcicle;
    // Hears World::IcyHotStateChange {1, position} for every caught steam particle.
    Quendal::SharedPtr<Quendal::Callback> mStateCallback;
    float mShineTimer;
    bool mShowGlow;
    float mGlowTimer;
    bool mGlowRising;

private:
    // False when the fluid has no free slot: the entry stays queued.
    bool _releaseOne(int& mouth, float dt);
    Quendal::Vector2 _mouthPosition(int mouth);
    void _pushRecentApart(const Quendal::Vector2& position, int fluid);
    void _updateGlow(float dt);
    Quendal::Sprite* _sprite(int index) const;
};

}  // namespace Tovik
