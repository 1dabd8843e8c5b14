#pragma once

#include "Flow/Screen_Game.h"
#include "Utilities/Registration.h"

#include <string>

namespace Tovik {

class Generator;
class Pipe;

// The hero storyline's play screen: the character at the goal, its tube
// entrance on a pack's first level, its talk while voice lines play, its
// fail and win sequences, and the exit down a tube that ends in the results.
// The agents' screen is this one with a few facts of its storyline changed
// through the small virtuals at the end.
class Screen_Game_TovikStory : public Screen_Game {
public:
    enum AnimateTovikHeadPreference {
        HEAD_RANDOM = 0,
        HEAD_UP = 1,
        HEAD_DOWN = 2,
    };

    Screen_Game_TovikStory() = default;

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void _voiceWillPlayCallback(void* params) override;
    void _playTalkAnimation(std::string& name) override;
    void _stopTalkAnimation(bool force) override;
    void _loadCharacter() override;
    Quendal::SkeletonActor* _getCharacter() override { return mCharacter; }
    void _finalLoadStep() override;
    void _updateCharacterButtonPlacement() override;
    void _focusOnCharacter(bool stay) override;
    void _gameLost() override;
    void _goGameIntro() override;
    void _goIdleEvent(bool force) override;
    void _updateCharacter(float dt) override;
    void _updateLostState(float dt) override;
    void _updateWonState(float dt) override;
    void _handleAnimationEvent(Quendal::AnimationCallbackParameters* params) override;

    // Starts the travel down the nearest qualifying tube end, or at a rock.
    void _animateTovik(bool entering, AnimateTovikHeadPreference head);
    void _updateAnimatingTovik(float dt);

    // The tube end a travel starts from: the nearest end of a pipe named
    // "tube" above from (entering) or below it (leaving). False when none
    // qualifies; a tube of no length never does.
    static bool chooseTubeEnd(World* world, const Quendal::Vector2& from, bool entering, Pipe*& pipe, bool& atStart);
    // The sum of the 500 chords along the pipe.
    static float tubeLength(Pipe* pipe);
    // The start delay a voice line waits while the character turns to its
    // speaker: 0.75 s for Kessick and Ferrik, 1.2 s for Zorb, otherwise the
    // line's own.
    static float speakerDelay(const std::string& speaker, float delay);

    Quendal::SkeletonActor* mCharacter = nullptr;
    // This screen's listener on the character's animations, gone with the
    // screen (or with the character, when the character manager flushes it first).
    Quendal::Registration mCharacterListener;
    bool mIdleTapPlaying = false;
    bool mInTube = false;
    Pipe* mTube = nullptr;
    bool mTubeForward = true;
    float mTubeProgress = 0.0f;
    float mTubeSpeed = 0.0f;
    bool mTubeEntering = false;
    bool mAtRock = false;
    std::string mLandAnimation;
    std::string mFailAnimation;
    std::string mIntoRockAnimation;
    std::string mOutOfRockAnimation;
    std::string mTalkInAnimation;
    std::string mTalkLoopAnimation;
    std::string mTalkOutAnimation;

protected:
    // What the agents' storyline does differently.
    virtual int _characterId() const { return 1000; }
    virtual int& _characterDrawLayer();
    virtual bool _headUpFor(AnimateTovikHeadPreference head) const;
    virtual std::string _fallAnimation(bool headUp) const { return headUp ? "TubeFallHeadUp" : "TubeFallHeadDown"; }
    virtual std::string _landGroup(bool headUp) const { return headUp ? "TubeLandHeadUp" : "TubeLandHeadDown"; }
    virtual std::string _exitRockAnimation(bool headUp) const {
        return headUp ? "TubeExitRockHeadUp" : "TubeExitRockHeadDown";
    }
    virtual float _tubeScale() const { return 0.75f; }
    virtual Quendal::Vector2 _landingOffset() const;
    virtual bool _winCrossFade() const { return true; }
    virtual void _playFailAnimation(const std::string& name, bool group);
    // The loss's analytics type and voice location type.
    virtual std::string _failureType(int reason, Generator* generator) const;
    virtual int _failVoiceType() const;
    // Whether a voice line of this location type is one of the storyline's win lines.
    virtual bool _isWinVoiceType(int type) const;
    // Whether a line of this speaker starts the talk chain.
    virtual bool _talksFor(const std::string&) { return true; }

    // The frame's reaction to an explosion or a lost star seed.
    void _reactToLevelEvents();

    // The armature name of the animation playing now, "" without one.
    std::string _currentArmatureName() const;
    void _scaleCharacter(float factor);
    void _landAtPortal(const Quendal::Vector2& offset);
    // Pushes the results once; a level finished by a win.
    void _finishWin();

    bool mWinStarted = false;
};

}  // namespace Tovik
