#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/Vector2.h"

#include <vector>

namespace Quendal {
class SpriteBatch;
class Texture;
}  // namespace Quendal

namespace Tovik {

// A chain of point masses held by stiff links, pinned at its bottom point,
// swaying with a force that follows its own clock, and drawn as one textured
// strip. Balloons trail one as their string; screens use them as weed. The
// owner calls init once, update every frame and draw in its draw pass.
//
// The chain is relaxed by six sub-steps of three link passes each: a single
// stiff pass per frame would let the string stretch visibly under its own
// weight, and the passes cost little for a dozen points. The point set and
// the strip are sized by init; update and draw allocate nothing.
class SeaweedStrand {
public:
    SeaweedStrand();
    SeaweedStrand(const SeaweedStrand&) = delete;
    SeaweedStrand& operator=(const SeaweedStrand&) = delete;

    // direction runs from the bottom point along the chain. The sway force
    // acts on points 1 and 2, so fewer than 2 segments are raised to 2.
    void init(float width, float length, int segments, const Quendal::Vector2& bottom, float mass, float time,
              Quendal::Vector2 direction);
    void setTexture(Quendal::SharedPtr<Quendal::Texture> texture);
    void setBottomPosition(const Quendal::Vector2& bottom);
    void update(float dt);
    void draw(Quendal::SpriteBatch* batch);

    void setGravity(float gravity) { mGravity = gravity; }
    void setSwayForce(float force) { mSwayForce = force; }
    void setDamping(float damping) { mDamping = damping; }
    void setSegmentLength(float length) { mSegmentLength = length; }
    float getSegmentLength() const { return mSegmentLength; }
    int getSegmentCount() const { return mSegments; }
    Quendal::ParticleSet& getParticles() { return mParticles; }

    void _applySpringForces();
    void _applyPositionConstraints();

private:
    float mWidth;
    int mSegments;
    float mSegmentLength;
    float mSwayForce;
    float mTime;
    Quendal::Vector2 mBottom;
    Quendal::ParticleSet mParticles;
    float mGravity;
    float mSidewaysGravityFactor;
    float mDamping;
    Quendal::SharedPtr<Quendal::Texture> mTexture;
    int mConstraintPasses;
    int mSubSteps;
    float mStiffness;
    // Two vertices per point; the batch repeats the strip's ends itself.
    std::vector<Quendal::Vector2> mPositions;
    std::vector<Quendal::Vector2> mUVs;
};

}  // namespace Tovik
