/*
 * Turns the calls made on a screen into text entries for the replayer, each starting with the
 * screen's label. Enter, exit, stacking, update and phase calls are also handed on as trigger
 * events, after their own entry is recorded, so whatever a trigger does appears later in the log
 * than the call that set it off. Touch, key, accelerometer, property and draw calls are only
 * recorded.
 */
#include "ReplayScreen.h"

#include "ScreenReplayer.h"

#include <cstdio>

namespace ScreenReplay {

namespace {

// %g keeps up to six significant digits and drops trailing zeros, so (0.5, 0.25) becomes
// "0.5,0.25".
std::string point(Quendal::Vector2 p) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g,%g", p.X, p.Y);
    return text;
}

}  // namespace

ReplayScreen::ReplayScreen(unsigned name, const std::string& label, ScreenReplayer& replayer)
    : GameScreen(name), mLabel(label), mReplayer(replayer) {}

// The replayer is reached through a reference here, so it has to outlive its screens.
ReplayScreen::~ReplayScreen() {
    _record("deleted");
}

void ReplayScreen::_record(const std::string& call) {
    mReplayer.record(mLabel + " " + call);
}

void ReplayScreen::enter() {
    _record("enter");
    mReplayer.screenEvent(*this, TE_ENTER);
}

void ReplayScreen::exit() {
    _record("exit");
    mReplayer.screenEvent(*this, TE_EXIT);
}

void ReplayScreen::beingStacked() {
    _record("beingStacked");
    mReplayer.screenEvent(*this, TE_STACKED);
}

void ReplayScreen::regainedTop() {
    _record("regainedTop");
    mReplayer.screenEvent(*this, TE_REGAINED);
}

void ReplayScreen::update(float, bool isTop) {
    _record(isTop ? "update top" : "update");
    mReplayer.screenEvent(*this, TE_UPDATE);
}

void ReplayScreen::draw(int layer) {
    if (mReplayer.tracesDraw()) _record("draw " + std::to_string(layer));
}

void ReplayScreen::loadPropertyList(const Quendal::PropertyList& properties) {
    std::string call = "loadPropertyList";
    for (const auto& entry : properties) call += " " + entry.first + "=" + entry.second.asString();
    _record(call);
}

void ReplayScreen::touchDown(int touchId, Quendal::Vector2 position) {
    _record("touchDown " + std::to_string(touchId) + " " + point(position));
}

void ReplayScreen::touchMoved(int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition) {
    _record("touchMoved " + std::to_string(touchId) + " " + point(position) + " from " + point(lastPosition));
}

void ReplayScreen::touchUp(int touchId, Quendal::Vector2 position) {
    _record("touchUp " + std::to_string(touchId) + " " + point(position));
}

void ReplayScreen::backKeyPressed() {
    _record("backKeyPressed");
}

void ReplayScreen::accelerometerChanged(float x, float y, float z) {
    char text[96];
    std::snprintf(text, sizeof(text), "accelerometer %g,%g,%g", x, y, z);
    _record(text);
}

bool ReplayScreen::consumesInput() {
    return mConsumesInput;
}

void ReplayScreen::notifyTransitionPhaseChange(unsigned phase) {
    _record("phase " + std::to_string(phase));
    // Phase 1 gives TE_PHASE_1 and phase 4 gives TE_PHASE_4, which needs those enum values to stay
    // consecutive. Other phases are recorded but fire no trigger.
    if (phase >= 1 && phase <= 4) mReplayer.screenEvent(*this, static_cast<TriggerEvent>(TE_PHASE_1 + phase - 1));
}

void ReplayScreen::setFlag(ScreenFlag flag, bool value) {
    switch (flag) {
        case SF_POPPABLE: mPoppable = value; break;
        // This flag is kept in ReplayScreen itself and is what consumesInput answers; the other
        // cases set inherited members.
        case SF_CONSUMES: mConsumesInput = value; break;
        case SF_UPDATE_BELOW: mUpdateScreensBelow = value; break;
        case SF_PAUSE: mPauseTransitions = value; break;
        case SF_RESUMED: mTransitionsResumed = value; break;
    }
}

}  // namespace ScreenReplay
