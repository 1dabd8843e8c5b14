/*
 * Loads keys that have just a position and a value, and interpolates them in straight lines.
 * Tangents are derived from neighbouring keys after loading and play no part between keys.
 */
#include "Math/CurveLinear.h"

#include "IO/XML.h"
#include "Utilities/Logger.h"

namespace Quendal {

bool LinearCurve::loadFromXmlNode(xmlNode* root) {
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (_readLoopElement(child, true)) continue;
        if (!XML::isElement(child, "Keys")) continue;
        for (xmlNode* key = child->children; key != nullptr; key = key->next) {
            if (!XML::isElement(key, "Key")) continue;
            float position = 0.0f;
            float value = 0.0f;
            if (!_readKeyPositionValue(key, position, value)) continue;
            Logger::printf("Quendal", Logger::SEV_DEBUG, "Keys -> got content! position: [%f] value: [%f]\n", position,
                           value);
            addCurveKey(CurveKey(position, value));
        }
        computeTangents();
    }
    return true;
}

// Must run again after keys change. Keys (0, 1) and (2, 5) give a slope of 2: the first key's out
// tangent is 2 and the second's in tangent -2. The strictly increasing positions kept by
// addCurveKey prevent a zero divisor.
void LinearCurve::computeTangents() {
    unsigned count = mKeys.size();
    if (count < 2) return;
    for (unsigned i = 0; i + 1 < count; ++i) {
        CurveKey& from = mKeys[i];
        CurveKey& to = mKeys[i + 1];
        float slope = (to.getValue() - from.getValue()) / (to.getPosition() - from.getPosition());
        from.mTangentOut = slope;
        to.mTangentIn = -slope;
    }
    // The outer ends have no neighbour, so they mirror the key's other tangent with the sign
    // turned.
    mKeys[0].mTangentIn = -mKeys[0].mTangentOut;
    mKeys[count - 1].mTangentOut = -mKeys[count - 1].mTangentIn;
}

float LinearCurve::_evaluateCurve(float position, float offset) const {
    int previous = 0;
    int next = 0;
    float t = findSegment(position, previous, next);
    const CurveKey& from = mKeys[previous];
    return offset + from.getValue() + t * (mKeys[next].getValue() - from.getValue());
}

}  // namespace Quendal
