#pragma once

#include "Interactive/InteractiveObject.h"
#include "Math/Curve.h"

#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

// The level's star: a gnome in a bubble that must be filled with particles
// of one fluid, at most one per absorb period. Each accepted particle is
// swallowed; enough of them fill the seed, which pops and reports itself;
// a particle of a wrong fluid or temperature, a blast or a ray kills it. A
// sponge seed soaks particles as fast as they come and digests them one per
// period. Mega and baby seeds come into view (when something shows them);
// a teleport seed jumps or moves along waypoints and reports the holes it
// needs on its way.
//
// Sprite indices count in the background sprites: 0 spins, the gnome pair
// (filled body, overlay) is 2 and 3, or 4 and 5 for a sludge gnome; the fill
// is drawn into the body's outline with a second texture unit.
class StarSeed : public InteractiveObject {
public:
    enum StarType {
        STAR_PLAIN = 0,
        STAR_MEGA = 1,
        STAR_BABY = 2,
        STAR_TELEPORT = 3,
    };
    enum GnomeType {
        GNOME_WATER = 0,
        GNOME_STEAM = 1,
        GNOME_SLUDGE = 2,
    };
    enum State {
        SS_WAITING = 0,
        SS_HIDDEN = 1,
        SS_APPEARING = 2,
        SS_TELEPORT = 3,  // only as a report kind
        SS_FULL = 4,
        SS_DEAD = 5,
    };
    struct TeleportWaypoint {
        Quendal::Vector2 position;
        float waitTime;
        float moveTime;
        int ease;
        bool cutsRock;
    };
    static constexpr const char* kBobCurve = "/Tovik/Curves/test_curve_1.xml";
    static constexpr const char* kScaleCurve = "/Tovik/Curves/StarScaleCurve.xml";
    static constexpr const char* kFillTexture = "/Tovik/Textures/gnome_water_tile.webp";

    StarSeed(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~StarSeed() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& consumed) override;
    bool shouldOccludeVacuums() override;
    void _initFinished() override;

    // Kills the seed at once, without the fade; reports only the first time.
    void killMe();
    void trackPlayerFinger(const Quendal::Vector2& position);
    void untrackPlayerFinger();
    Quendal::Vector2 getPreviousTeleportPos() const;
    static StarType strToStarType(const std::string& text);
    static GnomeType strToGnomeType(const std::string& text);
    void _bobCurveLoaded(void* parameters);

    int mState;
    StarType mStarType;
    GnomeType mGnomeType;
    float mCutRadius;
    int mNumParticlesToHatch;
    int mAbsorbedCount;
    int mSpongeCount;
    bool mSpongeTaintFree;
    float mStateTime;
    float mTimeScale;
    // Receive World::StarSeedStateChange and GameState::StarSeedGoalChange.
    Quendal::SharedPtr<Quendal::Callback> mStateListener;
    Quendal::SharedPtr<Quendal::Callback> mGoalListener;
    Quendal::SharedPtr<Quendal::Curve> mBobCurve;
    Quendal::SharedPtr<Quendal::Curve> mScaleCurve;
    float mBobPhase;
    float mSpinSpeed;  // radians a step
    Quendal::Color mColor;
    int mAllowedFluid;
    int mIgnoreFluid;
    int mTemperatureRule;  // 0 normal, 1 hot, 2 cold, 3 any
    float mBlastPower;
    float mBlastRadius;
    bool mVisible;
    Quendal::SharedPtr<Quendal::Texture> mFillTexture;
    bool mFillDown;
    float mFillScroll;
    float mFillLevel;
    Quendal::Vector2 mBasePosition;
    Quendal::Vector2 mBaseScale;
    int mTeleportID;
    std::vector<TeleportWaypoint> mWaypoints;
    int mWaypointIndex;
    float mTeleportTimer;
    float mTeleportWaitTime;
    float mTeleportMoveTime;
    int mTeleportMoveEase;
    float mLastCutRadius;
    Quendal::Vector2 mMoveStart;
    bool mMoveCutDone;
    int mVortexSprite;
    Quendal::Vector2 mVortexScale;
    bool mCutsRock;
    bool mIsSponge;
    int mGnomeSprites[2];
    bool mTrackFinger;
    Quendal::Vector2 mFingerPosition;

private:
    float _absorbPeriod() const;
    bool _inTemperatureRange(float temperature) const;
    // Kind 0 to 4 reports; the position is the seed's.
    void _report(int kind, bool particle, float radius, bool cutsRock, const Quendal::Vector2& second);
    void _reportGoal(bool full, bool dead);
    void _die();
    void _becomeFull(bool removeShapes);
    void _updateAppearing();
    void _updateFading();
    void _updateWaiting(float dt);
    void _updateTeleport(float dt);
    void _moveAlongWaypoint(const TeleportWaypoint& current);
    void _digestSponge();
    void _followFinger();
    void _setGnomeScale(float factor);
    void _applyAlpha(float alpha, bool dead);
    Quendal::Sprite* _background(int index) const;
    bool _hasGnome() const { return mGnomeSprites[0] >= 0; }
    // Drawing (StarSeedDraw.cpp).
    void _drawVortex(Quendal::SpriteBatch* batch);
    void _drawFill();
    void _drawGnomeFrame(Quendal::Sprite* sprite, bool withFill);
    void _setupFillUnit(const float* fillUV);
    void _restoreFillUnit();
};

}  // namespace Tovik
