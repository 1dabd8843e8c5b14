/*
 * Turns the uneven time of display frames into whole fixed-size world updates, and carries the
 * remainder over to the next frame.
 */
#include "World/WorldStepper.h"

#include "World/GameConstants.h"
#include "World/World.h"

namespace Tovik {

const float WorldStepper::kMaxFrameTime = 1.0f / 15.0f;

int WorldStepper::runFrame(World& world, float dt) {
    // Written as a negated test so that NaN also becomes zero instead of spoiling the accumulator.
    if (!(dt > 0.0f)) dt = 0.0f;
    if (dt > kMaxFrameTime) dt = kMaxFrameTime;
    world.preUpdate(dt);
    mAccumulator += dt * TK::PhysicsUpdateScaleFactor;
    int steps = 0;
    while (mAccumulator >= TK::PhysicsUpdateRate) {
        world.update(TK::PhysicsUpdateRate);
        mAccumulator -= TK::PhysicsUpdateRate;
        ++steps;
    }
    world.postUpdate(dt);
    return steps;
}

}  // namespace Tovik
