#pragma once

// A scripted sequence of frames for the screen stack, read from text. One
// statement per line; "#" starts a comment. Set-up statements:
//
//   size W H                    screen size in points (320 480)
//   layers N                    ScreenManager::mLayerCount, 1..16 (1)
//   trace draw|loaders          also record screen draws, loader asks
//   loader PRIORITY recording [NAME...]   a loader making recording screens (for
//                               the names listed, or for any name)
//   loader PRIORITY null        a loader that makes nothing
//   hook consume|pass           a touch first-responder hook
//   screen NAME FLAG 0|1        a flag of every screen of that name when it
//                               is made: poppable, consumes, below, pause, resumed
//   on NAME EVENT ACTION        ACTION, once, the first time a screen of that
//                               name gets EVENT: enter, exit, update, regained,
//                               stacked, phase1..phase4
//
// Frames:
//
//   frame DT                    a frame of DT seconds; the actions that follow
//                               run before its update, then update (DT) and draw (15)
//   frames N DT                 N frames with no actions
//
// Actions (inside a frame, or after "on"):
//
//   push NAME [KEY=VALUE...]    swap NAME [KEY=VALUE...]
//   pop [force]                 popall
//   begin METHOD                commit
//   commit IDS DURATION [KEY=VALUE...]   IDS: one id or ids joined by ","
//   skip                        back
//   touch down|move|up ID X Y [LASTX LASTY]   positions as screen fractions
//   accel X Y Z
//   set NAME FLAG 0|1           a flag of the stacked screen of that name
//
// Property values are kept as text, which reads back as any type.

#include "Math/Vector2.h"
#include "Utilities/PropertyList.h"

#include <string>
#include <vector>

namespace ScreenReplay {

enum ActionKind {
    AK_PUSH,
    AK_SWAP,
    AK_POP,
    AK_FORCED_POP,
    AK_POP_ALL,
    AK_BEGIN,
    AK_COMMIT,
    AK_COMMIT_TRANSITIONS,
    AK_SKIP,
    AK_BACK,
    AK_TOUCH_DOWN,
    AK_TOUCH_MOVE,
    AK_TOUCH_UP,
    AK_ACCEL,
    AK_SET_FLAG,
};

enum ScreenFlag {
    SF_POPPABLE,
    SF_CONSUMES,
    SF_UPDATE_BELOW,
    SF_PAUSE,
    SF_RESUMED,
};

struct Action {
    ActionKind kind = AK_PUSH;
    unsigned name = 0;            // push, swap, set
    int value = 0;                // begin's method, set's flag value, a touch's id
    ScreenFlag flag = SF_POPPABLE;  // set
    std::vector<unsigned> transitionIds;
    float duration = 0.0f;
    Quendal::PropertyList properties;
    Quendal::Vector2 position;
    Quendal::Vector2 lastPosition;
    float accel[3] = {0.0f, 0.0f, 0.0f};
};

struct Frame {
    float dt = 0.0f;
    std::vector<Action> actions;
};

struct Loader {
    unsigned priority = 0;
    bool makesScreens = false;
    std::vector<unsigned> names;  // empty: any name
};

struct FlagRule {
    unsigned name = 0;
    ScreenFlag flag = SF_POPPABLE;
    bool value = false;
};

enum TriggerEvent {
    TE_ENTER,
    TE_EXIT,
    TE_UPDATE,
    TE_REGAINED,
    TE_STACKED,
    TE_PHASE_1,
    TE_PHASE_2,
    TE_PHASE_3,
    TE_PHASE_4,
};

struct Trigger {
    unsigned name = 0;
    TriggerEvent event = TE_ENTER;
    Action action;
};

struct Script {
    Quendal::Vector2 screenSize = Quendal::Vector2(320.0f, 480.0f);
    unsigned layerCount = 1;
    bool traceDraw = false;
    bool traceLoaders = false;
    // 0 no hook, 1 a hook that consumes every touch, 2 one that passes them on.
    int hook = 0;
    std::vector<Loader> loaders;
    std::vector<FlagRule> rules;
    std::vector<Trigger> triggers;
    std::vector<Frame> frames;
};

// Reads a script. False, with "line N: ..." in error, for the first line
// that is not understood; script is then incomplete.
bool parseScript(const std::string& text, Script& script, std::string& error);

}  // namespace ScreenReplay
