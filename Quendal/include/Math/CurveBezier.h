#pragma once

#include "Math/Curve.h"

namespace Quendal {

// Cubic Bezier segments through the keys with per-key handles. The segment
// fraction of the position is used as the Bezier parameter, so the curve is
// only as even in time as its handles are.
//
// Quantised bodies hold two tangents and a continuity byte per key and cannot
// carry four handle values, so Bezier curves are always written in the full
// (flags 0) form.
class BezierCurve : public Curve {
public:
    BezierCurve() = default;

    bool loadFromXmlNode(xmlNode* node) override;
    Kind getKind() const override { return CK_BEZIER; }
    unsigned getWriteSize(unsigned flags) const override;
    Vector2 getMinMaxNonTimeValue() const override;
    using Curve::writeToBuffer;
    unsigned writeToBuffer(char* buffer, unsigned flags, const CompressionRecord& time,
                           const CompressionRecord& value) const override;
    float _evaluateCurve(float position, float offset) const override;

    static Vector2 BezierInterp(const CurveKey& k0, const CurveKey& k1, float t);
};

}  // namespace Quendal
