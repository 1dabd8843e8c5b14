/*
 * Keeps a soft body's load of fluid particles and turns changes in it into size, stretch limit and
 * reports. setProperties has to come before _initFinished, which checks the indices it read and
 * brings scale, mass and shape into line with the fill. From then on particles enter through
 * addFluidParticles, which rescales, reports and unties a full balloon. Taps, rays and doPop all
 * end in _popWith: it reports while the contents are still held, so the callback's handler can
 * release them with pop or convertToWater before the balloon is marked dead.
 */
#include "Interactive/WaterBalloon.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/SeaweedStrand.h"
#include "Interactive/Spout.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kWaterBalloonTag = "SVK";
// This and the next limit are compared with mTouchTime, which update advances by dt while a finger
// is down.
const float kQuickTap = 0.5f;
const float kSlopHold = 0.33f;
const float kWaterLift = 5.0f;
const float kSettleFactor = 0.1f;
const int kSettleSteps = 8;

}  // namespace

// These are the defaults that setProperties replaces key by key. Both point mass limits are 1 and
// both stretch thresholds 0.5, so by default the fill changes the size but neither of those. A
// touch time of -1 stands for no touch.
WaterBalloon::WaterBalloon(const Vector2& position, float angle, const Vector2& scale)
    : Floater(position, angle, scale),
      mFingerPoppable(true),
      mMinParticles(15),
      mMaxParticles(50),
      mMinScale(2.35f, 2.35f),
      mMaxScale(4.0f, 4.0f),
      mMinPointMass(1.0f),
      mMaxPointMass(1.0f),
      mAttachedSpout(nullptr),
      mAttachVertIndex(0),
      mMouthSpriteIndex(1),
      mMouthRestScale(1.0f, 1.0f),
      mMouthRestAngle(0.0f),
      mMouthAttachScaleFactor(2.0f),
      mRadius(1.0f),
      mStretchThresholdMin(0.5f),
      mStretchThresholdMax(0.5f),
      mStretchThreshold(0.5f),
      mStretchPointCount(4),
      mContaminatedSpriteIndex(1),
      mSteamSpriteIndex(2),
      mTouchHeld(false),
      mTouchTime(-1.0f),
      mString(nullptr),
      mStringSegmentLength(0.0f),
      mShrinking(false),
      mShrinkTime(0.0f),
      mShrinkDuration(0.0f),
      mShrinkFactor(0.2f) {
    mObjectType = OT_WATER_BALLOON;
}

WaterBalloon::~WaterBalloon() { delete mString; }

void WaterBalloon::setProperties(const PropertyList& properties) {
    Floater::setProperties(properties);
    _readInitialParticles(properties);
    // A missing key leaves its member as it was, so a second list can change some settings and
    // keep the rest.
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("MinParticles")) != nullptr) mMinParticles = p->asInt();
    if ((p = properties.getValueForKey("MaxParticles")) != nullptr) mMaxParticles = p->asInt();
    if ((p = properties.getValueForKey("AttachVertIndex")) != nullptr) mAttachVertIndex = p->asInt();
    if ((p = properties.getValueForKey("MouthSpriteIndex")) != nullptr) mMouthSpriteIndex = p->asInt();
    if ((p = properties.getValueForKey("StretchPopVertThreshold")) != nullptr) mStretchPointCount = p->asInt();
    if ((p = properties.getValueForKey("ContaminatedSpriteIndex")) != nullptr) mContaminatedSpriteIndex = p->asInt();
    if ((p = properties.getValueForKey("SteamSpriteIndex")) != nullptr) mSteamSpriteIndex = p->asInt();
    // Only the value 1 turns this on; any other number turns it off.
    if ((p = properties.getValueForKey("FingerPoppable")) != nullptr) mFingerPoppable = p->asInt() == 1;
    if ((p = properties.getValueForKey("MinScale")) != nullptr) mMinScale = p->asVector2();
    if ((p = properties.getValueForKey("MaxScale")) != nullptr) mMaxScale = p->asVector2();
    if ((p = properties.getValueForKey("MouthSpriteAttachScaleFactor")) != nullptr)
        mMouthAttachScaleFactor = p->asFloat();
    if ((p = properties.getValueForKey("StretchPopThresholdMin")) != nullptr) mStretchThresholdMin = p->asFloat();
    if ((p = properties.getValueForKey("StretchPopThresholdMax")) != nullptr) mStretchThresholdMax = p->asFloat();
    // Last, so that a string is started from a mouth looked up with the MouthSpriteIndex just
    // read.
    _readString(properties);
}

// "water 30 steam 30": pairs of a fluid name and a count; a trailing odd
// field is ignored. Applied before the particle limits of the same list.
void WaterBalloon::_readInitialParticles(const PropertyList& properties) {
    const Property* value = properties.getValueForKey("InitialParticles");
    if (value == nullptr) return;
    // The list replaces earlier contents rather than adding to them; without the key they are
    // kept.
    mContents.clear();
    std::istringstream fields(value->asString());
    std::string name;
    std::string count;
    while (fields >> name >> count) {
        int n = 0;
        std::istringstream number(count);
        // The stream stops at the first character that is no digit, so "12x" counts as 12 while
        // "abc" fails and skips just this pair.
        if (!(number >> n)) {
            Logger::printf(kWaterBalloonTag, Logger::SEV_WARN,
                           "WaterBalloon: '%s' InitialParticles count \"%s\" unreadable\n", mObjectFile.c_str(),
                           count.c_str());
            continue;
        }
        // The test comes before the cast because a negative count would become a huge unsigned
        // one. Going through addFluidParticles applies the cap: with room for 50, "water 30 steam
        // 30" gives 30 water and 20 steam.
        if (n > 0) addFluidParticles(TK::stringToFluidType(name), unsigned(n));
    }
}

void WaterBalloon::_readString(const PropertyList& properties) {
    const Property* has = properties.getValueForKey("HasString");
    if (has == nullptr || has->asInt() != 1) return;
    float width = 0.25f;
    float length = 14.0f;
    int segments = 15;
    float mass = 3.0f;
    std::string texture = "/Tovik/Textures/white.webp";
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("StringWidth")) != nullptr) width = p->asFloat();
    if ((p = properties.getValueForKey("StringLength")) != nullptr) length = p->asFloat();
    if ((p = properties.getValueForKey("StringSegments")) != nullptr) segments = p->asInt();
    if ((p = properties.getValueForKey("StringParticleMass")) != nullptr) mass = p->asFloat();
    if ((p = properties.getValueForKey("StringTexture")) != nullptr) texture = p->asString();
    // Frees the string of an earlier property list, so that a repeated call replaces it instead of
    // leaking it.
    delete mString;
    mString = new SeaweedStrand();
    mString->init(width, length, segments, getMouthWorldPosition(), mass, 0.0f, Vector2(0.0f, -1.0f));
    mString->setTexture(TextureManager::getManager()->getTexture(texture));
    mString->setGravity(-0.2f * TK::GRAVITY_MAG * ScreenCoord::sResConvert.Y);
    mString->setSwayForce(10.0f);
    mString->setDamping(0.992f);
    // The full segment length is kept because update shortens the string to a fraction of it;
    // working from the current length each step would compound the shrinking.
    mStringSegmentLength = mString->getSegmentLength();
}

void WaterBalloon::_initFinished() {
    Floater::_initFinished();
    // Before _updateScale, which measures the radius at the attach point and would otherwise use
    // an unchecked index.
    _checkIndices();
    // With gravity off, _applyLift alone sets the rise.
    mGravityScale = 0.0f;
    _updateScale();
    _updateMass();
    setLocalPosition(getLocalPosition());
    _applyConstraints();
    // The points were made at the level's scale, before the fill scale was
    // set; left there, the first stretch test would find every point far
    // from its target and pop a balloon that nothing touched.
    _updateGlobalShape(true);
    _updateGlobalShape(false);
    if (Sprite* mouth = _mouthSprite()) {
        // The rest pose is what _placeMouthSprite scales and turns from, so it has to be taken
        // before the first step changes the sprite.
        mMouthRestScale = mouth->getLocalScale();
        mMouthRestAngle = mouth->getLocalAngle();
    }
}

// Both indices come from content: a bad one must not reach the point or
// sprite arrays. The mouth then sits on point 0, or is not drawn at all.
void WaterBalloon::_checkIndices() {
    const int points = mLocalShapes.empty() ? 0 : int(mLocalShapes[0].size());
    // The lower bound of 1 lets index 0 pass without a warning even when there are no points at
    // all; code that reads the point still has to check that one exists.
    if (mAttachVertIndex < 0 || mAttachVertIndex >= std::max(points, 1)) {
        Logger::printf(kWaterBalloonTag, Logger::SEV_WARN,
                       "WaterBalloon: '%s' AttachVertIndex %d not below %d; using 0\n", mObjectFile.c_str(),
                       mAttachVertIndex, points);
        mAttachVertIndex = 0;
    }
    if (mMouthSpriteIndex >= 0 && size_t(mMouthSpriteIndex) < mForegroundSprites.size()) return;
    Logger::printf(kWaterBalloonTag, Logger::SEV_WARN,
                   "WaterBalloon: '%s' MouthSpriteIndex %d not below %zu; no mouth sprite\n", mObjectFile.c_str(),
                   mMouthSpriteIndex, mForegroundSprites.size());
    // _mouthSprite turns -1 into null, so callers need only one test for a balloon without a
    // mouth.
    mMouthSpriteIndex = -1;
}

// The range is tested on every call, so an index that _checkIndices has not seen yet, as when
// _readString asks for the mouth position, gives null too.
Sprite* WaterBalloon::_mouthSprite() const {
    if (mMouthSpriteIndex < 0 || size_t(mMouthSpriteIndex) >= mForegroundSprites.size()) return nullptr;
    return mForegroundSprites[size_t(mMouthSpriteIndex)].sprite;
}

Vector2 WaterBalloon::getMouthWorldPosition() {
    Sprite* mouth = _mouthSprite();
    return mouth != nullptr ? mouth->getWorldPosition() : getWorldPosition();
}

// Equal limits leave no range to fill: the balloon is then either full or
// at its smallest.
float WaterBalloon::getFillFraction() const {
    const int fill = int(mContents.size());
    if (mMaxParticles <= mMinParticles) return fill >= mMaxParticles ? 1.0f : 0.0f;
    const float f = float(fill - mMinParticles) / float(mMaxParticles - mMinParticles);
    return f > 0.0f ? std::min(1.0f, f) : 0.0f;
}

// Takes what fits and drops the rest: with room for 10, a request for 30 adds 10 and reports 10. A
// balloon at or over its maximum adds nothing and sends no report.
void WaterBalloon::addFluidParticles(TK::FluidType type, unsigned count) {
    const int room = mMaxParticles - int(mContents.size());
    // The sign is tested first because a negative room cast to unsigned would look like plenty of
    // space.
    const int k = room >= 0 && unsigned(room) >= count ? int(count) : room;
    if (k <= 0) return;
    mContents.insert(mContents.end(), size_t(k), int(type));
    _updateScale();
    // Noted before the report, since the handler may untie the balloon while it runs.
    const bool tied = mAttachedSpout != nullptr;
    _report(tied ? WBR_FILLED_AT_SPOUT : WBR_FILLED_LOOSE, std::vector<int>(size_t(k), int(type)));
    // The spout is read again here, because the handler may already have released it. Reaching the
    // maximum unties the balloon; a loose one just stays full.
    if (int(mContents.size()) == mMaxParticles && mAttachedSpout != nullptr) _detachFromSpout();
}

// Derives size, radius and stretch threshold from the fill, so it has to run after each change to
// mContents or to the shrink time. At a fill fraction of 0.4 the default limits give a scale of
// 2.35 + 1.65 * 0.4 = 3.01.
void WaterBalloon::_updateScale() {
    float m = 1.0f;
    if (mShrinking) {
        float r = mShrinkDuration > 0.0f ? mShrinkTime / mShrinkDuration : 1.0f;
        r = r > 0.0f ? std::min(r, 1.0f) : 0.0f;
        // Falls in a straight line from 1 to mShrinkFactor: with 0.2 and half the time gone, the
        // multiplier is 0.6.
        m = (mShrinkFactor - 1.0f) * r + 1.0f;
    }
    const float f = getFillFraction();
    setLocalScale((mMinScale + (mMaxScale - mMinScale) * f) * m);
    _updateSpringDs();
    if (!mLocalShapes.empty() && mAttachVertIndex >= 0 && size_t(mAttachVertIndex) < mLocalShapes[0].size()) {
        // The distance from the centre to the attach point at the new scale, hence after
        // setLocalScale. _testStretch divides by it and convertToMaterial uses it as the size of
        // the patch. Without such a point the previous value stays.
        mRadius = (mLocalShapes[0][size_t(mAttachVertIndex)] * getLocalScale()).length();
    }
    mStretchThreshold = mStretchThresholdMin + f * (mStretchThresholdMax - mStretchThresholdMin);
}

void WaterBalloon::_updateMass() {
    mPointMass = mMinPointMass + getFillFraction() * (mMaxPointMass - mMinPointMass);
    if (mPointMasses == nullptr) return;
    for (int i = 0; i < mPointMasses->mCount; ++i) mPointMasses->mParticles[size_t(i)].mMass = mPointMass;
}

// Sets both ends of the link. The mouth sprite is hidden because _drawAttachMouth draws the neck
// in its place, yet it keeps playing, since the neck takes its frame from the sprite's animation.
void WaterBalloon::attachToSpout(Spout* spout) {
    if (spout == nullptr) {
        _detachFromSpout();
        return;
    }
    mAttachedSpout = spout;
    spout->mAttachedBalloon = this;
    if (Sprite* mouth = _mouthSprite()) {
        mouth->playAnimation("spout");
        mouth->mVisible = false;
    }
}

void WaterBalloon::_detachFromSpout() {
    if (mAttachedSpout == nullptr) return;
    mAttachedSpout->mAttachedBalloon = nullptr;
    // The spout's pointer is already cleared when the handler runs, while getAttachedSpout still
    // names the spout being left.
    _report(WBR_UNTIED, std::vector<int>());
    mAttachedSpout = nullptr;
    if (Sprite* mouth = _mouthSprite()) {
        mouth->mVisible = true;
        mouth->playAnimation("bind");
        // While tied the sprite was turned to follow the spout, and _placeMouthSprite leaves the
        // angle alone once untied, so the rest angle is put back here.
        mouth->setLocalAngle(mMouthRestAngle);
    }
}

void WaterBalloon::_report(int reason, const std::vector<int>& fluids) {
    if (!mBalloonCallback) return;
    // The record is a local, so the address handed to the handler must not be kept after the call.
    World::WaterBalloonCallbackParameters record = {this, reason, fluids};
    mBalloonCallback->invoke(&record);
}

// The handler normally releases the contents, which unties the balloon; one
// that did not (or no handler at all) must not leave the spout pointing at
// a balloon about to be deleted. A balloon pops once: a tap or a blast in
// the step it already popped in would report its contents again.
void WaterBalloon::_popWith(int reason) {
    if (mDead) return;
    _report(reason, mContents);
    // Does nothing if the handler has untied the balloon already; otherwise a WBR_UNTIED report
    // follows the popping one.
    _detachFromSpout();
    mDead = true;
}

void WaterBalloon::doPop(int reason) { _popWith(reason); }

void WaterBalloon::hitByTemperatureRay(int rayType) {
    switch (rayType) {
        case RT_COLD: doPop(WBR_COLD_RAY); break;
        case RT_HOT: doPop(WBR_HOT_RAY); break;
        case RT_SLUDGE: doPop(WBR_SLUDGE_RAY); break;
        case RT_TURF: doPop(WBR_TURF_RAY); break;
        // RT_MATTER and unknown kinds leave the balloon as it is.
        default: break;
    }
}

// Only arms the shrinking; update moves the time on and _updateScale applies it.
void WaterBalloon::goScaleDown(float duration, float factor) {
    if (mShrinking) return;
    mShrinking = true;
    mShrinkTime = 0.0f;
    mShrinkDuration = duration;
    mShrinkFactor = factor;
}

int WaterBalloon::numParticlesOfFluidType(int fluid) const {
    return int(std::count(mContents.begin(), mContents.end(), fluid));
}

bool WaterBalloon::containsFluidType(int fluid) const {
    return std::find(mContents.begin(), mContents.end(), fluid) != mContents.end();
}

void WaterBalloon::handleTouchDown(const Vector2&) {
    mTouchHeld = true;
    mTouchTime = 0.0f;
}

void WaterBalloon::handleTouchMoved(const Vector2&, const Vector2&) {}

// A short tap on a tied balloon only unties it, even if it is finger poppable; popping it then
// takes a second tap.
void WaterBalloon::handleTouchUp(const Vector2&) {
    if (mTouchTime < kQuickTap) {
        if (mAttachedSpout != nullptr) {
            _detachFromSpout();
        } else if (mFingerPoppable) {
            _popWith(WBR_TAPPED);
        }
    }
    mTouchHeld = false;
    mTouchTime = -1.0f;
}

bool WaterBalloon::handleLostTouch() { return false; }

float WaterBalloon::getTouchRadiusSlop() {
    // Once held for kSlopHold the extra touch margin goes, so the finger has to stay on the
    // balloon itself.
    return mTouchHeld && mTouchTime >= kSlopHold ? 0.0f : TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS;
}

void WaterBalloon::notifyObjectDestroyed(InteractiveObject* object) {
    Floater::notifyObjectDestroyed(object);
    // Compares addresses only. The dying spout is not written to and no WBR_UNTIED is sent, unlike
    // in _detachFromSpout.
    if (mAttachedSpout == nullptr || static_cast<void*>(mAttachedSpout) != static_cast<void*>(object)) return;
    mAttachedSpout = nullptr;
    if (Sprite* mouth = _mouthSprite()) mouth->mVisible = true;
}

// Release grid: g x g cells over 95 % of the balloon's box about its centre.
Vector2 WaterBalloon::_releaseCell(int k, int side, const Vector2& lift) const {
    const Vector2 size = mBoundingBox.Max - mBoundingBox.Min;
    const float sx = 0.95f * size.X / float(side);
    const float sy = 0.95f * size.Y / float(side);
    const Vector2 c = const_cast<WaterBalloon*>(this)->getWorldPosition();
    const Vector2 first(c.X - sx * float(side) * 0.5f, c.Y - sy * float(side) * 0.5f);
    return first + lift + Vector2(sx * float(k % side), sy * float(k / side));
}

void WaterBalloon::_settle(Fluids* fluids, const ParticleDescription& placed) {
    // A negative index means no particle was placed, so there is nothing to settle.
    if (placed.index >= 0) fluids->addContact(placed, kSettleFactor, kSettleSteps);
}

void WaterBalloon::_emptyAndUntie() {
    // Cleared before untying, so a handler that gets the WBR_UNTIED report finds an empty balloon
    // and cannot release the same particles twice.
    mContents.clear();
    _detachFromSpout();
}

// Puts each particle back as its own fluid. Without a Fluids to receive them the contents are
// still dropped and the balloon untied.
void WaterBalloon::pop(Fluids* fluids) {
    if (fluids != nullptr) {
        const int n = int(mContents.size());
        // The smallest square that holds n cells. For an empty balloon it is 0, but the loop then
        // never runs and _releaseCell does not divide by it.
        const int side = int(std::ceil(std::sqrt(float(n))));
        for (int k = 0; k < n; ++k) {
            const int fluid = mContents[size_t(k)];
            // The number indexes FluidDescriptions, so one out of range is skipped; its cell stays
            // empty.
            if (fluid < 0 || fluid >= TK::NumFluidTypes) continue;
            const Vector2 cell = _releaseCell(k, side, Vector2());
            const int index = fluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, cell, cell, 0.0f);
            _settle(fluids, ParticleDescription(fluid, index));
        }
    }
    _emptyAndUntie();
}

// Every particle becomes water whatever it was, so the stored types need no range check here. The
// grid is the one pop uses, raised by kWaterLift.
ParticleDescription WaterBalloon::convertToWater(Fluids* fluids) {
    ParticleDescription last(TK::FT_Water, -1);
    if (fluids != nullptr) {
        const int n = int(mContents.size());
        const int side = int(std::ceil(std::sqrt(float(n))));
        const float mass = TK::FluidDescriptions[TK::FT_Water].mMass;
        for (int k = 0; k < n; ++k) {
            const Vector2 cell = _releaseCell(k, side, Vector2(0.0f, kWaterLift));
            const ParticleDescription placed(TK::FT_Water, fluids->addParticle(TK::FT_Water, mass, cell, cell, 0.0f));
            _settle(fluids, placed);
            // Failed placements do not overwrite the result, so a later failure still leaves the
            // last good particle to return.
            if (placed.index >= 0) last = placed;
        }
    }
    _emptyAndUntie();
    return last;
}

void WaterBalloon::convertToMaterial(TK::MaterialType material) {
    // Contents and spout are left alone here; after a pop, _popWith does the untying.
    if (mWorld != nullptr) mWorld->createAreaOfMaterialAtPosition(getWorldPosition(), material, mRadius);
}

}  // namespace Tovik
