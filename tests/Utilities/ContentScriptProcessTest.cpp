// A content script's process and the game's own connection to the same
// database: a write of the game's waits for a script that holds the file
// only a moment, then ends its process, goes on and is kept; the script
// answers Yielded, and run again it commits. Each statement the script's
// process saw fail comes back to the game.
#include "Utilities/ContentScriptProcess.h"

#include "Utilities/ContentScriptTestSupport.h"
#include "Utilities/DatabaseManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using Quendal::ContentScriptProcess;
using Quendal::DatabaseManager;

namespace {

// On a copy of the game's own database: the script's process runs under the
// game's rules for content, which may add voice lines.
class ContentScriptProcessTest : public ContentScriptTestSupport::ContentScriptTest {
protected:
    ContentScriptProcessTest() : ContentScriptTest("") {}

    void SetUp() override {
        ContentScriptTest::SetUp();
        mDatabase = mDir / "game.db";
        std::filesystem::copy_file(TOVIK_BUILT_DATABASE, mDatabase);
        ASSERT_TRUE(DatabaseManager::openDatabase(mDatabase, kKey));
    }

    ContentScriptProcess::Request request(const std::string& name, const std::string& script) {
        mDir.write(name, script);
        return {.databaseKey = kKey, .scriptPath = mDir / name, .pack = "", .ownRows = {}};
    }

    std::string mDatabase;
};

// Its first statement takes the file's write lock; the second holds SQLite
// for seconds while it is prepared, where nothing in the process looks up.
std::string holdingScript() {
    std::string script =
        "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_script', 'idle');\nSELECT count()OVER(ORDER BY 0+1)";
    for (int i = 1; i < 1900; ++i) script += ",count()OVER(ORDER BY " + std::to_string(i) + "+1)";
    return script + ";\n";
}

TEST_F(ContentScriptProcessTest, TheGamesWriteEndsAScriptHoldingTheFileAndTheScriptRunsAgain) {
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("hold.sql", holdingScript())));
    // The script holds the file once its journal is there.
    const std::string journal = mDatabase + "-journal";
    const auto started = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(journal) && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the script never wrote";
    ASSERT_EQ(process.poll(), ContentScriptProcess::Outcome::Running);

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(DatabaseManager::queryDatabase(Quendal::MAIN_DATABASE_ID,
                                               "UPDATE Settings SET Value = 77 WHERE Name = 'DatabaseVersion'"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("the game's write waited %.3f s\n", waited);
    EXPECT_GE(waited, ContentScriptProcess::kGraceMilliseconds / 1000.0);
    EXPECT_LT(waited, ContentScriptProcess::kGameWriteWaitMilliseconds / 1000.0);
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Yielded);
    EXPECT_EQ(valueOf("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 77) << "the game's write is kept";
    EXPECT_EQ(valueOf("SELECT count(*) FROM VoiceInfo WHERE Filename = 'zz_script'"), 0) << "nothing of the script";

    // The same process object runs its script again; one that holds the
    // file no longer than a commit is waited for, and both writes stay.
    ASSERT_TRUE(process.start(request("quick.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_quick', 'idle');")));
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Committed);
    EXPECT_EQ(valueOf("SELECT count(*) FROM VoiceInfo WHERE Filename = 'zz_quick'"), 1);
    EXPECT_EQ(valueOf("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 77);
}

// Without a script running the game's write fails at once on a file another
// program holds, as it always did: only a script of its own is ended.
TEST_F(ContentScriptProcessTest, AnotherProgramsLockIsNotWaitedFor) {
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("quick.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_quick', 'idle');")));
    ASSERT_EQ(process.wait(), ContentScriptProcess::Outcome::Committed);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mDatabase.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(DatabaseManager::queryDatabase(Quendal::MAIN_DATABASE_ID,
                                                "UPDATE Settings SET Value = 78 WHERE Name = 'DatabaseVersion'"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(50));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Every statement that failed, in order, with SQLite's code and message: a
// script's process has nothing of the game's to report them with.
TEST_F(ContentScriptProcessTest, TheStatementsThatFailedComeBackToTheGame) {
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("fails.sql",
                                      "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_a', 'idle');\n"
                                      "INSERT INTO Missing VALUES ('a\tb\nc\\d');\n"
                                      "SELECT nothing_here FROM VoiceInfo;\n")));
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Refused);
    const std::vector<ContentScriptProcess::Failure> failures = process.failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].sqliteCode, SQLITE_ERROR);
    EXPECT_NE(failures[0].statement.find("INSERT INTO Missing VALUES ('a\tb\nc\\d')"), std::string::npos)
        << failures[0].statement;
    EXPECT_NE(failures[0].errorMessage.find("no such table: Missing"), std::string::npos) << failures[0].errorMessage;
    EXPECT_NE(failures[1].errorMessage.find("no such column: nothing_here"), std::string::npos);
    EXPECT_EQ(valueOf("SELECT count(*) FROM VoiceInfo WHERE Filename LIKE 'zz%'"), 0);

    // More than the most a run reports: the first of them, each statement cut.
    std::string many;
    for (int i = 0; i < ContentScriptProcess::kMostFailures + 20; ++i)
        many += "SELECT no_column_" + std::to_string(i) + std::string(3000, ' ') + "FROM VoiceInfo;\n";
    ASSERT_TRUE(process.start(request("many.sql", many)));
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Refused);
    const std::vector<ContentScriptProcess::Failure> reported = process.failures();
    ASSERT_EQ(reported.size(), static_cast<size_t>(ContentScriptProcess::kMostFailures));
    EXPECT_NE(reported.front().errorMessage.find("no_column_0"), std::string::npos);
    for (const ContentScriptProcess::Failure& failure : reported)
        EXPECT_LE(failure.statement.size(), ContentScriptProcess::kFailureStatementBytes);
}

}  // namespace
