// The game state's judgement of a level: goals, secondary goals, the grace
// and win timers, the additional requirements and every lose reason, as one
// table of scenes, plus the rules for killed generators and the counts.

#include "World/GameState.h"

#include "Data/GameSettings.h"
#include "Interactive/Bomb.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "Interactive/StarSeed.h"
#include "Interactive/Switch.h"
#include "Interactive/TemperatureRay.h"
#include "Interactive/WaterBalloon.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using Quendal::AABB;
using Quendal::Vector2;

namespace {

// Every object the game state is told about is of its real kind, named as
// the requirement strings name it.
template <typename Kind, typename... Extra>
std::unique_ptr<Kind> namedRule(const std::string& name, Extra... extra) {
    // Extra arguments follow the position, angle and size; a spout or a ray gets its Fluids
    // pointer this way.
    std::unique_ptr<Kind> object(new Kind(Vector2(), 0.0f, Vector2(1, 1), extra...));
    object->setName(name);
    return object;
}

// The type goes in as a text property instead of being set on the seed, so the conversion from
// text takes part in the test: "Mega" must count as mega and "giant" as plain.
std::unique_ptr<StarSeed> seedOfType(const std::string& name, const char* starType) {
    std::unique_ptr<StarSeed> seed = namedRule<StarSeed>(name);
    Quendal::PropertyList properties;
    properties.setValueForKey("StarType", std::string(starType));
    seed->setProperties(properties);
    return seed;
}

// A world without terrain whose fluids the test fills, with one goal portal
// that accepts water, two star seeds, a balloon named "B", and a spout, a
// switch and a ray all named "tap".
struct RulesScene {
    // Declared first, so it is built before the state reference below is bound to its game state,
    // and it is destroyed after the other members.
    World world{0.8f, 90};
    GameState& state = *world.mGameState;
    std::unique_ptr<Portal> portal = namedRule<Portal>("goal");
    std::unique_ptr<StarSeed> seedA = namedRule<StarSeed>("seedA");
    std::unique_ptr<StarSeed> seedB = namedRule<StarSeed>("seedB");
    std::unique_ptr<WaterBalloon> balloon = namedRule<WaterBalloon>("B");
    std::unique_ptr<WaterBalloon> otherBalloon = namedRule<WaterBalloon>("C");
    std::unique_ptr<Bomb> bomb = namedRule<Bomb>("bomb");
    std::unique_ptr<Switch> lever = namedRule<Switch>("tap");
    // Left empty here and made in the constructor body, because the spout and the ray need
    // world.mFluids, which is set only there.
    std::unique_ptr<Spout> spout;
    std::unique_ptr<TemperatureRay> ray;
    int water = -1;

    // The order matters: the fluids come first because the spout, the ray and the water particle
    // use them, and the state is initialised before requirements are added. An empty string skips
    // the requirements call altogether.
    explicit RulesScene(const std::string& requirements) {
        world.mFluids = new Fluids(64, AABB(Vector2(-20, -20), Vector2(20, 20)));
        spout = namedRule<Spout>("tap", world.mFluids);
        ray = namedRule<TemperatureRay>("tap", world.mFluids);
        state.init("Tovik", {portal.get()}, {seedA.get(), seedB.get()});
        state.mAcceptableFluids = {TK::FT_Water};
        // The single water particle is all the fluid in the scene, so removing it means running
        // out. Its index is kept for removeWater().
        water = world.mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(0, 0), 0.0f);
        std::string copy = requirements;
        if (!copy.empty()) state.setAdditionalRequirements(copy);
    }
    ~RulesScene() {
        // The objects go before the world that owns the fluids they were given.
        spout.reset();
        ray.reset();
        // init() writes the running storyline into the global settings; resetting them keeps it
        // from reaching the next scene.
        GameSettings::resetToDefaults();
    }

    // Uses the stored index, so a scene that adds new water must store the new index before
    // calling this again.
    void removeWater() { world.mFluids->removeParticle(ParticleDescription(TK::FT_Water, water)); }
    // Sixty steps make one second, so a scene's step count divided by 60 gives its time.
    void steps(int n) {
        for (int i = 0; i < n; ++i) state.update(TK::PhysicsUpdateRate);
    }
    // Calls the state's handler directly, as if the seed had reported, so the seed itself need not
    // act. The record is a local and lives only for the call.
    void seedReport(std::unique_ptr<StarSeed>& seed, bool success, bool failure) {
        GameState::StarSeedGoalChange record = {seed.get(), uint8_t(success), uint8_t(failure)};
        state._starChangeCallback(&record);
    }
    // The scenes use reason 0 for a tap, 1, 6 and 8 for other pops, and 4 for a report that is no
    // pop.
    void pop(int reason) {
        World::WaterBalloonCallbackParameters record = {balloon.get(), reason, {1, 1}};
        state._notifyBalloonCallback(&record);
    }
};

// One row of the table: the requirement string, what happens, and the expected verdict. "over"
// means lost, so a won scene has over = false, and reason counts only when over is true.
struct Case {
    const char* what;
    const char* requirements;
    std::function<void(RulesScene&)> play;
    bool won;
    bool over;
    int reason;
};

// Many scenes make no step at all, so the notifications and the two queries must reach the verdict
// without an update.
TEST(GameStateRulesTest, ScenesEndAsTheRulesSay) {
    const Case cases[] = {
        {"fluid left, goal open: nothing yet", "", [](RulesScene& s) { s.steps(100); }, false, false, 0},
        {"the goal completes", "",
         [](RulesScene& s) {
             // The portal is marked complete by hand; the next update has to notice it and win.
             s.portal->mComplete = true;
             s.steps(1);
         },
         true, false, 0},
        {"no acceptable fluid: grace, not yet lost after 0.5 s", "",
         [](RulesScene& s) {
             // The water particle stays in the world but no longer counts, so the level is out of
             // usable fluid without removing anything.
             s.state.mAcceptableFluids.clear();
             s.steps(30);
         },
         false, false, 0},
        {"no acceptable fluid: lost once the grace ran out", "",
         [](RulesScene& s) {
             s.state.mAcceptableFluids.clear();
             // 40 steps are about 0.67 s. With the scene before, this places the end of the grace
             // after 0.5 s and no later than 0.67 s.
             s.steps(40);
         },
         false, true, GameState::LR_NO_FLUID},
        {"out of fluid, back, out again after the grace: lost at once", "",
         [](RulesScene& s) {
             // The grace is given once: the first loss of fluid starts it, the 60 steps with new
             // water outlast it, and the second loss ends the game in a single step.
             s.removeWater();
             s.steps(1);
             s.water = s.world.mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(0, 0), 0.0f);
             s.steps(60);
             EXPECT_FALSE(s.state.isGameOver());
             s.removeWater();
             s.steps(1);
         },
         false, true, GameState::LR_NO_FLUID},
        {"won during the grace stays won", "",
         [](RulesScene& s) {
             s.removeWater();
             s.steps(1);
             s.portal->mComplete = true;
             // Runs well past the grace with no fluid left, so a state that still judged the fluid
             // after the win would turn it into a loss.
             s.steps(60);
         },
         true, false, 0},
        {"a goal whose portal is gone cannot be won", "",
         [](RulesScene& s) {
             s.portal->mComplete = true;
             // The completion flag is already set when the portal goes, yet no win follows: the
             // destroyed portal must no longer be read as a finished goal.
             s.state._notifyObjectDestroyed(s.portal.get());
             s.steps(5);
         },
         false, false, 0},
        {"gnomes:2 with three seed successes fails", "gnomes:2",
         [](RulesScene& s) {
             s.portal->mComplete = true;
             // All three reports come from the same seed, so reports are counted and not distinct
             // seeds. 3 exceeds the required 2, and the complete goal does not save the level.
             for (int i = 0; i < 3; ++i) s.seedReport(s.seedA, true, false);
             s.steps(1);
         },
         false, true, GameState::LR_REQUIREMENT},
        {"gnomes:2 with two wins once the goals are complete", "gnomes:2",
         [](RulesScene& s) {
             s.seedReport(s.seedA, true, false);
             s.seedReport(s.seedB, true, false);
             // Two successes meet the requirement, but the portal is still open, so the
             // requirement alone does not win.
             EXPECT_FALSE(s.state.isGameWon());
             s.portal->mComplete = true;
             s.steps(1);
         },
         true, false, 0},
        {"gnomes:2 with one fails once the win has settled", "gnomes:2",
         [](RulesScene& s) {
             // One success against a required 2: when the goal completes, the step ends in a loss
             // instead of a win.
             s.seedReport(s.seedA, true, false);
             s.portal->mComplete = true;
             s.steps(1);
         },
         false, true, GameState::LR_REQUIREMENT},
        {"explosions:1 onlybombs fails on a fluid reaction's blast", "explosions:1 onlybombs",
         [](RulesScene& s) { s.state._notifyExplosion(Vector2(), nullptr); }, false, true, GameState::LR_REQUIREMENT},
        {"ignoremixing: a fluid reaction's blast does not count", "explosions:1 onlybombs ignoremixing",
         [](RulesScene& s) { s.state._notifyExplosion(Vector2(), nullptr); }, false, false, 0},
        {"explosions:1 waitforwin:0 is won by one bomb", "explosions:1 waitforwin:0",
         [](RulesScene& s) { s.state._notifyExplosion(Vector2(), s.bomb.get()); }, true, false, 0},
        {"explosions:1: two blasts are one too many", "explosions:1 waitforwin:0",
         [](RulesScene& s) {
             // The second report raises the count to 2 against a required 1. As the scene before
             // shows, one blast alone would already have won.
             s.state._notifyExplosion(Vector2(), s.bomb.get());
             s.state._notifyExplosion(Vector2(), s.bomb.get());
         },
         false, true, GameState::LR_REQUIREMENT},
        {"winwait:10: not won after 10 s of complete goals", "winwait:10",
         [](RulesScene& s) {
             s.portal->mComplete = true;
             // 599 steps are about 9.98 s, just short of the wait.
             s.steps(599);
         },
         false, false, 0},
        {"winwait:10: won just over 10 s", "winwait:10",
         [](RulesScene& s) {
             s.portal->mComplete = true;
             // 602 steps are about 10.03 s, just past the wait, so the two scenes enclose the 10 s
             // limit from both sides.
             s.steps(602);
         },
         true, false, 0},
        {"touches:3 is failed by the fourth touch", "touches:3",
         [](RulesScene& s) {
             // The number is a maximum: touches 1 to 3 are allowed and the fourth fails at once,
             // without a step.
             for (int i = 0; i < 4; ++i) s.state._notifyTouch();
         },
         false, true, GameState::LR_REQUIREMENT},
        {"touches:3 with three touches wins with the goals", "touches:3",
         [](RulesScene& s) {
             // Exactly at the limit is still allowed, but the win waits for the portal as usual.
             for (int i = 0; i < 3; ++i) s.state._notifyTouch();
             s.portal->mComplete = true;
             s.steps(1);
         },
         true, false, 0},
        {"nofingerpop:B fails when B pops by a tap", "nofingerpop:B waitforwin:0", [](RulesScene& s) { s.pop(0); },
         false, true, GameState::LR_REQUIREMENT},
        {"nofingerpop:B is not won while B has not popped", "nofingerpop:B waitforwin:0", [](RulesScene&) {}, false,
         false, 0},
        {"nofingerpop:B is won when B pops otherwise", "nofingerpop:B waitforwin:0", [](RulesScene& s) { s.pop(1); },
         true, false, 0},
        {"a balloon report that is no pop records nothing", "nofingerpop:B waitforwin:0", [](RulesScene& s) { s.pop(4); },
         false, false, 0},
        {"nopop:B fails on any pop", "nopop:B touches:9 waitforwin:0", [](RulesScene& s) { s.pop(6); }, false, true,
         GameState::LR_REQUIREMENT},
        {"nospout:tap fails once the spout pours", "nospout:tap",
         [](RulesScene& s) { s.state._notifySpoutActivity(s.spout.get()); }, false, true,
         GameState::LR_REQUIREMENT},
        {"noswitch:tap fails once the switch moves", "noswitch:tap",
         [](RulesScene& s) {
             // The switch shares the name "tap" with the spout and the ray, so the requirement has
             // to be matched by the kind of report as well as by name.
             World::SwitchStateChange record = {s.lever.get(), 0};
             s.state._switchChangeCallback(&record);
         },
         false, true, GameState::LR_REQUIREMENT},
        {"noray:tap fails once the ray is switched off", "noray:tap",
         [](RulesScene& s) {
             // The last field tells whether the ray is now on. Both reports name the same ray, so
             // the loss can come only from the change to off.
             World::TemperatureRayStateChange on = {s.ray.get(), 0, true};
             s.state._temperatureRayChangeCallback(&on);
             EXPECT_FALSE(s.state.isGameOver()) << "switching it on is allowed";
             World::TemperatureRayStateChange off = {s.ray.get(), 0, false};
             s.state._temperatureRayChangeCallback(&off);
         },
         false, true, GameState::LR_REQUIREMENT},
        {"nomakeice fails when a pool freezes", "nomakeice", [](RulesScene& s) { s.state._notifyMadeIce(); }, false,
         true, GameState::LR_REQUIREMENT},
        {"nosteamtouchice fails when steam meets ice", "nosteamtouchice",
         [](RulesScene& s) { s.state._notifySteamTouchedIce(); }, false, true, GameState::LR_REQUIREMENT},
        {"losefluid:water is not won while water is left", "losefluid:water waitforwin:0", [](RulesScene&) {}, false,
         false, 0},
        {"losefluid:water is won once the water is gone", "losefluid:water waitforwin:0",
         [](RulesScene& s) { s.removeWater(); }, true, false, 0},
        {"a refinement alone is no requirement", "ignorebombs",
         [](RulesScene& s) {
             // With no real requirement present the level is judged as if the string were empty,
             // and the complete goal wins in one step.
             s.portal->mComplete = true;
             s.steps(1);
         },
         true, false, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh world, so nothing that one scene did is left for the next.
        RulesScene scene(c.requirements);
        c.play(scene);
        const bool over = scene.state.isGameOver();
        EXPECT_EQ(over, c.over) << c.what;
        EXPECT_EQ(scene.state.isGameWon(), c.won) << c.what;
        // A scene that is not lost has no meaningful reason, so the 0 in those rows is not
        // checked.
        if (over) {
            EXPECT_EQ(scene.state.mLoseReason, c.reason) << c.what;
        }
    }
}

// Balloon levels: popped, off screen too long, carried into the vacuum.
TEST(GameStateRulesTest, BalloonLevelsEndByTheirBalloon) {
    {
        RulesScene scene("");
        // The constructor has already set up a portal level; this second init turns the same state
        // into a level judged by one balloon.
        scene.state.init(scene.balloon.get());
        scene.pop(8);
        scene.steps(1);
        EXPECT_TRUE(scene.state.isGameOver());
        EXPECT_EQ(scene.state.mLoseReason, GameState::LR_BALLOON_POPPED);
    }
    {
        RulesScene scene("");
        scene.state.init(scene.balloon.get());
        // False means off screen. 200 steps are over 3 s, longer than the limit tested below, so a
        // state that did not compare balloons would have lost by now.
        scene.state._notifyPuffkinScreenStatus(scene.otherBalloon.get(), false);
        scene.steps(200);
        EXPECT_FALSE(scene.state.isGameOver()) << "another balloon's screen status does not count";
        scene.state._notifyPuffkinScreenStatus(scene.balloon.get(), false);
        // 121 steps are just over 2 s off screen, enough to lose.
        scene.steps(121);
        EXPECT_TRUE(scene.state.isGameOver());
        EXPECT_EQ(scene.state.mLoseReason, GameState::LR_BALLOON_OFFSCREEN);
    }
    {
        RulesScene scene("");
        scene.state.init(scene.balloon.get());
        // The object that reaches the vacuum must be the level's own balloon. The spout is
        // ignored, then the balloon wins at once with no step between.
        scene.state._notifyBalloonVacuumImpact(nullptr, scene.spout.get());
        EXPECT_FALSE(scene.state.isGameWon());
        scene.state._notifyBalloonVacuumImpact(nullptr, scene.balloon.get());
        EXPECT_TRUE(scene.state.isGameWon());
        EXPECT_TRUE(scene.balloon->mShrinking) << "the balloon starts shrinking as it wins";
        EXPECT_FLOAT_EQ(scene.balloon->mShrinkFactor, 0.2f);
    }
}

// A killed generator loses by its kill kind, except during the grace, when
// only the reason is set, unless the fluid ran out in the same step.
TEST(GameStateRulesTest, KilledGeneratorsLoseByTheirKillKind) {
    // Kill kind 1 means hot, -1 cold and 0 other. In the last row the fluid is gone too: the grace
    // no longer protects, and the reason stays the generator's, not LR_NO_FLUID.
    const struct {
        bool fluid;
        bool grace;
        int killKind;
        bool lost;
        int reason;
    } cases[] = {
        {true, false, 1, true, GameState::LR_GENERATOR_HOT},
        {true, false, -1, true, GameState::LR_GENERATOR_COLD},
        {true, false, 0, true, GameState::LR_GENERATOR_OTHER},
        {true, true, 1, false, GameState::LR_GENERATOR_HOT},
        {false, true, 1, true, GameState::LR_GENERATOR_HOT},
    };
    for (const auto& c : cases) {
        // The judgement needs no world here, since the fluid and generator facts are passed in as
        // arguments.
        GameState state(nullptr);
        if (c.grace) {
            // Puts the state into the grace by hand: losing is off and 0.3 s remain on the timer.
            state.mCanLose = false;
            state.mGraceTimer = 0.3f;
        }
        state._judgeFluidAndGenerators(c.fluid, true, c.killKind);
        EXPECT_EQ(state.mLost, c.lost) << c.killKind << " grace " << c.grace;
        EXPECT_EQ(state.mLoseReason, c.reason) << c.killKind << " grace " << c.grace;
    }
}

// The story name picks the preset and the running storyline; the seeds
// become secondary goals whose counts never exceed 3.
TEST(GameStateRulesTest, InitSetsTheStoryAndTheSecondaryGoals) {
    // A story name that is not known falls back to the Tovik preset and storyline 1000.
    const struct {
        const char* story;
        GameState::StatePreset preset;
        int storyline;
    } stories[] = {
        {"Tovik", GameState::SP_TOVIK, 1000},
        {"Zorb", GameState::SP_ZORB, 1001},
        {"Agents", GameState::SP_AGENTS, 1002},
        {"Elsewhere", GameState::SP_TOVIK, 1000},
    };
    for (const auto& s : stories) {
        RulesScene scene("");
        // Cleared first, so the value checked below must have been written by init().
        GameSettings::currentStoryline = 0;
        scene.state.init(s.story, {}, {});
        EXPECT_EQ(scene.state.mPreset, s.preset) << s.story;
        EXPECT_EQ(GameSettings::currentStoryline, s.storyline) << s.story;
    }

    RulesScene scene("");
    // The first vector owns the seeds, the second holds the plain pointers that init() takes. The
    // seeds live on the heap, so these pointers stay valid while the vector grows.
    std::vector<std::unique_ptr<StarSeed>> seeds;
    std::vector<StarSeed*> pointers;
    for (int i = 0; i < 5; ++i) {
        seeds.push_back(namedRule<StarSeed>("s" + std::to_string(i)));
        pointers.push_back(seeds.back().get());
    }
    scene.state.init(GameState::SP_ZORB, {scene.portal.get()}, pointers);
    EXPECT_EQ(scene.state.mLevelFluids, scene.world.mFluids);
    // Four seeds report a success and the fourth also a failure; the fifth stays silent. Five
    // goals and four successes are both counted as 3, while the single failure stays 1, so the
    // limit applies to the counts and the fourth seed is still heard.
    for (int i = 0; i < 4; ++i) {
        GameState::StarSeedGoalChange record = {pointers[size_t(i)], uint8_t(i < 4), uint8_t(i == 3)};
        scene.state._starChangeCallback(&record);
    }
    EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(-1), 3);
    EXPECT_EQ(scene.state.getNumSecondaryGoalSuccesses(-1), 3);
    EXPECT_EQ(scene.state.getNumSecondaryGoalFailures(-1), 1);
    // The seeds were made without a star type, so none is counted under type 1.
    EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(1), 0);
    EXPECT_EQ(scene.state.mGnomeCount, 0) << "successes count toward gnomes only with the requirement";
}

// Each secondary goal keeps its seed's star type, so the counts per type are
// those of the level's plain, mega and baby seeds.
TEST(GameStateRulesTest, SecondaryGoalsCountBySeedType) {
    // The limit of 3 holds per type and for the total: four megas give mega = 3 and any = 3.
    // "Mega" with a capital must count like "mega".
    const struct {
        const char* what;
        std::vector<const char*> seedTypes;
        int plain, mega, baby, any;
    } levels[] = {
        {.what = "one of each", .seedTypes = {"plain", "mega", "baby"}, .plain = 1, .mega = 1, .baby = 1, .any = 3},
        {.what = "two babies and a mega", .seedTypes = {"baby", "Mega", "baby"}, .plain = 0, .mega = 1, .baby = 2, .any = 3},
        {.what = "four megas", .seedTypes = {"mega", "mega", "mega", "mega"}, .plain = 0, .mega = 3, .baby = 0, .any = 3},
        {.what = "an unknown type is plain", .seedTypes = {"giant"}, .plain = 1, .mega = 0, .baby = 0, .any = 1},
    };
    for (const auto& level : levels) {
        RulesScene scene("");
        std::vector<std::unique_ptr<StarSeed>> seeds;
        std::vector<StarSeed*> pointers;
        for (const char* type : level.seedTypes) {
            // The type text doubles as the name, so two seeds of a level may share a name; the
            // reports identify a seed by pointer.
            seeds.push_back(seedOfType(type, type));
            pointers.push_back(seeds.back().get());
        }
        scene.state.init("Tovik", {scene.portal.get()}, pointers);
        EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(StarSeed::STAR_PLAIN), level.plain) << level.what;
        EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(StarSeed::STAR_MEGA), level.mega) << level.what;
        EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(StarSeed::STAR_BABY), level.baby) << level.what;
        EXPECT_EQ(scene.state.getNumSecondaryGoalsOfType(-1), level.any) << level.what;
        // A success is counted under its own seed's type.
        GameState::StarSeedGoalChange record = {pointers.back(), 1, 0};
        scene.state._starChangeCallback(&record);
        // Asks by the type the seed really took, so "giant" is looked up as plain. Just one
        // success may show even where the type has more goals: two babies, one success.
        EXPECT_EQ(scene.state.getNumSecondaryGoalSuccesses(int(pointers.back()->mStarType)), 1) << level.what;
    }
}

}  // namespace
