#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Screens/ScreenJiggle.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quendal {
class PropertyList;
class Widget;
}  // namespace Quendal

namespace Tovik {

// One class, two roles, told apart by the id it is built with.
//
// With 525 it is the zoom: pushed over the screen whose button was pressed,
// it copies that button into its own pieces, fans them out to their layout
// columns (0 .. 0.125 s), splits them to the top and bottom edges while its
// panel stretches between them (0.125 .. 0.375 s), then pushes the list named
// by "NextScreen" and stays below it as its frame. The back key plays the same
// phases backwards and pops it (alone on the stack it goes to world select).
//
// With any other id it is the base of the list screens (achievements 500,
// collectibles 503, challenges 536): tabs, one scrolling group per tab, the
// strips and frame round the view, the arrows that pulse while more lies above
// or below, the button records, the jiggle of a tapped button and the 0.125 s
// fade of the list. A list draws the zoom's pieces (its widgets 0 .. 31 but
// the panel) over itself, so the frame stays in front of the scrolled rows.
//
// A list subclass, in its layout's completion callback: sets mTabCount and
// mTabNames, calls _setupWidgets(tabCount, step), copies its buttons onto
// index x step and records each copy with its tab (and a ButtonInfo), then
// _finalizeWidgets, _updateTabs and _readyTransition. Taps stay locked until
// mTransitionTimer has run out.
//
// The zoom's layout keeps its ids below 100: _readyTransition makes every
// widget from 100 up transparent for the list's fade.
class Screen_ScrollGroup : public ZQScreen {
public:
    struct ButtonInfo {
        int id = -1;
        bool unlocked = false;
        bool isNew = false;
        std::string title;
        std::string body;
        std::string image;
        std::string levelFile;

        ButtonInfo() = default;
        ButtonInfo(int id, bool unlocked, bool isNew, const std::string& title, const std::string& body,
                   const std::string& image, const std::string& levelFile);
    };

    // One piece of the zoom; both points in the piece's local coordinates.
    struct TransitionInfo {
        enum Kind { KIND_UPPER = 0, KIND_LOWER = 1, KIND_PANEL = 2 };
        int kind = KIND_UPPER;
        Quendal::Vector2 start;
        Quendal::Vector2 end;
    };

    explicit Screen_ScrollGroup(int screenId);
    ~Screen_ScrollGroup() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;

    // What the screen holds, for the tools and the tests.
    float transitionTimer() const { return mTransitionTimer; }
    bool isClosing() const { return mIsClosing; }
    bool isTransitionScreen() const { return mIsTransitionScreen; }
    int nextScreen() const { return mNextScreen; }
    int currentTab() const { return mCurrentTab; }
    int tabCount() const { return mTabCount; }
    Quendal::Widget* pressedWidget() const { return mPressedWidget; }
    const std::vector<Quendal::Widget*>& overlayWidgets() const { return mOverlayWidgets; }
    const std::map<Quendal::Widget*, TransitionInfo>& transitionWidgets() const { return mTransitionWidgets; }
    const std::map<Quendal::Widget*, std::pair<Quendal::Color, Quendal::Color>>& fadeColors() const {
        return mFadeColors;
    }
    const std::map<int, ButtonInfo>& buttonInfos() const { return mButtonInfo; }
    const std::map<int, float>& jiggleTimers() const { return mJiggleTimers; }
    const Quendal::Color& arrowColor() const { return mArrowColor; }
    Quendal::Vector2 lowerOrigin() const { return mLowerOrigin; }
    Quendal::Vector2 upperOrigin() const { return mUpperOrigin; }
    Quendal::Widget* widget(int id) const;

    // The zoom's pieces split and the list fades over 0.5 s; a list fades in
    // over 0.125 s. The zoom hands over to the list at 0.125 s left.
    static constexpr float kZoomDuration = 0.5f;
    static constexpr float kListFadeDuration = 0.125f;
    static constexpr float kHandOverTime = 0.125f;
    static constexpr float kListCloseTime = 0.375f;

protected:
    void _setupWidgets(int tabCount, Quendal::Vector2& step);
    void _setupWidgets();
    void _finalizeWidgets(int tabCount, std::map<Quendal::Widget*, int> widgetToTab);
    void _updateTabs();
    void _readyTransition();

    std::map<int, ButtonInfo> mButtonInfo;
    int mCurrentTab = 0;
    int mTabCount = -1;
    std::vector<std::string> mTabNames;
    Quendal::Vector2 mTileSpeed;
    std::map<int, float> mJiggleTimers;
    float mTransitionTimer = 0.0f;

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    void _placePiecesOnPressedWidget();
    void _tileStrips();
    void _updateJiggles(float dt);
    void _updateArrows();
    // One frame of a running transition; see update.
    void _stepTransition(float dt);
    void _handOver();
    void _switchScreensBelow(bool on);
    void _movePieces(float aOld, float aNew, float bOld, float bNew);
    void _fade(float c);

    std::map<Quendal::Widget*, TransitionInfo> mTransitionWidgets;
    std::map<Quendal::Widget*, std::pair<Quendal::Color, Quendal::Color>> mFadeColors;
    Quendal::Vector2 mLowerOrigin;
    Quendal::Vector2 mUpperOrigin;
    Quendal::Vector2 mLowerTarget;
    Quendal::Vector2 mUpperTarget;
    Quendal::Color mFadeColor = Quendal::Color(0, 0, 0, 255);
    bool mIsClosing = false;
    bool mIsTransitionScreen = false;
    int mNextScreen = 0;
    Quendal::Color mBackgroundColor = Quendal::Color::White;
    std::vector<Quendal::Widget*> mOverlayWidgets;
    Quendal::Widget* mPressedWidget = nullptr;
    Quendal::Color mArrowColor = Quendal::Color::White;
    // Scales the jiggled buttons; mJiggleTimers says which and for how long.
    ScreenJiggle mJiggle;
    float mElapsed = 0.0f;
    bool mIsChallengeScreen = false;
    // A closing list queues its pop once; it may be updated again before the
    // pop is flushed.
    bool mPopQueued = false;
};

}  // namespace Tovik
