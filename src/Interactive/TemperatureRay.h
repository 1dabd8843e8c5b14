#pragma once

#include "Interactive/BeamGeometry.h"
#include "Interactive/InteractiveObject.h"
#include "World/GridCell.h"
#include "World/ParticleDescription.h"

#include <vector>

namespace Quendal {
class Texture;
}

namespace Tovik {

class Fluids;

// A device that shoots a straight beam across the level. The beam is traced
// each frame from a point on the device through the terrain and the other
// objects, reflects on mirrors, and acts on what it reaches: it heats or cools
// pools and frozen blocks, turns fluid to black ooze or dirt, breaks ice, arms
// bombs, kills star seeds and bursts or pushes water balloons. A one-shot ray
// is switched by "StartActive" and its timer entries; a touch ray by taps on
// the device.
//
// A frame, as the World drives it: preUpdate traces the path; each physics
// step's update runs the sludge corruption pass, which the World repeats over
// all rays until none inserts a new crossing; postUpdate finds crossings with
// other beams, the particle, terrain or star the beam acts on, then rebuilds
// a matter beam's solid; resolveRayCollisions settles mutual crossings. Most
// effects "fire" the ray: it switches itself off at the next preUpdate and
// fades out over half a second.
//
// The path is a list of world points with one TemperatureType per point;
// point i's type is segment i's (sludge from a corruption point on).
//
// A matter beam is solid: its shapes (one per segment, after the device's
// own shape 0) are rebuilt once per frame at the end of postUpdate, so that
// headless runs, which never draw, have a solid beam too; draw only draws.
class TemperatureRay : public InteractiveObject {
public:
    enum TemperatureType {
        TT_COLD = 0,
        TT_HOT = 1,
        TT_MATTER = 2,  // solid: fluid slides on it, it cuts other beams
        TT_SLUDGE = 3,  // turns what it reaches to black ooze, corrupts the beams it crosses
        TT_TURF = 4,
        TT_COUNT = 5,
    };
    enum BeamType {
        BT_ONE_SHOT = 0,
        BT_TOUCH = 1,
    };

    static const int kSwitchOnSoundGroup = 300;   // + type
    static const int kSwitchOffSoundGroup = 310;  // + type
    static const int kIceBreakSoundGroup = 340;
    static const int kCorruptedSoundGroup = 341;
    static const int kMaxMirrorContacts = 10;  // a reflection after more contacts than this ends the beam
    static constexpr float kCastLength = 500.0f;
    static constexpr float kHeadOnDot = -0.98f;  // a reflection turning further back than this ends the beam

    // The path segment a crossing or particle was found on, and what with.
    struct Crossing {
        bool pending = false;
        Quendal::Vector2 point;
        float distance = 3.4028235e38f;
        int segment = -1;
        int otherSegment = -2;
        TemperatureRay* partner = nullptr;
    };

    TemperatureRay(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale, Fluids* fluids);
    ~TemperatureRay() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void preUpdate(float dt) override;
    // The corruption pass only; the base step runs at the end of postUpdate.
    void update(float dt) override;
    void draw(Quendal::SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) override;
    void particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                             bool& absorbed) override;
    void handleTouchDown(const Quendal::Vector2& position) override;
    void handleTouchUp(const Quendal::Vector2& position) override;
    void notifyObjectDestroyed(InteractiveObject* object) override;
    void _initFinished() override;

    void _setActive(bool on);
    void _fired();
    float getRadius() const { return mRadius; }
    // Whether a finger has come down on the device since it was loaded.
    bool hasBeenTouched() const { return mTouched; }
    // The filter handed to World::raycast: lets the beam pass its own device.
    void _raycastFilter(void* data);

    // Effects (TemperatureRayEffects.cpp).
    void rayIntersectCheck();
    bool worldRecheckForCorruptions() const { return mCorruptionFound; }
    void postUpdate(float dt);
    void resolveRayCollisions();
    void clipRay(unsigned segment, const Quendal::Vector2& point);

    // Drawing and the solid (TemperatureRayDraw.cpp).
    void drawImpactSprites(Quendal::SpriteBatch* batch, DrawLayer layer);
    void _handleCollision(Fluids* fluids, const ParticleDescription& particle, int shapeIndex);
    void _gotImpactSprite(void* data);
    // Replaces the beam shapes after the device's own with this frame's.
    void _rebuildMatterShapes();

    Fluids* mFluids;
    int mTemperatureType;
    int mBeamType;
    int mButtonIndex;  // sprite indices, -1 none
    int mRayIndex;
    bool mFirePending;
    std::vector<Quendal::Vector2> mPath;
    std::vector<int> mPathTypes;
    bool mCorrupted;
    bool mReflected;
    float mRadius;
    Quendal::Vector2 mStartOffset;
    float mRayAngle;  // radians, object space
    Quendal::Vector2 mCursorStart;
    Quendal::Vector2 mCursorDirection;
    bool mTerrainHit;
    int mTerrainMaterial;
    GridCell mTerrainCell;
    InteractiveObject* mStarHit;  // the live star seed the beam ended on, null when none
    Crossing mCrossing;
    bool mCorruptionFound;
    bool mSludgeSoundPlayed;
    float mFadeTimer;
    float mFadeLength;
    bool mButtonHeld;
    bool mTouched = false;
    Quendal::SharedPtr<Quendal::Texture> mBeamTextures[TT_COUNT];
    Quendal::SharedPtr<Quendal::Texture> mGlowTexture;
    Quendal::Vector2 mGlowSize;
    Quendal::Vector2 mGlowPosition;
    float mGlowPhase;
    Quendal::Vector2 mTextureOffset;
    Quendal::Vector2 mTextureVelocity;
    bool mTextureFlipped;
    float mFlipTimer;
    float mFlipDuration;
    bool mFlips;
    float mTextureRepeat;
    float mShapeWidthFactor;
    float mImpactScaleFactor;
    float mTextureLength;
    Quendal::Vector2 mCellSize;
    Quendal::Vector2 mPositions[BeamGeometry::kStripVertices];
    Quendal::Vector2 mUVs[BeamGeometry::kStripVertices];
    Quendal::Color mColors[BeamGeometry::kStripVertices];
    Quendal::Sprite* mImpactSprites[2];  // owned: at the end, at reflections
    Quendal::Sprite* mSludgeSprite;      // owned
    float mDirtsplosionRadius;
    int mTurfSludgeInteractionOption;
    float mImpulseFactor;
    // The last beam shape's index; -1 when none was added since the last toggle.
    int mLastShapeIndex;
    // Called with World::TemperatureRayStateChange on every switch and once
    // when loading ends.
    Quendal::SharedPtr<Quendal::Callback> mStateCallback;

private:
    void _trace(bool live, float dt);
    // What the live trace does with an object it struck; true to go on.
    bool _liveHit(InteractiveObject* hit, const Quendal::Vector2& point, const Quendal::Vector2& normal,
                  int& reflections, float dt);
    bool _reflect(const Quendal::Vector2& point, const Quendal::Vector2& normal, int& reflections);
    // The nearest blocking particle on the path, cut there; true when one was.
    bool _particleBeforeMirror();
    bool _touchOnBeam(const Quendal::Vector2& position);
    void _toggle();
    void _updateAnimations();
    void _updateTexture(float dt);
    Quendal::Sprite* _spriteAt(int index) const;
    void _loadImpactSprites(const std::string& file);
    void _positionDirection(Quendal::Vector2& origin, Quendal::Vector2& direction);
    // The path's segments as the particle searches measure them, rebuilt per
    // search and kept so that a search allocates nothing.
    struct SegmentFrame {
        Quendal::Vector2 a, b, dir, perp;
        float length;
        Quendal::Vector2 low, high;  // bounds grown by the beam radius
    };
    std::vector<SegmentFrame> mSegmentFrames;
    void _buildSegmentFrames();
    // The first segment whose reach holds p, or -1.
    int _segmentReaching(const Quendal::Vector2& p) const;
    Quendal::Vector2 mLastTracePosition;
    float mLastTraceAngle;
    bool mTracedOnce;
    Quendal::SharedPtr<Quendal::Callback> mFilter;

    // Effects.
    void _searchCrossings();
    bool _takeParticle(ParticleDescription& taken, int& segmentType);
    void _particleEffect(const ParticleDescription& particle, int segmentType);
    void _terrainAndStarEffects();
    // The corruption to insert into this ray this pass, when any.
    bool _findCorruption(size_t& segment, Quendal::Vector2& point);
    void _insertCorruption(size_t segment, const Quendal::Vector2& point);
    void _drawBeam(Quendal::SpriteBatch* batch);
};

}  // namespace Tovik
