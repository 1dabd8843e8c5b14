/*
 * Loads, measures, writes and evaluates curves whose keys carry a left and a right handle. Keys
 * from the XML pass through addCurveKey, so their order is checked there. Evaluation takes the
 * segment from findSegment and blends the two keys with the handles that face each other. The
 * handles occupy key words that other curves use for tangents and continuity, so the base class's
 * quantised body does not fit and the write methods fall back to the full one.
 */
#include "Math/CurveBezier.h"

#include "IO/XML.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdio>

namespace Quendal {

namespace {

// A handle that is there counts even when its numbers cannot be used; those read as (0, 0).
bool _readPoint(xmlNode* node, const char* name, Vector2& point) {
    point = Vector2();
    // Reads into a local first, so a failed read cannot leave a partly filled point behind.
    Vector2 read;
    const XML::Read result = XML::readVector2(node, name, read);
    if (result == XML::Read::Ok) point = read;
    return result != XML::Read::Absent;
}

}  // namespace

bool BezierCurve::loadFromXmlNode(xmlNode* root) {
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
            Vector2 left;
            Vector2 right;
            // A key lacking a handle is dropped alone; loading continues and still reports
            // success.
            if (!_readPoint(key, "handle_left", left) || !_readPoint(key, "handle_right", right)) {
                Logger::printf("Quendal", Logger::SEV_ERROR, "Bezier key at [%f] lacks a handle; skipped\n", position);
                continue;
            }
            addCurveKey(CurveKey::makeBezierKey(position, value, left, right));
        }
    }
    return true;
}

Vector2 BezierCurve::getMinMaxNonTimeValue() const {
    Vector2 range(mKeys[0].getValue(), mKeys[0].getValue());
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        const CurveKey& key = mKeys[i];
        Logger::printf("Quendal", Logger::SEV_DEBUG, "key: [%i] pos: [%f] val: [%f] tanIn: [%f] tanOut: [%f]\n", i,
                       key.getPosition(), key.getValue(), key.getHandleWord(0), key.getHandleWord(1));
        range.X = std::min(range.X, key.getValue());
        range.Y = std::max(range.Y, key.getValue());
        // Goes through the four handle words as plain numbers, so the range covers more than the
        // key values. As in the base class, the first key adds its value alone.
        for (int word = 0; word < 4; ++word) {
            range.X = std::min(range.X, key.getHandleWord(word));
            range.Y = std::max(range.Y, key.getHandleWord(word));
        }
    }
    return range;
}

// Ignores the flags, and so does writeToBuffer below; the two must change together.
unsigned BezierCurve::getWriteSize(unsigned) const {
    return Curve::getWriteSize(0);
}

unsigned BezierCurve::writeToBuffer(char* buffer, unsigned, const CompressionRecord&, const CompressionRecord&) const {
    return writeToBuffer(buffer);
}

float BezierCurve::_evaluateCurve(float position, float offset) const {
    int previous = 0;
    int next = 0;
    float t = findSegment(position, previous, next);
    // The linear fraction of the segment serves directly as the Bezier parameter, and Y of the
    // resulting point is the curve's value.
    return offset + BezierInterp(mKeys[previous], mKeys[next], t).Y;
}

Vector2 BezierCurve::BezierInterp(const CurveKey& k0, const CurveKey& k1, float t) {
    Vector2 start(k0.getPosition(), k0.getValue());
    Vector2 end(k1.getPosition(), k1.getValue());
    return VectorTools::bezierInterp(start, k0.getRightHandle(), end, k1.getLeftHandle(), t);
}

}  // namespace Quendal
