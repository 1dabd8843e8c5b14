#pragma once

#include "ReplayScript.h"
#include "ScreenManagement/GameScreen.h"

#include <string>

namespace ScreenReplay {

class ScreenReplayer;

// A screen that records every call the screen manager makes on it, and
// hands its events to the replayer so scripted reactions can run.
class ReplayScreen : public Quendal::GameScreen {
public:
    ReplayScreen(unsigned name, const std::string& label, ScreenReplayer& replayer);
    ~ReplayScreen() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void touchDown(int touchId, Quendal::Vector2 position) override;
    void touchMoved(int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition) override;
    void touchUp(int touchId, Quendal::Vector2 position) override;
    void backKeyPressed() override;
    void accelerometerChanged(float x, float y, float z) override;
    bool consumesInput() override;
    void notifyTransitionPhaseChange(unsigned phase) override;

    void setFlag(ScreenFlag flag, bool value);

    // The name, with "#2", "#3"... for later screens of the same name.
    const std::string mLabel;

private:
    void _record(const std::string& call);

    ScreenReplayer& mReplayer;
    bool mConsumesInput = true;
};

}  // namespace ScreenReplay
