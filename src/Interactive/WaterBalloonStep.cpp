// The balloon's step and its drawing: lift, the mouth held at the spout,
// the stretch test, the string and the shrinking; the mesh, the neck over
// the spout's mouth and the string.

#include "Interactive/WaterBalloon.h"

#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/SpriteBatch.h"
#include "Interactive/SeaweedStrand.h"
#include "Interactive/Spout.h"
#include "Math/Rect.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const float kPi = 3.14159265f;
const float kRiseSpeed = 8.0f;
const float kLiftGain = 0.01f;
const float kStringPull = 60.0f;

// Avoids dividing by a length near zero when two neck points coincide; the result is then not a
// unit vector.
Vector2 unitOrSame(const Vector2& v) {
    const float length = v.length();
    return length > 1.0e-8f ? v / length : v;
}

// A quarter turn counterclockwise: (1, 0) becomes (0, 1).
Vector2 perp(const Vector2& n) { return Vector2(-n.Y, n.X); }

// Brings an angle into the range above -pi up to and including pi; 1.5 pi becomes -0.5 pi.
float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a <= -kPi) a += 2.0f * kPi;
    return a;
}

}  // namespace

void WaterBalloon::update(float dt) {
    Floater::update(dt);
    if (mPointMasses != nullptr && mPointMasses->mCount > 0) {
        _applyLift(dt);
        // The attach point is pinned before the stretch test, so the test sees it where the spout
        // holds it. The string comes last because its end follows the mouth sprite placed here.
        _placeMouthSprite(_anchorMouth());
        _updateGlobalShape(false);
        _testStretch();
        _updateString(dt);
    }
    // Passing this test means the duration is above 0, so the division below is sound. Once the
    // time reaches the duration the scale is left at its final value.
    if (mShrinking && mShrinkTime < mShrinkDuration) {
        mShrinkTime += dt;
        if (mString != nullptr) {
            // The last step may overshoot the duration, hence the clamp. Halfway through, segments
            // have 0.525 of their full length; at the end, 0.05.
            const float r = std::clamp(mShrinkTime / mShrinkDuration, 0.0f, 1.0f);
            mString->setSegmentLength(mStringSegmentLength * (1.0f - 0.95f * r));
        }
        _updateScale();
    }
    if (mTouchHeld) mTouchTime += dt;
}

// Acts at the next integration; with no gravity it drives the rise toward
// a steady speed.
void WaterBalloon::_applyLift(float dt) {
    // The push is divided by dt, so a step of no length has to be left out.
    if (dt <= 0.0f) return;
    // Over one step this acceleration closes a hundredth of the gap to kRiseSpeed, whatever dt is:
    // 0.08 from rest, and -0.02 at a speed of 10, which brakes. Multiplying by the mass below
    // makes heavy and light points gain the same.
    const float push = kLiftGain * (kRiseSpeed - mVelocity.Y) / dt;
    for (int i = 0; i < mPointMasses->mCount; ++i) {
        Particle& p = mPointMasses->mParticles[size_t(i)];
        p.mForce.Y += p.mMass * push;
    }
}

// Needs at least one point and an index that _checkIndices has passed. Untied, the mouth simply
// follows the attach point.
Vector2 WaterBalloon::_anchorMouth() {
    Particle& attach = mPointMasses->mParticles[size_t(mAttachVertIndex)];
    if (mAttachedSpout == nullptr) return attach.mPos;
    const Vector2 held = mAttachedSpout->getWorldMouthPosition(0.4f);
    attach.mPos = held;
    // The old position moves too and the velocity is cleared, so that the jump to the spout is not
    // carried on as motion.
    attach.mOldPos = held;
    attach.mVel = Vector2();
    return mAttachedSpout->getWorldMouthPosition(0.0f);
}

// The mouth keeps the size it has on the smallest balloon however full the
// balloon grows, and turns with the spout while tied.
void WaterBalloon::_placeMouthSprite(const Vector2& mouth) {
    Sprite* sprite = _mouthSprite();
    if (sprite == nullptr) return;
    const Vector2 scale = getWorldScale();
    const Vector2 offset = mouth - getWorldPosition();
    const Vector2 unscaled(scale.X != 0.0f ? offset.X / scale.X : 0.0f, scale.Y != 0.0f ? offset.Y / scale.Y : 0.0f);
    sprite->setLocalPosition(Node::rotate(unscaled, -getWorldAngle()));
    const bool tied = mAttachedSpout != nullptr;
    // Dividing by the balloon's scale cancels its growth: at scale 4 and a minimum of 2.35 the
    // factor is 0.5875, which shows as 2.35 again. While shrinking the local scale is left alone,
    // so the mouth shrinks with the balloon.
    if (!mShrinking && scale.X != 0.0f && scale.Y != 0.0f) {
        const float a = tied ? mMouthAttachScaleFactor : 1.0f;
        sprite->setLocalScale(Vector2(mMouthRestScale.X * a * mMinScale.X / scale.X,
                                      mMouthRestScale.Y * a * mMinScale.Y / scale.Y));
    }
    // The sprite's angle is relative to the balloon, so the balloon's own angle is subtracted.
    if (tied) {
        sprite->setLocalAngle(
            wrapAngle(mAttachedSpout->getWorldAngle() - getWorldAngle() + mMouthRestAngle + kPi * 0.5f));
    }
}

// A radius of 0 (the attach point at the centre) gives no measure of
// stretch, so such a balloon never pops this way.
void WaterBalloon::_testStretch() {
    if (mRadius <= 0.0f || mDead) return;
    int stretched = 0;
    for (int i = 0; i < mPointMasses->mCount && size_t(i) < mTargets.size(); ++i) {
        const float d = (mPointMasses->mParticles[size_t(i)].mPos - mTargets[size_t(i)]).length();
        // Measured against the radius so that the limit grows with the balloon: with radius 3 and
        // threshold 0.5, a point 1.5 from its target counts.
        if (d / mRadius >= mStretchThreshold) ++stretched;
    }
    if (stretched >= mStretchPointCount) _popWith(WBR_OVERSTRETCHED);
}

// String points inside the balloon are pushed out toward its nearest edge, harder the deeper they
// are: 0.5 inside adds a force of 30. The forces go in before the string's own update so that it
// can use them.
void WaterBalloon::_updateString(float dt) {
    if (mString == nullptr) return;
    ParticleSet& points = mString->getParticles();
    for (int i = 0; i < points.mCount; ++i) {
        Particle& p = points.mParticles[size_t(i)];
        int shape = -1;
        if (!contains(p.mPos, shape)) continue;
        Vector2 closest;
        Vector2 normal;
        getClosestPoint(p.mPos, closest, normal);
        p.mForce += (closest - p.mPos) * kStringPull;
    }
    mString->update(dt);
    mString->setBottomPosition(getMouthWorldPosition());
}

void WaterBalloon::drawBackground(SpriteBatch* batch, DrawLayer layer, bool debugDraw, float lineWidth) {
    _draw(batch, layer, debugDraw, lineWidth);
    if (layer != DL_BACK || mAttachedSpout != nullptr) return;
    // Steam must make up at least half: 10 of 20 passes, 9 does not. An empty balloon passes as
    // well, 0 against 0.
    if (2 * numParticlesOfFluidType(TK::FT_Steam) >= int(mContents.size()))
        InteractiveObject::draw(batch, DL_BACK, debugDraw, lineWidth);
}

void WaterBalloon::draw(SpriteBatch* batch, DrawLayer layer, bool, float) {
    if (mAttachedSpout != nullptr) _drawAttachMouth(batch);
    if (layer == DL_BACK && mString != nullptr) mString->draw(batch);
}

// The neck: a six-vertex strip from inside the balloon out over the spout's
// mouth, textured with the mouth sprite's frame, narrowing toward the spout.
void WaterBalloon::_drawAttachMouth(SpriteBatch* batch) {
    Sprite* sprite = _mouthSprite();
    if (batch == nullptr || sprite == nullptr || !sprite->getCurrentAnimation() || mPointMasses == nullptr) return;
    const SharedPtr<SpriteAnimation>& animation = sprite->getCurrentAnimation();
    const Vector2 c = getWorldPosition();
    const Vector2 p = mPointMasses->mParticles[size_t(mAttachVertIndex)].mPos;
    const Vector2 b = c + (p - c) * 0.4f;
    const Vector2 m1 = mAttachedSpout->getWorldMouthPosition(0.2f);
    const Vector2 m2 = mAttachedSpout->getWorldMouthPosition(-0.7f);
    const Vector2 u1 = unitOrSame(m1 - b);
    const Vector2 u2 = unitOrSame(m2 - m1);
    // The middle pair leans mostly toward the second stretch, which softens the bend where the two
    // meet.
    const Vector2 u3 = unitOrSame(u1 * 0.1f + u2 * 0.9f);
    Vector2 position;
    float angle = 0.0f;
    Vector2 size;
    Rect frame;
    // Of the values filled in here, only frame is used below.
    animation->projectCurrentFrame(Vector2(), 0.0f, Vector2(1.0f, 1.0f), position, angle, size, frame, false);
    const Vector2 centres[3] = {b, m1, m2};
    const Vector2 sides[3] = {perp(u1) * 2.0f, perp(u3) * 2.0f, perp(u2) * 2.0f};
    const float vs[3] = {1.0f, 0.55f, 0.3f};
    for (int i = 0; i < 3; ++i) {
        // The balloon end samples the frame's far edge and the spout end 0.3 of the way down: a
        // frame starting at 0.5 with height 0.5 gives 1.0, 0.775 and 0.65.
        const float v = frame.UpperLeft.Y + vs[i] * frame.Size.Y;
        mNeckPositions[2 * i] = centres[i] + sides[i];
        mNeckPositions[2 * i + 1] = centres[i] - sides[i];
        mNeckUVs[2 * i] = Vector2(frame.UpperLeft.X, v);
        mNeckUVs[2 * i + 1] = Vector2(frame.UpperLeft.X + frame.Size.X, v);
    }
    batch->drawVerts(animation->getTexture(), 6, true, mNeckPositions, mNeckUVs, nullptr);
}

}  // namespace Tovik
