#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"
#include "Utilities/Callback.h"

namespace Tovik {

// The half-second slide in and out of the small modal screens (dialogue,
// full-screen alert): a timer that counts down while a slide runs, whether
// the slide is the way out, and the ease curve the slide follows.
//
// A screen asks for the curve in its enter and builds its layout once the
// curve is there, starts the slide in when the layout has loaded, steps the
// slide in its update while it is the top screen, and pops itself when a
// step ends the way out.
class ModalSlide {
public:
    static constexpr float kLength = 0.5f;
    static constexpr const char* kCurvePath = "/Tovik/Curves/ease_in_out.xml";

    // ready is invoked (with a null pointer) once the curve file has been
    // read, before this returns; a curve that cannot be read never calls it.
    void requestCurve(Quendal::SharedPtr<Quendal::Callback> ready);
    void startIn();
    // Also from the middle of either slide: the way out starts from the beginning.
    void startOut();
    bool isRunning() const { return mTimer > 0.0f; }
    // The timer falls by dt and stops at 0. True once, for the step that
    // ends the way out: the screen leaves now.
    bool step(float dt);
    // How far in the screen is, eased: 0 all out, 1 all in.
    float shown() const;
    float ease(float position) const;

    void _curveLoaded(void* params);

    float mTimer = -1.0f;  // seconds left of the running slide; not positive when none runs
    bool mLeaving = false;
    Quendal::SharedPtr<Quendal::Curve> mCurve;
    Quendal::SharedPtr<Quendal::Callback> mReady;
};

}  // namespace Tovik
