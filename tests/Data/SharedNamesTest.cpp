/*
 * Spot-checks the name lists in TK by index and the length of some of them, so a name inserted or
 * dropped ahead of a sampled index shows up as a mismatch.
 */
#include "Data/SharedNames.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(SharedNamesTest, ColumnsByPosition) {
    struct Case {
        const std::string& name;
        const char* expected;
    } cases[] = {
        {TK::LevelInfoColumns[2], "Filename"},
        {TK::LevelInfoColumns[19], "ForceVO"},
        {TK::LevelPackInfoColumns[13], "FB_AlbumName"},
        {TK::SettingsColumns[1], "Value"},
        {TK::EvilObjectInfoColumns[1], "Basename"},
        {TK::CollectibleInfoColumns[6], "BaseName"},
        {TK::ChallengeInfoColumns[4], "LevelRequirements"},
        {TK::PlayerDataColumns[0], "PlayerData"},
        {TK::PlayerDataColumns[1], "ID"},
        {TK::PlayerDataEventNames[7], "EDOB"},
        {TK::PlatformColumns[2], "iOS"},
        {TK::AchievementsColumns[0], "rowid"},
        {TK::VoiceInfoColumns[9], "NextLineDelay"},
        {TK::TimebasedEventTypes[2], "FeskelDay"},
        {TK::TalkAnimationNames[0], "TalkKessickLoop"},
        {TK::TalkAnimationNames[3], "TalkFerrikIn"},
    };
    // The name side is a std::string, so this compares characters, not pointers. EXPECT_EQ does
    // not stop the test: the remaining rows still run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

TEST(SharedNamesTest, ListLengths) {
    // Index 19, sampled above, is the last of these 20, so a name appended at the end passes the
    // position test and is caught here.
    EXPECT_EQ(std::size(TK::LevelInfoColumns), 20u);
    EXPECT_EQ(std::size(TK::LevelPackInfoColumns), 16u);
    EXPECT_EQ(std::size(TK::HubInfoColumns), 17u);
    EXPECT_EQ(std::size(TK::PlayerDataColumns), 5u);
    EXPECT_EQ(std::size(TK::TimebasedEventTypes), 4u);
    EXPECT_EQ(std::size(TK::VoiceLocationNames), 29u);
    EXPECT_EQ(std::size(TK::TalkAnimationNames), 9u);
}
