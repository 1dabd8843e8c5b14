#pragma once

#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Tovik {

class Spout;

// A vacuum with moving parts: gears that turn faster with a stronger vacuum,
// blades whose animation spins up and down with the vacuum, and, for a
// sucking fan ("FanType" "vacuum"), a shaking housing. A fan tied to a drain
// runs whenever the drain's vacuum runs and reports the drain as its source;
// otherwise it follows its own vacuum.
class Fan : public InteractiveObject {
public:
    enum FanType {
        FT_BLOWER = 0,
        FT_VACUUM = 1,
    };

    Fan(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Fan() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    void connectDrain(Spout* drain);
    void _setState(bool on);
    // The drain when one is connected, else the fan.
    InteractiveObject* source();

    bool mOn;
    int mFanType;
    std::vector<int> mGearIndices;   // foreground sprites
    std::vector<int> mBladeIndices;  // background sprites
    // Receive a World::FanStateChange and an InteractiveObject::VacuumRunningParameters;
    // the level loader installs the world's fan callbacks.
    Quendal::SharedPtr<Quendal::Callback> mStateCallback;
    Quendal::SharedPtr<Quendal::Callback> mParticleCallback;
    Spout* mConnectedDrain;  // not owned
    std::vector<Quendal::Vector2> mBasePositions;
    std::vector<float> mBaseAngles;

private:
    // Sound index and streak mode of the source: 0 blowing, 1 sucking.
    int _mode();
    void _turnGears(float dt);
    void _shakeHousing();
    void _spinBlades();
};

}  // namespace Tovik
