/*
 * Creates a transition from its numeric id by asking a list of factory callbacks in order and
 * taking the first object one of them supplies. The list starts with the built-in factory; others
 * can be appended for ids it does not know.
 */
#include "ScreenManagement/TransitionLoader.h"

#include "ScreenManagement/Transition_Block.h"
#include "ScreenManagement/Transition_Fade.h"
#include "ScreenManagement/Transition_Iris.h"
#include "ScreenManagement/Transition_Slide.h"
#include "ScreenManagement/Transition_Widget_Slide.h"
#include "ScreenManagement/Transition_Wipe.h"

namespace Quendal {

std::vector<SharedPtr<Callback>> TransitionLoader::mTransitionFunctions = {
    makeCallback(&TransitionLoader::transitionFromNameDefault)};

Transition* TransitionLoader::createTransition(unsigned id) {
    // By index: a factory may append another while it is asked.
    for (size_t i = 0; i < mTransitionFunctions.size(); ++i) {
        // Fresh parameters for each factory, so nothing one of them wrote reaches the next.
        TransitionLoaderParameters parameters;
        parameters.id = id;
        // The copy keeps the callback alive during the call, even if an append reallocates the
        // vector.
        SharedPtr<Callback> factory = mTransitionFunctions[i];
        if (factory) factory->invoke(&parameters);
        if (parameters.transition != nullptr) return parameters.transition;
    }
    // No factory knew the id; callers must be ready for null.
    return nullptr;
}

void TransitionLoader::transitionFromNameDefault(void* parameters) {
    TransitionLoaderParameters* p = static_cast<TransitionLoaderParameters*>(parameters);
    // Null means "not mine" to createTransition, which then asks the next factory.
    p->transition = nullptr;
    switch (p->id) {
        case TT_WIPE: p->transition = new Transition_Wipe(); break;
        case TT_FADE: p->transition = new Transition_Fade(); break;
        case TT_BLOCK: p->transition = new Transition_Block(); break;
        case TT_SLIDE: p->transition = new Transition_Slide(); break;
        case TT_IRIS: p->transition = new Transition_Iris(); break;
        case TT_WIDGET_SLIDE: p->transition = new Transition_Widget_Slide(); break;
        default: break;
    }
}

void TransitionLoader::_resetForTesting() {
    mTransitionFunctions.assign(1, makeCallback(&TransitionLoader::transitionFromNameDefault));
}

}  // namespace Quendal
