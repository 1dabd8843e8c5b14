#pragma once

#include "Interactive/InteractiveObject.h"

namespace Tovik {

// A bomb swallows the fluid that reaches it, flashes and explodes; the blast
// itself (terrain, fluid, other bombs) is the World's, on the report of state
// 3. A blast or a ray arms it at once and it skips the flash.
class Bomb : public InteractiveObject {
public:
    enum State {
        BS_IDLE = 0,
        BS_ARMED = 2,     // flashing or exploding animation
        BS_EXPLODED = 3,  // the World blasts on this report
        BS_FINISHED = 4,  // reported, then removed at the end of the step
    };
    static const int kFlashSoundGroup = 60;
    static const int kExplodeSoundGroup = 61;

    Bomb(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Bomb() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void _initFinished() override;
    // Nothing unless idle. immediately skips the flash.
    void setToExplode(bool immediately);
    void _explosionAnimationFinished(void* parameters);

    int mState;
    int mHatchCount;
    int mAbsorbedCount;
    float mAbsorbTimer;  // since the last absorption, or creation
    float mBlastRadius;
    float mBlastPower;
    // Receives a World::BombStateChange; installed by the level loader.
    Quendal::SharedPtr<Quendal::Callback> mStateCallback;
    // False while armed with no animation whose end would set it off (no
    // foreground sprite, or one without the fuse animations): the next step
    // explodes it instead.
    bool mFuseAnimated;

private:
    void _report(int state);
    // False when no sprite played it.
    bool _play(const char* animation);
};

}  // namespace Tovik
