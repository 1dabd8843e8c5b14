// The fluid step against a plain, pair-at-a-time rendering of the same rules:
// the solver's loops are laid out for speed (step arrays, runs of pairs,
// several pairs per instruction), and every one of
// their results must still come out bit for bit as the plain loops give them,
// since the pair order, the order of every sum and the pair cap are part of
// the behaviour. Each test runs on the 256-bit paths (where the processor has
// them) and on the 128-bit ones.

#include "World/FastMath.h"
#include "World/Fluids.h"
#include "World/FluidsVectorWidth.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const float kDt = TK::PhysicsUpdateRate;

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
}

// Bitwise equality, so that -0 and +0 (or two NaNs) are told apart too.
::testing::AssertionResult same(const Vector2& expected, const Vector2& actual) {
    if (bits(expected.X) == bits(actual.X) && bits(expected.Y) == bits(actual.Y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.X << ", " << expected.Y << ") got (" << actual.X
                                         << ", " << actual.Y << ")";
}

::testing::AssertionResult same(float expected, float actual) {
    if (bits(expected) == bits(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " got " << actual;
}

// One particle as the plain step sees it.
struct Particle {
    bool alive;
    Vector2 pos, oldPos, vel, force, size;
    float mass, invMass, temperature, density, nearDensity, life;
};

// A pair as the search finds it: a is the end laid out first, the direction
// points from a to b.
struct Pair {
    ParticleDescription a, b;
    float distance, q;
    Vector2 direction;
};

bool lower(const ParticleDescription& x, const ParticleDescription& y) {
    return x.fluid < y.fluid || (x.fluid == y.fluid && x.index < y.index);
}

// A copy of the fluids' particles, stepped by the plain loops.
class PlainStep {
public:
    explicit PlainStep(Fluids& fluids) : mFluids(fluids) {
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            const FluidParticleSet& set = *fluids.mFluids[f].mParticles;
            mHighest[f] = set.mHighestIndex;
            mDamping[f] = set.mIntegrator.mDamping;
            for (int i = 0; i < set.mCapacity; ++i)
                mParticles[f].push_back(Particle{set.mAlive[i] != 0, set.mPos[i], set.mOldPos[i], set.mVel[i],
                                                 set.mForce[i], set.mSize[i], set.mMass[i], set.mInvMass[i],
                                                 set.mTemperature[i], set.mDensity[i], set.mNearDensity[i],
                                                 set.mLife[i]});
        }
    }

    Particle& at(const ParticleDescription& d) { return mParticles[d.fluid][d.index]; }

    // The step after the grid upkeep, on the cell lists the real step used
    // (which stay as they are until the next step).
    void step(float dt) {
        densities();
        forces(dt);
        orphans(dt);
        integrate(dt);
    }

    // One spacing pass over the step's pairs: forwards on a step's first
    // pass, backwards on its second.
    void constrain(bool backwards) {
        const float limit = mFluids.mConstraintDistance;
        std::vector<Pair> order = mPairs;
        if (backwards) std::reverse(order.begin(), order.end());
        for (const Pair& pair : order) {
            Particle& a = at(pair.a);
            Particle& b = at(pair.b);
            const Vector2 d = b.pos - a.pos;
            const float d2 = d.X * d.X + d.Y * d.Y;
            if (!(d2 < mFluids.mConstraintDistanceSquared)) continue;
            const float r = fastSqrt(d2);
            const Vector2 n = (r > 1e-8f) ? d * (1.0f / r) : d;
            const float w = b.mass / (a.mass + b.mass);
            const float c = (limit - r) * TK::CONSTRAINT_RESOLUTION_FACTOR;
            a.pos -= n * c * w;
            b.pos += n * c * (1.0f - w);
        }
    }

    std::vector<Particle> mParticles[TK::NumFluidTypes];
    std::vector<Pair> mPairs;
    int mHighest[TK::NumFluidTypes];
    int mReachSteps = Fluids::kReachSteps;

private:
    bool live(int f) const { return mFluids.mFluids[f].mParticles->mCount > 0; }

    void densities() {
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            if (!live(f)) continue;
            for (int j = 0; j <= mHighest[f]; ++j) mParticles[f][j].density = mParticles[f][j].nearDensity = 0.0f;
        }
        // Every pair in reach: if they are more than the cap, the reach
        // narrows to the widest sixty-fourth of each pair's squared radius
        // whose pairs fit, at least one.
        mReachSteps = Fluids::kReachSteps;
        mNarrowing = false;
        mInReach.clear();
        forEachParticle([&](const ParticleDescription& d, int column, int row, size_t k) {
            return visit(d, column, row, k, true);
        });
        if (mInReach.size() > mFluids.mMaxPairs) {
            for (mReachSteps = Fluids::kReachSteps - 1; mReachSteps > 1; --mReachSteps) {
                const float part = static_cast<float>(mReachSteps) / static_cast<float>(Fluids::kReachSteps);
                unsigned fit = 0;
                for (const InReach& pair : mInReach) fit += pair.d2 < pair.reach * part;
                if (fit <= mFluids.mMaxPairs) break;
            }
        }
        mNarrowing = mReachSteps < Fluids::kReachSteps;
        forEachParticle([&](const ParticleDescription& d, int column, int row, size_t k) {
            return visit(d, column, row, k, false);
        });
    }

    // Cells column by column, each column top to bottom; each cell's
    // particles in list order, until visit says stop.
    template <typename Visit>
    void forEachParticle(Visit visit) {
        const Grid& grid = *mFluids.mGrid;
        for (int column = 0; column < grid.mColumns; ++column) {
            for (int row = 0; row < grid.mRows; ++row) {
                const Fluids::ParticleList& list = cell(column, row);
                for (size_t k = 0; k < list.size(); ++k)
                    if (!visit(list[k], column, row, k)) return;
            }
        }
    }

    const Fluids::ParticleList& cell(int column, int row) const {
        return mFluids.mParticleGrid.mData[column + row * mFluids.mGrid->mColumns];
    }

    // Gravity and the pairs of particle d, the k-th of cell (column, row):
    // with the particles after it in its cell, then the cell below, then the
    // next column's three cells top to bottom. false when the pair array
    // filled up. Counting only counts the pairs in (narrowed) reach.
    bool visit(const ParticleDescription& d, int column, int row, size_t k, bool counting) {
        Particle& pa = at(d);
        const Fluid& fa = mFluids.mFluids[d.fluid];
        if (!counting) {
            pa.force.X -= mFluids.mGravityDirection.X * mFluids.mGravity.X * pa.mass * fa.mGravityScale;
            pa.force.Y -= mFluids.mGravityDirection.Y * mFluids.mGravity.Y * pa.mass * fa.mGravityScale;
        }
        std::vector<ParticleDescription> candidates;
        const Fluids::ParticleList& own = cell(column, row);
        candidates.insert(candidates.end(), own.begin() + static_cast<long>(k) + 1, own.end());
        const Grid& grid = *mFluids.mGrid;
        if (row + 1 < grid.mRows) {
            const Fluids::ParticleList& below = cell(column, row + 1);
            candidates.insert(candidates.end(), below.begin(), below.end());
        }
        if (column + 1 < grid.mColumns) {
            for (int r = std::max(row - 1, 0); r <= std::min(row + 1, grid.mRows - 1); ++r) {
                const Fluids::ParticleList& next = cell(column + 1, r);
                candidates.insert(candidates.end(), next.begin(), next.end());
            }
        }
        for (const ParticleDescription& other : candidates) {
            Particle& pb = at(other);
            const ParticleDescription& low = lower(d, other) ? d : other;
            const ParticleDescription& high = lower(d, other) ? other : d;
            if (low.fluid == TK::FT_Steam && high.fluid == TK::FT_Water) continue;
            if (low.fluid == TK::FT_Steam && high.fluid == TK::FT_BlackOoze && !(at(high).temperature < 0.0f)) continue;
            const Vector2 dv = pb.pos - pa.pos;
            const float d2 = dv.X * dv.X + dv.Y * dv.Y;
            float reach = mFluids.mFluids[low.fluid].mHSquared;
            if (mNarrowing)
                reach *= static_cast<float>(mReachSteps) / static_cast<float>(Fluids::kReachSteps);
            if (!(d2 < reach)) continue;
            if (counting) {
                mInReach.push_back(InReach{d2, reach});
                continue;
            }
            const float r = fastSqrt(d2);
            const Vector2 n = (r > 1e-8f) ? dv * (1.0f / r) : dv;
            if (mPairs.size() > mFluids.mMaxPairs - 1) return false;
            const float q = 1.0f - r / mFluids.mH;
            mPairs.push_back(Pair{d, other, r, q, n});
            pa.density += q * q;
            pa.nearDensity += q * q * q;
            pb.density += q * q;
            pb.nearDensity += q * q * q;
        }
        return true;
    }

    // Pair by pair, to both ends: the pressure push with the lower fluid's
    // material, then the pull of viscosity, (other's velocity - own) x q x
    // viscosity x mass x 0.25 / dt while the two move the same way.
    void forces(float dt) {
        const float perStep = 0.5f / dt * 0.5f;
        for (const Pair& pair : mPairs) {
            const Fluid& m = mFluids.mFluids[std::min(pair.a.fluid, pair.b.fluid)];
            Particle& a = at(pair.a);
            Particle& b = at(pair.b);
            const float push = pair.q * (0.5f * m.mStiffness) * (a.density + b.density - 2.0f * m.mRestDensity) +
                               pair.q * pair.q * (0.5f * m.mNearStiffness) * (a.nearDensity + b.nearDensity);
            const Vector2 pushed = pair.direction * push;
            const float on = (a.vel.X * b.vel.X + a.vel.Y * b.vel.Y > 0.0f) ? 1.0f : 0.0f;
            const Vector2 towardsB = (b.vel - a.vel) * on;
            const float dragA = TK::FluidDescriptions[pair.a.fluid].mViscosity * a.mass * perStep;
            const float dragB = TK::FluidDescriptions[pair.b.fluid].mViscosity * b.mass * perStep;
            a.force += towardsB * (pair.q * dragA) - pushed;
            b.force += pushed - towardsB * (pair.q * dragB);
        }
    }

    void orphans(float dt) {
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            const Fluid& fluid = mFluids.mFluids[f];
            if (!live(f) || fluid.mOrphanDensity > 999.0f) continue;
            for (int j = 0; j <= mHighest[f]; ++j) {
                Particle& p = mParticles[f][j];
                if (!p.alive) continue;
                const float speedSquared = p.vel.X * p.vel.X + p.vel.Y * p.vel.Y;
                if (p.density > fluid.mOrphanDensity || speedSquared > fluid.mOrphanSpeedSquared)
                    p.life = 0.0f;
                else
                    p.life += dt;
                if (p.life >= fluid.mOrphanTime) p.alive = false;
            }
        }
    }

    void integrate(float dt) {
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            if (!live(f)) continue;
            const Fluid& fluid = mFluids.mFluids[f];
            for (int j = 0; j <= mHighest[f]; ++j) {
                Particle& p = mParticles[f][j];
                if (p.alive) {
                    const Vector2 accel = p.force * p.invMass;
                    const Vector2 start = p.pos;
                    p.pos = start + (start - p.oldPos) * (1.0f - mDamping[f]) + accel * dt * dt;
                    p.oldPos = start;
                    p.vel = (p.pos - p.oldPos) / dt;
                    p.force = Vector2();
                }
                const float t = (p.density - mFluids.mSizeDensityMin) /
                                (mFluids.mSizeDensityMax - mFluids.mSizeDensityMin);
                const float angle = (t > 0.0f) ? std::min(t * 3.1415927f, 3.1415927f) - 1.570796f : -1.570796f;
                const float s = std::sin(angle) * 0.5f + 0.5f;
                const float target = fluid.mSizeMin + (fluid.mSizeMax - fluid.mSizeMin) * s;
                p.size.X += (target - p.size.X) * 0.2f;
                p.size.Y += (target - p.size.Y) * 0.2f;
            }
        }
    }

    Fluids& mFluids;
    float mDamping[TK::NumFluidTypes];
    bool mNarrowing = false;
    // Every pair in full reach: its squared distance and its reach.
    struct InReach {
        float d2, reach;
    };
    std::vector<InReach> mInReach;
};

// The parameter: whether the step may take its 256-bit paths.
class FluidsReferenceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const bool wide = GetParam();
        if (wide && !FluidsVectorWidth::hasWideInstructions()) GTEST_SKIP() << "no 256-bit path here";
        FluidsVectorWidth::allowWide(wide);
        Quendal::ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        std::srand(11);
    }
    void TearDown() override {
        FluidsVectorWidth::allowWide(true);
        Quendal::Logger::mMinimalSeverityToLog = 0;
    }

    // A value in [lo, hi) from the C generator, so the scenes are the same
    // everywhere.
    static float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(std::rand() % 10000) / 1e4f; }

    void scatter(int fluid, int count, const Vector2& low, const Vector2& high, float speed) {
        for (int i = 0; i < count; ++i) {
            const Vector2 pos(uniform(low.X, high.X), uniform(low.Y, high.Y));
            const Vector2 vel(uniform(-speed, speed), uniform(-speed, speed));
            // Ooze: a third cold, a third hot, a third neutral.
            const float temperature = (fluid == TK::FT_BlackOoze) ? static_cast<float>(i % 3 - 1) : 0.0f;
            ASSERT_GE(mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, pos - vel * kDt,
                                           temperature),
                      0);
        }
    }

    void walls() {
        for (Fluid& fluid : mFluids->mFluids) {
            FluidParticleSet& set = *fluid.mParticles;
            for (int i = 0; i <= set.mHighestIndex; ++i) {
                if (!set.mAlive[i]) continue;
                set.mPos[i].X = std::min(std::max(set.mPos[i].X, mBox.Min.X), mBox.Max.X);
                set.mPos[i].Y = std::min(std::max(set.mPos[i].Y, mBox.Min.Y), mBox.Max.Y);
            }
        }
    }

    // Steps the fluids the way the world does, checking each step and each
    // spacing pass against the plain loops started from the same state.
    void stepAndCompare(int steps) {
        for (int s = 0; s < steps; ++s) {
            PlainStep plain(*mFluids);
            mFluids->update(kDt);
            plain.step(kDt);
            comparePairs(plain, s);
            compareParticles(plain, s, false);
            if (HasFatalFailure()) return;
            for (int pass = 0; pass < 2; ++pass) {
                // The plain pass starts from the real positions after the walls.
                for (int f = 0; f < TK::NumFluidTypes; ++f) {
                    const FluidParticleSet& set = *mFluids->mFluids[f].mParticles;
                    for (int i = 0; i <= plain.mHighest[f]; ++i) plain.mParticles[f][i].pos = set.mPos[i];
                }
                mFluids->applyParticleConstraints();
                plain.constrain(pass == 1);
                compareParticles(plain, s, true);
                if (HasFatalFailure()) return;
                walls();
            }
        }
    }

    void comparePairs(PlainStep& plain, int step) {
        ASSERT_EQ(plain.mReachSteps, mFluids->mReachSteps) << "step " << step;
        ASSERT_EQ(plain.mPairs.size(), mFluids->mPairCount) << "step " << step;
        for (unsigned i = 0; i < mFluids->mPairCount; ++i) {
            const Fluids::NeighborPair pair = mFluids->getPair(i);
            // getPair() turns each pair to start at its lower end.
            Pair expected = plain.mPairs[i];
            if (lower(expected.b, expected.a)) {
                std::swap(expected.a, expected.b);
                expected.direction = -expected.direction;
            }
            ASSERT_EQ(expected.a, pair.a) << "step " << step << " pair " << i;
            ASSERT_EQ(expected.b, pair.b) << "step " << step << " pair " << i;
            ASSERT_TRUE(same(expected.distance, pair.distance)) << "step " << step << " pair " << i;
            ASSERT_TRUE(same(expected.q, pair.q)) << "step " << step << " pair " << i;
            ASSERT_TRUE(same(expected.direction, pair.direction)) << "step " << step << " pair " << i;
        }
    }

    void compareParticles(PlainStep& plain, int step, bool positionsOnly) {
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            const FluidParticleSet& set = *mFluids->mFluids[f].mParticles;
            for (int i = 0; i <= plain.mHighest[f]; ++i) {
                const Particle& p = plain.mParticles[f][i];
                ASSERT_EQ(p.alive, set.mAlive[i] != 0) << "step " << step << " particle " << f << "/" << i;
                if (!p.alive) continue;
                ASSERT_TRUE(same(p.pos, set.mPos[i])) << "step " << step << " particle " << f << "/" << i;
                if (positionsOnly) continue;
                ASSERT_TRUE(same(p.oldPos, set.mOldPos[i])) << "step " << step << " particle " << f << "/" << i;
                ASSERT_TRUE(same(p.vel, set.mVel[i])) << "step " << step << " particle " << f << "/" << i;
                ASSERT_TRUE(same(p.density, set.mDensity[i])) << "step " << step << " particle " << f << "/" << i;
                ASSERT_TRUE(same(p.nearDensity, set.mNearDensity[i]))
                    << "step " << step << " particle " << f << "/" << i;
                ASSERT_TRUE(same(p.size, set.mSize[i])) << "step " << step << " particle " << f << "/" << i;
                ASSERT_TRUE(same(p.life, set.mLife[i])) << "step " << step << " particle " << f << "/" << i;
            }
        }
    }

    AABB mBox;
    std::unique_ptr<Fluids> mFluids;
};

// Three fluids mixed in a box, ooze of every temperature, all moving: every
// pair rule, both force passes, orphans, integration and spacing.
TEST_P(FluidsReferenceTest, MixedFluidsStepBitForBitAsThePlainLoops) {
    mBox = AABB(Vector2(0, 0), Vector2(30, 20));
    // A capacity that is no multiple of four, with the water filling it to
    // its last slots, which the loops over four slots leave to a tail.
    mFluids.reset(new Fluids(183, mBox));
    scatter(TK::FT_Water, 182, Vector2(1, 1), Vector2(14, 12), 2.0f);
    scatter(TK::FT_BlackOoze, 150, Vector2(10, 2), Vector2(28, 10), 2.0f);
    scatter(TK::FT_Steam, 120, Vector2(5, 8), Vector2(25, 19), 3.0f);
    // A few steps first, so the scene has settled pairs and dead slots.
    for (int s = 0; s < 20; ++s) {
        mFluids->update(kDt);
        mFluids->applyParticleConstraints();
        walls();
    }
    mFluids->removeParticle(ParticleDescription(TK::FT_Water, 7));
    mFluids->removeParticle(ParticleDescription(TK::FT_Steam, 0));
    stepAndCompare(6);
}

// A pile with far more pairs than the array holds: every step narrows the
// reach to what fits, as the plain loops do.
TEST_P(FluidsReferenceTest, CrowdedPileNarrowsItsReachToThePairCapAsThePlainLoopsDo) {
    mBox = AABB(Vector2(0, 0), Vector2(20, 20));
    mFluids.reset(new Fluids(300, mBox));
    scatter(TK::FT_Steam, 100, Vector2(6, 6), Vector2(10, 10), 0.5f);
    scatter(TK::FT_Water, 300, Vector2(5, 5), Vector2(11, 11), 0.5f);
    scatter(TK::FT_BlackOoze, 200, Vector2(6, 6), Vector2(12, 12), 0.5f);
    stepAndCompare(12);
    EXPECT_LT(mFluids->mReachSteps, Fluids::kReachSteps);
    EXPECT_GT(mFluids->mPairCount, Fluids::kMaxPairs / 2);
}

// Particles piled on one point, with more pairs than the cap even in the
// narrowest reach: the search ends at the cap, where the plain loops end it,
// and the particles it did not reach get no gravity.
TEST_P(FluidsReferenceTest, PointPileStillStopsAtThePairCapAsThePlainLoopsDo) {
    mBox = AABB(Vector2(0, 0), Vector2(20, 20));
    mFluids.reset(new Fluids(200, mBox));
    scatter(TK::FT_Water, 200, Vector2(10, 10), Vector2(10.05f, 10.05f), 0.01f);
    scatter(TK::FT_BlackOoze, 120, Vector2(10, 10), Vector2(10.05f, 10.05f), 0.01f);
    stepAndCompare(2);
    EXPECT_EQ(1, mFluids->mReachSteps);
    EXPECT_EQ(Fluids::kMaxPairs, mFluids->mPairCount);
}

// A settled pool held over a cap below its pairs: from step to step its
// narrowed reach mostly stays, and now and then moves by a sixty-fourth, in
// or out. Every step must still take the widest reach whose pairs fit, as
// the plain loops find it by counting every pair.
TEST_P(FluidsReferenceTest, SettledPoolOverTheCapKeepsOrMovesItsReachAsThePlainLoopsDo) {
    mBox = AABB(Vector2(0, 0), Vector2(16, 30));
    mFluids.reset(new Fluids(240, mBox, 900));
    scatter(TK::FT_Water, 240, Vector2(1, 1), Vector2(15, 12), 0.5f);
    scatter(TK::FT_BlackOoze, 120, Vector2(1, 1), Vector2(15, 6), 0.5f);
    for (int s = 0; s < 120; ++s) {
        mFluids->update(kDt);
        for (int pass = 0; pass < 2; ++pass) {
            mFluids->applyParticleConstraints();
            walls();
        }
    }
    int last = mFluids->mReachSteps;
    int kept = 0, movedIn = 0, movedOut = 0;
    for (int s = 0; s < 30; ++s) {
        stepAndCompare(1);
        if (HasFatalFailure()) return;
        const int reach = mFluids->mReachSteps;
        kept += reach == last && reach < Fluids::kReachSteps;
        movedIn += reach == last - 1;
        movedOut += reach == last + 1;
        last = reach;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(movedIn, 0);
    EXPECT_GT(movedOut, 0);
}

INSTANTIATE_TEST_SUITE_P(VectorWidths, FluidsReferenceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Wide" : "Narrow");
                         });

}  // namespace
