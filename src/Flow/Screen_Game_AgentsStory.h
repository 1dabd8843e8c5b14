#pragma once

#include "Flow/Screen_Game_TovikStory.h"

#include <string>

namespace Tovik {

// The agents' storyline: the hero's screen with the agent of the level as
// its character, the agents' animation names, the world's tube scale and
// landing offset for that agent, and its own loss report.
class Screen_Game_AgentsStory : public Screen_Game_TovikStory {
public:
    Screen_Game_AgentsStory() = default;

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void _finalLoadStep() override;
    void _goGameIntro() override;
    void _handleAnimationEvent(Quendal::AnimationCallbackParameters* params) override;

    bool mTurfTouchHandled = false;
    std::string mLastTalker;

protected:
    int _characterId() const override { return 1002; }
    int& _characterDrawLayer() override;
    bool _headUpFor(AnimateTovikHeadPreference head) const override { return head != HEAD_DOWN; }
    std::string _fallAnimation(bool) const override { return "TubeFall"; }
    std::string _landGroup(bool) const override { return "TubeLand"; }
    std::string _exitRockAnimation(bool) const override { return "TubeExitRock"; }
    float _tubeScale() const override;
    Quendal::Vector2 _landingOffset() const override;
    bool _winCrossFade() const override { return false; }
    void _playFailAnimation(const std::string& name, bool group) override;
    std::string _failureType(int reason, Generator* generator) const override;
    int _failVoiceType() const override;
    bool _isWinVoiceType(int type) const override;
    // Only a new speaker turns the agent: a run of lines by one character
    // keeps its talk going.
    bool _talksFor(const std::string& speaker) override;

    // The line of the first level the first time the player touches a ray.
    void _checkFirstTouch();
};

}  // namespace Tovik
