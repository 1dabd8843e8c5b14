#include "ScriptProbe.h"

#include "Graphics/SpriteBatch.h"

#include <algorithm>

namespace TouchScriptTool {

using Quendal::FingerInfo;

ScriptProbe::ScriptProbe(const ProbeSpec& spec)
    : Widget(spec.id, Quendal::WT_CLASSIC_CONTROLS, spec.position, spec.size,
             Quendal::WidgetOrientation(spec.orientation), spec.layer),
      mSpec(spec) {
    mVisible = spec.visible;
}

bool ScriptProbe::_take(int fingerId, bool answer) {
    if (answer) mHeld.insert(fingerId);
    return answer;
}

bool ScriptProbe::_letGo(int fingerId, bool keeps) {
    if (!keeps) mHeld.erase(fingerId);
    return !keeps;
}

bool ScriptProbe::acceptNewFingerDown(int fingerId, FingerInfo*) {
    return _take(fingerId, mSpec.takesDown);
}

bool ScriptProbe::acceptNewFingerEntered(int fingerId, FingerInfo*) {
    return _take(fingerId, mSpec.takesEntered);
}

bool ScriptProbe::releaseFingerMoved(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSpec.keepsMoved);
}

bool ScriptProbe::releaseFingerStayed(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSpec.keepsStayed);
}

bool ScriptProbe::releaseFingerLeft(int fingerId, FingerInfo*) {
    return _letGo(fingerId, mSpec.keepsLeft);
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

bool ScriptProbe::update(float, WidgetActionRet& ret) {
    if (mLifted == 0) return false;
    ret.valInt1 = mLifted;
    mLifted = 0;
    return true;
}

void ScriptProbe::draw(Quendal::SpriteBatch* batch) {
    Quendal::Color color = mSpec.color;
    if (!mHeld.empty()) {
        color = Quendal::Color(std::min(255, color.r + 90), std::min(255, color.g + 90), std::min(255, color.b + 90),
                               255);
    }
    batch->drawQuadColored(getLayer(), getWorldPosition() + mDrawOffset, _getAngle(), getSize(), color);
}

}  // namespace TouchScriptTool
