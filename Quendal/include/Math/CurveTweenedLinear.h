#pragma once

#include "Animation/Tweens.h"
#include "Math/CurveLinear.h"

namespace Quendal {

// Segments that follow an easing function from one key's value to the next;
// each key carries the function of the segment it starts.
class TweenedLinearCurve : public LinearCurve {
public:
    struct KeyToKeyDuration {
        float valueChange = 0.0f;  // to the next key
        float duration = 0.0f;     // position difference to the next key
    };

    TweenedLinearCurve() = default;

    bool loadFromXmlNode(xmlNode* node) override;
    Kind getKind() const override { return CK_TWEENED_LINEAR; }
    unsigned getWriteSize(unsigned flags) const override;
    unsigned writeToBuffer(char* buffer) const override;
    unsigned writeToBuffer(char* buffer, unsigned flags, const CompressionRecord& time,
                           const CompressionRecord& value) const override;
    float _evaluateCurve(float position, float offset) const override;

    // One entry per key; the last is (0, 1).
    void _computeDurations();

    DynamicArray<KeyToKeyDuration> mDurations;
    DynamicArray<Tweens::EasingFunction> mEasingFunctions;

private:
    unsigned _writeEasingTypes(char* buffer) const;
};

}  // namespace Quendal
