// A story pack whose script would run for ever or grow the database without
// end, and a run killed while a pack's script runs: the game keeps drawing,
// the database stays as it was, and the pack is offered again.
#include "ProgramRuns.h"

#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace StoryPackBudget {
using ProgramRuns::ProgramRun;
using ProgramRuns::execute;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;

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
std::string starsOverAJoin() {
    std::string out = std::string(kPackRow) + "SELECT *" + repeated(",*", 29999) + " FROM LevelInfo t0";
    for (int i = 1; i < 60; ++i) out += ", LevelInfo t" + std::to_string(i);
    return out + ";\n";
}

// The most the program has held at once so far (its peak resident set), in
// KiB; 0 when it cannot be read.
long peakKiBOf(pid_t program) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A player with a star of the hero's story, so the hub offers the villain's pack.
std::string userFolderOfferingThePack(const TestSupport::TempDir& dir) {
    const std::string user = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    return user;
}

// The service lists and serves the villain's pack as one archive holding a
// level and this script.
void servePack(AssetDeliveryTestSupport::AssetService& service, const TestSupport::TempDir& dir,
               const std::string& script) {
    ASSERT_TRUE(IOTestSupport::writeZip(dir / "pack.zip",
                                        {{"Content/Tovik/Levels/zorb_pack_pools.xml", "<Objects/>", true},
                                         {"Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql", script, true}}));
    const std::string body = IOTestSupport::readBytes(dir / "pack.zip");
    std::filesystem::remove(dir / "pack.zip");
    service.serve("zorbiap", {.body = body});
    service.setListing("{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"zorbiapcontent.zip\","
                       "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                       ",\"fileSizeUncompressed\":" + std::to_string(4 * body.size() + script.size()) + "}]}}");
}

// The arguments of a headless run in the user folder "user" that plays the
// shell script fixture (under shell/) against service, at logLevel.
std::string packRun(const AssetDeliveryTestSupport::AssetService& service, const char* fixture, int logLevel) {
    return "--headless --scale 1 --log-level " + std::to_string(logLevel) + " --asset-root " + service.root() +
           " --script " + std::string(TOVIK_TEST_FIXTURES) + "/shell/" + fixture + " --user-dir user";
}

// The program this test started (its child of the program's name); -1 when none runs.
pid_t startedProgram() {
    const std::string name = std::filesystem::path(TOVIK_PROGRAM).filename().string().substr(0, 15);
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = -1;
        rest >> state >> parent;
        if (line.substr(open + 1, close - open - 1) == name && parent == getpid()) return std::stoi(pid);
    }
    return -1;
}

// Once armed, kills the program if it is still running a minute later: a
// script that nothing stops fails the test instead of hanging it.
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
        const pid_t program = startedProgram();
        mThread = std::thread([this, program] {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mStopped; }) && program > 0)
                kill(program, SIGKILL);
        });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopped = false;
    std::thread mThread;
};

}  // namespace

// The pack's script queries without end, makes a value of 100 MB (of zeros
// or at random), holds more statements or bytes than a script may, or grows
// as SQLite prepares it (steps summed over many statements are the engine's
// own test, where what each statement costs is known): the script ends within its budget, stopped by the bound the
// log names, with the game's memory not grown by more than a few dozen
// megabytes. The pop-up flies out over the hub and the game draws on to the
// run's end, the database file has not grown by the script, nothing of the
// script stays, and the hub offers the pack again.
TEST(StoryPackScriptBudgetTest, AScriptBeyondItsBudgetEndsWithTheGameDrawingAndThePackOfferedAgain) {
    struct Case {
        const char* label;
        std::string script;
        const char* bound;  // what the log says stopped it
        // The other half of the same bound, where either may come first: a
        // loaded machine may spend the half second before ten million steps.
        const char* orBound = nullptr;
        // From the script's start to the pack's offer.
        double seconds = 5.0;
    } cases[] = {
        {.label = "an endless query",
         .script = std::string(kPackRow) + kEndlessQuery,
         .bound = "a content script ran out of its steps",
         .orBound = "a content script ran out of its time"},
        {.label = "100 MB of zeros",
         .script = "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
                   "VALUES ('ZorbPackContentInstalled', 1, zeroblob(100000000));\n",
         .bound = "string or blob too big"},
        {.label = "100 MB at random",
         .script = std::string(kPackRow) +
                   "UPDATE PlayerData SET EventStringValue = randomblob(100000000) "
                   "WHERE EventName = 'ZorbPackContentInstalled';\n",
         .bound = "string or blob too big"},
        // Stopped before they hold the game: the time is the program's own
        // work around the script, on a loaded machine.
        {.label = "one GLOB of a long class",
         .script = std::string(kPackRow) + kLongGlob,
         .bound = "a content script may not call glob()",
         .seconds = 2.0},
        {.label = "10,001 statements",
         .script = std::string(kPackRow) + repeated("SELECT 1;\n", 10000),
         .bound = "holds 10001 statements, more than a content script's 10000; not run",
         .seconds = 2.0},
        {.label = "2 MB of statements",
         .script = std::string(kPackRow) + repeated("SELECT count(*) FROM LevelInfo WHERE rowid < 100;\n", 40000),
         .bound = "bytes, more than a content script's 1048576; not run",
         .seconds = 2.0},
        {.label = "17 links of common tables, not materialised",
         .script = doublingChain(17, " NOT MATERIALIZED"),
         .bound = "uses WITH, which a content script may not; not run",
         .seconds = 2.0},
        {.label = "22 links of common tables",
         .script = doublingChain(22, ""),
         .bound = "uses WITH, which a content script may not; not run",
         .seconds = 2.0},
        {.label = "30,000 stars over a join of 60 tables",
         .script = starsOverAJoin(),
         .bound = "a content script ran out of its memory",
         .seconds = 2.0},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string database = user + "/tovik.db";
        const auto sizeBefore = std::filesystem::file_size(database);
        AssetDeliveryTestSupport::AssetService service;
        servePack(service, dir, c.script);
        Watchdog watchdog;
        std::chrono::steady_clock::time_point started, ended;
        bool seenStart = false, seenEnd = false;
        long peakBeforeKiB = 0;
        const ProgramRun run = runProgram(
            packRun(service, "story_pack_refused_script.txt", 4) + " --dump-frame end.png",
            dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                      if (!seenStart && line.find("attempting to run update script") != std::string::npos) {
                          seenStart = true;
                          started = std::chrono::steady_clock::now();
                          peakBeforeKiB = peakKiBOf(startedProgram());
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
        std::printf("%s: the script ended after %.3f s\n", c.label, seconds);
        // The budget's half second, and the program's own work around the
        // script (its file read, the checks, the log) on a loaded machine:
        // about half a second more when measured.
        EXPECT_LT(seconds, c.seconds) << c.label;
        EXPECT_TRUE(run.out.find(c.bound) != std::string::npos ||
                    (c.orBound != nullptr && run.out.find(c.orBound) != std::string::npos))
            << c.label << "\n" << run.lastLines();
        // SQLite's bound of 16 MiB, with what the sanitizers keep beside it
        // and hold back of what was freed: far below the gigabytes these
        // scripts took unbounded.
        ASSERT_GT(peakBeforeKiB, 0) << c.label;
        std::printf("%s: the peak grew by %ld KiB\n", c.label, run.peakKiB - peakBeforeKiB);
        EXPECT_LT(run.peakKiB - peakBeforeKiB, 138L * 1024) << c.label;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / "end.png")) << c.label << ": no frame at the run's end";
        // Within what the run's own writes (the pack's state, the settings) may take.
        EXPECT_LT(std::filesystem::file_size(database), sizeBefore + (1u << 20)) << c.label;
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
    }
}

// The run is killed while the pack's script runs (after the pack is fetched
// and unpacked, within the script's transaction): the next launch offers
// the pack again, and downloads and installs it when the player asks.
TEST(StoryPackScriptBudgetTest, ARunKilledDuringThePacksScriptOffersThePackAgainAtTheNextLaunch) {
    TestSupport::TempDir dir;
    const std::string user = userFolderOfferingThePack(dir);
    const std::string database = user + "/tovik.db";
    AssetDeliveryTestSupport::AssetService service;
    servePack(service, dir, kPackRow);
    bool killed = false;
    const ProgramRun first = runProgram(
        packRun(service, "story_pack.txt", 1),
        dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                  // The program stands still while its line is read: this
                  // is the script's first statement, about to run.
                  if (killed || line.find("SQL query:") == std::string::npos ||
                      line.find("ZorbPackContentInstalled") == std::string::npos)
                      return;
                  const pid_t program = startedProgram();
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

// The game is asked to end (SIGTERM) while the pack's script runs: the
// script is stopped where it stands within a second, rather than run to the
// end of its budget, the game ends, and the next launch offers the pack
// again. One that would hold the game for seconds in a single statement
// never starts; one signalled while SQLite prepares it ends at the bound on
// SQLite's memory, where no stop is heard. The program's own end is given more: in the sanitizer build
// its exit scans the whole heap for leaks, over a second on a loaded
// machine, against several for a statement that holds the game.
TEST(StoryPackScriptBudgetTest, TheGameAskedToEndDuringThePacksScriptStopsItWithinASecond) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        const char* label;
        std::string script;
        const char* stopped;  // what the log says of the script, "" for nothing asked
        // The line of the log the signal follows, and how long after.
        const char* signalAt;
        std::chrono::milliseconds after = std::chrono::milliseconds(0);
    } cases[] = {
        // The signal comes as the endless statement is about to run (its
        // line of the log follows its prepare).
        {.label = "an endless query",
         .script = std::string(kPackRow) + kEndlessQuery,
         .stopped = "ran out of its time: the program is ending",
         .signalAt = "SELECT count(*) FROM LevelInfo a,"},
        {.label = "one GLOB of a long class",
         .script = std::string(kPackRow) + kLongGlob,
         .stopped = "",
         .signalAt = "GLOB '*['"},
        // The signal comes while the stars are being prepared, a tenth of a
        // second after the statement before them has been: SQLite hears no
        // stop there, and only its bounded memory ends the prepare.
        {.label = "30,000 stars over a join of 60 tables",
         .script = starsOverAJoin(),
         .stopped = "a content script ran out of its",
         .signalAt = "SQL query: INSERT OR REPLACE INTO PlayerData",
         .after = std::chrono::milliseconds(100)},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderOfferingThePack(dir);
        const std::string database = user + "/tovik.db";
        AssetDeliveryTestSupport::AssetService service;
        servePack(service, dir, c.script);
        Watchdog watchdog;
        std::atomic<bool> signalled{false};
        std::atomic<Clock::rep> sent{0};
        Clock::time_point stopped;
        std::thread sender;
        const ProgramRun run = runProgram(
            packRun(service, "story_pack.txt", 1),
            dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                      if (signalled && *c.stopped != '\0' && line.find(c.stopped) != std::string::npos &&
                          stopped == Clock::time_point())
                          stopped = Clock::now();
                      // The program stands still while its line is read.
                      if (sender.joinable() || line.find(c.signalAt) == std::string::npos) return;
                      const pid_t program = startedProgram();
                      ASSERT_GT(program, 0);
                      watchdog.arm();
                      sender = std::thread([&signalled, &sent, program, after = c.after] {
                          std::this_thread::sleep_for(after);
                          sent = Clock::now().time_since_epoch().count();
                          signalled = kill(program, SIGTERM) == 0;
                      });
                  }});
        if (sender.joinable()) sender.join();
        const Clock::time_point sentAt{Clock::duration(sent.load())};
        const double seconds = std::chrono::duration<double>(Clock::now() - sentAt).count();
        ASSERT_TRUE(signalled) << c.label << ": the run never reached the pack's script\n" << run.lastLines();
        std::printf("%s: the game ended %.3f s after the signal\n", c.label, seconds);
        EXPECT_LT(seconds, 5.0) << c.label;
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << run.lastLines();
        if (*c.stopped != '\0') {
            ASSERT_NE(run.out.find(c.stopped), std::string::npos) << c.label << "\n" << run.lastLines();
            const double stopping = std::chrono::duration<double>(stopped - sentAt).count();
            std::printf("%s: the script stopped %.3f s after the signal\n", c.label, stopping);
            EXPECT_LT(stopping, 1.0) << c.label;
        }
        EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), -1) << c.label << ": the script's own row";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << c.label << ": the pack is offered again";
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
                  const pid_t program = startedProgram();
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

}  // namespace StoryPackBudget
