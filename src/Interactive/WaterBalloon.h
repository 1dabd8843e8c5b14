#pragma once

#include "Interactive/Floater.h"
#include "World/ParticleDescription.h"

#include <vector>

namespace TK {
enum FluidType : int;
enum MaterialType : int;
}  // namespace TK

namespace Tovik {

class SeaweedStrand;
class Spout;

// A soft body that holds fluid. Tied over a spout's mouth it takes the
// spout's particles and swells with each; untied it rises toward a steady
// 8 units a second and ends in a pop (a tap, over-stretching, blasts, coal,
// sharp objects, rays), after which the World's handler puts the contents
// back into the fluid as particles, as water or as a patch of dirt, inside
// the same report, so nothing is lost when the balloon is deleted at the
// end of the step.
//
// Everything it does is reported through mBalloonCallback with a
// World::WaterBalloonCallbackParameters; without a callback it still fills,
// pops and dies. The spout and the balloon point at each other while tied;
// whichever dies first is dropped by the other's notifyObjectDestroyed.
class WaterBalloon : public Floater {
public:
    enum WaterBalloonCallbackReason {
        WBR_TAPPED = 0,
        WBR_OVERSTRETCHED = 1,
        WBR_POPPED = 2,  // counted as a pop; nothing sends it
        WBR_FILLED_LOOSE = 3,
        WBR_FILLED_AT_SPOUT = 4,
        WBR_UNTIED = 5,
        WBR_EXPLOSION = 6,
        WBR_COAL = 7,
        WBR_SHARP_OBJECT = 8,
        WBR_HOT_RAY = 9,
        WBR_COLD_RAY = 10,
        WBR_SLUDGE_RAY = 11,
        WBR_TURF_RAY = 12,
    };

    // Temperature ray kinds as hitByTemperatureRay takes them.
    enum RayType {
        RT_COLD = 0,
        RT_HOT = 1,
        RT_MATTER = 2,
        RT_SLUDGE = 3,
        RT_TURF = 4,
    };

    WaterBalloon(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~WaterBalloon() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void drawBackground(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void handleTouchDown(const Quendal::Vector2& position) override;
    void handleTouchMoved(const Quendal::Vector2& position, const Quendal::Vector2& previous) override;
    void handleTouchUp(const Quendal::Vector2& position) override;
    // False: the World hands the finger on to whatever is under it now.
    bool handleLostTouch() override;
    float getTouchRadiusSlop() override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    // The spout calls it once per particle while the balloon is tied on.
    void addFluidParticles(TK::FluidType type, unsigned count);
    // Null unties.
    void attachToSpout(Spout* spout);
    void _detachFromSpout();
    Spout* getAttachedSpout() const { return mAttachedSpout; }

    // Releasing the contents; the World's handler calls one per pop.
    void pop(Fluids* fluids);
    // The last water particle placed, or index -1 when none could be.
    ParticleDescription convertToWater(Fluids* fluids);
    void convertToMaterial(TK::MaterialType material);

    // Reports reason with the contents, then the balloon is dead.
    void doPop(int reason);
    void hitByTemperatureRay(int rayType);
    // Once: later calls while shrinking change nothing.
    void goScaleDown(float duration, float factor);

    int numParticlesOfFluidType(int fluid) const;
    bool containsFluidType(int fluid) const;
    int getFillCount() const { return int(mContents.size()); }
    const std::vector<int>& getContents() const { return mContents; }
    // (fill - min) / (max - min), within 0 and 1.
    float getFillFraction() const;
    // Where the mouth sprite is, or the balloon's centre without one.
    Quendal::Vector2 getMouthWorldPosition();
    SeaweedStrand* getString() const { return mString; }

    void _updateScale();
    void _updateMass();
    void _drawAttachMouth(Quendal::SpriteBatch* batch);

    Quendal::SharedPtr<Quendal::Callback> mBalloonCallback;

    std::vector<int> mContents;  // TK::FluidType per particle held
    bool mFingerPoppable;
    int mMinParticles;
    int mMaxParticles;
    Quendal::Vector2 mMinScale;
    Quendal::Vector2 mMaxScale;
    float mMinPointMass;
    float mMaxPointMass;
    Spout* mAttachedSpout;
    int mAttachVertIndex;
    int mMouthSpriteIndex;  // foreground list; -1 once found missing
    Quendal::Vector2 mMouthRestScale;
    float mMouthRestAngle;
    float mMouthAttachScaleFactor;
    float mRadius;
    float mStretchThresholdMin;
    float mStretchThresholdMax;
    float mStretchThreshold;
    int mStretchPointCount;
    int mContaminatedSpriteIndex;
    int mSteamSpriteIndex;
    bool mTouchHeld;
    float mTouchTime;
    SeaweedStrand* mString;  // owned
    float mStringSegmentLength;
    bool mShrinking;
    float mShrinkTime;
    float mShrinkDuration;
    float mShrinkFactor;

private:
    void _report(int reason, const std::vector<int>& fluids);
    // Reports a popping reason, unties a balloon the handler left tied and
    // marks it dead.
    void _popWith(int reason);
    void _readInitialParticles(const Quendal::PropertyList& properties);
    void _readString(const Quendal::PropertyList& properties);
    void _checkIndices();
    Quendal::Sprite* _mouthSprite() const;
    void _applyLift(float dt);
    Quendal::Vector2 _anchorMouth();
    void _placeMouthSprite(const Quendal::Vector2& mouth);
    void _testStretch();
    void _updateString(float dt);
    // Cell k of the release grid, lowest row first, each row left to right.
    Quendal::Vector2 _releaseCell(int k, int side, const Quendal::Vector2& lift) const;
    void _settle(Fluids* fluids, const ParticleDescription& placed);
    void _emptyAndUntie();
    // Scratch for the neck; sized once.
    Quendal::Vector2 mNeckPositions[6];
    Quendal::Vector2 mNeckUVs[6];
};

}  // namespace Tovik
