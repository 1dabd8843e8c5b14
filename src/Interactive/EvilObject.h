#pragma once

#include "Interactive/InteractiveObject.h"
#include "Math/Curve.h"

namespace Tovik {

// The villain story's object beside the first goal: it bobs gently on a
// looping curve, each one from its own random phase, and shows its normal
// look in its first foreground sprite over its evil look in the sprites
// beneath. The portal door's marker turns it evil by hiding the first sprite.
class EvilObject : public InteractiveObject {
public:
    static constexpr const char* kBobCurve = "/Tovik/Curves/test_curve_1.xml";

    EvilObject(const Quendal::Vector2& position, float angle, const Quendal::Vector2& scale);
    ~EvilObject() override;

    void setProperties(const Quendal::PropertyList& properties) override;
    void update(float dt) override;
    void _initFinished() override;
    void transformToEvil();
    // The bob curve repeats past its last key.
    void _curveLoadCallback(void* parameters);

    float mPeriodScale;  // time is divided by it
    float mPhase;
    Quendal::SharedPtr<Quendal::Curve> mBobCurve;
    Quendal::Vector2 mBasePosition;
};

}  // namespace Tovik
