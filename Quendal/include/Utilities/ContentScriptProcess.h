#pragma once

#include "Utilities/ContentScriptGuard.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quendal {

// A content script (a story pack's, a content archive's) run in a process of
// its own, with its own connection to the player's database, inside one
// transaction under DatabaseManager's content rules, budget and heap bound;
// the process commits only when all of them hold.
//
// Why a process rather than the budget alone: SQLite calls no progress
// handler, hears no interrupt and looks at no clock while it prepares a
// statement, and a prepare can take seconds on little memory (many window
// functions, a "*" over a wide join). Each keyword refused left the next
// one. A process can be ended at any moment of any phase (reading,
// preparing, stepping, the guard's comparison, the commit) by the one thing
// no statement can delay, SIGKILL, and SQLite's journal undoes the
// transaction of a process that died: that is what the journal is for.
//
// The game side is not blocked: start() returns at once, and poll(), called
// once a frame, answers Running until the process has ended (Committed or
// Refused). At the deadline poll() kills the process and answers Refused.
// killAll() ends every script process from a signal handler, so a game asked
// to end does not wait for one.
//
// The game's own writes come first. While a script's process holds the
// database, a write of the game's connection would fail at once (SQLite's
// lock is the file's, and the game's connection waited for none): a win
// not counted, a setting not kept. start() gives that connection a wait
// instead: a short grace for a script about to end, then the script's
// process is ended and the write goes on. A script ended so answers
// Yielded, and its caller runs it again from the start.
//
// The script's process is this same program, started again with kArgument
// first (runChild is its whole work): it is what the tests run as the
// player does, and a fork of a game with threads and a GL context could call
// nothing but async-signal-safe functions before an exec anyway.
class ContentScriptProcess {
public:
    static constexpr const char* kArgument = "--content-script";
    // From the start to the process's end, on the wall clock. The script's
    // own time (its budget's, a second shorter) stops what its steps can
    // see; this covers what they cannot: starting, reading, preparing a
    // statement, the guard's comparison, the commit.
    static const int kDeadlineMilliseconds;
    // How far the process's address space may grow past the program's own
    // image (RLIMIT_AS): SQLite's heap bound with room for the page caches,
    // the script's text and the allocator's own arenas.
    static const long long kAddressSpaceBytes;

    struct Request {
        int databaseKey = -1;      // the game's connection to the player's database, whose file it opens
        std::string scriptPath;    // the script's file, a file-system path
        std::string pack;          // what the script installs (ContentScriptGuard's owner), or ""
        // PlayerData rows (name, value) written in the script's transaction
        // once every check has passed: the pack's installed state.
        std::vector<std::pair<std::string, int>> ownRows;
    };
    enum class Outcome { Running, Committed, Refused, Yielded };
    // How long a write of the game's waits for a script before the script
    // yields, and how long in all before the write fails as busy.
    static const int kGraceMilliseconds;
    static const int kGameWriteWaitMilliseconds;
    // How often a script that yielded runs before it counts as refused: the
    // game writing at every one of its starts.
    static constexpr int kMostRuns = 3;

    // The program started for a script: this one (/proc/self/exe) unless
    // set. A program that embeds the game without being it (a test binary)
    // names the game's.
    static void setProgram(const std::string& program);

    ContentScriptProcess() = default;
    // A process still running is killed and waited for.
    ~ContentScriptProcess();
    ContentScriptProcess(const ContentScriptProcess&) = delete;
    ContentScriptProcess& operator=(const ContentScriptProcess&) = delete;

    // False, logged, when no process could be started (the script then
    // counts as refused).
    bool start(const Request& request);
    // Never blocks longer than reaping a process that has ended.
    Outcome poll();
    // Polls until the process has ended, for a caller that cannot go on
    // without the script's rows.
    Outcome wait();
    bool running() const { return mPid > 0; }
    // After poll() answered Yielded: starts the same script again from its
    // start. False, and the script counts as refused, once it has run
    // kMostRuns times or when no process could start.
    bool runAgain();

    // A statement of the script that failed, as its process reported it:
    // for the game's own report of a script's errors (analytics). At most
    // kMostFailures of a run, each statement cut to kFailureStatementBytes.
    struct Failure {
        int sqliteCode = 0;
        std::string statement;
        std::string errorMessage;
    };
    static constexpr int kMostFailures = 100;
    static constexpr size_t kFailureStatementBytes = 1024;
    // The failures of the run that has ended (and of one running so far).
    std::vector<Failure> failures() const;

    // Whether any script process is running now: the frame loop paces a
    // headless run in real time meanwhile, and a screen waits for its end.
    static bool anyRunning();
    // SIGKILL to every script process. Only async-signal-safe calls: for
    // the quit signals' handler.
    static void killAll();

    // The program's side when started with kArgument. writeOwnRows writes
    // Request::ownRows on the connection under key, inside the transaction.
    struct Child {
        std::vector<ContentScriptGuard::Table> rules;
        std::function<bool(int key, const std::vector<std::pair<std::string, int>>& rows)> writeOwnRows;
    };
    // The exit code: 0 when the script committed, non-zero when refused.
    static int runChild(int argc, char** argv, const Child& child);

private:
    bool _start(const Request& request);
    void _reap(int status);
    void _readReport();

    pid_t mPid = -1;
    int mSlot = -1;
    std::chrono::steady_clock::time_point mDeadline;
    Outcome mOutcome = Outcome::Refused;
    Request mRequest;
    int mRuns = 0;  // of mRequest, yields included
    int mReport = -1;        // the read end of the process's failure report
    std::string mReported;   // what it has written there so far
};

}  // namespace Quendal
