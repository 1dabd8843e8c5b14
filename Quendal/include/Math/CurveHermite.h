#pragma once

#include "Math/Curve.h"

namespace Quendal {

// Cubic Hermite curve with per-key tangents, read from XNA-style content XML
// (root "XnaContent", one "Asset" of Type "Framework:Curve").
class HermiteCurve : public Curve {
public:
    HermiteCurve() = default;

    bool loadFromXmlNode(xmlNode* node) override;
    Kind getKind() const override { return CK_HERMITE; }
    float _evaluateCurve(float position, float offset) const override;

    static float Hermite(const CurveKey& k0, const CurveKey& k1, float t);

private:
    void _readKeys(const std::string& text);
};

}  // namespace Quendal
