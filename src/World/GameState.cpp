/*
 * Decides whether a level is won or lost. An init call picks portal or balloon play, and
 * setAdditionalRequirements adds optional rules. During play the notify and callback methods
 * mostly record events, while update judges the basic mWon and mLost flags and runs the grace
 * period and win timer. isGameWon and isGameOver weigh those flags together with the recorded
 * events when rules are present. Portals, seeds and the balloon are held as plain pointers, so
 * _notifyObjectDestroyed has to hear of each one that is destroyed.
 */
#include "World/GameState.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"
#include "Utilities/StringHelper.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cstdio>

namespace Tovik {

using Quendal::StringHelper;

namespace {

// The requirement strings come from the level catalogue and use the C
// conversions: "%i" takes decimal, "0x" hexadecimal and leading-zero octal.
int parseInt(const std::string& value, int fallback) {
    // Text after the number is ignored, so "12abc" gives 12; "0x10" gives 16 and "010" gives 8.
    // Empty or non-numeric text converts nothing and returns the fallback.
    int v = fallback;
    if (std::sscanf(value.c_str(), "%i", &v) != 1) return fallback;
    return v;
}

float parseFloat(const std::string& value, float fallback) {
    float v = fallback;
    if (std::sscanf(value.c_str(), "%f", &v) != 1) return fallback;
    return v;
}

std::vector<std::string> parseList(const std::string& value) { return StringHelper::split(value, ','); }

// Objects are held as pointers of their own classes, which are declared
// here only by name; the world's _objectOf reaches their base.
bool sameObject(const void* a, const InteractiveObject* b) { return a == static_cast<const void*>(b); }

template <typename Kind>
std::string nameOf(Kind* kind) {
    return kind != nullptr ? std::string(World::_objectOf(kind)->getName()) : std::string();
}

// List can be a set of names or a map keyed by name, as mBalloonReasons is.
template <typename List>
bool anyIn(const std::vector<std::string>& names, const List& used) {
    for (const std::string& name : names) {
        if (used.count(name) != 0) return true;
    }
    return false;
}

// Balloon reports that mean the balloon popped: a tap, over-stretching, a
// further pop report, and 6 to 12 (explosion, coal, popping objects, rays).
bool isPopReason(int reason) { return (reason >= 0 && reason <= 2) || (reason >= 6 && reason <= 12); }

}  // namespace

// In mRequiredGnomes, mRequiredExplosions, mMaxTouches and mWinWait, -1 means that no limit was
// given, which keeps 0 usable as a real limit: "touches:0" forbids touching. mGraceTimer at 0
// marks a grace period not yet used.
GameState::GameState(World* world)
    : mWorld(world),
      mLevelFluids(world != nullptr ? world->mFluids : nullptr),
      mBalloon(nullptr),
      mWon(false),
      mLost(false),
      mLoseReason(LR_NONE),
      mPreset(SP_TOVIK),
      mWaitForWin(true),
      mCanLose(true),
      mWinTimer(0.0f),
      mWinWait(-1.0f),
      mGraceTimer(0.0f),
      mRequiredGnomes(-1),
      mGnomeCount(0),
      mRequiredExplosions(-1),
      mBombExplosions(0),
      mMixExplosions(0),
      mOnlyBombs(false),
      mOnlyMixing(false),
      mIgnoreMixing(false),
      mIgnoreBombs(false),
      mNoMakeIce(false),
      mMadeIce(false),
      mMaxTouches(-1),
      mTouchCount(0),
      mNoSteamTouchIce(false),
      mSteamTouchedIce(false),
      mBalloonOnScreen(true),
      mOffscreenTime(0.0f),
      mOffscreenLimit(2.0f),
      mBalloonPopped(false) {}

GameState::~GameState() {}

// Starts the outcome, the timers and the gnome and explosion counts over, while goals and parsed
// requirements stay. Zeroing mGraceTimer also makes the grace period available again.
void GameState::reset() {
    mWon = false;
    mLost = false;
    mCanLose = true;
    mLoseReason = LR_NONE;
    mWinTimer = 0.0f;
    mGraceTimer = 0.0f;
    mGnomeCount = 0;
    mBombExplosions = 0;
    mMixExplosions = 0;
}

// Names are compared with exact case, so "zorb" or an unknown name selects the Tovik preset.
void GameState::init(const std::string& storyName, const std::vector<Portal*>& goals,
                     const std::vector<StarSeed*>& seeds) {
    StatePreset preset = SP_TOVIK;
    if (storyName == "Zorb") {
        preset = SP_ZORB;
    } else if (storyName == "Agents") {
        preset = SP_AGENTS;
    }
    init(preset, goals, seeds);
}

// Also sets the global GameSettings::currentStoryline. mAcceptableFluids becomes the union over
// all portals: one taking water and one taking steam give {steam, water}, and either fluid then
// keeps the level going.
void GameState::init(StatePreset preset, const std::vector<Portal*>& goals, const std::vector<StarSeed*>& seeds) {
    mGoals.clear();
    mSecondaryGoals.clear();
    mAcceptableFluids.clear();
    mPreset = preset;
    if (preset == SP_TOVIK) GameSettings::currentStoryline = TK::SL_Tovik;
    if (preset == SP_ZORB) GameSettings::currentStoryline = TK::SL_Zorb;
    if (preset == SP_AGENTS) GameSettings::currentStoryline = TK::SL_Agents;
    if (mLevelFluids == nullptr && mWorld != nullptr) mLevelFluids = mWorld->mFluids;
    for (Portal* portal : goals) {
        // A null portal still gets an entry, which _allGoalsComplete treats as a goal that cannot
        // be met.
        mGoals.push_back(Goal{portal});
        if (portal == nullptr) continue;
        const std::set<TK::FluidType> accepted = portal->getAcceptableFluids();
        mAcceptableFluids.insert(accepted.begin(), accepted.end());
    }
    for (StarSeed* seed : seeds) {
        const int type = seed != nullptr ? int(seed->mStarType) : int(StarSeed::STAR_PLAIN);
        mSecondaryGoals.push_back(SecondaryGoal{seed, 0, 0, type});
    }
}

void GameState::init(WaterBalloon* balloon) {
    mPreset = SP_BALLOON;
    mAcceptableFluids.clear();
    mSecondaryGoals.clear();
    mLost = false;
    mWon = false;
    mBalloon = balloon;
}

void GameState::setAdditionalRequirements(std::string& requirements) {
    const std::vector<std::string> tokens = StringHelper::split(requirements, ' ');
    for (const std::string& token : tokens) {
        // "gnomes:3" gives key "gnomes" and value "3". For a token without a colon, such as
        // "nomakeice", substr(0, npos) takes the whole token as key and the value stays empty.
        const size_t colon = token.find(':');
        const std::string key = token.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : token.substr(colon + 1);
        _applyRequirement(key, value);
    }
}

// Unknown keys are skipped silently. For counts and times, unreadable text keeps the earlier
// value. A repeated list key replaces its list, whereas losefluid adds to its set.
void GameState::_applyRequirement(const std::string& key, const std::string& value) {
    if (key == "gnomes") {
        mRequiredGnomes = parseInt(value, mRequiredGnomes);
    } else if (key == "explosions") {
        mRequiredExplosions = parseInt(value, mRequiredExplosions);
    } else if (key == "nospout") {
        mNoSpouts = parseList(value);
    } else if (key == "noswitch") {
        mNoSwitches = parseList(value);
    } else if (key == "waitforwin") {
        // Only 1 turns waiting on; other numbers and unreadable text turn it off. Without this key
        // the default of true remains.
        mWaitForWin = parseInt(value, 0) == 1;
    } else if (key == "losefluid") {
        for (const std::string& name : parseList(value)) mLoseFluids.insert(TK::stringToFluidType(name));
    } else if (key == "nofingerpop") {
        mNoFingerPop = parseList(value);
    } else if (key == "nopop") {
        mNoPop = parseList(value);
    } else if (key == "onlybombs") {
        mOnlyBombs = true;
        mOnlyMixing = false;
    } else if (key == "onlymixing") {
        mOnlyMixing = true;
        mOnlyBombs = false;
    } else if (key == "ignoremixing") {
        mIgnoreMixing = true;
    } else if (key == "ignorebombs") {
        mIgnoreBombs = true;
    } else if (key == "winwait") {
        mWinWait = parseFloat(value, mWinWait);
    } else if (key == "nomakeice") {
        mNoMakeIce = true;
    } else if (key == "noray") {
        mNoRays = parseList(value);
    } else if (key == "touches") {
        mMaxTouches = parseInt(value, mMaxTouches);
    } else if (key == "nosteamtouchice") {
        mNoSteamTouchIce = true;
    }
}

void GameState::update(float dt) {
    // mGraceTimer is 0 when unused, positive while running and negative once spent. Landing
    // exactly on 0 would look unused and grant a second grace period, hence the step to -1. This
    // runs before the judging, so a shortage that outlasts the grace loses in this same update.
    if (mGraceTimer > 0.0f) {
        mGraceTimer -= dt;
        if (!(mGraceTimer > 0.0f)) {
            if (mGraceTimer == 0.0f) mGraceTimer = -1.0f;
            mCanLose = true;
        }
    }

    if (mPreset == SP_BALLOON) {
        if (mBalloon == nullptr) return;
        if (!mWon && !mLost) _updateBalloonLevel(dt);
    } else {
        // An empty goal list must not reach _allGoalsComplete, which would answer true and win the
        // level at once.
        if (mGoals.empty() || mLevelFluids == nullptr) return;
        if (!mWon && !mLost) _updateGoalLevel();
    }

    // Stops just past mWinWait, because some tests ask for strictly more. With mWinWait 1 and dt
    // 0.5 it goes 0.5, 1.0, 1.5 and stops; with the default -1 it stays at 0.
    if (mWon && mWinTimer <= mWinWait) mWinTimer += dt;
}

// Finds losses only; the win comes from _notifyBalloonVacuumImpact. Time off screen must be
// unbroken, since one update on screen clears it. With the limit 2.0 and dt 0.5, four updates
// reach exactly 2.0 and the fifth loses.
void GameState::_updateBalloonLevel(float dt) {
    if (mBalloonPopped) {
        mLost = true;
        mLoseReason = LR_BALLOON_POPPED;
    }
    if (mBalloonOnScreen) {
        mOffscreenTime = 0.0f;
    } else {
        mOffscreenTime += dt;
        if (mOffscreenTime > mOffscreenLimit) {
            mLost = true;
            mLoseReason = LR_BALLOON_OFFSCREEN;
        }
    }
}

// The first killed generator in the world's list decides the cause, and only the sign of its
// mKillCause matters: positive is hot, negative cold, zero other.
void GameState::_updateGoalLevel() {
    if (_allGoalsComplete()) mWon = true;
    const Generator* killed = nullptr;
    if (mWorld != nullptr) {
        for (InteractiveObject* object : mWorld->mObjects) {
            if (object->mObjectType != InteractiveObject::OT_GENERATOR || !static_cast<Generator*>(object)->mKilled)
                continue;
            killed = static_cast<Generator*>(object);
            break;
        }
    }
    const int killKind = killed == nullptr ? 0 : (killed->mKillCause > 0.0f ? 1 : (killed->mKillCause < 0.0f ? -1 : 0));
    _judgeFluidAndGenerators(_anyAcceptableFluidAvailable(), killed != nullptr, killKind);
}

int GameState::getGoalOverflow() const {
    int overflow = 0;
    for (const Goal& goal : mGoals) {
        if (goal.portal != nullptr) overflow += goal.portal->getOverflow();
    }
    return overflow;
}

// A level that runs out of fluid gets one grace period; a later shortage,
// once the grace has run out, loses at once.
void GameState::_judgeFluidAndGenerators(bool fluidAvailable, bool generatorKilled, int killKind) {
    // The loss is provisional: the grace rules at the end may withdraw it in the same call.
    if (!fluidAvailable) {
        mLost = true;
        mLoseReason = LR_NO_FLUID;
    }
    // With fluid still available, a killed generator loses only outside the grace period. If the
    // fluid is gone too, the loss set above stands even during grace, because this branch returns
    // before the part that would withdraw it.
    if (generatorKilled) {
        mLoseReason = killKind > 0 ? LR_GENERATOR_HOT : (killKind < 0 ? LR_GENERATOR_COLD : LR_GENERATOR_OTHER);
        if (mCanLose) mLost = true;
        return;
    }
    if (fluidAvailable) return;
    // The first shortage starts the grace and takes the loss back; while it runs, mCanLose is
    // false and the second branch does the same. Once the timer is spent, neither applies and the
    // loss stands. Fluid that returns does not stop the timer, so the grace is used up either way.
    if (mGraceTimer == 0.0f) {
        mCanLose = false;
        mGraceTimer = kGraceTime;
        mLoseReason = LR_NONE;
        mLost = false;
    } else if (!mCanLose) {
        mLoseReason = LR_NONE;
        mLost = false;
    }
}

bool GameState::_allGoalsComplete() const {
    for (const Goal& goal : mGoals) {
        // A goal whose portal is gone can no longer be completed.
        if (goal.portal == nullptr || !World::_objectOf(goal.portal)->mComplete) return false;
    }
    return true;
}

bool GameState::_anyAcceptableFluidAvailable() {
    for (TK::FluidType fluid : mAcceptableFluids) {
        if (_fluidAvailable(fluid)) return true;
    }
    return false;
}

bool GameState::_fluidLive(int fluid) const {
    if (mLevelFluids == nullptr) return false;
    const Quendal::FluidParticleSet* set = mLevelFluids->getParticlesForFluid(fluid);
    return set != nullptr && set->mCount > 0;
}

// Hot or cold ooze does not count: only ooze at rest can still be used.
bool GameState::_oozeLiveAtRest() const {
    // This test also proves that mLevelFluids and the particle set are not null, which the
    // dereference below relies on.
    if (!_fluidLive(TK::FT_BlackOoze)) return false;
    const Quendal::FluidParticleSet& set = *mLevelFluids->getParticlesForFluid(TK::FT_BlackOoze);
    for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
        if (set.mAlive[size_t(i)] && set.mTemperature[size_t(i)] == 0.0f) return true;
    }
    return false;
}

// The first test that holds answers: the fluid is there, something makes
// it, the level's elements can turn other fluid or frozen fluid into it, or
// an object converts fluid into it while spouts still give fluid.
bool GameState::_fluidAvailable(int fluid) {
    const bool live = fluid == TK::FT_BlackOoze ? _oozeLiveAtRest() : _fluidLive(fluid);
    if (live) return true;
    if (mWorld == nullptr) return false;
    World& w = *mWorld;
    if (w.canProduce(fluid)) return true;
    const int heating = w.heatingElementCount();
    const int cooling = w.coolingElementCount();
    const int watering = w.wateringElementCount();
    const bool ice = !w.mIceParticleCells.empty();
    const bool dirt = !w.mDirtParticleCells.empty();
    // The counts reflect the conversions still needed. Ice takes one heating element to become
    // water and a second to become steam. Dirt gives water through a watering element, which a
    // heating element then turns to steam.
    if (fluid == TK::FT_Steam) {
        if (heating >= 1 && (_fluidLive(TK::FT_Water) || w.canProduce(TK::FT_Water))) return true;
        if (heating >= 2 && ice) return true;
        if (watering >= 1 && heating >= 1 && dirt) return true;
        if (watering >= 2 && ((heating >= 1 && cooling >= 1) || heating >= 2)) return true;
    } else if (fluid == TK::FT_Water) {
        if ((cooling >= 1 || watering >= 2) && (_fluidLive(TK::FT_Steam) || w.canProduce(TK::FT_Steam))) return true;
        if (heating >= 1 && ice) return true;
        if (watering >= 1 && dirt) return true;
        if (watering >= 2 && (heating >= 1 || cooling >= 1)) return true;
    } else if (fluid == TK::FT_BlackOoze) {
        // Steam, water, ooze or ice will do as raw material. Ooze is tested with _fluidLive here,
        // so hot or cold ooze counts although it failed the at-rest test above.
        if (w.sludgingElementCount() >= 1 &&
            (_fluidLive(TK::FT_Water) || w.canProduce(TK::FT_Water) || _fluidLive(TK::FT_BlackOoze) ||
             w.canProduce(TK::FT_BlackOoze) || _fluidLive(TK::FT_Steam) || w.canProduce(TK::FT_Steam) || ice)) {
            return true;
        }
    }
    // Guards the index into mFluidFromConversion, since fluid arrives as a plain int.
    if (fluid < 0 || fluid >= World::kNumFluidTypes) return false;
    return w.mFluidFromConversion[fluid] != 0 && w.hasSpoutFluidType(-1);
}

// With requirements in force mWon no longer decides alone; after "waitforwin:0" a level can even
// be won without it.
bool GameState::isGameWon() { return _hasRequirements() ? _requirementsWon() : mWon; }

// Asking has a side effect: a failed requirement overwrites mLoseReason, even if mLost was already
// set for another cause.
bool GameState::isGameOver() {
    if (_hasRequirements() && _requirementsFailed()) {
        mLoseReason = LR_REQUIREMENT;
        return true;
    }
    return mLost;
}

// "nopop", "onlybombs", "onlymixing", "ignoremixing", "ignorebombs" and
// "waitforwin" only refine other requirements.
bool GameState::_hasRequirements() const {
    return mRequiredGnomes >= 0 || !mNoSpouts.empty() || !mNoSwitches.empty() || !mLoseFluids.empty() ||
           !mNoFingerPop.empty() || !mNoRays.empty() || mRequiredExplosions >= 0 || mNoMakeIce ||
           mMaxTouches >= 0 || mNoSteamTouchIce || mWinWait > 0.0f;
}

// Reaching the end means that no rule objected. Counts must match exactly: with "gnomes:3", two
// and four are both refused.
bool GameState::_requirementsWon() {
    if (mWinWait != -1.0f && !(mWinTimer > mWinWait)) return false;
    if (mRequiredGnomes >= 0 && mGnomeCount != mRequiredGnomes) return false;
    if (mRequiredExplosions >= 0 && mBombExplosions + mMixExplosions != mRequiredExplosions) return false;
    if ((mOnlyBombs && mMixExplosions > 0) || (mOnlyMixing && mBombExplosions > 0)) return false;
    if (anyIn(mNoSpouts, mUsedSpouts) || anyIn(mNoSwitches, mUsedSwitches) || anyIn(mNoRays, mUsedRays))
        return false;
    // A listed fluid holds the win back while it has particles; _requirementsFailed does not test
    // it, so its presence is no loss.
    for (TK::FluidType fluid : mLoseFluids) {
        if (_fluidLive(fluid)) return false;
    }
    // Each listed balloon must have popped by something other than a tap, which is reason 0. One
    // that is still whole blocks the win without failing the level.
    for (const std::string& balloon : mNoFingerPop) {
        auto it = mBalloonReasons.find(balloon);
        if (it == mBalloonReasons.end() || it->second == 0) return false;
    }
    if (anyIn(mNoPop, mBalloonReasons)) return false;
    if (mNoMakeIce && mMadeIce) return false;
    if (mMaxTouches >= 0 && mTouchCount > mMaxTouches) return false;
    if (mNoSteamTouchIce && mSteamTouchedIce) return false;
    if (mWaitForWin && !(mWon && mWinTimer >= mWinWait)) return false;
    return true;
}

// Too many gnomes fail at once, but too few fail only when the win has settled, since more may
// still arrive. With "gnomes:3" a fourth fails immediately, while two fail after the win wait.
bool GameState::_requirementsFailed() {
    const bool winSettled = mWon && mWinTimer >= mWinWait;
    if (mRequiredGnomes >= 0 &&
        (mGnomeCount > mRequiredGnomes || (mGnomeCount < mRequiredGnomes && winSettled))) {
        return true;
    }
    if (mRequiredExplosions >= 0) {
        // Explosions are judged only once the win wait is over.
        if (mWinWait != -1.0f && !(mWinTimer > mWinWait)) return false;
        // Bombs and mixing share one total. With "explosions:2" a third fails, while a single one
        // fails only once mWon is set.
        const int explosions = mBombExplosions + mMixExplosions;
        if ((mOnlyBombs && mMixExplosions > 0) || (mOnlyMixing && mBombExplosions > 0) ||
            explosions > mRequiredExplosions || (explosions < mRequiredExplosions && mWon)) {
            return true;
        }
    }
    if (anyIn(mNoSpouts, mUsedSpouts) || anyIn(mNoSwitches, mUsedSwitches)) return true;
    for (const std::string& balloon : mNoFingerPop) {
        auto it = mBalloonReasons.find(balloon);
        if (it != mBalloonReasons.end() && it->second == 0) return true;
    }
    if (anyIn(mNoPop, mBalloonReasons)) return true;
    if (mNoMakeIce && mMadeIce) return true;
    if (anyIn(mNoRays, mUsedRays)) return true;
    if (mMaxTouches >= 0 && mTouchCount > mMaxTouches) return true;
    return mNoSteamTouchIce && mSteamTouchedIce;
}

// A type of -1 counts all stars. Entries whose seed was destroyed still count, because the type is
// stored in the entry.
int GameState::getNumSecondaryGoalsOfType(int type) const {
    int count = 0;
    for (const SecondaryGoal& goal : mSecondaryGoals) {
        if (type == -1 || goal.type == type) ++count;
    }
    return _limitedCount(count);
}

int GameState::getNumSecondaryGoalSuccesses(int type) const {
    int count = 0;
    for (const SecondaryGoal& goal : mSecondaryGoals) {
        if ((type == -1 || goal.type == type) && goal.success != 0) ++count;
    }
    return _limitedCount(count);
}

int GameState::getNumSecondaryGoalFailures(int type) const {
    int count = 0;
    for (const SecondaryGoal& goal : mSecondaryGoals) {
        if ((type == -1 || goal.type == type) && goal.failure != 0) ++count;
    }
    return _limitedCount(count);
}

// The pointer must lead to a StarSeedGoalChange. The null test keeps a record without a seed from
// matching entries whose seed was destroyed.
void GameState::_starChangeCallback(void* parameters) {
    const StarSeedGoalChange& record = *static_cast<StarSeedGoalChange*>(parameters);
    for (SecondaryGoal& goal : mSecondaryGoals) {
        if (goal.seed != nullptr && goal.seed == record.seed) {
            goal.success = record.success;
            goal.failure = record.failure;
        }
    }
    // Each successful report adds one, whether or not its seed is listed, but only after the
    // gnomes requirement has been set.
    if (mRequiredGnomes >= 0 && record.success != 0) mGnomeCount += 1;
}

// A reported change marks the switch as used whichever way it went. Storing the name instead of
// the pointer lets the record outlive the switch.
void GameState::_switchChangeCallback(void* parameters) {
    const World::SwitchStateChange& record = *static_cast<World::SwitchStateChange*>(parameters);
    if (record.switchObject != nullptr) mUsedSwitches.insert(nameOf(record.switchObject));
}

void GameState::_notifySpoutActivity(Spout* spout) {
    if (spout != nullptr) mUsedSpouts.insert(nameOf(spout));
}

// Unlike with switches, only a report with on false marks the ray as used.
void GameState::_temperatureRayChangeCallback(void* parameters) {
    const World::TemperatureRayStateChange& record = *static_cast<World::TemperatureRayStateChange*>(parameters);
    if (record.ray != nullptr && !record.on) mUsedRays.insert(nameOf(record.ray));
}

// A null bomb stands for an explosion made by mixing. The ignore flags are applied as the event
// comes in, so they must be set before play.
void GameState::_notifyExplosion(const Quendal::Vector2&, InteractiveObject* bomb) {
    if (bomb != nullptr) {
        if (!mIgnoreBombs) mBombExplosions += 1;
    } else if (!mIgnoreMixing) {
        mMixExplosions += 1;
    }
}

// A later pop report for the same name overwrites the earlier reason, so the finger-pop rule
// judges the latest one. For the level's own balloon only a flag is raised; the loss follows in
// _updateBalloonLevel.
void GameState::_notifyBalloonCallback(void* parameters) {
    const World::WaterBalloonCallbackParameters& record =
        *static_cast<World::WaterBalloonCallbackParameters*>(parameters);
    if (!isPopReason(record.reason) || record.balloon == nullptr) return;
    mBalloonReasons[nameOf(record.balloon)] = record.reason;
    if (mPreset == SP_BALLOON && record.balloon == mBalloon) mBalloonPopped = true;
}

void GameState::_notifyPuffkinScreenStatus(WaterBalloon* balloon, bool onScreen) {
    if (balloon != nullptr && balloon == mBalloon) mBalloonOnScreen = onScreen;
}

// Balloon levels are won here. Once mWon is set, update stops judging, so a later pop or leaving
// the screen no longer sets mLost.
void GameState::_notifyBalloonVacuumImpact(PuffkinVacuum*, InteractiveObject* object) {
    if (object == nullptr || mBalloon == nullptr || !sameObject(mBalloon, object)) return;
    mWon = true;
    mBalloon->goScaleDown(0.5f, 0.2f);
}

void GameState::_notifyMadeIce() { mMadeIce = true; }

void GameState::_notifyTouch() { mTouchCount += 1; }

void GameState::_notifySteamTouchedIce() { mSteamTouchedIce = true; }

void GameState::_addParticleCallback(void*) {}

void GameState::_notifyObjectDestroyed(InteractiveObject* object) {
    // Null would match entries already cleared, and in a balloon level whose balloon is gone it
    // would count as a pop.
    if (object == nullptr) return;
    // Goals keep their entries: a seed that died still counts as a failed
    // secondary goal, and a level whose goal portal is gone can no longer be
    // won. Only the pointers go.
    for (Goal& goal : mGoals) {
        // The match is by raw address, so the InteractiveObject part has to lie at the start of
        // the portal, and likewise of the seed and balloon below.
        if (sameObject(goal.portal, object)) goal.portal = nullptr;
    }
    for (SecondaryGoal& goal : mSecondaryGoals) {
        if (sameObject(goal.seed, object)) goal.seed = nullptr;
    }
    if (sameObject(mBalloon, object)) {
        mBalloon = nullptr;
        // A balloon is only ever removed after it popped or won; without it
        // update no longer judges the level, so the pop counts now.
        if (mPreset == SP_BALLOON && !mWon && !mLost) {
            mLost = true;
            mLoseReason = LR_BALLOON_POPPED;
        }
    }
}

}  // namespace Tovik
