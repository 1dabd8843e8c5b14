#pragma once

#include "Interactive/InteractiveObject.h"

#include <vector>

namespace Tovik {

// Turned on by fluid reaching its trigger shape; while on it runs the motors
// of the objects connected to it. A flip switch stays on; a momentary one
// stays on while fluid or a soft body keeps pressing it, each press
// restarting its timeout, and shows buttons that slide in while pressed.
//
// The switch keeps plain pointers to the objects it drives; the World tells
// it through notifyObjectDestroyed before one of them is deleted.
class Switch : public InteractiveObject {
public:
    enum SwitchType {
        ST_FLIP = 0,
        ST_MOMENTARY = 1,
    };
    static const int kPressSoundGroup = 100;
    static const int kReleaseSoundGroup = 101;

    Switch(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Switch() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    void _setState(bool on);
    // A press turns an off switch on first.
    void triggerMomentary(const Quendal::Vector2& position);
    void _triggerMomentary(const Quendal::Vector2& position);
    // No duplicates; kept in the order connected.
    void connectObject(InteractiveObject* object);
    void _animationEvent(void* parameters);

    int mSwitchType;
    bool mOn;
    float mMomentaryTimer;
    float mMomentaryTimeout;
    std::vector<InteractiveObject*> mConnectedObjects;
    std::vector<int> mButtons;  // foreground sprite indices
    std::vector<bool> mPressed;
    float mButtonIn;
    float mButtonOut;
    int mTriggerShape;  // "SpoutCollisionIndex"; -1: any shape triggers
    // Receives a World::SwitchStateChange; installed by the level loader.
    Quendal::SharedPtr<Quendal::Callback> mStateCallback;

private:
    void _report(int state);
    void _playOnAll(const char* animation);
    void _slideButtons(float dt);
    bool _triggers(const Quendal::Vector2& position, int shapeIndex);
    Quendal::Sprite* _button(size_t i);
};

}  // namespace Tovik
