#pragma once

#include "ScreenManagement/Transition.h"

namespace Quendal {

// TT_FADE: darkens the screen linearly to opaque black and back; a caption
// fades in and out with the cover. The game's usual menu change (0.5 s).
class Transition_Fade : public Transition {
public:
    void setup(float duration) override;
    void setup(float duration, const PropertyList& properties) override;
    unsigned update(float dt) override;
    void draw() override;

    Vector2 mCenter;
    Vector2 mSize;
    float mAngle = 0.0f;
    Color mCurrentColor = Color(0, 0, 0, 0);
    // "color" changes neither: a fade is always to black.
    Color mClearColor = Color(0, 0, 0, 0);
    Color mFullColor = Color(0, 0, 0, 255);
};

}  // namespace Quendal
