#pragma once

#include "Math/Curve.h"

namespace Quendal {

// Straight segments between keys. Tangents are derived from the segments so
// that linear extrapolation outside the keys follows them.
class LinearCurve : public Curve {
public:
    LinearCurve() = default;

    bool loadFromXmlNode(xmlNode* node) override;
    Kind getKind() const override { return CK_LINEAR; }
    void computeTangents() override;
    float _evaluateCurve(float position, float offset) const override;
};

}  // namespace Quendal
