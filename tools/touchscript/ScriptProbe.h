#pragma once

// The widget a touch script places: answers its finger slots as the script
// says, fires once after each finger lifted from it, and draws a box in its
// colour, lighter while it holds a finger.

#include "Graphics/GUI/Widget.h"
#include "TouchScript.h"

#include <set>

namespace TouchScriptTool {

class ScriptProbe : public Quendal::Widget {
public:
    explicit ScriptProbe(const ProbeSetup& setup);

    bool acceptNewFingerDown(int fingerId, Quendal::FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, Quendal::FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, Quendal::FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, Quendal::FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, Quendal::FingerInfo* info) override;
    void releaseFingerUp(int fingerId, Quendal::FingerInfo* info) override;
    void notifyFingerLost(int fingerId, Quendal::FingerInfo* info) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void draw(Quendal::SpriteBatch* batch) override;

private:
    bool _take(int fingerId, bool answer);
    bool _letGo(int fingerId, bool keeps);

    ProbeSetup mSetup;
    std::set<int> mHeld;
    int mLifted = 0;  // fingers lifted since the last update
};

}  // namespace TouchScriptTool
