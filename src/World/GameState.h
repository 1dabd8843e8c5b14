#pragma once

#include "Math/Vector2.h"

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
class PuffkinVacuum;
class Spout;
class StarSeed;
class WaterBalloon;
class World;

// Judges one level: its goals, its secondary goals, the additional
// requirements from the level catalogue and the events the world reports.
// Each World owns one, created with the world and advanced once per fixed
// step at the end of World::update; the play screen asks isGameOver, then
// isGameWon, every frame. It owns no object: every pointer it holds belongs
// to the world, which tells it before deleting an object.
//
// Two kinds of level: a goal level (one preset per storyline) is won when
// every goal portal is complete and lost when no acceptable fluid can be had
// any more or a generator was killed; a balloon level is won when its balloon
// reaches the balloon vacuum and lost when the balloon pops or stays off
// screen too long. Additional requirements, when a level has any, replace
// those rules by their own.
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

    // The record a star seed hands to _starChangeCallback.
    struct StarSeedGoalChange {
        StarSeed* seed;
        uint8_t success;
        uint8_t failure;
    };

    // Seconds of play a goal level gets after it first runs out of fluid.
    static constexpr float kGraceTime = 0.6f;

    explicit GameState(World* world);
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // Start of the world's load: outcome, timers and counters back to the
    // start; requirement settings, lists and balloon state stay.
    void reset();
    // A goal level. "Tovik", "Zorb" and "Agents" pick the presets 0 to 2; any
    // other name is the hero story's.
    void init(const std::string& storyName, const std::vector<Portal*>& goals, const std::vector<StarSeed*>& seeds);
    void init(StatePreset preset, const std::vector<Portal*>& goals, const std::vector<StarSeed*>& seeds);
    // A balloon level: a bonus level without goals.
    void init(WaterBalloon* balloon);
    // A space-separated token string of "key:value" requirements.
    void setAdditionalRequirements(std::string& requirements);
    void update(float dt);

    bool isGameWon();
    // Sets the lose reason when an additional requirement failed.
    bool isGameOver();

    // Particles the goals' doors received beyond what they needed; 0 without goals.
    int getGoalOverflow() const;
    // Counts over the secondary goals of a type (-1: any), each limited to 0..3.
    int getNumSecondaryGoalsOfType(int type) const;
    int getNumSecondaryGoalSuccesses(int type) const;
    int getNumSecondaryGoalFailures(int type) const;

    // Reports from the world and the objects. The callbacks take the records
    // of their senders: StarSeedGoalChange, World::SwitchStateChange,
    // World::TemperatureRayStateChange, World::WaterBalloonCallbackParameters.
    void _starChangeCallback(void* parameters);
    void _switchChangeCallback(void* parameters);
    void _notifySpoutActivity(Spout* spout);
    void _temperatureRayChangeCallback(void* parameters);
    void _notifyExplosion(const Quendal::Vector2& position, InteractiveObject* bomb);
    void _notifyBalloonCallback(void* parameters);
    void _notifyPuffkinScreenStatus(WaterBalloon* balloon, bool onScreen);
    void _notifyBalloonVacuumImpact(PuffkinVacuum* vacuum, InteractiveObject* object);
    void _notifyMadeIce();
    void _notifyTouch();
    void _notifySteamTouchedIce();
    // The accept filter of the spouts that feed a goal spout: takes every particle.
    void _addParticleCallback(void* parameters);

    // The world is about to delete object: goals, secondary goals and the
    // balloon stop pointing at it (their entries and outcome stay).
    void _notifyObjectDestroyed(InteractiveObject* object);

    // The rules of a goal level's step after the goals: the fluid test's
    // answer and, when one was found, the first killed generator's kill kind
    // (1 hot, -1 cold, 0 neither) decide the loss and the grace period.
    void _judgeFluidAndGenerators(bool fluidAvailable, bool generatorKilled, int killKind);
    // Whether fluid of that type is still there or can still be made.
    bool _fluidAvailable(int fluid);
    bool _hasRequirements() const;
    bool _requirementsWon();
    bool _requirementsFailed();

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
    void _updateGoalLevel();
    bool _allGoalsComplete() const;
    bool _anyAcceptableFluidAvailable();
    bool _fluidLive(int fluid) const;
    bool _oozeLiveAtRest() const;
    int _limitedCount(int count) const { return count < 0 ? 0 : (count > 3 ? 3 : count); }
};

}  // namespace Tovik
