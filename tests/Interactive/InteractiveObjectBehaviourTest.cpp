/*
 * Steps single InteractiveObjects, without a world or sprites, and checks how they move and turn.
 * Most tests build an object at the origin, give it a property list, act on it by velocity, touch
 * or setMotorOn, then call update in fixed steps and compare position, angle and velocity.
 * Gravity, timers, dragging, pin and path constraints, motor paths and switch behaviours are
 * covered in turn. The motor path tests record a trace of positions, so that they can check the
 * timetable, the impacts and the absence of jumps from one run.
 */
#include "Interactive/InteractiveObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Vector2;
using Tovik::InteractiveObject;

namespace {

const float kBehaviourStep = 1.0f / 60.0f;
// Property lists give angles in degrees while the object keeps radians, so 45 in a list is
// compared as 45 x 0.01745 = 0.785.
const float kDeg = 0.017453292f;

// Numbers go in as text, such as "0 1" for a vector, so the tests also depend on how setProperties
// parses them.
PropertyList behaviourProps(const std::vector<std::pair<std::string, std::string>>& entries) {
    PropertyList list;
    for (const auto& e : entries) list.setValueForKey(e.first, Property(e.second));
    return list;
}

std::unique_ptr<InteractiveObject> makeBehaviourObject(const Vector2& position = Vector2(0, 0), float angle = 0.0f) {
    return std::unique_ptr<InteractiveObject>(new InteractiveObject(position, angle, Vector2(1, 1), true, false));
}

// Rounds to the nearest step count, because a float quotient can fall just below a whole number;
// 0.5 s at 1/60 s gives 30 updates.
void runBehaviour(InteractiveObject& object, float seconds, float dt = kBehaviourStep) {
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) object.update(dt);
}

TEST(InteractiveObjectBehaviourTest, ObjectWithoutKeysKeepsDefaultsAndNeverMoves) {
    // Position and angle are not zero, so a reset to the origin would show as well as a drift.
    auto object = makeBehaviourObject(Vector2(2, 3), 0.5f);
    object->setProperties(PropertyList());
    EXPECT_FLOAT_EQ(0.99f, object->mVelocityDamping);
    EXPECT_FLOAT_EQ(0.0f, object->mGravityScale);
    EXPECT_FALSE(object->mDraggable);
    EXPECT_TRUE(object->mFluidsCollide);
    EXPECT_EQ(-1, object->mVacuumShapeIndex);
    runBehaviour(*object, 2.0f);
    EXPECT_EQ(Vector2(2, 3), object->getWorldPosition());
    EXPECT_FLOAT_EQ(0.5f, object->getWorldAngle());
}

TEST(InteractiveObjectBehaviourTest, GravityScaleMakesTheObjectFall) {
    auto object = makeBehaviourObject();
    // A damping of 1 takes the default factor of 0.99 out of the sum, so the results below are
    // exact.
    object->setProperties(behaviourProps({{"GravityScale", "2"}, {"VelDamping", "1"}}));
    object->update(0.5f);
    // v = 10 x 2 x 0.5 downwards, moved by v x dt.
    EXPECT_FLOAT_EQ(-10.0f, object->mVelocity.Y);
    // The new velocity is already used in the same step: -10 x 0.5 = -5. Moving with the old one
    // would leave the object at 0.
    EXPECT_FLOAT_EQ(-5.0f, object->getWorldPosition().Y);
}

// Timer0 = state 1 for 2 s, Timer1 = state 0 for 3 s; quarter-second steps
// keep the sums exact, so "more than" can be told from "equal".
TEST(InteractiveObjectBehaviourTest, TimerQueueAdvancesAfterEachEntryHasRunOut) {
    auto object = makeBehaviourObject();
    // Switched off first, so that the check below proves setProperties applied the state of
    // Timer0.
    object->mActive = false;
    object->setProperties(behaviourProps({{"Timer0", "1 2"}, {"Timer1", "0 3"}}));
    ASSERT_EQ(2u, object->mTimerQueue.size());
    EXPECT_TRUE(object->mActive);
    EXPECT_TRUE(object->mTimerQueue[0].state);
    EXPECT_FALSE(object->mTimerQueue[1].state);

    struct Case {
        int step;
        int index;
    };
    // Two seconds are 8 steps: at step 8 the time is equal and entry 0 stays, at step 9 it is more
    // and entry 1 takes over. The quarter second left over counts towards entry 1, so its 12 steps
    // end at 21, not 22. The whole cycle is 20 steps, which puts the next change at 29.
    const Case cases[] = {{1, 0}, {8, 0}, {9, 1}, {20, 1}, {21, 0}, {28, 0}, {29, 1}};
    int step = 0;
    for (const Case& c : cases) {
        // Steps run on from the previous case, so the table must be in ascending order.
        while (step < c.step) {
            object->update(0.25f);
            ++step;
        }
        EXPECT_EQ(c.index, object->mTimerIndex) << "after step " << c.step;
    }
    // Entry 1 is current here and its state is false, yet mActive is expected to be true; do not
    // take mActive as a copy of the current entry's state.
    EXPECT_TRUE(object->mActive);
}

TEST(InteractiveObjectBehaviourTest, DragFollowsAtMostTheVelocityLimitAndStopsOnTouchUp) {
    struct Case {
        const char* name;
        Vector2 finger;
        float expectedSpeed;  // before damping
    };
    // The speed is nine tenths of what the finger asks for, after the limit. Moving 100 in one
    // step is cut to 10 and gives 9; moving 0.05 in 1/60 s asks for 3 and gives 2.7.
    const Case cases[] = {
        {"fast finger, limited", Vector2(100, 0), 0.9f * 10.0f},
        {"slow finger, followed", Vector2(0.05f, 0), 0.9f * 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = makeBehaviourObject();
        object->setProperties(behaviourProps({{"Draggable", "1"}, {"MaxDragVelocity", "10"}}));
        object->handleTouchDown(Vector2(0.5f, 0.5f));
        object->handleTouchMoved(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));  // re-grab
        // The finger is offset by the point where it grabbed, so the object is asked to move by
        // exactly c.finger.
        object->handleTouchMoved(c.finger + Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
        object->update(kBehaviourStep);
        // The position moves with the undamped speed, 9 / 60 = 0.15 for the fast finger; damping
        // comes after the move and leaves 9 x 0.99 = 8.91.
        EXPECT_NEAR(c.expectedSpeed * kBehaviourStep, object->getWorldPosition().X, 1e-5f);
        EXPECT_NEAR(c.expectedSpeed * 0.99f, object->mVelocity.X, 1e-4f);

        // Letting go must clear the velocity at once, otherwise the object would coast on during
        // the half second below.
        object->handleTouchUp(c.finger);
        const Vector2 stopped = object->getWorldPosition();
        EXPECT_EQ(Vector2(0, 0), object->mVelocity);
        runBehaviour(*object, 0.5f);
        EXPECT_EQ(stopped, object->getWorldPosition());
    }
}

TEST(InteractiveObjectBehaviourTest, TouchesDoNothingUnlessDraggable) {
    auto object = makeBehaviourObject();
    object->handleTouchDown(Vector2(1, 1));
    object->handleTouchMoved(Vector2(5, 5), Vector2(1, 1));
    // Two moves are sent because, in a drag, the first one only takes the grab; a single move
    // would prove little.
    object->handleTouchMoved(Vector2(9, 9), Vector2(5, 5));
    runBehaviour(*object, 0.5f);
    EXPECT_FALSE(object->mDragging);
    EXPECT_EQ(Vector2(0, 0), object->getWorldPosition());
}

// The object hangs one unit below its pin; a push sideways swings it round
// the pin until the limit, where it stops dead.
TEST(InteractiveObjectBehaviourTest, PinStopsAtItsAngleLimitsWithZeroVelocity) {
    struct Case {
        Vector2 push;
        float angle;
    };
    const Case cases[] = {{Vector2(50, 0), 30.0f * kDeg}, {Vector2(-50, 0), -30.0f * kDeg}};
    for (const Case& c : cases) {
        auto object = makeBehaviourObject();
        object->setProperties(behaviourProps({{"PinOffset", "0 1"}, {"PinMinAngle", "-30"}, {"PinMaxAngle", "30"}}));
        ASSERT_EQ(InteractiveObject::CT_PIN, object->mConstraintType);
        EXPECT_EQ(Vector2(0, 1), object->mPinPoint);
        // The push is renewed before each step, so the object is held against its limit and the
        // final zero velocity comes from the last update, not from slowing down.
        for (int i = 0; i < 30; ++i) {
            object->mVelocity = c.push;
            object->update(kBehaviourStep);
        }
        EXPECT_NEAR(c.angle, object->mPinRelativeAngle, 1e-5f);
        EXPECT_NEAR(c.angle, object->getWorldAngle(), 1e-5f);
        EXPECT_EQ(Vector2(0, 0), object->mVelocity);
        // The end of an arm of length 1 below the pin at (0, 1): 30 degrees gives (0.5, 0.134),
        // and -30 degrees gives (-0.5, 0.134).
        const Vector2 expected(std::sin(c.angle), 1.0f - std::cos(c.angle));
        EXPECT_NEAR(expected.X, object->getWorldPosition().X, 1e-5f);
        EXPECT_NEAR(expected.Y, object->getWorldPosition().Y, 1e-5f);
    }
}

TEST(InteractiveObjectBehaviourTest, PinInsideItsLimitsKeepsOnlyTheSwingingVelocity) {
    auto object = makeBehaviourObject();
    object->setProperties(behaviourProps({{"PinOffset", "0 1"}}));
    // The arm points straight down, so the 3 lies across it and should survive, while the 4 lies
    // along it and must be removed.
    object->mVelocity = Vector2(3, 4);
    object->update(kBehaviourStep);
    // Still one unit from the pin, moving across the arm.
    const Vector2 arm = object->getWorldPosition() - object->mPinPoint;
    EXPECT_NEAR(1.0f, arm.length(), 1e-5f);
    EXPECT_NEAR(0.0f, arm.dot(object->mVelocity), 1e-4f);
    EXPECT_GT(object->mVelocity.X, 0.0f);
}

TEST(InteractiveObjectBehaviourTest, PathConstraintKeepsTheObjectOnThePath) {
    auto object = makeBehaviourObject(Vector2(1, 1));
    // The points are offsets from the object's start at (1, 1), so the path runs from (1, 1) to
    // (5, 1). Gravity and the downward velocity both pull away from it.
    object->setProperties(behaviourProps({{"PathPos0", "0 0"}, {"PathPos1", "4 0"}, {"GravityScale", "1"}}));
    ASSERT_EQ(InteractiveObject::CT_PATH, object->mConstraintType);
    ASSERT_EQ(2u, object->mPathPoints.size());
    EXPECT_EQ(Vector2(1, 1), object->mPathPoints[0]);  // relative to where it stands
    object->mVelocity = Vector2(6, -2);
    object->update(0.25f);
    EXPECT_FLOAT_EQ(1.0f, object->getWorldPosition().Y);
    EXPECT_GT(object->getWorldPosition().X, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, object->mVelocity.Y);
}

// Motor runs step at 1/64 s, so progress through a one-second command sums
// exactly and a trace tells a lost step from a late one.
const float kMotorStep = 1.0f / 64.0f;
// What one motor run leaves behind: the position after each step, the longest single step, and how
// often the impact position changed. A second impact at the same spot would not be counted.
struct MotorTrace {
    std::vector<Vector2> positions;
    int impacts = 0;
    float largestStep = 0.0f;
};

MotorTrace runMotor(InteractiveObject& object, float seconds) {
    MotorTrace trace;
    // Starting from the value the object already holds keeps it from being counted as an impact.
    Vector2 impact = object.mImpactPosition;
    Vector2 last = object.getWorldPosition();
    const int steps = static_cast<int>(std::lround(seconds / kMotorStep));
    for (int i = 0; i < steps; ++i) {
        object.update(kMotorStep);
        const Vector2 now = object.getWorldPosition();
        trace.positions.push_back(now);
        trace.largestStep = std::max(trace.largestStep, (now - last).length());
        last = now;
        if (object.mImpactPosition != impact) {
            ++trace.impacts;
            impact = object.mImpactPosition;
        }
    }
    return trace;
}

// Entry 0 is the position after the first step, hence the - 1: 0.5 s is step 32, entry 31. The
// time must be at least one step and within the run, since the index is not checked.
Vector2 at(const MotorTrace& trace, float seconds) {
    return trace.positions[static_cast<size_t>(std::lround(seconds / kMotorStep)) - 1];
}

// Legs of 4 units at speed 4 take one second, as long as each wait, so the timetables below fall
// on whole seconds. The extra keys are set last.
PropertyList threePointPath(const std::vector<std::pair<std::string, std::string>>& extra) {
    PropertyList list = behaviourProps({{"PathPos0", "0 0"},
                               {"PathPos1", "4 0"},
                               {"PathPos2", "8 0"},
                               {"MotorMoveSpeed", "4"},
                               {"MotorWaitTime", "1"},
                               {"MotorOn", "1"}});
    for (const auto& e : extra) list.setValueForKey(e.first, Property(e.second));
    return list;
}

TEST(InteractiveObjectBehaviourTest, OpenPathWaitsAtEachPointButTheLastAndRestsThereWithOneImpact) {
    auto object = makeBehaviourObject();
    object->setProperties(threePointPath({}));
    // Wait until 1 s, move to 4 by 2 s, wait until 3 s, reach 8 at 4 s and stay there. The long
    // run shows that resting at the end does not repeat the impact.
    const MotorTrace trace = runMotor(*object, 10.0f);
    const struct {
        float time;
        float x;
    } expected[] = {{0.5f, 0}, {0.95f, 0}, {1.5f, 2}, {2.1f, 4}, {2.9f, 4}, {3.5f, 6}, {4.2f, 8}, {10.0f, 8}};
    for (const auto& e : expected) EXPECT_NEAR(e.x, at(trace, e.time).X, 0.15f) << "at " << e.time << " s";
    EXPECT_EQ(1, trace.impacts);
    // The impact may be recorded up to one step short of the end, which is 4 / 64 = 0.0625 units.
    EXPECT_NEAR(8.0f, object->mImpactPosition.X, 4.0f * kMotorStep + 1e-4f);
    EXPECT_LT(trace.largestStep, 4.0f * kMotorStep + 1e-4f);
}

TEST(InteractiveObjectBehaviourTest, PingPongPathTurnsBackAtEachEndWithoutJumping) {
    auto object = makeBehaviourObject();
    object->setProperties(threePointPath({{"MotorPingPong", "1"}}));
    const MotorTrace trace = runMotor(*object, 14.0f);
    // Out in 5 s (three waits, two moves), back in 4 s more, out again.
    const struct {
        float time;
        float x;
    } expected[] = {{4.5f, 8}, {5.5f, 6}, {6.5f, 4}, {7.5f, 2}, {8.5f, 0}, {9.5f, 2}, {10.5f, 4}};
    for (const auto& e : expected) EXPECT_NEAR(e.x, at(trace, e.time).X, 0.15f) << "at " << e.time << " s";
    // The motor turns round at the ends instead of coming to rest, so no impact is expected,
    // unlike on the open path.
    EXPECT_EQ(0, trace.impacts);
    EXPECT_LT(trace.largestStep, 4.0f * kMotorStep + 1e-4f);
}

TEST(InteractiveObjectBehaviourTest, ClosedPathRunsRoundTheLoop) {
    auto object = makeBehaviourObject();
    // Four legs of one second each, the last leading from (0, 4) back to (0, 0). One lap takes 4
    // s, so 0.5 s, 4.5 s and 8.5 s must all find the object at (2, 0).
    object->setProperties(behaviourProps({{"PathPos0", "0 0"},
                                 {"PathPos1", "4 0"},
                                 {"PathPos2", "4 4"},
                                 {"PathPos3", "0 4"},
                                 {"PathIsClosed", "1"},
                                 {"MotorMoveSpeed", "4"},
                                 {"MotorOn", "1"}}));
    const MotorTrace trace = runMotor(*object, 9.0f);
    const struct {
        float time;
        Vector2 p;
    } expected[] = {{0.5f, {2, 0}}, {1.5f, {4, 2}}, {2.5f, {2, 4}}, {3.5f, {0, 2}}, {4.5f, {2, 0}}, {8.5f, {2, 0}}};
    for (const auto& e : expected) {
        EXPECT_NEAR(e.p.X, at(trace, e.time).X, 0.15f) << "at " << e.time << " s";
        EXPECT_NEAR(e.p.Y, at(trace, e.time).Y, 0.15f) << "at " << e.time << " s";
    }
    EXPECT_EQ(0, trace.impacts);
    // Round a corner the step cuts across it, but never jumps.
    EXPECT_LT(trace.largestStep, 2.0f * 4.0f * kMotorStep);
}

TEST(InteractiveObjectBehaviourTest, MotorTurnsWhileMovingAndWaiting) {
    auto object = makeBehaviourObject();
    object->setProperties(behaviourProps({{"PathPos0", "0 0"},
                                 {"PathPos1", "4 0"},
                                 {"MotorMoveSpeed", "4"},
                                 {"MotorTurnSpeed", "90"},
                                 {"MotorWaitTime", "1"},
                                 {"MotorWaitTurn", "45"},
                                 {"MotorOn", "1"}}));
    runBehaviour(*object, 1.0f, kMotorStep);  // the wait at the first point turns 45 degrees
    EXPECT_NEAR(45.0f * kDeg, object->getWorldAngle(), 1e-4f);
    // The move takes only the first second and adds 90 degrees, 45 + 90 = 135. Turning on through
    // the remaining half second would give 180.
    runBehaviour(*object, 1.5f, kMotorStep);  // the move turns 90 degrees more, then the end
    EXPECT_NEAR(135.0f * kDeg, object->getWorldAngle(), 1e-4f);
    EXPECT_NEAR(4.0f, object->getWorldPosition().X, 1e-4f);
}

TEST(InteractiveObjectBehaviourTest, OnePointPathKeepsTheMotorStill) {
    auto object = makeBehaviourObject(Vector2(1, 2));
    object->setProperties(behaviourProps({{"PathPos0", "0 0"}, {"MotorOn", "1"}}));
    runBehaviour(*object, 1.0f);
    EXPECT_EQ(Vector2(1, 2), object->getWorldPosition());
    std::vector<Vector2> points;
    // Starts true so that the false expected below has to come from getMotorPath itself.
    bool closed = true;
    ASSERT_TRUE(object->getMotorPath(points, closed));
    EXPECT_EQ(1u, points.size());
    EXPECT_FALSE(closed);
    // An object without path points reports that it has no path, while a single point still counts
    // as one.
    EXPECT_FALSE(makeBehaviourObject()->getMotorPath(points, closed));
}

// Each action is applied, then the object turns for one second.
struct SwitchCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> keys;
    struct Action {
        int motor;  // 1 setMotorOn(true), 0 setMotorOn(false), -1 nothing
        float angleAfter;  // degrees after one second
    };
    // The actions run on one object without a reset, so each angle builds on the one before.
    std::vector<Action> actions;
};

TEST(InteractiveObjectBehaviourTest, SwitchBehavioursTable) {
    // Gravity lifts at 90 degrees a second, so the limit of 45 is reached in half a second and
    // held until the switch goes off. The reversing and pausing objects turn without any switch.
    // With no behaviour named, the object turns only while held on: two switches on and one off
    // still turns from 60 to 90, and the second off stops it there.
    const SwitchCase cases[] = {
        {"gravity: rests, lifts to the limit, falls back",
         {{"DegreesPerSecond", "90"}, {"MaxRelativeAngle", "45"}, {"SwitchBehavior", "Gravity"}},
         {{-1, 0}, {1, 45}, {-1, 45}, {0, 0}, {-1, 0}}},
        {"reverse direction",
         {{"DegreesPerSecond", "30"}, {"SwitchBehavior", "ReverseDirection"}},
         {{-1, 30}, {1, 0}, {-1, -30}, {0, 0}}},
        {"pause",
         {{"DegreesPerSecond", "30"}, {"SwitchBehavior", "Pause"}},
         {{-1, 30}, {1, 30}, {-1, 30}, {0, 60}}},
        {"none: on while any switch holds it",
         {{"DegreesPerSecond", "30"}},
         {{-1, 0}, {1, 30}, {1, 60}, {0, 90}, {0, 90}}},
        {"unknown behaviour changes nothing",
         {{"DegreesPerSecond", "30"}, {"SwitchBehavior", "Sideways"}},
         {{-1, 0}, {1, 30}}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = makeBehaviourObject();
        object->setProperties(behaviourProps(c.keys));
        int i = 0;
        for (const SwitchCase::Action& a : c.actions) {
            if (a.motor >= 0) object->setMotorOn(a.motor == 1);
            runBehaviour(*object, 1.0f);
            // The tolerance of 0.01 rad is about 0.57 degrees, just over one step at 30 degrees a
            // second (0.5), so a change that takes effect one step late still passes at that
            // speed.
            EXPECT_NEAR(a.angleAfter * kDeg, object->getWorldAngle(), 0.01f) << "action " << i;
            ++i;
        }
    }
}

TEST(InteractiveObjectBehaviourTest, MotorListsAreRebuiltFromEachPropertyList) {
    auto object = makeBehaviourObject();
    object->setProperties(behaviourProps({{"PathPos0", "0 0"},
                                 {"PathPos1", "4 0"},
                                 {"MotorWaitTime", "2"},
                                 {"MotorMoveSpeed1", "3"},
                                 {"MotorMoveSpeed5", "9"}}));
    // A key without a number sets the whole list, and a numbered key then replaces one entry.
    // Speeds not given are 1, entry 1 becomes 3, and number 5 lies beyond the three entries and
    // has no effect.
    ASSERT_EQ(3u, object->mMotorMoveSpeeds.size());
    EXPECT_EQ(std::vector<float>({1, 3, 1}), object->mMotorMoveSpeeds);
    EXPECT_EQ(std::vector<float>({2, 2, 2}), object->mMotorWaitTimes);
    // The second list names no wait time, so the earlier 2 must fall back to 0 rather than linger.
    // Turn speeds are converted on the way in: 180 degrees is stored as pi.
    object->setProperties(behaviourProps({{"MotorTurnSpeed0", "180"}}));
    EXPECT_EQ(std::vector<float>({0, 0, 0}), object->mMotorWaitTimes);
    EXPECT_NEAR(3.1415927f, object->mMotorTurnSpeeds[0], 1e-5f);
}

TEST(InteractiveObjectBehaviourTest, StrToMoveEase) {
    EXPECT_EQ(1, InteractiveObject::strToMoveEase("in"));
    EXPECT_EQ(2, InteractiveObject::strToMoveEase("out"));
    EXPECT_EQ(3, InteractiveObject::strToMoveEase("both"));
    // Matching is case-sensitive, and a word that is not recognised gives 0 rather than an error.
    EXPECT_EQ(0, InteractiveObject::strToMoveEase("In"));
    EXPECT_EQ(0, InteractiveObject::strToMoveEase(""));
}

}  // namespace
