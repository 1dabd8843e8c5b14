#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <vector>

namespace Quendal {

class Transition;

// The engine's transition ids; the game's own factory adds ids of its own.
enum TransitionType {
    TT_WIPE = 0,
    TT_FADE = 1,
    TT_BLOCK = 2,
    TT_SLIDE = 3,
    TT_IRIS = 4,
    TT_WIDGET_SLIDE = 5,
};

// What a transition factory receives as its callback's pointer. A factory
// that knows the id stores a new transition; otherwise it leaves null.
struct TransitionLoaderParameters {
    unsigned id = 0;
    Transition* transition = nullptr;
};

// Creates transitions by id through a list of factories, asked in the order
// they were added, the engine's own first.
class TransitionLoader {
public:
    // The first factory that stores a transition wins; the caller owns it.
    // Null when no factory knows the id.
    static Transition* createTransition(unsigned id);
    // The engine's factory; parameters is a TransitionLoaderParameters.
    static void transitionFromNameDefault(void* parameters);

    // Starts with the engine's factory; the game appends its own at start-up.
    static std::vector<SharedPtr<Callback>> mTransitionFunctions;

    // For tests and tools: back to the engine's factory alone.
    static void _resetForTesting();
};

}  // namespace Quendal
