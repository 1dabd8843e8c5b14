#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ParallaxPuppetShow.h"
#include "Flow/ZQScreen.h"

#include <string>

namespace Quendal {
class SoundEffectInstance;
}

namespace Tovik {

// A story show full screen (524): the intro, a storyline's preoff before a
// pack's first level, a pack's payoff after its last level, or the agents'
// payoff intro. The navigation rules pick the script and push the screen;
// the screen holds its incoming transition while the script is parsed,
// plays the show with an optional soundtrack and title, skips it on a
// second tap within 2 s of the first, and once it ends or is skipped
// decides where the game goes next.
//
// A script that is missing, or that the show could not load, sends the
// game to world select before anything shows, with the held transition
// released: the screen would otherwise stay frozen under its cover.
class Screen_PuppetShow : public ZQScreen {
public:
    enum WidgetId {
        W_CANVAS = 0,
        W_INTRO = 1,
        W_TITLE = 2,
        W_SKIP_HINT = 3,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_PuppetShow.xml";
    static constexpr const char* kIntroShow = "/PuppetShows/intro_01.ps";
    static constexpr float kSkipHintDuration = 2.0f;
    static constexpr float kDefaultTitleDuration = 3.0f;
    // How much of each frame's time the show gets while the screen is covered.
    static constexpr float kCoveredTimeScale = 0.01f;

    Screen_PuppetShow();
    ~Screen_PuppetShow() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    void _fileExists(void* parameters);
    void _gotSoundtrack(void* parameters);
    void _buildUI();
    void _nextScreen(bool skipped);
    // The script cannot be played: release the hold and leave as for a missing file.
    void _leaveWithoutShow();
    bool _charactersUnused() const;
    void _updateTitle();

    ParallaxPuppetShow mShow;
    float mSkipTimer = -1.0f;
    bool mFinished = false;
    int mSoundtrackGroup = -1;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mSoundtrack;
    std::string mTitleText;
    float mTitleDuration = 0.0f;
    bool mAtPreoff = false;
    std::string mLevelAfterPreoff;
    int mChallengeAfterPreoff = -1;
    bool mIsPayoffIntro = false;
    bool mBackKeyUsed = false;
};

}  // namespace Tovik
