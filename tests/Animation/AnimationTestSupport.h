#pragma once

#include "support/TempDir.h"

// Shared pieces of the animation tests: code-built linear curves, a temp
// folder for generated files, the fixture folder as a content root, and a
// recorder of animation events.

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Math/CurveKey.h"
#include "Math/CurveLinear.h"
#include "Utilities/Callback.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace AnimationTestSupport {

// A linear curve through (position, value) keys, constant outside them.
inline Quendal::SharedPtr<Quendal::Curve> line(std::initializer_list<std::pair<float, float>> keys) {
    Quendal::LinearCurve* curve = new Quendal::LinearCurve();
    for (const auto& key : keys) curve->addCurveKey(Quendal::CurveKey(key.first, key.second));
    curve->computeTangents();
    return Quendal::SharedPtr<Quendal::Curve>(curve);
}

// "/Skeletons/...", "/Animations/...", "/Emitters/..." resolve in tests/fixtures.
inline void addFixtureRoot() {
    static bool added = false;
    if (added) return;
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(TOVIK_TEST_FIXTURES, 0);
    added = true;
}

using TempDir = TestSupport::TempDir;

// Every AnimationCallbackParameters it hears, in order.
struct EventRecorder {
    struct Event {
        Quendal::Animation* animation;
        int event;
        int marker;
    };

    void hear(void* data) {
        auto* p = static_cast<Quendal::AnimationCallbackParameters*>(data);
        events.push_back({p->animation, static_cast<int>(p->event), p->markerId});
    }
    Quendal::SharedPtr<Quendal::Callback> callback() { return Quendal::makeCallback(this, &EventRecorder::hear); }
    std::vector<int> kinds() const {
        std::vector<int> out;
        for (const Event& e : events) out.push_back(e.event);
        return out;
    }

    std::vector<Event> events;
};

}  // namespace AnimationTestSupport
