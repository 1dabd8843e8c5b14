#include "Classes/DatabaseCallbackClass.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Graphics/ZipUtilities.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/PList.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/DatabaseManager.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Quendal::DatabaseManager;
using Quendal::Message;
using Quendal::PropertyList;
using Tovik::GameSettings;
using TestSupport::send;

const int kMain = Quendal::MAIN_DATABASE_ID;

// Hears everything, ahead of the bridge, so the bridge's own 1013 reports
// are heard too.
class DatabaseRecorder : public Quendal::MessageReceiver {
public:
    DatabaseRecorder() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Message& message) override {
        heard.push_back({message.mID, message.mProperties});
        return false;
    }
    std::vector<PropertyList> of(int id) const {
        std::vector<PropertyList> found;
        for (const auto& [heardId, properties] : heard)
            if (heardId == id) found.push_back(properties);
        return found;
    }
    int stepsAnswered() const {
        const std::vector<PropertyList> answers = of(1028);
        return answers.empty() ? -100 : answers.back()["numSteps"].asInt();
    }
    std::vector<std::pair<int, PropertyList>> heard;
};

// A generated SQLite file: the version row (none when version < 0), a
// progress row, and a log table the update scripts write their names into.
void makeDatabase(const std::string& path, int version, const std::string& more = "") {
    std::string sql =
        "CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value INTEGER);"
        "CREATE TABLE Progress (Level INTEGER, Stars INTEGER);"
        "CREATE TABLE Log (Step TEXT);"
        "INSERT INTO Settings VALUES ('CloudSync', 0);";
    if (version >= 0) sql += "INSERT INTO Settings VALUES ('DatabaseVersion', " + std::to_string(version) + ");";
    sql += more;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// One text value read through a connection of the test's own; "" when the
// query gives no row, "?" when the file does not read.
std::string readText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value = "?";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            value = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr
                        ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                        : "";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::string versionOf(const std::string& path) {
    return readText(path, "SELECT Value FROM Settings WHERE Name = 'DatabaseVersion'");
}

std::string logOf(const std::string& path) { return readText(path, "SELECT group_concat(Step, ' ') FROM Log"); }

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> setAsideFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tovik.db.corrupt-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

// The bridge on real folders: a user store, a content folder holding the
// shipped database (version 5 unless a test makes another) and the update
// steps' files, which the file manager finds as "/Tovik/Data/UpdateScripts/...".
class UserDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(mRoot / "user/VOSK/Content");
        std::filesystem::create_directories(mRoot / "content/Tovik/Data/UpdateScripts");
        mSavedUserStore = GameSettings::UserStoreBasePath;
        mSavedContent = GameSettings::ContentBasePath;
        GameSettings::UserStoreBasePath = mRoot / "user";
        GameSettings::ContentBasePath = mRoot / "content";
        mFiles.addBasePath(mRoot / "content", 0);
        Quendal::FileManager::getInstancePtr()->addFileHandler(0, &mFiles);
        makeDatabase(shipped(), 5);
        mController.setAnalyticsSink([this](const std::string& name, const Tovik::PList& context) {
            const Tovik::PList* where = context.find("context");
            mAnalytics.push_back(name + " " + (where != nullptr ? where->stringValue() : std::string()));
        });
    }

    void TearDown() override {
        DatabaseManager::closeDatabase(kMain);
        Quendal::FileManager::getInstancePtr()->removeFileHandler(&mFiles);
        GameSettings::UserStoreBasePath = mSavedUserStore;
        GameSettings::ContentBasePath = mSavedContent;
    }

    std::string user() const { return mRoot / "user/tovik.db"; }
    std::string shipped() const { return mRoot / "content/Tovik/Data/tovik.db"; }

    // The step from..from+1: its script, and a description that deletes the
    // marker file "step_<from>_<to>.txt" from the user's content folder, so
    // a test can see whether it was applied.
    std::string writeStep(int from, const std::string& script) {
        const std::string step = std::to_string(from) + "_" + std::to_string(from + 1);
        mRoot.write("content/Tovik/Data/UpdateScripts/update_db_" + step + ".sql", script);
        mRoot.write("content/Tovik/Data/UpdateScripts/vosk_update_" + step + ".xml",
                    "<ArchiveDescription><DeleteFiles><DeleteFile path=\"step_" + step +
                        ".txt\" relative=\"1\"/></DeleteFiles></ArchiveDescription>");
        return mRoot.write("user/VOSK/Content/step_" + step + ".txt", "marker");
    }

    TestSupport::TempDir mRoot;
    DatabaseRecorder mHeard;
    Tovik::TovikGameViewController mController{nullptr, nullptr, {"", mRoot / "user"}};
    Tovik::TovikGameMessageForwarder mForwarder{&mController};
    Quendal::FileManager::FH_StandardFileSystem mFiles;
    std::string mSavedUserStore, mSavedContent;
    std::vector<std::string> mAnalytics;
};

TEST_F(UserDatabaseTest, AFirstRunCopiesTheShippedDatabaseAndALaterStartKeepsThePlayersCopy) {
    writeStep(1, "UPDATE Settings SET Value = 99 WHERE Name = 'DatabaseVersion';");
    send(1027);
    EXPECT_EQ(mHeard.stepsAnswered(), 1);
    send(1029);
    EXPECT_EQ(bytesOf(user()), bytesOf(shipped()));
    EXPECT_EQ(versionOf(user()), "5");

    send(1031);
    EXPECT_NE(DatabaseManager::_getDatabase(kMain), nullptr);
    DatabaseManager::closeDatabase(kMain);

    // The next launch: the player's copy, now with progress, stays.
    ASSERT_TRUE(DatabaseManager::openDatabase(user(), kMain));
    ASSERT_TRUE(DatabaseManager::queryDatabase(kMain, "INSERT INTO Progress VALUES (1, 3)"));
    DatabaseManager::closeDatabase(kMain);
    const std::string played = bytesOf(user());
    send(1027);
    EXPECT_EQ(mHeard.stepsAnswered(), 0);
    EXPECT_EQ(bytesOf(user()), played);
}

TEST_F(UserDatabaseTest, VersionThreeReachesFiveInTwoStepsRunInOrder) {
    makeDatabase(user(), 3);
    const std::string marker34 = writeStep(3,
                                           "CREATE TABLE Stars (Level INTEGER);\n"
                                           "INSERT INTO Log VALUES ('3_4');\n"
                                           "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n");
    // Needs the table the first step made.
    const std::string marker45 = writeStep(4,
                                           "INSERT INTO Stars VALUES (7);\n"
                                           "INSERT INTO Log VALUES ('4_5');\n"
                                           "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n");
    send(1027);
    ASSERT_EQ(mHeard.stepsAnswered(), 2);

    send(1029);
    EXPECT_EQ(versionOf(user()), "4");
    EXPECT_EQ(logOf(user()), "3_4");
    EXPECT_FALSE(std::filesystem::exists(marker34));
    EXPECT_TRUE(std::filesystem::exists(marker45));
    EXPECT_EQ(DatabaseManager::_getDatabase(kMain), nullptr) << "closed between steps";

    send(1029);
    EXPECT_EQ(versionOf(user()), "5");
    EXPECT_EQ(logOf(user()), "3_4 4_5");
    EXPECT_EQ(readText(user(), "SELECT Level FROM Stars"), "7");
    EXPECT_FALSE(std::filesystem::exists(marker45));
    EXPECT_TRUE(mHeard.of(1013).empty());

    send(1027);
    EXPECT_EQ(mHeard.stepsAnswered(), 0);
}

TEST_F(UserDatabaseTest, ACopyAsNewAsOrNewerThanTheShippedOneIsLeftAsItIs) {
    struct Case {
        int userVersion;
        int steps;
    } cases[] = {{5, 0}, {6, -1}};
    for (const Case& c : cases) {
        std::filesystem::remove(user());
        makeDatabase(user(), c.userVersion, "INSERT INTO Progress VALUES (1, 3);");
        writeStep(c.userVersion, "UPDATE Settings SET Value = 99 WHERE Name = 'DatabaseVersion';");
        const std::string before = bytesOf(user());
        send(1027);
        EXPECT_EQ(mHeard.stepsAnswered(), c.steps) << c.userVersion;
        send(1029);
        EXPECT_EQ(bytesOf(user()), before) << c.userVersion;
        EXPECT_TRUE(setAsideFiles(mRoot / "user").empty());
    }
}

TEST_F(UserDatabaseTest, TablesAndColumnsAStepFindsAlreadyThereAreNoError) {
    makeDatabase(user(), 4);
    const std::string marker = writeStep(4,
                                         "ALTER TABLE Progress ADD COLUMN Stars INTEGER;\n"
                                         "CREATE TABLE Log (Step TEXT);\n"
                                         "INSERT INTO Log VALUES ('4_5');\n"
                                         "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n");
    send(1029);
    EXPECT_EQ(versionOf(user()), "5");
    EXPECT_EQ(logOf(user()), "4_5");
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(mHeard.of(1013).empty());
}

TEST(DatabaseCallbackClassTest, OnlyACreateOrAlterThatFindsItsThingThereIsHandled) {
    struct Case {
        const char* name;
        int code;
        const char* statement;
        const char* message;
        bool handled;
    } cases[] = {
        {"column", SQLITE_ERROR, "ALTER TABLE Progress ADD COLUMN Stars", "duplicate column name: Stars", true},
        {"table after a comment", SQLITE_ERROR, "\n -- again\n create table Log (Step)", "table Log already exists",
         true},
        {"index", SQLITE_ERROR, "/* idx */ CREATE INDEX i ON Log (Step)", "index i already exists", true},
        {"the words in an update", SQLITE_ERROR, "UPDATE Log SET Step = 'CREATE'", "table Log already exists", false},
        {"another failure of a create", SQLITE_ERROR, "CREATE TABLE (", "near \"(\": syntax error", false},
        {"not the generic error", SQLITE_CONSTRAINT, "CREATE TABLE Log (Step)", "table Log already exists", false},
        {"a longer first word", SQLITE_ERROR, "CREATED Log", "table Log already exists", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tovik::DatabaseCallbackClass::isAlreadyThere(c.code, c.statement, c.message), c.handled) << c.name;
    }
}

TEST_F(UserDatabaseTest, AFailingStatementRollsTheWholeStepBackReportsItOnceAndRunsAgainNextLaunch) {
    makeDatabase(user(), 3);
    const std::string marker = writeStep(3,
                                         "INSERT INTO Log VALUES ('3_4');\n"
                                         "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n"
                                         "UPDATE Settings SET Name = 'CloudSync' WHERE Name = 'DatabaseVersion';\n");
    send(1029);
    EXPECT_EQ(versionOf(user()), "3");
    EXPECT_EQ(logOf(user()), "");
    EXPECT_TRUE(std::filesystem::exists(marker)) << "no description after a failed step";
    const std::vector<PropertyList> reports = mHeard.of(1013);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["Event"].asString(), "game_action");
    EXPECT_EQ(reports[0]["player_id"].asString(), "NULL");
    EXPECT_EQ(reports[0]["context"].asString(), "update_script");
    EXPECT_EQ(reports[0]["action"].asString(), "error");
    EXPECT_NE(reports[0]["message"].asString().find("UNIQUE constraint failed"), std::string::npos);
    EXPECT_EQ(mAnalytics, std::vector<std::string>{"game_action update_script"});
    EXPECT_EQ(DatabaseManager::_getDatabase(kMain), nullptr);

    // The next launch finds the step still due and runs it whole.
    send(1027);
    EXPECT_EQ(mHeard.stepsAnswered(), 2);
    writeStep(3,
              "INSERT INTO Log VALUES ('3_4');\n"
              "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n");
    send(1029);
    EXPECT_EQ(versionOf(user()), "4");
    EXPECT_EQ(logOf(user()), "3_4");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(UserDatabaseTest, AScriptThatControlsTheTransactionOrReachesAnotherFileIsRefused) {
    const std::string other = mRoot / "other.db";
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"begin", "INSERT INTO Log VALUES ('3_4');\nBEGIN;\n"
                  "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n"},
        {"commit", "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\nCOMMIT;\n"
                   "INSERT INTO Log VALUES ('3_4');\n"},
        {"attach", "ATTACH DATABASE '" + other + "' AS other;\n"
                   "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(user());
        makeDatabase(user(), 3);
        const std::string marker = writeStep(3, c.script);
        mHeard.heard.clear();
        send(1029);
        EXPECT_EQ(versionOf(user()), "3") << c.name;
        EXPECT_EQ(logOf(user()), "") << c.name;
        EXPECT_TRUE(std::filesystem::exists(marker)) << c.name;
        EXPECT_EQ(mHeard.of(1013).size(), 1u) << c.name;
        EXPECT_FALSE(std::filesystem::exists(other)) << c.name;
    }
}

TEST_F(UserDatabaseTest, AnUnreadablePlayersCopyIsSetAsideBeforeTheFreshCopy) {
    struct Case {
        const char* name;
        bool database;  // a database without its version row, or no database at all
    } cases[] = {{"no version row", true}, {"not a database", false}};
    for (const Case& c : cases) {
        for (const std::string& aside : setAsideFiles(mRoot / "user")) std::filesystem::remove(aside);
        std::filesystem::remove(user());
        if (c.database) makeDatabase(user(), -1, "INSERT INTO Progress VALUES (1, 3);");
        else mRoot.write("user/tovik.db", std::string(4096, 'x'));
        const std::string before = bytesOf(user());
        send(1027);
        EXPECT_EQ(mHeard.stepsAnswered(), 1) << c.name;
        send(1029);
        EXPECT_EQ(bytesOf(user()), bytesOf(shipped())) << c.name;
        const std::vector<std::string> aside = setAsideFiles(mRoot / "user");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(bytesOf(aside[0]), before) << c.name;
    }
}

TEST_F(UserDatabaseTest, AnUnreadableShippedDatabaseNeverTouchesThePlayersFile) {
    mRoot.write("content/Tovik/Data/tovik.db", std::string(4096, 'x'));
    makeDatabase(user(), 3, "INSERT INTO Progress VALUES (1, 3);");
    writeStep(3, "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';");
    const std::string before = bytesOf(user());

    send(1029);
    send(1032);
    EXPECT_EQ(bytesOf(user()), before);
    EXPECT_TRUE(setAsideFiles(mRoot / "user").empty());
    // The reset keeps the game on the player's own copy.
    EXPECT_NE(DatabaseManager::_getDatabase(kMain), nullptr);
    DatabaseManager::closeDatabase(kMain);

    // Nor is a first run given a copy of it.
    std::filesystem::remove(user());
    send(1029);
    EXPECT_FALSE(std::filesystem::exists(user()));
}

TEST_F(UserDatabaseTest, ABusyCopyIsLeftAlone) {
    makeDatabase(user(), -1);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(user().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    send(1027);
    EXPECT_EQ(mHeard.stepsAnswered(), 0);
    send(1029);
    EXPECT_TRUE(setAsideFiles(mRoot / "user").empty());
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(versionOf(user()), "");
    EXPECT_NE(bytesOf(user()), bytesOf(shipped()));
}

TEST_F(UserDatabaseTest, AResetWhileTheGameRunsLeavesDatabase1000OpenOnAFreshCopy) {
    makeDatabase(user(), 5, "INSERT INTO Progress VALUES (1, 3);");
    send(1031);
    ASSERT_NE(DatabaseManager::_getDatabase(kMain), nullptr);
    send(1032);
    ASSERT_NE(DatabaseManager::_getDatabase(kMain), nullptr);
    Quendal::DatabaseIterator rows(kMain, "SELECT COUNT(*) FROM Progress");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.getIntAtIndex(0), 0);
    EXPECT_EQ(bytesOf(user()), bytesOf(shipped()));
}

}  // namespace

// The content scripts an update step's archive description lists: each runs
// in a process of the game's program, under the rules of content, on the
// player's file, while the title menu has database 1000 closed between steps.
namespace StepArchiveScripts {

using Quendal::ContentScriptProcess;
using Quendal::ZipUtilities;

// Tables of the game's that the content rules know: the voice lines, which
// a content script may add to, and the players' events, whose rows the rules
// compare after every script.
const char* const kContentTables =
    "CREATE TABLE VoiceInfo (ID INTEGER PRIMARY KEY, Filename TEXT, Character TEXT, LineType TEXT);"
    "CREATE TABLE PlayerData (EventName TEXT, EventValue INTEGER, EventStringValue TEXT);";

// The second script names its line after whether the first one's line was
// there when it ran: "zz_second_after_1" only when the first ran before it.
const std::pair<std::string, std::string> kFirstLine = {
    "first.sql", "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_first', 'idle');\n"};
const std::pair<std::string, std::string> kSecondLine = {
    "second.sql", "INSERT INTO VoiceInfo (Filename, LineType) "
                  "SELECT 'zz_second_after_' || count(*), 'idle' FROM VoiceInfo WHERE Filename = 'zz_first';\n"};

// The voice lines of the player's file, in the order they were added.
std::string voiceLinesOf(const std::string& database) {
    return readText(database, "SELECT group_concat(Filename, ' ') FROM (SELECT Filename FROM VoiceInfo ORDER BY ID)");
}

// The step from..from+1: its own script in the bundle, and a description
// listing scripts (name, text) that lie in the user's content folder, in
// that order. Not below its "Tovik" folder, which a step deletes first (an
// earlier version's tablet content).
void writeStepWithArchiveScripts(const TestSupport::TempDir& root, int from, const std::string& stepScript,
                                 const std::vector<std::pair<std::string, std::string>>& scripts) {
    const std::string step = std::to_string(from) + "_" + std::to_string(from + 1);
    std::filesystem::create_directories(root / "user/VOSK/Content/Updates");
    std::string listed;
    for (const auto& [name, text] : scripts) {
        root.write("user/VOSK/Content/Updates/" + name, text);
        listed += "<Script databaseKey=\"1000\" path=\"Updates/" + name + "\"/>";
    }
    root.write("content/Tovik/Data/UpdateScripts/update_db_" + step + ".sql", stepScript);
    root.write("content/Tovik/Data/UpdateScripts/vosk_update_" + step + ".xml",
               "<ArchiveDescription><Files><SQLScripts>" + listed + "</SQLScripts></Files></ArchiveDescription>");
}

// Declared first in a test: whatever the test ends on, no script of its
// outlives it, nor waits for the next test's polls.
struct ScriptsDrained {
    ~ScriptsDrained() { ZipUtilities::waitForScripts(); }
};

}  // namespace StepArchiveScripts

// A step's description lists two scripts; updateDatabaseAt returns with
// database 1000 closed, as the title menu leaves it between steps, and the
// scripts run on afterwards, one at a time: both reach the player's file, the
// second after the first (it sees the first one's line).
TEST_F(UserDatabaseTest, EveryScriptOfAStepsArchiveRunsInOrderWithDatabase1000Closed) {
    using namespace StepArchiveScripts;
    ScriptsDrained drained;
    makeDatabase(user(), 4, kContentTables);
    writeStepWithArchiveScripts(mRoot, 4, "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n",
                                {kFirstLine, kSecondLine});
    send(1029);
    ASSERT_EQ(versionOf(user()), "5");
    ASSERT_EQ(DatabaseManager::_getDatabase(kMain), nullptr);

    ZipUtilities::waitForScripts();
    EXPECT_EQ(voiceLinesOf(user()), "zz_first zz_second_after_1");
}

// Two steps one after the other, as the title menu sends them, with no frame
// (no poll of the scripts) between: the second step runs only once the first
// step's archive scripts have ended. Its own script records how many of
// their lines it found.
TEST_F(UserDatabaseTest, TheNextStepRunsOnlyOnceTheArchiveScriptsOfTheStepBeforeHaveEnded) {
    using namespace StepArchiveScripts;
    ScriptsDrained drained;
    makeDatabase(user(), 3, kContentTables);
    writeStepWithArchiveScripts(mRoot, 3,
                                "INSERT INTO Log VALUES ('3_4');\n"
                                "UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';\n",
                                {kFirstLine, kSecondLine});
    writeStep(4,
              "INSERT INTO Log SELECT '4_5_after_' || count(*) FROM VoiceInfo WHERE Filename LIKE 'zz%';\n"
              "UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';\n");
    send(1027);
    ASSERT_EQ(mHeard.stepsAnswered(), 2);
    send(1029);
    send(1029);
    EXPECT_EQ(versionOf(user()), "5");
    EXPECT_EQ(logOf(user()), "3_4 4_5_after_2");
    EXPECT_TRUE(mHeard.of(1013).empty());

    ZipUtilities::waitForScripts();
    EXPECT_EQ(voiceLinesOf(user()), "zz_first zz_second_after_1");
}

// A content script holds the player's file (its first statement took the
// write lock; its second holds SQLite for seconds while it is prepared) when
// the title menu's 1031 opens database 1000 again. A write of the game's on
// the new connection waits for the script as one on the old connection
// would: the grace, then the script's process is ended and the write goes on
// and is kept. The script runs again from its start and installs.
TEST_F(UserDatabaseTest, AGameWriteOnDatabase1000OpenedAgainWaitsForAScriptHoldingTheFile) {
    using namespace StepArchiveScripts;
    makeDatabase(user(), 5, kContentTables);
    send(1031);
    ASSERT_NE(DatabaseManager::_getDatabase(kMain), nullptr);
    std::filesystem::create_directories(mRoot / "user/VOSK/Content/Tovik/Data");
    std::string holding =
        "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_held', 'idle');\nSELECT count()OVER(ORDER BY 0+1)";
    for (int i = 1; i < 1900; ++i) holding += ",count()OVER(ORDER BY " + std::to_string(i) + "+1)";
    mRoot.write("user/VOSK/Content/Tovik/Data/held.sql", holding + ";\n");
    const std::string description = mRoot.write(
        "user/VOSK/archive_desc-hd.xml",
        "<ArchiveDescription><Files><SQLScripts><Script databaseKey=\"1000\" path=\"Tovik/Data/held.sql\"/>"
        "</SQLScripts></Files></ArchiveDescription>");
    ScriptsDrained drained;
    ZipUtilities::LoadArchiveDescription(description, mRoot / "user/VOSK/Content", true);

    // The script holds the file once its journal is there.
    const std::string journal = user() + "-journal";
    const auto started = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(journal) && std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(std::filesystem::exists(journal)) << "the script never wrote";

    send(1031);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(DatabaseManager::queryDatabase(kMain, "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync'"));
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_GE(waited, ContentScriptProcess::kGraceMilliseconds / 1000.0);
    EXPECT_LT(waited, ContentScriptProcess::kGameWriteWaitMilliseconds / 1000.0);

    // Its run again is a short one, so that the test does not wait out a
    // second hold of seconds.
    mRoot.write("user/VOSK/Content/Tovik/Data/held.sql",
                "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_held', 'idle');\n");
    ZipUtilities::waitForScripts();
    EXPECT_EQ(readText(user(), "SELECT Value FROM Settings WHERE Name = 'CloudSync'"), "1") << "the game's write";
    EXPECT_EQ(voiceLinesOf(user()), "zz_held") << "the script ran again, once";
}
