#pragma once

#include "Containers/DynamicArray.h"
#include "Math/CurveCompressionRecord.h"
#include "Math/CurveKey.h"
#include "Math/Vector2.h"

#include <libxml/tree.h>

#include <string>

namespace Quendal {

// What a curve does outside its keys.
enum CurveLoopType {
    CLT_CONSTANT = 0,      // hold the end value
    CLT_CYCLE = 1,         // repeat the key range
    CLT_CYCLE_OFFSET = 2,  // repeat it, each cycle shifted by the range's value change
    CLT_OSCILLATE = 3,     // repeat it, every other cycle backwards
    CLT_LINEAR = 4,        // continue along the end key's tangent
};

// A float of a position (usually seconds) through a sorted list of keys. The
// kinds differ only in how they interpolate between two keys; the loop
// behaviour outside the keys is shared here. Curves are built once, by the
// curve manager from XML files or binary collections, and then only
// evaluated, every frame for every animated bone: evaluate allocates nothing.
class Curve {
public:
    // The kind numbers of binary curve collections; a file format.
    enum Kind {
        CK_HERMITE = 0,
        CK_BEZIER = 1,
        CK_LINEAR = 2,
        CK_TWEENED_LINEAR = 3,
    };

    // Flags of binary curve collections that select a body layout.
    enum WriteFlags {
        WF_QUANTISE_8 = 1,
        WF_QUANTISE_16 = 2,
        WF_PER_CURVE_RECORDS = 4,  // positions and values only, each with its own record
    };

    virtual ~Curve() {}

    // A new curve from the root element of a curve file: "XnaContent" gives a
    // Hermite curve, "Curve" the kind its "type" names. Null, with the reason
    // logged, for a null node, another root, an unknown or missing type or an
    // asset that is not a curve. The caller owns the result.
    static Curve* loadFromXml(xmlNode* root);

    // "Constant", "Cycle", "CycleOffset", "Oscillate", "Linear"; anything
    // else is constant.
    static CurveLoopType curveLoopTypeFromString(const std::string& text);

    // False when the element is not a curve of this kind at all; keys that
    // cannot be read are logged and skipped.
    virtual bool loadFromXmlNode(xmlNode* node) = 0;
    virtual Kind getKind() const = 0;

    // Binary bodies of collections: size and layout for the given flags.
    // The writers return the number of bytes written (getWriteSize).
    virtual unsigned getWriteSize(unsigned flags) const;
    virtual Vector2 getMinMaxNonTimeValue() const;
    virtual Vector2 getMinMaxKeyValue() const;
    virtual Vector2 getMinMaxKeyPosition() const;
    virtual unsigned writeToBuffer(char* buffer) const;
    virtual unsigned writeToBuffer(char* buffer, unsigned flags, const CompressionRecord& time,
                                   const CompressionRecord& value) const;

    virtual void computeTangents() {}

    // Interpolation between the keys around position, plus offset.
    virtual float _evaluateCurve(float position, float offset) const = 0;

    // Appends a key after the last one. A key at or before the last
    // position (content out of order) is logged and refused.
    bool addCurveKey(const CurveKey& key);

    float evaluate(float position) const;
    // Which repetition of the key range position falls in; negative
    // positions before the first key give -1 and below.
    float calcCycle(float position) const;
    // The fraction of position between the keys previous and next. Beyond
    // the last key both indices are the last key and the fraction is 1.
    float findSegment(float position, int& previous, int& next) const;
    float getLastTime() const;

    DynamicArray<CurveKey> mKeys;
    CurveLoopType mPreLoop = CLT_CONSTANT;
    CurveLoopType mPostLoop = CLT_CONSTANT;
    float mTimeRange = 0.0f;
    float mInvTimeRange = 0.0f;

protected:
    Curve() = default;
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    float _evaluateLooped(float position, CurveLoopType loop) const;
    unsigned _writeKeysQuantised(char* buffer, unsigned flags, const CompressionRecord& time,
                                 const CompressionRecord& value) const;

    // Attribute or text of an element; false when absent.
    static std::string _content(xmlNode* node);
    // "PreLoop"/"PostLoop" element with its type in "value"; true when node was one.
    bool _readLoopElement(xmlNode* node, bool log);
    // A "Key" element's "position" and "value"; false (logged) when either is missing.
    static bool _readKeyPositionValue(xmlNode* key, float& position, float& value);
};

}  // namespace Quendal
