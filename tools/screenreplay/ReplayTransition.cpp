/*
 * Takes its timing and caption blending from the inherited cover steps and reports each step's
 * phase; drawing only adds an entry, and only when the script traces draws.
 */
#include "ReplayTransition.h"

#include "ScreenReplayer.h"

namespace ScreenReplay {

ReplayTransition::ReplayTransition(ScreenReplayer& replayer) : mReplayer(replayer) {}

void ReplayTransition::setup(float duration) {
    _resetCover(duration);
}

void ReplayTransition::setup(float duration, const Quendal::PropertyList& properties) {
    Transition::setup(duration, properties);
}

unsigned ReplayTransition::update(float dt) {
    const CoverStep step = _stepCover(dt);
    _blendCaption(step);
    return step.phase;
}

void ReplayTransition::draw() {
    if (mReplayer.tracesDraw()) mReplayer.record("transition draw");
}

}  // namespace ScreenReplay
