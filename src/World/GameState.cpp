#include "World/GameState.h"

#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <cstdio>

namespace Tovik {

using Quendal::StringHelper;

namespace {

// The requirement strings come from the level catalogue and use the C
// conversions: "%i" takes decimal, "0x" hexadecimal and leading-zero octal.
int parseInt(const std::string& value, int fallback) {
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
// here only by name. Every object class derives from InteractiveObject alone
// (through Node, its only base), so an object's address is the same whatever
// class it is seen as, and the address identifies it.
bool sameObject(const void* a, const InteractiveObject* b) { return a == static_cast<const void*>(b); }

}  // namespace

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

void GameState::setAdditionalRequirements(std::string& requirements) {
    const std::vector<std::string> tokens = StringHelper::split(requirements, ' ');
    for (const std::string& token : tokens) {
        const size_t colon = token.find(':');
        const std::string key = token.substr(0, colon);
        const std::string value = colon == std::string::npos ? std::string() : token.substr(colon + 1);
        _applyRequirement(key, value);
    }
}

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
        // A goal level is judged by its goals, which the object loader hands
        // over through init; without goals or fluids there is nothing to judge.
        if (mGoals.empty() || mLevelFluids == nullptr) return;
    }

    if (mWon && mWinTimer <= mWinWait) mWinTimer += dt;
}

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

void GameState::_notifyObjectDestroyed(InteractiveObject* object) {
    if (object == nullptr) return;
    // Goals keep their entries: a seed that died still counts as a failed
    // secondary goal, and a level whose goal portal is gone can no longer be
    // won. Only the pointers go.
    for (Goal& goal : mGoals) {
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
