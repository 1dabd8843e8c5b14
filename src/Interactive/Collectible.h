#pragma once

#include "Interactive/InteractiveObject.h"

#include <string>

namespace Tovik {

// An item buried in the terrain. The World tells it after each dig how much
// of it is uncovered; once fully uncovered it reports itself collected on its
// next update and fades out over a second. An item found before (unlocked in
// the game database) is a grey, half transparent ghost. Fluid passes through
// it and it blocks no vacuum.
//
// Sprites are its ordinary (not background) ones: 0 spins behind, 1 is the
// item whose size the World reports.
class Collectible : public InteractiveObject {
public:
    enum ExposedState {
        ES_COVERED = 0,
        ES_PARTLY = 1,
        ES_EXPOSED = 2,
    };
    static const Quendal::Color NORMAL_COLOR;
    static const Quendal::Color GHOST_COLOR;

    Collectible(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~Collectible() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void handleTouchDown(const Quendal::Vector2& position) override;
    void handleTouchMoved(const Quendal::Vector2& position, const Quendal::Vector2& previous) override;
    void handleTouchUp(const Quendal::Vector2& position) override;
    bool handleLostTouch() override;
    bool shouldOccludeVacuums() override;
    void _initFinished() override;

    void setExposed(ExposedState state);
    void turnToGhost();
    // The item sprite's current frame size times its world scale.
    Quendal::Vector2 getSpriteWorldSize();
    const std::string& getCollectibleID() const { return mCollectibleID; }

    ExposedState mExposedState;
    float mStateTime;  // since mExposedState last changed
    Quendal::Vector2 mBaseScale;
    Quendal::Vector2 mTapPosition;
    float mTapTimer;
    bool mRevealPending;
    // Receives a World::CollectibleCollected; installed by the level loader.
    Quendal::SharedPtr<Quendal::Callback> mCollectedListener;
    float mCollectProgress;  // below 0 not collected; 0 to 1 fading out
    std::string mCollectibleID;
    bool mZorbMode;
    float mFade;  // starting opacity of the fade-out
    bool mCollected;
    bool mGhost;
    float mSpinSpeed;  // radians a step
    Quendal::Color mColor;

private:
    // True when the database marks this item found before.
    bool _foundBefore() const;
};

}  // namespace Tovik
