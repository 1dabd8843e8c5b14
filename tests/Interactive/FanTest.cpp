#include "GoalObjectsTestSupport.h"

#include "Interactive/Fan.h"
#include "Interactive/Spout.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kFanStep = 1.0f / 60.0f;
const float kFanDeg = 0.017453292f;

// A fan with a housing (foreground 0), a gear (foreground 1) and blades
// (background 0), loaded as its object file would load it.
std::unique_ptr<Fan> makeFan(const Quendal::PropertyList& properties, bool vacuumOn) {
    std::unique_ptr<Fan> fan(new Fan(Vector2(0, 0), 0.0f, Vector2(1, 1)));
    addForeground(*fan, Vector2(0, 0));
    addForeground(*fan, Vector2(-1, -0.5f));
    addBackground(*fan, {"On"});
    fan->setProperties(properties);
    fan->mVacuumOn = vacuumOn;
    fan->_initFinished();
    return fan;
}

float bladeSpeed(Fan& fan) { return fan.mBackgroundSprites[0].sprite->getCurrentAnimation()->getSpeed(); }

// Records what the fan reports to the world's two fan handlers.
struct Reports {
    std::vector<World::FanStateChange> states;
    std::vector<InteractiveObject::VacuumRunningParameters> running;
    void state(void* p) { states.push_back(*static_cast<World::FanStateChange*>(p)); }
    void run(void* p) { running.push_back(*static_cast<InteractiveObject::VacuumRunningParameters*>(p)); }
    void install(Fan& fan) {
        fan.mStateCallback = Quendal::makeCallback(this, &Reports::state);
        fan.mParticleCallback = Quendal::makeCallback(this, &Reports::run);
    }
};

TEST(FanTest, GearsTurnFasterWithAStrongerVacuum) {
    struct Case {
        float force;
        float degreesPerSecond;
    };
    const Case cases[] = {{5, 90}, {10, 90}, {55, 225}, {100, 360}, {200, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        auto fan = makeFan(props({{"Gears", "1"}, {"Fans", "0"}}), true);
        fan->mVacuumForce = c.force;
        fan->update(kFanStep);  // switches on
        const float before = fan->mForegroundSprites[1].sprite->getLocalAngle();
        fan->update(0.5f);
        EXPECT_NEAR(c.degreesPerSecond * 0.5f * kFanDeg, fan->mForegroundSprites[1].sprite->getLocalAngle() - before, 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, fan->mForegroundSprites[0].sprite->getLocalAngle()) << "the housing does not turn";
    }
}

// Right after loading the blades show the vacuum's state at once; then they
// spin up or down over 2 s after the vacuum switches.
TEST(FanTest, BladesSpinWithTheVacuum) {
    auto off = makeFan(props({{"Fans", "0"}}), false);
    off->update(kFanStep);
    EXPECT_FLOAT_EQ(0.0f, bladeSpeed(*off));
    auto on = makeFan(props({{"Fans", "0"}}), true);
    on->update(kFanStep);
    EXPECT_FLOAT_EQ(2.0f, bladeSpeed(*on));

    on->mVacuumOn = false;
    on->mStateTime = 0.0f;  // as switching the vacuum does
    on->update(0.5f);
    EXPECT_FLOAT_EQ(2.0f * 0.75f, bladeSpeed(*on));
    on->update(2.0f);
    EXPECT_FLOAT_EQ(0.0f, bladeSpeed(*on));
}

// A fan of its own reports itself; a blowing vacuum is mode 0, a sucking one
// mode 1, for the sound and the streaks alike.
TEST(FanTest, ReportsItsStateAndRunningWithTheVacuumsMode) {
    for (bool blows : {true, false}) {
        SCOPED_TRACE(blows ? "blowing" : "sucking");
        auto fan = makeFan(props({}), true);
        fan->mVacuumBlows = blows;
        Reports reports;
        reports.install(*fan);
        fan->update(kFanStep);
        fan->update(kFanStep);
        ASSERT_EQ(1u, reports.states.size());
        EXPECT_EQ(fan.get(), reports.states[0].object);
        EXPECT_EQ(blows ? 0 : 1, reports.states[0].soundIndex);
        EXPECT_TRUE(reports.states[0].on);
        ASSERT_EQ(2u, reports.running.size());
        EXPECT_EQ(blows ? 0 : 1, reports.running[1].connected);
        fan->mVacuumOn = false;
        fan->update(kFanStep);
        ASSERT_EQ(2u, reports.states.size());
        EXPECT_FALSE(reports.states[1].on);
        EXPECT_EQ(2u, reports.running.size()) << "no streaks while off";
    }
}

// A fan tied to a drain runs exactly while the drain's vacuum runs and
// reports the drain as its source; when the drain goes, the fan is on its own.
TEST(FanTest, FanFollowsItsDrain) {
    Spout drain(Vector2(5, 0), 0.0f, Vector2(1, 1), nullptr);
    drain.setProperties(props({{"SpoutType", "drain"}}));
    auto fan = makeFan(props({{"Gears", "1"}}), false);
    Reports reports;
    reports.install(*fan);
    fan->connectDrain(&drain);
    fan->update(kFanStep);
    EXPECT_FALSE(fan->mOn);
    drain.mVacuumOn = true;
    fan->update(kFanStep);
    EXPECT_TRUE(fan->mOn);
    ASSERT_EQ(1u, reports.states.size());
    EXPECT_EQ(&drain, reports.states[0].object);
    EXPECT_EQ(1, reports.states[0].soundIndex) << "a drain sucks";
    ASSERT_EQ(1u, reports.running.size());
    EXPECT_EQ(&drain, reports.running[0].object);
    drain.mVacuumOn = false;
    fan->update(kFanStep);
    EXPECT_FALSE(fan->mOn);

    fan->notifyObjectDestroyed(&drain);
    EXPECT_EQ(fan.get(), fan->source());
    fan->mVacuumOn = true;
    fan->update(kFanStep);
    EXPECT_TRUE(fan->mOn);
    EXPECT_EQ(fan.get(), reports.states.back().object);
}

// The world counts running vacuums from the reports of the base (as it reads
// "VacuumOn", once for the object file's defaults and once for the level) and
// of the fan (as it follows its vacuum): together they tell each switch once,
// so a fan switched off leaves its count where it started.
TEST(FanTest, EachSwitchIsToldOnceBetweenTheBaseAndTheFan) {
    struct Case {
        const char* name;
        const char* defaults;  // "VacuumOn" of the object file, "" for none
        const char* level;     // and of the level
        int runningAfterLoad;
    };
    const Case cases[] = {
        {.name = "on in both", .defaults = "1", .level = "1", .runningAfterLoad = 1},
        {.name = "on by the level", .defaults = "", .level = "1", .runningAfterLoad = 1},
        {.name = "on by default, off by the level", .defaults = "1", .level = "0", .runningAfterLoad = 0},
        {.name = "never on", .defaults = "", .level = "", .runningAfterLoad = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Fan> fan(new Fan(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        addForeground(*fan, Vector2(0, 0));
        addBackground(*fan, {"On"});
        Reports reports;
        reports.install(*fan);
        fan->mVacuumSwitchedCallback = Quendal::makeCallback(&reports, &Reports::state);
        auto vacuum = [](const char* on) {
            return std::string(on).empty() ? props({{"VacuumMaxD", "5"}}) : props({{"VacuumMaxD", "5"}, {"VacuumOn", on}});
        };
        fan->setProperties(vacuum(c.defaults));
        fan->setProperties(vacuum(c.level));
        fan->_initFinished();
        auto running = [&reports] {
            int count = 0;
            for (const World::FanStateChange& change : reports.states) count += change.on ? 1 : -1;
            return count;
        };
        fan->update(kFanStep);
        fan->update(kFanStep);
        EXPECT_EQ(running(), c.runningAfterLoad);
        fan->mVacuumOn = false;
        fan->update(kFanStep);
        EXPECT_EQ(running(), 0) << "off balances every on";
        fan->mVacuumOn = true;
        fan->update(kFanStep);
        EXPECT_EQ(running(), 1);
    }
}

// A sucking fan's housing shakes about where its sprites stand; its gears
// keep their own turn.
TEST(FanTest, SuckingFanShakesItsHousing) {
    auto fan = makeFan(props({{"FanType", "Vacuum"}, {"Gears", "1"}}), true);
    EXPECT_EQ(Fan::FT_VACUUM, fan->mFanType);
    fan->update(kFanStep);
    fan->mStateTime = 0.3f;
    fan->update(kFanStep);
    const float t = fan->mStateTime;
    const float a = std::sin(20.0f * t), c = 0.1f * std::cos(10.0f * t);
    const Vector2 housing = fan->mForegroundSprites[0].sprite->getLocalPosition();
    EXPECT_NEAR(c * std::cos(a), housing.X, 1e-5f);
    EXPECT_NEAR(c * std::sin(a), housing.Y, 1e-5f);
    EXPECT_NEAR(0.075f * std::sin(8.0f * t), fan->mForegroundSprites[0].sprite->getLocalAngle(), 1e-5f);
}

TEST(FanTest, BadSpriteIndicesAreDroppedAtLoad) {
    auto fan = makeFan(props({{"Gears", "1 4 x"}, {"Fans", "0 2"}}), true);
    EXPECT_EQ(std::vector<int>{1}, fan->mGearIndices);
    EXPECT_EQ(std::vector<int>{0}, fan->mBladeIndices);
    fan->update(kFanStep);
}

}  // namespace
