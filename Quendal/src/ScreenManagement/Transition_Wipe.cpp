/*
 * Slides a screen-sized coloured panel from a start point to the middle of the screen and on to an
 * end point. The setup calls turn screen fractions into points and pick the two ends. Each update
 * takes one step of the shared cover timing, whose stage and progress place the panel on one of
 * its two legs; draw then paints it at that place.
 */
#include "ScreenManagement/Transition_Wipe.h"

#include "Graphics/ScreenCoord.h"
#include "Utilities/PropertyList.h"

#include <cmath>

namespace Quendal {

namespace {

Vector2 toPoints(const Vector2& fraction) {
    return ScreenCoord(fraction, Vector2::Zero).toScreen();
}

float wipeEase(float t) { return 0.5f - 0.5f * std::cos(float(M_PI) * t); }

}  // namespace

// A code outside 0 to 3 leaves start and end untouched, so the caller keeps the ends it had. The
// ends lie at 1.5 and -0.5 because the panel is one screen in size about its centre: at 1.5 its
// near edge is at 1.0, just off the screen.
bool Transition_Wipe::_directionEnds(int code, Vector2& start, Vector2& end) {
    static const struct {
        Vector2 start;
        Vector2 end;
    } kEnds[] = {
        {.start = Vector2(1.5f, 0.5f), .end = Vector2(-0.5f, 0.5f)},  // 0: right to left
        {.start = Vector2(-0.5f, 0.5f), .end = Vector2(1.5f, 0.5f)},  // 1: left to right
        {.start = Vector2(0.5f, 1.5f), .end = Vector2(0.5f, -0.5f)},  // 2: bottom to top
        {.start = Vector2(0.5f, -0.5f), .end = Vector2(0.5f, 1.5f)},  // 3: top to bottom
    };
    if (code < 0 || code > 3) return false;
    start = kEnds[code].start;
    end = kEnds[code].end;
    return true;
}

void Transition_Wipe::setup(float duration) {
    _resetCover(duration);
    // By default the panel leaves 1.5 screen heights upward, so it has
    // cleared the screen halfway through the uncovering half.
    mStart = toPoints(Vector2(0.5f, 1.5f));
    mMiddle = toPoints(Vector2(0.5f, 0.5f));
    mEnd = toPoints(Vector2(0.5f, -1.5f));
    mCurrent = mStart;
    mAngle = 0.0f;
    mSize = ScreenCoord::sScreenSize;
    mPanelColor = Color(0, 0, 0, 255);
}

void Transition_Wipe::setup(float duration, const PropertyList& properties) {
    Transition::setup(duration, properties);
    Vector2 start;
    Vector2 end;
    if (const Property* both = properties.getValueForKey(tk_wipeDirection)) {
        if (_directionEnds(both->asInt(), start, end)) {
            mStart = toPoints(start);
            mEnd = toPoints(end);
        }
        mCurrent = mStart;
    }
    // Read after tk_wipeDirection, so these two keys override one end each: direction 0 with an
    // out code of 3 comes in from the right and leaves at the bottom.
    if (const Property* in = properties.getValueForKey(tk_wipeDirectionIn)) {
        if (_directionEnds(in->asInt(), start, end)) mStart = toPoints(start);
        mCurrent = mStart;
    }
    if (const Property* out = properties.getValueForKey(tk_wipeDirectionOut)) {
        if (_directionEnds(out->asInt(), start, end)) mEnd = toPoints(end);
        mCurrent = mStart;
    }
    _readFlag(properties, tk_wipeIn, mTransitionIn);
    _readFlag(properties, tk_wipeOut, mTransitionOut);
}

unsigned Transition_Wipe::update(float dt) {
    const CoverStep step = _stepCover(dt);
    switch (step.stage) {
        case CS_COVERING:
            mCurrent = mStart + (mMiddle - mStart) * wipeEase(step.progress);
            break;
        case CS_COVERED: mCurrent = mMiddle; break;
        case CS_PAUSED: break;
        case CS_UNCOVERING:
            mCurrent = mMiddle + (mEnd - mMiddle) * wipeEase(step.progress);
            break;
        case CS_DONE: mCurrent = mEnd; break;
    }
    return step.phase;
}

void Transition_Wipe::draw() {
    _beginCoverDraw(false);
    mSpriteBatch.drawQuadColored(mCurrent, mAngle, mSize, mPanelColor);
    _endCoverDraw();
}

}  // namespace Quendal
