#include "GoalObjectsTestSupport.h"
#include "ObjectSoundTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Switch.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kPressHz = 600.0f;    // group 100
const float kReleaseHz = 1000.0f;  // group 101
const float kSwitchStep = 1.0f / 60.0f;

// A switch of two squares: shape 0 about the origin, shape 1 to its right.
// Momentary switches get two buttons, out at (4, 0) and (-4, 0).
class SwitchTest : public ObjectSoundTest::GroupTonesTest {
protected:
    void SetUp() override {
        GroupTonesTest::SetUp();
        useGroups({{Switch::kPressSoundGroup, kPressHz}, {Switch::kReleaseSoundGroup, kReleaseHz}});
        mFluids.reset(new Fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20))));
    }
    Switch& make(const Quendal::PropertyList& properties, bool buttons) {
        mReports.clear();
        mSwitch.reset(new Switch(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        mSwitch->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        mSwitch->addShape({Vector2(2, -1), Vector2(2, 1), Vector2(4, 1), Vector2(4, -1)});
        addForeground(*mSwitch, Vector2(), {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF"});
        if (buttons) {
            addForeground(*mSwitch, Vector2(4, 0), {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF"});
            addForeground(*mSwitch, Vector2(-4, 0), {"IDLE", "IDLE_ON", "TURN_ON", "TURN_OFF"});
        }
        mSwitch->mStateCallback = Quendal::makeCallback(this, &SwitchTest::report);
        mSwitch->setProperties(properties);
        mSwitch->_initFinished();
        mMotor.reset(new InteractiveObject(Vector2(), 0.0f, Vector2(1, 1), true, false));
        mSwitch->connectObject(mMotor.get());
        mSwitch->connectObject(mMotor.get());
        return *mSwitch;
    }
    void report(void* parameters) {
        mReports.push_back(static_cast<World::SwitchStateChange*>(parameters)->state);
    }
    // A water particle at p inside the reported shape; true when absorbed.
    bool hit(const Vector2& p, int shape = 0) {
        const int index = mFluids->addParticle(TK::FT_Water, 1.0f, p, p, 0.0f);
        bool absorbed = false;
        mSwitch->particleHasCollided(mFluids.get(), ParticleDescription(TK::FT_Water, index), shape, absorbed);
        mFluids->removeParticle(ParticleDescription(TK::FT_Water, index));
        return absorbed;
    }
    float buttonOut(int i) { return mSwitch->mForegroundSprites[size_t(i)].sprite->getLocalPosition().length(); }

    std::unique_ptr<Fluids> mFluids;
    std::unique_ptr<Switch> mSwitch;
    std::unique_ptr<InteractiveObject> mMotor;
    std::vector<int> mReports;
};

// The first particle flips it on and is taken; later ones bounce off. The
// driven motor is asked to run once, however often it was connected.
TEST_F(SwitchTest, FlipSwitchTakesOnlyTheParticleThatFlipsIt) {
    Switch& s = make(props({}), false);
    std::vector<bool> absorbed;
    for (int i = 0; i < 3; ++i) absorbed.push_back(hit(Vector2(0.5f, 0.0f)));
    EXPECT_EQ(absorbed, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(s.mOn);
    EXPECT_EQ(mReports, std::vector<int>{0});
    EXPECT_EQ(mMotor->mMotorOnRequests, 1);
    EXPECT_EQ(currentAnimation(s.mForegroundSprites[0]), "TURN_ON");
    for (int i = 0; i < 120; ++i) s.update(kSwitchStep);
    EXPECT_TRUE(s.mOn) << "a flip switch never turns off in play";
}

// A stream every 0.1 s holds a momentary switch on; 0.5 s after the last
// particle it turns off, the pressed button sounds group 101 and slides back
// out at 4 units a second.
TEST_F(SwitchTest, MomentarySwitchFollowsItsStreamAndReleasesItsButtons) {
    Switch& s = make(props({{"SwitchType", "momentary"}, {"Button0", "1"}, {"Button1", "2"}}), true);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(hit(Vector2(0.9f, 0.0f))) << "a momentary switch takes nothing";
        for (int k = 0; k < 6; ++k) s.update(kSwitchStep);
        EXPECT_TRUE(s.mOn);
    }
    EXPECT_NEAR(playedTone(), kPressHz, kPressHz * 0.03) << "the nearer button, once";
    EXPECT_EQ(s.mPressed, (std::vector<bool>{true, false}));
    EXPECT_FLOAT_EQ(buttonOut(1), 2.0f) << "pressed in";
    EXPECT_FLOAT_EQ(buttonOut(2), 4.0f);
    EXPECT_EQ(mMotor->mMotorOnRequests, 1);
    float time = 0.1f;  // the stream's last particle came 0.1 s ago
    while (s.mOn && time < 2.0f) {
        s.update(kSwitchStep);
        time += kSwitchStep;
    }
    EXPECT_NEAR(time, 0.5f, kSwitchStep * 1.5f);
    EXPECT_NEAR(playedTone(), kReleaseHz, kReleaseHz * 0.03);
    EXPECT_EQ(s.mPressed, (std::vector<bool>{false, false}));
    EXPECT_EQ(mReports, (std::vector<int>{0, 1}));
    EXPECT_EQ(mMotor->mMotorOnRequests, 0);
    s.update(0.25f);
    EXPECT_NEAR(buttonOut(1), 3.0f + 4.0f * kSwitchStep, 1e-4f) << "sliding out since the step that released it";
    s.update(0.5f);
    EXPECT_FLOAT_EQ(buttonOut(1), 4.0f);
}

// A press on the button already pressed restarts the timeout only.
TEST_F(SwitchTest, RepressingAPressedButtonOnlyRestartsTheTimer) {
    Switch& s = make(props({{"SwitchType", "momentary"}, {"MomentaryTimeout", "0.8"}, {"Button0", "1"}}), true);
    s.triggerMomentary(Vector2(3.0f, 0.0f));
    EXPECT_NEAR(playedTone(), kPressHz, kPressHz * 0.03);
    s.update(0.5f);
    EXPECT_NEAR(s.mMomentaryTimer, 0.3f, 1e-6f);
    s.triggerMomentary(Vector2(3.0f, 0.0f));
    EXPECT_EQ(playedTone(), 0.0);
    EXPECT_FLOAT_EQ(s.mMomentaryTimer, 0.8f);
    EXPECT_EQ(mReports, std::vector<int>{0});
}

// Without buttons nothing sounds or reports a press, yet the motors run and
// stop; a driven object that is destroyed is let go.
TEST_F(SwitchTest, SwitchWithoutButtonsStillDrivesItsMotors) {
    Switch& s = make(props({{"SwitchType", "momentary"}}), false);
    s.triggerMomentary(Vector2());
    EXPECT_TRUE(s.mOn);
    EXPECT_EQ(mMotor->mMotorOnRequests, 1);
    EXPECT_EQ(playedTone(), 0.0);
    s.update(0.6f);
    EXPECT_FALSE(s.mOn);
    EXPECT_EQ(mMotor->mMotorOnRequests, 0);
    EXPECT_EQ(mReports, std::vector<int>{1});
    s.notifyObjectDestroyed(mMotor.get());
    EXPECT_TRUE(s.mConnectedObjects.empty());
    s.triggerMomentary(Vector2());
    EXPECT_EQ(mMotor->mMotorOnRequests, 0);
}

// Which particles trigger: any shape when no trigger shape is named or the
// name points past the shapes (logged); otherwise a particle reported on
// another shape triggers only from inside the trigger shape.
TEST_F(SwitchTest, TriggerShapeDecidesWhichParticlesCount) {
    struct Case {
        const char* name;
        const char* trigger;  // "SpoutCollisionIndex", null for none
        Vector2 at;
        int shape;
        bool on;
    };
    const Case cases[] = {
        {.name = "no trigger shape", .trigger = nullptr, .at = Vector2(3, 0), .shape = 1, .on = true},
        {.name = "past the shapes", .trigger = "2", .at = Vector2(3, 0), .shape = 1, .on = true},
        {.name = "the trigger shape", .trigger = "1", .at = Vector2(3, 0), .shape = 1, .on = true},
        {.name = "another shape", .trigger = "1", .at = Vector2(0, 0), .shape = 0, .on = false},
        {.name = "reported elsewhere, inside it", .trigger = "1", .at = Vector2(3, 0), .shape = 0, .on = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Switch& s = make(c.trigger != nullptr ? props({{"SpoutCollisionIndex", c.trigger}}) : props({}), false);
        hit(c.at, c.shape);
        EXPECT_EQ(s.mOn, c.on);
    }
}

}  // namespace
