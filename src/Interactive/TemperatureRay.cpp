/*
 * Traces a beam from the device through mirrors and stoppers and applies it to the first thing
 * that ends it. In each step preUpdate settles a pending shot, takes over the timer state and
 * calls _trace, which casts from a moving cursor and collects the corners in mPath; update then
 * runs the intersection check. An active beam acts on what it hits through _liveHit, while an idle
 * one only follows mirrors and is traced again just when the device has moved or turned. Touches
 * and properties change the state through _setActive, which handles sounds and the state callback.
 */
#include "Interactive/TemperatureRay.h"

#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/Mirror.h"
#include "Interactive/WaterBalloon.h"
#include "Math/VectorTools.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/FastMath.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

// The type is handed to the balloon as a plain number, so renumbering one of the enums must fail
// to compile here rather than send the wrong kind.
static_assert(int(TemperatureRay::TT_COLD) == int(WaterBalloon::RT_COLD) &&
                  int(TemperatureRay::TT_HOT) == int(WaterBalloon::RT_HOT) &&
                  int(TemperatureRay::TT_MATTER) == int(WaterBalloon::RT_MATTER) &&
                  int(TemperatureRay::TT_SLUDGE) == int(WaterBalloon::RT_SLUDGE) &&
                  int(TemperatureRay::TT_TURF) == int(WaterBalloon::RT_TURF),
              "a balloon hears the ray's own temperature type");

namespace {

const char* kTemperatureRayTag = "Tovik";
const float kDegreesToRadians = 0.017453292f;
// How far past a stopper or off a mirror the next cast starts.
const float kStopperStep = 0.01f;
// Stoppers are passed one contact at a time; a beam that meets this many
// contacts in one trace is stuck in a degenerate shape and ends there.
const int kMaxTraceSteps = 256;

// Indexed by temperature type, so the order must stay that of the enum.
const char* const kBeamTextures[TemperatureRay::TT_COUNT] = {
    "/Tovik/Textures/part_freeze_texture.webp", "/Tovik/Textures/part_heat_texture.webp",
    "/Tovik/Textures/part_matter_texture.webp", "/Tovik/Textures/part_sludge_texture.webp",
    "/Tovik/Textures/part_turf_texture.webp",
};

void playGroup(int group) { SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f); }

}  // namespace

// By default the beam leaves 7 units up the local Y axis and points along it, as 1.5707964 is a
// quarter turn. mTracedOnce starts false to force a first trace even of an idle ray that has not
// moved.
TemperatureRay::TemperatureRay(const Vector2& position, float angle, const Vector2& scale, Fluids* fluids)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_TEMPERATURE_RAY].active,
                        kTypeTable[OT_TEMPERATURE_RAY].interactive),
      mFluids(fluids),
      mTemperatureType(TT_COLD),
      mBeamType(BT_ONE_SHOT),
      mButtonIndex(-1),
      mRayIndex(-1),
      mFirePending(false),
      mCorrupted(false),
      mReflected(false),
      mRadius(0.8f),
      mStartOffset(0.0f, 7.0f),
      mRayAngle(1.5707964f),
      mTerrainHit(false),
      mTerrainMaterial(0),
      mStarHit(nullptr),
      mCorruptionFound(false),
      mSludgeSoundPlayed(false),
      mFadeTimer(0.0f),
      mFadeLength(0.5f),
      mButtonHeld(false),
      mGlowPhase(0.0f),
      mTextureVelocity(-1.25f, 0.0f),
      mTextureFlipped(false),
      mFlipTimer(0.1f),
      mFlipDuration(0.1f),
      mFlips(false),
      mTextureRepeat(1.0f),
      mShapeWidthFactor(1.0f),
      mImpactScaleFactor(1.0f),
      mTextureLength(16.0f),
      mCellSize(1.0f, 1.0f),
      mImpactSprites{nullptr, nullptr},
      mSludgeSprite(nullptr),
      mDirtsplosionRadius(5.0f),
      mTurfSludgeInteractionOption(1),
      mImpulseFactor(20.0f),
      mLastShapeIndex(-1),
      mLastTraceAngle(0.0f),
      mTracedOnce(false) {
    mObjectType = OT_TEMPERATURE_RAY;
    mFilter = makeCallback(this, &TemperatureRay::_raycastFilter);
    for (Color& c : mColors) c = Color(217, 217, 217, 255);
}

// The ray owns these three sprites; those that were not loaded are null, which delete accepts.
TemperatureRay::~TemperatureRay() {
    delete mImpactSprites[0];
    delete mImpactSprites[1];
    delete mSludgeSprite;
}

// The order of reading matters: the temperature type comes before StartActive, because _setActive
// picks its sound and fills its report from it, and the start offset comes before the glow, which
// falls back on it.
void TemperatureRay::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = properties.getValueForKey("TemperatureType");
    if (p != nullptr) {
        const std::string type = StringHelper::toLower(p->asString());
        if (type == "hot") mTemperatureType = TT_HOT;
        if (type == "cold") mTemperatureType = TT_COLD;
        if (type == "matter") {
            mTemperatureType = TT_MATTER;
            mTextureRepeat = 5.0f;
            mShapeWidthFactor = 2.3f;
            mImpactScaleFactor = 1.7f;
        }
        if (type == "sludge") mTemperatureType = TT_SLUDGE;
        if (type == "turf") mTemperatureType = TT_TURF;
        // The textures of all types are fetched, not just the ray's own, but only if the level
        // names a type.
        for (int t = 0; t < TT_COUNT; ++t) mBeamTextures[t] = TextureManager::getManager()->getTexture(kBeamTextures[t]);
    }
    if ((p = properties.getValueForKey("RayBeamType")) != nullptr) {
        const std::string beam = StringHelper::toLower(p->asString());
        if (beam == "oneshot") mBeamType = BT_ONE_SHOT;
        // A touch beam starts switched off; StartActive, read further down, can still switch it
        // on.
        if (beam == "touch") {
            mBeamType = BT_TOUCH;
            mInteractive = true;
            mActive = false;
        }
    }
    if ((p = properties.getValueForKey("RayStartOffset")) != nullptr) mStartOffset = p->asVector2();
    // The level gives degrees: 90 becomes about 1.5708.
    if ((p = properties.getValueForKey("RayAngle")) != nullptr) mRayAngle = p->asFloat() * kDegreesToRadians;
    if ((p = properties.getValueForKey("StartActive")) != nullptr) _setActive(p->asInt() == 1);
    if ((p = properties.getValueForKey("ButtonIndex")) != nullptr) mButtonIndex = p->asInt();
    if ((p = properties.getValueForKey("RayIndex")) != nullptr) mRayIndex = p->asInt();
    if ((p = properties.getValueForKey("ImpactSprite")) != nullptr) _loadImpactSprites(p->asString());
    // The sign is turned here and again in _updateTexture, which subtracts the velocity. A speed
    // of 1.25 is stored as -1.25 and moves the offset by +0.125 in 0.1 s.
    if ((p = properties.getValueForKey("BeamTextureSpeed")) != nullptr) mTextureVelocity = Vector2(-p->asFloat(), 0.0f);
    if ((p = properties.getValueForKey("BeamTextureFlips")) != nullptr) {
        mFlips = p->asInt() == 1;
        const Property* duration = properties.getValueForKey("BeamTextureFlipDuration");
        // The duration is used only when flipping is on; if it is not given, the interval of 0.1 s
        // from the constructor stays.
        if (mFlips && duration != nullptr) mFlipTimer = mFlipDuration = duration->asFloat();
    }
    if ((p = properties.getValueForKey("HeatGlowTexture")) != nullptr) {
        mGlowTexture = TextureManager::getManager()->getTexture(p->asString());
        const Property* size = properties.getValueForKey("HeatGlowTextureSize");
        const Property* position = properties.getValueForKey("HeatGlowTexturePosition");
        mGlowSize = size != nullptr ? size->asVector2() : Vector2();
        mGlowPosition = position != nullptr ? position->asVector2() : mStartOffset;
        mGlowPhase = 0.0f;
    }
    if ((p = properties.getValueForKey("DirtsplosionRadius")) != nullptr) mDirtsplosionRadius = p->asFloat();
    if ((p = properties.getValueForKey("TurfSludgeInteractionOption")) != nullptr)
        mTurfSludgeInteractionOption = p->asInt();
}

// Old sprites are deleted first, so the method can be called again. With radius 0.8 and world
// scale 1 the impact sprites measure 2.8 and the sludge one 4.2. The size is taken at the time of
// loading and does not follow a later change of scale here.
void TemperatureRay::_loadImpactSprites(const std::string& file) {
    const SharedPtr<Callback> loaded = makeCallback(this, &TemperatureRay::_gotImpactSprite);
    const Vector2 size = Vector2(3.5f, 3.5f) * (mRadius * getWorldScale().X);
    for (Sprite*& sprite : mImpactSprites) {
        delete sprite;
        sprite = new Sprite("IMPACT", getWorldPosition(), 0.0f, size, 0);
        sprite->loadFromXML(file, loaded);
    }
    delete mSludgeSprite;
    mSludgeSprite = new Sprite("IMPACT", getWorldPosition(), 0.0f, size * 1.5f, 0);
    mSludgeSprite->loadFromXML("/Tovik/Sprites/sludge_ray_collision.sprite", loaded);
}

// Sounds and callback belong to a change of state, so setting the state it already has is silent.
// The sound group is a base number plus the temperature type, which needs the groups to lie in
// enum order.
void TemperatureRay::_setActive(bool on) {
    if (!mActive && on) playGroup(kSwitchOnSoundGroup + mTemperatureType);
    if (mActive && !on) {
        mSludgeSoundPlayed = false;
        playGroup(kSwitchOffSoundGroup + mTemperatureType);
    }
    const bool changed = mActive != on;
    mActive = on;
    if (changed && mStateCallback) {
        World::TemperatureRayStateChange record = {this, mTemperatureType, on};
        mStateCallback->invoke(&record);
    }
    if (mTemperatureType == TT_MATTER && !on) mReflected = false;
}

// Ends a shot that _liveHit marked as spent. It runs from the next preUpdate rather than inside
// the trace, so the beam stays active for the rest of the step in which it hit. An already
// inactive ray is left alone.
void TemperatureRay::_fired() {
    if (!mActive) return;
    _setActive(false);
    mFadeTimer = mFadeLength;
    playGroup(kSwitchOffSoundGroup + mTemperatureType);
    Sprite* button = _spriteAt(mButtonIndex);
    if (mBeamType == BT_TOUCH && button != nullptr) button->playAnimation("IDLE");
}

// Makes the cast skip the ray's own body, which could otherwise stop the beam right at its start.
void TemperatureRay::_raycastFilter(void* data) {
    World::RaycastFilterParameters& parameters = *static_cast<World::RaycastFilterParameters*>(data);
    parameters.reject = parameters.object == this;
}

Sprite* TemperatureRay::_spriteAt(int index) const {
    if (index < 0) return nullptr;
    const size_t i = size_t(index);
    if (i < mBackgroundSprites.size()) return mBackgroundSprites[i].sprite;
    // The subtraction is unsigned, but the test above has already returned for smaller values.
    // With 2 background sprites, index 3 is foreground sprite 1.
    if (i - mBackgroundSprites.size() < mForegroundSprites.size())
        return mForegroundSprites[i - mBackgroundSprites.size()].sprite;
    return nullptr;
}

void TemperatureRay::preUpdate(float dt) {
    if (mFirePending) {
        mFirePending = false;
        _fired();
    }
    for (Sprite* sprite : {mImpactSprites[0], mImpactSprites[1], mSludgeSprite}) {
        if (sprite != nullptr) sprite->update(dt);
    }
    // The timer queue writes mActive directly, so a change made by it does not pass through the
    // sounds and the callback of _setActive.
    if (mBeamType == BT_ONE_SHOT && !mTimerQueue.empty())
        mActive = mTimerQueue[size_t(mTimerIndex)].state;
    if (mFadeTimer > 0.0f) mFadeTimer -= dt;
    mCorrupted = false;
    if (mActive) {
        _trace(true, dt);
        return;
    }
    const Vector2 position = getWorldPosition();
    const float angle = getWorldAngle();
    // The exact comparison is intended for a body at rest: its position and angle keep the same
    // bits, and the old path is kept without a new cast.
    if (!mTracedOnce || position != mLastTracePosition || angle != mLastTraceAngle) _trace(false, dt);
}

// The transform can carry the object's scale into the direction, so it is brought back to unit
// length; the distances in _trace count on that. A vector too short to divide by is left as it is.
void TemperatureRay::_positionDirection(Vector2& origin, Vector2& direction) {
    origin = transformPoint(mStartOffset);
    direction = transformVector(Vector2(std::cos(mRayAngle), std::sin(mRayAngle)));
    const float length = direction.length();
    if (length > 1e-8f) direction = direction / length;
}

// Rebuilds mPath and mPathTypes, which always grow and shrink together, one type for each point. A
// live trace also renews the terrain and star records and acts on objects; an idle one leaves
// those records as they were.
void TemperatureRay::_trace(bool live, float dt) {
    mTracedOnce = true;
    mLastTracePosition = getWorldPosition();
    mLastTraceAngle = getWorldAngle();
    mPath.clear();
    mPathTypes.clear();
    _positionDirection(mCursorStart, mCursorDirection);
    mPath.push_back(mCursorStart);
    mPathTypes.push_back(mTemperatureType);
    if (live) {
        mTerrainHit = false;
        mStarHit = nullptr;
    }
    if (mWorld == nullptr) return;
    std::vector<TK::MaterialType> pass;
    // An idle beam passes through algae, a live one is given no material to pass.
    if (!live) pass.push_back(TK::MT_Algae);
    int reflections = 0;
    for (int step = 0; step < kMaxTraceSteps; ++step) {
        const Vector2 end = mCursorStart + mCursorDirection * kCastLength;
        World::RaycastResults hit;
        if (!mWorld->raycast(mCursorStart, end, 0.0f, mFilter, pass, hit, mTemperatureType == TT_MATTER)) {
            mPath.push_back(end);
            mPathTypes.push_back(mTemperatureType);
            return;
        }
        // The drawn end stops short by the beam's radius: a hit at distance 10 ends the segment at
        // 9.2 with radius 0.8. Nearer than the radius, as at 0.5, it is held at 0 so that the
        // segment does not run backwards.
        const float d = std::max(0.0f, hit.distance - mRadius);
        mPath.push_back(mCursorStart + mCursorDirection * d);
        mPathTypes.push_back(mTemperatureType);
        // A hit without an object is terrain, which ends every beam.
        if (hit.object == nullptr) {
            if (live) {
                mTerrainHit = true;
                mTerrainMaterial = hit.material;
                mTerrainCell = hit.cell;
            }
            return;
        }
        // Only a live beam may affect what it hits. An idle beam goes on just from the reflecting
        // part of a mirror and ends at any other object, stoppers included.
        const bool goOn = live ? _liveHit(hit.object, hit.point, hit.normal, reflections, dt)
                               : hit.object->mObjectType == OT_MIRROR &&
                                     static_cast<Mirror*>(hit.object)->pointIsOnMirror(hit.point) &&
                                     _reflect(hit.point, hit.normal, reflections);
        if (!goOn) return;
    }
    Logger::printf(kTemperatureRayTag, Logger::SEV_WARN, "TemperatureRay: '%s' beam ended after %d contacts\n",
                   getName(), kMaxTraceSteps);
}

// Applies the beam to one object and returns true if the trace should cast again; in that case the
// cursor has already been moved to the new start.
bool TemperatureRay::_liveHit(InteractiveObject* hit, const Vector2& point, const Vector2& normal, int& reflections,
                              float dt) {
    switch (hit->mObjectType) {
        case OT_BOMB:
            static_cast<Bomb*>(hit)->setToExplode(false);
            mFirePending = true;
            return false;
        case OT_STAR_SEED:
            // A dead seed still ends the beam but is not recorded.
            if (!hit->mDead) mStarHit = hit;
            return false;
        case OT_WATER_BALLOON: {
            // The balloon's ray kinds are numbered as the ray's temperature types.
            WaterBalloon* balloon = static_cast<WaterBalloon*>(hit);
            balloon->hitByTemperatureRay(mTemperatureType);
            if (mTemperatureType == TT_TURF) mFirePending = true;
            if (mTemperatureType == TT_MATTER) {
                // The push points away from the start of the current cast, so after a mirror it
                // follows the reflected beam. Scaling by dt spreads it over time: with factor 20
                // and dt 0.05 one step gives an impulse of 1.
                Vector2 away = hit->getWorldPosition() - mCursorStart;
                const float length = away.length();
                if (length > 1e-8f) away = away / length;
                balloon->addImpulse(away * (mImpulseFactor * dt));
            }
            return false;
        }
        case OT_MIRROR:
            if (mTemperatureType != TT_MATTER && _particleBeforeMirror()) return false;
            // The point test must come first, because _reflect changes the cursor and the count.
            return static_cast<Mirror*>(hit)->pointIsOnMirror(point) && _reflect(point, normal, reflections);
        case OT_MIRROR_STOPPER:
            // The contact just added is taken out again, since the beam passes here; the next cast
            // adds the true end and the two parts remain one straight segment. The small step
            // keeps that cast from meeting the same contact.
            mPath.pop_back();
            mPathTypes.pop_back();
            mCursorStart = point + mCursorDirection * kStopperStep;
            return true;
        default:
            return false;
    }
}

// The next cast starts just off the mirror: from the hit point itself it
// would meet the same face again at distance 0 and turn back and forth there.
bool TemperatureRay::_reflect(const Vector2& point, const Vector2& normal, int& reflections) {
    // Mirrors the direction about the normal, which must have unit length. For direction (1, 0)
    // and normal (-0.707, 0.707) the dot is -0.707, and the result is (0, 1). The dot of old and
    // new direction falls to -1 when the beam is thrown straight back; below kHeadOnDot the trace
    // ends, as it does when the count, read before it is raised, exceeds its limit.
    mReflected = true;
    const Vector2 turned = mCursorDirection - normal * (2.0f * mCursorDirection.dot(normal));
    const bool last = reflections > kMaxMirrorContacts || mCursorDirection.dot(turned) < kHeadOnDot;
    ++reflections;
    mCursorDirection = turned;
    mCursorStart = point + turned * kStopperStep;
    return !last;
}

// A hot beam passes steam; any other particle within the beam's reach cuts
// it before it reaches the mirror.
bool TemperatureRay::_particleBeforeMirror() {
    // The frames are rebuilt here because _trace has just added the segment that ends at the
    // mirror.
    if (mFluids == nullptr) return false;
    _buildSegmentFrames();
    bool found = false;
    float best = 0.0f;
    for (int fluid = 0; fluid < 3; ++fluid) {
        if (fluid == TK::FT_Steam && mTemperatureType == TT_HOT) continue;
        const FluidParticleSet* set = mFluids->getParticlesForFluid(fluid);
        if (set == nullptr) continue;
        // Slots up to the highest index can be empty, so each one is checked for life before its
        // position is used.
        for (int i = 0; i <= set->mHighestIndex && i < set->mCapacity; ++i) {
            if (!set->mAlive[size_t(i)]) continue;
            const Vector2& p = set->mPos[size_t(i)];
            if (_segmentReaching(p) < 0) continue;
            const float d = fastSqrt((p - mCursorStart).lengthSquared());
            if (!found || d < best) best = d;
            found = true;
        }
    }
    // Like a hit in _trace, the cut stops one radius early: a nearest particle at distance 5 ends
    // the beam at 4.2 with radius 0.8. The caller then gives up the reflection.
    if (found) mPath.back() = mCursorStart + mCursorDirection * std::max(0.0f, best - mRadius);
    return found;
}

// Precomputes each segment's direction, normal and bounding box, so that testing many particles
// stays cheap. A path of n points gives n - 1 frames, a single point none. The frames must be
// rebuilt whenever mPath changes.
void TemperatureRay::_buildSegmentFrames() {
    mSegmentFrames.clear();
    for (size_t s = 0; s + 1 < mPath.size(); ++s) {
        SegmentFrame f;
        f.a = mPath[s];
        f.b = mPath[s + 1];
        f.dir = f.b - f.a;
        f.length = f.dir.length();
        if (f.length > 1e-8f) f.dir = f.dir / f.length;
        f.perp = Vector2(-f.dir.Y, f.dir.X);
        const Vector2 reach(mRadius, mRadius);
        f.low = Vector2(std::min(f.a.X, f.b.X), std::min(f.a.Y, f.b.Y)) - reach;
        f.high = Vector2(std::max(f.a.X, f.b.X), std::max(f.a.Y, f.b.Y)) + reach;
        mSegmentFrames.push_back(f);
    }
}

// Returns the first segment within one radius of the point, or -1. The box test discards most
// distant points before the costlier distance. For a segment from (0, 0) to (10, 0) and radius
// 0.8, the point (5, 0.7) is reached, while (5, 0.9) already fails the box.
int TemperatureRay::_segmentReaching(const Vector2& p) const {
    for (size_t s = 0; s < mSegmentFrames.size(); ++s) {
        const SegmentFrame& f = mSegmentFrames[s];
        if (p.X < f.low.X || p.X > f.high.X || p.Y < f.low.Y || p.Y > f.high.Y) continue;
        float t = 0.0f;
        if (std::fabs(VectorTools::distToLineSegment(f.a, f.b, f.dir, f.perp, f.length, p, t)) <= mRadius)
            return int(s);
    }
    return -1;
}

void TemperatureRay::update(float dt) {
    (void)dt;
    rayIntersectCheck();
}

void TemperatureRay::handleTouchDown(const Vector2& position) {
    mTouched = true;
    if (mBeamType != BT_TOUCH) return;
    // No beam shapes are known after a toggle, until mLastShapeIndex is set again, so the touch
    // cannot be told apart from one on the beam and simply toggles.
    if (mLastShapeIndex == -1 || mWorldShapes.empty()) {
        _toggle();
        return;
    }
    Vector2 q, n = getWorldPosition() - position;
    const bool onDevice = shapeContains(position, 0) ||
                          getClosestPointOnShape(position, 0, q, n) <= getTouchRadiusSlop();
    // Shape 0 is the device. A touch that belongs to the beam alone is ignored, so touching the
    // beam does not switch it off.
    if (onDevice || !_touchOnBeam(position)) _toggle();
}

bool TemperatureRay::_touchOnBeam(const Vector2& position) {
    for (size_t k = 0; k + 1 < mPath.size(); ++k) {
        // The beam's shapes are the last ones, one for each path segment, and are counted
        // backwards. With 3 path points and last index 4, shapes 4 and 3 are tested; shape 0 is
        // the device and is never taken for beam.
        const int shape = mLastShapeIndex - int(k);
        if (shape <= 0) break;
        if (shapeContains(position, shape)) return true;
    }
    Vector2 q = position + Vector2(1000.0f, 1000.0f), n(0.0f, 1.0f);
    return getClosestPoint(position, q, n) <= getTouchRadiusSlop();
}

void TemperatureRay::_toggle() {
    _setActive(!mActive);
    mButtonHeld = true;
    // Forgets the beam shapes of the old state, so _touchOnBeam does not test stale indices.
    mLastShapeIndex = -1;
}

void TemperatureRay::handleTouchUp(const Vector2& position) {
    (void)position;
    if (mBeamType == BT_TOUCH) mButtonHeld = false;
}

void TemperatureRay::notifyObjectDestroyed(InteractiveObject* object) {
    InteractiveObject::notifyObjectDestroyed(object);
    // Both records are kept across the steps that remove objects.
    if (mStarHit == object) mStarHit = nullptr;
    // The whole record is reset, as its other values mean nothing without the partner.
    if (mCrossing.partner == object) mCrossing = Crossing();
}

// Runs once the sprites exist, so that the indices from the level can be checked. A wrong one
// becomes -1, for which _spriteAt returns null from then on. Without a grid the cell size stays 1
// by 1.
void TemperatureRay::_initFinished() {
    if (mWorld != nullptr && mWorld->mGrid != nullptr)
        mCellSize = Vector2(mWorld->mGrid->mCellWidthAbs, mWorld->mGrid->mCellHeightAbs);
    for (int* index : {&mButtonIndex, &mRayIndex}) {
        if (*index < 0 || _spriteAt(*index) != nullptr) continue;
        Logger::printf(kTemperatureRayTag, Logger::SEV_WARN, "TemperatureRay: '%s' has no sprite %d; ignored\n",
                       mObjectFile.c_str(), *index);
        *index = -1;
    }
    if (Sprite* ray = _spriteAt(mRayIndex)) ray->playAnimation("IDLE");
    for (std::vector<SpriteInfo>* list : {&mBackgroundSprites, &mForegroundSprites}) {
        for (SpriteInfo& info : *list) info.sprite->playAnimation(mActive ? "SHOOT" : "IDLE");
    }
    // Reports the starting state even though nothing changed, so the listener does not have to
    // wait for the first switch.
    if (mStateCallback) {
        World::TemperatureRayStateChange record = {this, mTemperatureType, mActive};
        mStateCallback->invoke(&record);
    }
}

void TemperatureRay::_updateAnimations() {
    std::string name = mActive ? "SHOOT" : "IDLE";
    if (mBeamType == BT_TOUCH && mButtonHeld) name += "_PRESSED";
    for (std::vector<SpriteInfo>* list : {&mBackgroundSprites, &mForegroundSprites}) {
        for (SpriteInfo& info : *list) {
            const SharedPtr<SpriteAnimation>& current = info.sprite->getCurrentAnimation();
            // Played only when the name differs; starting the same animation in each call would
            // hold it at its beginning.
            if (current.isNull() || current->getName() != name) info.sprite->playAnimation(name);
        }
    }
    // Turning against the device keeps the button upright: at a world angle of 0.5 its local angle
    // is -0.5.
    if (Sprite* button = _spriteAt(mButtonIndex)) button->setLocalAngle(-getWorldAngle());
}

void TemperatureRay::_updateTexture(float dt) {
    mTextureOffset -= mTextureVelocity * dt;
    if (mFlips) {
        mFlipTimer -= dt;
        if (mFlipTimer <= 0.0f) {
            mTextureFlipped = !mTextureFlipped;
            // The timer restarts from the full duration, so a long step gives one flip and its
            // excess time is dropped.
            mFlipTimer = mFlipDuration;
        }
    }
    if (mGlowTexture) {
        mGlowPhase += dt;
        // Wraps after a full turn of 2 pi to keep the phase small and precise: 6.3 becomes about
        // 0.017. One subtraction is enough as long as dt is shorter than a turn.
        if (mGlowPhase > 6.2831855f) mGlowPhase -= 6.2831855f;
    }
}

}  // namespace Tovik
