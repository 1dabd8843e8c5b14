/*
 * Turns continuity text into its enum, where anything but "Step" means smooth, and exposes four
 * key words as floats.
 */
#include "Math/CurveKey.h"

namespace Quendal {

CurveContinuity CurveKey::curveContinuityFromString(const std::string& text) {
    return text == "Step" ? CC_STEP : CC_SMOOTH;
}

float CurveKey::getHandleWord(int index) const {
    switch (index) {
        case 0:
            return mTangentIn;
        case 1:
            return mTangentOut;
        case 2:
            // Keeps the stored bits; a numeric conversion would change them.
            return std::bit_cast<float>(mContinuity);
        default:
            return std::bit_cast<float>(mReserved);
    }
}

}  // namespace Quendal
