#pragma once

#include "Flow/Screen_Game.h"
#include "Utilities/Registration.h"

#include <string>
#include <vector>

namespace Tovik {

// The villain storyline's play screen. He stays in his lab for the whole
// level: no tube, no win animation. The voice lines drive him: a talk table
// ties each kind of line to a chain of talk animations and a start delay, and
// the fail lines fire his beam at the goal. He also reacts when the player
// stops feeding his machines, to taps and to the pause button.
class Screen_Game_ZorbStory : public Screen_Game {
public:
    Screen_Game_ZorbStory();

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void _voiceWillPlayCallback(void* parameters) override;
    void _playTalkAnimation(std::string& name) override;
    void _stopTalkAnimation(bool force) override;
    void _loadCharacter() override;
    void _loadLevelPart2(void* parameters) override;
    void _finalLoadStep() override;
    void _updateCharacterButtonPlacement() override;
    void _focusOnCharacter(bool stay) override;
    void _gameLost() override;
    void _updateIdleTimer(float dt) override;
    void _goGameIntro() override;
    void _goIdleEvent(bool force) override;
    void _updateLostState(float dt) override;
    void _updateWonState(float dt) override;
    void _handleAnimationEvent(Quendal::AnimationCallbackParameters* params) override;
    // His reaction when no particle has reached a generator for a while.
    virtual void _goInterruptionEvent(bool force);

    // The first row whose name is the line's animation key or its speaker.
    const talkAnimParams* findTalkRow(const std::string& key, const std::string& character) const;
    // The loss's analytics type for a lose reason, given whether the level's
    // generator accepts black ooze.
    static std::string failureType(int reason, bool generatorTakesBlackOoze);

    Quendal::SkeletonActor* mCharacter = nullptr;
    // This screen's listener on the villain's animations, gone with the
    // screen (or with the villain, when the character manager flushes it first).
    Quendal::Registration mCharacterListener;
    bool mIdleTapPlaying = false;
    bool mTalkStarted = false;
    float mInterruptionTimer = 0.0f;
    std::vector<talkAnimParams> mTalkAnimations;
    std::string mTalkInAnimation;
    std::string mTalkLoopAnimation;
    std::string mTalkOutAnimation;

private:
    std::string _armatureNameOf(const std::string& actorAnimation) const;
    void _playIdle();
};

}  // namespace Tovik
