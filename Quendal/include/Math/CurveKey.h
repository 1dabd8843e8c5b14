#pragma once

#include "Math/Vector2.h"

#include <bit>
#include <cstdint>
#include <string>

namespace Quendal {

enum CurveContinuity {
    CC_SMOOTH = 0,
    CC_STEP = 1,  // hold the key's value until the next key
};

// One key of a curve: six 32-bit words, stored bytewise in binary curve
// collections, so the layout is a file format. Hermite, linear and
// tweened-linear keys use the last four words as tangentIn, tangentOut,
// continuity and a reserved zero; Bezier keys use them as two handle points
// (left x, left y, right x, right y) in the curve's (position, value) plane.
// Keeping one record for both spares every curve a second key array; the
// Bezier accessors reinterpret the last two words.
class CurveKey {
public:
    CurveKey() = default;
    CurveKey(float position, float value, float tangentIn = 0.0f, float tangentOut = 0.0f,
             CurveContinuity continuity = CC_SMOOTH)
        : mPosition(position), mValue(value), mTangentIn(tangentIn), mTangentOut(tangentOut),
          mContinuity(continuity) {}

    static CurveKey makeBezierKey(float position, float value, const Vector2& leftHandle, const Vector2& rightHandle) {
        CurveKey key(position, value, leftHandle.X, leftHandle.Y);
        key.mContinuity = std::bit_cast<int32_t>(rightHandle.X);
        key.mReserved = std::bit_cast<int32_t>(rightHandle.Y);
        return key;
    }

    // "Step" gives CC_STEP, any other text CC_SMOOTH.
    static CurveContinuity curveContinuityFromString(const std::string& text);

    float getPosition() const { return mPosition; }
    float getValue() const { return mValue; }
    float getTangentIn() const { return mTangentIn; }
    float getTangentOut() const { return mTangentOut; }
    CurveContinuity getContinuity() const { return mContinuity == CC_STEP ? CC_STEP : CC_SMOOTH; }

    Vector2 getLeftHandle() const { return Vector2(mTangentIn, mTangentOut); }
    Vector2 getRightHandle() const {
        return Vector2(std::bit_cast<float>(mContinuity), std::bit_cast<float>(mReserved));
    }
    // The four words after the value read as floats (Bezier handles).
    float getHandleWord(int index) const;

    float mPosition = 0.0f;
    float mValue = 0.0f;
    float mTangentIn = 0.0f;
    float mTangentOut = 0.0f;
    int32_t mContinuity = CC_SMOOTH;
    int32_t mReserved = 0;
};

static_assert(sizeof(CurveKey) == 24, "curve keys are stored as six 32-bit words");

}  // namespace Quendal
