// The small living details of a running level: which effect particles the
// steps and frames add, and when.

#include "Data/GameSettings.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Graphics/Particles/RibbonParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Switch.h"
#include "Math/CurveLinear.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using Quendal::Color;
using Quendal::Particle;
using Quendal::ParticleSet;
using Quendal::Vector2;
using Tovik::GridCell;
using Tovik::InteractiveObject;
using Tovik::World;

// The game's own physics step, for tests that count steps; tests that check exact times pass
// binary fractions such as 1/8 s instead.
const float kStep = TK::PhysicsUpdateRate;

// Builds a World without loading a level and gives it by hand the particle sets, grid and coal
// colours that the ambient updates work on. A test then calls one private update directly and
// reads the sets, so whatever appears in them comes from that update.
class WorldAmbientTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // A fixed seed makes the values drawn from std::rand repeat from run to run.
        std::srand(99);
        // The storyline is a global that changes which effects appear, so it is saved here and
        // restored in TearDown; otherwise the value a test sets would reach the next one.
        mSavedStoryline = Tovik::GameSettings::currentStoryline;
        Tovik::GameSettings::currentStoryline = TK::SL_Tovik;
        mWorld.reset(new World(0.8f, 90));
        mWorld->mEffectParticles = new ParticleSet(200);
        mWorld->mTopParticles = new ParticleSet(100);
        mWorld->mCoalGlowParticles = new ParticleSet(15);
        mWorld->mBlowRibbons = new Quendal::RibbonParticleSet<10>(10);
        mWorld->mSuckRibbons = new Quendal::RibbonParticleSet<10>(10);
        // 20 x 20 cells of 0.8 about the origin.
        mWorld->mGrid = new Tovik::Grid(Vector2(-8.0f, 8.0f), 16.0f, -16.0f, 20, 20);
        // The keys of the coal gradient from brightest to darkest. The gradient test meets them at
        // phases 0, 1.25 and just short of 2.5.
        mWorld->mCoalGlowColors = {Color(255, 218, 148, 255), Color(255, 167, 0, 255), Color(150, 10, 0, 255)};
    }
    void TearDown() override {
        mWorld.reset();
        Tovik::GameSettings::currentStoryline = mSavedStoryline;
    }

    // Enters the new object in the world's list and returns it, so that a test can set its
    // properties or connect it to a switch.
    InteractiveObject* addObject(const Vector2& position) {
        InteractiveObject* object = new InteractiveObject(position, 0.0f, Vector2(1.0f, 1.0f), true, false);
        mWorld->mObjects.push_back(object);
        return object;
    }

    // Collects the living particles, by default of every texture, since a negative number switches
    // the filter off. They come out in slot order, which tests rely on when they pair two sets by
    // index or expect particles in the order they were added. The pointers lead into the set
    // itself and hold only while it exists.
    static std::vector<const Particle*> live(const ParticleSet& set, int texture = -1) {
        std::vector<const Particle*> out;
        // mHighestIndex is itself a slot in use, hence the inclusive bound; dead slots may lie
        // below it and are skipped.
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            const Particle& p = set.mParticles[size_t(i)];
            if (p.mAlive && (texture < 0 || p.mTextureIndex == texture)) out.push_back(&p);
        }
        return out;
    }

    int mSavedStoryline = 0;
    std::unique_ptr<World> mWorld;
};

TEST_F(WorldAmbientTest, AQuietLevelAddsNoParticles) {
    // -1 is the idle value of the collection countdown, the one it returns to after a burst.
    mWorld->mCollectedState = -1;
    for (int step = 0; step < 300; ++step) {
        mWorld->_updateAmbientEffects(kStep);
        mWorld->_updateWindRibbons(kStep);
        mWorld->_updateIceGlints(kStep);
    }
    EXPECT_EQ(0, mWorld->mEffectParticles->mCount);
    EXPECT_EQ(0, mWorld->mTopParticles->mCount);
    EXPECT_EQ(0, mWorld->mCoalGlowParticles->mCount);
    // Without ice the glint timer does not even start to run, so an exact comparison with 0 holds.
    EXPECT_EQ(0.0f, mWorld->mIceGlintTimer);
}

TEST_F(WorldAmbientTest, CoalGlowFollowsTheGradientAtItsPhase) {
    struct Case {
        float phase;
        Color colour;
    };
    // Colours lie on straight lines between the keys, and the change is cut to a whole number
    // before it is applied. At 0.625, halfway to the second key, green has to fall by 25.5 of its
    // 51 and falls by 25, to 193. At 2.49 the second stretch is 99.2 percent done, so red falls by
    // 104 of its 105.
    const Case cases[] = {
        {0.0f, Color(255, 218, 148, 255)},
        {0.625f, Color(255, 218 - 25, 148 - 74, 255)},
        {1.25f, Color(255, 167, 0, 255)},
        {1.875f, Color(255 - 52, 167 - 78, 0, 255)},
        {2.49f, Color(255 - 104, 167 - 155, 0, 255)},
    };
    Tovik::World::CoalDot& dot = mWorld->mCoalDots[GridCell(1, 1)];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        dot.phase = c.phase;
        dot.glowRising = true;
        // A step of zero length leaves the phase where the case put it, so the colour belongs to
        // exactly that phase.
        mWorld->_updateCoalDots(0.0f);
        EXPECT_EQ(c.colour.r, dot.color.r);
        EXPECT_EQ(c.colour.g, dot.color.g);
        EXPECT_EQ(c.colour.b, dot.color.b);
        EXPECT_EQ(c.colour.a, dot.color.a);
    }
}

TEST_F(WorldAmbientTest, CoalGlowRunsUpToTwoAndAHalfSecondsAndBack) {
    Tovik::World::CoalDot& dot = mWorld->mCoalDots[GridCell(1, 1)];
    dot.phase = 0.0f;
    dot.glowRising = true;
    std::vector<int> turns;  // steps at which the direction changed
    bool rising = true;
    float highest = 0.0f;
    // 400 steps of 1/8 s make 50 seconds, long enough for many turns, so the bounds on the phase
    // are tested well beyond the first rise and fall.
    for (int step = 1; step <= 400; ++step) {
        mWorld->_updateCoalDots(0.125f);
        highest = std::max(highest, dot.phase);
        EXPECT_GE(dot.phase, 0.0f);
        // A turn is noted at the step whose update flipped the direction, by comparing with the
        // direction after the step before.
        if (dot.glowRising != rising) turns.push_back(step);
        rising = dot.glowRising;
    }
    EXPECT_FLOAT_EQ(2.49f, highest);
    // Up for 20 steps of 1/8 s, down from 2.49 for 20, up again...
    ASSERT_GE(turns.size(), 4u);
    // Step 20 reaches 2.5, is held at 2.49 and turns. Nineteen steps down leave 0.115, the
    // twentieth would pass below 0, so the phase stops at 0 and turns at step 40. The next rise
    // starts from 0 again and turns at step 60.
    EXPECT_EQ(20, turns[0]);
    EXPECT_EQ(40, turns[1]);
    EXPECT_EQ(60, turns[2]);
}

// Each puff of smoke rises without falling back, with a glow behind it of
// fifteen times its size.
TEST_F(WorldAmbientTest, CoalSmokesWithAGlowBehindIt) {
    // Ten dots over 200 steps give enough chances for smoke to appear; the ASSERT below keeps the
    // loop from passing on an empty list.
    for (int x = 0; x < 10; ++x) mWorld->mCoalDots[GridCell(x, 3)].position = Vector2(float(x), 1.0f);
    for (int step = 0; step < 200; ++step) mWorld->_updateCoalDots(kStep);
    const std::vector<const Particle*> smoke = live(*mWorld->mEffectParticles);
    const std::vector<const Particle*> glow = live(*mWorld->mCoalGlowParticles);
    ASSERT_GT(smoke.size(), 0u);
    // Equal counts are needed before the two lists can be walked together: entry i of one is taken
    // as the partner of entry i of the other.
    ASSERT_EQ(smoke.size(), glow.size());
    for (size_t i = 0; i < smoke.size(); ++i) {
        const Particle& s = *smoke[i];
        const Particle& g = *glow[i];
        EXPECT_TRUE(s.mTextureIndex == 72 || s.mTextureIndex == 73);
        EXPECT_FALSE(s.mUserFlag);
        EXPECT_GE(s.mSize.X, 0.5f);
        EXPECT_LE(s.mSize.X, 0.75f);
        // The glow shrinks as it fades: smoke of size 0.5 has a glow that starts at 7.5 and ends
        // at 3.
        EXPECT_FLOAT_EQ(15.0f * s.mSize.X, g.mSize.X);
        EXPECT_FLOAT_EQ(6.0f * s.mSize.X, g.mEndSize.X);
        // The glow goes out a quarter of a second before its smoke, so it is never left behind
        // alone.
        EXPECT_FLOAT_EQ(s.mLifeTime - 0.25f, g.mLifeTime);
        EXPECT_EQ(s.mPos, g.mPos);
        // A particle's speed is held as the distance between its old and present positions, so
        // this difference is the rise per step.
        EXPECT_NEAR(0.025f, s.mPos.Y - s.mOldPos.Y, 1e-6f);
    }
}

TEST_F(WorldAmbientTest, AlgaeGrowsInWithTheBounceCurveThenSways) {
    // A straight line from (0, 0) to (1, 1) returns its input, which lets the expected sizes be
    // worked out by hand.
    Quendal::LinearCurve* bounce = new Quendal::LinearCurve();
    bounce->addCurveKey(Quendal::CurveKey(0.0f, 0.0f));
    bounce->addCurveKey(Quendal::CurveKey(1.0f, 1.0f));
    bounce->computeTangents();
    mWorld->mBounceCurve = Quendal::SharedPtr<Quendal::Curve>(bounce);

    World::AlgaeDot& dot = mWorld->mAlgaeDots[GridCell(2, 2)];
    dot.angle = 0.5f;
    dot.angle2 = 0.5f;
    // The first two scale entries are the full size the dot grows to; the update writes the
    // present size into entries 2 and 3.
    dot.scale[0] = dot.scale[1] = 2.0f;
    dot.phase = 0.0f;
    dot.speed = 0.01f;
    // While the dot grows, the step's time is added to its phase and the curve is read at twice
    // the phase, so growth takes half a second. Here the phase becomes 0.1, the curve gives 0.2,
    // and the size is 0.4 of the full 2.
    mWorld->_updateAlgaeDots(0.1f);
    EXPECT_NEAR(0.1f, dot.phase, 1e-6f);
    EXPECT_NEAR(2.0f * 0.2f, dot.scale[2], 1e-5f);
    EXPECT_NEAR(2.0f * 0.2f, dot.scale[3], 1e-5f);

    // Grown: the step's time no longer counts, only the dot's own speed; it
    // sways only with the rocking curve loaded.
    dot.phase = 0.5f;
    // From phase 0.5 on, the dot's speed of 0.01 is added in place of the 0.1 step, giving 0.51
    // rather than 0.6. With no rocking curve the angle stays put.
    mWorld->_updateAlgaeDots(0.1f);
    EXPECT_NEAR(0.51f, dot.phase, 1e-6f);
    EXPECT_EQ(0.5f, dot.angle2);
    mWorld->mRockingCurve = mWorld->mBounceCurve;
    mWorld->_updateAlgaeDots(0.1f);
    // The second grown update brings the phase to 0.52, and the sway is measured from the resting
    // angle: 0.5 + 0.75 * sin(0.52) is about 0.873.
    EXPECT_NEAR(0.5f + 0.75f * std::sin(0.52f), dot.angle2, 1e-5f);
}

TEST_F(WorldAmbientTest, CollectedBurstComesTwoStepsAfterTheCollection) {
    mWorld->mCollectedPos = Vector2(2.0f, 3.0f);
    // The state counts down by one per call: the first call only takes 2 to 1, the second releases
    // the burst and sets -1, and from then on calls add nothing.
    mWorld->mCollectedState = 2;
    mWorld->_updateCollectedBurst();
    EXPECT_EQ(0, mWorld->mEffectParticles->mCount);
    EXPECT_EQ(1, mWorld->mCollectedState);
    mWorld->_updateCollectedBurst();
    EXPECT_EQ(-1, mWorld->mCollectedState);
    const std::vector<const Particle*> burst = live(*mWorld->mEffectParticles, 36);
    ASSERT_EQ(10u, burst.size());
    for (int k = 0; k < 10; ++k) {
        const Particle& p = *burst[size_t(k)];
        // Ten directions 36 degrees apart, in the order the particles were added. Particle 0
        // leaves along +X and particle 5, at about 3.1416 radians, along -X, both at 0.8 per step.
        const float a = float(k) * 0.628319f;
        EXPECT_NEAR(0.8f * std::cos(a), (p.mPos - p.mOldPos).X, 1e-5f);
        EXPECT_NEAR(0.8f * std::sin(a), (p.mPos - p.mOldPos).Y, 1e-5f);
        EXPECT_TRUE(p.mUserFlag);
    }
    mWorld->_updateCollectedBurst();
    EXPECT_EQ(10, mWorld->mEffectParticles->mCount);
}

TEST_F(WorldAmbientTest, LitBombsSparkExceptInTheVillainsStory) {
    for (int storyline : {TK::SL_Tovik, TK::SL_Zorb, TK::SL_Agents}) {
        SCOPED_TRACE(storyline);
        Tovik::GameSettings::currentStoryline = storyline;
        // A fresh set for each storyline, so sparks left from an earlier pass cannot hide that the
        // villain's story adds none. The new set must be in place before the next update uses the
        // pointer.
        delete mWorld->mEffectParticles;
        mWorld->mEffectParticles = new ParticleSet(200);
        InteractiveObject* bomb = addObject(Vector2(1.0f, 2.0f));
        mWorld->mBombs = {reinterpret_cast<Tovik::Bomb*>(bomb)};
        for (int step = 0; step < 30; ++step) mWorld->_addBombSparks();
        const std::vector<const Particle*> sparks = live(*mWorld->mEffectParticles);
        if (storyline == TK::SL_Zorb) {
            EXPECT_TRUE(sparks.empty());
        } else {
            ASSERT_FALSE(sparks.empty());
            EXPECT_EQ(Vector2(1.0f, 2.0f), sparks[0]->mPos);
            // The old position lies 0.35 below the new one, so the spark starts out moving
            // upwards.
            EXPECT_NEAR(-0.35f, sparks[0]->mOldPos.Y - 2.0f, 1e-5f);
        }
    }
}

// In steps of 1/8 s a flash comes at steps 1, 3 (past 1/3 s) and 6 (past
// 2/3 s), on the switch and on each driven object that pulses.
TEST_F(WorldAmbientTest, SwitchFlashesThreeTimesThenIsForgotten) {
    Tovik::Switch* key = new Tovik::Switch(Vector2(0.0f, 0.0f), 0.0f, Vector2(1.0f, 1.0f));
    mWorld->mObjects.push_back(key);
    InteractiveObject* pulsing = addObject(Vector2(3.0f, 0.0f));
    InteractiveObject* quiet = addObject(Vector2(6.0f, 0.0f));
    InteractiveObject* pulsingToo = addObject(Vector2(9.0f, 0.0f));
    // A NoPulse value other than zero keeps an object dark. The value 0 on the third object must
    // act as if the property were absent, so merely having the key is not enough.
    quiet->mProperties.setValueForKey("NoPulse", Quendal::Property(1));
    pulsingToo->mProperties.setValueForKey("NoPulse", Quendal::Property(0));
    for (InteractiveObject* driven : {pulsing, quiet, pulsingToo}) key->connectObject(driven);
    // A default entry in the map is what starts the flashing; the update removes it once the run
    // is over.
    mWorld->mSwitchAnims[key] = World::SwitchAnimInfo();

    std::vector<int> flashSteps;
    int seen = 0;
    for (int step = 1; step <= 8; ++step) {
        mWorld->_updateSwitchFlashes(0.125f);
        const std::vector<const Particle*> flashes = live(*mWorld->mEffectParticles, 51);
        if (int(flashes.size()) > seen) {
            // Three at a time: the switch, the object without the property and the one with
            // NoPulse 0.
            EXPECT_EQ(seen + 3, int(flashes.size()));
            flashSteps.push_back(step);
        }
        seen = int(flashes.size());
        // Still there after the third flash, gone the step after.
        EXPECT_EQ(step < 7 ? 1u : 0u, mWorld->mSwitchAnims.size()) << step;
    }
    EXPECT_EQ(std::vector<int>({1, 3, 6}), flashSteps);
    const std::vector<const Particle*> flashes = live(*mWorld->mEffectParticles, 51);
    std::vector<float> xs;
    // The first three flashes belong to step 1 and show the order of adding: the switch first,
    // then its driven objects in the order they were connected.
    for (int i = 0; i < 3; ++i) xs.push_back(flashes[size_t(i)]->mPos.X);
    EXPECT_EQ(std::vector<float>({0.0f, 3.0f, 9.0f}), xs);
    EXPECT_FLOAT_EQ(8.0f, flashes[0]->mSize.X);
    EXPECT_FLOAT_EQ(24.0f, flashes[0]->mEndSize.X);
    EXPECT_FALSE(flashes[0]->mUserFlag);
}

TEST_F(WorldAmbientTest, IceGlintsWaitForIceAndComeEveryQuarterSecondOnMuchIce) {
    mWorld->_updateIceGlints(0.0625f);
    EXPECT_EQ(0.0f, mWorld->mIceGlintTimer);
    // Covers half of the 400 cells, rows 0 to 9 in full: i = 45 becomes column 5, row 2.
    for (int i = 0; i < 200; ++i) mWorld->mIceParticleCells[GridCell(i % 20, i / 20)] = 1;
    std::vector<int> glintFrames;
    int seen = 0;
    // 1/16 s is exact in binary, so no rounding can move a glint to a neighbouring frame. After a
    // glint the 0.25 s wait reaches exactly 0 four frames later, which is not yet below 0, so the
    // next one comes on the fifth.
    for (int frame = 1; frame <= 20; ++frame) {
        mWorld->_updateIceGlints(0.0625f);
        if (mWorld->mTopParticles->mCount > seen) glintFrames.push_back(frame);
        seen = mWorld->mTopParticles->mCount;
    }
    // The timer falls below 0 at frame 1, then 0.25 s (five frames) later.
    EXPECT_EQ(std::vector<int>({1, 6, 11, 16}), glintFrames);
    for (const Particle* glint : live(*mWorld->mTopParticles)) {
        EXPECT_EQ(Vector2(4.0f, -4.0f), glint->mSize);
        EXPECT_FLOAT_EQ(1.2f, glint->mFadeOutTime);
        EXPECT_GE(glint->mTextureIndex, 69);
        EXPECT_LE(glint->mTextureIndex, 71);
        EXPECT_FALSE(glint->mUserFlag);
        // Going from position to cell and back must return the same point, which shows that a
        // glint sits exactly on the position of an ice cell.
        const GridCell cell = mWorld->mGrid->getCellForPos(glint->mPos);
        EXPECT_EQ(1u, mWorld->mIceParticleCells.count(cell));
        EXPECT_EQ(mWorld->mGrid->getCellPos(cell), glint->mPos);
    }
}

// A blowing streak wobbles until half its life, then curls to the side its
// emitter chose, 1.175 times tighter each frame; its motion turns by the
// turn angle and its trail follows it.
TEST_F(WorldAmbientTest, BlowingStreaksCurlToTheirSideAfterHalfTheirLife) {
    for (int side : {0, 1, 2}) {
        SCOPED_TRACE(side);
        Quendal::RibbonParticleSet<10>& ribbons = *mWorld->mBlowRibbons;
        int index = -1;
        ASSERT_TRUE(ribbons.addParticle(1.0f, Vector2(0.0f, 0.0f), Vector2(-0.1f, 0.0f), 0.0f, Vector2(1.0f, 1.0f),
                                        Vector2(), Vector2(), 1.0f, 0.0f, 36, index));
        Quendal::RibbonParticle<10>& p = ribbons.mParticles[size_t(index)];
        // The side is normally chosen by the emitter; setting it by hand makes each of the three
        // cases certain.
        p.mCurlMode = side;
        float previousTurn = 0.0f;
        // Frames of 1/8 s: life 0.875, 0.75, 0.625, then half of it at frame 4.
        for (int frame = 1; frame <= 7; ++frame) {
            // Motion and trail head are copied before the update because it overwrites both.
            // Afterwards the head must be the new position and the former head must have moved to
            // entry 1.
            const Vector2 before = p.mPos - p.mOldPos;
            const Vector2 trail0 = p.mTrail[0];
            mWorld->_updateWindRibbons(0.125f);
            const Vector2 after = p.mPos - p.mOldPos;
            const float turned = std::atan2(after.Y, after.X) - std::atan2(before.Y, before.X);
            EXPECT_NEAR(p.mCurl, turned, 1e-4f);
            EXPECT_EQ(p.mPos, p.mTrail[0]);
            EXPECT_EQ(trail0, p.mTrail[1]);
            if (frame <= 3) {
                // The wobble is taken from the life left after the update: at frame 1 that is
                // 0.875, which gives a turn of about 0.0185 radians.
                EXPECT_NEAR(0.035f * std::sin(15.0f * p.mLife), p.mCurl, 1e-6f);
            } else if (frame == 4) {
                // Side 1 goes straight, side 0 turns clockwise, side 2 counter-clockwise.
                const float c = p.mCurl / 1.175f;
                const float size = std::fabs(c);
                EXPECT_EQ(side == 1 ? 0.0f : (side == 0 ? -size : size), c);
                EXPECT_TRUE(side == 1 || (size >= 0.15f && size <= 0.225f)) << c;
            } else {
                EXPECT_NEAR(previousTurn * 1.175f, p.mCurl, 1e-6f);
            }
            previousTurn = p.mCurl;
        }
        // Frees the particle while it still has life left, so the next side starts with an empty
        // set.
        ribbons.removeParticle(index);
    }
}

TEST_F(WorldAmbientTest, SuckingStreaksOnlyWobbleAndDieWithTheirLife) {
    Quendal::RibbonParticleSet<10>& ribbons = *mWorld->mSuckRibbons;
    int index = -1;
    ASSERT_TRUE(ribbons.addParticle(1.0f, Vector2(0.0f, 0.0f), Vector2(0.0f, -0.1f), 0.0f, Vector2(1.0f, 1.0f),
                                    Vector2(), Vector2(), 1.0f, 0.0f, 36, index));
    Quendal::RibbonParticle<10>& p = ribbons.mParticles[size_t(index)];
    // Frames 4 to 7 lie in the second half of the life, where a blowing streak would curl; here
    // the same sine must still hold.
    for (int frame = 1; frame <= 7; ++frame) {
        mWorld->_updateWindRibbons(0.125f);
        EXPECT_NEAR(0.035f * std::sin(15.0f * p.mLife), p.mCurl, 1e-6f);
    }
    // Seven frames of 1/8 s leave 0.125 of the life of 1; the eighth uses it up, and the update
    // itself removes the streak.
    mWorld->_updateWindRibbons(0.125f);
    EXPECT_EQ(0, ribbons.mCount);
}

}  // namespace
