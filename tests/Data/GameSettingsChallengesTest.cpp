/*
 * Tests how GameSettings finds a challenge, by its id or by its level's file, and what a lookup
 * leaves in static fields. A lookup by level records the challenge and its storyline, and the
 * calls for requirements and descriptions then use that storyline to choose a table. The order of
 * calls therefore matters, and tests either reset the fields or set them by hand before each case.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using Quendal::DatabaseManager;
using Quendal::TextManager;
using Tovik::GameSettings;

namespace {

// The shipped challenges: villain story 1 (open), 2 (open), 3 (closed);
// agents story 4 (open), 5 (open), 6 (closed).
class GameSettingsChallengesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(TestSupport::openBuiltDatabaseCopy(mDir / "tovik.db", "")); }
    // Closes the copy, then clears the static fields and the text planted by the last test, which
    // would otherwise reach tests that run later.
    void TearDown() override {
        DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        TextManager::clearTables();
    }
    TestSupport::TempDir mDir;
};

TEST_F(GameSettingsChallengesTest, AvailabilityByIdOrByLevel) {
    // An id of 0 or more decides alone: with id 4 the level is ignored and both fields stay at -1.
    // With id -1 the level is looked up, and a closed challenge such as 6 is still recorded
    // although the answer is false. The name with quotes must match nothing, being data and not
    // part of the query.
    const struct {
        int id;
        const char* level;
        bool available;
        int storyline, challengeID;  // what a lookup by level leaves (-1: untouched)
    } cases[] = {
        {.id = 2, .level = "", .available = true, .storyline = -1, .challengeID = -1},
        {.id = 3, .level = "", .available = false, .storyline = -1, .challengeID = -1},
        {.id = 4, .level = "/Tovik/Levels/zorb_drop_shaft", .available = true, .storyline = -1, .challengeID = -1},
        {.id = 99, .level = "", .available = false, .storyline = -1, .challengeID = -1},
        {.id = -1, .level = "", .available = false, .storyline = -1, .challengeID = -1},
        {.id = -1, .level = "/Tovik/Levels/zorb_twin_pools", .available = true, .storyline = 1001, .challengeID = 2},
        {.id = -1, .level = "/Tovik/Levels/agents_bonus_slope", .available = false, .storyline = 1002, .challengeID = 6},
        {.id = -1, .level = "/Tovik/Levels/goal_basin", .available = false, .storyline = -1, .challengeID = -1},
        {.id = -1, .level = "x' OR '1'='1", .available = false, .storyline = -1, .challengeID = -1},
    };
    for (const auto& c : cases) {
        // Puts both fields back to -1, so that -1 after the call means the lookup left them alone.
        GameSettings::resetToDefaults();
        EXPECT_EQ(c.available, GameSettings::getChallengeAvailability(c.id, c.level)) << c.id << " " << c.level;
        EXPECT_EQ(c.storyline, GameSettings::currentChallengeStoryLine) << c.id << " " << c.level;
        EXPECT_EQ(c.challengeID, GameSettings::currentLevelChallengeID) << c.id << " " << c.level;
    }
}

// A level looked up by its file offers its own challenge or none, never the
// one offered before it; of two on one level, the lower id.
TEST_F(GameSettingsChallengesTest, ALevelOffersItsOwnChallengeOrNone) {
    // Stands for a challenge offered earlier; the failed lookup must clear it rather than keep it.
    GameSettings::currentLevelChallengeID = 2;
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, "/Tovik/Levels/goal_basin"));
    EXPECT_EQ(-1, GameSettings::currentLevelChallengeID);
    EXPECT_TRUE(GameSettings::getChallengeAvailability(-1, "/Tovik/Levels/agents_ice_steps"));
    EXPECT_EQ(5, GameSettings::currentLevelChallengeID) << "5 and 12 share the level";
}

TEST_F(GameSettingsChallengesTest, RequirementsInfoAndDescriptionsFromTheCurrentStorysTable) {
    // Id 2 has requirements under storyline 1001 and none under 1002, which shows that the
    // storyline picks the table. With no storyline (-1) id 1 is still found, and an id of -1 with
    // an empty level gives an empty text.
    const struct {
        int storyline, id;
        const char* level;
        const char* requirements;
    } cases[] = {
        {.storyline = 1001, .id = 2, .level = "", .requirements = "allowedFluids:water,steam"},
        {.storyline = 1002, .id = 2, .level = "", .requirements = ""},
        {.storyline = 1002, .id = 4, .level = "", .requirements = "allowedFluids:water"},
        {.storyline = -1, .id = 1, .level = "", .requirements = "allowedFluids:water"},
        {.storyline = 1002, .id = -1, .level = "/Tovik/Levels/agents_ice_steps",
         .requirements = "allowedFluids:water,steam"},
        {.storyline = 1001, .id = -1, .level = "", .requirements = ""},
    };
    for (const auto& c : cases) {
        GameSettings::currentChallengeStoryLine = c.storyline;
        EXPECT_EQ(c.requirements, GameSettings::getChallengeRequirements(c.id, c.level)) << c.storyline << " " << c.id;
    }

    bool available = false;
    // Sentinels: an unknown id must return false and leave the outputs as the caller set them.
    std::string level = "unchanged", requirements = "unchanged";
    EXPECT_FALSE(GameSettings::getChallengeInfo(99, available, level, requirements));
    EXPECT_EQ("unchanged", level);
    // Takes no storyline from the caller: it finds id 5 among the agents' challenges and leaves
    // 1002 as the current storyline, on which the description checks below depend.
    EXPECT_TRUE(GameSettings::getChallengeInfo(5, available, level, requirements));
    EXPECT_TRUE(available);
    EXPECT_EQ("/Tovik/Levels/agents_ice_steps", level);
    EXPECT_EQ("allowedFluids:water,steam", requirements);
    EXPECT_EQ(1002, GameSettings::currentChallengeStoryLine);

    // Only this text is planted. Challenge 6 is closed, so its description comes back together
    // with available set to false.
    TextManager::mDictionary[TextManager::mCurrentLanguage]["AGENTS_CHALLENGE_6_DESC"] = "Slide down dry";
    EXPECT_EQ("Slide down dry", GameSettings::getChallengeDescription(6, available));
    EXPECT_FALSE(available);
    // The two results part here: the text is "ERR" because the current table is the agents', yet
    // available turns from false to true, as challenge 1 is open.
    EXPECT_EQ("ERR", GameSettings::getChallengeDescription(1, available)) << "not in the agents table";
    EXPECT_TRUE(available);
}

}  // namespace
