// A story pack whose script would run for ever or grow the database without
// end, and a run killed while a pack's script runs: the game keeps drawing,
// the database stays as it was, and the pack is offered again.
#include "ContentArchiveListings.h"
#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "Utilities/ContentScriptProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace StoryPackBudget {
using ProgramRuns::ProgramRun;
using ProgramRuns::execute;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::runningProgram;
using ProgramRuns::userFolderWithShippedDatabase;
using ContentArchiveListings::contentLines;
using ContentArchiveListings::serveContentArchive;
using StoryPackListings::servePack;

namespace {

const char* const kPackRow =
    "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
    "VALUES ('ZorbPackContentInstalled', 1, '');\n";

// One statement that held the game for seconds in a single step: a GLOB
// class of 49,000 characters against a text of 65,000.
const char* const kLongGlob = "SELECT printf('%.*c',65000,'z') GLOB '*['||printf('%.*c',49000,'a')||']b';\n";

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A query without end, with no function and no WITH: 85 levels joined five
// times over, four billion rows.
const char* const kEndlessQuery =
    "SELECT count(*) FROM LevelInfo a, LevelInfo b, LevelInfo c, LevelInfo d, LevelInfo e;\n";

// links common table expressions, each reading the one before twice, which
// SQLite copies into both places as it prepares the statement: time and
// memory double with each link. hint: "" or " NOT MATERIALIZED".
std::string doublingChain(int links, const char* hint) {
    std::string out = std::string(kPackRow) + "WITH a0(x) AS (SELECT 1)";
    for (int i = 1; i <= links; ++i)
        out += ", a" + std::to_string(i) + "(x) AS" + hint + " (SELECT 1 FROM a" + std::to_string(i - 1) + " AS p, a" +
               std::to_string(i - 1) + " AS q)";
    return out + " SELECT count(*) FROM a" + std::to_string(links) + ";\n";
}

// 30,000 "*" over a join of 60 copies of the levels: each spreads into every
// column of the join as the statement is prepared, before any limit on
// columns is looked at, some kilobytes of memory a column (gigabytes in all).
std::string starsOverAJoin(const std::string& first = kPackRow) {
    std::string out = first + "SELECT *" + repeated(",*", 29999) + " FROM LevelInfo t0";
    for (int i = 1; i < 60; ++i) out += ", LevelInfo t" + std::to_string(i);
    return out + ";\n";
}

// One statement of 1,900 window functions and nothing else: SQLite compares
// every window with every other as it prepares it, seconds on little memory,
// with no progress handler, interrupt or clock heard.
std::string windowStatement(const std::string& first = kPackRow) {
    std::string out = first + "SELECT count()OVER(ORDER BY 0+1)";
    for (int i = 1; i < 1900; ++i) out += ",count()OVER(ORDER BY " + std::to_string(i) + "+1)";
    return out + ";\n";
}

// 34 subqueries of the levels' columns 98 times over, joined in one FROM:
// about 67,000 columns in scope, each looked up by name as SQLite prepares
// the statement.
std::string wideFrom(const std::string& first = kPackRow) {
    const std::string subquery = "(SELECT *" + repeated(",*", 97) + " FROM LevelInfo)";
    std::string out = first + "SELECT count(*) FROM " + subquery + " t0";
    for (int i = 1; i < 34; ++i) out += ", " + subquery + " t" + std::to_string(i);
    return out + ";\n";
}

// A UTF-8 byte-order mark, which SQLite reads as white space.
const char* const kByteOrderMark = "\xEF\xBB\xBF";

// What a script's process may work, and the wall clock's backstop, with the
// second the tables allow beside it for the game's own work (the file's
// read, the process's start and end, the frame that hears of it).
const double kWorkSeconds = Quendal::ContentScriptProcess::kWorkMilliseconds / 1000.0;
const double kDeadlineSeconds = Quendal::ContentScriptProcess::kDeadlineMilliseconds / 1000.0;

// The most the game may hold at once: 350 MB; the sanitizer build's game
// holds some 500 MB before any script, in its shadow memory and the
// allocations it keeps back to catch a use after free.
// The longest wait between two frames while a script runs: a game held by
// its script waited seconds for the next; the sanitizer build's software
// rasteriser on a loaded machine takes up to a second for some frames of
// its own.
#if defined(__SANITIZE_ADDRESS__)
const long kGamePeakKiB = 700L * 1024;
const double kGameEndSeconds = 3.0;
const double kFrameGapSeconds = 2.0;
#else
const long kGamePeakKiB = 350L * 1024;
const double kGameEndSeconds = 1.0;
const double kFrameGapSeconds = 0.5;
#endif

// The lines of out that hold word, for a failure's message.
std::string linesAbout(const std::string& out, const char* word) {
    std::istringstream lines(out);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find(word) != std::string::npos) found += line + "\n";
    return found;
}

// Each line of a run that says it drew on while a script ran, read back.
double longestFrameGap(const std::string& out) {
    const std::string said = "longest frame gap during content scripts: ";
    const size_t at = out.rfind(said);
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + said.size());
}

// The processor time the last script's process of a run spent, as the game
// read it when it reaped the process; -1 when the run does not say.
double scriptWork(const std::string& out) {
    const std::string said = "its process ended after ";
    const size_t at = out.rfind(said);
    return at == std::string::npos ? -1.0 : std::atof(out.c_str() + at + said.size());
}

// Processes that keep every core of the machine busy at the priority the
// game has, as a player's other programs would, until stopped (or this
// object goes). The scheduler shares the cores out by time, so the script
// gets a fraction of one.
class BusyCores {
public:
    ~BusyCores() { stop(); }
    void start() {
        if (!mSpinners.empty()) return;
        // The cores this test may run on (a CI run may be given two of many).
        cpu_set_t mine;
        CPU_ZERO(&mine);
        const int cores = sched_getaffinity(0, sizeof mine, &mine) == 0 ? std::max(2, CPU_COUNT(&mine)) : 2;
        for (int i = 0; i < cores; ++i) {
            const pid_t spinner = fork();
            if (spinner == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
            if (spinner > 0) mSpinners.push_back(spinner);
        }
    }
    void stop() {
        for (const pid_t spinner : mSpinners) kill(spinner, SIGKILL);
        for (const pid_t spinner : mSpinners) waitpid(spinner, nullptr, 0);
        mSpinners.clear();
    }

private:
    std::vector<pid_t> mSpinners;
};

// The most the program has held at once so far (its peak resident set), in
// KiB; 0 when it cannot be read.
long peakKiBOf(pid_t program) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The levels and chapters as the player has them, every column of every
// row: what a pack's script would write, and what the player's progress is.
std::string levelTables(const std::string& database) {
    std::string rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* sql : {"SELECT * FROM LevelInfo ORDER BY rowid", "SELECT * FROM LevelPackInfo ORDER BY rowid"}) {
            sqlite3_stmt* row = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &row, nullptr) != SQLITE_OK) rows += "(unreadable)";
            while (row != nullptr && sqlite3_step(row) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(row); ++i) {
                    const unsigned char* text = sqlite3_column_text(row, i);
                    rows += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
                    rows += '|';
                }
                rows += '\n';
            }
            sqlite3_finalize(row);
        }
    }
    sqlite3_close(db);
    return rows;
}

// A player with a star of the hero's story, so the hub offers the villain's pack.
std::string userFolderOfferingThePack(const TestSupport::TempDir& dir) {
    const std::string user = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    return user;
}

// The arguments of a headless run in the user folder "user" that plays the
// shell script fixture (under shell/) against service, at logLevel.
std::string packRun(const AssetDeliveryTestSupport::AssetService& service, const char* fixture, int logLevel) {
    return "--headless --scale 1 --log-level " + std::to_string(logLevel) + " --asset-root " + service.root() +
           " --script " + std::string(TOVIK_TEST_FIXTURES) + "/shell/" + fixture + " --user-dir user";
}

// The game's own peak resident set, read from the game while it runs: a
// high-water mark, so its last reading (at the run's last line, before the
// game exits) is the run's peak. wait4's figure for a program the test
// started through posix_spawn starts from the test process's own peak.
struct GamePeak {
    pid_t game = -1;
    long kiB = 0;
    void read() {
        if (game <= 0) game = runningProgram();
        if (const long now = game > 0 ? peakKiBOf(game) : 0; now > 0) kiB = now;
    }
};

// Once armed, kills the program if it is still running three minutes later
// (past the sanitizer build's backstop of 90 s on the clock): a script that
// nothing stops fails the test instead of hanging it.
class Watchdog {
public:
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopped = true;
        }
        mChanged.notify_all();
        if (mThread.joinable()) mThread.join();
    }
    void arm() {
        if (mThread.joinable()) return;
        const pid_t program = runningProgram();
        mThread = std::thread([this, program] {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mChanged.wait_for(lock, std::chrono::seconds(180), [this] { return mStopped; }) && program > 0)
                kill(program, SIGKILL);
        });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopped = false;
    std::thread mThread;
};

// A run of the program that is sent SIGTERM a second after the line that
// holds trigger: whether the signal was sent, and how long after it the
// program ended. The sanitizers' leak scan at exit is not the game's: it
// takes over a second of a loaded machine on its own, and these runs leave it
// out.
struct SignalledRun {
    ProgramRun run;
    bool signalled = false;
    double secondsToEnd = 0.0;
};

SignalledRun terminatedASecondAfter(const std::string& arguments, const TestSupport::TempDir& dir,
                                    const char* trigger) {
    using Clock = std::chrono::steady_clock;
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string withoutExitScan =
        sanitizer != nullptr ? "env ASAN_OPTIONS=" + std::string(sanitizer) + ":detect_leaks=0" : "";
    Watchdog watchdog;
    std::atomic<bool> signalled{false};
    std::atomic<Clock::rep> sent{0};
    std::thread sender;
    SignalledRun out;
    out.run = runProgram(
        arguments, dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                             if (sender.joinable() || line.find(trigger) == std::string::npos) return;
                             const pid_t program = runningProgram();
                             if (program <= 0) return;
                             watchdog.arm();
                             sender = std::thread([&signalled, &sent, program] {
                                 std::this_thread::sleep_for(std::chrono::seconds(1));
                                 sent = Clock::now().time_since_epoch().count();
                                 signalled = kill(program, SIGTERM) == 0;
                             });
                         },
                         .launcher = withoutExitScan});
    const Clock::time_point endedAt = Clock::now();
    if (sender.joinable()) sender.join();
    out.signalled = signalled;
    const Clock::time_point sentAt{Clock::duration(sent.load())};
    out.secondsToEnd = std::chrono::duration<double>(endedAt - sentAt).count();
    return out;
}

}  // namespace

// The pack's script queries without end, makes a value of 100 MB (of zeros
// or at random), holds more statements or bytes than a script may, or holds
// SQLite for seconds while it prepares a statement (windows, a wide FROM, a
// chain of common tables, stars over a join), where no progress handler,
// interrupt or clock is heard: the script's process ends by its budget (its
// steps, its memory, its processor time), within its work (as the game read
// it off the ended process) and the wall clock's backstop. The
// game draws on meanwhile (the longest wait between two frames is printed;
// a game held by its script waited seconds), its own peak memory stays
// small, the pop-up flies out over the hub, the database file has not grown
// by the script, nothing of the script stays, the levels are as they were,
// and the hub offers the pack again.
TEST(StoryPackScriptBudgetTest, AScriptBeyondItsBudgetEndsWithTheGameDrawingAndThePackOfferedAgain) {
    struct Case {
        const char* label;
        std::string script;
        const char* bound;  // what the log says stopped it
        // The other bounds that may come first: a loaded machine may spend
        // the time before ten million steps, or a prepare the deadline before
        // the heap bound, and a quick one may finish a prepare SQLite then
        // refuses.
        std::vector<const char*> orBounds = {};
    } cases[] = {
        {.label = "an endless query",
         .script = std::string(kPackRow) + kEndlessQuery,
         .bound = "a content script ran out of its steps",
         .orBounds = {"a content script ran out of its time"}},
        {.label = "100 MB of zeros",
         .script = "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
                   "VALUES ('ZorbPackContentInstalled', 1, zeroblob(100000000));\n",
         .bound = "string or blob too big"},
        {.label = "100 MB at random",
         .script = std::string(kPackRow) +
                   "UPDATE PlayerData SET EventStringValue = randomblob(100000000) "
                   "WHERE EventName = 'ZorbPackContentInstalled';\n",
         .bound = "string or blob too big"},
        // Stopped before they run.
        {.label = "one GLOB of a long class",
         .script = std::string(kPackRow) + kLongGlob,
         .bound = "a content script may not call glob()",},
        {.label = "10,001 statements",
         .script = std::string(kPackRow) + repeated("SELECT 1;\n", 10000),
         .bound = "holds 10001 statements, more than a content script's 10000; not run",},
        {.label = "2 MB of statements",
         .script = std::string(kPackRow) + repeated("SELECT count(*) FROM LevelInfo WHERE rowid < 100;\n", 40000),
         .bound = "bytes, more than a content script's 1048576; not run",},
        {.label = "17 links of common tables, not materialised",
         .script = doublingChain(17, " NOT MATERIALIZED"),
         .bound = "uses WITH, which a content script may not; not run",},
        {.label = "22 links of common tables",
         .script = doublingChain(22, ""),
         .bound = "uses WITH, which a content script may not; not run",},
        // SQLite reads the mark as white space; the scan refuses it first.
        {.label = "22 links of common tables behind a byte-order mark",
         .script = std::string(kPackRow) + kByteOrderMark + doublingChain(22, "").substr(std::strlen(kPackRow)),
         .bound = "which a content script may not; not run",},
        // On a quick machine SQLite finishes preparing the windows and
        // refuses the tree it built, under the depth a content script may use.
        {.label = "1,900 windows in one statement",
         .script = windowStatement(),
         .bound = "a content script used its",
         .orBounds = {"a content script ran out of its", "Expression tree is too large",
                      "a content script ran past its deadline"}},
        {.label = "34 wide subqueries in one FROM",
         .script = wideFrom(),
         .bound = "a content script used its",
         .orBounds = {"a content script ran out of its", "a content script ran past its deadline"}},
        {.label = "30,000 stars over a join of 60 tables",
         .script = starsOverAJoin(),
         .bound = "a content script ran out of its memory",
         .orBounds = {"a content script used its", "a content script ran past its deadline"}},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string database = user + "/tovik.db";
        const auto sizeBefore = std::filesystem::file_size(database);
        const std::string levelsBefore = levelTables(database);
        AssetDeliveryTestSupport::AssetService service;
        servePack(service, dir, c.script);
        Watchdog watchdog;
        std::chrono::steady_clock::time_point started, ended;
        bool seenStart = false, seenEnd = false;
        GamePeak peak;
        long peakAtStartKiB = 0;
        const ProgramRun run = runProgram(
            packRun(service, "story_pack_refused_script.txt", 4) + " --dump-frame end.png",
            dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                      peak.read();
                      if (!seenStart && line.find("attempting to run update script") != std::string::npos) {
                          seenStart = true;
                          started = std::chrono::steady_clock::now();
                          peakAtStartKiB = peak.kiB;
                          watchdog.arm();
                      }
                      if (seenStart && !seenEnd && line.find("the pack needs downloading again") != std::string::npos) {
                          seenEnd = true;
                          ended = std::chrono::steady_clock::now();
                      }
                  }});
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        ASSERT_TRUE(seenStart) << c.label << ": the script never ran\n" << run.lastLines();
        ASSERT_TRUE(seenEnd) << c.label << ": the script never ended\n" << run.lastLines();
        const double seconds = std::chrono::duration<double>(ended - started).count();
        const double work = scriptWork(run.out);
        std::printf("%s: the script ended after %.3f s of work, %.3f s on the clock\n", c.label, work, seconds);
        EXPECT_GE(work, 0.0) << c.label << "\n" << linesAbout(run.out, "script");
        EXPECT_LT(work, kWorkSeconds + 0.5) << c.label;
        EXPECT_LT(seconds, kDeadlineSeconds + 1.0) << c.label;
        EXPECT_TRUE(run.out.find(c.bound) != std::string::npos ||
                    std::any_of(c.orBounds.begin(), c.orBounds.end(),
                                [&run](const char* bound) { return run.out.find(bound) != std::string::npos; }))
            << c.label << "\n" << linesAbout(run.out, "script");
        // Frames came while the script ran (kFrameGapSeconds).
        const double gap = longestFrameGap(run.out);
        std::printf("%s: the longest wait between two frames was %.3f s\n", c.label, gap);
        EXPECT_GT(gap, 0.0) << c.label << ": no frame was drawn while the script ran\n" << run.lastLines();
        EXPECT_LT(gap, kFrameGapSeconds) << c.label;
        // The game's own peak: its script's memory is its own process's.
        ASSERT_GT(peakAtStartKiB, 0) << c.label;
        std::printf("%s: the game's peak was %ld KiB, %ld KiB at the script's start\n", c.label, peak.kiB,
                    peakAtStartKiB);
        EXPECT_LT(peak.kiB - peakAtStartKiB, 138L * 1024) << c.label;
        EXPECT_LT(peak.kiB, kGamePeakKiB) << c.label;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / "end.png")) << c.label << ": no frame at the run's end";
        // Within what the run's own writes (the pack's state, the settings) may take.
        EXPECT_LT(std::filesystem::file_size(database), sizeBefore + (1u << 20)) << c.label;
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
        EXPECT_EQ(levelTables(database), levelsBefore) << c.label << ": the levels as they were";
    }
}

// The run is killed while the pack's script runs (after the pack is fetched
// and unpacked, within the script's transaction): the next launch offers
// the pack again, and downloads and installs it when the player asks. The
// script's process does not stand still while the test reads its first
// statement's line, so the script is long enough (a second or more under
// the sanitizers) that the kill lands inside its transaction.
TEST(StoryPackScriptBudgetTest, ARunKilledDuringThePacksScriptOffersThePackAgainAtTheNextLaunch) {
    TestSupport::TempDir dir;
    const std::string user = userFolderOfferingThePack(dir);
    const std::string database = user + "/tovik.db";
    AssetDeliveryTestSupport::AssetService service;
    servePack(service, dir, ProgramRuns::packScriptOfLevels(3000));
    bool killed = false;
    const ProgramRun first = runProgram(
        packRun(service, "story_pack.txt", 1),
        dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                  // The program stands still while its line is read: this
                  // is the script's first statement, about to run.
                  if (killed || line.find("SQL query:") == std::string::npos ||
                      line.find("ZorbPackContentInstalled") == std::string::npos)
                      return;
                  const pid_t program = runningProgram();
                  ASSERT_GT(program, 0);
                  killed = kill(program, SIGKILL) == 0;
              }});
    ASSERT_TRUE(killed) << "the run never reached the pack's script\n" << first.lastLines();
    ASSERT_NE(first.exitCode, 0);
    EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << "the script's row, before the kill";

    const ProgramRun next = runProgram(packRun(service, "story_pack.txt", 4),
                                       dir, true, dir.path());
    EXPECT_EQ(next.exitCode, 0) << next.lastLines();
    EXPECT_NE(next.out.find("stack: [520 532]"), std::string::npos) << next.lastLines();
    EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), 1) << "installed at the next launch";
    EXPECT_EQ(playerValue(database, "ZorbPackState"), 2);
}

// The game is asked to end (SIGTERM) a second into the pack's script,
// whatever the script is doing then (preparing a statement for seconds,
// stepping without end, or already refused): the script's process is killed
// first, from the signal's handler, and the game ends within a second of
// the signal (the sanitizer build's slower teardown, three), rather than at
// the end of its script's budget or deadline.
// The next launch offers the pack again.
TEST(StoryPackScriptBudgetTest, TheGameAskedToEndDuringThePacksScriptEndsWithinASecond) {
    struct Case {
        const char* label;
        std::string script;
    } cases[] = {
        {.label = "an endless query", .script = std::string(kPackRow) + kEndlessQuery},
        {.label = "one GLOB of a long class", .script = std::string(kPackRow) + kLongGlob},
        {.label = "30,000 stars over a join of 60 tables", .script = starsOverAJoin()},
        {.label = "1,900 windows in one statement", .script = windowStatement()},
        {.label = "34 wide subqueries in one FROM", .script = wideFrom()},
        {.label = "22 links of common tables behind a byte-order mark",
         .script = std::string(kPackRow) + kByteOrderMark + doublingChain(22, "").substr(std::strlen(kPackRow))},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string database = user + "/tovik.db";
        const std::string levelsBefore = levelTables(database);
        AssetDeliveryTestSupport::AssetService service;
        servePack(service, dir, c.script);
        const SignalledRun ended =
            terminatedASecondAfter(packRun(service, "story_pack.txt", 1), dir, "attempting to run update script");
        const ProgramRun& run = ended.run;
        const double seconds = ended.secondsToEnd;
        ASSERT_TRUE(ended.signalled) << c.label << ": the run never reached the pack's script\n" << run.lastLines();
        std::printf("%s: the game ended %.3f s after the signal\n", c.label, seconds);
        EXPECT_LT(seconds, kGameEndSeconds) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
        EXPECT_EQ(levelTables(database), levelsBefore) << c.label << ": the levels as they were";
    }
}

// Every core of the machine busy, at the game's own priority, while the
// pack's script runs: a legitimate script near the byte bound
// (ProgramRuns::packScriptNearTheByteBound) installs, however long the
// clock says it took, and a script that holds SQLite while it prepares or
// queries without end is still refused within its budget of work, nothing
// of it kept. The budget counts the script's work, not the machine's load.
TEST(StoryPackScriptBudgetTest, WithEveryCoreBusyALegitimateScriptInstallsAndAHostileOneEndsWithinItsWork) {
    struct Case {
        const char* label;
        std::string script;
        bool installs;
    } cases[] = {
        {.label = "9,900 levels near the byte bound", .script = ProgramRuns::packScriptNearTheByteBound(), .installs = true},
        {.label = "1,900 windows in one statement", .script = windowStatement(), .installs = false},
        {.label = "an endless query", .script = std::string(kPackRow) + kEndlessQuery, .installs = false},
    };
    ASSERT_GT(cases[0].script.size(), 950u * 1000) << "near the bound of 1 MiB";
    ASSERT_LT(cases[0].script.size(), 1024u * 1024);
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string database = user + "/tovik.db";
        const std::string levelsBefore = levelTables(database);
        AssetDeliveryTestSupport::AssetService service;
        servePack(service, dir, c.script);
        BusyCores busy;
        // The work is logged as news for a script that installed, as an
        // error for one that did not.
        const ProgramRun run = runProgram(
            c.installs ? packRun(service, "story_pack_busy.txt", 2) : packRun(service, "story_pack_busy_refused.txt", 4),
            dir,
            {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                 if (line.find("attempting to run update script") != std::string::npos) busy.start();
                 if (line.find("its process ended after") != std::string::npos) busy.stop();
             }});
        busy.stop();
        const double work = scriptWork(run.out);
        std::printf("%s: the script's process worked %.3f s\n", c.label, work);
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << linesAbout(run.out, "script");
        EXPECT_GE(work, 0.0) << c.label << "\n" << linesAbout(run.out, "script");
        EXPECT_LT(work, kWorkSeconds + 0.5) << c.label;
        EXPECT_GT(longestFrameGap(run.out), 0.0) << c.label << ": no frame was drawn while the script ran";
        if (c.installs) {
            EXPECT_NE(run.out.find("stack: [520 532]"), std::string::npos) << c.label << "\n" << run.lastLines();
            EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), 1) << c.label << ": the pack script's row";
            EXPECT_EQ(playerValue(database, "ZorbPackState"), 2) << c.label << ": installed";
            EXPECT_NE(levelTables(database).find("|L_9899|/Tovik/Levels/o9899|LP_ZORB_THREE|"), std::string::npos)
                << c.label << ": the script's last level";
        } else {
            EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
            EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
            EXPECT_EQ(levelTables(database), levelsBefore) << c.label << ": the levels as they were";
        }
    }
}

// The game started as a shell starts a background job, with SIGINT ignored:
// a SIGINT then (the terminal's Ctrl-C, meant for the job in front) does not
// end the game, nor is it taken as the game ending. The pack the player then
// asks for downloads, its script runs, and its story opens.
TEST(StoryPackScriptBudgetTest, ASignalTheGameWasStartedIgnoringLeavesTheNextPacksScriptToRun) {
    TestSupport::TempDir dir;
    const std::string user = userFolderOfferingThePack(dir);
    const std::string database = user + "/tovik.db";
    AssetDeliveryTestSupport::AssetService service;
    servePack(service, dir, kPackRow);
    bool signalled = false;
    const ProgramRun run = runProgram(
        packRun(service, "story_pack.txt", 1),
        dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                  // The pop-up's network test has answered: the download is next.
                  if (signalled || line.find("Screen_ZorbDownload::messageRx( 1035") == std::string::npos) return;
                  const pid_t program = runningProgram();
                  ASSERT_GT(program, 0);
                  signalled = kill(program, SIGINT) == 0;
              },
              .launcher = "env --ignore-signal=INT"});
    ASSERT_TRUE(signalled) << "the run never reached the pack's pop-up\n" << run.lastLines();
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_EQ(run.out.find("the program is ending"), std::string::npos) << run.lastLines();
    EXPECT_NE(run.out.find("stack: [520 532]"), std::string::npos) << run.lastLines();
    EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), 1) << "the pack script's row";
    EXPECT_EQ(playerValue(database, "ZorbPackState"), 2) << "installed";
}

// The main content's archive runs its script as a pack's does, in a process
// of its own, at the launch while the title menu is up: a script that holds
// SQLite while it prepares a statement, or queries without end, is ended
// within its work and the backstop, the game drawing on and its own memory
// small, nothing of the script kept and the levels as they were; the
// description's deletions still go once the script has ended. A legitimate
// script adds its line and is deleted.
TEST(ContentArchiveScriptTest, TheMainContentsScriptRunsInItsOwnProcessWithTheGameDrawing) {
    struct Case {
        const char* label;
        std::string script;
        bool installs;
    } cases[] = {
        {.label = "1,900 windows in one statement", .script = windowStatement(""), .installs = false},
        {.label = "34 wide subqueries in one FROM", .script = wideFrom(""), .installs = false},
        {.label = "an endless query", .script = kEndlessQuery, .installs = false},
        {.label = "a voice line", .script = "INSERT INTO VoiceInfo (Filename, LineType) VALUES ('zz_content_line', 'idle');\n",
         .installs = true},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        const std::string database = user + "/tovik.db";
        const std::string levelsBefore = levelTables(database);
        const std::string store = user + "/VOSK/Content";
        std::filesystem::create_directories(store);
        dir.write("user/VOSK/Content/retired.bin", "retired");
        AssetDeliveryTestSupport::AssetService service;
        serveContentArchive(service, dir, c.script);
        Watchdog watchdog;
        std::chrono::steady_clock::time_point started, ended;
        bool seenStart = false, seenEnd = false;
        GamePeak peak;
        const ProgramRun run = runProgram(
            "--headless --scale 1 --log-level 1 --asset-root " + service.root() + " --script " +
                std::string(TOVIK_TEST_FIXTURES) + "/shell/content_archive.txt --user-dir user",
            dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                      peak.read();
                      if (!seenStart && line.find("Download Succeeded for : hd") != std::string::npos) {
                          seenStart = true;
                          started = std::chrono::steady_clock::now();
                          watchdog.arm();
                      }
                      if (seenStart && !seenEnd && line.find("update_content.sql") != std::string::npos &&
                          (line.find("installed") != std::string::npos ||
                           line.find("rolled back") != std::string::npos)) {
                          seenEnd = true;
                          ended = std::chrono::steady_clock::now();
                      }
                  }});
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        ASSERT_TRUE(seenStart) << c.label << ": the archive never arrived\n" << run.lastLines();
        ASSERT_TRUE(seenEnd) << c.label << ": the script never ended\n" << linesAbout(run.out, "script");
        const double seconds = std::chrono::duration<double>(ended - started).count();
        const double work = scriptWork(run.out);
        std::printf("%s: the script ended after %.3f s of work, %.3f s on the clock\n", c.label, work, seconds);
        EXPECT_GE(work, 0.0) << c.label << "\n" << linesAbout(run.out, "script");
        EXPECT_LT(work, kWorkSeconds + 0.5) << c.label;
        EXPECT_LT(seconds, kDeadlineSeconds + 1.0) << c.label;
        if (!c.installs) {
            const double gap = longestFrameGap(run.out);
            std::printf("%s: the longest wait between two frames was %.3f s\n", c.label, gap);
            EXPECT_GT(gap, 0.0) << c.label << ": no frame was drawn while the script ran\n" << run.lastLines();
            EXPECT_LT(gap, kFrameGapSeconds) << c.label;
        }
        std::printf("%s: the game's peak was %ld KiB\n", c.label, peak.kiB);
        EXPECT_LT(peak.kiB, kGamePeakKiB) << c.label;
        EXPECT_EQ(contentLines(database), c.installs ? 1 : 0) << c.label << "\n" << linesAbout(run.out, "script");
        EXPECT_EQ(levelTables(database), levelsBefore) << c.label << ": the levels as they were";
        EXPECT_EQ(std::filesystem::exists(store + "/Tovik/Data/UpdateScripts/update_content.sql"), !c.installs)
            << c.label << ": a script that ran cleanly is deleted, one refused kept";
        EXPECT_FALSE(std::filesystem::exists(store + "/retired.bin")) << c.label << ": the description's deletion";
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/archive_desc-hd.xml")) << c.label;
    }
}

// SIGTERM a second into the main content's script, which holds SQLite while
// it prepares a statement: the game ends within a second of the signal, its
// script's process first, and nothing of the script is kept.
TEST(ContentArchiveScriptTest, TheGameAskedToEndDuringTheMainContentsScriptEndsWithinASecond) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string database = user + "/tovik.db";
    const std::string levelsBefore = levelTables(database);
    AssetDeliveryTestSupport::AssetService service;
    serveContentArchive(service, dir, windowStatement(""));
    const SignalledRun ended = terminatedASecondAfter(
        "--headless --scale 1 --log-level 1 --asset-root " + service.root() + " --script " +
            std::string(TOVIK_TEST_FIXTURES) + "/shell/content_archive.txt --user-dir user",
        dir, "Download Succeeded for : hd");
    const ProgramRun& run = ended.run;
    ASSERT_TRUE(ended.signalled) << "the archive never arrived\n" << run.lastLines();
    std::printf("the game ended %.3f s after the signal\n", ended.secondsToEnd);
    EXPECT_LT(ended.secondsToEnd, kGameEndSeconds) << run.lastLines();
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_EQ(contentLines(database), 0);
    EXPECT_EQ(levelTables(database), levelsBefore);
}

}  // namespace StoryPackBudget
