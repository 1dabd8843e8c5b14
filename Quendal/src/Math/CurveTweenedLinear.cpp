/*
 * Interpolates between curve keys with a separate easing function for each segment. mKeys,
 * mDurations and mEasingFunctions are parallel lists, in which entry i describes the stretch from
 * key i to key i + 1. Loading from XML fills keys and easings and then derives the durations;
 * evaluation and writing index the lists by key, so their lengths must agree.
 */
#include "Math/CurveTweenedLinear.h"

#include "IO/XML.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Quendal {

namespace {

const float kMaxTweenValue = 1.0e6f;

}  // namespace

bool TweenedLinearCurve::loadFromXmlNode(xmlNode* root) {
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (_readLoopElement(child, false)) continue;
        if (!XML::isElement(child, "Keys")) continue;
        for (xmlNode* key = child->children; key != nullptr; key = key->next) {
            if (!XML::isElement(key, "Key")) continue;
            float position = 0.0f;
            float value = 0.0f;
            if (!_readKeyPositionValue(key, position, value)) continue;
            Tweens::EasingFunction easing = Tweens::linearTween;
            std::string family;
            if (XML::ok(XML::readString(key, "tween", family))) {
                std::string directionText;
                if (!XML::ok(XML::readString(key, "tweenValue", directionText))) {
                    Logger::printf("Quendal", Logger::SEV_ERROR,
                                   "Curve key at [%f] has a tween but no tweenValue; skipped\n", position);
                    continue;
                }
                float direction = 0.0f;
                // Text without a leading number leaves the direction at 0, and "2.7" is cut to 2
                // by the cast further down.
                std::sscanf(directionText.c_str(), "%f", &direction);
                // The clamp below would let NaN through, since comparisons with NaN are false, and
                // converting NaN to int is undefined.
                if (std::isnan(direction)) {
                    Logger::printf("Quendal", Logger::SEV_ERROR,
                                   "Curve key at [%f] has tweenValue [%s], not a number; skipped\n", position,
                                   directionText.c_str());
                    continue;
                }
                // Only the sign of the truncated value matters, so a value
                // too large for an int is held to one that fits.
                direction = std::min(std::max(direction, -kMaxTweenValue), kMaxTweenValue);
                easing = Tweens::getEasingFunctionForString(family, static_cast<int>(direction));
            }
            // The easing list stays parallel to the keys: only accepted keys add one.
            if (addCurveKey(CurveKey(position, value))) mEasingFunctions.push_back(easing);
        }
        _computeDurations();
        computeTangents();
    }
    return true;
}

// Has to run after the keys change and before the curve is evaluated. Keys (1, 10) and (3, 20)
// give entry 0 a value change of 10 over a duration of 2. The last key has no successor; its
// duration is 1 rather than 0 because easing functions divide by it.
void TweenedLinearCurve::_computeDurations() {
    unsigned count = mKeys.size();
    mDurations.resize(count);
    for (unsigned i = 0; i + 1 < count; ++i) {
        mDurations[i].valueChange = mKeys[i + 1].getValue() - mKeys[i].getValue();
        mDurations[i].duration = mKeys[i + 1].getPosition() - mKeys[i].getPosition();
    }
    if (count > 0) {
        mDurations[count - 1].valueChange = 0.0f;
        mDurations[count - 1].duration = 1.0f;
    }
}

// Needs at least one key. The easing receives the time since the segment began, the start value,
// the value change and the duration. Between keys (1, 10) and (3, 20), position 2 passes (1, 10,
// 10, 2), for which a linear tween gives 15.
float TweenedLinearCurve::_evaluateCurve(float position, float offset) const {
    int previous = 0;
    int next = 0;
    findSegment(position, previous, next);
    const CurveKey& from = mKeys[previous];
    const KeyToKeyDuration& segment = mDurations[previous];
    return offset + mEasingFunctions[previous](position - from.getPosition(), from.getValue(), segment.valueChange,
                                               segment.duration);
}

// Has to agree with what the writers emit: one type byte per key and, when unquantised, a 4-byte
// count and 8 bytes of duration data per key. Three keys add 3 + 24 + 4 = 31 bytes.
unsigned TweenedLinearCurve::getWriteSize(unsigned flags) const {
    unsigned n = mKeys.size();
    unsigned size = LinearCurve::getWriteSize(flags) + n;
    if ((flags & 7u) == 0) size += n * 8 + 4;
    return size;
}

unsigned TweenedLinearCurve::writeToBuffer(char* buffer) const {
    char* p = buffer + Curve::writeToBuffer(buffer);
    uint32_t count = mKeys.size();
    std::memcpy(p, &count, 4);
    p += 4;
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(p, &mDurations[i].valueChange, 4);
        std::memcpy(p + 4, &mDurations[i].duration, 4);
        p += 8;
    }
    p += _writeEasingTypes(p);
    return static_cast<unsigned>(p - buffer);
}

unsigned TweenedLinearCurve::writeToBuffer(char* buffer, unsigned flags, const CompressionRecord& time,
                                           const CompressionRecord& value) const {
    if ((flags & 7u) == 0) return writeToBuffer(buffer);
    char* p = buffer + _writeKeysQuantised(buffer, flags, time, value);
    p += _writeEasingTypes(p);
    return static_cast<unsigned>(p - buffer);
}

// Writes one byte per key with no count in front; a reader takes the number from the keys.
unsigned TweenedLinearCurve::_writeEasingTypes(char* buffer) const {
    for (unsigned i = 0; i < mKeys.size(); ++i) {
        buffer[i] = static_cast<char>(Tweens::getTweenTypeForEasingFunction(mEasingFunctions[i]));
    }
    return mKeys.size();
}

}  // namespace Quendal
