#pragma once

#include "Interactive/Floater.h"
#include "World/GridCell.h"
#include "World/ParticleDescription.h"

#include <cstdint>

namespace TK {
enum MaterialType : int;
}  // namespace TK

namespace Tovik {

// A cold or hot soft body that spends itself on the first pool or ice it
// touches: a cold ball cools the water or steam pool it meets, a hot ball
// heats a water pool or melts the ice it lands on, and then it is dead.
// Contacts are only recorded while the fluid and terrain passes run; the
// ball acts on the last one in its own update, after the body has moved.
class TemperatureBall : public Floater {
public:
    TemperatureBall(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFinished() override;

    // The World: a point of the ball is in that terrain cell.
    void hasCollidedWithMaterial(GridCell cell, TK::MaterialType material);
    bool isCold() const { return mCold != 0; }

    int32_t mCold;  // 1 cold, 0 hot
    bool mHitPending;
    bool mParticleHit;
    ParticleDescription mHitParticle;
    GridCell mHitCell;
    int mHitMaterial;  // TK::MaterialType

private:
    void _actOnHit();
};

}  // namespace Tovik
