#include "GoalObjectsTestSupport.h"

#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "World/GameConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kPortalStep = 1.0f / 60.0f;

// A portal with a guide (foreground 0) and a beam (1), and its doors made
// as a level would: each with a frame, a door that opens and closes, a zorb
// door, a grid of lights and one generator of its own. The portal never
// deletes its doors; the fixture does, as the world would.
class PortalTest : public StorylineTest {
protected:
    void make(int doors) {
        mPortal.reset(new Portal(Vector2(10, 20), 0.0f, Vector2(1, 1)));
        addForeground(*mPortal, Vector2(0, 3));
        addForeground(*mPortal, Vector2(0, 0), {"IDLE", "DEFAULT"});
        mPortal->setProperties(props({{"NumberDoors", std::to_string(doors)},
                                      {"DoorGuideSpriteIndex", "0"},
                                      {"BeamSpriteIndex", "1"}}));
        mPortal->_initFinished();
        for (Door* door : mPortal->mDoors) {
            mDoors.emplace_back(door);
            addForeground(*door, Vector2());
            addForeground(*door, Vector2(), {"CLOSED", "OPEN"});
            addForeground(*door, Vector2(), {"IDLE", "CLOSED"});
            addForeground(*door, Vector2(-2, 5));
            addForeground(*door, Vector2(2, -5));
            door->setProperties(props({{"DoorFrameIndex", "0"}, {"DoorSpriteIndex", "1"},
                                       {"ZorbDoorSpriteIndex", "2"}, {"LightUpperLeft", "3"},
                                       {"LightLowerRight", "4"}}));
            mGenerators.emplace_back(new Generator(Vector2(), 0.0f, Vector2(1, 1)));
            mGenerators.back()->setProperties(props({{"AllowedFluids", "water"}}));
            door->addGenerator(mGenerators.back().get());
        }
    }
    void feed(int door) { mGenerators[size_t(door)]->addParticles(TK::FT_Water, 20, 0.0f); }
    // Doors first, as the world has them after the portal.
    void step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            for (auto& door : mDoors) door->update(kPortalStep);
            mPortal->update(kPortalStep);
        }
    }

    std::unique_ptr<Portal> mPortal;
    std::vector<std::unique_ptr<Door>> mDoors;
    std::vector<std::unique_ptr<Generator>> mGenerators;
};

TEST_F(PortalTest, DoorsStandAtTheGuideAndTheBeamPlays) {
    make(2);
    ASSERT_EQ(2u, mPortal->mDoors.size());
    EXPECT_EQ(Vector2(10, 23), mPortal->mDoors[0]->getWorldPosition());
    EXPECT_FALSE(mPortal->mForegroundSprites[0].sprite->mVisible);
    EXPECT_EQ("DEFAULT", currentAnimation(mPortal->mForegroundSprites[1]));
    mPortal->hideBeamSprite();
    EXPECT_FALSE(mPortal->mForegroundSprites[1].sprite->mVisible);
}

TEST_F(PortalTest, NumberDoorsBelowOneKeepsOneDoor) {
    for (const char* number : {"0", "-2"}) {
        Portal portal(Vector2(), 0.0f, Vector2(1, 1));
        portal.setProperties(props({{"NumberDoors", number}}));
        portal._initFinished();
        ASSERT_EQ(1u, portal.mDoors.size()) << number;
        EXPECT_EQ(Vector2(0, 0), portal.mDoors[0]->getWorldPosition());
        delete portal.mDoors[0];
    }
}

// In the title story satisfied doors open one after another while another
// still waits; the last stays closed until the win opens them all, and the
// opened ones fade a second after the last opening.
TEST_F(PortalTest, TitleStoryOpensAllButTheLastSatisfiedDoorAndFadesThem) {
    storyline(TK::SL_Tovik);
    make(3);
    feed(0);
    feed(1);
    step(60);  // both light up in the same step; one opening a step
    EXPECT_TRUE(mDoors[0]->mOpened);
    EXPECT_TRUE(mDoors[1]->mOpened);
    EXPECT_FALSE(mPortal->mActive);
    step(55);
    EXPECT_EQ(Door::FS_NONE, mDoors[0]->mFadeState) << "not yet a second after the second opening";
    step(5);
    EXPECT_EQ(Door::FS_OUT, mDoors[0]->mFadeState);
    EXPECT_EQ(Door::FS_OUT, mDoors[1]->mFadeState);
    feed(2);
    step(70);
    EXPECT_TRUE(mDoors[2]->mActive);
    EXPECT_FALSE(mDoors[2]->mOpened);
    EXPECT_TRUE(mPortal->mActive);
    EXPECT_TRUE(mPortal->mComplete);
    mPortal->openAllDoors();
    EXPECT_EQ("OPEN", currentAnimation(mDoors[2]->mForegroundSprites[1]));
}

TEST_F(PortalTest, TitleStoryNeverOpensASingleDoorItself) {
    storyline(TK::SL_Tovik);
    make(1);
    feed(0);
    step(70);
    EXPECT_TRUE(mPortal->mComplete);
    EXPECT_FALSE(mDoors[0]->mOpened);
}

TEST_F(PortalTest, VillainStoryClosesEachSatisfiedDoor) {
    storyline(TK::SL_Zorb);
    make(2);
    feed(1);
    step(70);
    EXPECT_FALSE(mDoors[0]->mClosed);
    EXPECT_TRUE(mDoors[1]->mClosed);
    EXPECT_EQ("CLOSED", currentAnimation(mDoors[1]->mForegroundSprites[2]));
    EXPECT_FALSE(mPortal->mComplete);
    feed(0);
    step(70);
    EXPECT_TRUE(mDoors[0]->mClosed);
    EXPECT_TRUE(mPortal->mComplete);
}

// Complete once is complete for good.
TEST_F(PortalTest, CompleteNeverGoesBack) {
    make(1);
    feed(0);
    step(70);
    ASSERT_TRUE(mPortal->mComplete);
    mDoors[0]->mInputs[0].collected = 0;
    mDoors[0]->mLitCount = 0;
    step(2);
    EXPECT_FALSE(mDoors[0]->mActive);
    EXPECT_TRUE(mPortal->mComplete);
}

TEST_F(PortalTest, AcceptableFluidsAndOverflowAreTheDoors) {
    make(2);
    mGenerators[1]->setProperties(props({{"AllowedFluids", "steam"}}));
    EXPECT_EQ((std::set<TK::FluidType>{TK::FT_Steam, TK::FT_Water}), mPortal->getAcceptableFluids());
    mGenerators[0]->addParticles(TK::FT_Water, 27, 0.0f);
    step(1);
    EXPECT_EQ(7, mPortal->getOverflow());

    Portal empty(Vector2(), 0.0f, Vector2(1, 1));
    EXPECT_EQ(0, empty.getOverflow());
    EXPECT_TRUE(empty.getAcceptableFluids().empty());
}

TEST_F(PortalTest, DestroyedDoorLeavesThePortal) {
    make(2);
    mPortal->notifyObjectDestroyed(mDoors[0].get());
    ASSERT_EQ(1u, mPortal->mDoors.size());
    EXPECT_EQ(mDoors[1].get(), mPortal->mDoors[0]);
    feed(1);
    step(70);
    EXPECT_TRUE(mPortal->mComplete);
}

}  // namespace
