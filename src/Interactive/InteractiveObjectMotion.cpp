/*
 * Moves an interactive object one step per update and answers touch and motor switching. A step
 * first settles the velocity from gravity or a drag, integrates it, lets the motor turn the object
 * or carry it along its path, and last pulls the result back onto a pin or path constraint. The
 * path motor runs as a chain of commands, each a wait or a move with a start, a target and a
 * progress from 0 to 1. Touch handlers only set a drag target, which the next update turns into
 * velocity.
 */
#include "Interactive/InteractiveObject.h"

#include "Graphics/Sprite.h"
#include "Math/VectorTools.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const float kPi = 3.14159265f;
const float kHalfPi = 1.5707964f;
// An open path's end only sounds an impact after a real move or turn.
const float kImpactMinDistance = 1.0f;
const float kImpactMinTurn = 0.08726646f;  // 5 degrees
// These two slops, 0.01 units and half a degree, decide whether an object already rests at its
// target, so the impact sounds on arrival and not on each later update.
const float kRestPositionSlop = 0.01f;
const float kRestAngleSlop = 0.008726646f;

// A near-zero vector comes back unchanged instead of being divided by its length, so callers get a
// tiny or zero direction rather than infinities or NaN.
Vector2 normalisedOrSame(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

// Leaves the animation alone when the one of that name is already current, so repeated switch
// calls do not restart it.
void playSpriteAnimation(Sprite* sprite, const std::string& name) {
    if (sprite == nullptr) return;
    const SharedPtr<SpriteAnimation>& current = sprite->getCurrentAnimation();
    if (current && current->getName() == name) return;
    sprite->playAnimation(name);
}

}  // namespace

void InteractiveObject::update(float dt) {
    mStateTime += dt;
    mTotalTime += dt;
    // A running motor owns the motion, so gravity and leftover velocity are dropped. This comes
    // before _updateDrag, which may still set a fresh velocity and also replaces whatever gravity
    // added.
    if (mMotorOn) {
        mVelocity = Vector2(0.0f, 0.0f);
    } else {
        mVelocity += mGravityDirection * (TK::GRAVITY_MAG * mGravityScale * dt);
    }
    _updateTimers(dt);
    _updateDrag(dt);
    if (mVelocity != Vector2(0.0f, 0.0f)) setLocalPosition(getLocalPosition() + mVelocity * dt);
    if (mAngularVelocity != 0.0f) setLocalAngle(getLocalAngle() + mAngularVelocity * dt);
    // The motor runs after the velocity step and the constraints run last, so whatever either of
    // them did, the object ends the step on its pin circle or path.
    _updateMotor(dt);
    _applyConstraints();
    _updateGlobalShape(false);
    _updateVacuum();
    // Damping is applied once per update and is not scaled by dt, so the slowdown per second
    // depends on how often update runs.
    mVelocity *= mVelocityDamping;
    mAngularVelocity *= mAngularDamping;
    for (SpriteInfo& info : mForegroundSprites) info.sprite->update(dt);
    for (SpriteInfo& info : mBackgroundSprites) info.sprite->update(dt);

    const Vector2 world = getWorldPosition();
    if (mMotorSound && !mMute && mMotorSound->getState() == SoundEffectInstance::SS_PLAYING) {
        // The pitch follows the distance covered since the last update: 0.2 units give 1.2, and
        // 0.5 or more give the ceiling of 1.5. It needs mLastWorldPosition from the previous step,
        // which is why that is overwritten only at the end.
        mMotorSound->setPitch(1.0f + std::min(0.5f, (world - mLastWorldPosition).length()));
    }
    if (mActive) _updatePumps();
    if (mVacuumOn && mVacuumRunningCallback) {
        VacuumRunningParameters running = {this, mVacuumBlows ? 0 : 1};
        mVacuumRunningCallback->invoke(&running);
    }
    mLastWorldPosition = world;
    mLastWorldAngle = getLocalAngle();
}

void InteractiveObject::_updateTimers(float dt) {
    if (mTimerQueue.empty()) return;
    // The overshoot is carried into the next entry, so rounding to whole updates does not add up:
    // with a 2 s entry, 2.04 s elapsed leaves 0.04 s. At most one entry is passed per call, and
    // the index wraps to the first.
    mTimerElapsed += dt;
    if (mTimerElapsed > mTimerQueue[mTimerIndex].time) {
        mTimerElapsed -= mTimerQueue[mTimerIndex].time;
        mTimerIndex = (mTimerIndex + 1) % static_cast<int>(mTimerQueue.size());
    }
}

// Picks the velocity that would reach the drag target in this one step, caps it, then takes 90
// percent. With the target 10 units away and dt 0.1 the wish is 100; a cap of 50 makes it 50, and
// the result is 45. The dt check guards the division.
void InteractiveObject::_updateDrag(float dt) {
    if (!mDraggable || !mDragging || dt <= 0.0f) return;
    Vector2 v = (mDragTarget - getWorldPosition()) / dt;
    const float speed = v.length();
    if (speed > mMaxDragVelocity) v = v / speed * mMaxDragVelocity;
    mVelocity = v * 0.9f;
}

void InteractiveObject::_updatePumps() {
    std::vector<PumpInfo>* lists[2] = {&mForegroundPumps, &mBackgroundPumps};
    for (std::vector<PumpInfo>* list : lists) {
        for (size_t i = 0; i < list->size(); ++i) {
            // Neighbouring pumps in a list run a quarter cycle apart. X and Y swing in opposite
            // senses between 0.8 and 1.2, so a pump grows wider as it gets flatter.
            const float s = 0.2f * std::sin(static_cast<float>(i) * kHalfPi + 10.0f * mStateTime);
            (*list)[i].node->setLocalScale(Vector2(1.0f + s, 1.0f - s));
        }
    }
}

void InteractiveObject::handleTouchDown(const Vector2& position) {
    if (!mDraggable) return;
    mDragging = true;
    mDragMoved = false;
    mGrabOffset = position - getWorldPosition();
    // Aiming at the present position keeps the object still until the finger moves; an old target
    // would pull it away at once.
    mDragTarget = getWorldPosition();
    mVelocity = Vector2(0.0f, 0.0f);
    for (int index : mTouchSprites) {
        if (index >= 0 && index < static_cast<int>(mForegroundSprites.size())) {
            mForegroundSprites[index].sprite->playAnimation("TOUCHED");
        }
    }
}

void InteractiveObject::handleTouchMoved(const Vector2& position, const Vector2& previous) {
    (void)previous;
    if (!mDraggable || !mDragging) return;
    if (!mDragMoved) {
        // The first move grabs again where the finger now is, so the object
        // does not jump by the distance the finger travelled before moving.
        mDragMoved = true;
        mGrabOffset = position - getWorldPosition();
        mDragTarget = getWorldPosition();
        mVelocity = Vector2(0.0f, 0.0f);
        return;
    }
    mDragTarget = position - mGrabOffset;
}

void InteractiveObject::handleTouchUp(const Vector2& position) {
    (void)position;
    if (!mDraggable) return;
    mDragging = false;
    mVelocity = Vector2(0.0f, 0.0f);
    for (int index : mTouchSprites) {
        if (index >= 0 && index < static_cast<int>(mForegroundSprites.size())) {
            mForegroundSprites[index].sprite->playAnimation("IDLE");
        }
    }
}

void InteractiveObject::_applyConstraints() {
    if (mConstraintType == CT_PIN) {
        _applyPinConstraint();
    } else if (mConstraintType == CT_PATH && !mPathPoints.empty()) {
        _applyPathConstraint();
    }
}

// Measures the swing from the rest offset to the object's present direction, clamps it, and
// rebuilds position and angle from the clamped value. The distance to the pin therefore stays the
// length of mPinOffset, however far the velocity step strayed.
void InteractiveObject::_applyPinConstraint() {
    const Vector2 d = normalisedOrSame(getWorldPosition() - mPinPoint);
    const Vector2 r = normalisedOrSame(mPinOffset);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    const float c = std::max(-1.0f, std::min(1.0f, d.dot(r)));
    float angle = std::acos(c);
    // acos gives only the size of the angle, so the cross product supplies the sign. With r = (1,
    // 0), d = (0, 1) gives -1 and keeps +90 degrees, while d = (0, -1) gives 1 and yields -90.
    if (d.X * r.Y - d.Y * r.X >= 0.0f) angle = -angle;
    angle = std::max(mPinMinAngle, std::min(mPinMaxAngle, angle));
    mPinRelativeAngle = angle;
    const Vector2 rotated = Node::rotate(mPinOffset, angle);
    setLocalPosition(mPinPoint + rotated);
    setLocalAngle(mPinBaseAngle + mPinRelativeAngle);
    const Vector2 t = normalisedOrSame(rotated);
    const Vector2 across(-t.Y, t.X);
    // Only the part of the velocity along the circle survives; the part towards or away from the
    // pin would just be undone at the next step.
    mVelocity = across * mVelocity.dot(across);
    // Exact comparison works here because the clamp above returns the limit itself when the swing
    // goes past it.
    if (mPinRelativeAngle == mPinMinAngle || mPinRelativeAngle == mPinMaxAngle) mVelocity = Vector2(0.0f, 0.0f);
}

// A closed path has one more segment, from the last point back to the first: four points give 3
// when closed and 2 when open. An open path with a single point gives -1.
int InteractiveObject::_lastPathSegment() const {
    const int count = static_cast<int>(mPathPoints.size());
    return mPathClosed ? count - 1 : count - 2;
}

// The start argument is a squared distance, and only segments nearer than that count. On a tie the
// earlier segment wins. When -1 is returned, closest and t are left untouched, so callers must set
// them beforehand or not read them.
int InteractiveObject::_nearestPathSegment(const Vector2& p, float start, Vector2& closest, float& t) const {
    int best = -1;
    float bestDistance = start;
    const int count = static_cast<int>(mPathPoints.size());
    if (count < 2) return -1;
    for (int i = 0; i <= _lastPathSegment(); ++i) {
        float segmentT = 0.0f;
        const Vector2 q =
            VectorTools::closestPointOnLineSegment(mPathPoints[i], mPathPoints[(i + 1) % count], p, segmentT);
        const float distance = (q - p).lengthSquared();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            closest = q;
            t = segmentT;
        }
    }
    return best;
}

void InteractiveObject::_applyPathConstraint() {
    const int count = static_cast<int>(mPathPoints.size());
    // The first point is the fallback: with a single point there is no segment, and the object is
    // held at that point with no velocity.
    Vector2 q = mPathPoints[0];
    Vector2 direction(0.0f, 0.0f);
    float t = 0.0f;
    const int segment = _nearestPathSegment(getWorldPosition(), 1e9f, q, t);
    if (segment >= 0) {
        const bool atEnd = (segment == 0 && t == 0.0f) || (segment == _lastPathSegment() && t == 1.0f);
        if (!atEnd) direction = mPathPoints[(segment + 1) % count] - mPathPoints[segment];
    }
    setLocalPosition(q);
    if (direction == Vector2(0.0f, 0.0f)) {
        mVelocity = Vector2(0.0f, 0.0f);
    } else {
        const Vector2 u = normalisedOrSame(direction);
        mVelocity = u * mVelocity.dot(u);
    }
}

void InteractiveObject::_updateMotor(float dt) {
    if (!mMotorOn) return;
    // A rotation speed takes precedence over a path; the path commands run only while the speed is
    // zero.
    if (mRotationSpeed != 0.0f) {
        _updateMotorRotation(dt);
    } else if (!mPathPoints.empty()) {
        _updateMotorPath(dt);
    }
}

void InteractiveObject::_updateMotorRotation(float dt) {
    const float angle = getLocalAngle() + mRotationSpeed * mRotationDirection * dt;
    if (mSwitchBehavior != SB_GRAVITY) {
        setLocalAngle(angle);
        return;
    }
    float relative = angle - mBaseAngle;
    while (relative > kPi) relative -= 2.0f * kPi;
    while (relative <= -kPi) relative += 2.0f * kPi;
    const float sign = mRotationSpeed > 0.0f ? 1.0f : -1.0f;
    // Measures the turn in the sense of the rotation speed, so one range check serves both senses.
    // With speed negative, base 0 and mMaxRelativeAngle -90 degrees, an angle of -95 gives along =
    // 95, which is over 90, and the object stops at -90. Below 0 it stops at the base angle.
    const float along = relative * sign;
    if (along <= std::fabs(mMaxRelativeAngle)) {
        setLocalAngle(along < 0.0f ? mBaseAngle : angle);
    } else {
        setLocalAngle(mBaseAngle + mMaxRelativeAngle);
    }
}

void InteractiveObject::_updateMotorPath(float dt) {
    // A single point of an open path is no segment: such an object stays put.
    if (_lastPathSegment() < 0) return;
    if (mMotorCommandIndex == -1) _inferMotorPosition();
    mMotorProgress = std::min(1.0f, mMotorProgress + mMotorRate * dt);
    // A finished wait never counts as the end, since the move that follows it is still to come.
    const bool atEnd = mMotorProgress == 1.0f && !mMotorWaiting &&
                       ((mMotorDirection == 1 && mMotorCommandIndex == _lastPathSegment()) ||
                        (mMotorDirection == -1 && mMotorCommandIndex == 0));
    if (atEnd && !mMotorPingPong && mPathClosed) {
        // From -1 a forward motor steps to index 0, so the loop starts again with the wait or move
        // at the first point.
        mMotorCommandIndex = -1;
        _goNextMotorCommand();
    } else if (atEnd && !mMotorPingPong) {
        _motorRestAtEnd();
    } else if (atEnd) {
        // Stepping past the end before reversing lets the wait at the turning point be found. On
        // an open path of four points, index 2 becomes 3, the last point; at the other end 0
        // becomes -1, which a forward step brings back to 0.
        mMotorCommandIndex += mMotorDirection;
        mMotorDirection = -mMotorDirection;
        _goNextMotorCommand();
    } else {
        setLocalPosition(mMotorStartPosition + (mMotorTargetPosition - mMotorStartPosition) * mMotorProgress);
        setLocalAngle(mMotorStartAngle + (mMotorTargetAngle - mMotorStartAngle) * mMotorProgress);
        if (mMotorProgress >= 1.0f) _goNextMotorCommand();
    }
}

// Runs again on each update while the motor stays at the end, because progress remains 1. The
// first call finds the object short of the target and may sound the impact; the snap below makes
// later calls see it as resting.
void InteractiveObject::_motorRestAtEnd() {
    const bool moved = (mMotorTargetPosition - mMotorStartPosition).length() >= kImpactMinDistance ||
                       std::fabs(mMotorTargetAngle - mMotorStartAngle) >= kImpactMinTurn;
    const Vector2 world = getWorldPosition();
    const bool resting = (world - mMotorTargetPosition).length() <= kRestPositionSlop &&
                         std::fabs(getLocalAngle() - mMotorTargetAngle) <= kRestAngleSlop;
    if (moved && !resting) {
        mImpactPosition = world;
        SoundManager::getInstancePtr()->playSoundFromGroup(kImpactSoundGroup, 1.0f, 1.0f);
        Logger::printf("Tovik", Logger::SEV_DEBUG, "impact sound!\n");
    }
    setLocalPosition(mMotorTargetPosition);
    setLocalAngle(mMotorTargetAngle);
}

// Waits sit at points, moves run along segments. Going forwards a move
// follows the wait at its first point; going backwards the wait at a point
// follows the move that ended there.
void InteractiveObject::_goNextMotorCommand() {
    int i = mMotorCommandIndex;
    // Going forwards, after move 1 the index becomes 2 for the wait at point 2, and after that
    // wait it stays 2 for move 2. Going backwards, the wait at point 2 is followed by move 1.
    if ((!mMotorWaiting && mMotorDirection == 1) || (mMotorWaiting && mMotorDirection == -1)) i += mMotorDirection;
    const int next = i < 0 ? 0 : std::min(i, _lastPathSegment());
    if (mMotorWaiting) {
        mMotorWaiting = false;
        _applyCommand(next, false);
        return;
    }
    // At the far end of an open path the turn-round index is one past the
    // last segment: that is the last point, where the object stands, so the
    // wait happens there rather than one point back.
    const int waitIndex = i < 0 ? 0 : std::min(i, static_cast<int>(mPathPoints.size()));
    if (mMotorWaitTimes[waitIndex] > 0.0f) {
        mMotorWaiting = true;
        _applyCommand(waitIndex, true);
    } else {
        _applyCommand(next, false);
    }
}

void InteractiveObject::_applyCommand(int index, bool wait) {
    const int count = static_cast<int>(mPathPoints.size());
    mMotorCommandIndex = index;
    mMotorProgress = 0.0f;
    mMotorStartAngle = getLocalAngle();
    if (wait) {
        // The wait index may equal the number of points when a closed path turns round; the
        // remainder maps it to the first point, while the wait lists have an entry of their own
        // for it.
        mMotorStartPosition = mMotorTargetPosition = mPathPoints[index % count];
        mMotorTargetAngle = getLocalAngle() + mMotorDirection * mMotorWaitTurns[index];
        // Callers ask for a wait only when its time is above zero, which keeps this division
        // finite.
        mMotorRate = 1.0f / mMotorWaitTimes[index];
        return;
    }
    const Vector2 a = mPathPoints[index];
    const Vector2 b = mPathPoints[index == count - 1 ? 0 : index + 1];
    mMotorStartPosition = mMotorDirection == 1 ? a : b;
    mMotorTargetPosition = mMotorDirection == 1 ? b : a;
    const Vector2 scale = getLocalScale();
    // Path points were scaled when read, so the scale is divided out and the speed counts in
    // unscaled units. Points 200 apart at scale 2 and speed 50 take 100 / 50 = 2 s, a rate of 0.5;
    // a turn speed of 30 degrees per second then adds 60 degrees.
    const Vector2 local((b.X - a.X) / scale.X, (b.Y - a.Y) / scale.Y);
    const float duration = local.length() / mMotorMoveSpeeds[index];
    if (!std::isfinite(duration)) {
        // No speed (or no scale): the command never progresses, so it must
        // not aim at an angle an infinite time away either.
        mMotorRate = 0.0f;
        mMotorTargetAngle = mMotorStartAngle;
        return;
    }
    mMotorRate = 1.0f / duration;
    mMotorTargetAngle = getLocalAngle() + mMotorDirection * mMotorTurnSpeeds[index] * duration;
}

// Finds the command that matches where the object now stands, so a motor can start in the middle
// of its path. Nothing changes except the waiting flag when no segment is near enough.
void InteractiveObject::_inferMotorPosition() {
    mMotorWaiting = false;
    Vector2 closest;
    float t = 0.0f;
    const int segment = _nearestPathSegment(getWorldPosition(), 99999.9f, closest, t);
    if (segment < 0) return;
    if (segment == 0 && t < 0.0001f && mMotorWaitTimes[0] > 0.0f) mMotorWaiting = true;
    _applyCommand(segment, mMotorWaiting);
    // Must follow _applyCommand, which resets the progress to 0.
    mMotorProgress = t;
}

// Counts requests so that several switches can share one motor: after two on and one off the count
// is 1 and the off has no effect until the second. What on means depends on the behaviour: it
// stops an SB_PAUSE motor, reverses an SB_REVERSE_DIRECTION one and drives an SB_GRAVITY one away
// from its base angle.
void InteractiveObject::setMotorOn(bool on) {
    mMotorOnRequests += on ? 1 : -1;
    bool motorPart = false;
    switch (mSwitchBehavior) {
        case SB_PAUSE:
            if (on) {
                mRotationDirection = 0.0f;
                mMotorOn = false;
            } else if (mMotorOnRequests <= 0) {
                mRotationDirection = 1.0f;
                mMotorOn = true;
                motorPart = true;
            }
            break;
        case SB_GRAVITY:
            if (on) {
                mRotationDirection = 1.0f;
            } else if (mMotorOnRequests <= 0) {
                mRotationDirection = -1.0f;
                motorPart = true;
            }
            break;
        case SB_REVERSE_DIRECTION:
            if (on) {
                mRotationDirection = -1.0f;
            } else if (mMotorOnRequests <= 0) {
                mRotationDirection = 1.0f;
                motorPart = true;
            }
            break;
        default:
            motorPart = on || mMotorOnRequests <= 0;
            break;
    }
    if (motorPart) {
        // Read after the switch above, so only SB_NONE can differ between this and the next check;
        // the other behaviours neither search the path again nor pause the sound here.
        const bool was = mMotorOn;
        if (mSwitchBehavior == SB_NONE) mMotorOn = on;
        if (!was && mMotorOn && mGravityScale != 0.0f) _inferMotorPosition();
        if (was && !mMotorOn && mMotorSound && !mMute &&
            mMotorSound->getState() == SoundEffectInstance::SS_PLAYING) {
            mMotorSound->pause();
        }
    }
    _motorSwitched(on);
}

void InteractiveObject::_motorSwitched(bool on) {
    if (mVacuumShapeIndex >= 0) _vacuumSwitched(on);
    if (mGearIndex >= 0 && mGearIndex < static_cast<int>(mForegroundSprites.size())) {
        // The gear follows mMotorOn rather than the request, since an on may pause the motor and
        // an off may leave it running.
        playSpriteAnimation(mForegroundSprites[mGearIndex].sprite, mMotorOn ? "IDLE_ON" : "IDLE");
    }
}

// Copies the points out; on false neither argument has been written.
bool InteractiveObject::getMotorPath(std::vector<Vector2>& points, bool& closed) {
    if (mPathPoints.empty()) return false;
    points = mPathPoints;
    closed = mPathClosed;
    return true;
}

}  // namespace Tovik
