#pragma once

#include "Interactive/InteractiveObject.h"

#include <set>

namespace TK {
enum FluidType : int;
}

namespace Tovik {

// A barrier that stops only chosen fluids (black ooze always) and lets the
// others through. While enough of the stopped fluid presses against it, it
// also blocks vacuum suction; an empty grate lets suction pass. How hard it
// is pressed is the mean of the particles it stopped in each of its last
// five ticks of 1/30 s.
class Grate : public InteractiveObject {
public:
    static constexpr int kSamples = 5;

    Grate(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Grate() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    bool shouldOccludeVacuums() override;
    void _initFinished() override;

    std::set<TK::FluidType> mCollideFluids;
    int mHitsThisTick;
    float mTickTimer;
    int mSamples[kSamples];
    int mSampleIndex;  // the newest sample
    int mSampleCount;  // samples held, at most kSamples
    float mOccludeThreshold;
};

}  // namespace Tovik
