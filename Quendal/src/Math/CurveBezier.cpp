#include "Math/CurveBezier.h"

#include "Math/VectorTools.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdio>

namespace Quendal {

namespace {

bool _readPoint(xmlNode* node, const char* name, Vector2& point, std::string& text) {
    point = Vector2();
    if (node == nullptr) return false;
    xmlChar* prop = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (prop == nullptr) return false;
    text = reinterpret_cast<const char*>(prop);
    xmlFree(prop);
    std::sscanf(text.c_str(), "%f %f", &point.X, &point.Y);
    return true;
}

}  // namespace

bool BezierCurve::loadFromXmlNode(xmlNode* root) {
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (_readLoopElement(child, true)) continue;
        if (!_isElement(child, "Keys")) continue;
        for (xmlNode* key = child->children; key != nullptr; key = key->next) {
            if (!_isElement(key, "Key")) continue;
            float position = 0.0f;
            float value = 0.0f;
            if (!_readKeyPositionValue(key, position, value)) continue;
            Logger::printf("Quendal", Logger::SEV_DEBUG, "Keys -> got content! position: [%f] value: [%f]\n", position,
                           value);
            Vector2 left;
            Vector2 right;
            std::string text;
            if (!_readPoint(key, "handle_left", left, text) || !_readPoint(key, "handle_right", right, text)) {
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
        for (int word = 0; word < 4; ++word) {
            range.X = std::min(range.X, key.getHandleWord(word));
            range.Y = std::max(range.Y, key.getHandleWord(word));
        }
    }
    return range;
}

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
    return offset + BezierInterp(mKeys[previous], mKeys[next], t).Y;
}

Vector2 BezierCurve::BezierInterp(const CurveKey& k0, const CurveKey& k1, float t) {
    Vector2 start(k0.getPosition(), k0.getValue());
    Vector2 end(k1.getPosition(), k1.getValue());
    return VectorTools::bezierInterp(start, k0.getRightHandle(), end, k1.getLeftHandle(), t);
}

}  // namespace Quendal
