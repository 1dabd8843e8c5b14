#pragma once

#include "Math/Vector2.h"

namespace Quendal {

// Position Verlet with a little damping: the velocity is implied by the last
// two positions, so constraint passes that move a particle also change its
// velocity, which is what the fluid's relaxation steps rely on.
class VerletIntegrator {
public:
    explicit VerletIntegrator(float damping = 0.0001f) : mDamping(damping) {}

    // pos = p + (p - oldPos)(1 - damping) + accel dt^2, oldPos = p,
    // vel = (pos - oldPos) / dt, all element-wise. Inline: the particle pools
    // call it once per live particle per step.
    void integrateParticle(Vector2& pos, Vector2& oldPos, Vector2& vel, const Vector2& accel,
                           const float& dt) const {
        Vector2 p = pos;
        pos = p + (p - oldPos) * (1.0f - mDamping) + accel * dt * dt;
        oldPos = p;
        vel = (pos - oldPos) / dt;
    }

    float mDamping;
};

}  // namespace Quendal
