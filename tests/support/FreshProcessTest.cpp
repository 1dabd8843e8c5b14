#include "support/FreshProcess.h"

#include "Achievements/AchievementManager.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

// An earlier test booted the game, whose start-up raises the log's threshold
// for the rest of its process: the next test still reads the lines a fresh
// process logs (a content-service test looks for its own info line).
TEST(FreshProcessTest, ATestStartsWithTheLogAFreshProcessKeeps) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    TestSupport::resetToFreshProcess();
    testing::internal::CaptureStderr();
    Quendal::Logger::printf("FreshProcessTest", Quendal::Logger::SEV_INFO, "an info line\n");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("an info line"), std::string::npos) << logged;
}

// An earlier test's level earned an achievement that no results pop-up
// posted: the next test's pop-up must not find it waiting as its own.
TEST(FreshProcessTest, AnAchievementAnEarlierTestEarnedIsNotWaitingToBePosted) {
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/achievements.db";
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database,
                           "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                           " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                           " SortingGroup INTEGER, FacebookDescription TEXT, LevelFile TEXT);"
                           "INSERT INTO Achievements VALUES ('ACH_EARNED', 0, 'PRE', 'DONE', 'a.png', 10, 0, 1,"
                           " 'On the wall', NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(database);
    const int key = Quendal::MAIN_DATABASE_ID;
    ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(path, key));
    Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
    achievements->loadAchievements(key, "Achievements");
    ASSERT_TRUE(achievements->reportAchievement("ACH_EARNED", 100.0f, false));
    ASSERT_EQ(achievements->getCompletedAchievementsToPublishToFacebook().size(), 1u);
    Quendal::DatabaseManager::closeDatabase(key);

    TestSupport::resetToFreshProcess();
    EXPECT_TRUE(achievements->getCompletedAchievementsToPublishToFacebook().empty());
}

// An earlier test played a level and left it without the transition that
// unloads its characters: the next test makes its own hero under the same id.
TEST(FreshProcessTest, ACharacterAnEarlierTestLeftDoesNotHoldItsId) {
    ASSERT_NE(Quendal::CharacterManager::getInstancePtr()->createSkeletonActorWithID(1000), nullptr);
    TestSupport::resetToFreshProcess();
    EXPECT_EQ(Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000), nullptr);
    EXPECT_NE(Quendal::CharacterManager::getInstancePtr()->createSkeletonActorWithID(1000), nullptr);
    Quendal::CharacterManager::getInstancePtr()->flush();
}
