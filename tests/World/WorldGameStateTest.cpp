/*
 * Exercises the level rules and the win and lose state on a GameState built with a null world, so
 * no level has to be loaded. Each test makes its own state, sets it up through a requirement
 * string or by writing fields directly, then calls reset or update and reads the fields back.
 * Nothing is shared between tests.
 */
#include "World/GameState.h"

#include "Interactive/WaterBalloon.h"
#include "World/GameConstants.h"

#include <gtest/gtest.h>

using namespace Tovik;

namespace {

TEST(WorldGameStateTest, RequirementStringSetsItsRules) {
    GameState state(nullptr);
    std::string requirements =
        "gnomes:0x2 explosions:010 nospout:a,b noswitch:s waitforwin:0 losefluid:steam,water nofingerpop:b1 "
        "nopop:b2,b3 onlybombs ignoremixing winwait:2.5 nomakeice noray:r1 touches:3 nosteamtouchice unknown:7";
    // One call parses tokens separated by spaces, with commas splitting the lists. The
    // unrecognised "unknown:7" at the end must not disturb the rules before it.
    state.setAdditionalRequirements(requirements);
    EXPECT_EQ(state.mRequiredGnomes, 2);
    EXPECT_EQ(state.mRequiredExplosions, 8);  // leading zero: octal
    EXPECT_EQ(state.mNoSpouts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state.mNoSwitches, (std::vector<std::string>{"s"}));
    EXPECT_FALSE(state.mWaitForWin);
    // Compared as a set, so the order of the fluids in the string does not matter.
    EXPECT_EQ(state.mLoseFluids, (std::set<TK::FluidType>{TK::FT_Steam, TK::FT_Water}));
    EXPECT_EQ(state.mNoFingerPop, (std::vector<std::string>{"b1"}));
    EXPECT_EQ(state.mNoPop, (std::vector<std::string>{"b2", "b3"}));
    EXPECT_TRUE(state.mOnlyBombs);
    EXPECT_FALSE(state.mOnlyMixing);
    EXPECT_TRUE(state.mIgnoreMixing);
    EXPECT_FALSE(state.mIgnoreBombs);
    EXPECT_FLOAT_EQ(state.mWinWait, 2.5f);
    EXPECT_TRUE(state.mNoMakeIce);
    EXPECT_EQ(state.mNoRays, (std::vector<std::string>{"r1"}));
    EXPECT_EQ(state.mMaxTouches, 3);
    EXPECT_TRUE(state.mNoSteamTouchIce);

    // A second call on the same state shows that "onlymixing" switches off the "onlybombs" set
    // earlier.
    std::string later = "onlymixing";
    state.setAdditionalRequirements(later);
    EXPECT_TRUE(state.mOnlyMixing);
    EXPECT_FALSE(state.mOnlyBombs);
}

TEST(WorldGameStateTest, ResetClearsTheOutcomeButKeepsTheRules) {
    GameState state(nullptr);
    std::string requirements = "touches:3";
    state.setAdditionalRequirements(requirements);
    // Every field starts away from its cleared value, so a reset that skips one is noticed.
    state.mWon = state.mLost = true;
    state.mCanLose = false;
    state.mLoseReason = GameState::LR_NO_FLUID;
    state.mWinTimer = state.mGraceTimer = 1.0f;
    state.mGnomeCount = state.mBombExplosions = state.mMixExplosions = 2;
    state.mTouchCount = 4;
    state.reset();
    EXPECT_FALSE(state.mWon || state.mLost);
    EXPECT_TRUE(state.mCanLose);
    EXPECT_EQ(state.mLoseReason, GameState::LR_NONE);
    EXPECT_EQ(state.mWinTimer + state.mGraceTimer, 0.0f);
    EXPECT_EQ(state.mGnomeCount + state.mBombExplosions + state.mMixExplosions, 0);
    EXPECT_EQ(state.mMaxTouches, 3);
    // The touch count survives the reset along with its limit.
    EXPECT_EQ(state.mTouchCount, 4);
}

// A balloon level is lost once the balloon has been off screen for more than
// 2 s; coming back on screen restarts the count.
TEST(WorldGameStateTest, BalloonOffScreenTooLongLoses) {
    GameState state(nullptr);
    state.mPreset = GameState::SP_BALLOON;
    WaterBalloon balloon(Quendal::Vector2(), 0.0f, Quendal::Vector2(1, 1));
    state.mBalloon = &balloon;
    state.mBalloonOnScreen = false;
    // Eight steps of 0.25 add up to exactly 2.0 in binary floating point, so this tests the limit
    // itself without rounding error.
    for (int i = 0; i < 8; ++i) state.update(0.25f);
    EXPECT_FALSE(state.mLost);  // 2.0 s is not yet too long
    state.mBalloonOnScreen = true;
    state.update(0.25f);
    EXPECT_FLOAT_EQ(state.mOffscreenTime, 0.0f);
    state.mBalloonOnScreen = false;
    for (int i = 0; i < 8; ++i) state.update(0.25f);
    EXPECT_FALSE(state.mLost);
    // The ninth step reaches 2.25 s, past the limit.
    state.update(0.25f);
    EXPECT_TRUE(state.mLost);
    EXPECT_EQ(state.mLoseReason, GameState::LR_BALLOON_OFFSCREEN);
}

}  // namespace
