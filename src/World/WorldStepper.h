#pragma once

namespace Tovik {

class World;

// The owning screen's side of a running level's frame update: preUpdate with
// the frame time, as many fixed steps as the accumulated time holds, then
// postUpdate. The accumulator grows by the frame time x
// TK::PhysicsUpdateScaleFactor, so the simulation runs 1.5 times faster than
// the clock; it is kept across frames, so no time is lost between them.
class WorldStepper {
public:
    // The longest frame time taken into account: after a stall the level
    // runs six steps rather than catching up the whole gap at once.
    static const float kMaxFrameTime;

    // Runs one display frame of the world; returns the fixed steps it ran.
    int runFrame(World& world, float dt);
    // Forget any leftover time (a restarted or resumed level).
    void reset() { mAccumulator = 0.0f; }

    float mAccumulator = 0.0f;
};

}  // namespace Tovik
