/*
 * Writes a curve's value, scaled by weight and factor, straight into a float or int owned by
 * someone else. setTarget stores the address together with the type tag that apply casts back by,
 * so the two must change together and the target must stay alive while the track is applied.
 */
#include "Animation/NumericAnimationTrack.h"

#include "Animation/Animation.h"
#include "Math/CurveManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cassert>

namespace Quendal {

// The copy shares curve and target but belongs to no animation until it is given one.
NumericAnimationTrack::NumericAnimationTrack(const NumericAnimationTrack& other)
    : mCurve(other.mCurve), mValueType(other.mValueType), mTarget(other.mTarget), mAnimation(nullptr) {
    if (mValueType != VALUE_FLOAT && mValueType != VALUE_INT) {
        mValueType = VALUE_NONE;
        mTarget = nullptr;
    }
}

void NumericAnimationTrack::loadCurve(const std::string& name) {
    CurveManager* manager = CurveManager::getManager();
    if (!StringHelper::isSafeVirtualPath(name)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Numeric track curve [%s] refused: not a content path\n",
                       name.c_str());
        mCurve = manager->mDefaultCurve;
        return;
    }
    manager->getCurve(&mCurve, name, makeCallback(this, &NumericAnimationTrack::_curveFinishedLoading));
}

void NumericAnimationTrack::_curveFinishedLoading(void*) {
    if (mAnimation != nullptr) mAnimation->_raiseLength(getTrackLength());
}

void NumericAnimationTrack::setTarget(float* target) {
    mValueType = VALUE_FLOAT;
    mTarget = target;
}

void NumericAnimationTrack::setTarget(int* target) {
    mValueType = VALUE_INT;
    mTarget = target;
}

float NumericAnimationTrack::getTrackLength() const {
    assert(mCurve);
    return mCurve->getLastTime();
}

void NumericAnimationTrack::apply(AnimationBlendMode mode, float position, float weight, float factor, bool mirror) {
    assert(mode == ABM_SET || mode == ABM_ADD);
    // Without a target or a curve there is nothing to write.
    if (mTarget == nullptr || !mCurve) return;
    float v = weight * factor * mCurve->evaluate(position);
    float s = mirror ? -1.0f : 1.0f;
    if (mValueType == VALUE_FLOAT) {
        // In a fade at weights 0.75 and 0.25, curve values 8 and 4 give 6 set and then 1 added, so
        // 7.
        float* target = static_cast<float*>(mTarget);
        *target = mode == ABM_SET ? v * s : *target + v * s;
    } else {
        assert(mValueType == VALUE_INT);
        int* target = static_cast<int*>(mTarget);
        // The weighted value is cut toward zero before it is stored or added: 2.9 gives 2, or -2
        // when mirrored.
        int value = static_cast<int>(s) * static_cast<int>(v);
        *target = mode == ABM_SET ? value : *target + value;
    }
}

}  // namespace Quendal
