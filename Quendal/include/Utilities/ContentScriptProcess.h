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
// once a frame, answers Running until the process has ended. What the script
// did is what its transaction left in the database, not how its process
// ended: the transaction writes a mark of its run (ContentScriptRuns, by the
// run's own number) once every check has passed, and a process that ends in
// any way but a clean commit (killed after its COMMIT and before its exit,
// say) is looked up there before it counts as anything but Committed.
// killAll() ends every script process from a signal handler, so a game asked
// to end does not wait for one.
//
// A script's budget is its own work, not the machine's load: its process may
// spend kWorkMilliseconds of processor time (RLIMIT_CPU ends it there, in
// whatever phase, a prepare included), and a wall-clock deadline several
// times longer (kDeadlineMilliseconds) is the backstop for a process that
// waits rather than works. A legitimate script installs however busy the
// machine is; a hostile one still ends within its budget of work.
//
// The game's own writes come first. The script's transaction takes the
// write lock before it reads (BEGIN IMMEDIATE, under its busy wait), so the
// two meet in two ways only: a write of the game's waits for the script's
// lock (every connection DatabaseManager opens has gameWriteWait as its busy
// handler), a short grace for a script about to end, then the script's
// process is ended and the write goes on; a script ended so answers Yielded,
// and its caller runs it again from the start. And a script that starts
// while another writer holds the file waits for it.
//
// The script's process is this same program, started again with kArgument
// first (runChild is its whole work): it is what the tests run as the
// player does, and a fork of a game with threads and a GL context could call
// nothing but async-signal-safe functions before an exec anyway.
class ContentScriptProcess {
public:
    static constexpr const char* kArgument = "--content-script";
    // The processor time the script's process may spend, from its start to
    // its end: starting, reading, preparing, stepping, the guard's
    // comparison and the commit. The budget its steps look at is a second
    // shorter; RLIMIT_CPU ends what they cannot see (a prepare).
    static const int kWorkMilliseconds;
    // From the start to the process's end, on the wall clock: the backstop
    // for a process that waits (a lock never given up) rather than works.
    static const int kDeadlineMilliseconds;
    // How far the process's address space may grow past the program's own
    // image (RLIMIT_AS): SQLite's heap bound with room for the page caches,
    // the script's text and the allocator's own arenas.
    static const long long kAddressSpaceBytes;

    struct Request {
        std::string database;      // the player's database file, named when the script was asked for
        std::string scriptPath;    // the script's file, a file-system path
        std::string pack;          // what the script installs (ContentScriptGuard's owner), or ""
        // PlayerData rows (name, value) written in the script's transaction
        // once every check has passed: the pack's installed state.
        std::vector<std::pair<std::string, int>> ownRows;
    };
    // Committed: the transaction is in the database. Refused: by the rules
    // (a statement failed, the guard, the budget of work); the same script
    // would be refused again. Yielded: ended so that a write of the game's
    // could go on (runAgain). Stopped: by a reason of the moment (the
    // deadline while it waited, the database's lock not had within the
    // script's wait, ended from outside, no process, yielded kMostRuns
    // times); nothing of it kept, and a later run may well commit.
    enum class Outcome { Running, Committed, Refused, Yielded, Stopped };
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
    // counts as stopped).
    bool start(const Request& request);
    // Never blocks longer than reaping a process that has ended.
    Outcome poll();
    // Polls until the process has ended, for a caller that cannot go on
    // without the script's rows.
    Outcome wait();
    bool running() const { return mPid > 0; }
    // After poll() answered Yielded: starts the same script again from its
    // start. False, and poll() answers Stopped from then on, once it has run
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
    // The busy handler of every connection the game opens (DatabaseManager
    // sets it): a write that meets a script of ours waits kGraceMilliseconds,
    // then ends the script and goes on; any other holder fails it at once,
    // as a connection without a handler would.
    static int gameWriteWait(void* unused, int count);

    // The program's side when started with kArgument. writeOwnRows writes
    // Request::ownRows on the connection under key, inside the transaction.
    struct Child {
        std::vector<ContentScriptGuard::Table> rules;
        std::function<bool(int key, const std::vector<std::pair<std::string, int>>& rows)> writeOwnRows;
    };
    // The exit code: 0 when the script committed, 1 when it was refused, 2
    // for arguments that make no run (each named on standard error), 3 when
    // not started by the game it names, 4 when the database's write lock
    // was not had within the script's wait.
    static int runChild(int argc, char** argv, const Child& child);

private:
    bool _start(const Request& request);
    // Empties the process's slot, then reaps it (the slot first: killAll and
    // gameWriteWait must never signal an id the kernel may have given to
    // another process).
    void _reapEnded();
    void _reap(int status, double workSeconds);
    void _readReport();
    // Whether the run's mark is in the database: its transaction committed.
    // False when it is not, or when the file could not be read (logged).
    bool _committedInDatabase() const;

    pid_t mPid = -1;
    int mSlot = -1;
    long long mRun = 0;  // the number the run's transaction marks itself with
    std::chrono::steady_clock::time_point mStarted;
    std::chrono::steady_clock::time_point mDeadline;
    bool mPastDeadline = false;
    Outcome mOutcome = Outcome::Refused;
    Request mRequest;
    int mRuns = 0;  // of mRequest, yields included
    int mReport = -1;        // the read end of the process's failure report
    std::string mReported;   // what it has written there so far
};

}  // namespace Quendal
