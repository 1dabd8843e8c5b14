#include "QuitSignals.h"

#include "Utilities/ContentScriptProcess.h"
#include "Utilities/DatabaseManager.h"

#include <signal.h>

namespace Tovik {

namespace {

const int kSignals[] = {SIGTERM, SIGINT};
struct sigaction sPrevious[2];
// Whether each signal is ours. One the game was started ignoring is not: it
// was sent for another job of the terminal (a background job's SIGINT), and
// taking it as the game ending would refuse every later pack script of a
// session that plays on.
bool sTaken[2] = {false, false};
bool sInstalled = false;

// Runs in the signal handler: only a flag stored, a script's process
// killed, the previous handler called, or the default action taken again;
// nothing that allocates or locks. The script's process goes first, so the
// game's own end waits for nothing of it.
void onQuitSignal(int signal, siginfo_t* info, void* context) {
    Quendal::ContentScriptProcess::killAll();
    Quendal::DatabaseManager::stopContentScripts();
    const struct sigaction& previous = sPrevious[signal == SIGTERM ? 0 : 1];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    } else {
        previous.sa_handler(signal);
    }
}

bool isIgnored(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

void QuitSignals::install() {
    if (sInstalled) return;
    struct sigaction action {};
    action.sa_sigaction = onQuitSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], nullptr, &sPrevious[i]);
        sTaken[i] = !isIgnored(sPrevious[i]);
        if (sTaken[i]) sigaction(kSignals[i], &action, nullptr);
    }
    sInstalled = true;
}

void QuitSignals::restore() {
    if (!sInstalled) return;
    for (int i = 0; i < 2; ++i)
        if (sTaken[i]) sigaction(kSignals[i], &sPrevious[i], nullptr);
    sInstalled = false;
}

}  // namespace Tovik
