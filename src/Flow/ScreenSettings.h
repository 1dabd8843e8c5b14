#pragma once

#include "Flow/ScreenTypes.h"
#include "Utilities/PropertyList.h"

namespace Tovik {

// The game's navigation policy: which screens to pop and push to reach a
// place, with which properties. Every change is queued on the screen manager
// and happens at its next update. So far each change is committed at once,
// without a transition.
class ScreenSettings {
public:
    ScreenSettings() = delete;

    // The play screen with the level's properties: a play screen already on
    // the stack is revealed, else every screen goes and a new one is pushed.
    static void goGame(Quendal::PropertyList props);
    static void goLevelSelect(bool forward, Quendal::PropertyList props);
    static void goChapterSelect(bool forward, Quendal::PropertyList props);
    // The current story's pre-level show ("PackIndex").
    static void goPreoff(int packIndex);

    // Queues pops from the top down to the screen with that id; while
    // GameSettings::changeStoryline is set, down through every screen (the
    // flag is cleared). When every screen was queued for popping the id is
    // pushed with props and the result is false; otherwise the screen is
    // revealed as it is and the result is true.
    static bool _popToRevealScreen(ScreenTypes id, Quendal::PropertyList props);

private:
    static void _pushAndCommit(ScreenTypes id, const Quendal::PropertyList& props);
};

}  // namespace Tovik
