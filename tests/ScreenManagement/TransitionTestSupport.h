#pragma once

// A transition kind made for the tests: it follows the standard timing model
// of the base, reads the widget slide's in and out keys, and draws a black
// cover whose opacity follows the model, with the caption over it.

#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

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

// A property list written in place.
inline Quendal::PropertyList keys(std::initializer_list<std::pair<const char*, Quendal::Property>> entries) {
    Quendal::PropertyList properties;
    for (const auto& entry : entries) properties.setValueForKey(entry.first, entry.second);
    return properties;
}

// What the engine's transition kinds are tested under: a screen of the given
// size, quiet logs, the engine's factory alone and an empty screen stack.
class KindScope {
public:
    explicit KindScope(Quendal::Vector2 screenSize) {
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL + 1;
        mSavedScreenSize = Quendal::ScreenCoord::sScreenSize;
        Quendal::ScreenCoord::sScreenSize = screenSize;
        Quendal::TransitionLoader::_resetForTesting();
        Quendal::ScreenManager::_resetForTesting();
    }
    ~KindScope() {
        Quendal::ScreenManager::_resetForTesting();
        Quendal::TransitionLoader::_resetForTesting();
        Quendal::ScreenCoord::sScreenSize = mSavedScreenSize;
        Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

private:
    int mSavedSeverity = 0;
    Quendal::Vector2 mSavedScreenSize;
};

// A 320 x 480 point screen, no graphics.
class KindTest : public ::testing::Test {
protected:
    KindScope mScope{Quendal::Vector2(320, 480)};
};

// The shared GL context, whose 256 x 256 pixels are the screen's points.
class KindGLTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (HasFatalFailure()) return;
        Quendal::GraphicsGL::getState();
        Quendal::GraphicsGL::invalidateTextureBindings();
        Quendal::GraphicsGL::setActiveTexture(0);
        Quendal::GraphicsGL::setViewport(0, 0, 256, 256);
    }

    // The colour at a point of the screen (y down).
    static uint32_t at(int x, int y) { return TestSupport::GLTestContext::readPixel(x, 255 - y); }
    static uint8_t red(uint32_t pixel) { return uint8_t(pixel & 0xff); }

    KindScope mScope{Quendal::Vector2(256, 256)};
};

}  // namespace TransitionTest
