#pragma once

#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"

#include <vector>

namespace ShellTest {

// Hears every touch the screen manager routes, through its first-responder
// hook, for as long as it lives.
class TouchRecorder {
public:
    TouchRecorder() {
        Quendal::ScreenManager::mTouchFirstResponderCallback =
            Quendal::makeCallback(this, &TouchRecorder::onTouch);
    }
    ~TouchRecorder() { Quendal::ScreenManager::mTouchFirstResponderCallback = Quendal::SharedPtr<Quendal::Callback>(); }

    void onTouch(void* data) {
        touches.push_back(*static_cast<Quendal::TouchFirstResponderParameters*>(data));
    }

    std::vector<Quendal::TouchFirstResponderParameters> touches;
};

}  // namespace ShellTest
