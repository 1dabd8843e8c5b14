/*
 * Checks a fixed-size particle pool from the integration step up to the vertices it writes. Slots
 * are handed out and taken back through a free list, live ones are moved by the integrator, and
 * the two drawing calls turn them into ten vertices apiece. The tests read and write the per-slot
 * arrays directly, using the index that addParticle returns. Positions are worked out by hand, so
 * changed damping or shape factors will fail here.
 */
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/VerletIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quendal;

namespace {

// Compared as a whole, line end included, so a second message or extra text would fail.
const std::string kFullMessage = "[Quendal] INFO:No more free particles!!!\n";

// Returns the slot, or -1 when the set is full. The start value -2 is neither, so it would show
// that addParticle left the index unwritten. A size of 2 makes the radius 1, which the drawing
// tests count on.
int add(FluidParticleSet& set, const Vector2& pos = Vector2(), float mass = 1.0f) {
    int index = -2;
    set.addParticle(mass, pos, Vector2(2.0f, 2.0f), index);
    return index;
}

void expectNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
}

// Set by recordUpdatedSet; the update test clears it first, so an old pointer cannot pass for a
// new call.
FluidParticleSet* gUpdatedSet = nullptr;

void recordUpdatedSet(void* data) {
    gUpdatedSet = static_cast<FluidParticleSet::UpdateCallbackParameters*>(data)->mSet;
}

Vector2 posOf(const PositionTextureColorVert& v) { return Vector2(v.x, v.y); }

}  // namespace

TEST(VerletIntegratorTest, DampedStepMatchesHandComputation) {
    VerletIntegrator integrator;
    Vector2 pos(1.0f, 0.0f), oldPos(0.0f, 0.0f), vel;
    integrator.integrateParticle(pos, oldPos, vel, Vector2(0.0f, -10.0f), 0.1f);
    // 1 + (1 - 0) x 0.9999 + 0 = 1.9999; 0 + 0 + (-10 x 0.1 x 0.1) = -0.1.
    EXPECT_FLOAT_EQ(pos.X, 1.9999f);
    EXPECT_FLOAT_EQ(pos.Y, -0.1f);
    EXPECT_EQ(oldPos, Vector2(1.0f, 0.0f));
    // The velocity is the distance moved over the time: 0.9999 / 0.1 = 9.999 across and -0.1 / 0.1
    // = -1 down.
    EXPECT_FLOAT_EQ(vel.X, 9.999f);
    EXPECT_FLOAT_EQ(vel.Y, -1.0f);
}

TEST(FluidParticleSetTest, SlotsAreHandedOutAndReusedMostRecentFirst) {
    FluidParticleSet set;
    set.initParticles(3);
    EXPECT_EQ(add(set), 0);
    EXPECT_EQ(add(set), 1);
    EXPECT_EQ(add(set), 2);
    EXPECT_EQ(set.mCount, 3);

    testing::internal::CaptureStderr();
    // Starts at 5 so that the -1 below must have been written by the failed add.
    int index = 5;
    EXPECT_FALSE(set.addParticle(1.0f, Vector2(), Vector2(1.0f, 1.0f), index));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kFullMessage);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(set.mCount, 3);

    set.removeParticle(1);
    EXPECT_EQ(add(set), 1);

    // Slot 1 is freed last, so it is the first to come back, then slot 0.
    set.removeParticle(0);
    set.removeParticle(1);
    EXPECT_EQ(add(set), 1);
    EXPECT_EQ(add(set), 0);
}

TEST(FluidParticleSetTest, RemovalLowersHighestIndexAndIgnoresDeadSlots) {
    FluidParticleSet set;
    set.initParticles(5);
    for (int i = 0; i < 4; ++i) add(set);
    set.removeParticle(1);
    set.removeParticle(2);
    // Slot 3 still lives, so freeing slots below it leaves the highest index alone.
    EXPECT_EQ(set.mHighestIndex, 3);
    set.removeParticle(3);
    EXPECT_EQ(set.mHighestIndex, 0);  // slots 1 and 2 below it were dead
    EXPECT_EQ(set.mCount, 1);

    // A second removal of a dead slot changes nothing (no double free-list entry).
    set.removeParticle(3);
    // Indices outside the five slots are ignored too.
    set.removeParticle(-1);
    set.removeParticle(99);
    EXPECT_EQ(set.mCount, 1);
    // Four free entries and one live particle make up the capacity of 5; a double entry would give
    // 5 here and hand one slot out twice.
    EXPECT_EQ(set.mFreeList.size(), 4);

    set.removeParticle(0);
    // The highest index stops at 0 even when the set is empty, so mCount is what tells an empty
    // set from one with slot 0 alive.
    EXPECT_EQ(set.mHighestIndex, 0);
    EXPECT_EQ(set.mCount, 0);
}

TEST(FluidParticleSetTest, AddResetsStateButKeepsDrawSettings) {
    FluidParticleSet set;
    // With a single slot the second add must get the one just dirtied below.
    set.initParticles(1);
    int i = add(set);
    set.mDensity[i] = 5.0f;
    set.mTemperature[i] = 4.0f;
    set.mLife[i] = 2.0f;
    set.mCellIndex[i] = 12;
    set.mHighlight[i] = 0.5f;
    set.mDrawKey[i] = 3;
    set.removeParticle(i);

    i = -1;
    ASSERT_TRUE(set.addParticle(4.0f, Vector2(1.0f, 2.0f), Vector2(0.0f, 2.0f), Vector2(3.0f, 3.0f),
                                Vector2(5.0f, 0.0f), Vector2(0.0f, 8.0f), i));
    // The inverse is stored: 1 / 4 = 0.25.
    EXPECT_EQ(set.mInvMass[i], 0.25f);
    EXPECT_EQ(set.mOldPos[i], Vector2(0.0f, 2.0f));
    EXPECT_EQ(set.mVel[i], Vector2(5.0f, 0.0f));
    EXPECT_EQ(set.mForce[i], Vector2(0.0f, 8.0f));
    EXPECT_EQ(set.mDensity[i], 0.0f);
    EXPECT_EQ(set.mTemperature[i], 0.0f);
    EXPECT_EQ(set.mLife[i], -1.0f);
    EXPECT_EQ(set.mCellIndex[i], 0);
    // The whole trail starts at the new position; points left by the previous particle would draw
    // a tail across to where it died.
    for (const Vector2& p : set.mTrail[i]) EXPECT_EQ(p, Vector2(1.0f, 2.0f));
    EXPECT_TRUE(set.mAlive[i] && set.mUserFlag[i]);
    // The highlight and the draw key survive reuse, so a caller who wants other values must set
    // them after adding.
    EXPECT_EQ(set.mHighlight[i], 0.5f);
    EXPECT_EQ(set.mDrawKey[i], 3);
}

TEST(FluidParticleSetTest, SecondInitIsRefused) {
    FluidParticleSet set;
    set.initParticles(2);
    add(set);
    testing::internal::CaptureStderr();
    set.initParticles(4);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR"), std::string::npos);
    EXPECT_EQ(set.mCapacity, 2);
    // The first particle kept slot 0 and the capacity is still 2, so one more fits and the next is
    // turned down.
    EXPECT_EQ(add(set), 1);
    EXPECT_EQ(add(set), -1);
}

TEST(FluidParticleSetTest, UpdateStepsLiveParticlesUnderForceOverMass) {
    FluidParticleSet set;
    set.initParticles(3);
    int a = -1, dead = -1, b = -1;
    set.addParticle(2.0f, Vector2(1.0f, 0.0f), Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(),
                    Vector2(0.0f, -20.0f), a);
    set.addParticle(1.0f, Vector2(7.0f, 7.0f), Vector2(1.0f, 1.0f), dead);
    // This overload has to start with the old position equal to the position. The integrator reads
    // a difference between them as speed, and b must stay exactly at (3, 3).
    set.addParticle(1.0f, Vector2(3.0f, 3.0f), Vector2(1.0f, 1.0f), b);
    set.removeParticle(dead);

    gUpdatedSet = nullptr;
    set.mUpdateCallback = makeCallback(&recordUpdatedSet);

    set.updateParticles(0.1f);
    // Force (0, -20) over mass 2 is the (0, -10) of the hand-computed step.
    EXPECT_FLOAT_EQ(set.mPos[a].X, 1.9999f);
    EXPECT_FLOAT_EQ(set.mPos[a].Y, -0.1f);
    EXPECT_EQ(set.mOldPos[a], Vector2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(set.mVel[a].X, 9.999f);
    EXPECT_FLOAT_EQ(set.mVel[a].Y, -1.0f);
    // Forces last for one step: they are cleared afterwards and must be applied again before the
    // next update.
    EXPECT_EQ(set.mForce[a], Vector2());
    // At rest and without force a particle stays put; a dead one is not moved.
    EXPECT_EQ(set.mPos[b], Vector2(3.0f, 3.0f));
    EXPECT_EQ(set.mPos[dead], Vector2(7.0f, 7.0f));
    EXPECT_EQ(gUpdatedSet, &set);
}

TEST(FluidParticleSetTest, ParticleAtRestIsARegularOctagon) {
    FluidParticleSet set;
    set.initParticles(1);
    add(set, Vector2(10.0f, 20.0f));  // size 2: radius 1
    // Eight corners plus the first and last repeated make ten vertices, so a buffer needs ten for
    // each particle drawn.
    std::vector<PositionTextureColorVert> verts(10);
    unsigned count = 0;
    // After the two colours come the density range 0 to 1, the draw-one-in-N count and its pick
    // flag, the trail step 4, the pad 0.5, the highlight colour and the draw key 0. A new
    // particle's trail points all lie at its birth place, so step 4 does not stretch the shape.
    set.drawIntoVertBuffer(verts.data(), count, Color(255, 0, 0, 255), Color(255, 0, 0, 255), 0.0f, 1.0f, 1, true,
                           4, 0.5f, Color(0, 0, 0, 255), 0);
    ASSERT_EQ(count, 10u);
    // Degenerate joins: first and last corner written twice.
    EXPECT_EQ(posOf(verts[0]), posOf(verts[1]));
    EXPECT_EQ(posOf(verts[9]), posOf(verts[8]));
    for (int i = 1; i <= 8; ++i) {
        Vector2 offset = posOf(verts[i]) - Vector2(10.0f, 20.0f);
        EXPECT_NEAR(offset.length(), 1.5f, 1e-5f) << i;  // radius + pad
        EXPECT_EQ(verts[i].u, FluidParticleSet::mTeardropUVs[i - 1].X);
        EXPECT_EQ(verts[i].v, FluidParticleSet::mTeardropUVs[i - 1].Y);
        EXPECT_EQ(verts[i].r, 255);
    }
    // Corner 0 lies on the positive x side at rest.
    expectNear(posOf(verts[1]), Vector2(11.5f, 20.0f));
}

// The step is limited to 0 to 7 and picks the tail point, and half of it rounded down picks the
// middle. Step 7 takes points 7 and 3, at y -3.5 and -1.5; step 3 takes points 3 and 1; -2 acts as
// 0 and 12 as 7.
TEST(FluidParticleSetTest, TrailStepPicksMiddleAndTail) {
    FluidParticleSet set;
    set.initParticles(1);
    int i = add(set);  // head at the origin, radius 1
    for (int k = 0; k < 8; ++k) set.mTrail[i][k] = Vector2(0.0f, -0.5f * k);
    const float s = 0.70710677f;
    struct Case {
        int step;
        Vector2 middle;
        Vector2 tail;
    } cases[] = {
        {7, Vector2(0.0f, -1.5f), Vector2(0.0f, -3.5f)},
        {3, Vector2(0.0f, -0.5f), Vector2(0.0f, -1.5f)},
        {-2, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)},
        {12, Vector2(0.0f, -1.5f), Vector2(0.0f, -3.5f)},
    };
    for (const Case& c : cases) {
        std::vector<PositionTextureColorVert> verts(10);
        unsigned count = 0;
        set.drawIntoVertBuffer(verts.data(), count, Color(), Color(), Color(), 1, true, c.step, 0.0f, 0);
        float length = -c.tail.Y;
        // The stretch grows with the tail length up to 3 and then stays at 1. Step 3 has length
        // 1.5 and stretch 0.5, so its tip radius is 1 - 0.35 = 0.65 and the tip lies at y -1.5 -
        // 0.65 = -2.15.
        float stretch = std::min(1.0f, length / 3.0f);
        if (length > 0.0f) {
            // Pointing down the trail, the tip sits beyond the tail by the tip
            // radius, and corners 1 and 2 straddle the middle point.
            expectNear(posOf(verts[1]), c.tail + Vector2(0.0f, -(1.0f - 0.7f * stretch)), 1e-4f);
            // Corners 1 and 2 sit 45 degrees either side of the trail direction, so their midpoint
            // lies s times the middle radius beyond the middle point. At step 7 that is -1.5 -
            // 0.7071 x 0.5 = -1.854.
            Vector2 between = (posOf(verts[2]) + posOf(verts[3])) * 0.5f;
            expectNear(between, c.middle + Vector2(0.0f, -s * (1.0f - 0.5f * stretch)), 1e-4f);
        } else {
            // Without a tail there is no direction to point in, and corner 0 falls back to the
            // positive x side.
            expectNear(posOf(verts[1]), Vector2(1.0f, 0.0f));
        }
    }
}

TEST(FluidParticleSetTest, TwoColourWriterBlendsByDensityThenHighlight) {
    FluidParticleSet set;
    set.initParticles(4);
    for (int i = 0; i < 4; ++i) add(set);
    set.mDensity[0] = 1.0f;  // halfway
    set.mDensity[1] = 9.0f;  // beyond the range: t limited to 1
    set.mDensity[2] = 1.0f;
    set.mHighlight[2] = 3.0f;  // limited to 1: all highlight
    set.mDrawKey[3] = 1;       // another key: not drawn

    std::vector<PositionTextureColorVert> verts(40);
    unsigned count = 0;
    set.drawIntoVertBuffer(verts.data(), count, Color(0, 0, 0, 255), Color(200, 101, 50, 255), 0.0f, 2.0f, 1, true,
                           0, 0.0f, Color(9, 8, 7, 6), 0);
    // Three particles of ten vertices; the one with draw key 1 takes no room in the buffer.
    ASSERT_EQ(count, 30u);
    auto colourOf = [&](int particle) {
        // Vertex 4 is one of the corners of a particle's ten. The particle left out is the last
        // slot, so drawing order and slot numbers agree here.
        const PositionTextureColorVert& v = verts[particle * 10 + 4];
        return Color(v.r, v.g, v.b, v.a);
    };
    EXPECT_EQ(colourOf(0), Color(100, 50, 25, 255));  // 101 x 0.5 truncates to 50
    EXPECT_EQ(colourOf(1), Color(200, 101, 50, 255));
    EXPECT_EQ(colourOf(2), Color(9, 8, 7, 6));
}

// Temperature blends from cold through neutral to hot: -1 is all cold, 0 all neutral, and 4 gives
// plain hot and nothing beyond it.
TEST(FluidParticleSetTest, ThreeColourWriterAndSelection) {
    FluidParticleSet set;
    set.initParticles(4);
    for (int i = 0; i < 4; ++i) add(set);
    set.mTemperature[0] = -1.0f;
    set.mTemperature[1] = 0.0f;
    set.mTemperature[2] = 4.0f;
    set.mTemperature[3] = 4.0f;
    const Color cold(0, 0, 255, 255), neutral(0, 255, 0, 255), hot(255, 0, 0, 255);

    std::vector<PositionTextureColorVert> verts(40);
    unsigned count = 0;
    set.drawIntoVertBuffer(verts.data(), count, cold, neutral, hot, 1, true, 0, 0.0f, 0);
    ASSERT_EQ(count, 40u);
    EXPECT_EQ(verts[5].b, 255);
    EXPECT_EQ(verts[15].g, 255);
    EXPECT_EQ(verts[25].r, 255);

    // every 2: pick draws slots 0 and 2, no pick draws 1 and 3.
    count = 0;
    set.drawIntoVertBuffer(verts.data(), count, cold, neutral, hot, 2, true, 0, 0.0f, 0);
    // Drawn particles are packed without gaps: slot 2 fills vertices 10 to 19 although slot 1 was
    // skipped, so vertex 15 is red.
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(verts[5].b, 255);
    EXPECT_EQ(verts[15].r, 255);
    count = 0;
    set.drawIntoVertBuffer(verts.data(), count, cold, neutral, hot, 2, false, 0, 0.0f, 0);
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(verts[5].g, 255);
    EXPECT_EQ(verts[15].r, 255);
}
