#pragma once

// Follows the first process a running program starts (the game's process for
// a content script) through its system calls, and stops it at a moment that
// leaves no doubt where it was: its first ask for the database's write lock,
// its first write (the open of the database's journal, which SQLite makes
// only once it holds that lock), the end of its commit (the journal deleted)
// or its exit. There the tracer kills it, holds it until something else does,
// or holds it until a write of the program's own has taken the database's
// write lock, and lets the two go one after the other.
//
// Why ptrace rather than a moment measured on a clock: a script's process
// commits within milliseconds of its start on an idle machine and within
// seconds on a loaded one, so a kill or a write of the game's "a moment
// after" lands anywhere. A process that its tracer stopped at a system call
// stays there until the tracer lets it go, whatever the machine's load.
//
// How the process is caught before its first instruction: the tracer seizes
// the program (the test's child) as soon as it shows, with fork events on,
// and the kernel attaches the program's first child to the tracer as it is
// made. The tracer then lets the program go for good (its own frames, its own
// signals, its exit are not traced) and follows the child through its exec.
//
// What a test must know:
// - The sanitizers' leak scan at a process's exit attaches to the process's
//   threads with ptrace, which a traced process refuses, and the scan then
//   aborts the process before its exit: start the program with
//   withoutLeakScan() as its launcher.
// - The traced process's parent (the program) hears of its end only once the
//   tracer has waited for it; the tracer always waits for the end of the
//   process it follows, and never for the program's.
// - ptrace answers only the thread that attached, so everything runs on the
//   tracer's own thread, onReached included.

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace TestSupport {

class ScriptProcessTracer {
public:
    enum class Moment {
        WriteLockAsked,  // fcntl is entered to take the database's write lock (SQLite's reserved byte), not yet given
        JournalOpened,   // the open of "<database>-journal" has returned: its first write, the write lock held
        JournalDeleted,  // the journal's unlink has returned: its commit is whole on disk
        Exit,            // exit_group is entered: its work is done, its end not yet told
    };
    enum class Then {
        Kill,            // SIGKILL there, from the tracer
        HoldUntilEnded,  // left standing there until something else kills it
        // Left standing while onReached has the program write, until the
        // program holds the same database's write lock; then the program
        // stands still while the process goes on, until it has ended or
        // sleeps (a wait for a lock); then both go on untraced.
        ProgramWritesFirst,
    };
    struct Plan {
        Moment at = Moment::Exit;
        Then then = Then::Kill;
        // Run on the tracer's thread while the process stands at the moment.
        std::function<void()> onReached = nullptr;
        // A process that stands longer than this at the moment (held, or
        // let go while the program stands still) is killed by the tracer,
        // and the report says so.
        std::chrono::seconds mostHeld{60};
    };
    struct Report {
        std::string problem;      // why the tracer stopped following; empty when it followed to the end
        std::string command;      // the process's command line, arguments between blanks
        std::string stoodAt;      // the system call it stood at: "openat(\"/u/tovik.db-journal\") = 7"
        long long exitStatus = -1;  // exit_group's argument, when it stood at its exit
        bool reached = false;
        bool killedByTracer = false;
        bool heldTooLong = false;
        int endSignal = 0;  // the signal it died of; 0 when it exited
        int endCode = -1;   // its exit code, when it exited
        // With ProgramWritesFirst: the program's system call that took the
        // write lock, and what the process did next ("exit_group(1)", or
        // "clock_nanosleep" when it slept, its end then not followed).
        std::string programStoodAt;
        std::string thenDid;

        std::string describe() const {
            std::ostringstream out;
            out << "traced process: " << (command.empty() ? "(none)" : command) << "\n  stood at: "
                << (reached ? stoodAt : "(never)");
            if (!programStoodAt.empty()) out << "\n  the program then stood at: " << programStoodAt;
            if (!thenDid.empty()) out << "\n  the process then did: " << thenDid;
            out << "\n  ended: ";
            if (endSignal != 0) out << "signal " << endSignal << (killedByTracer ? " (the tracer's)" : "");
            else if (endCode >= 0) out << "exit code " << endCode;
            else out << "(not followed)";
            if (heldTooLong) out << "\n  held too long: the tracer killed it";
            if (!problem.empty()) out << "\n  problem: " << problem;
            return out.str();
        }
    };

    // findProgram answers the program's process id once it runs, -1 before.
    ScriptProcessTracer(std::function<pid_t()> findProgram, Plan plan)
        : mFindProgram(std::move(findProgram)), mPlan(std::move(plan)) {
        mThread = std::thread([this] { run_internal(); });
    }
    ~ScriptProcessTracer() { finish(); }
    ScriptProcessTracer(const ScriptProcessTracer&) = delete;
    ScriptProcessTracer& operator=(const ScriptProcessTracer&) = delete;

    // What happened; call once the program has ended.
    const Report& finish() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        return mReport;
    }

    // A launcher (ProgramRuns::RunOptions::launcher) that runs the program,
    // and so its script processes, without the leak scan at exit.
    static std::string withoutLeakScan() {
        const char* options = std::getenv("ASAN_OPTIONS");
        return "env ASAN_OPTIONS=" + std::string(options != nullptr ? options : "") + ":detect_leaks=0";
    }

private:
    static constexpr long kTraceSyscalls = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    // SQLite's lock bytes in a database file (its default PENDING_BYTE, the
    // reserved byte after it): a write lock on the reserved byte is the
    // database's write lock, which one connection at a time holds.
    static constexpr off_t kReservedByte = 0x40000001;

    void run_internal() {
        pid_t program = -1;
        while (!mStop && (program = mFindProgram()) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (program <= 0) {
            mReport.problem = "the program never ran";
            return;
        }
        mProgram = program;
        const pid_t child = firstChild_internal(program);
        if (child > 0) follow_internal(child);
    }

    // Seizes the program and waits for its first child, which the kernel
    // attaches here; the program is let go as soon as the child is known.
    pid_t firstChild_internal(pid_t program) {
        if (ptrace(PTRACE_SEIZE, program, nullptr, PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACEEXIT) != 0) {
            mReport.problem = "the program could not be traced: " + std::string(std::strerror(errno));
            return -1;
        }
        for (;;) {
            // Looked at before it is taken: the program's own end is its
            // parent's to wait for, and is left to it.
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WSTOPPED | WNOWAIT | __WALL) != 0) {
                mReport.problem = "the program was lost: " + std::string(std::strerror(errno));
                return -1;
            }
            if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
                mReport.problem = "the program ended without starting a process";
                return -1;
            }
            int status = 0;
            if (waitpid(program, &status, __WALL) != program || !WIFSTOPPED(status)) continue;
            const int event = status >> 16;
            if (event == PTRACE_EVENT_FORK || event == PTRACE_EVENT_VFORK) {
                unsigned long child = 0;
                ptrace(PTRACE_GETEVENTMSG, program, nullptr, &child);
                ptrace(PTRACE_DETACH, program, nullptr, nullptr);
                return static_cast<pid_t>(child);
            }
            if (event == PTRACE_EVENT_EXIT) {
                ptrace(PTRACE_DETACH, program, nullptr, nullptr);
                mReport.problem = "the program ended without starting a process";
                return -1;
            }
            resume_internal(program, status, PTRACE_CONT);
        }
    }

    // Past a stop that is not the tracer's business: a group stop stays a
    // stop, a signal is delivered as it would have been.
    static void resume_internal(pid_t pid, int status, __ptrace_request how) {
        const int signal = WSTOPSIG(status);
        if ((status >> 16) == PTRACE_EVENT_STOP) {
            const bool groupStop = signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
            ptrace(groupStop ? PTRACE_LISTEN : how, pid, nullptr, nullptr);
        } else if ((status >> 16) != 0 || signal == (SIGTRAP | 0x80)) {
            ptrace(how, pid, nullptr, nullptr);
        } else {
            ptrace(how, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
        }
    }

    void follow_internal(pid_t child) {
        int status = 0;
        // Its first stop is the one the kernel gave it on attaching.
        if (waitpid(child, &status, __WALL) != child || !WIFSTOPPED(status)) {
            mReport.problem = "the program's child was lost before its first stop";
            return;
        }
        ptrace(PTRACE_SETOPTIONS, child, nullptr, kTraceSyscalls);
        ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        bool execed = false;
        __ptrace_syscall_info entry{};
        for (;;) {
            if (waitpid(child, &status, __WALL) != child) {
                mReport.problem = "the traced process was lost: " + std::string(std::strerror(errno));
                return;
            }
            if (ended_internal(status)) return;
            if ((status >> 16) == PTRACE_EVENT_EXEC) {
                execed = true;
                mReport.command = commandLine_internal(child);
                if (mReport.command.find("--content-script") == std::string::npos) {
                    mReport.problem = "the program's first child is not a content script";
                    ptrace(PTRACE_DETACH, child, nullptr, nullptr);
                    return;
                }
            } else if (execed && WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info{};
                ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
                if (info.op == PTRACE_SYSCALL_INFO_ENTRY) entry = info;
                if (atMoment_internal(child, entry, info)) {
                    mReport.reached = true;
                    // With ProgramWritesFirst, once the program is traced again.
                    if (mPlan.onReached && mPlan.then != Then::ProgramWritesFirst) mPlan.onReached();
                    act_internal(child);
                    return;
                }
            }
            resume_internal(child, status, PTRACE_SYSCALL);
        }
    }

    // Whether the process stands at the plan's moment; stoodAt says where.
    bool atMoment_internal(pid_t child, const __ptrace_syscall_info& entry, const __ptrace_syscall_info& now) {
        const uint64_t nr = entry.entry.nr;
        const uint64_t* args = entry.entry.args;
        if (mPlan.at == Moment::WriteLockAsked) {
            if (now.op != PTRACE_SYSCALL_INFO_ENTRY || !asksWriteLock_internal(child, entry)) return false;
            mDatabase = descriptorPath_internal(child, static_cast<int>(args[0]));
            mReport.stoodAt = "fcntl(\"" + mDatabase + "\", a write lock on the reserved byte)";
            return true;
        }
        if (mPlan.at == Moment::Exit) {
            if (now.op != PTRACE_SYSCALL_INFO_ENTRY || nr != SYS_exit_group) return false;
            mReport.exitStatus = static_cast<long long>(args[0]);
            mReport.stoodAt = "exit_group(" + std::to_string(mReport.exitStatus) + ")";
            return true;
        }
        if (now.op != PTRACE_SYSCALL_INFO_EXIT || now.exit.is_error) return false;
        const char* name = nullptr;
        uint64_t path = 0;
        if (mPlan.at == Moment::JournalOpened) {
            if (nr == SYS_openat) name = "openat", path = args[1];
#ifdef SYS_open
            if (nr == SYS_open) name = "open", path = args[0];
#endif
        } else {
            if (nr == SYS_unlinkat) name = "unlinkat", path = args[1];
#ifdef SYS_unlink
            if (nr == SYS_unlink) name = "unlink", path = args[0];
#endif
        }
        if (name == nullptr) return false;
        const std::string file = string_internal(child, path);
        const std::string suffix = "-journal";
        if (file.size() < suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        mReport.stoodAt = std::string(name) + "(\"" + file + "\") = " + std::to_string(now.exit.rval);
        return true;
    }

    void act_internal(pid_t child) {
        // A test that waits for what never comes fails rather than hangs:
        // the process goes at mostHeld, whatever it stands for.
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        bool tooLong = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (changed.wait_for(lock, mPlan.mostHeld, [&done] { return done; })) return;
            tooLong = true;
            kill(child, SIGKILL);
        });
        if (mPlan.then == Then::ProgramWritesFirst) {
            programWritesFirst_internal(child);
        } else {
            if (mPlan.then == Then::Kill) mReport.killedByTracer = kill(child, SIGKILL) == 0;
            awaitEnd_internal(child);
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        changed.notify_all();
        watchdog.join();
        mReport.heldTooLong = tooLong;
    }

    // Waits for the end of a process that stands at a stop of its tracer's:
    // nothing moves it but a kill, and its parent hears of its end only
    // once this has waited for it.
    void awaitEnd_internal(pid_t child) {
        for (;;) {
            int status = 0;
            if (waitpid(child, &status, __WALL) != child) {
                mReport.problem = "the traced process was lost: " + std::string(std::strerror(errno));
                return;
            }
            if (ended_internal(status)) return;
        }
    }

    // Whether the system call entered is fcntl asking a write lock on the
    // reserved byte (SQLite asks it without waiting, F_SETLK).
    static bool asksWriteLock_internal(pid_t pid, const __ptrace_syscall_info& entry) {
        if (entry.op != PTRACE_SYSCALL_INFO_ENTRY || entry.entry.nr != SYS_fcntl) return false;
        const int command = static_cast<int>(entry.entry.args[1]);
        if (command != F_SETLK && command != F_SETLKW && command != F_OFD_SETLK && command != F_OFD_SETLKW)
            return false;
        struct flock lock {};
        iovec local{&lock, sizeof lock};
        iovec remote{reinterpret_cast<void*>(entry.entry.args[2]), sizeof lock};
        if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof lock)) return false;
        return lock.l_type == F_WRLCK && lock.l_start == kReservedByte;
    }

    // The process stands at its ask for the write lock. The program is traced
    // again until its own write takes that lock, and stands there while the
    // process goes on: asked again now, the process cannot have the lock, and
    // does whatever it does then with nothing of the program's moving.
    void programWritesFirst_internal(pid_t child) {
        if (!stopProgramAtItsWriteLock_internal()) {
            ptrace(PTRACE_DETACH, child, nullptr, nullptr);
            return;
        }
        ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        for (;;) {
            int status = 0;
            if (waitpid(child, &status, __WALL) != child) {
                mReport.problem = "the traced process was lost: " + std::string(std::strerror(errno));
                break;
            }
            if (ended_internal(status)) break;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info{};
                ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info);
                const uint64_t nr = info.entry.nr;
                const bool entered = info.op == PTRACE_SYSCALL_INFO_ENTRY;
                const int command = static_cast<int>(info.entry.args[1]);
                if (entered && nr == SYS_exit_group) {
                    mReport.thenDid = "exit_group(" + std::to_string(static_cast<long long>(info.entry.args[0])) + ")";
                } else if (entered && (nr == SYS_nanosleep || nr == SYS_clock_nanosleep ||
                                       (nr == SYS_fcntl && (command == F_SETLKW || command == F_OFD_SETLKW)))) {
                    // A wait for the lock (a sleep between tries, or a lock
                    // that blocks): from here it runs untraced, and its end
                    // is told to the program directly.
                    mReport.thenDid = nr == SYS_fcntl ? "fcntl, waiting for a lock"
                                      : nr == SYS_nanosleep ? "nanosleep" : "clock_nanosleep";
                    ptrace(PTRACE_DETACH, child, nullptr, nullptr);
                    break;
                }
            }
            resume_internal(child, status, PTRACE_SYSCALL);
        }
        ptrace(PTRACE_DETACH, mProgram, nullptr, nullptr);
    }

    // Seizes the program again (its main thread, where its writes are made),
    // runs onReached, and follows the program's system calls until one has
    // given it the write lock of the process's database. False, the program
    // let go, when it ended first or could not be traced.
    bool stopProgramAtItsWriteLock_internal() {
        if (ptrace(PTRACE_SEIZE, mProgram, nullptr, PTRACE_O_TRACESYSGOOD) != 0 ||
            ptrace(PTRACE_INTERRUPT, mProgram, nullptr, nullptr) != 0) {
            mReport.problem = "the program could not be traced again: " + std::string(std::strerror(errno));
            return false;
        }
        if (mPlan.onReached) mPlan.onReached();
        bool asked = false;
        for (;;) {
            siginfo_t peek{};
            if (waitid(P_PID, static_cast<id_t>(mProgram), &peek, WEXITED | WSTOPPED | WNOWAIT | __WALL) != 0 ||
                peek.si_code == CLD_EXITED || peek.si_code == CLD_KILLED || peek.si_code == CLD_DUMPED) {
                mReport.problem = "the program ended before it wrote";
                return false;
            }
            int status = 0;
            if (waitpid(mProgram, &status, __WALL) != mProgram || !WIFSTOPPED(status)) continue;
            if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info{};
                ptrace(PTRACE_GET_SYSCALL_INFO, mProgram, reinterpret_cast<void*>(sizeof info), &info);
                if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                    asked = asksWriteLock_internal(mProgram, info) &&
                            descriptorPath_internal(mProgram, static_cast<int>(info.entry.args[0])) == mDatabase;
                } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && asked && !info.exit.is_error) {
                    mReport.programStoodAt = "fcntl(\"" + mDatabase + "\", a write lock on the reserved byte) = 0";
                    return true;
                }
            }
            resume_internal(mProgram, status, PTRACE_SYSCALL);
        }
    }

    static std::string descriptorPath_internal(pid_t pid, int descriptor) {
        std::error_code ec;
        const std::filesystem::path link =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor), ec);
        return ec ? std::string() : link.string();
    }

    bool ended_internal(int status) {
        if (WIFEXITED(status)) {
            mReport.endCode = WEXITSTATUS(status);
            return true;
        }
        if (WIFSIGNALED(status)) {
            mReport.endSignal = WTERMSIG(status);
            return true;
        }
        return false;
    }

    // A text of the traced process's memory, up to its terminating zero.
    static std::string string_internal(pid_t pid, uint64_t address) {
        std::string text;
        char chunk[256];
        while (address != 0 && text.size() < 4096) {
            iovec local{chunk, sizeof chunk};
            iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof chunk};
            const ssize_t got = process_vm_readv(pid, &local, 1, &remote, 1, 0);
            if (got <= 0) break;
            const size_t length = strnlen(chunk, static_cast<size_t>(got));
            text.append(chunk, length);
            if (length < static_cast<size_t>(got)) break;
        }
        return text;
    }

    static std::string commandLine_internal(pid_t pid) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (char& c : line)
            if (c == '\0') c = ' ';
        return line;
    }

    std::function<pid_t()> mFindProgram;
    Plan mPlan;
    Report mReport;
    pid_t mProgram = -1;
    std::string mDatabase;  // the file whose write lock the process asked for
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace TestSupport
