// Water balloons: filling and its scale, the reports, taps and the touch
// slop, releasing the contents, popping by every route, shrinking, and a
// tied balloon and its spout outliving each other.

#include "Interactive/WaterBalloon.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/SoftBodyTestSupport.h"
#include "Interactive/Spout.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/ParticleDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

using Quendal::Vector2;
using Tovik::Spout;
using Tovik::WaterBalloon;
using namespace SoftBodyTest;

namespace {

// Times in the tests are counted in these fixed steps, so a hold of 0.1 s is 6 updates and 40
// updates make about 0.67 s.
const float kBalloonStep = 1.0f / 60.0f;

// Points run clockwise round the unit circle, because the angle falls from a quarter turn. Point 0
// is therefore the top, (0, 1), and with n = 12 the points lie 30 degrees apart, which puts point
// 3 at (1, 0).
std::vector<Vector2> ring(int n) {
    std::vector<Vector2> points;
    for (int i = 0; i < n; ++i) {
        const float a = 1.5707964f - float(i) * 6.2831853f / float(n);
        points.push_back(Vector2(std::cos(a), std::sin(a)));
    }
    return points;
}

// Builds a balloon on a ring of twelve points and finishes its set-up. The callback is attached
// before the properties go in, so that the reports of an initial fill are caught as well. Tests
// declare their reports ahead of the balloon, so the reports outlive it.
std::unique_ptr<WaterBalloon> balloon(const Keys& keys, BalloonReports* reports = nullptr) {
    std::unique_ptr<WaterBalloon> b(new WaterBalloon(Vector2(), 0.0f, Vector2(1, 1)));
    if (reports != nullptr) b->mBalloonCallback = reports->callback();
    b->addShape(ring(12));
    b->setProperties(props(keys));
    b->updateShapes();
    b->_initFinished();
    return b;
}

std::unique_ptr<Spout> spoutAt(const Vector2& p) {
    std::unique_ptr<Spout> s(new Spout(p, 0.0f, Vector2(1, 1), nullptr));
    s->addShape(square(0.5f));
    return s;
}

// The default limits are 15 and 50, so 32 particles give (32 - 15) / (50 - 15) = 17/35 of a fill,
// and the scale moves by that share from 2.35 to 4. With equal limits the range is zero and there
// is nothing to divide by: the fraction must then jump from 0 at 14 to 1 at 15.
TEST(WaterBalloonTest, FillScalesBetweenItsLimits) {
    struct Case {
        const char* name;
        Keys keys;
        int particles;
        float fraction;
        float scale;
    };
    const Case cases[] = {
        {"below the minimum", {}, 14, 0.0f, 2.35f},
        {"part full", {}, 32, 17.0f / 35.0f, 2.35f + 1.65f * 17.0f / 35.0f},
        {"full", {}, 50, 1.0f, 4.0f},
        {"equal limits, below", {{"MinParticles", "15"}, {"MaxParticles", "15"}}, 14, 0.0f, 2.35f},
        {"equal limits, full", {{"MinParticles", "15"}, {"MaxParticles", "15"}}, 15, 1.0f, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WaterBalloon> b = balloon(c.keys);
        b->addFluidParticles(TK::FT_Water, unsigned(c.particles));
        EXPECT_NEAR(c.fraction, b->getFillFraction(), 1e-5f);
        EXPECT_NEAR(c.scale, b->getLocalScale().X, 1e-4f);
        EXPECT_NEAR(c.scale, b->getLocalScale().Y, 1e-4f);
        EXPECT_NEAR(c.scale, b->mRadius, 1e-4f) << "the attach point lies on the unit ring";
    }
    // The part-full scale is checked once more against a plain number, independent of the formula
    // in the table: 2.35 + 1.65 x 0.4857 = 3.151.
    std::unique_ptr<WaterBalloon> b = balloon({});
    b->addFluidParticles(TK::FT_Water, 32);
    EXPECT_NEAR(3.151f, b->getLocalScale().X, 1e-3f);
}

// Entries are taken in the order written, and each gets only the room that is left: 30 water leave
// 20 places, so 20 of the 30 steam go in and the last entry adds nothing. Each fluid that was
// added makes one report with reason 3.
TEST(WaterBalloonTest, InitialParticlesFillUpToTheMaximumInForce) {
    BalloonReports reports;
    std::unique_ptr<WaterBalloon> b = balloon({{"InitialParticles", "water 30 steam 30 ooze"}}, &reports);
    EXPECT_EQ(30, b->numParticlesOfFluidType(TK::FT_Water));
    EXPECT_EQ(20, b->numParticlesOfFluidType(TK::FT_Steam));
    EXPECT_FALSE(b->containsFluidType(TK::FT_BlackOoze));
    EXPECT_EQ((std::vector<int>{3, 3}), reports.reasons);
    EXPECT_EQ(std::vector<int>(20, TK::FT_Steam), reports.fluids[1]) << "a report lists only what was added";
    b->addFluidParticles(TK::FT_Water, 1);
    EXPECT_EQ(2u, reports.reasons.size()) << "a full balloon takes and reports nothing";
}

// The initial 49 go in before the balloon is tied and report 3. The one added while tied reports
// 4, and reaching the maximum of 50 then unties the balloon, which reports 5 with no fluids. Both
// ends of the link must be cleared, since balloon and spout each hold a pointer to the other.
TEST(WaterBalloonTest, TheFiftiethParticleFromASpoutUntiesIt) {
    BalloonReports reports;
    std::unique_ptr<WaterBalloon> b = balloon({{"InitialParticles", "water 49"}}, &reports);
    std::unique_ptr<Spout> s = spoutAt(Vector2(0, -2));
    b->attachToSpout(s.get());
    EXPECT_EQ(b.get(), s->mAttachedBalloon);
    b->addFluidParticles(TK::FT_Water, 1);
    EXPECT_EQ((std::vector<int>{3, 4, 5}), reports.reasons);
    EXPECT_TRUE(reports.fluids[2].empty());
    EXPECT_EQ(nullptr, b->getAttachedSpout());
    EXPECT_EQ(nullptr, s->mAttachedBalloon);
}

// Two time limits are at work. A touch held for 0.33 s loses its extra radius, while a release
// still counts as a tap at 0.4 s but no longer at 0.6 s. Being tied comes before being poppable:
// the last case allows popping, yet the tap only unties and the balloon lives on.
TEST(WaterBalloonTest, TapsUntieOrPopAndHeldTouchesLoseTheirSlop) {
    struct Case {
        const char* name;
        bool tied;
        bool poppable;
        float held;
        std::vector<int> reasons;
        bool dead;
    };
    const Case cases[] = {
        {"quick tap pops", false, true, 0.4f, {0}, true},
        {"long press does nothing", false, true, 0.6f, {}, false},
        {"not finger poppable", false, false, 0.1f, {}, false},
        {"quick tap on a tied balloon unties it", true, true, 0.1f, {5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalloonReports reports;
        std::unique_ptr<WaterBalloon> b = balloon({{"FingerPoppable", c.poppable ? "1" : "0"}}, &reports);
        // The mouth of a spout without an offset is its position: the
        // balloon's attach point, point 0 at the top of the ring.
        std::unique_ptr<Spout> s = spoutAt(Vector2(0, 2.35f));
        if (c.tied) b->attachToSpout(s.get());
        EXPECT_EQ(TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS, b->getTouchRadiusSlop());
        b->handleTouchDown(Vector2());
        int steps = 0;
        // The small margin keeps float rounding from adding a step: a hold of 0.4 s must give 24
        // updates, not 25.
        for (; float(steps) * kBalloonStep < c.held - 1e-4f; ++steps) b->update(kBalloonStep);
        EXPECT_EQ(c.held >= 0.33f ? 0.0f : TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS, b->getTouchRadiusSlop());
        EXPECT_FALSE(b->handleLostTouch()) << "the finger goes on to whatever is under it";
        b->handleTouchUp(Vector2());
        EXPECT_EQ(c.reasons, reports.reasons);
        EXPECT_EQ(c.dead, b->mDead);
        EXPECT_EQ(nullptr, s->mAttachedBalloon);
        // The lost radius is only for the touch in progress; letting go brings it back, even for a
        // balloon that has just popped.
        EXPECT_EQ(TK::INTERACTIVE_OBJECT_TOUCH_SLOP_RADIUS, b->getTouchRadiusSlop());
    }
}

// Ten particles: a 4 x 4 grid over 95 % of the box, rows of 4, 4 and 2 from
// the bottom up, each nearly at rest for its first steps.
TEST(WaterBalloonTest, PopReleasesTheContentsRowByRowFromTheBottom) {
    std::unique_ptr<WaterBalloon> b = balloon({{"InitialParticles", "water 6 steam 4"}});
    Tovik::Fluids fluids(64, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)));
    // Copied before the pop, because the expected grid is worked out from the box the balloon had
    // while still filled.
    const Quendal::AABB box = b->mBoundingBox;
    b->pop(&fluids);
    EXPECT_EQ(0, b->getFillCount());
    const Quendal::FluidParticleSet& water = *fluids.getParticlesForFluid(TK::FT_Water);
    const Quendal::FluidParticleSet& steam = *fluids.getParticlesForFluid(TK::FT_Steam);
    ASSERT_EQ(6, water.mCount);
    ASSERT_EQ(4, steam.mCount);
    std::map<float, int> rows;
    const float sx = 0.95f * (box.Max.X - box.Min.X) / 4.0f;
    const float sy = 0.95f * (box.Max.Y - box.Min.Y) / 4.0f;
    // The grid starts two whole steps left of and below the centre, so its four columns lie at -2,
    // -1, 0 and +1 steps and are not centred on the balloon.
    const Vector2 first = b->getWorldPosition() - Vector2(sx * 2.0f, sy * 2.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(first.X + sx * float(i % 4), water.mPos[size_t(i)].X, 1e-4f) << i;
        EXPECT_NEAR(first.Y + sy * float(i / 4), water.mPos[size_t(i)].Y, 1e-4f) << i;
    }
    // Steam carries on the count where the six water particles stop. Steam 0 and 1 are places 6
    // and 7 in row 1, beside two water particles; steam 2 and 3 are places 8 and 9 in row 2.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(first.Y + sy * float((i + 6) / 4), steam.mPos[size_t(i)].Y, 1e-4f);
    for (const auto* set : {&water, &steam}) {
        // Heights are rounded to thousandths so that float noise can't split a row in two. The map
        // sorts them, so the counts below read from the bottom row up.
        for (int i = 0; i < set->mCount; ++i) rows[std::round(set->mPos[size_t(i)].Y * 1000.0f)] += 1;
    }
    std::vector<int> counts;
    for (const auto& row : rows) counts.push_back(row.second);
    EXPECT_EQ((std::vector<int>{4, 4, 2}), counts);
    EXPECT_EQ(10u, fluids.mContactList.size());
}

TEST(WaterBalloonTest, ConvertToWaterAnswersTheLastParticlePlacedOrNone) {
    Tovik::Fluids fluids(64, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)));
    std::unique_ptr<WaterBalloon> empty = balloon({});
    // An index of -1 is the answer for nothing placed; callers must test for it before using the
    // description.
    EXPECT_EQ(-1, empty->convertToWater(&fluids).index);

    std::unique_ptr<WaterBalloon> b = balloon({{"InitialParticles", "steam 5 blackooze 4"}});
    const Vector2 centre = b->getWorldPosition();
    const Tovik::ParticleDescription last = b->convertToWater(&fluids);
    EXPECT_EQ(TK::FT_Water, last.fluid);
    const Quendal::FluidParticleSet& water = *fluids.getParticlesForFluid(TK::FT_Water);
    ASSERT_EQ(9, water.mCount) << "everything comes back as water";
    EXPECT_EQ(8, last.index);
    // The first particle belongs to the lowest row, below the centre. The 2.5 allows for half the
    // balloon's height, about 2.35 at this fill, so the check fails if the contents are not
    // raised.
    EXPECT_GT(water.mPos[0].Y, centre.Y + 5.0f - 2.5f) << "raised by 5";

    // Room for four particles, all taken by the loop below, so that each conversion into it must
    // fail.
    Tovik::Fluids full(4, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)));
    for (int i = 0; i < 4; ++i) full.addParticle(TK::FT_Water, 1.0f, Vector2(float(i), 10.0f), 0.0f);
    std::unique_ptr<WaterBalloon> stuck = balloon({{"InitialParticles", "water 3"}});
    EXPECT_EQ(-1, stuck->convertToWater(&full).index) << "a full fluid places nothing";
    // The contents leave the balloon even when the fluid has no room for them.
    EXPECT_EQ(0, stuck->getFillCount());
}

TEST(WaterBalloonTest, RaysPopWithTheirOwnReasonAndMatterDoesNot) {
    struct Case {
        int ray;
        std::vector<int> reasons;
    };
    const Case cases[] = {
        {WaterBalloon::RT_COLD, {10}}, {WaterBalloon::RT_HOT, {9}},    {WaterBalloon::RT_SLUDGE, {11}},
        {WaterBalloon::RT_TURF, {12}}, {WaterBalloon::RT_MATTER, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ray);
        BalloonReports reports;
        std::unique_ptr<WaterBalloon> b = balloon({}, &reports);
        b->addFluidParticles(TK::FT_Water, 2);
        // The fill has already reported with reason 3; clearing leaves just what the ray causes,
        // so index 0 below is the pop.
        reports.reasons.clear();
        reports.fluids.clear();
        b->hitByTemperatureRay(c.ray);
        EXPECT_EQ(c.reasons, reports.reasons);
        EXPECT_EQ(!c.reasons.empty(), b->mDead);
        if (!c.reasons.empty()) {
            // The pop report lists what the balloon held, so the list has to be gathered before
            // the contents are dropped.
            EXPECT_EQ(std::vector<int>(2, TK::FT_Water), reports.fluids[0]);
        }
    }
}

TEST(WaterBalloonTest, OverstretchingPopsOnce) {
    BalloonReports reports;
    std::unique_ptr<WaterBalloon> b = balloon({}, &reports);
    b->update(kBalloonStep);
    EXPECT_FALSE(b->mDead) << "a balloon at rest is not stretched";
    // Five of the twelve points move by about 4.24 units, well over the radius of 2.35, while the
    // other seven stay behind.
    for (int k = 0; k < 5; ++k) b->getPointMasses()->mParticles[size_t(k)].mPos += Vector2(3.0f, 3.0f);
    b->update(kBalloonStep);
    EXPECT_EQ(std::vector<int>{1}, reports.reasons);
    EXPECT_TRUE(b->mDead);
    // The points are still far apart here, so only the dead state keeps this update, and the
    // direct call after it, from reporting a second time.
    b->update(kBalloonStep);
    b->doPop(WaterBalloon::WBR_EXPLOSION);
    EXPECT_EQ(1u, reports.reasons.size()) << "a dead balloon pops no more";
}

// Content that names no real point or sprite gets point 0 and no mouth; an
// attach point at the centre gives no radius to measure stretch by.
TEST(WaterBalloonTest, BadIndicesAndAZeroRadiusAreSafe) {
    // The ring has points 0 to 11 and no sprites were added, so both indices are out of range.
    // Without a mouth sprite, the mouth position falls back to the balloon's own position.
    std::unique_ptr<WaterBalloon> b = balloon({{"AttachVertIndex", "20"}, {"MouthSpriteIndex", "3"}});
    EXPECT_EQ(0, b->mAttachVertIndex);
    EXPECT_EQ(-1, b->mMouthSpriteIndex);
    EXPECT_EQ(b->getWorldPosition(), b->getMouthWorldPosition());
    b->update(kBalloonStep);

    BalloonReports reports;
    // Built by hand because the helper's ring has no point at the centre. Here point 0, the attach
    // point, is the centre itself.
    std::unique_ptr<WaterBalloon> centred(new WaterBalloon(Vector2(), 0.0f, Vector2(1, 1)));
    centred->mBalloonCallback = reports.callback();
    centred->addShape({Vector2(0, 0), Vector2(-1, 1), Vector2(1, 1)});
    centred->updateShapes();
    centred->_initFinished();
    EXPECT_EQ(0.0f, centred->mRadius);
    // With the count down to one, it is the zero radius that keeps the balloon whole, not a lack
    // of stretched points.
    centred->mStretchPointCount = 1;
    for (int k = 0; k < 3; ++k) centred->getPointMasses()->mParticles[size_t(k)].mPos += Vector2(5.0f * float(k), 0);
    centred->update(kBalloonStep);
    EXPECT_FALSE(centred->mDead);
    EXPECT_TRUE(reports.reasons.empty());
}

// The second call comes while the first shrink is pending and must change neither its duration nor
// its factor. The 40 updates outlast the 0.5 s, and the factor applies to the filled scale: 0.2 x
// 3.151 is about 0.63, where it stays.
TEST(WaterBalloonTest, ScalingDownHappensOnceAndEndsAtItsFactor) {
    std::unique_ptr<WaterBalloon> b = balloon({{"InitialParticles", "water 32"}});
    const float fill = b->getLocalScale().X;
    b->goScaleDown(0.5f, 0.2f);
    b->goScaleDown(2.0f, 0.9f);
    EXPECT_FLOAT_EQ(0.5f, b->mShrinkDuration);
    EXPECT_FLOAT_EQ(0.2f, b->mShrinkFactor);
    for (int i = 0; i < 40; ++i) b->update(kBalloonStep);
    EXPECT_NEAR(0.2f * fill, b->getLocalScale().X, 1e-4f);
}

TEST(WaterBalloonTest, TiedPairForgetsWhicheverDiesFirst) {
    {
        std::unique_ptr<WaterBalloon> b = balloon({});
        std::unique_ptr<Spout> s = spoutAt(Vector2(0, -2));
        b->attachToSpout(s.get());
        // The notice comes while the spout still exists. After it the balloon must hold no
        // pointer, or the update that follows the reset would reach a deleted spout.
        b->notifyObjectDestroyed(s.get());
        EXPECT_EQ(nullptr, b->getAttachedSpout());
        s.reset();
        b->update(kBalloonStep);
    }
    {
        std::unique_ptr<WaterBalloon> b = balloon({});
        std::unique_ptr<Spout> s = spoutAt(Vector2(0, -2));
        b->attachToSpout(s.get());
        s->notifyObjectDestroyed(b.get());
        EXPECT_EQ(nullptr, s->mAttachedBalloon);
    }
    {
        // Popped with nobody to release it, it still lets go of the spout.
        std::unique_ptr<WaterBalloon> b = balloon({});
        std::unique_ptr<Spout> s = spoutAt(Vector2(0, -2));
        b->attachToSpout(s.get());
        b->doPop(WaterBalloon::WBR_EXPLOSION);
        EXPECT_TRUE(b->mDead);
        EXPECT_EQ(nullptr, s->mAttachedBalloon);
    }
}

}  // namespace
