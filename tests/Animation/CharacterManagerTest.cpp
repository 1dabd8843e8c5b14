/*
 * Checks a registry that creates actors under numeric ids, hands out plain pointers to them and
 * deletes them on removal or flush. The registry is a single shared instance, so its contents
 * would carry over from one test to the next unless it is emptied around each one. A pointer
 * obtained from it must not be used once its id has been removed or flushed.
 */
#include "Animation/SkeletalAnimation/CharacterManager.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"

#include <gtest/gtest.h>

using namespace Quendal;

namespace {

class CharacterManagerTest : public ::testing::Test {
protected:
    void SetUp() override { registry()->flush(); }
    void TearDown() override { registry()->flush(); }

    static CharacterManager* registry() { return CharacterManager::getInstancePtr(); }
};

TEST_F(CharacterManagerTest, KeepsActorsByIdAndRefusesATakenId) {
    EXPECT_EQ(registry(), CharacterManager::getInstancePtr());
    SkeletonActor* hero = registry()->createSkeletonActorWithID(1000);
    ASSERT_NE(nullptr, hero);
    EXPECT_FALSE(hero->isLoaded());
    EXPECT_EQ(nullptr, hero->getSkeleton());
    SkeletonActor* villain = registry()->createSkeletonActorWithID(1001);
    ASSERT_NE(nullptr, villain);
    EXPECT_NE(hero, villain);

    // A taken id yields null, not the existing actor, so a caller has to look that one up
    // separately.
    EXPECT_EQ(nullptr, registry()->createSkeletonActorWithID(1000));
    EXPECT_EQ(hero, registry()->getSkeletonActorWithID(1000)) << "the first registration stays";
    EXPECT_EQ(villain, registry()->getSkeletonActorWithID(1001));
    EXPECT_EQ(nullptr, registry()->getSkeletonActorWithID(1002));
}

TEST_F(CharacterManagerTest, RemovingAndFlushingDeleteActorsAndFreeTheirIds) {
    EXPECT_FALSE(registry()->flush()) << "nothing to flush";
    registry()->createSkeletonActorWithID(1);
    registry()->createSkeletonActorWithID(2);

    // The result tells whether the id was registered; a miss leaves the other actors in place.
    EXPECT_FALSE(registry()->removeSkeletonActorWithID(3));
    EXPECT_NE(nullptr, registry()->getSkeletonActorWithID(1));
    EXPECT_TRUE(registry()->removeSkeletonActorWithID(1));
    EXPECT_EQ(nullptr, registry()->getSkeletonActorWithID(1));
    EXPECT_FALSE(registry()->removeSkeletonActorWithID(1));
    EXPECT_NE(nullptr, registry()->createSkeletonActorWithID(1)) << "ids are reusable";

    // The sanitizer reports any actor the registry fails to delete.
    EXPECT_TRUE(registry()->flush());
    // Id 1 was registered again above, so this flush has two actors to delete.
    EXPECT_EQ(nullptr, registry()->getSkeletonActorWithID(1));
    EXPECT_EQ(nullptr, registry()->getSkeletonActorWithID(2));
    EXPECT_NE(nullptr, registry()->createSkeletonActorWithID(2));
}

}  // namespace
