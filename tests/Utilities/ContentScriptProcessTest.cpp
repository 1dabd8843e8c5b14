// A content script's process and the game's own connection to the same
// database: a write of the game's waits for a script that holds the file
// only a moment, then ends its process, goes on and is kept; the script
// answers Yielded, and run again it commits. A script that starts while
// another writer holds the file waits for it. Each statement the script's
// process saw fail comes back to the game. The process gets nothing of the
// game's but its output and its report.
#include "Utilities/ContentScriptProcess.h"

#include "Utilities/ContentScriptTestSupport.h"
#include "Utilities/DatabaseManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
        return {.database = mDatabase, .scriptPath = mDir / name, .pack = "", .ownRows = {}};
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

// The script's process of this test: a child of ours whose program was
// started with the script argument; -1 until there is one.
pid_t scriptProcess() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The parent's id is the second field after the command's ")".
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent != getpid()) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (arguments.find(ContentScriptProcess::kArgument) != std::string::npos) return std::stoi(name);
    }
    return -1;
}

// Waits until the script holds the file: its journal is there.
bool scriptHoldsTheFile(const std::string& database) {
    const auto started = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(database + "-journal") &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return std::filesystem::exists(database + "-journal");
}

TEST_F(ContentScriptProcessTest, TheGamesWriteEndsAScriptHoldingTheFileAndTheScriptRunsAgain) {
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("hold.sql", holdingScript())));
    ASSERT_TRUE(scriptHoldsTheFile(mDatabase)) << "the script never wrote";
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

// The game writes each time the script holds the file: it yields, runs
// again from its start, and after its third run it is stopped (a reason of
// the moment, not its rules), nothing of it kept and every write of the
// game's kept.
TEST_F(ContentScriptProcessTest, AScriptThatYieldsAtEveryRunIsStoppedAfterItsLast) {
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("hold.sql", holdingScript())));
    for (int run = 1; run <= ContentScriptProcess::kMostRuns; ++run) {
        ASSERT_TRUE(scriptHoldsTheFile(mDatabase)) << "run " << run << " never wrote";
        EXPECT_TRUE(DatabaseManager::queryDatabase(
            kKey, "UPDATE Settings SET Value = " + std::to_string(100 + run) + " WHERE Name = 'DatabaseVersion'"));
        ASSERT_EQ(process.wait(), ContentScriptProcess::Outcome::Yielded) << "run " << run;
        EXPECT_EQ(process.runAgain(), run < ContentScriptProcess::kMostRuns) << "run " << run;
    }
    EXPECT_EQ(process.poll(), ContentScriptProcess::Outcome::Stopped);
    EXPECT_EQ(valueOf("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 100 + ContentScriptProcess::kMostRuns);
    EXPECT_EQ(valueOf("SELECT count(*) FROM VoiceInfo WHERE Filename = 'zz_script'"), 0);
}

// Another program writes to the file for a second and a half as the script
// starts: the script waits for it (its transaction takes the write lock
// before it reads, under its wait) and commits, and both writes stay.
TEST_F(ContentScriptProcessTest, AScriptStartingWhileAnotherWriterHoldsTheFileWaitsAndCommits) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mDatabase.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Settings SET Value = 90 WHERE Name = 'DatabaseVersion'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("quick.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_waited', 'idle');")));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(process.poll(), ContentScriptProcess::Outcome::Running) << "the script waits for the other writer";
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Committed);
    EXPECT_EQ(valueOf("SELECT count(*) FROM VoiceInfo WHERE Filename = 'zz_waited'"), 1);
    EXPECT_EQ(valueOf("SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'"), 90);
}

// The process's open files are its standard input (nothing), its output and
// the report pipe; of the game's environment it has only what it may use.
// The test holds a file open without close-on-exec, as a library of the
// game's does, and a variable of its own.
TEST_F(ContentScriptProcessTest, TheScriptsProcessGetsOnlyItsOutputItsReportAndWhatItNeedsOfTheEnvironment) {
    const int inherited = open("/dev/zero", O_RDONLY);
    ASSERT_GE(inherited, 0);
    ASSERT_EQ(setenv("TOVIK_TEST_PRIVATE", "the game's own", 1), 0);
    ContentScriptProcess process;
    ASSERT_TRUE(process.start(request("hold.sql", holdingScript())));
    ASSERT_TRUE(scriptHoldsTheFile(mDatabase));
    const pid_t child = scriptProcess();
    ASSERT_GT(child, 0);
    std::set<std::string> descriptors;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        descriptors.insert(entry.path().filename().string() + " " + (target.rfind("pipe:", 0) == 0 ? "pipe" : target));
    }
    std::vector<std::string> variables;
    std::ifstream environ("/proc/" + std::to_string(child) + "/environ");
    for (std::string variable; std::getline(environ, variable, '\0');)
        variables.push_back(variable.substr(0, variable.find('=')));
    EXPECT_EQ(process.wait(), ContentScriptProcess::Outcome::Refused);
    close(inherited);
    unsetenv("TOVIK_TEST_PRIVATE");

    // 0 is /dev/null; 1 and 2 are this test's own output, whatever it is;
    // 3 the report; the database and its journal are the script's own.
    EXPECT_EQ(descriptors.count("0 /dev/null"), 1u) << ::testing::PrintToString(descriptors);
    EXPECT_EQ(descriptors.count("3 pipe"), 1u) << ::testing::PrintToString(descriptors);
    for (const std::string& descriptor : descriptors) {
        const int number = std::stoi(descriptor);
        const std::string target = descriptor.substr(descriptor.find(' ') + 1);
        if (number <= 3) continue;
        EXPECT_EQ(target.rfind(mDatabase, 0), 0u) << "not the script's: " << descriptor;
    }
    EXPECT_EQ(std::count(descriptors.begin(), descriptors.end(), std::to_string(inherited) + " /dev/zero"), 0);
    const std::set<std::string> allowed = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR", "SQLITE_TMPDIR"};
    for (const std::string& variable : variables) EXPECT_EQ(allowed.count(variable), 1u) << variable;
}

}  // namespace
