/*
 * Simulates a strand of weed as a chain of points and draws it as a textured strip. init() must
 * come first, since it creates the points and sizes the vertex buffers. update() runs sub steps
 * that apply gravity and sway, move the points and pull the links back towards their length, then
 * returns the root to mBottom. draw() builds two vertices per point from the result.
 */
#include "Interactive/SeaweedStrand.h"

#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kSeaweedStrandTag = "SVK";
const float kSwayPhase = 0.57595867f;
const Vector2 kPointSize(5.0f, 5.0f);

}  // namespace

SeaweedStrand::SeaweedStrand()
    : mWidth(1.0f),
      mSegments(5),
      mSegmentLength(0.2f),
      mSwayForce(300.0f),
      mTime(0.0f),
      mParticles(0),
      mGravity(-300.0f),
      mSidewaysGravityFactor(0.0f),
      mDamping(0.92f),
      mConstraintPasses(3),
      mSubSteps(6),
      mStiffness(0.4f) {}

void SeaweedStrand::init(float width, float length, int segments, const Vector2& bottom, float mass, float time,
                         Vector2 direction) {
    if (segments < 2) {
        Logger::printf(kSeaweedStrandTag, Logger::SEV_WARN, "SeaweedStrand: %d segments raised to 2\n", segments);
        segments = 2;
    }
    mWidth = width;
    mSegments = segments;
    mTime = time;
    // Scales the member in place, so a second init() on the same strand would scale it again.
    mGravity *= ScreenCoord::sResConvert.Y;
    mSegmentLength = length / float(segments);
    mBottom = bottom;
    mParticles.initParticles(unsigned(segments + 1));
    // Point 0 is the root and gets mass 0. The spacing matches mSegmentLength only if direction
    // has length 1. Five segments make 6 points and 12 vertices.
    for (int i = 0; i <= segments; ++i) {
        int index = -1;
        mParticles.addParticle(i == 0 ? 0.0f : mass, bottom + direction * (float(i) * mSegmentLength), 0.0f,
                               kPointSize, index);
    }
    mPositions.assign(size_t(2 * segments + 2), Vector2());
    mUVs.assign(mPositions.size(), Vector2());
}

void SeaweedStrand::setTexture(SharedPtr<Texture> texture) { mTexture = texture; }

void SeaweedStrand::setBottomPosition(const Vector2& bottom) {
    mBottom = bottom;
    if (mParticles.mCount == 0) return;
    // Both positions move together, so the jump is not taken for speed.
    mParticles.mParticles[0].mPos = bottom;
    mParticles.mParticles[0].mOldPos = bottom;
}

void SeaweedStrand::update(float dt) {
    if (mParticles.mCount == 0) return;
    mTime += dt;
    for (int step = 0; step < mSubSteps; ++step) {
        _applySpringForces();
        mParticles.updateParticles(dt);
        for (int pass = 0; pass < mConstraintPasses; ++pass) _applyPositionConstraints();
    }
    mParticles.mParticles[0].mPos = mBottom;
    mParticles.mParticles[0].mOldPos = mBottom;
}

void SeaweedStrand::_applySpringForces() {
    const Vector2 gravity(mGravity * mSidewaysGravityFactor, mGravity);
    // The slow sine swells and fades the one three times faster, within plus or minus mSwayForce.
    // Only points 1 and 2 are pushed; the links pass the motion on.
    const float sway = mSwayForce * std::sin(3.0f * (mTime + kSwayPhase)) * std::sin(mTime);
    for (int i = 0; i < mParticles.mCount; ++i) {
        Particle& p = mParticles.mParticles[size_t(i)];
        p.mForce += gravity;
        if (i == 1 || i == 2) p.mForce.X += sway;
        // Speed lies in the gap between old and current position. The default keeps 92 percent of
        // it, so six sub steps leave about 0.61.
        p.mOldPos = p.mPos + (p.mOldPos - p.mPos) * mDamping;
    }
}

// From the bottom up in one pass; the pinned bottom point never moves, so
// the next point takes the whole correction of the first link.
void SeaweedStrand::_applyPositionConstraints() {
    for (int i = 0; i + 1 < mParticles.mCount; ++i) {
        Vector2& a = mParticles.mParticles[size_t(i)].mPos;
        Vector2& b = mParticles.mParticles[size_t(i + 1)].mPos;
        const Vector2 d = b - a;
        const float length = d.length();
        const Vector2 n = length > 1e-8f ? d / length : d;
        // A link of 0.3 with rest length 0.2 and stiffness 0.4 gives c = 0.02. Both ends move by
        // that, or at the root the upper one by 0.04; either way the link shrinks to 0.26.
        const float c = mStiffness * (length - mSegmentLength) * 0.5f;
        if (i > 0) {
            a += n * c;
            b -= n * c;
        } else {
            b -= n * (2.0f * c);
        }
    }
}

void SeaweedStrand::draw(SpriteBatch* batch) {
    if (batch == nullptr || mParticles.mCount < 2) return;
    const Vector2 minUV = mTexture ? mTexture->getMinUV() : Vector2(0.0f, 0.0f);
    const Vector2 maxUV = mTexture ? mTexture->getMaxUV() : Vector2(1.0f, 1.0f);
    const float half = mWidth * 0.5f;
    for (int j = 0; j <= mSegments && j < mParticles.mCount; ++j) {
        const Vector2& p = mParticles.mParticles[size_t(j)].mPos;
        // The tip has no next point, so it takes the direction of the last link.
        const Vector2 toward = j < mSegments ? mParticles.mParticles[size_t(j + 1)].mPos - p
                                             : p - mParticles.mParticles[size_t(j - 1)].mPos;
        const float length = toward.length();
        const Vector2 d = length > 0.0f ? toward / length : toward;
        // With maxUV.Y at 1 and 5 segments, v falls by 0.2 a point from 1 at the root to 0 at the
        // tip.
        const float v = maxUV.Y - float(j) / float(mSegments);
        mPositions[size_t(2 * j)] = Vector2(p.X - d.Y * half, p.Y + d.X * half);
        mUVs[size_t(2 * j)] = Vector2(minUV.X, v);
        mPositions[size_t(2 * j + 1)] = Vector2(p.X + d.Y * half, p.Y - d.X * half);
        mUVs[size_t(2 * j + 1)] = Vector2(maxUV.X, v);
    }
    batch->drawVerts(mTexture, unsigned(mPositions.size()), true, mPositions.data(), mUVs.data(), nullptr);
}

}  // namespace Tovik
