/*
 * Runs a star seed from loading to its end. Properties set its rules, _initFinished then checks
 * the sprite indices and picks the starting state, and from there update advances the clocks and
 * hands over to the method for the current state, while particleHasCollided feeds the seed between
 * updates. Both sides share mStateTime, which is at once the rest between two absorbed particles,
 * the clock of the growth pulse and the clock for appearing and fading, so whoever changes the
 * state must mind its value. Results leave through two listeners, one for state changes and one
 * for the goal.
 */
#include "Interactive/StarSeed.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/ObjectSpin.h"
#include "Math/CurveManager.h"
#include "Math/Random.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kStarSeedTag = "SVK";
const float kFadeTime = 0.25f;
const float kBabyAppearTime = 0.175f;
const float kMegaAppearTime = 0.75f;
const float kBobRate = 0.13333334f;

// The numbers are the cases of _inTemperatureRange; any other text gives 3, which accepts every
// temperature.
int temperatureRule(const std::string& text) {
    const std::string rule = StringHelper::toLower(text);
    if (rule == "normal") return 0;
    if (rule == "hot") return 1;
    if (rule == "cold") return 2;
    return 3;
}

float eased(float f, int ease) {
    switch (ease) {
        case InteractiveObject::ME_LINEAR:
            return f;
        case InteractiveObject::ME_IN:
            return 1.0f - std::cos(f * float(M_PI) * 0.5f);
        case InteractiveObject::ME_OUT:
            return std::sin(f * float(M_PI) * 0.5f);
        case InteractiveObject::ME_BOTH:
            return 0.5f - 0.5f * std::cos(f * float(M_PI));
        default:
            return -1.0f;
    }
}

}  // namespace

StarSeed::StarSeed(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_STAR_SEED].active,
                        kTypeTable[OT_STAR_SEED].interactive),
      mState(SS_WAITING),
      mStarType(STAR_PLAIN),
      mGnomeType(GNOME_WATER),
      mCutRadius(float(TK::GNOME_CUT_RADIUS)),
      mNumParticlesToHatch(TK::NUMBER_WATER_PARTICLES_FOR_SEED_HATCH),
      mAbsorbedCount(0),
      mSpongeCount(0),
      mSpongeTaintFree(true),
      mStateTime(0.0f),
      mTimeScale(1.0f),
      mBobPhase(0.0f),
      mSpinSpeed(0.0f),
      mColor(Color::White),
      mAllowedFluid(TK::FT_Water),
      mIgnoreFluid(TK::FT_Steam),
      mTemperatureRule(3),
      mBlastPower(2000.0f),
      mBlastRadius(7.5f),
      mVisible(true),
      mFillDown(false),
      mFillScroll(0.0f),
      mFillLevel(0.0f),
      mTeleportID(0),
      mWaypointIndex(0),
      mTeleportTimer(0.0f),
      mTeleportWaitTime(4.0f),
      mTeleportMoveTime(0.0f),
      mTeleportMoveEase(ME_LINEAR),
      mLastCutRadius(0.0f),
      mMoveCutDone(false),
      mVortexSprite(-1),
      mCutsRock(false),
      mIsSponge(false),
      mGnomeSprites{-1, -1},
      mTrackFinger(false) {
    mObjectType = OT_STAR_SEED;
    CurveManager* curves = CurveManager::getManager();
    curves->getCurve(&mBobCurve, kBobCurve, makeCallback(this, &StarSeed::_bobCurveLoaded));
    curves->getCurve(&mScaleCurve, kScaleCurve);
    mFillTexture = TextureManager::getManager()->getTexture(kFillTexture);
    mBobPhase = randomUnit();
    mSpinSpeed = randomSpinSpeed();
}

StarSeed::~StarSeed() {
    mStateListener = SharedPtr<Callback>();
    mGoalListener = SharedPtr<Callback>();
}

void StarSeed::_bobCurveLoaded(void* parameters) {
    const CurveLoadedParameters& loaded = *static_cast<CurveLoadedParameters*>(parameters);
    // mBobPhase grows without limit, so the curve has to repeat once the phase runs past its end.
    if (loaded.curve) loaded.curve->mPostLoop = CLT_CYCLE;
}

StarSeed::StarType StarSeed::strToStarType(const std::string& text) {
    const std::string type = StringHelper::toLower(text);
    if (type == "mega") return STAR_MEGA;
    if (type == "baby") return STAR_BABY;
    if (type == "teleport") return STAR_TELEPORT;
    return STAR_PLAIN;
}

StarSeed::GnomeType StarSeed::strToGnomeType(const std::string& text) {
    const std::string type = StringHelper::toLower(text);
    if (type == "steam") return GNOME_STEAM;
    if (type == "sludge") return GNOME_SLUDGE;
    return GNOME_WATER;
}

void StarSeed::setProperties(const PropertyList& properties) {
    // A key that is absent leaves its member as it was, so a later call with fewer keys overrides
    // only what it names.
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("AllowedFluid")) != nullptr) mAllowedFluid = TK::stringToFluidType(p->asString());
    if ((p = properties.getValueForKey("FluidTemperature")) != nullptr) mTemperatureRule = temperatureRule(p->asString());
    if ((p = properties.getValueForKey("IgnoreFluid")) != nullptr) mIgnoreFluid = TK::stringToFluidType(p->asString());
    if ((p = properties.getValueForKey("StarType")) != nullptr) mStarType = strToStarType(p->asString());
    if ((p = properties.getValueForKey("CutRadius")) != nullptr) mCutRadius = p->asFloat();
    if ((p = properties.getValueForKey("NumParticlesToHatch")) != nullptr) {
        // The fill level divides by the count.
        if (p->asInt() >= 1) {
            mNumParticlesToHatch = p->asInt();
        } else {
            Logger::printf(kStarSeedTag, Logger::SEV_ERROR,
                           "star '%s': NumParticlesToHatch '%s' is below 1; keeping %d\n", getName(),
                           p->asString().c_str(), mNumParticlesToHatch);
        }
    }
    if ((p = properties.getValueForKey("FillTexture")) != nullptr)
        mFillTexture = TextureManager::getManager()->getTexture(p->asString());
    if ((p = properties.getValueForKey("GnomeType")) != nullptr) {
        mGnomeType = strToGnomeType(p->asString());
        const bool sludge = p->asString() == "sludge";
        mGnomeSprites[0] = sludge ? 4 : 2;
        mGnomeSprites[1] = sludge ? 5 : 3;
    }
    if ((p = properties.getValueForKey("FillDirection")) != nullptr)
        mFillDown = StringHelper::toLower(p->asString()) == "down";
    if ((p = properties.getValueForKey("BlastRadius")) != nullptr) mBlastRadius = p->asFloat();
    if ((p = properties.getValueForKey("BlastPower")) != nullptr) mBlastPower = p->asFloat();
    if ((p = properties.getValueForKey("TeleportID")) != nullptr) mTeleportID = p->asInt();
    if ((p = properties.getValueForKey("TeleportWaitTime")) != nullptr) mTeleportWaitTime = p->asFloat();
    if ((p = properties.getValueForKey("VortexSpriteIndex")) != nullptr) {
        mVortexSprite = p->asInt();
        Sprite* vortex = _background(mVortexSprite);
        if (vortex != nullptr) mVortexScale = vortex->getWorldScale();
    }
    if ((p = properties.getValueForKey("IsSponge")) != nullptr) mIsSponge = p->asInt() != 0;
    if ((p = properties.getValueForKey("TeleportMoveTime")) != nullptr) mTeleportMoveTime = p->asFloat();
    if ((p = properties.getValueForKey("CutsRock")) != nullptr) mCutsRock = p->asInt() != 0;
    if ((p = properties.getValueForKey("TeleportMoveEase")) != nullptr)
        mTeleportMoveEase = strToMoveEase(p->asString());
}

// Sprite indices come from the level and the object file; one that names
// no background sprite is refused here, and a seed without its gnome pair
// draws no fill.
void StarSeed::_initFinished() {
    if (_hasGnome() && (_background(mGnomeSprites[0]) == nullptr || _background(mGnomeSprites[1]) == nullptr)) {
        Logger::printf(kStarSeedTag, Logger::SEV_ERROR,
                       "star '%s' (%s): no gnome sprites %d and %d; drawn without fill\n", getName(),
                       mObjectFile.c_str(), mGnomeSprites[0], mGnomeSprites[1]);
        mGnomeSprites[0] = mGnomeSprites[1] = -1;
    }
    if (mVortexSprite >= 0 && _background(mVortexSprite) == nullptr) {
        Logger::printf(kStarSeedTag, Logger::SEV_ERROR, "star '%s': no vortex sprite %d\n", getName(), mVortexSprite);
        mVortexSprite = -1;
    }
    if (_hasGnome()) {
        // The check above guarantees this sprite: a pair with either half missing was set to -1,
        // which makes _hasGnome false.
        Sprite* gnome = _background(mGnomeSprites[0]);
        gnome->playAnimation("EMPTY");
        // Later scaling multiplies this stored size and bobbing offsets the stored position, so
        // both must be read before the first update changes the sprites.
        mBaseScale = gnome->getLocalScale();
        if (mBackgroundSprites.size() >= 3) mBasePosition = gnome->getLocalPosition();
    }
    if (mStarType == STAR_MEGA || mStarType == STAR_BABY) mState = SS_HIDDEN;
    mFillLevel = mFillDown ? 0.85f : -0.85f;
    if (mStarType == STAR_TELEPORT) {
        // The seed's own place becomes the last waypoint, so the route returns here before it
        // repeats, and getPreviousTeleportPos yields this place while the index is 0.
        mWaypoints.push_back(TeleportWaypoint{getLocalPosition(), mTeleportWaitTime, mTeleportMoveTime,
                                              mTeleportMoveEase, mCutsRock});
        mTeleportTimer += mTeleportWaitTime;
    }
}

Sprite* StarSeed::_background(int index) const {
    // Makes -1 usable as "no sprite": any index outside the list gives nullptr, and callers skip
    // the work.
    if (index < 0 || index >= int(mBackgroundSprites.size())) return nullptr;
    return mBackgroundSprites[size_t(index)].sprite;
}

bool StarSeed::shouldOccludeVacuums() { return false; }

float StarSeed::_absorbPeriod() const {
    return mStarType == STAR_MEGA ? TK::MEGAGNOME_ABSORB_PERIOD : TK::SEED_ABSORB_PERIOD;
}

bool StarSeed::_inTemperatureRange(float t) const {
    switch (mTemperatureRule) {
        case 0:
            // Normal means exactly zero, without tolerance: 0.01 already counts as hot and -0.01
            // as cold.
            return t == 0.0f;
        case 1:
            return t > 0.0f;
        case 2:
            return t < 0.0f;
        default:
            return true;
    }
}

// A particle the seed does not consume gets no contact response: it passes
// through the bubble.
void StarSeed::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int, bool& consumed) {
    consumed = false;
    if (mState != SS_WAITING || fluids == nullptr) return;
    FluidParticleSet* set = fluids->getParticlesForFluid(particle.fluid);
    if (set == nullptr) return;
    const int fluid = particle.fluid;
    // The seed is still resting after its last particle. Without the sponge flag everything passes
    // through, even a fluid that would kill it a moment later.
    if (mStateTime <= _absorbPeriod()) {
        if (!mIsSponge) return;
        if (fluid == mAllowedFluid) {
            // Soaked and digested particles together never exceed what hatching needs: with 10
            // needed, 4 absorbed and 6 soaked, the next one passes through.
            if (mSpongeCount + mAbsorbedCount < mNumParticlesToHatch) {
                mSpongeCount += 1;
                consumed = true;
            }
        } else if (fluid != mIgnoreFluid && mSpongeTaintFree) {
            // The first wrong particle is swallowed but kills only later, when _digestSponge finds
            // the flag after the rest period. Further wrong ones in the same rest pass through.
            mSpongeTaintFree = false;
            consumed = true;
        }
        return;
    }
    if (fluid == mAllowedFluid && _inTemperatureRange(set->mTemperature[size_t(particle.index)])) {
        mAbsorbedCount += 1;
        // Starts the next rest and also restarts the growth pulse, which _updateWaiting reads from
        // the same clock.
        mStateTime = 0.0f;
        consumed = true;
        // The last particle is left out here because _becomeFull reports it as SS_FULL.
        if (mAbsorbedCount < mNumParticlesToHatch) _report(0, true, 0.0f, mCutsRock, getWorldPosition());
    } else if (fluid == mIgnoreFluid) {
        return;
    } else {
        // _updateFading measures the fade from this clock. Without the reset, a seed that had
        // waited longer than 0.25 s would vanish on its next update instead of fading.
        mStateTime = 0.0f;
        consumed = true;
        _die();
    }
    if (mAbsorbedCount >= mNumParticlesToHatch) _becomeFull(true);
}

void StarSeed::_die() {
    mState = SS_DEAD;
    _report(SS_DEAD, true, 0.0f, mCutsRock, getWorldPosition());
    _reportGoal(false, true);
}

void StarSeed::_becomeFull(bool removeShapes) {
    mAbsorbedCount = 0;
    mState = SS_FULL;
    _report(SS_FULL, true, 0.0f, mCutsRock, getWorldPosition());
    _reportGoal(true, false);
    Sprite* gnome = _background(mGnomeSprites[0]);
    if (gnome != nullptr) {
        if (gnome->getCurrentAnimation()) gnome->getCurrentAnimation()->stop();
        gnome->playAnimation("FULL");
    }
    // A sponge that fills up by digesting keeps its shapes; particles still pass through it, since
    // particleHasCollided returns early unless the state is SS_WAITING.
    if (!removeShapes) return;
    // A full seed takes no more particles: its body and its zone both go.
    _clearShapes();
}

void StarSeed::killMe() {
    // Read before the state is overwritten: a seed already fading after _die has reported its
    // death and is now only removed.
    const bool wasDead = mState == SS_DEAD;
    mState = SS_DEAD;
    if (!wasDead) {
        _report(SS_DEAD, true, 0.0f, mCutsRock, getWorldPosition());
        _reportGoal(false, true);
    }
    mDead = true;
}

void StarSeed::trackPlayerFinger(const Vector2& position) {
    mTrackFinger = true;
    mFingerPosition = position;
}

void StarSeed::untrackPlayerFinger() { mTrackFinger = false; }

Vector2 StarSeed::getPreviousTeleportPos() const {
    if (mWaypoints.empty()) return getLocalPosition();
    const size_t previous = mWaypointIndex == 0 ? mWaypoints.size() - 1 : size_t(mWaypointIndex - 1);
    return mWaypoints[previous].position;
}

void StarSeed::_report(int kind, bool particle, float radius, bool cutsRock, const Vector2& second) {
    if (!mStateListener) return;
    // Filled by position, so the order must follow the fields of StarSeedStateChange. The record
    // lives on the stack; a listener that needs it after invoke must copy it.
    World::StarSeedStateChange record = {this,       kind,     getWorldPosition(), particle,      radius,
                                         mBlastPower, cutsRock, second,            mAllowedFluid, int(mGnomeType)};
    mStateListener->invoke(&record);
}

void StarSeed::_reportGoal(bool full, bool dead) {
    if (!mGoalListener) return;
    GameState::StarSeedGoalChange record = {this, uint8_t(full ? 1 : 0), uint8_t(dead ? 1 : 0)};
    mGoalListener->invoke(&record);
}

void StarSeed::update(float dt) {
    InteractiveObject::update(dt);
    // A mTimeScale of 2 halves the seed's own time, so 0.02 s counts as 0.01 s. It must not be
    // zero.
    const float step = dt / mTimeScale;
    mStateTime += step;
    mBobPhase += step * kBobRate;
    mFillScroll += step;
    switch (mState) {
        case SS_HIDDEN:
            mVisible = false;
            break;
        case SS_APPEARING:
            _updateAppearing();
            break;
        case SS_FULL:
        case SS_DEAD:
            _updateFading();
            break;
        default:
            _updateWaiting(step);
            break;
    }
    Sprite* spinner = _background(0);
    if (spinner != nullptr) spinner->setLocalAngle(spinner->getLocalAngle() + mSpinSpeed);
    if (mIsSponge && mStateTime > _absorbPeriod()) _digestSponge();
    // Has to follow the state's own update: _updateWaiting puts the eyes back in place each time,
    // and the shift towards the finger is added to that.
    if (mGnomeType == GNOME_SLUDGE && mTrackFinger) _followFinger();
}

// Plain and teleport seeds have no appearance of their own: they stay
// unseen at three times their size until shown some other way.
void StarSeed::_updateAppearing() {
    const float time = mStarType == STAR_BABY ? kBabyAppearTime : (mStarType == STAR_MEGA ? kMegaAppearTime : 0.0f);
    // k runs from 1 down to 0. A mega seed shrinks from three times its size to normal, a baby
    // grows from nothing: at 0.375 s of 0.75 s a mega seed has k = 0.5, scale 2 and alpha 127.
    // Whoever sets SS_APPEARING should zero mStateTime, or part of this is skipped.
    const float k = time > 0.0f ? std::max(0.0f, 1.0f - mStateTime / time) : 1.0f;
    _setGnomeScale(mStarType == STAR_BABY ? 1.0f - k : 1.0f + 2.0f * k);
    _applyAlpha(255.0f * (1.0f - k), false);
    if (time <= 0.0f || mStateTime < time) return;
    if (mStarType == STAR_MEGA) _report(SS_APPEARING, false, mBlastRadius, mCutsRock, getWorldPosition());
    mState = SS_WAITING;
    mTimeScale = 1.0f;
    _applyAlpha(255.0f, false);
}

void StarSeed::_updateFading() {
    // The factor 4 belongs to kFadeTime: k reaches 1 at 0.25 s, just when the seed is removed, so
    // change both together. At 0.125 s a dead seed is at half size and a full plain one at double,
    // both half faded.
    const float k = std::min(1.0f, 4.0f * mStateTime);
    const bool dead = mState == SS_DEAD;
    _applyAlpha(255.0f * (1.0f - k), dead);
    _setGnomeScale(dead || mStarType == STAR_BABY ? 1.0f - k : 1.0f + 2.0f * k);
    if (mStateTime >= kFadeTime) mDead = true;
}

void StarSeed::_updateWaiting(float dt) {
    if (mStarType == STAR_TELEPORT) _updateTeleport(dt);
    if (mAbsorbedCount > 0 && mScaleCurve) {
        const float pulse = mScaleCurve->evaluate(mStateTime);
        // A curve value of 0 is taken as "no pulse"; applied, it would shrink the gnome to
        // nothing.
        if (pulse != 0.0f) _setGnomeScale(pulse);
    }
    const float bob = mBobCurve ? mBobCurve->evaluate(mBobPhase) : 0.0f;
    const Vector2 place(mBasePosition.X, mBasePosition.Y + 2.0f * bob);
    for (SpriteInfo& info : mBackgroundSprites) info.sprite->setLocalPosition(place);
    for (SpriteInfo& info : mForegroundSprites) info.sprite->setLocalPosition(place);
    if (mGnomeType != GNOME_SLUDGE) return;
    // Runs after the loops above because it replaces the common place they gave these two sprites.
    for (int index : {2, 3}) {
        Sprite* sprite = _background(index);
        if (sprite != nullptr) sprite->setLocalPosition(place + Vector2(0.2f, 0.3f));
    }
}

void StarSeed::_setGnomeScale(float factor) {
    for (int index : mGnomeSprites) {
        // Scales from mBaseScale, not from the present scale, so repeated calls don't compound.
        Sprite* sprite = _background(index);
        if (sprite != nullptr) sprite->setLocalScale(mBaseScale * factor);
    }
}

void StarSeed::_applyAlpha(float alpha, bool dead) {
    const int a = int(std::max(0.0f, std::min(255.0f, alpha)));
    // The colour channels fall together with alpha on the sprites, while mColor stays white unless
    // the seed is dead. Foreground sprites fade only on death.
    const Color faded(a, a, a, a);
    mColor = dead ? faded : Color(255, 255, 255, a);
    mVisible = true;
    for (SpriteInfo& info : mBackgroundSprites) info.sprite->mColor = faded;
    if (!dead) return;
    for (SpriteInfo& info : mForegroundSprites) info.sprite->mColor = faded;
}

// A full or dead sponge has nothing more to digest.
void StarSeed::_digestSponge() {
    if (mState == SS_FULL || mState == SS_DEAD) return;
    // Taint comes before the count, so a sponge that has soaked enough good particles still dies.
    if (!mSpongeTaintFree) {
        mIsSponge = false;
        mStateTime = 0.0f;
        _die();
        return;
    }
    if (mSpongeCount <= 0) return;
    // Moving one particle from soaked to absorbed keeps their sum, on which the limit in
    // particleHasCollided rests. A sponge holding 3 of 3 needed particles therefore takes three
    // periods to fill.
    mSpongeCount -= 1;
    mAbsorbedCount += 1;
    mStateTime = 0.0f;
    if (mAbsorbedCount < mNumParticlesToHatch) {
        _report(mState, true, 0.0f, mCutsRock, getWorldPosition());
    } else {
        _becomeFull(false);
    }
}

void StarSeed::_followFinger() {
    Sprite* eyes = _background(3);
    if (eyes == nullptr) return;
    Vector2 toward = mFingerPosition - eyes->getWorldPosition();
    const float length = toward.length();
    if (length <= 1e-8f) return;
    // The step is always half a unit, however far the finger is: a direction of (3, 4) has length
    // 5 and gives (0.3, 0.4).
    eyes->setLocalPosition(eyes->getLocalPosition() + toward * (0.5f / length));
}

void StarSeed::_updateTeleport(float dt) {
    if (mWaypoints.empty()) return;
    const size_t count = mWaypoints.size();
    const size_t next = (size_t(mWaypointIndex) + 1) % count;
    // These are references into mWaypoints that are used again after the reports, so a listener
    // must not add or remove waypoints.
    const TeleportWaypoint& current = mWaypoints[size_t(mWaypointIndex)];
    const TeleportWaypoint& ahead = mWaypoints[next];
    mTeleportTimer -= dt;
    const bool jumpAhead = ahead.moveTime == 0.0f;
    if (mTeleportTimer <= 0.0f && jumpAhead)
        _report(SS_TELEPORT, false, mCutRadius, ahead.cutsRock, getWorldPosition());
    if (jumpAhead) {
        const float m = std::min(0.3f, current.waitTime + current.moveTime);
        // Before a jump the cut grows during the last m seconds, at most 0.3. With a cut radius of
        // 3 and 0.1 s left, r is 2. If m is 0 the condition can't hold, so nothing is divided by
        // zero.
        if (mTeleportTimer >= 0.0f && mTeleportTimer < m) {
            const float r = mCutRadius * (1.0f - mTeleportTimer / m);
            // Reports only once the radius has grown by a quarter unit, not on each update.
            if (r - mLastCutRadius >= 0.25f) {
                mLastCutRadius = r;
                _report(mState, false, r, ahead.cutsRock, getWorldPosition());
            }
        }
    }
    if (current.moveTime > 0.0f) _moveAlongWaypoint(current);
    if (mTeleportTimer > 0.0f) return;
    mWaypointIndex = int(next);
    // Adding keeps the overshoot: a timer at -0.02 with a stay of 4 s continues at 3.98, so the
    // route doesn't drift.
    mTeleportTimer += ahead.waitTime + ahead.moveTime;
    mLastCutRadius = 0.0f;
    if (ahead.moveTime == 0.0f) setLocalPosition(ahead.position);
    mMoveCutDone = false;
    mMoveStart = getWorldPosition();
}

void StarSeed::_moveAlongWaypoint(const TeleportWaypoint& current) {
    // Taken before the seed moves, so the report below carries the old place next to the new one.
    mMoveStart = getWorldPosition();
    // The timer covers the move first and the wait after it. With a move of 2 and a wait of 4 it
    // starts at 6; at 5 the seed is halfway, and from 4 down it rests at the waypoint. The caller
    // ensures moveTime is above 0.
    const float e = std::max(0.0f, std::min(1.0f, (mTeleportTimer - current.waitTime) / current.moveTime));
    const float f = 1.0f - e;
    const float factor = eased(f, current.ease);
    if (factor >= 0.0f) {
        const Vector2 previous = getPreviousTeleportPos();
        setLocalPosition(previous + (current.position - previous) * factor);
    }
    if (!mMoveCutDone) _report(mState, false, mCutRadius, current.cutsRock, mMoveStart);
    if (f <= 0.0f) mMoveCutDone = true;
}

}  // namespace Tovik
