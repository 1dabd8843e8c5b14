#include "SkeletonActorTestSupport.h"

#include "Animation/Animation.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace Quendal;
using SkeletonActorTestSupport::SkeletonActorTest;

namespace {

const double kHeard = 0.01;
const double kSilent = 1e-3;

// The first seed from 1 on whose first rand() modulo divisor gives wanted.
unsigned seedGiving(int divisor, int wanted) {
    for (unsigned seed = 1;; ++seed) {
        std::srand(seed);
        if (std::rand() % divisor == wanted) return seed;
    }
}

TEST_F(SkeletonActorTest, WaveShowsItsPropStartsItsEmitterAndRingsAtItsMarker) {
    initSound();
    SkeletonActor* actor = placedCritter("Stage");
    ParticleEmitter* puff = actor->getEmitters()[0];

    // Began: the bell shows and rings; the emitter starts with five bursts.
    // The list's emitter 4 and prop "gong" do not exist and are skipped.
    testing::internal::CaptureStderr();
    actor->playAnimation("Wave", 0.0f, APM_ONCE, 0, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("emitter 4 of 1")) << log;
    ASSERT_EQ(1u, actor->getActiveProps().count("bell"));
    SkeletonActor::Prop* bell = actor->getProps().at("bell");
    EXPECT_TRUE(bell->sprite->mVisible);
    ASSERT_TRUE(bell->sprite->getCurrentAnimation());
    EXPECT_EQ("ring", bell->sprite->getCurrentAnimation()->getName());
    EXPECT_TRUE(bell->sprite->getCurrentAnimation()->isPlaying());
    EXPECT_EQ(SpriteAnimation::PM_LOOP, bell->sprite->getCurrentAnimation()->mPlaybackMode);
    EXPECT_EQ(3, bell->relativeLayer);
    EXPECT_TRUE(puff->mActive);
    EXPECT_EQ(5, puff->mBurstsLeft);
    EXPECT_LT(level(), kSilent);

    // The marker at 0.5 s plays group 7; the emitter spends its bursts.
    actor->update(0.6f);
    EXPECT_GT(level(), kHeard);
    EXPECT_EQ(5, puff->mParticles.mCount);
    EXPECT_EQ(0, puff->mBurstsLeft);

    // Finished: its action plays IdleA, which drops the bell (not a scene
    // prop) and stops the emitter; the scene's hat stays.
    actor->update(0.5f);
    EXPECT_EQ("IdleA", actor->getCurrentAnimationName());
    EXPECT_EQ(0u, actor->getActiveProps().count("bell"));
    EXPECT_EQ(1u, actor->getActiveProps().count("prop1"));
    EXPECT_FALSE(puff->mActive);
}

TEST_F(SkeletonActorTest, MirroredActorTurnsItsEmittersGravityOnce) {
    SkeletonActor* actor = critter();
    actor->init(Vector2(), "Stage", Vector2(1.0f, 1.0f), true);
    ParticleEmitter* puff = actor->getEmitters()[0];
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; ++i) {
        actor->playAnimation("Wave", 0.0f, APM_ONCE, 0, false);
        EXPECT_TRUE(puff->mFlipped) << i;
        EXPECT_FLOAT_EQ(-1.0f, puff->mGravityScale) << i;
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(SkeletonActorTest, FirstPassSoundsStopAtTheFirstLoop) {
    initSound();
    struct Case {
        SkeletonActor::AnimationSoundState state;
        bool heardOnFirstPass;
        bool heardAfterLoop;
    } cases[] = {{SkeletonActor::AS_SOUND_ON, true, true},
                 {SkeletonActor::AS_SOUND_FIRST_PASS, true, false},
                 {SkeletonActor::AS_SOUND_OFF, false, false}};
    SkeletonActor* actor = placedCritter("Stage");
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        actor->playAnimation("Wave", c.state, 0.0f, APM_LOOP, -1, false);
        actor->update(0.6f);  // passes the marker at 0.5
        EXPECT_EQ(c.heardOnFirstPass, level() > kHeard) << c.state;
        silence();
        actor->update(0.5f);  // loops
        EXPECT_EQ(AET_LOOPED, actor->getLastEvent());
        actor->update(0.5f);  // the marker again
        EXPECT_EQ(c.heardAfterLoop, level() > kHeard) << c.state;
        silence();
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(SkeletonActorTest, SoundFilesPlayAndFaultyListsAreHandledInAnOrderlyWay) {
    initSound();
    const std::string list = mSounds / "extra.xml";
    std::ofstream(list) << "<AnimationList baseAnimationList=\"/AnimationLists/critter.xml\">"
                           "<Groups><Group name=\"Frozen\"><NextAnimationGroup name=\"Idle\" probability=\"0\"/>"
                           "</Group></Groups><Animations>"
                           "<Animation armatureName=\"hop\"><Groups><Group name=\"Frozen\"/></Groups></Animation>"
                           "<Animation armatureName=\"bow\"><Events><Event type=\"began\">"
                           "<AnimationAction animation=\"Bow\" isSpecific=\"1\"/></Event></Events></Animation>"
                           "<Animation armatureName=\"sit\"><Events><Event type=\"began\">"
                           "<SoundAction soundFile=\""
                        << (mSounds / "tone.wav")
                        << "\"/><SoundAction soundFile=\"../escape.wav\"/><SoundAction/><PropAction/>"
                           "<AnimationAction/><EmitterAction/><Unknown/></Event></Events></Animation></Animations>"
                           "<Props><Prop name=\"tail\" sprite=\"/Actors/hat.sprite\" type=\"skeleton\" bone=\"tail\"/>"
                           "<Prop name=\"out\" sprite=\"/../hat.sprite\"/></Props></AnimationList>";
    testing::internal::CaptureStderr();
    SkeletonActor* actor = critter(list);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(actor->isLoaded());
    EXPECT_NE(std::string::npos, log.find("no bone \"tail\"")) << log;
    EXPECT_NE(std::string::npos, log.find("[/../hat.sprite] refused")) << log;
    EXPECT_EQ(0u, actor->getProps().count("tail"));
    EXPECT_EQ(0u, actor->getProps().count("out"));
    ASSERT_EQ(1u, actor->getAnimationTable().at("Sit").events.at(AET_BEGAN).size());

    actor->init(Vector2(), "Couch", Vector2(1.0f, 1.0f), false);
    actor->playAnimation("Sit", SkeletonActor::AS_SOUND_ON, 0.0f, APM_ONCE, 0, false);
    EXPECT_GT(level(), kHeard);
    silence();
    actor->playAnimation("Sit", SkeletonActor::AS_SOUND_OFF, 0.0f, APM_ONCE, 0, false);
    EXPECT_LT(level(), kSilent);

    // Follow-ups without weight are skipped; Hop's other group still follows up.
    actor->init(Vector2(), "Garden", Vector2(1.0f, 1.0f), false);
    std::srand(seedGiving(2, 0));
    testing::internal::CaptureStderr();
    actor->playAnimation("Hop", 0.0f, APM_ONCE, 0, false);
    actor->update(0.3f);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("have no weight"));
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Idle"));

    // Bow starts itself whenever it begins: the nesting is cut off.
    testing::internal::CaptureStderr();
    actor->playAnimation("Bow", 0.0f, APM_ONCE, 0, false);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("too many nested events"));
    EXPECT_EQ("Bow", actor->getCurrentAnimationName());
}

TEST_F(SkeletonActorTest, FollowUpGroupIsDrawnByWeight) {
    SkeletonActor* actor = placedCritter("Garden");
    // IdleA belongs to Idle, followed by Idle (weight 3) or Fidget (weight 1).
    std::srand(11);
    const int drawn = std::rand() % 4;
    const int member = std::rand() % 3;  // IdleA, IdleB, or Sit (outside the garden: drawn again)
    std::srand(11);
    actor->playAnimation("IdleA", 0.0f, APM_ONCE, 0, false);
    actor->update(0.6f);
    if (drawn == 3) {
        EXPECT_EQ("Hop", actor->getCurrentAnimationName());
    } else if (member != 2) {
        EXPECT_EQ(member == 0 ? "IdleA" : "IdleB", actor->getCurrentAnimationName());
    }

    std::map<std::string, int> counts;
    std::srand(12);
    const int trials = 400;
    for (int i = 0; i < trials; ++i) {
        actor->playAnimation("IdleA", 0.0f, APM_ONCE, 0, false);
        actor->update(0.6f);
        ++counts[actor->getCurrentAnimationName()];
    }
    EXPECT_NEAR(0.25, counts["Hop"] / double(trials), 0.06);
    EXPECT_EQ(0, counts["Sit"]) << "Sit is not in the garden";
    EXPECT_GT(counts["IdleA"], 0);
    EXPECT_GT(counts["IdleB"], 0);
}

TEST_F(SkeletonActorTest, NoneAsFollowUpPlaysNothing) {
    // Hop belongs to Fidget, followed by Idle or "none" with equal weight.
    SkeletonActor* actor = placedCritter("Garden");
    struct Case {
        int drawn;
        bool playsNext;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        std::srand(seedGiving(2, c.drawn));
        actor->playAnimation("Hop", 0.0f, APM_ONCE, 0, false);
        actor->update(0.3f);
        EXPECT_EQ(c.playsNext, actor->getCurrentAnimationName() != "Hop") << c.drawn;
        EXPECT_EQ(c.playsNext, manager(actor).isCurrentAnimationPlaying()) << c.drawn;
    }
}

TEST_F(SkeletonActorTest, FinishedEventEndingInAnimationSkipsTheFollowUpGroup) {
    // Wave and Bow both belong to Show, followed by Idle looping twice. Wave
    // ends with an animation action (IdleA, once); Bow ends with a sound.
    SkeletonActor* actor = placedCritter("Stage");
    testing::internal::CaptureStderr();
    actor->playAnimation("Wave", 0.0f, APM_ONCE, 0, false);
    actor->update(1.1f);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("IdleA", actor->getCurrentAnimationName());
    EXPECT_EQ(APM_ONCE, manager(actor).getCurrentAnimation()->getPlaybackMode());

    actor->playAnimation("Bow", 0.0f, APM_ONCE, 0, false);
    actor->update(0.6f);
    EXPECT_TRUE(actor->isCurrentAnimationMemberOfGroup("Idle"));
    EXPECT_NE("Sit", actor->getCurrentAnimationName());
    EXPECT_EQ(APM_LOOP, manager(actor).getCurrentAnimation()->getPlaybackMode());
    EXPECT_EQ(2, manager(actor).getCurrentAnimation()->getLoopsRemaining());
}

TEST_F(SkeletonActorTest, GroupPlayKeepsToTheSceneAndFallsBackToTheCurrentAnimation) {
    SkeletonActor* actor = placedCritter("Garden");
    std::map<std::string, int> counts;
    for (int i = 0; i < 60; ++i) {
        actor->playAnimationFromGroup("Idle", APM_LOOP, -1, false);
        ++counts[actor->getCurrentAnimationName()];
    }
    EXPECT_EQ(0, counts["Sit"]);
    EXPECT_GT(counts["IdleA"], 0);
    EXPECT_GT(counts["IdleB"], 0);

    // Show's members are both on stage: after eleven candidates the current
    // animation plays again. Lounge's only member is on the couch: one draw
    // and the same fallback at once.
    struct Case {
        const char* group;
        int draws;  // -1: not counted
    } cases[] = {{"Show", -1}, {"Lounge", 1}};
    for (const Case& c : cases) {
        actor->playAnimation("IdleB", 0.0f, APM_ONCE, 0, false);
        actor->update(0.2f);
        std::srand(9);
        actor->playAnimationFromGroup(c.group, APM_LOOP, 3, false);
        const int next = std::rand();
        EXPECT_EQ("IdleB", actor->getCurrentAnimationName()) << c.group;
        EXPECT_FLOAT_EQ(0.0f, manager(actor).getCurrentAnimation()->getTime()) << c.group;
        EXPECT_EQ(APM_LOOP, manager(actor).getCurrentAnimation()->getPlaybackMode()) << c.group;
        if (c.draws > 0) {
            std::srand(9);
            for (int i = 0; i < c.draws; ++i) std::rand();
            EXPECT_EQ(std::rand(), next) << c.group;
        }
    }

    testing::internal::CaptureStderr();
    actor->playAnimationFromGroup("Dance", APM_ONCE, 0, false);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no animation group \"Dance\""));
    EXPECT_EQ("IdleB", actor->getCurrentAnimationName());
}

TEST_F(SkeletonActorTest, CrossFadesBetweenAnimationsThatAllowIt) {
    // IdleA holds the head at 0.4, IdleB at 1.2.
    SkeletonActor* actor = placedCritter("Garden");
    actor->playAnimation("IdleA", 0.0f, APM_LOOP, -1, false);
    actor->update(0.1f);
    EXPECT_FLOAT_EQ(0.4f, headAngle(actor));

    // Half-way through the half-second fade the head is half-way.
    actor->playAnimation("IdleB", 0.0f, APM_LOOP, -1, true);
    ASSERT_NE(nullptr, manager(actor).getFadingAnimation());
    actor->update(0.25f);
    EXPECT_NEAR(0.8f, headAngle(actor), 1e-4);
    actor->update(0.3f);  // ends the fade
    EXPECT_EQ(nullptr, manager(actor).getFadingAnimation());
    actor->update(0.1f);
    EXPECT_NEAR(1.2f, headAngle(actor), 1e-4);

    // From a group: IdleB fades into IdleA.
    std::srand(seedGiving(3, 0));
    actor->playAnimationFromGroup("Idle", APM_LOOP, -1, true);
    EXPECT_EQ("IdleA", actor->getCurrentAnimationName());
    actor->update(0.25f);
    EXPECT_NEAR(0.8f, headAngle(actor), 1e-4);

    // Wave's list entry forbids fading into it.
    testing::internal::CaptureStderr();
    actor->playAnimation("Wave", 0.0f, APM_ONCE, 0, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, manager(actor).getFadingAnimation());
}

}  // namespace

namespace {

// One world unit per pixel, origin in the middle of the 256 x 256 target, y up.
uint32_t pixelAt(float x, float y) { return TestSupport::GLTestContext::readPixel(128 + int(x), 128 + int(y)); }

int litPixels() {
    const std::vector<uint8_t> rgba = TestSupport::GLTestContext::readPixels(0, 0, 256, 256);
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
    return lit;
}

TEST_F(SkeletonActorTest, DrawsPropsAndEmittersOnlyWhenAsked) {
    GraphicsGL::getState();
    GraphicsGL::invalidateTextureBindings();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Vector2 centre(0.0f, 0.0f), size(256.0f, 256.0f);
    SpriteBatch::setCameraProjectionMatrix(centre, size);

    // Eight times larger: the hand is at (48, 32) and the bell on it 32 x 32.
    SkeletonActor* actor = critter();
    actor->init(Vector2(), "Stage", Vector2(8.0f, 8.0f), false);
    testing::internal::CaptureStderr();
    actor->playAnimation("Wave", 0.0f, APM_ONCE, 0, false);
    testing::internal::GetCapturedStderr();
    actor->update(0.15f);  // one burst of the emitter

    SpriteBatch batch;
    struct Case {
        bool props;
        bool emitters;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    std::vector<int> lit;
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        batch.start(SpriteBatch::BM_IMMEDIATE_LAYERED);
        actor->draw(&batch, c.props, c.emitters);
        batch.flush();
        lit.push_back(litPixels());
        // The bell rings on its second (green) frame by now.
        const bool green = pixelAt(48.0f, 32.0f) == TestSupport::rgba(0, 255, 0, 255);
        EXPECT_EQ(c.props, green) << c.props << c.emitters << std::hex << " " << pixelAt(48.0f, 32.0f);
    }
    EXPECT_EQ(0, lit[0]) << "the critter's skeleton has no sprites of its own";
    EXPECT_GE(lit[1], 32 * 32 + 4 * 4) << "the bell and the scene's hat";
    EXPECT_GT(lit[2], 0) << "the emitter's particle";
}

}  // namespace
