#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TK {
enum FluidType : int;
}

namespace Tovik {

class Fluids;
class InteractiveObject;
class Portal;
class StarSeed;
class WaterBalloon;
class World;

// Judges one level: its goals, its secondary goals, the additional
// requirements from the level catalogue and the events the world reports.
// Each World owns one, created with the world and advanced once per fixed
// step at the end of World::update. It owns no object: every pointer it holds
// belongs to the world, which tells it before deleting an object.
class GameState {
public:
    enum StatePreset {
        SP_TOVIK = 0,
        SP_ZORB = 1,
        SP_AGENTS = 2,
        SP_BALLOON = 3,
    };

    enum LoseReason {
        LR_NONE = 0,
        LR_NO_FLUID = 1,
        LR_GENERATOR_HOT = 3,
        LR_GENERATOR_COLD = 4,
        LR_GENERATOR_OTHER = 5,
        LR_REQUIREMENT = 6,
        LR_BALLOON_POPPED = 7,
        LR_BALLOON_OFFSCREEN = 8,
    };

    struct Goal {
        Portal* portal = nullptr;
    };

    struct SecondaryGoal {
        StarSeed* seed = nullptr;
        uint8_t success = 0;
        uint8_t failure = 0;
        int type = 0;
    };

    explicit GameState(World* world);
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Start of the world's load: outcome, timers and counters back to the
    // start; requirement settings, lists and balloon state stay.
    void reset();
    // A space-separated token string of "key:value" requirements.
    void setAdditionalRequirements(std::string& requirements);
    void update(float dt);

    // The world is about to delete object: goals, secondary goals and the
    // balloon stop pointing at it (their entries and outcome stay).
    void _notifyObjectDestroyed(InteractiveObject* object);

    std::set<TK::FluidType> mAcceptableFluids;
    std::vector<Goal> mGoals;
    std::vector<SecondaryGoal> mSecondaryGoals;
    World* mWorld;
    Fluids* mLevelFluids;
    WaterBalloon* mBalloon;
    bool mWon;
    bool mLost;
    int mLoseReason;
    StatePreset mPreset;
    bool mWaitForWin;
    bool mCanLose;
    float mWinTimer;
    float mWinWait;
    float mGraceTimer;
    int mRequiredGnomes;
    int mGnomeCount;
    std::vector<std::string> mNoSpouts;
    std::set<std::string> mUsedSpouts;
    std::vector<std::string> mNoSwitches;
    std::set<std::string> mUsedSwitches;
    int mRequiredExplosions;
    int mBombExplosions;
    int mMixExplosions;
    bool mOnlyBombs;
    bool mOnlyMixing;
    bool mIgnoreMixing;
    bool mIgnoreBombs;
    std::set<TK::FluidType> mLoseFluids;
    std::vector<std::string> mNoFingerPop;
    std::vector<std::string> mNoPop;
    std::map<std::string, int> mBalloonReasons;
    bool mNoMakeIce;
    bool mMadeIce;
    std::vector<std::string> mNoRays;
    std::set<std::string> mUsedRays;
    int mMaxTouches;
    int mTouchCount;
    bool mNoSteamTouchIce;
    bool mSteamTouchedIce;
    bool mBalloonOnScreen;
    float mOffscreenTime;
    float mOffscreenLimit;
    bool mBalloonPopped;

private:
    void _applyRequirement(const std::string& key, const std::string& value);
    void _updateBalloonLevel(float dt);
};

}  // namespace Tovik
