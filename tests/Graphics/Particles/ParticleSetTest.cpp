/*
 * Checks particle behaviour without drawing: slot handling, fading, sizes, motion and the vertices
 * of a ribbon. The tests write straight into the particle fields to set up a state, then call
 * updateParticles or one of the calculating methods and compare. Life runs down from mLifeTime to
 * zero, so age is mLifeTime minus mLife and can be set by writing mLife. Steps of 0.25 are exact
 * in binary, which is why many results are compared for equality.
 */
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;

namespace {

const Color kColour(200, 100, 50, 255);

// Adds a particle at rest at the origin and returns its slot, or -1 when the set is full, because
// a failed add leaves the index untouched.
int addMortal(ParticleSet& set, float life, const Vector2& size = Vector2(1.0f, 1.0f)) {
    int index = -1;
    set.addParticle(1.0f, Vector2(), Vector2(), 0.0f, size, Vector2(), Vector2(), life, 0.0f, 0, index);
    return index;
}

void expectParticleNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

}  // namespace

TEST(ParticleSetTest, SlotsLikeTheFluidPool) {
    ParticleSet set(2);
    EXPECT_EQ(set.mHighestIndex, -1);
    int a = -1, b = -1, c = -1;
    EXPECT_TRUE(set.addParticle(1.0f, Vector2(), 0.0f, Vector2(1.0f, 1.0f), a));
    EXPECT_TRUE(set.addParticle(0.0f, Vector2(), 0.0f, Vector2(1.0f, 1.0f), b));
    EXPECT_EQ(set.mParticles[b].mInvMass, 0.0f);  // mass 0 gives no inverse mass

    testing::internal::CaptureStderr();
    // Both slots are taken, so the add returns false, logs a line and does not write the index.
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), 0.0f, Vector2(1.0f, 1.0f), c));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Quendal] INFO:No more free particles!!!\n");
    EXPECT_EQ(c, -1);

    set.removeParticle(b);
    set.removeParticle(a);
    // An emptied set keeps 0 here while a new one starts at -1, so mCount, not mHighestIndex,
    // tells whether any particle is left.
    EXPECT_EQ(set.mHighestIndex, 0);
    EXPECT_EQ(set.mCount, 0);
}

TEST(ParticleSetTest, InitParticlesFillsAnEmptySetOnly) {
    ParticleSet set(0);
    set.initParticles(2);
    EXPECT_EQ(set.mCapacity, 2);
    EXPECT_EQ(addMortal(set, 1.0f), 0);
    EXPECT_EQ(addMortal(set, 1.0f), 1);
    testing::internal::CaptureStderr();
    // Must leave the two particles alone. Had it cleared the set, the add below would find a free
    // slot and not return -1.
    set.initParticles(2);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(addMortal(set, 1.0f), -1);
}

TEST(ParticleSetTest, FadesInAndOutOverTheLife) {
    ParticleSet set(1);
    int i = addMortal(set, 2.0f);
    // The reference stays on the slot through every update, even after the particle has died.
    const Particle& p = set.mParticles[i];
    EXPECT_EQ(p.mFadeOutTime, 0.5f);
    // Invisible at birth, above full strength (clamped) until the last half second.
    EXPECT_EQ(set._getParticleColor(p, kColour), Color(0, 0, 0, 0));
    set.updateParticles(0.25f);  // f = 1.75 / 0.5
    // The strength of 3.5 multiplies each channel, and each clamps on its own: 200 and 100 pass
    // 255, while 50 becomes 175. The colour is therefore not the plain kColour here.
    EXPECT_EQ(set._getParticleColor(p, kColour), Color(255, 255, 175, 255));
    for (int step = 0; step < 6; ++step) set.updateParticles(0.25f);
    EXPECT_EQ(p.mLife, 0.25f);
    // Strength is 0.25 / 0.5 = 0.5, and fractions are cut off: 255 gives 127.5, stored as 127.
    EXPECT_EQ(set._getParticleColor(p, kColour), Color(100, 50, 25, 127));
    // Life reaches exactly zero, which already counts as dead, and the particle leaves the count
    // in the same update.
    set.updateParticles(0.25f);
    EXPECT_FALSE(p.mAlive);
    EXPECT_EQ(set.mCount, 0);
}

TEST(ParticleSetTest, FadeInAndNoFadeOut) {
    ParticleSet set(1);
    int i = addMortal(set, 4.0f);
    Particle& p = set.mParticles[i];
    p.mFadeInTime = 1.0f;
    set.updateParticles(0.25f);
    // Age 0.25 of a fade-in of 1 gives a quarter: 50, 25, 12.5 cut to 12 and 63.75 cut to 63. The
    // fade-out ratio of 3.75 / 0.5 plays no part yet.
    EXPECT_EQ(set._getParticleColor(p, kColour), Color(50, 25, 12, 63));
    // Zero switches the fade-out off. After four more steps the age is 1.25, past the fade-in, so
    // the colour comes back unchanged.
    p.mFadeOutTime = 0.0f;
    for (int step = 0; step < 4; ++step) set.updateParticles(0.25f);
    EXPECT_EQ(set._getParticleColor(p, kColour), kColour);
}

TEST(ParticleSetTest, SizeGrowsHoldsAndShrinks) {
    const float halfPi = 1.57079633f;
    // Each case sets one age of a particle with lifetime 2, size 1 and end size 3. With both times
    // zero the size runs linearly over the whole life. Otherwise it grows until growTime, holds,
    // then moves to the end size from shrinkStart: at age 1.75 that is (1.75 - 1.5) / (2 - 1.5) =
    // 0.5, so 1 + 0.5 * 2 = 2. Easing replaces the fraction by a sine when growing and by one
    // minus a cosine when shrinking.
    struct Case {
        float growTime;
        float shrinkStart;
        bool easeGrow;
        bool easeShrink;
        float age;
        float expected;  // both axes
    } cases[] = {
        {0.0f, 0.0f, false, false, 0.0f, 1.0f},  // linear from mSize at birth...
        {0.0f, 0.0f, false, false, 1.0f, 2.0f},
        {0.0f, 0.0f, false, false, 2.0f, 3.0f},  // ...to mEndSize at death
        {1.0f, 1.5f, false, false, 0.5f, 0.5f},  // growing from start size 0
        {1.0f, 1.5f, true, false, 0.5f, std::sin(0.5f * halfPi)},
        {1.0f, 1.5f, false, false, 1.25f, 1.0f},  // holding
        {1.0f, 1.5f, false, false, 1.75f, 2.0f},  // halfway through the shrink
        {1.0f, 1.5f, false, true, 1.75f, 1.0f + 2.0f * (1.0f - std::cos(0.5f * halfPi))},
    };
    for (const Case& c : cases) {
        ParticleSet set(1);
        int i = addMortal(set, 2.0f);
        Particle& p = set.mParticles[i];
        p.mEndSize = Vector2(3.0f, 3.0f);
        p.mGrowTime = c.growTime;
        p.mShrinkStart = c.shrinkStart;
        p.mEaseGrow = c.easeGrow;
        p.mEaseShrink = c.easeShrink;
        // Sets the age directly, so no update is needed to reach it.
        p.mLife = p.mLifeTime - c.age;
        expectParticleNear(set.getParticleSize(i), Vector2(c.expected, c.expected));
    }
}

TEST(ParticleSetTest, ImmortalParticleTurnsByOmega) {
    ParticleSet set(2);
    int i = -1;
    set.addParticle(1.0f, Vector2(), Vector2(), 10.0f, Vector2(1.0f, 1.0f), Vector2(), Vector2(), -1.0f, 2.0f, 0, i);
    set.updateParticles(0.1f);
    set.updateParticles(0.1f);
    // Omega is added once per update and not scaled by the time step: 10 + 2 + 2 = 14. The
    // negative life does not end the particle.
    EXPECT_EQ(set.mParticles[i].mAngle, 14.0f);
    EXPECT_TRUE(set.mParticles[i].mAlive);

    // Damping multiplies omega before it is added, so the angle gains 1 and then 0.5.
    set.mAngularDamping = 0.5f;
    set.updateParticles(0.1f);  // omega 1
    set.updateParticles(0.1f);  // omega 0.5
    EXPECT_EQ(set.mParticles[i].mAngle, 15.5f);
}

TEST(ParticleSetTest, UpdateIntegratesUnderForce) {
    ParticleSet set(1);
    int i = -1;
    set.addParticle(2.0f, Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f), Vector2(),
                    Vector2(0.0f, -20.0f), 5.0f, 0.0f, 0, i);
    set.updateParticles(0.1f);
    const Particle& p = set.mParticles[i];
    // The previous position was one unit behind, and that movement carries on times 0.9999. In y
    // the force gives -20 / 2 = -10, times 0.1 squared, so -0.1.
    EXPECT_FLOAT_EQ(p.mPos.X, 1.9999f);
    EXPECT_FLOAT_EQ(p.mPos.Y, -0.1f);
    EXPECT_EQ(p.mForce, Vector2());
    EXPECT_FLOAT_EQ(p.mLife, 4.9f);
}

TEST(RibbonParticleSetTest, AddStartsTheTrailAtThePosition) {
    RibbonParticleSet<10> set(2);
    EXPECT_EQ(set.mHighestIndex, 0);
    int i = -1;
    // A leftover value in the slot, to show that adding a particle resets it.
    set.mParticles[0].mCurl = 3.0f;
    ASSERT_TRUE(set.addParticle(4.0f, Vector2(2.0f, 3.0f), Vector2(2.0f, 3.0f), 0.0f, Vector2(1.0f, 1.0f),
                                Vector2(), Vector2(), 1.0f, 5.0f, 0, i));
    const RibbonParticle<10>& p = set.mParticles[i];
    EXPECT_EQ(p.mInvMass, 0.25f);
    EXPECT_EQ(p.mCurl, 0.0f);
    EXPECT_EQ(p.mCurlMode, 1);
    for (const Vector2& t : p.mTrail) EXPECT_EQ(t, Vector2(2.0f, 3.0f));

    // Ribbons do not turn.
    set.updateParticles(0.1f);
    // The turning speed is stored but never applied to the angle.
    EXPECT_EQ(p.mAngle, 0.0f);
    EXPECT_EQ(p.mOmega, 5.0f);
}

TEST(RibbonParticleSetTest, RibbonFollowsTheTrail) {
    RibbonParticleSet<10> set(1);
    int i = -1;
    set.addParticle(1.0f, Vector2(), Vector2(), 0.0f, Vector2(2.0f, 1.0f), Vector2(), Vector2(), 1.0f, 0.0f, 0, i);
    RibbonParticle<10>& p = set.mParticles[i];
    for (int k = 0; k < 10; ++k) p.mTrail[k] = Vector2(-2.0f * k, 0.0f);  // newest first, moving right
    p.mLife = 0.25f;                                                       // half of the fade-out

    // Ten trail points give two vertices each, and the first and last vertex are repeated: 22.
    // Point k owns vertices 1 + 2k and 2 + 2k.
    ASSERT_EQ(set._buildRibbon(p, kColour), 22);
    // Half width 1 across the trail, half height 0.5 beyond each end; the
    // bit-trick inverse square root is good to about 0.2 %.
    const float tolerance = 4e-3f;
    expectParticleNear(set.mRibbonPositions[1], Vector2(0.5f, 1.0f), tolerance);
    expectParticleNear(set.mRibbonPositions[2], Vector2(0.5f, -1.0f), tolerance);
    expectParticleNear(set.mRibbonPositions[3], Vector2(-2.0f, 1.0f), tolerance);
    // The last point, k = 9, lies at x = -18 and is pushed out by half the height.
    expectParticleNear(set.mRibbonPositions[19], Vector2(-18.5f, 1.0f), tolerance);
    expectParticleNear(set.mRibbonPositions[20], Vector2(-18.5f, -1.0f), tolerance);
    // In a triangle strip these repeats make triangles of no area.
    EXPECT_EQ(set.mRibbonPositions[0], set.mRibbonPositions[1]);
    EXPECT_EQ(set.mRibbonPositions[21], set.mRibbonPositions[20]);
    // The first texture coordinate runs from 1 at the newest point to 0 at the oldest, the second
    // from one side of the trail to the other.
    EXPECT_EQ(set.mRibbonUVs[1], Vector2(1.0f, 0.0f));
    EXPECT_EQ(set.mRibbonUVs[20], Vector2(0.0f, 1.0f));
    EXPECT_EQ(set.mRibbonColors[5], Color(100, 50, 25, 127));
}

TEST(RibbonParticleSetTest, CoincidentTrailCollapsesOntoItsPoints) {
    RibbonParticleSet<10> set(1);
    int i = -1;
    set.addParticle(1.0f, Vector2(4.0f, 5.0f), Vector2(4.0f, 5.0f), 0.0f, Vector2(2.0f, 2.0f), Vector2(), Vector2(),
                    1.0f, 0.0f, 0, i);
    // Equal points give no direction to spread along. Every vertex must then fall on the point
    // itself, and not turn into a NaN from a division by zero length.
    set._buildRibbon(set.mParticles[i], kColour);
    for (const Vector2& v : set.mRibbonPositions) EXPECT_EQ(v, Vector2(4.0f, 5.0f));
}

// Level objects push particles through the base fields only: a force written
// through a BaseParticle moves the particle in the next update.
TEST(ParticleSetTest, ForceWrittenThroughTheBaseParticleMovesIt) {
    ParticleSet set(1);
    int index = -1;
    ASSERT_TRUE(set.addParticle(2.0f, Vector2(1.0f, 1.0f), 0.0f, Vector2(1.0f, 1.0f), index));
    BaseParticle& particle = set.mParticles[size_t(index)];
    EXPECT_FLOAT_EQ(particle.mMass, 2.0f);
    EXPECT_EQ(particle.mOldPos, particle.mPos);
    particle.mForce += Vector2(0.0f, 8.0f);
    set.updateParticles(0.5f);
    // acceleration 8 / 2 = 4, times dt^2 = 0.25: one unit up.
    EXPECT_NEAR(particle.mPos.Y, 2.0f, 1e-4f);
    // The update uses the force up, so a lasting push has to be written again before each update.
    EXPECT_EQ(particle.mForce, Vector2(0.0f, 0.0f));
}
