#pragma once

namespace Quendal {
class Curve;
class Widget;
}  // namespace Quendal

namespace Tovik {

// The bounce of a tapped button on the list, tube and settings screens. A
// screen keeps the seconds left per widget, starting at TK::JIGGLE_DURATION,
// and each frame hands them here with the curve kCurvePath once it arrived.
class ScreenJiggle {
public:
    ScreenJiggle() = delete;

    static const char* const kCurvePath;

    // v of the scale (1 + v, 1 - v) for the seconds left: (c - 1) x
    // TK::JIGGLE_CURVE_FACTOR, c the curve at 1 - secondsLeft /
    // TK::JIGGLE_DURATION (capped at 1, and 1 once the time is up). 0 without
    // a curve, which leaves a widget at its rest scale.
    static float offset(const Quendal::Curve* curve, float secondsLeft);
    // Brings the widget's local scale to (1 + v, 1 - v) by an offset, so a
    // group member keeps its place in the group. Nothing for a null widget.
    static void apply(Quendal::Widget* widget, float v);
};

}  // namespace Tovik
