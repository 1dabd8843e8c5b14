/*
 * Checks that a character source lends out characters backed by the actors of the shared
 * CharacterManager, by acting through the source or the character and then looking at the
 * manager's actor with the same id. The manager outlives each test, so teardown has to remove both
 * ids or a later createActor() would be refused. The tests cover creating and removing, an actor
 * that the manager drops by itself, and loading, placing and animating a fixture character.
 */
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Utilities/Logger.h"
#include "World/SkeletonCharacters.h"
#include "support/ContentFolder.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

using namespace Tovik;
using Quendal::CharacterManager;
using Quendal::SkeletonActor;
using Quendal::Vector2;

namespace {

// Ids of their own, so that nothing else in the process holds them.
const int kId = 9100;
const int kOtherId = 9101;

// The critter of the test fixtures stands in for a story character.
class SkeletonCharactersTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // The threshold is static and shared by the whole process, so the old value is saved here
        // and put back in TearDown().
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    }
    void TearDown() override {
        // Runs for both ids in every test, even when the id was never created or is already gone,
        // so removing an absent actor has to be harmless.
        mSource.removeActor(kId);
        mSource.removeActor(kOtherId);
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
        TestSupport::GLTest::TearDown();
    }

    // Asks the manager directly, past the source, so that the two can be compared.
    static SkeletonActor* managed(int id) { return CharacterManager::getInstancePtr()->getSkeletonActorWithID(id); }

    // The critter's files, served only while the test runs.
    TestSupport::ContentFolder mFixtures{TOVIK_TEST_FIXTURES, 0};
    // Declared after mFixtures, so it is destroyed before the fixture files are withdrawn.
    SkeletonCharacterSource mSource;
    int mSeverity = 0;
};

TEST_F(SkeletonCharactersTest, CharactersAreTheManagersActorsUnderTheirIds) {
    EXPECT_EQ(mSource.getActor(kId), nullptr);
    WorldCharacter* character = mSource.createActor(kId);
    ASSERT_NE(character, nullptr);
    ASSERT_NE(managed(kId), nullptr);
    EXPECT_EQ(mSource.getActor(kId), character) << "the same character for the same actor";
    EXPECT_EQ(mSource.createActor(kId), nullptr) << "an id holds one actor";

    mSource.removeActor(kId);
    EXPECT_EQ(managed(kId), nullptr);
    EXPECT_EQ(mSource.getActor(kId), nullptr);
}

// A flush between levels drops the actors behind the source's back; the
// source then answers for the actors that exist, not the ones it lent.
TEST_F(SkeletonCharactersTest, ActorRemovedByTheManagerIsNotLentAgain) {
    ASSERT_NE(mSource.createActor(kOtherId), nullptr);
    ASSERT_TRUE(CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kOtherId));
    EXPECT_EQ(mSource.getActor(kOtherId), nullptr);
}

TEST_F(SkeletonCharactersTest, CharacterLoadsPlacesAndPlaysItsActor) {
    WorldCharacter* character = mSource.createActor(kId);
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->loadSkeletonWithAnimationDescriptions("CRITTER", "/Actors/critter.skeleton",
                                                                 "/AnimationLists/critter.xml"));
    // This is the actor behind the character, so what is asked of the character can be read back
    // here.
    SkeletonActor* actor = managed(kId);
    character->init(Vector2(3.0f, 4.0f), "Couch", Vector2(0.5f, 0.5f), false);
    EXPECT_FLOAT_EQ(actor->getSkeleton()->getLocalPosition().X, 3.0f);
    EXPECT_NE(actor->getSceneMask(), 0u);

    // The group is asked for by name and "Sit" is what it yields; the true makes it loop, as the
    // playback mode below shows.
    character->playAnimationFromGroup("Lounge", true);
    EXPECT_EQ(actor->getCurrentAnimationName(), "Sit");
    const Quendal::Animation* playing = actor->getSkeleton()->getAnimationManager().getCurrentAnimation();
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->getPlaybackMode(), Quendal::APM_LOOP);

    character->playAnimation("Bow", 0.0f, Quendal::APM_ONCE, 1, false);
    EXPECT_EQ(actor->getCurrentAnimationName(), "Bow");
    character->update(0.1f);

    // The skeleton path is the one that loaded above, so it is the missing animation list that
    // makes this load fail.
    WorldCharacter* lost = mSource.createActor(kOtherId);
    EXPECT_FALSE(lost->loadSkeletonWithAnimationDescriptions("LOST", "/Actors/critter.skeleton",
                                                             "/AnimationLists/nowhere.xml"));
}

}  // namespace
