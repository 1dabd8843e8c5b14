#include "Utilities/ContentScriptProcess.h"

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

// The sanitizers reserve terabytes of address space for their shadow memory
// at start, so a limit on the address space would stop the sanitizer build's
// script process before its first statement. There the heap bound and the
// deadline hold it; the shipped build has all three.
#if defined(__SANITIZE_ADDRESS__)
#define QUENDAL_SANITIZED_ADDRESSES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDAL_SANITIZED_ADDRESSES 1
#endif
#endif
#ifndef QUENDAL_SANITIZED_ADDRESSES
#define QUENDAL_SANITIZED_ADDRESSES 0
#endif

namespace Quendal {

// A legitimate script near the byte bound (9,900 one-row INSERTs) takes
// about half a second of work in the shipped build, and in the sanitizer
// build, whose SQLite and program start run several times slower, two to
// three: each build's budget is some five to ten times its own. The wall
// clock's backstop is three times that: a process given a third of a core
// has done its work by then, and one that waits has had its wait.
const int ContentScriptProcess::kWorkMilliseconds = QUENDAL_SANITIZED_ADDRESSES ? 15000 : 5000;
const int ContentScriptProcess::kDeadlineMilliseconds = 3 * ContentScriptProcess::kWorkMilliseconds;
const long long ContentScriptProcess::kAddressSpaceBytes = 256LL * 1024 * 1024;
// A legitimate script's commit takes milliseconds: the grace lets one that
// is ending finish rather than run again; the game's frame may hold that
// long once. The whole wait is the grace, the end of the process and
// SQLite's rollback of its journal, with room for a loaded machine.
const int ContentScriptProcess::kGraceMilliseconds = 100;
const int ContentScriptProcess::kGameWriteWaitMilliseconds = 2000;

namespace {

const char* const kScriptProcessTag = "Quendal";

// The script processes running now, by id, for killAll and gameWriteWait:
// stored and loaded lock-free, so a signal handler may read them. A slot is
// emptied once its process has ended and before it is reaped (the end is
// seen with WNOWAIT), so the id cannot have been given to another process
// while it is there.
constexpr int kSlots = 8;
std::atomic<pid_t> sRunning[kSlots];
static_assert(std::atomic<pid_t>::is_always_lock_free, "process ids are read from a signal handler");
// Set for a slot whose process was ended so that the game could write.
std::atomic<bool> sYielded[kSlots];

int takeSlot(pid_t pid) {
    for (int i = 0; i < kSlots; ++i) {
        pid_t empty = 0;
        if (sRunning[i].compare_exchange_strong(empty, pid)) return i;
    }
    return -1;
}

std::string sProgram;

// The running program's own file, even when an update has since replaced
// or removed the file under its name.
const char* const kThisProgram = "/proc/self/exe";

// The name the process is shown by: this program's.
std::string thisProgramName() {
    char path[PATH_MAX];
    const ssize_t length = readlink(kThisProgram, path, sizeof path - 1);
    if (length <= 0) return kThisProgram;
    return std::string(path, static_cast<size_t>(length));
}

// Bytes of address space the process has mapped now; 0 when unknown.
long long mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::atoll(line.c_str() + 7) * 1024;
    return 0;
}

// The descriptor the script's process writes its failures to.
constexpr int kReportDescriptor = 3;

// runChild's exit codes beside 0 and 1.
constexpr int kExitArguments = 2;
constexpr int kExitNotOurs = 3;
constexpr int kExitBusy = 4;

// The mark each committed run leaves in its own transaction, found by its
// run's number. A few recent ones are kept: two scripts (a pack's, an
// archive's) may end at once, and each game reads its own mark after its
// process has ended.
const char* const kRunsTable = "ContentScriptRuns";
constexpr int kRunsKept = 32;

// What the script's process gets of the game's environment: the sanitizers'
// settings (a test build's process runs under them) and where SQLite may put
// its temporary files. Nothing else of the game's (its settings, its
// display, the player's folders) is the script's business.
const char* const kKeptEnvironment[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR", "SQLITE_TMPDIR"};

std::vector<std::string> scriptEnvironment() {
    std::vector<std::string> kept;
    for (const char* name : kKeptEnvironment)
        if (const char* value = std::getenv(name)) kept.push_back(std::string(name) + "=" + value);
    return kept;
}

// A number no earlier run of any game on this file is likely to have had.
long long newRunNumber() {
    std::random_device random;
    long long run = 0;
    while (run == 0)
        run = static_cast<long long>((static_cast<unsigned long long>(random()) << 31) ^ random()) & LLONG_MAX;
    return run;
}

bool writeRunMark(sqlite3* database, long long run) {
    const std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + kRunsTable + " (Run INTEGER NOT NULL)";
    const std::string trim = std::string("DELETE FROM ") + kRunsTable + " WHERE rowid <= (SELECT max(rowid) FROM " +
                             kRunsTable + ") - " + std::to_string(kRunsKept);
    if (sqlite3_exec(database, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    sqlite3_stmt* insert = nullptr;
    const std::string sql = std::string("INSERT INTO ") + kRunsTable + " (Run) VALUES (?)";
    bool written = sqlite3_prepare_v2(database, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK &&
                   sqlite3_bind_int64(insert, 1, run) == SQLITE_OK && sqlite3_step(insert) == SQLITE_DONE;
    sqlite3_finalize(insert);
    written = written && sqlite3_exec(database, trim.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!written)
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script: its run could not be marked: %s\n",
                       sqlite3_errmsg(database));
    return written;
}

// Processor time of a process ended and reaped, in seconds.
double workOf(const struct rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
// Room for every failure at its longest, escaped.
constexpr size_t kMostReportBytes =
    ContentScriptProcess::kMostFailures * (2 * ContentScriptProcess::kFailureStatementBytes + 2048);

// One failure a line: code, message and statement, tab-separated, with
// tabs, line ends and backslashes escaped.
std::string escaped(const std::string& text, size_t most) {
    std::string out;
    for (size_t i = 0; i < text.size() && i < most; ++i) {
        const char c = text[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

int sReportTo = -1;
int sReported = 0;

// The child's error callback: the failure goes to the game, the script on
// (its transaction is rolled back at its end whatever follows).
void reportFailure(void* data) {
    auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    error->continueScript = true;
    if (sReportTo < 0 || sReported >= ContentScriptProcess::kMostFailures) return;
    ++sReported;
    const std::string line = std::to_string(error->sqliteCode) + "\t" + escaped(error->errorMessage, 1024) + "\t" +
                             escaped(error->statement, ContentScriptProcess::kFailureStatementBytes) + "\n";
    for (size_t written = 0; written < line.size();) {
        const ssize_t n = write(sReportTo, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

bool limitAddressSpace() {
    if (QUENDAL_SANITIZED_ADDRESSES) {
        Logger::printf(kScriptProcessTag, Logger::SEV_DEBUG, "content script: no address-space limit in a sanitizer build\n");
        return true;
    }
    const long long mapped = mappedBytes();
    if (mapped <= 0) return false;
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + ContentScriptProcess::kAddressSpaceBytes);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// The kernel ends the process (SIGKILL) once it has spent its work, in
// whatever it is doing: soft and hard limits alike, so no SIGXCPU comes
// first for a handler (a sanitizer's) to take.
bool limitWork() {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>((ContentScriptProcess::kWorkMilliseconds + 999) / 1000);
    return setrlimit(RLIMIT_CPU, &limit) == 0;
}

// At most the budget's bytes and one more, so a longer script is refused by
// its size without being held whole.
bool readScript(const std::string& path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const long long most = DatabaseManager::kContentScriptBudget.scriptBytes + 1;
    text.resize(static_cast<size_t>(most));
    file.read(text.data(), most);
    text.resize(static_cast<size_t>(file.gcount()));
    return !file.bad();
}

}  // namespace

void ContentScriptProcess::setProgram(const std::string& program) { sProgram = program; }

int ContentScriptProcess::gameWriteWait(void*, int count) {
    using Clock = std::chrono::steady_clock;
    // A connection's handler runs on the thread that writes, one wait at a time.
    thread_local Clock::time_point since;
    thread_local bool ended = false;
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        since = now;
        ended = false;
    }
    // Another holder than a script of ours (a tool on the same file): the
    // write fails at once, as it did before any script ran in a process.
    if (!ended && !anyRunning()) return 0;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    if (waited >= kGameWriteWaitMilliseconds) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "a write of the game's waited %lld ms for the database; busy\n",
                       static_cast<long long>(waited));
        return 0;
    }
    if (!ended && waited >= kGraceMilliseconds) {
        for (int i = 0; i < kSlots; ++i) {
            const pid_t pid = sRunning[i].load();
            if (pid <= 0) continue;
            sYielded[i].store(true);
            kill(pid, SIGKILL);
        }
        ended = true;
        Logger::printf(kScriptProcessTag, Logger::SEV_INFO,
                       "a write of the game's waited %lld ms for a content script; the script yields and runs again\n",
                       static_cast<long long>(waited));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

ContentScriptProcess::~ContentScriptProcess() {
    if (mPid <= 0) {
        if (mReport >= 0) close(mReport);
        return;
    }
    kill(mPid, SIGKILL);
    _reapEnded();
}

bool ContentScriptProcess::start(const Request& request) {
    if (mPid > 0) return false;
    mRuns = 0;
    return _start(request);
}

bool ContentScriptProcess::runAgain() {
    if (mPid > 0 || mOutcome != Outcome::Yielded) return false;
    if (mRuns >= kMostRuns) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                       "content script %s yielded to the game %d times; stopped, nothing of it kept\n",
                       mRequest.scriptPath.c_str(), mRuns);
        mOutcome = Outcome::Stopped;
        return false;
    }
    const Request again = mRequest;
    return _start(again);
}

bool ContentScriptProcess::_start(const Request& request) {
    // Until a process runs, the script was stopped by what kept it from
    // running (no file, no pipe, no process): a reason of the moment.
    mOutcome = Outcome::Stopped;
    mRequest = request;
    mPastDeadline = false;
    ++mRuns;
    const std::string program = sProgram.empty() ? kThisProgram : sProgram;
    if (request.database.empty()) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: no database file named\n",
                       request.scriptPath.c_str());
        return false;
    }
    mRun = newRunNumber();
    std::vector<std::string> arguments = {sProgram.empty() ? thisProgramName() : sProgram,
                                          kArgument,
                                          "--database",
                                          request.database,
                                          "--script",
                                          request.scriptPath,
                                          "--pack",
                                          request.pack,
                                          "--parent",
                                          std::to_string(getpid()),
                                          "--run",
                                          std::to_string(mRun),
                                          "--log-level",
                                          std::to_string(Logger::mMinimalSeverityToLog)};
    for (const auto& [name, value] : request.ownRows) {
        arguments.push_back("--own-row");
        arguments.push_back(name);
        arguments.push_back(std::to_string(value));
    }
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: no pipe (%s)\n",
                       request.scriptPath.c_str(), std::strerror(errno));
        return false;
    }
    arguments.push_back("--report-fd");
    arguments.push_back(std::to_string(kReportDescriptor));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = scriptEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // The process gets its output (its log is the game's), the report pipe
    // and nothing else of the game's: a file the game has open without
    // close-on-exec (a library's) is none of the script's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, kReportDescriptor + 1);
    // The game's threads may block signals; the script's process hears them all.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (failed != 0) {
        close(report[0]);
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: no process (%s)\n",
                       request.scriptPath.c_str(), std::strerror(failed));
        return false;
    }
    fcntl(report[0], F_SETFL, fcntl(report[0], F_GETFL) | O_NONBLOCK);
    mReport = report[0];
    mReported.clear();
    mPid = pid;
    mSlot = takeSlot(pid);
    if (mSlot >= 0) sYielded[mSlot].store(false);
    mStarted = std::chrono::steady_clock::now();
    mDeadline = mStarted + std::chrono::milliseconds(kDeadlineMilliseconds);
    mOutcome = Outcome::Running;
    return true;
}

void ContentScriptProcess::_readReport() {
    if (mReport < 0) return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(mReport, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (mReported.size() < kMostReportBytes) mReported.append(chunk, static_cast<size_t>(n));
    }
}

std::vector<ContentScriptProcess::Failure> ContentScriptProcess::failures() const {
    std::vector<Failure> out;
    size_t at = 0;
    for (size_t end; (end = mReported.find('\n', at)) != std::string::npos && out.size() < kMostFailures; at = end + 1) {
        const std::string line = mReported.substr(at, end - at);
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
        if (second == std::string::npos) continue;
        out.push_back({.sqliteCode = std::atoi(line.c_str()),
                       .statement = unescaped(line.substr(second + 1)),
                       .errorMessage = unescaped(line.substr(first + 1, second - first - 1))});
    }
    return out;
}

ContentScriptProcess::Outcome ContentScriptProcess::poll() {
    _readReport();
    if (mPid <= 0) return mOutcome;
    siginfo_t ended{};
    const int seen = waitid(P_PID, static_cast<id_t>(mPid), &ended, WEXITED | WNOHANG | WNOWAIT);
    if (seen == 0 && ended.si_pid == mPid) {
        _reapEnded();
        return mOutcome;
    }
    if (seen < 0 && errno != EINTR) {
        // Reaped elsewhere (a SIGCHLD set to be ignored): how it ended is
        // not known here; what it did is read from the database.
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "a content script's process was lost: %s\n", std::strerror(errno));
        if (mSlot >= 0) sRunning[mSlot].store(0);
        _reap(-1, 0.0);
        return mOutcome;
    }
    if (std::chrono::steady_clock::now() < mDeadline) return Outcome::Running;
    Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                   "a content script ran past its deadline of %d ms on the clock; its process was ended\n",
                   kDeadlineMilliseconds);
    mPastDeadline = true;
    kill(mPid, SIGKILL);
    _reapEnded();
    return mOutcome;
}

ContentScriptProcess::Outcome ContentScriptProcess::wait() {
    Outcome outcome;
    while ((outcome = poll()) == Outcome::Running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return outcome;
}

void ContentScriptProcess::_reapEnded() {
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(mPid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (mSlot >= 0) sRunning[mSlot].store(0);
    int status = 0;
    struct rusage usage {};
    pid_t reaped;
    while ((reaped = wait4(mPid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    _reap(reaped == mPid ? status : -1, reaped == mPid ? workOf(usage) : 0.0);
}

bool ContentScriptProcess::_committedInDatabase() const {
    sqlite3* database = nullptr;
    // Read-write: a journal the killed process left is rolled back by the
    // first connection that reads, and that may be this one.
    if (sqlite3_open_v2(mRequest.database.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "whether content script %s committed could not be read: %s\n",
                       mRequest.scriptPath.c_str(), database != nullptr ? sqlite3_errmsg(database) : "out of memory");
        sqlite3_close(database);
        return false;
    }
    sqlite3_busy_timeout(database, kGameWriteWaitMilliseconds);
    const std::string sql = std::string("SELECT count(*) FROM ") + kRunsTable + " WHERE Run = ?";
    sqlite3_stmt* mark = nullptr;
    int result = sqlite3_prepare_v2(database, sql.c_str(), -1, &mark, nullptr);
    bool found = false;
    if (result == SQLITE_OK && sqlite3_bind_int64(mark, 1, mRun) == SQLITE_OK) {
        result = sqlite3_step(mark);
        found = result == SQLITE_ROW && sqlite3_column_int64(mark, 0) > 0;
    }
    // No table: no run of any script ever committed on this file.
    const bool noRuns = result == SQLITE_ERROR && mark == nullptr;
    if (result != SQLITE_ROW && !noRuns)
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "whether content script %s committed could not be read: %s\n",
                       mRequest.scriptPath.c_str(), sqlite3_errmsg(database));
    sqlite3_finalize(mark);
    sqlite3_close(database);
    return found;
}

void ContentScriptProcess::_reap(int status, double workSeconds) {
    // What the process wrote before it ended; its end closed the pipe.
    _readReport();
    if (mReport >= 0) close(mReport);
    mReport = -1;
    const bool yielded = mSlot >= 0 && sYielded[mSlot].exchange(false);
    if (mSlot >= 0) sRunning[mSlot].store(0);
    mSlot = -1;
    mPid = -1;
    const double clockSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
    const bool exited = status >= 0 && WIFEXITED(status);
    const bool signalled = status >= 0 && WIFSIGNALED(status);
    // Anything but a clean commit is looked up: a process killed after its
    // COMMIT has its rows, whatever ended it.
    const bool clean = exited && WEXITSTATUS(status) == 0;
    const bool committed = clean || _committedInDatabase();
    const Logger::Severity severity = committed ? Logger::SEV_INFO : Logger::SEV_ERROR;
    Logger::printf(kScriptProcessTag, severity, "content script %s: its process ended after %.3f s of work, %.3f s on the clock\n",
                   mRequest.scriptPath.c_str(), workSeconds, clockSeconds);
    if (committed) {
        if (!clean)
            Logger::printf(kScriptProcessTag, Logger::SEV_INFO,
                           "content script %s: its process ended after its transaction committed; its rows are kept\n",
                           mRequest.scriptPath.c_str());
        mOutcome = Outcome::Committed;
        return;
    }
    if (signalled && yielded) {
        mOutcome = Outcome::Yielded;
        return;
    }
    if (signalled && workSeconds * 1000.0 >= kWorkMilliseconds - 50) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                       "a content script used its %d ms of work; its process was ended and nothing of it kept\n",
                       kWorkMilliseconds);
        mOutcome = Outcome::Refused;
        return;
    }
    if (signalled || mPastDeadline || status < 0) {
        if (signalled && !mPastDeadline)
            Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                           "a content script's process ended on signal %d; nothing of it kept\n", WTERMSIG(status));
        mOutcome = Outcome::Stopped;
        return;
    }
    mOutcome = exited && WEXITSTATUS(status) == kExitBusy ? Outcome::Stopped : Outcome::Refused;
}

bool ContentScriptProcess::anyRunning() {
    for (const std::atomic<pid_t>& slot : sRunning)
        if (slot.load(std::memory_order_relaxed) > 0) return true;
    return false;
}

void ContentScriptProcess::killAll() {
    for (const std::atomic<pid_t>& slot : sRunning) {
        const pid_t pid = slot.load(std::memory_order_relaxed);
        if (pid > 0) kill(pid, SIGKILL);
    }
}

namespace {

// Says on standard error why a run by hand does nothing: the log may be
// filtered out at the level given.
int usage(const char* why, const char* argument) {
    std::fprintf(stderr,
                 "%s: %s%s\nusage: %s --database FILE --script FILE --parent PID --run NUMBER [--pack NAME] "
                 "[--own-row NAME VALUE]... [--report-fd FD] [--log-level N]\n"
                 "(the game starts this itself for a content script; it is not for running by hand)\n",
                 ContentScriptProcess::kArgument, why, argument, ContentScriptProcess::kArgument);
    return kExitArguments;
}

bool toNumber(const char* text, long long& out) {
    errno = 0;
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int ContentScriptProcess::runChild(int argc, char** argv, const Child& child) {
    std::string database, script, pack;
    long long parent = -1, run = 0;
    std::vector<std::pair<std::string, int>> ownRows;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        const int values = name == "--own-row" ? 2 : 1;
        const bool known = name == "--database" || name == "--script" || name == "--pack" || name == "--parent" ||
                           name == "--run" || name == "--log-level" || name == "--report-fd" || name == "--own-row";
        if (!known) return usage("unknown argument ", argv[i]);
        if (i + values >= argc) return usage("no value for ", argv[i]);
        const char* value = argv[i + 1];
        long long number = 0;
        const bool numeric = name == "--parent" || name == "--run" || name == "--log-level" || name == "--report-fd";
        if ((numeric || values == 2) && !toNumber(argv[i + values], number))
            return usage("not a number for ", argv[i]);
        if (name == "--database") database = value;
        else if (name == "--script") script = value;
        else if (name == "--pack") pack = value;
        else if (name == "--parent") parent = number;
        else if (name == "--run") run = number;
        else if (name == "--log-level") Logger::mMinimalSeverityToLog = static_cast<int>(number);
        else if (name == "--report-fd") sReportTo = static_cast<int>(number);
        else ownRows.emplace_back(value, static_cast<int>(number));
        i += values;
    }
    if (database.empty()) return usage("no database named", "");
    if (script.empty()) return usage("no script named", "");
    if (parent <= 0) return usage("no parent named", "");
    if (run <= 0) return usage("no run number", "");
    // A game that dies (killed, crashed) takes its script with it: nothing
    // may commit after the game has gone, behind the next launch's back.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != static_cast<pid_t>(parent)) {
        std::fprintf(stderr, "%s: the process %lld that names itself the game is not this one's parent; not run\n",
                     kArgument, parent);
        return kExitNotOurs;
    }
    if (!limitAddressSpace() || !limitWork()) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: its process could not be bounded\n",
                       script.c_str());
        return 1;
    }
    std::string text;
    if (!readScript(script, text)) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "SQL script not found: %s\n", script.c_str());
        return 1;
    }
    if (!DatabaseManager::openDatabase(database, MAIN_DATABASE_ID)) return 1;
    sqlite3* connection = DatabaseManager::_getDatabase(MAIN_DATABASE_ID);
    // Another writer (the game between its frames, a tool) is waited for,
    // not failed on; the wall clock's deadline ends a wait that never ends.
    sqlite3_busy_timeout(connection, kWorkMilliseconds);
    DatabaseManager::setContentRules(MAIN_DATABASE_ID, child.rules);
    DatabaseManager::mSqlScriptErrorCallbacks.emplace(script, makeCallback(&reportFailure));
    bool committed = false;
    bool busy = false;
    // The steps' own time ends what they can see a second before the
    // process's work is up.
    DatabaseManager::ScriptBudget budget = DatabaseManager::kContentScriptBudget;
    budget.milliseconds = kWorkMilliseconds - 1000;
    if (DatabaseManager::beginScriptTransaction(MAIN_DATABASE_ID, DatabaseManager::ScriptSource::Content, pack,
                                                budget)) {
        const int errors = DatabaseManager::runScriptText(MAIN_DATABASE_ID, script, text);
        text = std::string();
        committed = DatabaseManager::endScriptTransaction(MAIN_DATABASE_ID, errors == 0, [&]() {
            return (ownRows.empty() || (child.writeOwnRows && child.writeOwnRows(MAIN_DATABASE_ID, ownRows))) &&
                   writeRunMark(connection, run);
        });
        if (errors != 0)
            Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "SQL script %s failed with %d error(s); rolled back\n",
                           script.c_str(), errors);
    } else {
        busy = (sqlite3_errcode(connection) & 0xff) == SQLITE_BUSY;
        if (busy)
            Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                           "content script %s not run: the database was not free within %d ms\n", script.c_str(),
                           kWorkMilliseconds);
    }
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return committed ? 0 : busy ? kExitBusy : 1;
}

}  // namespace Quendal
