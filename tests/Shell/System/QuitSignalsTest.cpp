#include "System/QuitSignals.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace {

using Tovik::QuitSignals;

// What a signal does now: "ignored", "default" (its default action) or "handled".
std::string dispositionOf(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    if (now.sa_flags & SA_SIGINFO) return "handled";
    if (now.sa_handler == SIG_IGN) return "ignored";
    return now.sa_handler == SIG_DFL ? "default" : "handled";
}

// The game takes over each quit signal it was started with, and leaves one it
// was started ignoring as it was (a background job's SIGINT is the terminal's,
// meant for the job in front, not a request for this game to end); restoring
// gives each back as it was found. Nothing is raised: the game's handler
// would stop this process's content scripts for good.
TEST(QuitSignalsTest, ASignalStartedIgnoredStaysIgnored) {
    struct Case {
        const char* label;
        int signal;
        std::string started;
        std::string installed;
    } cases[] = {
        {.label = "SIGINT ignored", .signal = SIGINT, .started = "ignored", .installed = "ignored"},
        {.label = "SIGTERM ignored", .signal = SIGTERM, .started = "ignored", .installed = "ignored"},
        {.label = "SIGINT by default", .signal = SIGINT, .started = "default", .installed = "handled"},
        {.label = "SIGTERM by default", .signal = SIGTERM, .started = "default", .installed = "handled"},
    };
    struct sigaction keptInt {}, keptTerm {};
    sigaction(SIGINT, nullptr, &keptInt);
    sigaction(SIGTERM, nullptr, &keptTerm);
    for (const Case& c : cases) {
        // The row's signal starts as the row says, the other with its default action.
        struct sigaction start {};
        sigemptyset(&start.sa_mask);
        start.sa_handler = c.started == "ignored" ? SIG_IGN : SIG_DFL;
        const int other = c.signal == SIGINT ? SIGTERM : SIGINT;
        sigaction(c.signal, &start, nullptr);
        start.sa_handler = SIG_DFL;
        sigaction(other, &start, nullptr);
        QuitSignals::install();
        EXPECT_EQ(dispositionOf(c.signal), c.installed) << c.label;
        EXPECT_EQ(dispositionOf(other), "handled") << c.label << ": the other signal";
        QuitSignals::restore();
        EXPECT_EQ(dispositionOf(c.signal), c.started) << c.label << ": restored";
        EXPECT_EQ(dispositionOf(other), "default") << c.label << ": the other signal restored";
    }
    sigaction(SIGINT, &keptInt, nullptr);
    sigaction(SIGTERM, &keptTerm, nullptr);
}

}  // namespace
