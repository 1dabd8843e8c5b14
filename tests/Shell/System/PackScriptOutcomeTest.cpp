// What a content script did, read from what its transaction left in the
// player's database: its process killed by its tracer at its exit, at the end
// of its commit or at its first write; and a write of the game's own that
// comes while a script (a story pack's, the main content's) holds the
// database. Each moment is a system call the script's process was stopped at
// (support/ScriptProcessTracer.h), not a time.
#include "ContentArchiveListings.h"
#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "Platform/MainQueue.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "System/FolderKeyValueStore.h"
#include "support/ScriptProcessTracer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace PackScriptOutcome {
using ProgramRuns::ProgramRun;
using ProgramRuns::endStack;
using ProgramRuns::execute;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;
using Tracer = TestSupport::ScriptProcessTracer;

namespace {

const std::string kPackScript = "/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql";
// The pack's record and 49 levels of its own chapter: small, so that a run
// spends its time in the game, not in the script.
const int kPackStatements = 50;
const char* const kWorldSelectOfThePack = "stack: [520 532]";

// A player with a star of the hero's story, so the hub offers the villain's pack.
std::string userFolderOfferingThePack(const TestSupport::TempDir& dir) {
    const std::string user = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    return user;
}

// A headless run in the user folder "user" that plays the shell script
// fixture against service; the log's informative lines included, which say
// how each script ended.
std::string runArguments(const AssetDeliveryTestSupport::AssetService& service, const char* fixture) {
    return "--headless --scale 1 --log-level 2 --asset-root " + service.root() + " --script " +
           std::string(TOVIK_TEST_FIXTURES) + "/shell/" + fixture + " --user-dir user";
}

// The levels ProgramRuns::packScriptOfLevels adds ("L_0001" ...).
long long packLevels(const std::string& database) {
    return ProgramRuns::queryNumber(database, "SELECT count(*) FROM LevelInfo WHERE Name GLOB 'L_[0-9][0-9][0-9][0-9]'");
}

// How many times the pack's archive was fetched.
size_t packDownloads(AssetDeliveryTestSupport::AssetService& service) {
    size_t count = 0;
    for (const std::string& target : service.targets())
        if (target.find("/downloadasset/") != std::string::npos && target.find("zorbiap") != std::string::npos) ++count;
    return count;
}

// The lines of out that hold word, for a failure's message.
std::string linesAbout(const std::string& out, const std::string& word) {
    std::string found;
    for (size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        if (line.find(word) != std::string::npos) found += line + "\n";
    }
    return found;
}

// Where the first line of out from at on that holds both first and then
// (in that order) starts; npos when there is none.
size_t lineWith(const std::string& out, const std::string& first, const std::string& then, size_t from = 0) {
    for (size_t at = from, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const size_t found = line.find(first);
        if (found != std::string::npos && line.find(then, found + first.size()) != std::string::npos) return at;
    }
    return std::string::npos;
}

struct TracedRun {
    ProgramRun run;
    Tracer::Report report;
};

// A run whose first script process is followed by a tracer with that plan.
TracedRun tracedRun(const std::string& arguments, const TestSupport::TempDir& dir, Tracer::Plan plan) {
    Tracer tracer(&ProgramRuns::runningProgram, std::move(plan));
    TracedRun out;
    out.run = runProgram(arguments, dir,
                         {.withErrors = true, .workingFolder = dir.path(), .launcher = Tracer::withoutLeakScan()});
    out.report = tracer.finish();
    return out;
}

// Another device, on the same cloud folder, has opened a chapter this player
// has not: once the game hears of it (it looks at the folder once a second),
// it merges that into the player's database, a write of its own.
void anotherDeviceOpensAChapter(const std::string& cloud) {
    Tovik::MainQueue queue;
    Tovik::FolderKeyValueStore store(cloud, &queue);
    store.setString("LevelPackInfo", "LP_TWO:U;");
    store.synchronize();
}

// Another device has three stars on a level this player has not won: the
// game reads the level's row and raises it, a write of its own after a read.
void anotherDeviceWinsALevel(const std::string& cloud) {
    Tovik::MainQueue queue;
    Tovik::FolderKeyValueStore store(cloud, &queue);
    store.setString("LevelInfo", "L_SANDBOX:3,U,2,500,;");
    store.synchronize();
}

// The level's stars in the player's database; -1 without its row.
long long sandboxStars(const std::string& database) {
    return ProgramRuns::queryNumber(database, "SELECT Stars FROM LevelInfo WHERE Name = 'L_SANDBOX'");
}

// Whether the chapter is open in the player's database; -1 without its row.
long long chapterOpen(const std::string& database) {
    return ProgramRuns::queryNumber(database, "SELECT Unlocked FROM LevelPackInfo WHERE PackName = 'LP_TWO'");
}

}  // namespace

// The pack's script's process killed by its tracer at a moment of its own
// run: at its exit (its commit whole, its exit code 0 about to be told), just
// after its commit deleted its journal, or at its first write (its journal
// just made, nothing committed). What the player's database holds is what
// counts: a script whose commit is whole installed the pack, which the pop-up
// shows installed, which is not offered again, and which opens at the next
// launch with nothing downloaded; a script killed before it leaves the pack
// offered (the pop-up says the download arrived damaged), and the next launch
// downloads and installs it.
TEST(PackScriptOutcomeTest, AScriptKilledAfterItsCommitInstalledThePackAndOneKilledBeforeItIsOfferedAgain) {
    struct Row {
        const char* label;
        Tracer::Moment at;
        const char* stoodAt;  // what the system call it stood at says
        bool committed;
        const char* firstFixture;  // the traced run's play script
        const char* nextFixture;   // the next launch's
    } rows[] = {
        {.label = "killed at its exit",
         .at = Tracer::Moment::Exit,
         .stoodAt = "exit_group(0)",
         .committed = true,
         .firstFixture = "story_pack.txt",
         .nextFixture = "story_pack_installed.txt"},
        {.label = "killed as its commit has deleted its journal",
         .at = Tracer::Moment::JournalDeleted,
         .stoodAt = "tovik.db-journal\") = 0",
         .committed = true,
         .firstFixture = "story_pack.txt",
         .nextFixture = "story_pack_installed.txt"},
        {.label = "killed at its first write",
         .at = Tracer::Moment::JournalOpened,
         .stoodAt = "tovik.db-journal\") = ",
         .committed = false,
         .firstFixture = "story_pack_refused_script.txt",
         .nextFixture = "story_pack.txt"},
    };
    for (const Row& row : rows) {
        TestSupport::TempDir dir;
        const std::string database = userFolderOfferingThePack(dir) + "/tovik.db";
        AssetDeliveryTestSupport::AssetService service;
        StoryPackListings::servePack(service, dir, ProgramRuns::packScriptOfLevels(kPackStatements));

        const TracedRun first =
            tracedRun(runArguments(service, row.firstFixture), dir, {.at = row.at, .then = Tracer::Then::Kill});
        const Tracer::Report& report = first.report;
        ASSERT_TRUE(report.reached) << row.label << "\n" << report.describe() << "\n" << first.run.lastLines();
        EXPECT_NE(report.stoodAt.find(row.stoodAt), std::string::npos) << row.label << "\n" << report.describe();
        EXPECT_TRUE(report.killedByTracer && report.endSignal == SIGKILL) << row.label << "\n" << report.describe();
        EXPECT_EQ(first.run.exitCode, 0) << row.label << "\n" << first.run.lastLines();
        EXPECT_EQ(playerValue(database, "ZorbPackState"), row.committed ? 2 : 1) << row.label;
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), row.committed ? 1 : -1) << row.label;
        EXPECT_EQ(packLevels(database), row.committed ? kPackStatements - 1 : 0) << row.label;
        EXPECT_EQ(first.run.out.find("pack script " + kPackScript + " installed") != std::string::npos, row.committed)
            << row.label << "\n" << linesAbout(first.run.out, "script");
        if (row.committed) {
            EXPECT_EQ(first.run.out.find("needs downloading again"), std::string::npos)
                << row.label << "\n" << linesAbout(first.run.out, "script");
            EXPECT_EQ(endStack(first.run.out), kWorldSelectOfThePack) << row.label << ": the pop-up flew out\n"
                                                                      << first.run.lastLines();
        }
        ASSERT_EQ(packDownloads(service), 1u) << row.label;

        const ProgramRun next = runProgram(runArguments(service, row.nextFixture), dir, true, dir.path());
        EXPECT_EQ(next.exitCode, 0) << row.label << ": the next launch\n" << next.lastLines();
        EXPECT_EQ(endStack(next.out), kWorldSelectOfThePack) << row.label << ": the next launch\n" << next.lastLines();
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 2) << row.label << ": after the next launch";
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), 1) << row.label << ": after the next launch";
        EXPECT_EQ(packLevels(database), kPackStatements - 1) << row.label << ": after the next launch";
        EXPECT_EQ(packDownloads(service), row.committed ? 1u : 2u)
            << row.label << ": downloaded again only when its script had not committed";
    }
}

// A write of the game's own while a script runs: another device's progress
// arrives in the cloud folder at a moment of the script's, which the game
// merges into the player's database. At the script's first write, its write
// lock held, the script's process stands there until the game, waiting for
// the lock, ends it; for either caller (a story pack's pop-up, the main
// content's archive at the launch) the script then runs again from its start.
// At the script's first ask for the write lock, its reading begun, the game
// takes the lock first and stands still while the script goes on: a script
// that read before it asked can then never have the lock (the game waits for
// its readers to end, it for the game), and SQLite fails its statement rather
// than wait; one that holds the write lock before it reads waits for the
// game's write. The game's own write may itself follow a read (a level
// merged from another device is read, then raised). Each time the script's
// rows are installed, and the game's write is kept.
TEST(ContentScriptYieldTest, AWriteOfTheGamesDuringAScriptLeavesBothWritesInstalled) {
    struct Caller {
        std::function<void(AssetDeliveryTestSupport::AssetService&, const TestSupport::TempDir&)> serve;
        const char* fixture;
        std::string script;  // as the caller's lines name it
        const char* linePrefix;
        std::function<bool(const std::string& database)> installedRows;
        const char* endsOn;  // the stack the run ends on
    };
    const Caller pack = {
        .serve =
            [](AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir) {
                StoryPackListings::servePack(service, dir, ProgramRuns::packScriptOfLevels(kPackStatements));
            },
        .fixture = "story_pack.txt",
        .script = kPackScript,
        .linePrefix = "pack script ",
        .installedRows =
            [](const std::string& database) {
                return playerValue(database, "ZorbPackState") == 2 &&
                       playerValue(database, "ZorbPackContentInstalled") == 1 &&
                       packLevels(database) == kPackStatements - 1;
            },
        .endsOn = kWorldSelectOfThePack};
    const Caller archive = {
        .serve =
            [](AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir) {
                ContentArchiveListings::serveContentArchive(
                    service, dir, "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_content_line', 'idle');\n");
            },
        .fixture = "content_archive.txt",
        .script = ContentArchiveListings::kScriptPath,
        .linePrefix = "Update script ",
        .installedRows = [](const std::string& database) { return ContentArchiveListings::contentLines(database) == 1; },
        .endsOn = "stack: [519]"};
    struct Row {
        const char* label;
        const Caller& caller;
        Tracer::Moment at;
        Tracer::Then then;
        const char* stoodAt;  // what the system call it stood at says
        bool yields;          // the game ends the script, which must run again
        // The other device's progress is a level won rather than a chapter
        // opened: a write the game makes after reading the row it raises.
        bool levelWon = false;
    } rows[] = {
        {.label = "a story pack's script, at its first write",
         .caller = pack,
         .at = Tracer::Moment::JournalOpened,
         .then = Tracer::Then::HoldUntilEnded,
         .stoodAt = "tovik.db-journal\") = ",
         .yields = true},
        {.label = "the main content's script, at its first write",
         .caller = archive,
         .at = Tracer::Moment::JournalOpened,
         .then = Tracer::Then::HoldUntilEnded,
         .stoodAt = "tovik.db-journal\") = ",
         .yields = true},
        {.label = "a story pack's script, at its first write, another device's level merged",
         .caller = pack,
         .at = Tracer::Moment::JournalOpened,
         .then = Tracer::Then::HoldUntilEnded,
         .stoodAt = "tovik.db-journal\") = ",
         .yields = true,
         .levelWon = true},
        {.label = "a story pack's script, at its first ask for the write lock",
         .caller = pack,
         .at = Tracer::Moment::WriteLockAsked,
         .then = Tracer::Then::ProgramWritesFirst,
         .stoodAt = "tovik.db\", a write lock",
         .yields = false},
    };
    for (const Row& row : rows) {
        TestSupport::TempDir dir;
        const std::string database = userFolderOfferingThePack(dir) + "/tovik.db";
        ASSERT_TRUE(execute(database, "UPDATE Settings SET Value=1 WHERE Name='CloudSync'"));
        std::filesystem::create_directories(dir / "user/VOSK/Content");
        const std::string cloud = dir / "cloud";
        std::filesystem::create_directories(cloud);
        AssetDeliveryTestSupport::AssetService service;
        row.caller.serve(service, dir);
        ASSERT_EQ(chapterOpen(database), 0) << "the chapter is not open here";
        ASSERT_EQ(sandboxStars(database), 0) << "the level is not won here";

        const TracedRun traced = tracedRun(runArguments(service, row.caller.fixture) + " --cloud-dir " + cloud, dir,
                                           {.at = row.at,
                                            .then = row.then,
                                            .onReached = [&cloud, &row] {
                                                if (row.levelWon) anotherDeviceWinsALevel(cloud);
                                                else anotherDeviceOpensAChapter(cloud);
                                            }});
        const ProgramRun& run = traced.run;
        const Tracer::Report& report = traced.report;
        const std::string said = linesAbout(run.out, "script");
        ASSERT_TRUE(report.reached) << row.label << "\n" << report.describe() << "\n" << run.lastLines();
        EXPECT_NE(report.stoodAt.find(row.stoodAt), std::string::npos) << row.label << "\n" << report.describe();
        if (row.yields) {
            EXPECT_TRUE(report.endSignal == SIGKILL && !report.killedByTracer)
                << row.label << ": the game ended the script it waited for\n" << report.describe();
        } else {
            EXPECT_FALSE(report.programStoodAt.empty())
                << row.label << ": the game's write took the lock first\n" << report.describe();
        }
        EXPECT_EQ(run.exitCode, 0) << row.label << "\n" << report.describe() << "\n" << run.lastLines();
        EXPECT_EQ(endStack(run.out), row.caller.endsOn) << row.label << "\n" << run.lastLines();
        const size_t yieldAt =
            lineWith(run.out, row.caller.linePrefix, row.caller.script + " yielded to the game; run again");
        if (row.yields) {
            EXPECT_NE(yieldAt, std::string::npos) << row.label << "\n" << said;
        }
        EXPECT_NE(lineWith(run.out, row.caller.linePrefix, row.caller.script + " installed",
                           yieldAt == std::string::npos ? 0 : yieldAt),
                  std::string::npos)
            << row.label << "\n" << said;
        EXPECT_EQ(run.out.find("needs downloading again"), std::string::npos) << row.label << "\n" << said;
        EXPECT_TRUE(row.caller.installedRows(database)) << row.label << ": the script's rows\n" << report.describe()
                                                        << "\n" << said;
        if (row.levelWon) {
            EXPECT_EQ(sandboxStars(database), 3) << row.label << ": the game's write kept";
        } else {
            EXPECT_EQ(chapterOpen(database), 1) << row.label << ": the game's write kept";
        }
    }
}

}  // namespace PackScriptOutcome
