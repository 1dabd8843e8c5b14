#pragma once

namespace Tovik {

// SDL turns SIGTERM and SIGINT into a quit event, which the loop reads
// between frames. A story pack's database script runs in a process of its
// own, which these signals kill at once (ContentScriptProcess::killAll), as
// they stop a script run within the game (DatabaseManager::stopContentScripts),
// and the quit comes the frame after. SDL's own handler still runs, after ours; where there was none the
// signal ends the program as it would have. A signal the game was started
// ignoring (SIGINT in a background job) is left ignored: it asks nothing of
// the game, and ours would have stopped every later pack script.
//
// Install after SDL has started (it sets its handlers then) and restore
// before it quits (it takes back only handlers that are still its own).
class QuitSignals {
public:
    static void install();
    static void restore();
};

}  // namespace Tovik
