#pragma once

#include "ScreenManagement/Transition.h"

namespace ScreenReplay {

class ScreenReplayer;

// A transition kind that follows the standard timing model and draws
// nothing but a note in the replay, so scripts run with no graphics context.
class ReplayTransition : public Quendal::Transition {
public:
    // The id the replayer's factory answers.
    static const unsigned TT_REPLAY = 100;

    explicit ReplayTransition(ScreenReplayer& replayer);

    void setup(float duration) override;
    void setup(float duration, const Quendal::PropertyList& properties) override;
    unsigned update(float dt) override;
    void draw() override;

private:
    ScreenReplayer& mReplayer;
};

}  // namespace ScreenReplay
