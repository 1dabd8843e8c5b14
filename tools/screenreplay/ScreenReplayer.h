#pragma once

#include "ReplayScript.h"

#include <memory>
#include <string>
#include <vector>

namespace ScreenReplay {

class ReplayScreen;

// Plays a script against ScreenManager: registers its loaders, hook and the
// replay transition kind, then for each frame runs the frame's actions,
// update (dt) and draw (15), and writes one line per frame:
//
//   frame N: CALL, CALL, ... | stack [BOTTOM ... TOP] | transitions COUNT phase P
//
// with the transitions part only while transitions run. The manager and the
// transition loader are reset before and after, and the screen size restored.
class ScreenReplayer {
public:
    ScreenReplayer();
    ~ScreenReplayer();

    std::vector<std::string> run(const Script& script);

    // Called by the recording screens and transitions.
    void record(const std::string& entry);
    void screenEvent(ReplayScreen& screen, TriggerEvent event);
    bool tracesDraw() const { return mScript != nullptr && mScript->traceDraw; }

    // The callbacks registered with the transition loader and the screen manager.
    void _makeTransition(void* data);
    void _firstResponder(void* data);

private:
    struct LoaderSlot;

    void _setUp(const Script& script);
    ReplayScreen* _makeScreen(unsigned name);
    void _perform(const Action& action);
    std::string _frameLine(size_t index) const;

    const Script* mScript = nullptr;
    bool mRecording = false;
    std::vector<std::string> mEntries;
    std::vector<std::unique_ptr<LoaderSlot>> mLoaders;
    std::vector<bool> mTriggerFired;
    std::vector<std::pair<unsigned, int>> mInstanceCounts;
};

}  // namespace ScreenReplay
