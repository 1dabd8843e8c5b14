/*
 * Checks the static fields of GameSettings that live in memory, without opening a database. One
 * list of default values serves both the starting state and the state after resetToDefaults, and
 * the fixture resets after each test because the fields are shared by the whole process. The
 * promotion suffix and the language list have tests of their own.
 */
#include "Data/GameSettings.h"

#include <gtest/gtest.h>

using Tovik::GameSettings;

namespace {

class GameSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { GameSettings::resetToDefaults(); }
};

// Both tests of the defaults call this, so a default that changes has to be changed here once. A
// field missing from this list isn't covered by the reset test either.
void expectDefaults() {
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_EQ(GameSettings::currentLevelIndex, 0);
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    EXPECT_EQ(GameSettings::currentEvilAgentIndex, -1);
    EXPECT_TRUE(GameSettings::currentEvilAgentName.empty());
    EXPECT_TRUE(GameSettings::lastCollectedObjName.empty());
    EXPECT_TRUE(GameSettings::mLevelList.empty());
    EXPECT_TRUE(GameSettings::mCurrentLevelPlayIfLocked);
    EXPECT_FALSE(GameSettings::currentLevelIsBonusInWorld);
    EXPECT_FALSE(GameSettings::didExplode);
    EXPECT_EQ(GameSettings::TargetFramerate, 1);
    EXPECT_EQ(GameSettings::CurrentDeviceOrientation, 2);
    EXPECT_EQ(GameSettings::desiredTextLineHeight, 21.0f);
    EXPECT_TRUE(GameSettings::soundOn && GameSettings::musicOn && GameSettings::voiceOn &&
                GameSettings::subtitlesOn);
    EXPECT_TRUE(GameSettings::minionAtlasDidExist);
    EXPECT_EQ(GameSettings::currentAge, -1);
    // Walks the whole array, so the single flag the reset test sets at index 3 is enough to show a
    // reset that leaves a feature on.
    for (bool feature : GameSettings::enabledFeatures) EXPECT_FALSE(feature);
    EXPECT_TRUE(GameSettings::promotionSuffix.empty());
}

}  // namespace

TEST_F(GameSettingsTest, StartsAtDefaults) { expectDefaults(); }

TEST_F(GameSettingsTest, ResetRestoresDefaults) {
    // Each value differs from its default, for instance 1002 against 1000, so a field that
    // resetToDefaults skipped would fail in expectDefaults. Of the four sound flags only musicOn
    // is changed.
    GameSettings::currentStoryline = 1002;
    GameSettings::currentLevelIndex = 4;
    GameSettings::currentLevelPackIndex = 2;
    GameSettings::currentEvilAgentIndex = 3;
    GameSettings::currentEvilAgentName = "frog";
    GameSettings::lastCollectedObjName = "Hat";
    GameSettings::mLevelList.push_back("L01");
    GameSettings::mCurrentLevelPlayIfLocked = false;
    GameSettings::currentLevelIsBonusInWorld = true;
    GameSettings::didExplode = true;
    GameSettings::TargetFramerate = 0;
    GameSettings::CurrentDeviceOrientation = 4;
    GameSettings::desiredTextLineHeight = 30.0f;
    GameSettings::musicOn = false;
    GameSettings::minionAtlasDidExist = false;
    GameSettings::currentAge = 20;
    GameSettings::enabledFeatures[3] = true;
    GameSettings::promotionSuffix = "promo";

    GameSettings::resetToDefaults();
    expectDefaults();
}

TEST_F(GameSettingsTest, AppendPromotion) {
    // With an empty suffix the name comes back unchanged, without a trailing underscore; the
    // underscore is added only together with a suffix.
    EXPECT_EQ(GameSettings::appendPromotion("title"), "title");
    GameSettings::promotionSuffix = "winter";
    EXPECT_EQ(GameSettings::appendPromotion("title"), "title_winter");
}

TEST_F(GameSettingsTest, LanguageListInMenuOrder) {
    // This stops the test on a different count, so index 14 below is read only when the list has
    // 15 entries.
    ASSERT_EQ(GameSettings::mLanguageCount, 15);
    EXPECT_EQ(GameSettings::mLanguageList[0], Quendal::ENGLISH_NTSC);
    EXPECT_EQ(GameSettings::mLanguageList[4], Quendal::DUTCH);
    EXPECT_EQ(GameSettings::mLanguageList[11], Quendal::KOREAN);
    EXPECT_EQ(GameSettings::mLanguageList[14], Quendal::PORTUGUESE_BRAZILIAN);
}
