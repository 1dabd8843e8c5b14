#include "ScreenManagement/TransitionLoader.h"

#include "ScreenManagement/Transition.h"

namespace Quendal {

std::vector<SharedPtr<Callback>> TransitionLoader::mTransitionFunctions = {
    makeCallback(&TransitionLoader::transitionFromNameDefault)};

Transition* TransitionLoader::createTransition(unsigned id) {
    // By index: a factory may append another while it is asked.
    for (size_t i = 0; i < mTransitionFunctions.size(); ++i) {
        TransitionLoaderParameters parameters;
        parameters.id = id;
        SharedPtr<Callback> factory = mTransitionFunctions[i];
        if (factory) factory->invoke(&parameters);
        if (parameters.transition != nullptr) return parameters.transition;
    }
    return nullptr;
}

void TransitionLoader::transitionFromNameDefault(void* parameters) {
    TransitionLoaderParameters* p = static_cast<TransitionLoaderParameters*>(parameters);
    p->transition = nullptr;
    // The engine's kinds (wipe, fade, block, slide, iris, widget slide) are
    // created here for the ids of TransitionType as each kind is added; until
    // then no id yields a transition from this factory.
}

void TransitionLoader::_resetForTesting() {
    mTransitionFunctions.assign(1, makeCallback(&TransitionLoader::transitionFromNameDefault));
}

}  // namespace Quendal
