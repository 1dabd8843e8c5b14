#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <string>

namespace Quendal {

// Writes a curve's value into a plain float or int variable of its owner
// (cut-scene parameters, fades). The owner sets the target; a track without
// one drives nothing.
class NumericAnimationTrack {
public:
    enum ValueType {
        VALUE_NONE = -1,
        VALUE_FLOAT = 0,
        VALUE_INT = 1,
    };

    NumericAnimationTrack() = default;
    // Shares the curve and keeps the target; the copy is not attached to an
    // animation.
    NumericAnimationTrack(const NumericAnimationTrack& other);
    NumericAnimationTrack& operator=(const NumericAnimationTrack& other) = delete;

    void loadCurve(const std::string& name);
    void setCurve(SharedPtr<Curve> curve) { mCurve = curve; }
    void _curveFinishedLoading(void* record);

    // The variable must outlive the track's use.
    void setTarget(float* target);
    void setTarget(int* target);

    // The curve's last key position; the curve must be set.
    float getTrackLength() const;
    void setAnimation(Animation* animation) { mAnimation = animation; }
    Animation* getAnimation() const { return mAnimation; }
    ValueType getValueType() const { return mValueType; }

    // v = weight x factor x curve(position), negated when mirrored; set
    // stores it (an int target truncated toward zero), add adds it.
    void apply(AnimationBlendMode mode, float position, float weight, float factor, bool mirror);

private:
    SharedPtr<Curve> mCurve;
    ValueType mValueType = VALUE_NONE;
    void* mTarget = nullptr;
    Animation* mAnimation = nullptr;
};

}  // namespace Quendal
