/*
 * Answers a widget's finger callbacks with fixed flags from its ProbeSetup, so the script alone
 * decides what is accepted and released. Accepted fingers go into mHeld, which draw tests for
 * emptiness to pick the colour. Lifts are counted apart in mLifted until update hands the count
 * over.
 */
#include "ScriptProbe.h"

#include "Graphics/SpriteBatch.h"

#include <algorithm>

namespace TouchScriptTool {

using Quendal::FingerInfo;

ScriptProbe::ScriptProbe(const ProbeSetup& setup)
    : Widget(setup.id, Quendal::WT_CLASSIC_CONTROLS, setup.position, setup.size,
             Quendal::WidgetOrientation(setup.orientation), setup.layer),
      mSetup(setup) {
    mVisible = setup.visible;
}

bool ScriptProbe::_take(int fingerId, bool answer) {
    if (answer) mHeld.insert(fingerId);
    return answer;
}

// keeps is the opposite of the reply: true leaves the finger in mHeld and returns false, so the
// set and the answer stay in step.
bool ScriptProbe::_letGo(int fingerId, bool keeps) {
    if (!keeps) mHeld.erase(fingerId);
    return !keeps;
}

bool ScriptProbe::acceptNewFingerDown(int fingerId, FingerInfo*) {
    return _take(fingerId, mSetup.takesDown);
}

bool ScriptProbe::acceptNewFingerEntered(int fingerId, FingerInfo*) {
    return _take(fingerId, mSetup.takesEntered);
}

bool ScriptProbe::releaseFingerMoved(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSetup.keepsMoved);
}

bool ScriptProbe::releaseFingerStayed(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSetup.keepsStayed);
}

bool ScriptProbe::releaseFingerLeft(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSetup.keepsLeft);
}

void ScriptProbe::releaseFingerUp(int fingerId, FingerInfo*) {
    mHeld.erase(fingerId);
    ++mLifted;
}

void ScriptProbe::notifyFingerLost(int fingerId, FingerInfo*) {
    mHeld.erase(fingerId);
}

void ScriptProbe::reset() {
    mHeld.clear();
}

// Lifts are folded into one result: two since the last call give a single true with valInt1 2, and
// the next call returns false.
bool ScriptProbe::update(float, WidgetActionRet& ret) {
    if (mLifted == 0) return false;
    ret.valInt1 = mLifted;
    mLifted = 0;
    return true;
}

void ScriptProbe::draw(Quendal::SpriteBatch* batch) {
    Quendal::Color color = mSetup.color;
    if (!mHeld.empty()) {
        // A channel of 128 becomes 218, while 200 stops at 255.
        color = Quendal::Color(std::min(255, color.r + 90), std::min(255, color.g + 90), std::min(255, color.b + 90),
                               255);
    }
    batch->drawQuadColored(getLayer(), getWorldPosition() + mDrawOffset, _getAngle(), getSize(), color);
}

}  // namespace TouchScriptTool
