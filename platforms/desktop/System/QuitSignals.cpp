#include "QuitSignals.h"

#include "Utilities/DatabaseManager.h"

#include <signal.h>

namespace Tovik {

namespace {

const int kSignals[] = {SIGTERM, SIGINT};
struct sigaction sPrevious[2];
bool sInstalled = false;

// Runs in the signal handler: only a flag stored, the previous handler
// called, or the default action taken again; nothing that allocates or locks.
void onQuitSignal(int signal, siginfo_t* info, void* context) {
    Quendal::DatabaseManager::stopContentScripts();
    const struct sigaction& previous = sPrevious[signal == SIGTERM ? 0 : 1];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

}  // namespace

void QuitSignals::install() {
    if (sInstalled) return;
    struct sigaction action {};
    action.sa_sigaction = onQuitSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &sPrevious[i]);
    sInstalled = true;
}

void QuitSignals::restore() {
    if (!sInstalled) return;
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &sPrevious[i], nullptr);
    sInstalled = false;
}

}  // namespace Tovik
