#include "Utilities/ContentScriptProcess.h"

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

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

// A legitimate script near the byte bound (9,900 one-row INSERTs) took about
// half a second on a loaded machine in the shipped build, and in the
// sanitizer build, whose SQLite and program start run several times slower,
// two to five seconds: each build's deadline is some ten times its own.
const int ContentScriptProcess::kDeadlineMilliseconds = QUENDAL_SANITIZED_ADDRESSES ? 15000 : 5000;
const long long ContentScriptProcess::kAddressSpaceBytes = 256LL * 1024 * 1024;
// A legitimate script's commit takes milliseconds: the grace lets one that
// is ending finish rather than run again; the game's frame may hold that
// long once. The whole wait is the grace, the end of the process and
// SQLite's rollback of its journal, with room for a loaded machine.
const int ContentScriptProcess::kGraceMilliseconds = 100;
const int ContentScriptProcess::kGameWriteWaitMilliseconds = 2000;

namespace {

const char* const kScriptProcessTag = "Quendal";

// The script processes running now, by id, for killAll: stored and loaded
// lock-free, so a signal handler may read them. A slot is emptied before
// its process is reaped, so the id cannot have been given to another
// process by then.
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

// The game's connection's busy handler (see the class's comment). A
// connection's handler runs on the thread that writes, one wait at a time.
int yieldToTheGame(void*, int count) {
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    thread_local bool ended = false;
    const Clock::time_point now = Clock::now();
    if (count == 0) {
        since = now;
        ended = false;
    }
    // Another holder than a script of ours (a tool on the same file): the
    // write fails at once, as it did before any script ran in a process.
    if (!ended && !ContentScriptProcess::anyRunning()) return 0;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
    if (waited >= ContentScriptProcess::kGameWriteWaitMilliseconds) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "a write of the game's waited %lld ms for the database; busy\n",
                       static_cast<long long>(waited));
        return 0;
    }
    if (!ended && waited >= ContentScriptProcess::kGraceMilliseconds) {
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

ContentScriptProcess::~ContentScriptProcess() {
    if (mPid <= 0) {
        if (mReport >= 0) close(mReport);
        return;
    }
    kill(mPid, SIGKILL);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    _reap(status);
}

bool ContentScriptProcess::start(const Request& request) {
    if (mPid > 0) return false;
    mRuns = 0;
    return _start(request);
}

bool ContentScriptProcess::runAgain() {
    if (mPid > 0 || mOutcome != Outcome::Yielded || mRuns >= kMostRuns) return false;
    const Request again = mRequest;
    return _start(again);
}

bool ContentScriptProcess::_start(const Request& request) {
    mOutcome = Outcome::Refused;
    mRequest = request;
    ++mRuns;
    const std::string program = sProgram.empty() ? kThisProgram : sProgram;
    sqlite3* game = DatabaseManager::_getDatabase(request.databaseKey);
    const char* file = game != nullptr ? sqlite3_db_filename(game, "main") : nullptr;
    if (file == nullptr || *file == '\0') {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: no database file under key %d\n",
                       request.scriptPath.c_str(), request.databaseKey);
        return false;
    }
    std::vector<std::string> arguments = {sProgram.empty() ? thisProgramName() : sProgram,
                                          kArgument,
                                          "--database",
                                          file,
                                          "--script",
                                          request.scriptPath,
                                          "--pack",
                                          request.pack,
                                          "--parent",
                                          std::to_string(getpid()),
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, report[1], kReportDescriptor);
    // The game's threads may block signals; the script's process hears them all.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(report[1]);
    if (failed != 0) {
        close(report[0]);
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: no process (%s)\n",
                       request.scriptPath.c_str(), std::strerror(failed));
        return false;
    }
    // Set each time: the game may have opened its database again since.
    sqlite3_busy_handler(game, yieldToTheGame, nullptr);
    fcntl(report[0], F_SETFL, fcntl(report[0], F_GETFL) | O_NONBLOCK);
    mReport = report[0];
    mReported.clear();
    mPid = pid;
    mSlot = takeSlot(pid);
    if (mSlot >= 0) sYielded[mSlot].store(false);
    mDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMilliseconds);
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
    int status = 0;
    const pid_t ended = waitpid(mPid, &status, WNOHANG);
    if (ended == mPid) {
        _reap(status);
        return mOutcome;
    }
    if (ended < 0 && errno != EINTR) {
        // Reaped elsewhere (a SIGCHLD set to be ignored): whether it
        // committed is not known here, and the caller takes it as refused.
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "a content script's process was lost: %s\n", std::strerror(errno));
        _reap(-1);
        return mOutcome;
    }
    if (std::chrono::steady_clock::now() < mDeadline) return Outcome::Running;
    Logger::printf(kScriptProcessTag, Logger::SEV_ERROR,
                   "a content script ran past its deadline of %d ms; its process was ended and nothing of it kept\n",
                   kDeadlineMilliseconds);
    kill(mPid, SIGKILL);
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    // A script that committed just before the kill has its rows, and says so.
    _reap(status);
    return mOutcome;
}

ContentScriptProcess::Outcome ContentScriptProcess::wait() {
    Outcome outcome;
    while ((outcome = poll()) == Outcome::Running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return outcome;
}

void ContentScriptProcess::_reap(int status) {
    // What the process wrote before it ended; its end closed the pipe.
    _readReport();
    if (mReport >= 0) close(mReport);
    mReport = -1;
    const bool yielded = mSlot >= 0 && sYielded[mSlot].exchange(false);
    if (mSlot >= 0) sRunning[mSlot].store(0);
    mSlot = -1;
    mPid = -1;
    const bool committed = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    mOutcome = committed ? Outcome::Committed : Outcome::Refused;
    // A script that committed before the game's kill landed has its rows.
    if (!committed && yielded && status >= 0 && WIFSIGNALED(status)) {
        mOutcome = Outcome::Yielded;
        return;
    }
    if (status >= 0 && WIFSIGNALED(status))
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "a content script's process ended on signal %d; nothing of it kept\n",
                       WTERMSIG(status));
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

int ContentScriptProcess::runChild(int argc, char** argv, const Child& child) {
    std::string database, script, pack;
    pid_t parent = -1;
    std::vector<std::pair<std::string, int>> ownRows;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--database" && hasValue) database = argv[++i];
        else if (name == "--script" && hasValue) script = argv[++i];
        else if (name == "--pack" && hasValue) pack = argv[++i];
        else if (name == "--parent" && hasValue) parent = static_cast<pid_t>(std::atoi(argv[++i]));
        else if (name == "--log-level" && hasValue) Logger::mMinimalSeverityToLog = std::atoi(argv[++i]);
        else if (name == "--report-fd" && hasValue) sReportTo = std::atoi(argv[++i]);
        else if (name == "--own-row" && i + 2 < argc) {
            ownRows.emplace_back(argv[i + 1], std::atoi(argv[i + 2]));
            i += 2;
        } else {
            Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script: unknown argument %s\n", name.c_str());
            return 2;
        }
    }
    // A game that dies (killed, crashed) takes its script with it: nothing
    // may commit after the game has gone, behind the next launch's back.
    if (parent <= 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) return 3;
    if (database.empty() || script.empty()) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script: no database or script named\n");
        return 2;
    }
    if (!limitAddressSpace()) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "content script %s not run: its address space could not be bounded\n",
                       script.c_str());
        return 1;
    }
    std::string text;
    if (!readScript(script, text)) {
        Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "SQL script not found: %s\n", script.c_str());
        return 1;
    }
    if (!DatabaseManager::openDatabase(database, MAIN_DATABASE_ID)) return 1;
    // The game reads the same file between its frames; the script waits out
    // those short locks rather than fail on them. Its deadline ends a wait
    // that never ends.
    sqlite3_busy_timeout(DatabaseManager::_getDatabase(MAIN_DATABASE_ID), kDeadlineMilliseconds);
    DatabaseManager::setContentRules(MAIN_DATABASE_ID, child.rules);
    DatabaseManager::mSqlScriptErrorCallbacks.emplace(script, makeCallback(&reportFailure));
    bool committed = false;
    // The script's own time ends what its steps can see a second before
    // the deadline ends everything else.
    DatabaseManager::ScriptBudget budget = DatabaseManager::kContentScriptBudget;
    budget.milliseconds = kDeadlineMilliseconds - 1000;
    if (DatabaseManager::beginScriptTransaction(MAIN_DATABASE_ID, DatabaseManager::ScriptSource::Content, pack,
                                                budget)) {
        const int errors = DatabaseManager::runScriptText(MAIN_DATABASE_ID, script, text);
        text = std::string();
        committed = DatabaseManager::endScriptTransaction(MAIN_DATABASE_ID, errors == 0, [&]() {
            return ownRows.empty() || (child.writeOwnRows && child.writeOwnRows(MAIN_DATABASE_ID, ownRows));
        });
        if (errors != 0)
            Logger::printf(kScriptProcessTag, Logger::SEV_ERROR, "SQL script %s failed with %d error(s); rolled back\n",
                           script.c_str(), errors);
    }
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return committed ? 0 : 1;
}

}  // namespace Quendal
