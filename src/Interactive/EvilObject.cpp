/*
 * Requests a bob curve at construction, takes the rest position from the first foreground sprite
 * in _initFinished, then offsets the foreground sprites from it on each update.
 */
#include "Interactive/EvilObject.h"

#include "Graphics/Sprite.h"
#include "Math/CurveManager.h"
#include "Math/Random.h"

using namespace Quendal;

namespace Tovik {

EvilObject::EvilObject(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_EVIL_OBJECT].active,
                        kTypeTable[OT_EVIL_OBJECT].interactive),
      mPeriodScale(0.6f),
      mPhase(0.0f) {
    mObjectType = OT_EVIL_OBJECT;
    mPhase = randomUnit();
    CurveManager::getManager()->getCurve(&mBobCurve, kBobCurve, makeCallback(this, &EvilObject::_curveLoadCallback));
}

EvilObject::~EvilObject() {}

void EvilObject::_curveLoadCallback(void* parameters) {
    const CurveLoadedParameters& loaded = *static_cast<CurveLoadedParameters*>(parameters);
    // mPhase grows without being wrapped, so the bob depends on the curve itself cycling.
    if (loaded.name == kBobCurve && loaded.curve) loaded.curve->mPostLoop = CLT_CYCLE;
}

void EvilObject::setProperties(const PropertyList& properties) { InteractiveObject::setProperties(properties); }

// Without a foreground sprite the object bobs about its origin.
void EvilObject::_initFinished() {
    if (mForegroundSprites.empty()) {
        mBasePosition = Vector2();
        return;
    }
    Sprite* first = mForegroundSprites[0].sprite;
    first->playAnimation("NORMAL");
    mBasePosition = first->getLocalPosition();
}

void EvilObject::update(float dt) {
    InteractiveObject::update(dt);
    // With mPeriodScale at 0.6 the phase gains about 0.222 a second, one unit every 4.5 s.
    mPhase += dt / mPeriodScale * 0.13333334f;
    // Until the curve is there the offset is zero and the sprites rest at the base position.
    const float bob = mBobCurve ? mBobCurve->evaluate(mPhase) : 0.0f;
    for (SpriteInfo& info : mForegroundSprites) {
        // Every sprite gets the first one's position, so layers stay aligned and their own offsets
        // are overwritten.
        info.sprite->setLocalPosition(Vector2(mBasePosition.X, mBasePosition.Y + 6.0f * bob));
    }
}

void EvilObject::transformToEvil() {
    if (!mForegroundSprites.empty()) mForegroundSprites[0].sprite->mVisible = false;
}

}  // namespace Tovik
