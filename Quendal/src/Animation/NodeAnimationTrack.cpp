/*
 * Drives a node's position, scale and angle from curves sampled at a given time. Supplying curves,
 * by path or ready-made, sets the channel's bit in mChannels, and apply touches just the channels
 * whose bit is set. The track length grows to the last time of the longest curve seen, and a curve
 * that arrives through the load callback also passes that length on to the owning animation.
 */
#include "Animation/NodeAnimationTrack.h"

#include "Animation/Animation.h"
#include "Math/CurveManager.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Quendal {

namespace {

const float kPi = 3.1415927f;
const float kTwoPi = 6.2831855f;

// Into (-pi, pi] by whole turns. A value so large that a turn no longer
// changes it (a broken curve) is reduced with fmod first, or the loops
// would never end.
float _wrapAngle(float a) {
    if (std::fabs(a) > 1000.0f) a = std::fmod(a, kTwoPi);
    while (a > kPi) a -= kTwoPi;
    while (a <= -kPi) a += kTwoPi;
    return a;
}

}  // namespace

NodeAnimationTrack::NodeAnimationTrack(Node* node) : mNode(node) {}

void NodeAnimationTrack::_requestCurve(SharedPtr<Curve>* destination, const std::string& name) {
    CurveManager* manager = CurveManager::getManager();
    // A refused path gets the default curve, so apply evaluates that one instead; the load
    // callback does not run for it.
    if (!StringHelper::isSafeVirtualPath(name)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Node track curve [%s] refused: not a content path\n",
                       name.c_str());
        *destination = manager->mDefaultCurve;
        return;
    }
    manager->getCurve(destination, name, makeCallback(this, &NodeAnimationTrack::_curveFinishedLoading));
}

void NodeAnimationTrack::loadCurve(NodeTrackLocalPos, const std::string& x, const std::string& y) {
    mChannels |= CHANNEL_POSITION;
    _requestCurve(&mPosXCurve, x);
    _requestCurve(&mPosYCurve, y);
}

void NodeAnimationTrack::loadCurve(NodeTrackLocalScale, const std::string& x, const std::string& y) {
    mChannels |= CHANNEL_SCALE;
    _requestCurve(&mScaleXCurve, x);
    _requestCurve(&mScaleYCurve, y);
}

void NodeAnimationTrack::loadCurve(NodeTrackLocalAngle, const std::string& path) {
    mChannels |= CHANNEL_ANGLE;
    _requestCurve(&mAngleCurve, path);
}

void NodeAnimationTrack::_extendLength(const SharedPtr<Curve>& curve) {
    // The length only grows: curves ending at 2 and 3 give 3 in either order. A null curve is
    // skipped.
    if (curve) mTrackLength = std::max(mTrackLength, curve->getLastTime());
}

// Both axes are needed: a null is tolerated when the length is worked out, but apply evaluates
// both curves without a test.
void NodeAnimationTrack::setCurve(NodeTrackLocalPos, SharedPtr<Curve> x, SharedPtr<Curve> y) {
    mChannels |= CHANNEL_POSITION;
    mPosXCurve = x;
    mPosYCurve = y;
    _extendLength(x);
    _extendLength(y);
}

void NodeAnimationTrack::setCurve(NodeTrackLocalScale, SharedPtr<Curve> x, SharedPtr<Curve> y) {
    mChannels |= CHANNEL_SCALE;
    mScaleXCurve = x;
    mScaleYCurve = y;
    _extendLength(x);
    _extendLength(y);
}

void NodeAnimationTrack::setCurve(NodeTrackLocalAngle, SharedPtr<Curve> angle) {
    mChannels |= CHANNEL_ANGLE;
    mAngleCurve = angle;
    _extendLength(angle);
}

void NodeAnimationTrack::_curveFinishedLoading(void* record) {
    CurveLoadedParameters* loaded = static_cast<CurveLoadedParameters*>(record);
    mTrackLength = std::max(mTrackLength, loaded->curve->getLastTime());
    // A track that belongs to no animation yet just keeps the length in mTrackLength.
    if (mAnimation != nullptr) mAnimation->_raiseLength(mTrackLength);
}

void NodeAnimationTrack::apply(AnimationBlendMode mode, float position, float weight, float factor, bool mirror) {
    assert(mode == ABM_SET || mode == ABM_ADD);
    // Weight is the fade share from the manager, so in a fade the value set by one animation is
    // partial until the other adds its part.
    float w = weight * factor;
    if (mChannels & CHANNEL_POSITION) {
        Vector2 value(w * mPosXCurve->evaluate(position), w * mPosYCurve->evaluate(position));
        if (mode == ABM_SET) {
            mNode->setLocalPosition(value);
        } else {
            mNode->applyPositionOffset(value);
        }
    }
    if (mChannels & CHANNEL_SCALE) {
        Vector2 value(w * mScaleXCurve->evaluate(position), w * mScaleYCurve->evaluate(position));
        if (mode == ABM_SET) {
            mNode->setLocalScale(value);
        } else {
            mNode->applyScaleOffset(value);
        }
    }
    if (mChannels & CHANNEL_ANGLE) {
        // Wrapped before weighting, so a partial weight turns the short way: 3.5 becomes about
        // -2.78, and half of that is -1.39 rather than 1.75.
        float a = _wrapAngle(mAngleCurve->evaluate(position));
        // Mirroring changes the angle alone. Skeleton::setScreenSpace pairs the flag with a
        // negative Y scale, which reverses the direction of turning.
        float value = mirror ? -(w * a) : w * a;
        if (mode == ABM_SET) {
            mNode->setLocalAngle(value);
        } else {
            mNode->applyAngleOffset(value);
        }
    }
}

}  // namespace Quendal
