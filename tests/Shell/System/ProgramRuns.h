#pragma once

// What the tests of the built program share: running `tovik` with a settings
// folder of the test's own, reading what it printed and the files it left,
// preparing a player's folder, and the loopback services its downloads use.

#include "support/LevelSimRuns.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ProgramRuns {

// A folder by its path, read as the test folders are: dir / "name".
struct TempFolderView {
    std::string path;
    std::string operator/(const std::string& relative) const { return path + "/" + relative; }
};

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    // The most memory the program held at once (its peak resident set), in KiB.
    long peakKiB = 0;
    // With RunOptions::killOnceWriting: whether the run was killed there,
    // and the file's size at the kill.
    bool killed = false;
    uintmax_t killedAtBytes = 0;

    // The last lines the program printed, for a failure's message.
    std::string lastLines(size_t count = 40) const;
};

// The last count lines of a program's output, for a failure's message: a run
// logs every message its receivers hear, and its end says enough.
inline std::string lastLines(const std::string& out, size_t count = 40) {
    size_t from = out.size();
    // The final newline ends the last line rather than starting another.
    if (from > 0 && out[from - 1] == '\n') --from;
    for (size_t seen = 0; from > 0; --from)
        if (out[from - 1] == '\n' && ++seen == count) break;
    return (from == 0 ? "" : "...\n") + out.substr(from);
}

inline std::string ProgramRun::lastLines(size_t count) const { return ProgramRuns::lastLines(out, count); }

// How a run is made; every member may be left as it is.
struct RunOptions {
    // The program's error output joins its output, logs and all.
    bool withErrors = false;
    // Where the run starts; the run's own folder (the one holding its
    // settings) when empty, so what a script writes under a relative name
    // (its "dump" pictures) stays with the run, never where the test started.
    std::string workingFolder = "";
    // Further members of the settings object ("\"key\": value, ...").
    std::string moreSettings = "";
    // A cap on the size of any file the program writes, in bytes (0: none).
    // Past it a write fails, as on a full disk: the program alone is limited,
    // and ignores the signal such a write raises, never the test's process.
    unsigned long long fileSizeLimit = 0;
    // Each line the program prints, handed over as it comes. The program is
    // stopped while onLine runs, so what onLine does (a file written, say)
    // is done before the program's next step.
    std::function<void(const std::string&)> onLine = nullptr;
    // A command that starts the program and runs the rest ("setpriv ..."),
    // or "" for none. It must exec the program, as setpriv and env do.
    std::string launcher = "";
    // A file (its full path) whose first bytes end the run: the program is
    // killed once it has begun writing there, as a player's might be in the
    // middle of a download. A run that exits first is not waited on further;
    // ProgramRun::killed says which came first.
    std::string killOnceWriting = "";
};

// Runs that keep no retina picture play at --scale 1, one pixel a point: the
// same screens and taps (scripts tap fractions of the view) at a quarter of
// the pixels, which is most of a played level's time in the software
// rasteriser. The other runs, the first-level, replay and editor runs and the
// walks through every menu among them, keep the device's own scale.
//
// Where a test run's analytics client and referral store send: a closed
// loopback port, so a test run sends nothing anywhere. Whether a batch is
// tried, and fails, before the run ends depends on how fast the machine is.
inline const std::string kClosedService = "http://127.0.0.1:9/";

// The run reads its settings from configFolder, with the services at kClosedService.
inline ProgramRun runProgram(const std::string& arguments, const TestSupport::TempDir& configFolder,
                             const RunOptions& options) {
    std::filesystem::create_directories(configFolder / "tovik");
    configFolder.write("tovik/shell.json", "{\"analyticsEndpoint\": \"" + kClosedService + "bi\", " +
                                               "\"referralStore\": {\"bootstrapUrl\": \"" + kClosedService +
                                               "boot/\", \"configUrl\": \"" + kClosedService + "config\", " +
                                               "\"defaultStoreUrl\": \"" + kClosedService + "default/\"}" +
                                               (options.moreSettings.empty() ? "" : ", " + options.moreSettings) +
                                               "}");
    ProgramRun run;
    // An ignored signal stays ignored across exec, and prlimit sets the cap in
    // bytes for the program it starts. Each step execs the next, so the
    // shell's process becomes the program's.
    const std::string ignoreCapSignal = options.fileSizeLimit == 0 ? std::string() : "trap '' XFSZ; ";
    const std::string cap = options.fileSizeLimit == 0
                                ? std::string()
                                : "prlimit --fsize=" + std::to_string(options.fileSizeLimit) + " ";
    const std::string& folder = options.workingFolder.empty() ? configFolder.path() : options.workingFolder;
    const std::string command =
        "cd '" + folder + "' || exit 126; " + ignoreCapSignal + "exec " +
        cap + (options.launcher.empty() ? "" : options.launcher + " ") + "env XDG_CONFIG_HOME=" + configFolder.path() +
        " " + std::string(TOVIK_PROGRAM) + " " + arguments +
        (options.withErrors ? " 2>&1" : " 2>/dev/null");
    int out[2];
    if (pipe(out) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
    pid_t program = -1;
    const bool started = posix_spawn(&program, "/bin/sh", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (!started) {
        close(out[0]);
        return run;
    }
    const std::string& watched = options.killOnceWriting;
    auto watchedBytes = [&watched]() -> uintmax_t {
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(watched, ec);
        return ec ? 0 : bytes;
    };
    // The output ends when the program does: with a file to watch, the pipe is
    // polled a tenth of a second at a time between looks at the file, so the
    // wait has no bound of its own but the program's life.
    pollfd pipeEnd{.fd = out[0], .events = POLLIN, .revents = 0};
    char buffer[512];
    std::string line;
    for (;;) {
        if (!watched.empty() && !run.killed) {
            const uintmax_t bytes = watchedBytes();
            if (bytes > 0) {
                kill(program, SIGKILL);
                run.killed = true;
                run.killedAtBytes = bytes;
            } else if (poll(&pipeEnd, 1, 100) <= 0) {
                continue;
            }
        }
        const ssize_t got = read(pipeEnd.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        run.out.append(buffer, static_cast<size_t>(got));
        line.append(buffer, static_cast<size_t>(got));
        for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
            if (options.onLine && !run.killed) {
                kill(program, SIGSTOP);
                options.onLine(line.substr(0, end + 1));
                kill(program, SIGCONT);
            }
            line.erase(0, end + 1);
        }
    }
    close(out[0]);
    int status = 0;
    struct rusage usage {};
    if (wait4(program, &status, 0, &usage) == program) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKiB = usage.ru_maxrss;
    }
    return run;
}

inline ProgramRun runProgram(const std::string& arguments, const TestSupport::TempDir& configFolder,
                             bool withErrors = false, const std::string& workingFolder = "",
                             const std::string& moreSettings = "") {
    return runProgram(arguments, configFolder,
                      {.withErrors = withErrors, .workingFolder = workingFolder, .moreSettings = moreSettings});
}

// The program a run of this process started and that is still running (its
// process is this one's child, named after TOVIK_PROGRAM), or -1: for a
// signal sent from RunOptions::onLine, while the program stands still.
inline pid_t runningProgram() {
    const std::string name = std::filesystem::path(TOVIK_PROGRAM).filename().string().substr(0, 15);
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "PID (NAME) STATE PARENT ...": the name may hold blanks and brackets.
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

// A legitimate pack script: the villain pack's record and one-row INSERTs
// of levels into its own chapter, 100 bytes a statement.
inline std::string packScriptOfLevels(int statements) {
    std::string script =
        "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
        "VALUES ('ZorbPackContentInstalled', 1, '');\n";
    char row[128];
    for (int i = 1; i < statements; ++i) {
        std::snprintf(row, sizeof row,
                      "INSERT INTO LevelInfo(Name,Filename,PackName)VALUES('L_%04d','/Tovik/Levels/o%04d','LP_ZORB_THREE');\n",
                      i, i);
        script += row;
    }
    return script;
}

// Near the byte bound: 990 KB in 9,900 statements.
inline std::string packScriptNearTheByteBound() { return packScriptOfLevels(9900); }

// The first column of sql's first row in the user's database, read through a
// connection of the test's own; -1 without a row or when the file does not read.
inline long long queryNumber(const std::string& database, const char* sql) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &row, nullptr) == SQLITE_OK && sqlite3_step(row) == SQLITE_ROW)
            value = sqlite3_column_int64(row, 0);
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return value;
}

// A PlayerData value of the user's database; -1 without the row.
inline long long playerValue(const std::string& database, const char* name) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT EventValue FROM PlayerData WHERE EventName = ?", -1, &row, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(row, 1, name, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(row) == SQLITE_ROW) value = sqlite3_column_int64(row, 0);
        }
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return value;
}

// The user's 'EDOB' value; -1 without one.
inline int storedAge(const std::string& database) { return static_cast<int>(playerValue(database, "EDOB")); }

inline std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs sql on the database at path: whether it opened and every statement ran.
inline bool execute(const std::string& database, const char* sql) {
    sqlite3* db = nullptr;
    const bool ran = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

// A user folder holding the shipped database with an adult's age stored, so
// the menu opens without the age gate.
inline std::string userFolderWithShippedDatabase(const TestSupport::TempDir& dir) {
    const std::string user = dir / "user";
    std::filesystem::create_directories(user);
    std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db", user + "/tovik.db");
    execute(user + "/tovik.db", "UPDATE PlayerData SET EventValue=30 WHERE EventName='EDOB'");
    return user;
}

inline std::vector<long long> levelRow(const std::string& database, const std::string& file) {
    std::vector<long long> row;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT TimesPlayed, TimesFinished, Stars, BestScore, Unlocked FROM LevelInfo WHERE Filename=?",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < 5; ++i) row.push_back(sqlite3_column_int64(statement, i));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return row;
}

// A run of an int after "name: " in the program's output; -1 when absent.
inline int printedNumber(const std::string& out, const std::string& name) {
    const size_t at = out.find(name + ": ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size() + 2);
}

inline size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The text of the first "stack: [...]" line the program printed.
inline std::string printedStack(const std::string& out) {
    const size_t at = out.find("stack: [");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(']', at) + 1 - at);
}

// A "dump NAME: stack: [... TOP]" line of a scripted run: the picture's
// name and the screen on top when it was taken; false for any other line.
inline bool dumpedPicture(const std::string& line, std::string& picture, int& top) {
    const size_t stack = line.find(": stack: [");
    const size_t close = line.rfind(']');
    if (line.rfind("dump ", 0) != 0 || stack == std::string::npos || close == std::string::npos) return false;
    picture = line.substr(5, stack - 5);
    const size_t last = line.find_last_of(" [", close - 1);
    top = std::atoi(line.c_str() + last + 1);
    return true;
}

// The last stack the run printed: the one it ended on.
inline std::string endStack(const std::string& out) {
    const size_t at = out.rfind("stack: [");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(']', at) + 1 - at);
}

// tools/assetserver on a free loopback port, for as long as this lives; what
// it printed (one line a request) is read once it has been stopped.
class AssetServerProcess {
public:
    AssetServerProcess() {
        const std::string program = (std::filesystem::path(TOVIK_PROGRAM).parent_path() / "tools/assetserver").string();
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv, environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        mOut = fdopen(out[0], "r");
        char line[256];
        // "assetserver: http://127.0.0.1:PORT/vosk/api/" once it listens.
        if (mOut != nullptr && mPid > 0 && std::fgets(line, sizeof line, mOut) != nullptr) {
            const std::string text = line;
            const size_t at = text.find("http://");
            if (at != std::string::npos) mRoot = text.substr(at, text.find_last_not_of("\n") + 1 - at);
        }
    }
    ~AssetServerProcess() { stop(); }

    const std::string& root() const { return mRoot; }

    // Ends the server; its printed requests.
    std::string stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
        if (mOut != nullptr) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, mOut) != nullptr) mPrinted += buffer;
            fclose(mOut);
            mOut = nullptr;
        }
        return mPrinted;
    }

private:
    pid_t mPid = -1;
    FILE* mOut = nullptr;
    std::string mRoot;
    std::string mPrinted;
};

// A loopback port that takes connections and never answers: the kernel
// completes each connection on its own, nothing ever reads the request.
class SilentServer {
public:
    SilentServer() {
        mSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (mSocket < 0 || bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(mSocket, 16) != 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mRoot = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/vosk/api/";
    }
    ~SilentServer() {
        if (mSocket >= 0) close(mSocket);
    }
    const std::string& root() const { return mRoot; }

private:
    int mSocket = -1;
    std::string mRoot;
};

// An object's "AbsoluteLocation" in a saved level file, by the object's name.
inline bool savedLocation(const std::string& path, const std::string& object, float& x, float& y) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t at = all.find("<Object name=\"" + object + "\"");
    if (at == std::string::npos) return false;
    const std::string tag = "<AbsoluteLocation value=\"";
    const size_t value = all.find(tag, at);
    if (value == std::string::npos || value > all.find("</Object>", at)) return false;
    return std::sscanf(all.c_str() + value + tag.size(), "%f %f", &x, &y) == 2;
}

// The object block named name in a level file as the editor writes it
// (from its "<Object name=" to its "</Object>"), "" without one.
inline std::string objectBlock(const std::string& level, const std::string& name) {
    const size_t at = level.find("<Object name=\"" + name + "\"");
    return at == std::string::npos ? std::string() : level.substr(at, level.find("</Object>", at) - at);
}

// The value of a property in one object's block of a level file, "" when absent.
inline std::string propertyValue(const std::string& block, const std::string& key) {
    const std::string head = "name=\"" + key + "\" value=\"";
    const size_t at = block.find(head);
    if (at == std::string::npos) return std::string();
    const size_t from = at + head.size();
    return block.substr(from, block.find('"', from) - from);
}

using TestSupport::simulateLevel;

}  // namespace ProgramRuns
