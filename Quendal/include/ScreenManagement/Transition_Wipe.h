#pragma once

#include "ScreenManagement/Transition.h"

namespace Quendal {

// TT_WIPE: an opaque black, screen-sized panel eases in over the screen and
// away again. The game navigates deep links under it (0.4 s).
class Transition_Wipe : public Transition {
public:
    void setup(float duration) override;
    // "wipeDirection" sets both ends, "wipeDirectionIn" the start only,
    // "wipeDirectionOut" the end only, read in that order; codes 0 to 3 (see
    // the source), anything else changes nothing.
    void setup(float duration, const PropertyList& properties) override;
    unsigned update(float dt) override;
    void draw() override;

    // Centres in points; the middle is always the screen centre.
    Vector2 mStart;
    Vector2 mMiddle;
    Vector2 mEnd;
    Vector2 mCurrent;
    float mAngle = 0.0f;
    Vector2 mSize;
    // "color" does not change it.
    Color mPanelColor = Color(0, 0, 0, 255);

private:
    // Screen fractions of each direction code's start and end.
    static bool _directionEnds(int code, Vector2& start, Vector2& end);
};

}  // namespace Quendal
