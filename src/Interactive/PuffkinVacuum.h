#pragma once

#include "Interactive/InteractiveObject.h"

namespace Tovik {

// The vacuum tube of the balloon levels. Its suction is the base vacuum's;
// one of its shapes is a trigger that swallows the fluid entering it and
// reports an object (the balloon) touching it to the world, which tells the
// game state that the balloon has arrived.
class PuffkinVacuum : public InteractiveObject {
public:
    PuffkinVacuum(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~PuffkinVacuum() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void objectHasCollided(int shapeIndex, InteractiveObject* other) override;
    void _initFinished() override;

    int mTriggerShapeIndex;  // -1: no trigger
    // Receives a World::PuffkinVacuumImpact; the level loader installs it.
    Quendal::SharedPtr<Quendal::Callback> mTriggerCallback;
};

}  // namespace Tovik
