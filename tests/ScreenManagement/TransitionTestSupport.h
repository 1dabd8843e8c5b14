#pragma once

// A transition kind made for the tests: it follows the standard timing model
// of the base, reads the widget slide's in and out keys, and draws a black
// cover whose opacity follows the model, with the caption over it.

#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"

#include "Graphics/ScreenCoord.h"
#include "Utilities/PropertyList.h"

#include <algorithm>

namespace TransitionTest {

class CoverTransition : public Quendal::Transition {
public:
    using Transition::CoverStage;
    using Transition::CS_COVERED;
    using Transition::CS_COVERING;
    using Transition::CS_DONE;
    using Transition::CS_PAUSED;
    using Transition::CS_UNCOVERING;

    void setup(float duration) override { _resetCover(duration); }
    void setup(float duration, const Quendal::PropertyList& properties) override {
        Transition::setup(duration, properties);
        _readFlag(properties, tk_widgetSlideIn, mTransitionIn);
        _readFlag(properties, tk_widgetSlideOut, mTransitionOut);
    }
    unsigned update(float dt) override {
        mStep = _stepCover(dt);
        _blendCaption(mStep);
        return mStep.phase;
    }
    void draw() override {
        float cover = 1.0f;
        if (mStep.stage == CS_COVERING) cover = mStep.progress;
        if (mStep.stage == CS_UNCOVERING) cover = 1.0f - mStep.progress;
        if (mStep.stage == CS_DONE) cover = 0.0f;
        const int alpha = static_cast<int>(255 * std::clamp(cover, 0.0f, 1.0f));
        _beginCoverDraw(true);
        mSpriteBatch.drawQuadColored(Quendal::ScreenCoord(0.5f, 0.5f).toScreen(), 0.0f,
                                     Quendal::ScreenCoord::sScreenSize, Quendal::Color(0, 0, 0, alpha));
        _endCoverDraw();
    }

    CoverStage stage() const { return mStep.stage; }

    CoverStep mStep = {1, CS_COVERING, 0.0f};
    // Which factory made it.
    int mTag = 0;
};

// A factory answering one id with a CoverTransition tagged by the factory.
struct CoverFactory {
    unsigned id;
    int tag;
    void make(void* data) {
        Quendal::TransitionLoaderParameters* parameters = static_cast<Quendal::TransitionLoaderParameters*>(data);
        if (parameters->id != id) return;
        CoverTransition* transition = new CoverTransition();
        transition->mTag = tag;
        parameters->transition = transition;
    }
};

}  // namespace TransitionTest
