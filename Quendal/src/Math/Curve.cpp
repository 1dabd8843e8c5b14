/*
 * Holds what the curve types share: choosing a class from XML, keeping the keys in order, mapping
 * a position to a value and writing the binary body. Loading goes through loadFromXml to the
 * subclass's loadFromXmlNode, which hands its keys to addCurveKey. evaluate answers positions
 * outside the keys by the loop types, folding repeated cycles back into the key range, and leaves
 * interpolation to the subclass's _evaluateCurve. The subclasses here in turn call findSegment for
 * the pair of keys and the fraction between them. Writers must size their buffer with getWriteSize
 * under the same flags they pass to writeToBuffer.
 */
#include "Math/Curve.h"

#include "IO/XML.h"
#include "Math/CurveBezier.h"
#include "Math/CurveHermite.h"
#include "Math/CurveLinear.h"
#include "Math/CurveTweenedLinear.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Quendal {

static_assert(std::endian::native == std::endian::little, "binary curve bodies are written as they lie in memory");

namespace {

// Copies bytes instead of storing through a cast pointer, because p can be unaligned, for instance
// after the single continuity byte of a quantised key.
template <typename T>
void _put(char*& p, T value) {
    std::memcpy(p, &value, sizeof(T));
    p += sizeof(T);
}

// Quantised key fields: 8 or 16 bits by flag, else plain floats.
void _putQuantised(char*& p, float x, unsigned flags, const CompressionRecord& record) {
    // The 8-bit flag is tested first here and in getWriteSize; the two orders must agree or the
    // size would not match the bytes written.
    if (flags & Curve::WF_QUANTISE_8) {
        _put<uint8_t>(p, static_cast<uint8_t>(record.quantise(x, 255)));
    } else if (flags & Curve::WF_QUANTISE_16) {
        _put<uint16_t>(p, static_cast<uint16_t>(record.quantise(x, 65535)));
    } else {
        _put<float>(p, x);
    }
}

void _widen(Vector2& range, float x) {
    range.X = std::min(range.X, x);
    range.Y = std::max(range.Y, x);
}

}  // namespace

// The root element picks the class: XnaContent means Hermite, and Curve names its class in "type",
// compared without regard to case. The caller owns the returned curve; null means an unusable
// root, an unknown type or a failed load.
Curve* Curve::loadFromXml(xmlNode* root) {
    if (root == nullptr) return nullptr;
    Curve* curve = nullptr;
    if (XML::isElement(root, "XnaContent")) {
        curve = new HermiteCurve();
    } else if (XML::isElement(root, "Curve")) {
        std::string type;
        if (!XML::ok(XML::readString(root, "type", type))) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Curve file has no curve type\n");
            return nullptr;
        }
        type = StringHelper::toLower(type);
        if (type == "linear") {
            curve = new LinearCurve();
        } else if (type == "tweenedlinear") {
            curve = new TweenedLinearCurve();
        } else if (type == "bezier") {
            curve = new BezierCurve();
        } else {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Unknown curve type [%s]\n", type.c_str());
            return nullptr;
        }
    } else {
        return nullptr;
    }
    // The curve is not yet owned by anyone else, so a failed load has to delete it here.
    if (!curve->loadFromXmlNode(root)) {
        delete curve;
        return nullptr;
    }
    return curve;
}

// Matching is exact and case-sensitive; text that matches none of the names gives CLT_CONSTANT.
CurveLoopType Curve::curveLoopTypeFromString(const std::string& text) {
    if (text == "Cycle") return CLT_CYCLE;
    if (text == "CycleOffset") return CLT_CYCLE_OFFSET;
    if (text == "Oscillate") return CLT_OSCILLATE;
    if (text == "Linear") return CLT_LINEAR;
    return CLT_CONSTANT;
}

bool Curve::addCurveKey(const CurveKey& ck) {
    unsigned count = mKeys.size();
    // Positions must strictly increase, since findSegment scans them in order. The negated test
    // also refuses a NaN that follows another key.
    if (count > 0 && !(ck.getPosition() > mKeys[count - 1].getPosition())) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Curve key at [%f] is not after the previous key at [%f]; skipped\n", ck.getPosition(),
                       mKeys[count - 1].getPosition());
        return false;
    }
    mKeys.push_back(ck);
    mTimeRange = mKeys[mKeys.size() - 1].getPosition() - mKeys[0].getPosition();
    // With a single key the range is 0 and this becomes infinite; evaluate returns before using
    // it, and _evaluateLooped checks for it. Keys at 2 and 6 give a range of 4 and an inverse of
    // 0.25.
    mInvTimeRange = 1.0f / mTimeRange;
    Logger::printf("Quendal", Logger::SEV_DEBUG,
                   "Curve::addCurveKey - added Key p[%f] v[%f] tanIn[%f] tanOut[%f] continuity[%d]\n",
                   ck.getPosition(), ck.getValue(), ck.getTangentIn(), ck.getTangentOut(), ck.mContinuity);
    return true;
}

float Curve::evaluate(float x) const {
    unsigned count = mKeys.size();
    if (count == 0) return 0.0f;
    const CurveKey& first = mKeys[0];
    if (count == 1) return first.getValue();
    const CurveKey& last = mKeys[count - 1];

    // Constant and linear ends are answered from the end key alone; the other loop types need the
    // cycle mapping. A position exactly on either end key counts as inside.
    if (x < first.getPosition()) {
        if (mPreLoop == CLT_CONSTANT) return first.getValue();
        if (mPreLoop == CLT_LINEAR) return first.getValue() + first.getTangentIn() * (x - first.getPosition());
        return _evaluateLooped(x, mPreLoop);
    }
    if (x <= last.getPosition()) return _evaluateCurve(x, 0.0f);
    if (mPostLoop == CLT_CONSTANT) return last.getValue();
    if (mPostLoop == CLT_LINEAR) return last.getValue() + (x - last.getPosition()) * last.getTangentOut();
    return _evaluateLooped(x, mPostLoop);
}

// Splits x into a whole cycle number and a distance into that cycle. With keys from 0 to 4, x = 10
// gives cycle 2 and within 2. CLT_CYCLE_OFFSET then adds the rise over one pass once per cycle:
// values running from 1 to 3 add 2 * 2 = 4.
float Curve::_evaluateLooped(float x, CurveLoopType loop) const {
    const CurveKey& first = mKeys[0];
    const CurveKey& last = mKeys[mKeys.size() - 1];
    // Keys that share one position (quantised collections can make them)
    // have no range to repeat: hold the nearer end.
    if (!(mTimeRange > 0.0f) || !std::isfinite(mInvTimeRange)) {
        return x < first.getPosition() ? first.getValue() : last.getValue();
    }
    float cycle = calcCycle(x);
    float within = x - (first.getPosition() + cycle * mTimeRange);
    switch (loop) {
        case CLT_CYCLE_OFFSET:
            return _evaluateCurve(first.getPosition() + within, cycle * (last.getValue() - first.getValue()));
        case CLT_OSCILLATE:
            // Odd cycles run backwards: with keys from 0 to 4, x = 5 is cycle 1, within 1, and is
            // read at 3. The remainder is -1 for negative odd cycles, hence the test against 0 and
            // not 1.
            if (std::fmod(cycle, 2.0f) != 0.0f) return _evaluateCurve(last.getPosition() - within, 0.0f);
            return _evaluateCurve(first.getPosition() + within, 0.0f);
        default:
            return _evaluateCurve(first.getPosition() + within, 0.0f);
    }
}

float Curve::calcCycle(float x) const {
    float k = (x - mKeys[0].getPosition()) * mInvTimeRange;
    // Truncation rounds toward zero, so negative values are first moved down by one. Over a range
    // of 4 starting at 0, x = -1 gives -0.25, then -1.25, then cycle -1, and within becomes 3. An
    // exact -4 gives cycle -2 with within 4, the end of that cycle.
    if (k < 0.0f) k = k - 1.0f;
    return std::trunc(k);
}

// Scans for the first key at or after x and returns how far x lies between it and the key before.
// Keys at 0, 2 and 6 with x = 3 give previous 1, next 2 and 0.25. An x exactly on a later key ends
// the earlier segment, with fraction 1.
float Curve::findSegment(float x, int& previous, int& next) const {
    unsigned count = mKeys.size();
    previous = 0;
    next = 0;
    for (unsigned i = 1; i < count; ++i) {
        next = static_cast<int>(i);
        const CurveKey& from = mKeys[previous];
        if (x <= mKeys[i].getPosition()) {
            float d = mKeys[i].getPosition() - from.getPosition();
            // Keys that nearly coincide would make the division blow up, so the earlier key is
            // used; the negated test catches a NaN distance too.
            if (!(static_cast<double>(d) > 1e-10)) return 0.0f;
            return (x - from.getPosition()) / d;
        }
        previous = static_cast<int>(i);
    }
    // Only float rounding in the cycle mapping lands here: stay on the last key.
    next = previous;
    return count > 1 ? 1.0f : 0.0f;
}

float Curve::getLastTime() const {
    if (mKeys.size() == 0) return 0.0f;
    return mKeys[mKeys.size() - 1].getPosition();
}

// Reads key 0 without a check, as do the two methods below, so the curve must hold a key. The
// first key's tangents are left out; the collection writer adds them itself.
Vector2 Curve::getMinMaxNonTimeValue() const {
    Vector2 range(mKeys[0].getValue(), mKeys[0].getValue());
    for (unsigned i = 1; i < mKeys.size(); ++i) {
        _widen(range, mKeys[i].getValue());
        _widen(range, mKeys[i].getTangentIn());
        _widen(range, mKeys[i].getTangentOut());
    }
    return range;
}

Vector2 Curve::getMinMaxKeyValue() const {
    Vector2 range(mKeys[0].getValue(), mKeys[0].getValue());
    for (unsigned i = 1; i < mKeys.size(); ++i) _widen(range, mKeys[i].getValue());
    return range;
}

Vector2 Curve::getMinMaxKeyPosition() const {
    Vector2 range(mKeys[0].getPosition(), mKeys[0].getPosition());
    for (unsigned i = 1; i < mKeys.size(); ++i) _widen(range, mKeys[i].getPosition());
    return range;
}

// Must match the writers byte for byte. The full body is 24 bytes per key plus five 4-byte fields,
// so 3 keys take 92. Quantised keys hold four fields and a continuity byte, 5 or 9 bytes each,
// after a 4-byte count; per-curve records keep position and value alone.
unsigned Curve::getWriteSize(unsigned flags) const {
    unsigned n = mKeys.size();
    if ((flags & 7u) == 0) return n * 24 + 20;
    if (flags & WF_PER_CURVE_RECORDS) {
        if (flags & WF_QUANTISE_8) return n * 2 + 4;
        if (flags & WF_QUANTISE_16) return n * 4 + 4;
        return n * 8 + 4;
    }
    return (flags & WF_QUANTISE_8) ? n * 5 + 4 : n * 9 + 4;
}

unsigned Curve::writeToBuffer(char* buffer) const {
    char* p = buffer;
    _put<uint32_t>(p, mKeys.size());
    if (mKeys.size() > 0) {
        // Keys go out as they lie in memory, so the layout of CurveKey is part of the file format
        // and its size must stay the 24 bytes getWriteSize counts.
        std::memcpy(p, mKeys.data(), sizeof(CurveKey) * mKeys.size());
        p += sizeof(CurveKey) * mKeys.size();
    }
    _put<uint32_t>(p, static_cast<uint32_t>(mPreLoop));
    _put<uint32_t>(p, static_cast<uint32_t>(mPostLoop));
    _put<float>(p, mTimeRange);
    _put<float>(p, mInvTimeRange);
    return static_cast<unsigned>(p - buffer);
}

unsigned Curve::writeToBuffer(char* buffer, unsigned flags, const CompressionRecord& time,
                              const CompressionRecord& value) const {
    if ((flags & 7u) == 0) return writeToBuffer(buffer);
    return _writeKeysQuantised(buffer, flags, time, value);
}

// This body carries neither loop types nor time range, just the key count and the keys; positions
// use the time record, values and tangents the value record.
unsigned Curve::_writeKeysQuantised(char* buffer, unsigned flags, const CompressionRecord& time,
                                    const CompressionRecord& value) const {
    char* p = buffer;
    _put<uint32_t>(p, mKeys.size());
    for (unsigned i = 0; i < mKeys.size(); ++i) {
        const CurveKey& key = mKeys[i];
        _putQuantised(p, key.getPosition(), flags, time);
        _putQuantised(p, key.getValue(), flags, value);
        if (flags & WF_PER_CURVE_RECORDS) continue;
        _putQuantised(p, key.getTangentIn(), flags, value);
        _putQuantised(p, key.getTangentOut(), flags, value);
        _put<int8_t>(p, static_cast<int8_t>(key.getContinuity()));
    }
    return static_cast<unsigned>(p - buffer);
}

std::string Curve::_content(xmlNode* node) {
    std::string text;
    xmlChar* content = xmlNodeGetContent(node);
    if (content == nullptr) return text;
    text = reinterpret_cast<const char*>(content);
    // libxml2 hands over an allocated copy, which must be released with xmlFree once the text has
    // been copied out.
    xmlFree(content);
    return text;
}

// Returns true when the node was a loop element, even if its value was not recognised, so that
// callers move on to the next node.
bool Curve::_readLoopElement(xmlNode* node, bool log) {
    bool pre = XML::isElement(node, "PreLoop");
    if (!pre && !XML::isElement(node, "PostLoop")) return false;
    std::string text;
    XML::ok(XML::readString(node, "value", text));
    CurveLoopType type = curveLoopTypeFromString(text);
    if (pre) {
        mPreLoop = type;
        if (log) {
            Logger::printf("Quendal", Logger::SEV_DEBUG, "PreLoop -> got content! [%s] = preLoop[%d]\n",
                           text.c_str(), type);
        }
    } else {
        mPostLoop = type;
        if (log) {
            Logger::printf("Quendal", Logger::SEV_DEBUG, "PostLoop -> got content! [%s] = postLoop[%d]\n",
                           text.c_str(), type);
        }
    }
    return true;
}

bool Curve::_readKeyPositionValue(xmlNode* key, float& position, float& value) {
    // A key that has both is kept; a number it cannot use reads as 0.
    position = 0.0f;
    value = 0.0f;
    if (XML::readFloat(key, "position", position) == XML::Read::Absent ||
        XML::readFloat(key, "value", value) == XML::Read::Absent) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Curve key without position or value; skipped\n");
        return false;
    }
    return true;
}

}  // namespace Quendal
