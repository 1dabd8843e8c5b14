// Floaters: the body built from shape 0 and the springs, the soft-body step
// (gravity, buoyancy, impulses, the derived pose), fluid contact, the
// definition file's mesh and what it collides with.

#include "Interactive/Floater.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "IO/FileManager.h"
#include "Interactive/SoftBodyTestSupport.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/WorldTestSupport.h"
#include "support/GLTestContext.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::Floater;
using Tovik::InteractiveObject;
using namespace SoftBodyTest;

namespace {

const float kFloaterStep = 1.0f / 60.0f;

Quendal::Particle& point(Floater& f, int k) { return f.getPointMasses()->mParticles[size_t(k)]; }

TEST(FloaterTest, BodyHasAPointPerVertexAndInternalSpringsBeforeTheEdges) {
    struct Case {
        const char* name;
        Keys keys;
        std::vector<std::pair<int, int>> internal;
    };
    const Case cases[] = {
        {"edges only", {}, {}},
        {"internal first", {{"InternalSpring0", "0 2 5 1"}, {"InternalSpring1", "1 3 5 1"}}, {{0, 2}, {1, 3}}},
        {"a gap ends the keys", {{"InternalSpring0", "0 2 5 1"}, {"InternalSpring2", "1 3 5 1"}}, {{0, 2}}},
        {"a point beyond the shape is dropped", {{"InternalSpring0", "0 4 5 1"}, {"InternalSpring1", "1 3 5 1"}},
         {{1, 3}}},
        {"three fields are dropped", {{"InternalSpring0", "0 2 5"}, {"InternalSpring1", "1 3 5 1"}}, {{1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), c.keys, Vector2(), Vector2(2.0f, 2.0f));
        ASSERT_NE(nullptr, f->getPointMasses());
        ASSERT_EQ(4, f->getPointMasses()->mCount);
        EXPECT_EQ(4, f->getPointMasses()->mCapacity);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(f->mWorldShapes[0][size_t(k)], point(*f, k).mPos);
        ASSERT_EQ(c.internal.size() + 4, f->mSprings.size());
        for (size_t i = 0; i < c.internal.size(); ++i) {
            EXPECT_EQ(c.internal[i].first, f->mSprings[i].pointA);
            EXPECT_EQ(c.internal[i].second, f->mSprings[i].pointB);
            EXPECT_NEAR(4.0f * std::sqrt(2.0f), f->mSprings[i].restLength, 1e-4f) << "diagonal at scale 2";
        }
        const Floater::InternalSpring& last = f->mSprings.back();
        EXPECT_EQ(3, last.pointA);
        EXPECT_EQ(0, last.pointB) << "the last edge closes the ring";
        EXPECT_NEAR(4.0f, last.restLength, 1e-5f);
        EXPECT_FLOAT_EQ(1000.0f, last.stiffness);
    }
}

// With the springs at rest and no gravity, the step's only push is the lift:
// 80 x (weight - 1.3) per unit of point mass, along +y.
TEST(FloaterTest, BuoyancyLiftsOnlyAboveItsThreshold) {
    struct Case {
        const char* name;
        float weight;
        float lift;
    };
    const Case cases[] = {
        {"no contact", 0.0f, 0.0f},
        {"two particles pressing up", 2.0f, 56.0f},
        {"three on top", 0.99f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {{"GravityScale", "0"}, {"PointMass", "2"}});
        f->mFluidContactWeight = c.weight;
        f->update(kFloaterStep);
        for (int k = 0; k < 4; ++k) {
            const Vector2 moved = point(*f, k).mPos - point(*f, k).mOldPos;
            // The pose is derived through acos, which leaves the rest shape
            // turned by a few 1e-4 rad: the matching pull then moves each
            // point by some 1e-5.
            EXPECT_NEAR(0.0f, moved.X, 1e-4f);
            EXPECT_NEAR(c.lift * kFloaterStep * kFloaterStep, moved.Y, 1e-4f) << "lift per unit mass, whatever the mass";
        }
        EXPECT_EQ(0.0f, f->mFluidContactWeight);
    }
}

TEST(FloaterTest, GravityPullsEveryPointAlikeWhateverItsMass) {
    std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {{"PointMass", "1"}});
    point(*f, 2).mMass = 4.0f;
    f->update(kFloaterStep);
    const float drop = -2.0f * TK::GRAVITY_MAG * kFloaterStep * kFloaterStep;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(drop, (point(*f, k).mPos - point(*f, k).mOldPos).Y, 2e-4f);
}

TEST(FloaterTest, ImpulseReplacesEachPointsMotion) {
    for (const Vector2 motion : {Vector2(), Vector2(0.3f, -0.2f)}) {
        std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {});
        for (int k = 0; k < 4; ++k) point(*f, k).mOldPos = point(*f, k).mPos - motion;
        f->addImpulse(Vector2(1.0f, 0.0f));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Vector2(1.0f, 0.0f), point(*f, k).mPos - point(*f, k).mOldPos);
    }
}

TEST(FloaterTest, TurnsAcrossTheWrapAreBroughtToPointZerosSide) {
    struct Case {
        float theta, first, aligned;
    };
    const Case cases[] = {
        {3.0f, -3.0f, -3.0f},                      // positive: negated
        {-3.0f, 3.0f, -3.0f + 6.2831853f},         // negative: once round
        {0.5f, -0.4f, 0.5f},                       // within pi of each other
        {-3.0f, -2.0f, -3.0f},                     // same side
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.aligned, Floater::_alignedTurn(c.theta, c.first), 1e-5f) << c.theta << " after " << c.first;
    }
}

TEST(FloaterTest, PoseFollowsThePoints) {
    std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {});
    const float a = 0.5f;
    const Vector2 shift(3.0f, -2.0f);
    for (int k = 0; k < 4; ++k) {
        point(*f, k).mPos = shift + Quendal::Node::rotate(f->mLocalShapes[0][size_t(k)], a);
        point(*f, k).mVel = Vector2(1.0f, 0.0f) * float(k);
    }
    f->_updateGlobalShape(false);
    EXPECT_NEAR(a, f->getWorldAngle(), 1e-5f);
    EXPECT_NEAR(shift.X, f->getWorldPosition().X, 1e-5f);
    EXPECT_NEAR(shift.Y, f->getWorldPosition().Y, 1e-5f);
    EXPECT_NEAR(1.5f, f->mVelocity.X, 1e-6f) << "the mean of the points' velocities";
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(point(*f, k).mPos.X, f->mTargets[size_t(k)].X, 1e-4f);
        EXPECT_NEAR(point(*f, k).mPos.Y, f->mTargets[size_t(k)].Y, 1e-4f);
        EXPECT_EQ(point(*f, k).mPos, f->mWorldShapes[0][size_t(k)]);
    }
}

// A particle 0.1 inside the bottom edge (edge 3, from point 3 to point 0,
// facing down), half way along it.
TEST(FloaterTest, FluidContactSplitsThePushByMassAndBouncesOnlyApproachingParticles) {
    struct Case {
        const char* name;
        float mass;
        Vector2 motion;
        float particleY;    // after
        float edgeRise;     // of each bottom point
        Vector2 leaving;    // the particle's motion after
    };
    // Mass 1 against an edge of 2: the particle takes 2/3 of the depth. An
    // approach of 0.05 gives j = 1.2 x 0.05 / 1.5 = 0.04.
    const Case cases[] = {
        {"approaching", 1.0f, Vector2(0.0f, 0.05f), -0.9f - 0.1f * 2.0f / 3.0f, 0.1f / 3.0f * 0.5f,
         Vector2(0.0f, 0.05f - 0.04f - 0.1f * 2.0f / 3.0f)},
        {"leaving", 1.0f, Vector2(0.0f, -0.05f), -0.9f - 0.1f * 2.0f / 3.0f, 0.1f / 3.0f * 0.5f,
         Vector2(0.0f, -0.05f - 0.1f * 2.0f / 3.0f)},
        {"pinned particle", 0.0f, Vector2(), -0.9f, 0.101f * 0.5f, Vector2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {});
        Tovik::Fluids fluids(16, Quendal::AABB(Vector2(-10, -10), Vector2(10, 10)));
        const Vector2 p(0.0f, -0.9f);
        const Tovik::ParticleDescription d(TK::FT_Water, fluids.addParticle(TK::FT_Water, c.mass, p, p - c.motion, 0.0f));
        bool absorbed = true;
        f->particleHasCollided(&fluids, d, 0, absorbed);
        EXPECT_FALSE(absorbed);
        const Quendal::FluidParticleSet& set = *fluids.getParticlesForFluid(TK::FT_Water);
        EXPECT_NEAR(c.particleY, set.mPos[size_t(d.index)].Y, 1e-5f);
        EXPECT_NEAR(c.leaving.Y, (set.mPos[size_t(d.index)] - set.mOldPos[size_t(d.index)]).Y, 1e-5f);
        EXPECT_NEAR(-1.0f + c.edgeRise, point(*f, 3).mPos.Y, 1e-5f);
        EXPECT_NEAR(-1.0f + c.edgeRise, point(*f, 0).mPos.Y, 1e-5f);
        EXPECT_NEAR(1.0f, f->mFluidContactWeight, 1e-6f) << "a push on the underside weighs 1";
    }
}

TEST(FloaterTest, DeadFloatersAndSidePushesWeighLittle) {
    std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {});
    Tovik::Fluids fluids(16, Quendal::AABB(Vector2(-10, -10), Vector2(10, 10)));
    const Tovik::ParticleDescription side(TK::FT_Water, fluids.addParticle(TK::FT_Water, 1.0f, Vector2(0.95f, 0.0f), 0.0f));
    bool absorbed = true;
    f->particleHasCollided(&fluids, side, 0, absorbed);
    EXPECT_NEAR(0.33f, f->mFluidContactWeight, 1e-6f);
    f->mDead = true;
    f->particleHasCollided(&fluids, side, 0, absorbed);
    EXPECT_FALSE(absorbed);
    EXPECT_NEAR(0.33f, f->mFluidContactWeight, 1e-6f);
}

TEST(FloaterTest, CollidesWithEverythingButCollectiblesAndStars) {
    std::unique_ptr<Floater> f = loaded<Floater>(square(1.0f), {});
    for (int type = 0; type < InteractiveObject::OT_NUM_TYPES; ++type) {
        InteractiveObject other(Vector2(), 0.0f, Vector2(1, 1), true, false);
        other.mObjectType = type;
        const bool expected = type != InteractiveObject::OT_COLLECTIBLE && type != InteractiveObject::OT_STAR_SEED;
        EXPECT_EQ(expected, f->shouldCollideWithInteractiveObject(&other)) << type;
    }
}

TEST(FloaterTest, WithoutShapesItHasNoPointsAndStillSteps) {
    std::unique_ptr<Floater> f = loaded<Floater>({}, {});
    EXPECT_EQ(nullptr, f->getPointMasses());
    EXPECT_TRUE(f->mSprings.empty());
    f->update(kFloaterStep);
    f->drawBackground(nullptr, InteractiveObject::DL_BACK, false, 0.2f);
    EXPECT_LT(f->getWorldPosition().Y, 0.0f) << "it falls as a plain object";
}

class FloaterFileTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        TestSupport::addShippedContent(0);
    }
public:
    void onLoaded(void*) { ++mLoads; }
    int mLoads = 0;
};

// The mesh of the content file: a strip alternating ring points with the
// centre vertex (index 12), which is drawn at the object's position.
TEST_F(FloaterFileTest, ContentFloaterBuildsItsMeshAndDrawsOnlyInTheBackground) {
    Floater f(Vector2(2.0f, 1.0f), 0.0f, Vector2(0.8f, 0.8f));
    f.init("/Tovik/Objects/floater.hs", Quendal::PropertyList(), Quendal::makeCallback(this, &FloaterFileTest::onLoaded));
    ASSERT_EQ(1, mLoads);
    ASSERT_NE(nullptr, f.getPointMasses());
    EXPECT_EQ(12, f.getPointMasses()->mCount);
    EXPECT_EQ(18u, f.mSprings.size());
    EXPECT_EQ(13u, f.mUVs.size());
    ASSERT_EQ(25u, f.mVertIndices.size());
    EXPECT_EQ(12u, f.mVertIndices[1]);
    f._drawSprite(nullptr, 0, 0);
    Quendal::SpriteBatch batch;
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    f.draw(&batch, InteractiveObject::DL_BACK, false, 0.2f);
    EXPECT_EQ(Vector2(), f.mDrawPositions[1]) << "draw leaves the mesh alone";
    f.drawBackground(&batch, InteractiveObject::DL_BACK, false, 0.2f);
    batch.flush();
    EXPECT_EQ(f.getWorldPosition(), f.mDrawPositions[1]);
    EXPECT_EQ(point(f, 0).mPos, f.mDrawPositions[0]);
}

// A file's bad mesh entries are skipped or drop the mesh; the body still works.
TEST_F(FloaterFileTest, BadMeshEntriesLeaveABodyWithoutAMesh) {
    const std::string ring = "<Shapes><Shape><Point pos=\"-1 -1\"/><Point pos=\"-1 1\"/><Point pos=\"1 1\"/>"
                             "<Point pos=\"1 -1\"/></Shape></Shapes>";
    struct Case {
        const char* name;
        std::string mesh;
        size_t uvs;
        size_t verts;
    };
    const Case cases[] = {
        {"UV without pos", "<UVs><UV/><UV pos=\"0 0\"/></UVs><VertIndices><Vert index=\"0\"/></VertIndices>", 1, 1},
        {"Vert without index", "<UVs><UV pos=\"0 0\"/></UVs><VertIndices><Vert/><Vert index=\"0\"/></VertIndices>", 1,
         1},
        {"Vert beyond the UVs", "<UVs><UV pos=\"0 0\"/></UVs><VertIndices><Vert index=\"1\"/></VertIndices>", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WorldTest::uniquePath("floater", ".hs");
        WorldTest::writeFile(path, "<?xml version=\"1.0\"?><InteractiveObject>" + ring + c.mesh + "</InteractiveObject>");
        Floater f(Vector2(), 0.0f, Vector2(1, 1));
        mLoads = 0;
        f.init(path, Quendal::PropertyList(), Quendal::makeCallback(this, &FloaterFileTest::onLoaded));
        ASSERT_EQ(1, mLoads);
        EXPECT_EQ(c.uvs, f.mUVs.size());
        EXPECT_EQ(c.verts, f.mVertIndices.size());
        EXPECT_EQ(c.verts, f.mDrawPositions.size());
        EXPECT_EQ(4, f.getPointMasses()->mCount);
    }
}

}  // namespace
