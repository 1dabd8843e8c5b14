#include "GoalObjectsTestSupport.h"

#include "Interactive/EvilObject.h"
#include "Math/CurveKey.h"
#include "Math/CurveLinear.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

// A bob curve from 0 up to 1 and back over one unit, repeating.
Quendal::SharedPtr<Quendal::Curve> bobCurve() {
    Quendal::SharedPtr<Quendal::Curve> curve(new Quendal::LinearCurve());
    curve->addCurveKey(Quendal::CurveKey(0.0f, 0.0f));
    curve->addCurveKey(Quendal::CurveKey(0.5f, 1.0f));
    curve->addCurveKey(Quendal::CurveKey(1.0f, 0.0f));
    curve->mPostLoop = Quendal::CLT_CYCLE;
    return curve;
}

std::unique_ptr<EvilObject> evilObject() {
    std::unique_ptr<EvilObject> object(new EvilObject(Vector2(), 0.0f, Vector2(1, 1)));
    addForeground(*object, Vector2(1, 2), {"IDLE", "NORMAL"});
    addForeground(*object, Vector2(1, 2), {"IDLE"});
    object->_initFinished();
    object->mBobCurve = bobCurve();
    return object;
}

// Each object starts at its own random phase, so two bob out of step; after
// turning evil the normal look stays hidden and the bobbing goes on.
TEST(EvilObjectTest, BobsOnItsOwnPhaseAndTurnsEvil) {
    std::srand(5);
    std::unique_ptr<EvilObject> a = evilObject();
    std::unique_ptr<EvilObject> b = evilObject();
    EXPECT_EQ(currentAnimation(a->mForegroundSprites[0]), "NORMAL");
    EXPECT_NE(a->mPhase, b->mPhase);
    a->update(0.1f);
    b->update(0.1f);
    const Vector2 pa = a->mForegroundSprites[1].sprite->getLocalPosition();
    EXPECT_EQ(pa.X, 1.0f);
    EXPECT_NE(pa.Y, b->mForegroundSprites[1].sprite->getLocalPosition().Y);
    a->transformToEvil();
    a->update(0.5f);
    EXPECT_FALSE(a->mForegroundSprites[0].sprite->mVisible);
    EXPECT_TRUE(a->mForegroundSprites[1].sprite->mVisible);
    EXPECT_NE(a->mForegroundSprites[1].sprite->getLocalPosition().Y, pa.Y) << "still bobbing";
}

}  // namespace
